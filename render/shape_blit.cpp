// SPDX-License-Identifier: GPL-2.0-or-later
// Blit clipping and the uncompressed blitters. Every row is reported to the
// high-resolution mirror before its bytes are combined.
#include "render/shape_blit.h"

#include <algorithm>
#include <cstring>

#include "render/raster_2d.h"
#include "render/render_hooks.h"

// Clips an uncompressed 2D shape against the drawing sprite's clip rectangle and row table, then
// combines its visible rows into the sprite page. shape2d_clip_blit turns a position into a source
// offset past the header, a destination offset from the sprite's row table, the visible width and
// row count, and the per-row skips on both sides. sprite_putimage_at walks those rows with 16-bit
// wrapping offsets, and blit_combine_run applies the chosen mode to one row. The remaining entry
// points only pick the mode and where the position comes from.
uint16_t shape2d_clip_blit(page_ref shape, int16_t x_in, int16_t y_in, blit_clip* out)
{
    const sprite& s = drawing_sprite;
    const int32_t w = shape_header_word(shape, SHAPE2D_WIDTH);
    const int32_t h = shape_header_word(shape, SHAPE2D_HEIGHT);
    const int32_t top = s.clip_top, bottom = s.clip_bottom, left = s.clip_left, right = s.clip_right;
    // Mend: the DOS program formed y + h and x + w in 16 bits, so a shape of
    // 32768 rows or columns or more wrapped past the clip; the sums are taken
    // in 32 bits, which is the same for every shape that fits.
    int32_t x = x_in, y = y_in;
    uint32_t source = static_cast<uint32_t>(shape.offset) + SHAPE2D_HEADER_BYTES;

    int32_t rows;
    const int32_t y2 = y + h;
    // Top clip: y -5, h 20, top 0 gives y2 15, skips 5 source rows of w bytes, leaves 15 rows and
    // starts at row 0.
    if (y < top) {
        if (top >= y2) return 0;
        source += static_cast<uint32_t>(top - y) * static_cast<uint32_t>(w);
        rows = y2 - top;
        y = top;
    } else {
        rows = h;
    }
    // Measured from the possibly moved y: with bottom 10 the same shape keeps rows = 10 - 0 = 10.
    if (bottom < y2) {
        if (y2 - bottom >= rows) return 0;
        rows = bottom - y;
    }

    int32_t visible, skip = 0;
    const int32_t x2 = x + w;
    // Left clip: x -3, w 10, left 0 gives visible 7, skip 3 and a start 3 bytes into each row;
    // skip is w - visible, so it also covers a cut on the right.
    if (x < left) {
        if (left >= x2 || left >= right) return 0;
        visible = std::min(x2 - left, right - left);
        skip = w - visible;
        source += static_cast<uint32_t>(left - x);
        x = left;
    } else if (x2 < right) {
        visible = w;
    } else {
        // Right clip: x 315, w 10, right 320 gives skip 5 and visible 5.
        if (x2 - right >= w) return 0;
        skip = x2 - right;
        visible = right - x;
    }
    if (visible < 1) return 0;

    // Rows outside the target's row table are never drawn, whatever the clip.
    const int32_t row = sprite_row(s, y);
    if (row < 0) return 0;
    // Also capped so that y plus the row count stays within the sprite's row count.
    rows = std::min(rows, static_cast<int32_t>(s.row_count) - y);

    out->source_offset = as_u16(static_cast<int32_t>(source & 0xFFFFu));
    out->source_skip = as_u16(skip);
    out->destination_offset = as_u16(row + x);
    out->destination_skip = as_u16(s.pitch - visible);
    out->visible_width = as_i16(visible);
    out->visible_rows = as_i16(rows);
    return 1;
}

uint16_t shape2d_clip_blit(const uint8_t* shape, int16_t x, int16_t y, blit_clip* out)
{
    return shape2d_clip_blit(render_page_ref(shape), x, y, out);
}

void blit_combine_run(uint8_t* dst, uint16_t dst_off, const uint8_t* src, uint16_t src_off, uint16_t count,
                      uint16_t mode)
{
    // Runs whose 16-bit offsets would pass 0xFFFF go byte by byte, each offset wrapping through
    // as_u16.
    const bool no_wrap = static_cast<uint32_t>(dst_off) + count <= 0x10000u && static_cast<uint32_t>(src_off) + count <= 0x10000u;
    switch (mode) {
    case BLIT_AND:
        for (uint16_t i = 0; i < count; ++i) dst[as_u16(dst_off + i)] &= src[as_u16(src_off + i)];
        break;
    case BLIT_OR:
        for (uint16_t i = 0; i < count; ++i) dst[as_u16(dst_off + i)] |= src[as_u16(src_off + i)];
        break;
    case BLIT_MAPPED:
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t m = sprite_palette_map[src[as_u16(src_off + i)]];
            // A map entry of 255 leaves the destination byte as it was.
            if (m != 255) dst[as_u16(dst_off + i)] = m;
        }
        break;
    default: {
        // Copy, byte by byte forward as the DOS program did (which matters only
        // when source and destination overlap).
        const uintptr_t d = reinterpret_cast<uintptr_t>(dst + dst_off);
        const uintptr_t sp = reinterpret_cast<uintptr_t>(src + src_off);
        if (no_wrap && (d + count <= sp || sp + count <= d)) {
            std::memcpy(dst + dst_off, src + src_off, count);
        } else {
            for (uint16_t i = 0; i < count; ++i) dst[as_u16(dst_off + i)] = src[as_u16(src_off + i)];
        }
        break;
    }
    }
}

void sprite_putimage_at(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode)
{
    const page_ref src = render_page_ref(shape);
    blit_clip c;
    if (shape2d_clip_blit(src, x, y, &c) == 0) return;
    uint8_t* page = sprite_page(drawing_sprite);
    const uint16_t count = static_cast<uint16_t>(c.visible_width);
    uint16_t from = c.source_offset, to = c.destination_offset;
    for (int16_t r = 0; r < c.visible_rows; ++r) {
        render_hooks.hires_raster(page, to, src.page, from, count, mode, sprite_palette_map.data());
        blit_combine_run(page, to, src.page, from, count, mode);
        // Each offset moves by the run plus its skip, wrapping at 16 bits like the offsets from
        // the clip.
        from = as_u16(from + count + c.source_skip);
        to = as_u16(to + count + c.destination_skip);
    }
}

void sprite_putimage(const uint8_t* shape)
{
    // Uses the position stored in the shape itself, in copy mode.
    sprite_putimage_at(shape, as_i16(shape2d_get_pos_x(shape)), as_i16(shape2d_get_pos_y(shape)), BLIT_COPY);
}
void sprite_copy_image_at(const uint8_t* shape, int16_t x, int16_t y) { sprite_putimage_at(shape, x, y, BLIT_COPY); }
void sprite_putimage_and(const uint8_t* shape, int16_t x, int16_t y) { sprite_putimage_at(shape, x, y, BLIT_AND); }
void sprite_putimage_or(const uint8_t* shape, int16_t x, int16_t y) { sprite_putimage_at(shape, x, y, BLIT_OR); }
void sprite_putimage_transparent(const uint8_t* shape, int16_t x, int16_t y)
{
    sprite_putimage_at(shape, x, y, BLIT_MAPPED);
}
void sprite_putimage_at_shape_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    // The anchored variants take their position from shape2d_anchored_x and shape2d_anchored_y
    // applied to the given point.
    sprite_putimage_at(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_COPY);
}
void sprite_and_image_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    sprite_putimage_at(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_AND);
}
void sprite_or_image_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    sprite_putimage_at(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_OR);
}
