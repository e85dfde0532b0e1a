// SPDX-License-Identifier: GPL-2.0-or-later
// Wheel footprints of the "One Wheel On/Over Track" rule (two rings of 16
// points, the wheel's side discs, in world units) and the test of a footprint
// against the road triangles of every track piece under it.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "simulation/owoot_geometry.h"

struct car_state;

constexpr int OWOOT_RING_POINTS = 16;

// Ring directions, Q14.
extern const int16_t ring_sin[OWOOT_RING_POINTS];
extern const int16_t ring_cos[OWOOT_RING_POINTS];

// Writes the 32 footprint points of wheel 0..3 of a car (posed by its angles,
// steering and suspension) -> 32; 0 (nothing written) for another wheel.
int16_t owoot_wheel_footprint(const car_state* car, int16_t wheel, vector3* out32);
// The four footprints with their counts.
void owoot_build_footprints(const car_state* car, owoot_footprints* out);

// 1 when a footprint of 2 x ring_count points is on or over the road; on_road
// 1 when the wheel stands on a road surface (it may then sink 12 below it).
int16_t track_road_overlaps_wheel(const vector3* points, int16_t ring_count, int16_t on_road);
