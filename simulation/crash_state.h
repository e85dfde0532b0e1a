// SPDX-License-Identifier: GPL-2.0-or-later
// Crash and finish states: the end of each car's race with its result words,
// the end countdown and the results mirror (gState_*), and the 24 debris
// particles thrown by a car crash or a knocked-down roadside sign.
#pragma once

#include <cstdint>

// Ends of a car's race (the type argument of update_crash_state).
constexpr int16_t CRASH_TYPE_CRASH = 1;
constexpr int16_t CRASH_TYPE_WATER = 2;
constexpr int16_t CRASH_TYPE_FINISH = 3;
constexpr int16_t CRASH_TYPE_ABORT = 4;
constexpr int16_t CRASH_TYPE_STOPPED_DEAD = 5;

// Particle sources (the kind argument of emit_crash_particles): a car, or
// CRASH_PARTICLE_SIGN_BASE + n for roadside sign n.
constexpr int16_t CRASH_PARTICLE_PLAYER = 0;
constexpr int16_t CRASH_PARTICLE_OPPONENT = 1;
constexpr int16_t CRASH_PARTICLE_SIGN_BASE = 2;

// Copies of the result words for the results screen, written at each end of a
// car's race (not while a finished race's replay is viewed).
extern int32_t gState_travDist;
extern uint16_t gState_frame;
extern uint16_t gState_total_finish_time;
extern uint16_t gState_opponent_finish_time;
extern uint16_t gState_pEndFrame;
extern uint16_t gState_oEndFrame;
extern uint16_t gState_penalty;
extern uint16_t gState_impactSpeed;
extern uint16_t gState_topSpeed;
extern uint16_t gState_jumpCount;

// Ends a car's race: type 1 crash, 2 water, 3 finish, 4 abort, 5 crash with
// the car stopped dead; car 0 the player, 1 the opponent. A second end of the
// same car is ignored.
void update_crash_state(int16_t type, int16_t car);
// Told of every race end asked for, before the module handles it; null (the
// default) tells no one. Tests install a recording stub here.
extern void (*update_crash_state_observer)(int16_t type, int16_t car);

// Throws debris: kind 0/1 that car crashed, kind 2 + n roadside sign n was
// knocked down; heading (10-bit) and an extra horizontal speed.
void emit_crash_particles(int16_t kind, int16_t heading, int16_t speed);

// Moves every live crash particle by one tick.
void update_crash_particles();
