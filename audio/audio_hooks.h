// SPDX-License-Identifier: GPL-2.0-or-later
// What the sound layer asks of the layers above it (the correction of a
// listener taken from the ghost car) and the register observer that tests use,
// as one table of function pointers. Every entry has a working default; a
// front end installs its own.
#pragma once

#include <cstdint>

struct audio_hook_table {
    // The engine sounds' listener points (x, y, z) taken from the ghost car
    // (whose state and camera record the render hooks give): the previous
    // point is corrected for the ghost's own tick rate. Default: left as
    // they are.
    void (*ghost_adjust_camera_motion)(int16_t previous[3], const int16_t current[3]);
    // Every register write that reaches the chip (queued 1, immediate 0).
    // Default: nothing.
    void (*register_written)(uint8_t reg, uint8_t value, int queued);
};

extern const audio_hook_table audio_hook_defaults;
extern audio_hook_table audio_hooks;

// Puts every entry back to its default.
void audio_hooks_reset();
