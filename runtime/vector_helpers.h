// SPDX-License-Identifier: GPL-2.0-or-later
// 16-bit vector helpers shared by the renderers and the simulation: perspective
// projection, interpolation at a depth, view-direction sectors and the normal
// inner product. Pure math: they read no simulation state.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

// Value of both screen coordinates for a point at or behind the eye.
constexpr int16_t PROJECTION_BEHIND_EYE = -32768;
// Screen coordinate given for a point far outside the view.
constexpr int16_t PROJECTION_SATURATED = 32000;
// A saved depth: high byte and low byte.
extern uint8_t vector_saved_z_high;
extern uint8_t vector_saved_z_low;

// Camera-space point (x right, y up, z forward) to screen pixels out[0], out[1].
void vector_to_point(const vector3* v, int16_t* out);
// The point of the segment from b to a at depth z.
void vector_interpolate_at_z(const vector3* a, const vector3* b, vector3* out, int16_t z);
void vector_interpolate_at_saved_z(const vector3* a, const vector3* b, vector3* out);
// One of 32 view-direction sectors: 0..29 around, 30 below, 31 above.
uint16_t vector_direction_sector(const vector3* v);
int32_t vec_normalInnerProduct(int16_t a, int16_t b, int16_t c, const vector3* point);
