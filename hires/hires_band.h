// SPDX-License-Identifier: GPL-2.0-or-later
// The banded writers of the high-resolution picture: a prepared target that
// jobs share read-only, bands of its rows, and the pixel, span and row writers
// a job may call on a render worker. A band touches only the cells, states,
// overlay values and depth entries of its own rows.
#pragma once

#include <cstdint>

#include "hires/hires_depth.h"
#include "hires/hires_surface.h"

// A snapshot of the open frame for the band jobs (read-only while they run).
struct hires_target {
    hires_surface* surface; // none = not prepared
    uint16_t row_offsets[HIRES_LOW_HEIGHT]; // the target's rows inside the clip window
    // Clip window in high-resolution pixels, right and bottom exclusive.
    int32_t clip_left, clip_right, clip_top, clip_bottom;
    // Copies of the render scale globals.
    int32_t scale, shift, mask, cell_pixels, cell_shift, width, height;
    float* inverse_depth;
    uint32_t* depth_family;
    int32_t depth_left, depth_right, depth_top, depth_bottom;
};

// One job's rows of a target (end exclusive), and the cells it moved from
// state 2 to state 1 (summed by the caller into hires_raster_finish).
struct hires_band {
    const hires_target* target;
    int32_t first_row, end_row;
    int32_t reverted;
};

// Pattern modes of the span writer.
constexpr int32_t HIRES_PATTERN_SOLID = 0;
constexpr int32_t HIRES_PATTERN_HOLES = 1;  // clear bits leave the pixel alone
constexpr int32_t HIRES_PATTERN_TWO_COLOUR = 2; // set bits take colour2

// x in [left, right), y in [top, bottom) and in the band's rows.
inline bool hires_band_holds(const hires_band& band, int32_t x, int32_t y, int32_t left, int32_t right, int32_t top,
                             int32_t bottom)
{
    return x >= left && x < right && y >= top && y < bottom && y >= band.first_row && y < band.end_row;
}

// The pattern bit of high-resolution pixel (x, row): the high byte serves
// even rows, the low byte odd rows, the top bit of a byte the leftmost pixel
// of each group of 8.
inline bool hires_pattern_bit(uint16_t pattern, int32_t x, int32_t row)
{
    const int32_t bit = ((row & 1) == 0 ? 15 : 7) - (x & 7);
    return ((pattern >> bit) & 1u) != 0;
}

// Fills the target from the open frame: 1, or 0 (target cleared) without an
// open frame, with an empty clip window, or when two of its rows share a cell.
int hires_raster_prepare(hires_target* target);
// 1 when no two rows of the target's clip window share a cell.
int hires_raster_rows_disjoint(const hires_target* target);

void hires_raster_pixel(hires_band* band, int32_t x, int32_t y, uint8_t colour);
// The depth rule on one pixel of a band's part of its target's depth window:
// 1 visible and recorded, 0 not.
int hires_raster_depth_test(const hires_band* band, int32_t x, int32_t y, double invz, uint32_t family, int32_t mode);
// One pixel through the depth rule with a ground plane, then drawn on the
// band (or, with no band, on the open frame by hires_pixel).
void hires_coverage_pixel(hires_band* band, int32_t x, int32_t y, double invz, uint32_t family, int32_t mode,
                          uint8_t colour, const hires_ground& ground);
// One run [x0, x1) of a row, its inverse depth invz0 + dinvz per pixel.
void hires_raster_span(hires_band* band, int32_t x0, int32_t x1, int32_t row, double invz0, double dinvz,
                       uint32_t family, int32_t depth_mode, uint8_t colour, uint8_t colour2, uint16_t pattern,
                       int32_t pattern_mode, int32_t depth_test);
// One run whose visibility is decided: depth and family written as given.
void hires_raster_resolved_span(hires_band* band, int32_t x0, int32_t x1, int32_t row, double invz0, double dinvz,
                                uint32_t family, uint8_t colour, uint8_t colour2, uint16_t pattern,
                                int32_t two_colour);
// Every cell of a low-resolution row inside the clip columns: one colour, or
// S * S bytes per cell from bytes (cells one after another; none = 0).
void hires_raster_fill_row(hires_band* band, int32_t row, uint8_t colour);
void hires_raster_write_row(hires_band* band, int32_t row, const uint8_t* bytes);
// After all bands: the sum of their reverted counts.
void hires_raster_finish(hires_target* target, int32_t reverted);
