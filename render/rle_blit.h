// SPDX-License-Identifier: GPL-2.0-or-later
// Blits of run-length-encoded 2D shapes (a shape2d_header, then the stream:
// control 0 ends, 1..127 repeat the next byte, 128..255 copy 256 - control
// bytes; runs continue across rows) in the AND, OR and copy modes, unclipped
// or clipped to the blit clip, with the stream decoder they use.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

// Reads a stream pixel by pixel.
struct shape2d_rle_decoder {
    uint16_t segment;  // of the stream's page
    uint16_t offset;   // of the next stream byte
    uint16_t run_left; // pixels left in the current run
    uint8_t value;     // the current value
    uint8_t literal;   // the current run is a literal run
    int32_t budget;    // stream bytes still allowed (a stream never runs past one page)
};

// A decoder at the first stream byte after the header of the shape.
void shape2d_rle_start(shape2d_rle_decoder* d, page_ref shape);
// 1 with the next pixel in out, 0 at the end of the stream.
uint16_t shape2d_rle_next(shape2d_rle_decoder* d, uint8_t* out);
// One repeated value applied to count consecutive bytes (offsets wrap).
void shape2d_apply_planar_run(uint8_t* page, uint16_t offset, uint16_t count, uint8_t value, uint16_t mode);
// Program start of the module's state.
void rle_blit_reset();

// The caller keeps the whole shape inside the target (rows outside its row
// table are skipped all the same).
void shape2d_render_rle(page_ref shape, int16_t x, int16_t y, uint16_t mode);
void shape2d_render_rle(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode);
void shape2d_render_rle_clipped(page_ref shape, int16_t x, int16_t y, uint16_t mode);
void shape2d_render_rle_clipped(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode);

void shape2d_rle_mask(const uint8_t* shape, int16_t x, int16_t y);
void shape2d_render_bmp_as_mask(const uint8_t* shape);
void shape2d_rle_mask_at_anchor(const uint8_t* shape, int16_t x, int16_t y);
void shape2d_rle_or_far_pointer(uint16_t offset, uint16_t segment);
void shape2d_rle_copy(const uint8_t* shape, int16_t x, int16_t y);
void shape2d_rle_copy_at_position(const uint8_t* shape);
void shape2d_rle_copy_at_anchor(const uint8_t* shape, int16_t x, int16_t y);
void shape2d_rle_copy_clipped(const uint8_t* shape, int16_t x, int16_t y);
void shape2d_rle_copy_position_clipped(const uint8_t* shape);
void shape2d_rle_mask_position_clipped(const uint8_t* shape);
void shape2d_rle_or_position_clipped(const uint8_t* shape);
void shape2d_rle_copy_anchor_clipped(const uint8_t* shape, int16_t x, int16_t y);
