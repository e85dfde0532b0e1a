// SPDX-License-Identifier: GPL-2.0-or-later
// Filled spheres (ellipses: a row table for small ones, a 32-gon for large
// ones) and wheels (tread, two sides and the hub) in screen space, drawn
// through the polygon rasterizer and the span fillers. Colour 256 draws a part
// as the black grille.
#pragma once

#include <cstdint>

#include "render/polygon_raster.h"

// The render pass's rim scale (Q14) of the hub against the tyre.
constexpr int16_t WHEEL_RIM_SCALE = 0x2500;

void preRender_sphere(int16_t x, int16_t y, int16_t r, uint16_t colour);
// The same ellipse as a 32-gon, from its centre and two axis points.
void sphere_draw_polygon(screen_point centre, screen_point axis1, screen_point axis2, uint16_t colour);
// pts: the near rim's centre, two near rim points, the far rim's centre.
void preRender_wheel(const screen_point pts[4], int16_t rim_scale, uint16_t c1, uint16_t c2, uint16_t c3);
