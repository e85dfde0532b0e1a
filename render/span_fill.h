// SPDX-License-Identifier: GPL-2.0-or-later
// The span fillers of the polygon rasterizer: rows of a target filled between
// a start and an end column, solid, with an 8-pixel pattern, or in two
// colours, and the fill parameters they share.
#pragma once

#include <cstdint>

extern uint16_t raster_fill_pattern;   // pattern mask of the patterned and two-colour fills
extern uint16_t raster_alternate_color; // colour of the set pattern bits in two-colour fills

// Row k = 0..count-1 lies at y = first_row + k and is drawn from starts[k] to
// ends[k] inclusive (nothing when the end lies left of the start).
void draw_filled_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour);
void draw_patterned_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour);
void draw_two_color_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour);
void draw_two_color_pattern_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count,
                                  uint16_t colour, uint8_t alternate, uint16_t pattern);
// The patterned fillers' common body; two_colour nonzero writes every pixel.
void draw_pattern_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour,
                        uint16_t two_colour);

void span_fill_reset();
