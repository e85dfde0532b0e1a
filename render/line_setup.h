// SPDX-License-Identifier: GPL-2.0-or-later
// The line set-up of all 8-bit lines and polygon edges: two endpoints become
// a line_setup record, a fixed-point DDA of one of ten classes, optionally
// clipped to drawing_sprite (its clip rows and 3D clip columns) with the DOS
// program's rounding, counting the rows the line spends left and right of it.
#pragma once

#include <cstddef>
#include <cstdint>

// Line classes (low byte of type); lines always run downwards.
constexpr uint8_t LINE_HORIZONTAL_LEFTWARD = 0; // given right to left
constexpr uint8_t LINE_HORIZONTAL = 1;
constexpr uint8_t LINE_VERTICAL = 2;
constexpr uint8_t LINE_DIAGONAL_LEFT = 3;  // 45 degrees, x decreasing
constexpr uint8_t LINE_DIAGONAL_RIGHT = 4; // 45 degrees, x increasing
constexpr uint8_t LINE_STEEP_LEFT = 5;     // |dx| < dy, x decreasing
constexpr uint8_t LINE_STEEP_RIGHT = 6;
constexpr uint8_t LINE_SHALLOW_LEFT = 7;   // |dx| > dy, x decreasing
constexpr uint8_t LINE_SHALLOW_RIGHT = 8;
constexpr uint8_t LINE_POINT = 9;
constexpr uint16_t LINE_TYPE_UNSET = 0x00FF;

// Results and rejection reasons (type high byte).
constexpr uint16_t LINE_VISIBLE = 0;
constexpr uint16_t LINE_OUT_RIGHT = 0x01;
constexpr uint16_t LINE_OUT_LEFT = 0x02;
constexpr uint16_t LINE_OUT_ABOVE = 0x04;
constexpr uint16_t LINE_OUT_BELOW = 0x08;

// Endpoints beyond this are brought in by the long-line reduction.
constexpr int16_t LINE_COORDINATE_LIMIT = 15999;
// Slopes of majors from here on are rounded, shorter ones truncated.
constexpr int32_t LINE_SLOPE_ROUNDING_MAJOR = 50;
// DOS quirk: the slope of a one-column shallow line.
constexpr uint16_t LINE_ONE_COLUMN_SLOPE = 4956;

// One prepared line, 14 little-endian words in this order.
struct line_setup {
    uint16_t x_fraction; // x is the high half of a 16.16 value
    int16_t x;
    uint16_t y_fraction; // y is the high half of a 16.16 value
    int16_t y;           // the upper end
    int16_t x_end;
    int16_t y_end;
    uint16_t slope;      // minor-axis step per major-axis pixel, a 16-bit fraction
    int16_t count;       // pixels to draw; 0 = nothing
    uint16_t colour;     // set by the caller before drawing
    uint16_t type;       // low byte class, high byte rejection reason
    int16_t left_before, left_after, right_before, right_after;
};
constexpr int LINE_SETUP_WORDS = 14;
static_assert(sizeof(line_setup) == 2 * LINE_SETUP_WORDS);
static_assert(offsetof(line_setup, right_after) == 26);

// Word n (0..13) of the record, as the legacy render stack copies it.
uint16_t line_setup_word(const line_setup* s, int n);

// 0 drawable (count may still be 0), or the outside bits (1 right, 2 left,
// 4 above, 8 below). The colour field is left as it is.
uint16_t line_prepare(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out, uint16_t unclipped);
uint16_t line_prepare_clipped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out);
uint16_t line_prepare_unclipped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out);

// Steps of the clipped set-up, on the clip of drawing_sprite.
uint16_t draw_line_reject(line_setup* s, uint16_t flags);
uint16_t draw_line_clip_bottom(line_setup* s);
uint16_t draw_line_clip_right(line_setup* s);

// 16.16 values of the record's start.
inline int32_t line_x_value(const line_setup& s)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(s.x)) << 16) | s.x_fraction);
}
inline int32_t line_y_value(const line_setup& s)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(s.y)) << 16) | s.y_fraction);
}
