// SPDX-License-Identifier: GPL-2.0-or-later
// Clipped blits of uncompressed 2D shapes (a shape2d_header, then width x
// height pixels row by row) into drawing_sprite with one of the four raster
// modes, and the clipping they share with the run-length blitters.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

// The visible part of a blit; offsets are 16-bit in the shape's and the
// target's page.
struct blit_clip {
    uint16_t source_offset;
    uint16_t source_skip;      // pixels of each shape row that are not visible
    uint16_t destination_offset;
    uint16_t destination_skip; // pitch minus the visible width
    int16_t visible_width;
    int16_t visible_rows;
};

// 1 when some of the shape at (x, y) is visible in the blit clip of
// drawing_sprite, with the visible part in out; else 0.
uint16_t shape2d_clip_blit(page_ref shape, int16_t x, int16_t y, blit_clip* out);
uint16_t shape2d_clip_blit(const uint8_t* shape, int16_t x, int16_t y, blit_clip* out);

void sprite_putimage_at(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode);
void sprite_putimage(const uint8_t* shape); // default position, copy
void sprite_copy_image_at(const uint8_t* shape, int16_t x, int16_t y);
void sprite_putimage_and(const uint8_t* shape, int16_t x, int16_t y);
void sprite_putimage_or(const uint8_t* shape, int16_t x, int16_t y);
void sprite_putimage_transparent(const uint8_t* shape, int16_t x, int16_t y); // mapped
void sprite_putimage_at_shape_anchor(const uint8_t* shape, int16_t x, int16_t y);
void sprite_and_image_at_anchor(const uint8_t* shape, int16_t x, int16_t y);
void sprite_or_image_at_anchor(const uint8_t* shape, int16_t x, int16_t y);

// count bytes of the source combined into the destination by the mode (both
// offsets wrap in their pages); the caller has reported them.
void blit_combine_run(uint8_t* destination_page, uint16_t destination_offset, const uint8_t* source_page,
                      uint16_t source_offset, uint16_t count, uint16_t mode);
