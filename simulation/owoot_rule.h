// SPDX-License-Identifier: GPL-2.0-or-later
// The "One Wheel On/Over Track" rule: its switch, the wheel outlines of the
// player car's shape, and the per-tick check that crashes the player's car
// when no wheel is on or over the road outside a valid jump, or when the
// route's special pieces are not driven through their gates.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

extern int16_t owoot_enabled;

constexpr int OWOOT_WHEEL_CONTROL_VERTICES = 24;
constexpr uint16_t OWOOT_WHEEL_FIRST_VERTEX = 8;

// Vertices 8..31 of the player's "car1": per wheel the near-side disc centre,
// the two half-axis ends of that disc, the far-side disc centre and two
// unused vertices. Wheels 0 and 1 are the steered front wheels.
extern vector3 wheel_controls[OWOOT_WHEEL_CONTROL_VERTICES];

// Off unless an argument after the program name is "--owoot" (any ASCII case).
void configure_owoot(int argc, char** argv);

// Takes the wheel outlines from a located "car1" entry while the rule is on;
// a missing shape or one with fewer than 32 vertices is fatal then.
void owoot_read_wheel_shape(const uint8_t* shape);
// Loads the outlines from the player car's shape bank ("st" + car id) while
// the rule is on and frees the bank again; with the rule off it loads nothing.
void owoot_load_player_wheels();

struct car_state;
// Per-tick check of the rule at the end of a car's motion step.
void owoot_update_player(car_state* car, int16_t is_opponent);
