// The 2D raster operations the targets, blitters and rasterizers lean on: the
// shape header accessors, the clipped pixel, the target's clip bounds, the
// unclipped opaque shape blit and the capture of target pixels into a shape.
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

// One pixel when left <= x < right and top <= y < bottom of the clip rectangle.
void sprite_putpixel_clipped(int16_t x, int16_t y, uint8_t colour);
// Clip rectangle and 3D clip columns of drawing_sprite.
void sprite_set_target_clip_bounds(int16_t left, int16_t right, int16_t top, int16_t bottom);
// The shape's pixels copied opaque at (x, y), unclipped.
void sprite_shape_to_1(const uint8_t* shape, int16_t x, int16_t y);
// (x, y) becomes the shape's default position; then the target's pixels there
// are copied into the shape, unclipped.
void sprite_clear_shape_alt(uint8_t* shape, int16_t x, int16_t y);
