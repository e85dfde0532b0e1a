// SPDX-License-Identifier: GPL-2.0-or-later
// Shape header accessors, pixels, rectangles, clip bounds, raw blits,
// captures and the palette map. Rows outside a target's table are skipped.
#include "render/raster_2d.h"

#include "render/render_hooks.h"
#include "render/shape_blit.h"

// Reads and writes the little-endian header words of shapes, and draws into drawing_sprite: single
// pixels, solid, outlined and XOR rectangles cut to its clip rectangle, and unclipped shape blits
// and captures. These go row by row through sprite_row, skipping any row it reports as negative.
// Each changed target byte is first passed to render_hooks (hires_write for single bytes,
// hires_raster for runs) and then stored, so the high-resolution mirror sees every change in the
// same order. The public blit and capture entry points differ only in where the shape lands (the
// given point, the header position or the point minus the anchor) and in the mode handed to
// raw_blit.
uint16_t shape_header_word(page_ref shape, uint16_t field)
{
    const uint16_t at = as_u16(shape.offset + field);
    // Low byte first: bytes 0x34 then 0x12 give 0x1234; both indices wrap in 16 bits, so a word at
    // 0xFFFF takes its high byte from index 0.
    return static_cast<uint16_t>(shape.page[at] | (shape.page[as_u16(at + 1)] << 8));
}

void shape_header_set_word(page_ref shape, uint16_t field, uint16_t value)
{
    const uint16_t at = as_u16(shape.offset + field);
    shape.page[at] = static_cast<uint8_t>(value);
    // The high byte goes one past with the same 16-bit wrap as the read, so shape_header_word
    // gives the stored value back.
    shape.page[as_u16(at + 1)] = static_cast<uint8_t>(value >> 8);
}

uint16_t shape2d_get_width(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_WIDTH); }
uint16_t shape2d_get_height(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_HEIGHT); }
uint16_t shape2d_get_anchor_x(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_ANCHOR_X); }
uint16_t shape2d_get_anchor_y(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_ANCHOR_Y); }
uint16_t shape2d_get_pos_x(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_POS_X); }
uint16_t shape2d_get_pos_y(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_POS_Y); }
// Computed in int and cut to 16 bits: x 10 with anchor x 16 gives -6.
int16_t shape2d_anchored_x(const uint8_t* shape, int16_t x) { return as_i16(x - shape2d_get_anchor_x(shape)); }
int16_t shape2d_anchored_y(const uint8_t* shape, int16_t y) { return as_i16(y - shape2d_get_anchor_y(shape)); }
uint16_t shape2d_get_word(const uint8_t* shape, uint16_t offset) { return shape_header_word(render_page_ref(shape), offset); }
void shape2d_put_word(uint8_t* shape, uint16_t offset, uint16_t value)
{
    shape_header_set_word(render_page_ref(shape), offset, value);
}

uint16_t shape2d_get_line_offset(int16_t row)
{
    // Mend: a row outside the target's table reads 0 instead of past the table.
    const int32_t offset = sprite_row(drawing_sprite, row);
    // A row outside the table and a real row starting at offset 0 both give 0.
    return offset < 0 ? 0 : static_cast<uint16_t>(offset);
}

const uint16_t* shape2d_line_pointer(const sprite* s, uint16_t byte_offset)
{
    // The byte offset is halved to index 16-bit entries: byte offset 6 is entry 3, returned only
    // when row_count is above 3.
    const uint16_t index = static_cast<uint16_t>(byte_offset >> 1);
    return index < s->row_count ? s->row_offsets + index : nullptr;
}

void sprite_putpixel_clipped(int16_t x, int16_t y, uint8_t colour)
{
    const sprite& s = drawing_sprite;
    // Right and bottom are exclusive: with clip_right 320, x 319 is drawn and x 320 is not.
    if (x < s.clip_left || x >= s.clip_right || y < s.clip_top || y >= s.clip_bottom) return;
    const int32_t row = sprite_row(s, y);
    // A row inside the clip rectangle can still lie outside the row table; it is skipped.
    if (row < 0) return;
    uint8_t* page = sprite_page(s);
    const uint16_t offset = as_u16(row + x);
    // The hook runs before the store, so the page still holds the old byte while it is called.
    render_hooks.hires_write(page, offset, colour);
    page[offset] = colour;
}

void sprite_set_target_clip_bounds(int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    drawing_sprite.clip_left = left;
    drawing_sprite.clip_right = right;
    drawing_sprite.clip_top = top;
    drawing_sprite.clip_bottom = bottom;
    // The 3D columns keep the same bit patterns unsigned; the scaled blit casts them back to
    // int16_t.
    drawing_sprite.clip3d_left = static_cast<uint16_t>(left);
    drawing_sprite.clip3d_right = static_cast<uint16_t>(right);
}

void sprite_set_clip_bounds(sprite* s, int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    s->clip_left = left;
    s->clip_right = right;
    s->clip_top = top;
    s->clip_bottom = bottom;
    s->clip3d_left = static_cast<uint16_t>(left);
    s->clip3d_right = static_cast<uint16_t>(right);
    // Matching bitmap segments mark the record as the current target, whose own copy of the bounds
    // must follow.
    if (s->bitmap.seg == drawing_sprite.bitmap.seg) sprite_set_target_clip_bounds(left, right, top, bottom);
}

// --- rectangles ----------------------------------------------------------------

namespace {

// The rectangle cut to the clip rectangle; false when nothing is left.
// Mend: the DOS program formed x + w and y + h in 16 bits, so a rectangle
// reaching past 32767 wrapped and escaped the cut; the sums are 32-bit here,
// the same for every rectangle that fits.
bool clip_rect(int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    const sprite& s = drawing_sprite;
    // Example: clip_left 0, x -5, w 20 gives x 0, w 15; with clip_right 10 the width then drops to
    // 10.
    if (x < s.clip_left) {
        w -= s.clip_left - x;
        x = s.clip_left;
    }
    // A rectangle wholly left of the clip edge ends here.
    if (w < 1) return false;
    if (x + w > s.clip_right) w = s.clip_right - x;
    if (w < 1) return false;
    if (y < s.clip_top) {
        h -= s.clip_top - y;
        y = s.clip_top;
    }
    if (h < 1) return false;
    // A rectangle wholly above or below the clip leaves h below 1, so false is returned.
    if (y + h > s.clip_bottom) h = s.clip_bottom - y;
    return h >= 1;
}

void fill_rows(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour)
{
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    // Each row's start comes from the row table, so rows are filled one at a time; rows outside it
    // are skipped and the rest still filled.
    for (int32_t r = 0; r < h; ++r) {
        const int32_t row = sprite_row(s, y + r);
        if (row < 0) continue;
        page_fill_run(page, as_u16(row + x), as_u16(w), colour);
    }
}

} // namespace

void sprite_fill_rect(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour)
{
    // Only empty sizes are refused; nothing is clipped, so the caller must keep the rectangle
    // inside the target.
    if (w < 1 || h < 1) return;
    fill_rows(x, y, w, h, colour);
}

void sprite_fill_rect_clipped(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour)
{
    int32_t cx = x, cy = y, cw = w, ch = h;
    if (clip_rect(cx, cy, cw, ch)) fill_rows(cx, cy, cw, ch, colour);
}

void sprite_draw_rect_outline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    // Both corners are included: x1 2, x2 5 gives width 4 for the top and bottom edges.
    const int32_t width = static_cast<int32_t>(x2) - x1 + 1;
    if (width > 0) {
        sprite_fill_rect_clipped(x1, y1, as_i16(width), 1, colour);
        sprite_fill_rect_clipped(x1, y2, as_i16(width), 1, colour);
    }
    // The sides cover y1 to y2 - 1, since the bottom edge already holds row y2; when y1 equals y2
    // no sides are drawn.
    const int32_t height = static_cast<int32_t>(y2) - y1;
    if (height >= 1) {
        sprite_fill_rect_clipped(x1, y1, 1, as_i16(height), colour);
        sprite_fill_rect_clipped(x2, y1, 1, as_i16(height), colour);
    }
}

void sprite_xor_rect_clipped(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour)
{
    int32_t cx = x, cy = y, cw = w, ch = h;
    // XOR with 0 changes nothing, so nothing is written or reported.
    if (colour == 0 || !clip_rect(cx, cy, cw, ch)) return;
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    for (int32_t r = 0; r < ch; ++r) {
        const int32_t row = sprite_row(s, cy + r);
        if (row < 0) continue;
        for (int32_t i = 0; i < cw; ++i) {
            const uint16_t at = as_u16(row + cx + i);
            // Each byte is read, XORed, reported and stored, so drawing the same rectangle twice
            // with the same colour restores the pixels.
            const uint8_t value = static_cast<uint8_t>(page[at] ^ colour);
            render_hooks.hires_write(page, at, value);
            page[at] = value;
        }
    }
}

// --- raw blits and captures ----------------------------------------------------------

namespace {

void report_and_combine(uint8_t* page, uint16_t to, const page_ref& src, uint16_t from, uint32_t count, uint16_t mode)
{
    while (count > 0) {
        // Runs go in pieces of at most 0x8000 bytes; a 0x10000 count is sent as two halves, each
        // reported and combined before the next.
        const uint16_t piece = static_cast<uint16_t>(count > 0x8000u ? 0x8000u : count);
        // Only the mapped mode hands the hook the palette map; the hook is called before
        // blit_combine_run changes the page.
        render_hooks.hires_raster(page, to, src.page, from, piece, mode, mode == BLIT_MAPPED ? sprite_palette_map.data() : nullptr);
        blit_combine_run(page, to, src.page, from, piece, mode);
        // Both positions wrap in 16 bits, so a 65536-byte run covers the page exactly once.
        to = as_u16(to + piece);
        from = as_u16(from + piece);
        count -= piece;
    }
}

void raw_blit(const uint8_t* shape, int16_t x, int16_t y, uint16_t mode)
{
    const page_ref src = render_page_ref(shape);
    const uint16_t width = shape_header_word(src, SHAPE2D_WIDTH);
    const uint16_t height = shape_header_word(src, SHAPE2D_HEIGHT);
    // DOS quirk: the row count was a 16-bit repeat count, so a width of 0 means
    // 65536 bytes per row for AND, OR and the mapped blit (the whole page is
    // combined) and nothing for the copy. Kept on purpose: it is what a shape
    // of width 0 drew.
    const uint32_t count = width == 0 && mode != BLIT_COPY ? 0x10000u : width;
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    // Pixels start right after the header and advance one width per row; with width 0 every row
    // reads the same source position.
    uint16_t from = as_u16(src.offset + SHAPE2D_HEADER_BYTES);
    for (int32_t r = 0; r < height; ++r, from = as_u16(from + width)) {
        const int32_t row = sprite_row(s, y + r);
        // Skipped rows still advance the source in the loop step, so later rows stay aligned with
        // their source rows.
        if (row < 0 || count == 0) continue;
        // No clipping: row + x wraps in 16 bits within the page.
        report_and_combine(page, as_u16(row + x), src, from, count, mode);
    }
}

void capture(uint8_t* shape, int16_t x, int16_t y)
{
    const page_ref dst = render_page_ref(shape);
    const uint16_t width = shape_header_word(dst, SHAPE2D_WIDTH);
    const uint16_t height = shape_header_word(dst, SHAPE2D_HEIGHT);
    const sprite& s = drawing_sprite;
    const uint8_t* page = sprite_page(s);
    uint16_t to = as_u16(dst.offset + SHAPE2D_HEADER_BYTES);
    // The shape's header gives the size; target pixels from (x, y) fill the area after the header,
    // one width per row, unclipped.
    for (int32_t r = 0; r < height; ++r, to = as_u16(to + width)) {
        const int32_t row = sprite_row(s, y + r);
        if (row < 0) continue;
        const uint16_t from = as_u16(row + x);
        // The hook learns of the copy into the shape before any byte moves, as a plain copy with
        // no palette map.
        render_hooks.hires_raster(dst.page, to, page, from, width, BLIT_COPY, nullptr);
        // Copied byte by byte, both offsets wrapping in 16 bits.
        for (uint16_t i = 0; i < width; ++i) dst.page[as_u16(to + i)] = page[as_u16(from + i)];
    }
}

} // namespace

void sprite_shape_to_1(const uint8_t* shape, int16_t x, int16_t y) { raw_blit(shape, x, y, BLIT_COPY); }
void sprite_shape_to_1_alt(const uint8_t* shape)
{
    // The stored position words are read as signed, so 0xFFF6 draws at -10.
    raw_blit(shape, as_i16(shape2d_get_pos_x(shape)), as_i16(shape2d_get_pos_y(shape)), BLIT_COPY);
}
void shape2d_copy_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    raw_blit(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_COPY);
}
void putpixel_iconMask(const uint8_t* shape, int16_t x, int16_t y) { raw_blit(shape, x, y, BLIT_AND); }
void shape2d_mask_at_anchor(const uint8_t* shape, int16_t x, int16_t y)
{
    raw_blit(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y), BLIT_AND);
}
void putpixel_iconFillings(const uint8_t* shape, int16_t x, int16_t y) { raw_blit(shape, x, y, BLIT_OR); }
void sprite_draw_palette_mapped(const uint8_t* shape)
{
    raw_blit(shape, as_i16(shape2d_get_pos_x(shape)), as_i16(shape2d_get_pos_y(shape)), BLIT_MAPPED);
}

// Captures from the position stored in the header.
void sprite_clear_shape(uint8_t* shape) { capture(shape, as_i16(shape2d_get_pos_x(shape)), as_i16(shape2d_get_pos_y(shape))); }

void sprite_clear_shape_alt(uint8_t* shape, int16_t x, int16_t y)
{
    const page_ref dst = render_page_ref(shape);
    // The position is stored before the capture, so the calls that use the header position later
    // work at this same spot.
    shape_header_set_word(dst, SHAPE2D_POS_X, static_cast<uint16_t>(x));
    shape_header_set_word(dst, SHAPE2D_POS_Y, static_cast<uint16_t>(y));
    capture(shape, x, y);
}

void sprite_capture_at_anchor(uint8_t* shape, int16_t x, int16_t y)
{
    capture(shape, shape2d_anchored_x(shape, x), shape2d_anchored_y(shape, y));
}

void sprite_set_palette_map(uint16_t first, uint16_t count, const uint8_t* values)
{
    // Stops at the map's end: first 250 with count 10 copies only 6 values, into indices 250 to
    // 255.
    for (uint32_t i = 0; i < count && first + i < sprite_palette_map.size(); ++i) sprite_palette_map[first + i] = values[i];
}
