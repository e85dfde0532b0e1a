// SPDX-License-Identifier: GPL-2.0-or-later
// The small 2D raster operations on drawing_sprite: the shape header
// accessors, pixels, solid, outlined and XOR rectangles, the target's clip
// bounds, raw (unclipped) shape blits in the copy, AND, OR and mapped modes,
// captures of target pixels into a shape, and the palette map.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

// Fields of the 16-byte shape2d_header (byte offsets).
constexpr uint16_t SHAPE2D_WIDTH = 0;
constexpr uint16_t SHAPE2D_HEIGHT = 2;
constexpr uint16_t SHAPE2D_ANCHOR_X = 4;
constexpr uint16_t SHAPE2D_ANCHOR_Y = 6;
constexpr uint16_t SHAPE2D_POS_X = 8;
constexpr uint16_t SHAPE2D_POS_Y = 10;

// Header words of a shape at a page and offset (the offset wraps in the page).
uint16_t shape_header_word(page_ref shape, uint16_t field);
void shape_header_set_word(page_ref shape, uint16_t field, uint16_t value);

uint16_t shape2d_get_width(const uint8_t* shape);
uint16_t shape2d_get_height(const uint8_t* shape);
uint16_t shape2d_get_anchor_x(const uint8_t* shape);
uint16_t shape2d_get_anchor_y(const uint8_t* shape);
uint16_t shape2d_get_pos_x(const uint8_t* shape);
uint16_t shape2d_get_pos_y(const uint8_t* shape);
// x - anchor x and y - anchor y, in 16 bits.
int16_t shape2d_anchored_x(const uint8_t* shape, int16_t x);
int16_t shape2d_anchored_y(const uint8_t* shape, int16_t y);

// Any header word (byte offset), and the anchored positions' parts.
uint16_t shape2d_get_word(const uint8_t* shape, uint16_t offset);
void shape2d_put_word(uint8_t* shape, uint16_t offset, uint16_t value);
// drawing_sprite's row offset of a row (0 for a row outside its table).
uint16_t shape2d_get_line_offset(int16_t row);
// The address of the entry at a byte offset of the sprite's row table (null
// outside the table).
const uint16_t* shape2d_line_pointer(const sprite* s, uint16_t byte_offset);

// One pixel when left <= x < right and top <= y < bottom of the clip rectangle.
void sprite_putpixel_clipped(int16_t x, int16_t y, uint8_t colour);
// Clip rectangle and 3D clip columns of drawing_sprite.
void sprite_set_target_clip_bounds(int16_t left, int16_t right, int16_t top, int16_t bottom);
// The same on a record, and on drawing_sprite when both share the bitmap segment.
void sprite_set_clip_bounds(sprite* s, int16_t left, int16_t right, int16_t top, int16_t bottom);

// Rectangles: unclipped (nothing when w < 1 or h < 1), clipped to the clip
// rectangle, an outline of clipped fills, and the clipped XOR (text cursor).
void sprite_fill_rect(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour);
void sprite_fill_rect_clipped(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour);
void sprite_draw_rect_outline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void sprite_xor_rect_clipped(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour);

// Raw blits of a shape's pixels, unclipped, row by row with the target's
// pitch (rows outside the target's row table are skipped).
void sprite_shape_to_1(const uint8_t* shape, int16_t x, int16_t y);     // copy
void sprite_shape_to_1_alt(const uint8_t* shape);                          // copy at the default position
void shape2d_copy_at_anchor(const uint8_t* shape, int16_t x, int16_t y);  // copy, anchored
void putpixel_iconMask(const uint8_t* shape, int16_t x, int16_t y);       // AND
void shape2d_mask_at_anchor(const uint8_t* shape, int16_t x, int16_t y);  // AND, anchored
void putpixel_iconFillings(const uint8_t* shape, int16_t x, int16_t y);   // OR
void sprite_draw_palette_mapped(const uint8_t* shape);                     // mapped, default position

// Captures of target pixels into the shape's pixel area, unclipped: at the
// default position; at (x, y), which first becomes the default position; at
// the anchored position.
void sprite_clear_shape(uint8_t* shape);
void sprite_clear_shape_alt(uint8_t* shape, int16_t x, int16_t y);
void sprite_capture_at_anchor(uint8_t* shape, int16_t x, int16_t y);

// Copies count values into sprite_palette_map from index first (the map's
// 256 entries bound it).
void sprite_set_palette_map(uint16_t first, uint16_t count, const uint8_t* values);
