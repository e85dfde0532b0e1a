// SPDX-License-Identifier: GPL-2.0-or-later
// The player's car per tick: engine, steering wheel, grip and motion, then the
// route bookkeeping (progress, shortcut penalty, route target, direction hint)
// and the finish line; also the residue words the DOS program left behind.
#pragma once

#include <cstdint>

struct car_state;

constexpr int LEGACY_RESIDUE_WORDS = 16;
// Values the DOS program left in registers and on its stack (see the module).
extern int16_t legacy_execution_residue[LEGACY_RESIDUE_WORDS];

extern uint8_t show_penalty_counter; // ticks the penalty notice stays visible
extern uint16_t penalty_time;        // penalty of the latest shortcut, in ticks

// One tick of the player's car in `state`; legacy_word is 80 on ordinary ticks,
// the snapshot slot on snapshot ticks, the distance to the line in the start
// sequence.
void update_player_tick_with_legacy_si(uint8_t input, int16_t legacy_word);

// Distance the car still has to go to the start/finish line along the start
// piece (negative once it has passed the line).
int16_t start_line_distance(const car_state* car);

// Moves the steering wheel toward the position the steering bits ask for
// (0 none, 1 right, 2 left, 3 both).
void update_player_steering_input(uint8_t steer);
