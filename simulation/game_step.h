// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed-tick game step: one tick of `state` from the tick's replay input
// byte, with the 30-second snapshots, the end-of-race countdown, the automatic
// start sequence, the two follow cameras and the nearest trackside camera.
#pragma once

#include <cstdint>

struct game_state;

// 0 driving, 1 start sequence, 2 replay view (set by the race loop).
extern int16_t game_replay_mode;
// The view the race picture follows: 0 in-car, 1 chase, 2 custom, 3 trackside.
extern uint8_t cameramode;
// Nonzero: the race picture follows the opponent's car.
extern uint8_t followOpponentFlag;

constexpr int16_t LEGACY_WORD_ORDINARY_TICK = 80;

// One tick with snapshots into "cvx" and the engine-sound feed.
void update_gamestate();
// The same, handing legacy_word instead of 80 to the player's tick on ticks
// without a snapshot.
void update_gamestate_with_legacy_si(int16_t legacy_word);
// The same tick without writing "cvx" and without the engine-sound feed.
void update_gamestate_silent();

// Moves the follow camera of the player's (car 0) or the opponent's (car 1) car.
void update_car_follow_camera(game_state* gs, int car);
