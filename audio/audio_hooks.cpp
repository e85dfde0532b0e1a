// SPDX-License-Identifier: GPL-2.0-or-later
// The sound layer's hook table and its defaults.
#include "audio/audio_hooks.h"

namespace {
void ghost_motion_as_taken(int16_t*, const int16_t*) {}
void nothing_recorded(uint8_t, uint8_t, int) {}
} // namespace

constexpr audio_hook_table audio_hook_defaults = {
    .ghost_adjust_camera_motion = ghost_motion_as_taken,
    .register_written = nothing_recorded,
};

constinit audio_hook_table audio_hooks = audio_hook_defaults;

void audio_hooks_reset() { audio_hooks = audio_hook_defaults; }
