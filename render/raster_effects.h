// SPDX-License-Identifier: GPL-2.0-or-later
// 2D effects on drawing_sprite: the scaled transparent blit (explosions), the
// four-phase dissolve in which screens fade in, and the row copy from the
// screen shifted right with wrap-around.
#pragma once

#include <cstdint>

// Dissolve tables.
extern const uint8_t dissolve_row_order[12];
extern const uint8_t dissolve_advance_count[4];
extern const uint8_t dissolve_skip_count[4];

// The shape scaled by scale / 256 (8.8), anchored, colour 255 transparent;
// clipped to the target's clip rows and 3D clip columns, or unclipped.
void shape2d_scale_transparent_impl(const uint8_t* shape, uint16_t scale, int16_t x, int16_t y, int clipped);
void shape2d_draw_scaled_transparent_clipped(uint16_t scale, const uint8_t* shape, int16_t x, int16_t y);
void shape2d_draw_scaled_transparent(uint16_t scale, const uint8_t* shape, int16_t x, int16_t y);

// One of the four dissolve phases: a quarter of the shape's pixels copied
// opaque at its default position (with their high-resolution cells); the four
// phases together copy every pixel.
void sprite_draw_dissolve_phase(const uint8_t* shape, uint16_t phase);

// rows rows of width bytes of screen_sprite at (x, y) copied into
// drawing_sprite moved right by shift, wrapping at the target's width.
void sprite_copy_rect_shifted(int16_t x, int16_t y, uint16_t width, int16_t rows, int16_t shift);
