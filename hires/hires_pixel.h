// SPDX-License-Identifier: GPL-2.0-or-later
// The direct writers of the open frame: single high-resolution sub-pixels,
// whole low-resolution cells, true-colour overlay values and the darkening
// of overlay values by black (shadows). Each needs an open frame and drops
// what lies outside the render area or the target's clip rectangle.
#pragma once

#include <cstdint>

// High-resolution (x, y).
void hires_pixel(int32_t x, int32_t y, uint8_t colour);
// Low-resolution (x, y): all S * S sub-pixels one colour, or S * S bytes in
// sub-pixel order.
void hires_fill_pixel(int32_t x, int32_t y, uint8_t colour);
void hires_write_pixel(int32_t x, int32_t y, const uint8_t* bytes);
// High-resolution (x, y): one overlay value (only when the surface has an
// overlay buffer).
void hires_argb_pixel(int32_t x, int32_t y, uint32_t argb);
// High-resolution (x + i, y) for i = 0 .. count - 1: values[i], as
// hires_argb_pixel writes each.
void hires_argb_row(int32_t x, int32_t y, const uint32_t* values, int32_t count);
// Makes sure the open frame's surface has an overlay buffer: 1 when it has.
int hires_shadow_begin();
// High-resolution (x, y): black with this alpha over the overlay value.
void hires_shadow_pixel(int32_t x, int32_t y, uint8_t alpha);
// Black of alpha d over an ARGB value: the composed value.
uint32_t hires_shadow_blend(uint32_t value, uint8_t alpha);
