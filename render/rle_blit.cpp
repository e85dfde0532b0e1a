// SPDX-License-Identifier: GPL-2.0-or-later
// The run-length decoder and blitters. Literal pieces are reported as runs,
// repeated values byte by byte, before the target changes.
#include "render/rle_blit.h"

#include <algorithm>

#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape_blit.h"

namespace {

// A stream longer than its page cannot be well-formed; without an end byte
// the decoder stops there.
constexpr int32_t RLE_STREAM_BUDGET = 0x10000;

uint8_t planar_run_source; // the one-byte source of repeated AND and OR values

// Makes sure the current run has pixels left: false at the end of the stream.
bool rle_fill(shape2d_rle_decoder& d, const uint8_t* page)
{
    if (d.run_left != 0) return true;
    // Mend: a stream without its end byte ran on through the page for ever.
    if (d.budget <= 0) return false;
    const uint8_t control = page[d.offset];
    d.offset = as_u16(d.offset + 1);
    --d.budget;
    if (control == 0) {
        d.offset = as_u16(d.offset - 1); // stays on the end byte
        d.budget = 0;
        return false;
    }
    if (control >= 128) {
        d.literal = 1;
        d.run_left = static_cast<uint16_t>(256 - control);
    } else {
        d.literal = 0;
        d.run_left = control;
        d.value = page[d.offset];
        d.offset = as_u16(d.offset + 1);
        --d.budget;
    }
    return true;
}

// Consumes count pixels of the current run (count <= run_left).
void rle_consume(shape2d_rle_decoder& d, uint16_t count)
{
    if (d.literal) {
        d.offset = as_u16(d.offset + count);
        d.budget -= count;
    }
    d.run_left = static_cast<uint16_t>(d.run_left - count);
}

bool rle_skip(shape2d_rle_decoder& d, const uint8_t* page, uint32_t pixels)
{
    while (pixels > 0) {
        if (!rle_fill(d, page)) return false;
        const uint16_t k = static_cast<uint16_t>(std::min<uint32_t>(d.run_left, pixels));
        rle_consume(d, k);
        pixels -= k;
    }
    return true;
}

// Draws count pixels of the current run at the target offset and moves past them.
void rle_draw_piece(shape2d_rle_decoder& d, const uint8_t* stream_page, uint8_t* page, uint16_t to, uint16_t count,
                    uint16_t mode)
{
    if (d.literal) {
        render_hooks.hires_raster(page, to, stream_page, d.offset, count, mode, nullptr);
        blit_combine_run(page, to, stream_page, d.offset, count, mode);
    } else {
        shape2d_apply_planar_run(page, to, count, d.value, mode);
    }
    rle_consume(d, count);
}

void render_rle_at_position(page_ref shape, uint16_t mode, bool clipped)
{
    const int16_t x = as_i16(shape_header_word(shape, SHAPE2D_POS_X));
    const int16_t y = as_i16(shape_header_word(shape, SHAPE2D_POS_Y));
    if (clipped) {
        shape2d_render_rle_clipped(shape, x, y, mode);
    } else {
        shape2d_render_rle(shape, x, y, mode);
    }
}

} // namespace

void shape2d_rle_start(shape2d_rle_decoder* d, page_ref shape)
{
    *d = shape2d_rle_decoder{};
    d->segment = dos_memory_pointer_segment(shape.page);
    d->offset = as_u16(shape.offset + SHAPE2D_HEADER_BYTES);
    d->budget = RLE_STREAM_BUDGET;
}

uint16_t shape2d_rle_next(shape2d_rle_decoder* d, uint8_t* out)
{
    const uint8_t* page = render_page(d->segment);
    if (!rle_fill(*d, page)) return 0;
    *out = d->literal ? page[d->offset] : d->value;
    rle_consume(*d, 1);
    return 1;
}

void shape2d_apply_planar_run(uint8_t* page, uint16_t offset, uint16_t count, uint8_t value, uint16_t mode)
{
    if ((mode == BLIT_AND && value == 255) || (mode == BLIT_OR && value == 0)) return;
    if (mode == BLIT_AND || mode == BLIT_OR) {
        if (value != 0 && value != 255) {
            // DOS quirk: other AND and OR values visit the bytes in four passes
            // over every fourth byte; the result is that of one pass, the order
            // of the reports is the DOS program's.
            planar_run_source = value;
            for (uint16_t phase = 0; phase < 4; ++phase) {
                for (uint32_t i = phase; i < count; i += 4) {
                    const uint16_t at = as_u16(offset + static_cast<int32_t>(i));
                    render_hooks.hires_raster(page, at, &planar_run_source, 0, 1, mode, nullptr);
                    page[at] = mode == BLIT_AND ? static_cast<uint8_t>(page[at] & value) : static_cast<uint8_t>(page[at] | value);
                }
            }
            return;
        }
    }
    // Copy, AND with 0 and OR with 255 store one constant.
    page_fill_run(page, offset, count, value);
}

void shape2d_render_rle(page_ref shape, int16_t x, int16_t y, uint16_t mode)
{
    const uint16_t w = shape_header_word(shape, SHAPE2D_WIDTH);
    // Mend: a shape of width 0 never completed a row and drew for ever.
    if (w == 0) return;
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    shape2d_rle_decoder d;
    shape2d_rle_start(&d, shape);
    int32_t row_y = y;
    int32_t row = -2; // not looked up yet
    uint16_t to = 0;
    uint16_t left_in_row = w;
    while (rle_fill(d, shape.page)) {
        if (row == -2) {
            row = sprite_row(s, row_y);
            to = as_u16(row + x);
        }
        const uint16_t piece = std::min(d.run_left, left_in_row);
        if (row >= 0) {
            rle_draw_piece(d, shape.page, page, to, piece, mode);
        } else {
            rle_consume(d, piece);
        }
        to = as_u16(to + piece);
        left_in_row = static_cast<uint16_t>(left_in_row - piece);
        if (left_in_row == 0) {
            ++row_y;
            row = -2;
            left_in_row = w;
        }
    }
}

void shape2d_render_rle(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode)
{
    shape2d_render_rle(render_page_ref(shape), x, y, mode);
}

void shape2d_render_rle_clipped(page_ref shape, int16_t x, int16_t y, uint16_t mode)
{
    blit_clip c;
    if (shape2d_clip_blit(shape, x, y, &c) == 0) return;
    const uint16_t base = as_u16(shape.offset + SHAPE2D_HEADER_BYTES);
    const uint16_t w = shape_header_word(shape, SHAPE2D_WIDTH);
    const uint16_t h = shape_header_word(shape, SHAPE2D_HEIGHT);
    if (c.source_offset == base && c.source_skip == 0 && c.visible_width == static_cast<int16_t>(w) &&
        c.visible_rows == static_cast<int16_t>(h)) {
        shape2d_render_rle(shape, x, y, mode);
        return;
    }
    uint8_t* page = sprite_page(drawing_sprite);
    shape2d_rle_decoder d;
    shape2d_rle_start(&d, shape);
    if (!rle_skip(d, shape.page, as_u16(c.source_offset - base))) return;
    uint16_t to = c.destination_offset;
    for (int16_t r = 0; r < c.visible_rows; ++r) {
        uint16_t at = to;
        int32_t left = c.visible_width;
        while (left > 0) {
            if (!rle_fill(d, shape.page)) return;
            const uint16_t piece = static_cast<uint16_t>(std::min<int32_t>(d.run_left, left));
            rle_draw_piece(d, shape.page, page, at, piece, mode);
            at = as_u16(at + piece);
            left -= piece;
        }
        if (r + 1 < c.visible_rows) {
            if (!rle_skip(d, shape.page, c.source_skip)) return;
            to = as_u16(to + c.visible_width + c.destination_skip);
        }
    }
}

void shape2d_render_rle_clipped(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode)
{
    shape2d_render_rle_clipped(render_page_ref(shape), x, y, mode);
}

void shape2d_rle_mask(const uint8_t* shape, int16_t x, int16_t y) { shape2d_render_rle(shape, x, y, BLIT_AND); }
void shape2d_render_bmp_as_mask(const uint8_t* shape) { render_rle_at_position(render_page_ref(shape), BLIT_AND, false); }
void shape2d_rle_mask_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_render_rle(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_AND);
}
void shape2d_rle_or_far_pointer(uint16_t offset, uint16_t segment)
{
    render_rle_at_position(page_ref{render_page(segment), offset}, BLIT_OR, false);
}
void shape2d_rle_copy(const uint8_t* shape, int16_t x, int16_t y) { shape2d_render_rle(shape, x, y, BLIT_COPY); }
void shape2d_rle_copy_at_position(const uint8_t* shape) { render_rle_at_position(render_page_ref(shape), BLIT_COPY, false); }
void shape2d_rle_copy_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_render_rle(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_COPY);
}
void shape2d_rle_copy_clipped(const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_render_rle_clipped(shape, x, y, BLIT_COPY);
}
void shape2d_rle_copy_position_clipped(const uint8_t* shape)
{
    render_rle_at_position(render_page_ref(shape), BLIT_COPY, true);
}
void shape2d_rle_mask_position_clipped(const uint8_t* shape)
{
    render_rle_at_position(render_page_ref(shape), BLIT_AND, true);
}
void shape2d_rle_or_position_clipped(const uint8_t* shape)
{
    render_rle_at_position(render_page_ref(shape), BLIT_OR, true);
}
void shape2d_rle_copy_anchor_clipped(const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_render_rle_clipped(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_COPY);
}

void rle_blit_reset() { planar_run_source = 0; }
