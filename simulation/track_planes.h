// SPDX-License-Identifier: GPL-2.0-or-later
// Track surface planes: the record layout and the decoded plane table that the
// ground queries, the wheel contacts and the plane helpers read.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

constexpr int TRACK_PLANE_COUNT = 536;
// Planes 0..3 are the flat ground; their height test ignores x and z.
constexpr int TRACK_FLAT_PLANE_COUNT = 4;
// Words per record in the "plan" resource.
constexpr int TRACK_PLANE_WORDS = 17;

struct track_plane {
    int16_t plane_roll;   // word 0, 10-bit angle
    int16_t plane_pitch;  // word 1, 10-bit angle
    int16_t origin_x, origin_y, origin_z;  // x, z from the element centre; y from the terrain height
    int16_t normal_x, normal_y, normal_z;  // unit normal, 1/8192
    matrix3 rotation;                      // carries wheel travel along the plane
};

extern track_plane decoded_planes[TRACK_PLANE_COUNT];
// The plane table in use (decoded_planes, or a built-in table).
extern track_plane* planptr;
