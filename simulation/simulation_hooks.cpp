// SPDX-License-Identifier: GPL-2.0-or-later
// The simulation hook table and its defaults.
#include "simulation/simulation_hooks.h"

namespace {
// Do-nothing defaults, one for each function-pointer entry, each with that entry's exact
// signature.
void no_sound_feed() {}
void no_crash_sound(int16_t) {}
void no_car_events(uint8_t, int16_t) {}
int any_car(const char*) { return 1; }
} // namespace

constexpr simulation_hook_table simulation_hook_defaults = {
    .audio_carstate = no_sound_feed,
    .crash_sound = no_crash_sound,
    .result_mirror_off = 0,
    .audio_play_car_events = no_car_events,
    .car_available = any_car,
};

// constinit makes this copy of the defaults happen at constant initialization, before any dynamic
// initializer runs.
constinit simulation_hook_table simulation_hooks = simulation_hook_defaults;

void simulation_hooks_reset() { simulation_hooks = simulation_hook_defaults; }
