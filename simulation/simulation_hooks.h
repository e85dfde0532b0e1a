// SPDX-License-Identifier: GPL-2.0-or-later
// What the simulation asks of the layers above it (engine, crash and wheel
// sounds, the results mirror), as one table of function pointers. Every entry
// has a no-op default (the replay-dump tool and tests keep them); the game
// installs its own.
#pragma once

#include <cstdint>

struct simulation_hook_table {
    // Game step: queues the tick's car positions for the engine sounds.
    // Default: no sound feed.
    void (*audio_carstate)();
    // Crash state: the crash sound of a car (0 the player, 1 the opponent),
    // asked for unless is_in_replay is set; the game's entry plays it (stopping
    // that car's engine) only once the engine sounds have received their first
    // car-state record. Default: no sound.
    void (*crash_sound)(int16_t car);
    // 1: a race end leaves the results mirror (gState_*) alone; the replay-dump
    // tool keeps no mirror. Default 0: the game's mirror is kept.
    uint8_t result_mirror_off;
    // Car motion: the wheel-hit and hard-landing sounds of a car's event_flags
    // (car 0 the player, 1 the opponent) at the end of its motion step.
    // Default: no sound.
    void (*audio_play_car_events)(uint8_t event_flags, int16_t car);
    // Replay loads for the game's menus: 1 when the car with this 4-letter id
    // has its data file, so a replay of a car that is not there is refused
    // instead of asking for the file. Default: 1 (every car counts as there).
    int (*car_available)(const char* car_id);
};

extern const simulation_hook_table simulation_hook_defaults;
extern simulation_hook_table simulation_hooks;

// Puts every entry back to its default.
void simulation_hooks_reset();
