// SPDX-License-Identifier: GPL-2.0-or-later
// The 3D scene's command buffer and band rasterizer: polygons in
// high-resolution screen space with a depth line per row, sorted into bands of
// 32 rows; per row the opaque commands are merged into visible spans and only
// the winners are written, the dithered ones drawn after them with a per-pixel
// depth test. Bands run on the render workers when the frame is large.
#pragma once

#include <cstdint>

#include "hires/hires_band.h"

// A projected vertex: high-resolution pixels (y down) and the inverse depth.
struct scene_vertex {
    double x, y, invz;
};

// Draw style flags.
constexpr uint8_t DRAW_STYLE_NO_DEPTH = 0x01; // writes no depth
constexpr uint8_t DRAW_STYLE_SHARED = 0x02;   // continues the family of the surface below
constexpr uint8_t DRAW_STYLE_LINE = 0x04;     // a line or an outline quad
// Material modes.
constexpr uint8_t MATERIAL_SOLID = 0;
constexpr uint8_t MATERIAL_HOLES = 1;      // clear pattern bits not drawn (the ghost)
constexpr uint8_t MATERIAL_TWO_COLOUR = 2; // set bits colour2, clear bits colour

struct draw_style {
    uint32_t family;
    uint16_t colour;
    uint16_t colour2;
    uint16_t pattern;
    uint8_t material_mode;
    uint8_t flags;
    int32_t scale;
};

// One polygon command: its style, its edges and the rows they cover, and the
// plane of its inverse depth (a * x + b * y + c at integer pixel (x, y)) when
// every vertex lies on it.
struct raster_command {
    uint32_t family;
    uint16_t colour;
    uint16_t colour2;
    uint16_t pattern;
    uint8_t material_mode;
    uint8_t flags;
    uint32_t first_edge;
    uint32_t edge_count;
    int32_t row_begin, row_end;
    double plane_a, plane_b, plane_c;
    uint32_t planar;
};

// One non-horizontal side, from its top end down.
struct raster_edge {
    double x_top, y_top, invz_top;
    double dx_dy, dinvz_dy;
    int32_t row_begin, row_end; // end exclusive
};

constexpr int32_t AMPLIVIEW_BAND_ROWS = 32;
constexpr int32_t AMPLIVIEW_BINS = 25; // 25 x 32 = 800 rows
constexpr int32_t AMPLIVIEW_ROWS = AMPLIVIEW_BINS * AMPLIVIEW_BAND_ROWS;
constexpr int32_t AMPLIVIEW_MAX_VERTICES = 64;
// A row's span list never holds more spans than pixels, plus room to split.
constexpr int32_t AMPLIVIEW_ROW_SPANS = 1282;
// Past this estimate of the work (pixels of covered rows) the bands go to
// the render workers.
constexpr uint32_t AMPLIVIEW_PARALLEL_AREA = 0x3FFFF;
constexpr uint32_t AMPLIVIEW_NO_COMMAND = 0xFFFFFFFFu;

struct command_bin {
    uint32_t* indices;
    uint64_t count;
    uint64_t capacity;
    hires_band band;
};

// A run of one row and its depth line (inverse depth = intercept + slope * x
// at integer x); command AMPLIVIEW_NO_COMMAND where nothing is drawn.
struct row_span {
    int32_t x0, x1;
    double intercept, slope;
    uint32_t command;
};

// The command buffer. Written on the main thread only; while the band jobs
// run, nothing writes it and they read it.
struct ampliview_state {
    raster_command* commands;
    uint32_t command_count;
    raster_edge* edges;
    uint32_t edge_count;
    command_bin bins[AMPLIVIEW_BINS];
    uint8_t incremental; // the mode of the current ampliview_end
    // An estimate of the work: covered rows x 1280 per command, counted
    // until it passes AMPLIVIEW_PARALLEL_AREA.
    uint32_t command_area;
};
extern ampliview_state ampliview;

// Empties the buffer and keeps the ground plane (none: no ground).
void ampliview_begin(const hires_ground* ground_plane);
// Appends a polygon of 3..64 vertices as one command (nothing for bad
// counts or vertices that are not finite, or with a depth out of range).
void ampliview_polygon(const scene_vertex* vertices, uint32_t count, const draw_style* style);
// Draws every command into the prepared target and empties the buffer: the
// number of workers woken (0 when drawn here). Nothing (and the buffer kept)
// without commands or with an empty clip window.
int ampliview_end(hires_target* target, int incremental_mode);
// Frees the arrays.
void ampliview_shutdown();

// The job of one band (the context is not used).
void zv_draw_band(void* context, int32_t band_index);
// One command on one row: drawn straight through the span writers (direct)
// or merged into the row's span list.
void zv_scan_command(command_bin* bin, uint32_t command_index, int32_t row, row_span* spans, int32_t* span_count,
                     row_span* scratch, int direct);
