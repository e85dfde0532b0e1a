// SPDX-License-Identifier: GPL-2.0-or-later
// The classic renderer's projection set-up: viewport origin and half size,
// the half fields of view in angle units and the focal lengths derived from
// them (the screen centre and focal lengths live with the runtime's vector
// helpers), the sphere radius scaling and the back-face test of three points.
#pragma once

#include <cstdint>

extern int16_t projection_origin_x;
extern int16_t projection_origin_y;
extern int16_t projection_half_width;
extern int16_t projection_half_height;
extern int16_t projection_horizontal_half_fov; // angle units
extern int16_t projection_vertical_half_fov;

// From half-angles in degrees and the viewport size (40 degrees: 113 units).
void set_projection(int16_t h_half_fov_deg, int16_t v_half_fov_deg, int16_t width, int16_t height);
// The same state set directly.
void projection_set_origin(int16_t x, int16_t y);
void projection_set_half_fov(int16_t h, int16_t v, int16_t width, int16_t height);
// Centre and focal lengths from the origin, half size and half fields of view.
void projection_update_derived();

// Low 16 bits of value x focal length x, divided by z (0 for z = 0).
uint16_t projection_scale_x_wrapped(uint16_t value, int16_t z);
// The back-face test of a polygon's first three screen points (x0, y0, ...):
// 1 when it faces the camera, 0 when it faces away or is degenerate.
int16_t is_facing_camera(const int16_t* p0, const int16_t* p1, const int16_t* p2);

void projection_reset();
