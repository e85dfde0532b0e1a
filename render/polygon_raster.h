// SPDX-License-Identifier: GPL-2.0-or-later
// The polygon rasterizer: screen-space polygons filled into drawing_sprite
// pixel for pixel as the DOS program did. The edges are walked with the line
// set-up, the first edge chain writes each row's span and the second is merged
// into it (by minimum and maximum, or by the side rule), and a span filler
// draws the rows. Also the fill entry points with their fill modes.
#pragma once

#include <cstdint>

struct screen_point {
    int16_t x, y;
};

using polygon_line_fn = void (*)(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);
using polygon_span_fn = void (*)(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count,
                                 uint16_t colour);

// Rasterizer callbacks, set by every fill entry point before rasterizing:
// the drawer of polygons that degenerate to a line or a point, and the filler.
extern polygon_line_fn imagefunc;
extern polygon_span_fn spritefunc;

// The span arrays, indexed by screen row.
constexpr int POLYGON_SPAN_ROWS = 480;
extern int16_t polygon_span_start[POLYGON_SPAN_ROWS];
extern int16_t polygon_span_end[POLYGON_SPAN_ROWS];

// Merge modes of the second edge chain.
constexpr uint16_t POLYGON_MERGE_SIDE_RULE = 0;
constexpr uint16_t POLYGON_MERGE_MIN_MAX = 1;

void polygon_rasterize(uint16_t colour, int16_t count, const screen_point* pts, uint16_t mode);

// Fill entry points (colour 256 draws the black grille).
void preRender_default(uint16_t colour, int16_t count, const screen_point* pts);
void preRender_default_alt(uint16_t colour, int16_t count, const screen_point* pts);
void skybox_fill_polygon(uint16_t colour, int16_t count, const screen_point* pts);
void wheel_fill_polygon(uint16_t colour, int16_t count, const screen_point* pts);
void preRender_patterned(uint16_t mask, uint16_t colour, int16_t count, const screen_point* pts);
void preRender_two_color(uint16_t mask, uint16_t colour, uint16_t alternate, int16_t count, const screen_point* pts);

// Sets the callbacks of the default fill for the colour (solid, or the
// grille for 256) and returns the colour to fill with.
uint16_t polygon_select_default_fill(uint16_t colour);

void polygon_raster_reset();
