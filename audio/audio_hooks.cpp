// The sound layer's hook table and its defaults.
#include "audio/audio_hooks.h"

namespace {
int no_ghost(uint8_t, int16_t*, int16_t*) { return 0; }
void nothing_recorded(uint8_t, uint8_t, int) {}
} // namespace

constexpr audio_hook_table audio_hook_defaults = {
    .ghost_listener = no_ghost,
    .register_written = nothing_recorded,
};

constinit audio_hook_table audio_hooks = audio_hook_defaults;

void audio_hooks_reset() { audio_hooks = audio_hook_defaults; }
