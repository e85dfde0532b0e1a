// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps of the "One Wheel On/Over Track" rule: from a jump edge across exactly
// one tile to a facing jump edge on one line along the route; found at
// take-off, held through the air and at landing in the player's car_state.
#pragma once

#include <cstdint>

#include "simulation/owoot_geometry.h"

struct car_state;

constexpr int JUMP_EDGE_SIDES = 13;
constexpr int32_t JUMP_DIST_TOUCHING = 1024;
constexpr int32_t JUMP_DIST_GAP = 2048;
constexpr int32_t JUMP_AIR_LIMIT = 2560;      // along the jump from the take-off tile's centre
constexpr int32_t JUMP_RAISED_HEIGHT = 390;   // a piece's jump level lies above this (plus its hill lift)
constexpr int16_t JUMP_CHAIN_STEPS = 30;      // touching steps are counted up to this

// Per side code: column step, row step, outward direction x, z.
extern const int8_t jump_edges[JUMP_EDGE_SIDES][4];

// The midpoint (x, 0, z) and outward direction of a piece's entry (end 0) or
// exit (end 1) side -> 1; 0 when that side is not a jump edge.
int16_t jump_endpoint(int16_t piece, uint16_t end, owoot_vec3* point_out, owoot_vec3* dir_out);
// The exit edge of a facing the entry edge of b on one line -> 1 with the
// direction from a to b and the distance (1024 touching, 2048 a one-tile gap).
int16_t jump_forward_aligned(int16_t a, int16_t b, owoot_vec3* dir_out, int32_t* dist_out);
// A jump edge of a facing a jump edge of b, either way round.
int16_t jump_aligned(int16_t a, int16_t b, owoot_vec3* dir_out, int32_t* dist_out);
// The centre of a's tile at the edge facing b.
int16_t jump_source_center(int16_t a, int16_t b, owoot_vec3* out);
// 1 when a wheel footprint overlaps the gap square in front of the take-off
// tile centred at c, for the jump direction d; touching counts.
int16_t jump_wheel_in_gap(const car_state* car, const owoot_vec3* c, const owoot_vec3* d);
// The per-tick jump check: 1 while the car is on a valid jump with a wheel
// over the gap.
int16_t owoot_jump_is_valid(car_state* car);
