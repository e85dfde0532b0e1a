// What the sound layer asks of the layers above it (the ghost car's listener
// points) and the register observer that tests use, as one table of function
// pointers. Every entry has a working default; a front end installs its own.
#pragma once

#include <cstdint>

struct audio_hook_table {
    // The engine sounds' listener when the race view follows the ghost car:
    // 1 with the previous and current listener points (x, y, z, already
    // corrected for the ghost's own tick rate) for the given camera mode, 0 when
    // no ghost is followed. Default: 0.
    int (*ghost_listener)(uint8_t camera_mode, int16_t previous[3], int16_t current[3]);
    // Every register write that reaches the chip (queued 1, immediate 0).
    // Default: nothing.
    void (*register_written)(uint8_t reg, uint8_t value, int queued);
};

extern const audio_hook_table audio_hook_defaults;
extern audio_hook_table audio_hooks;

// Puts every entry back to its default.
void audio_hooks_reset();
