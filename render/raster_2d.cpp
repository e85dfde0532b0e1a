// Shape header accessors, the clipped pixel, clip bounds, the unclipped opaque
// blit and the capture. Rows outside a target's table are skipped.
#include "render/raster_2d.h"

#include "render/render_hooks.h"

uint16_t shape_header_word(page_ref shape, uint16_t field)
{
    const uint16_t at = as_u16(shape.offset + field);
    return static_cast<uint16_t>(shape.page[at] | (shape.page[as_u16(at + 1)] << 8));
}

void shape_header_set_word(page_ref shape, uint16_t field, uint16_t value)
{
    const uint16_t at = as_u16(shape.offset + field);
    shape.page[at] = static_cast<uint8_t>(value);
    shape.page[as_u16(at + 1)] = static_cast<uint8_t>(value >> 8);
}

uint16_t shape2d_get_width(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_WIDTH); }
uint16_t shape2d_get_height(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_HEIGHT); }
uint16_t shape2d_get_anchor_x(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_ANCHOR_X); }
uint16_t shape2d_get_anchor_y(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_ANCHOR_Y); }
uint16_t shape2d_get_pos_x(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_POS_X); }
uint16_t shape2d_get_pos_y(const uint8_t* shape) { return shape_header_word(render_page_ref(shape), SHAPE2D_POS_Y); }
int16_t shape2d_anchored_x(const uint8_t* shape, int16_t x) { return as_i16(x - shape2d_get_anchor_x(shape)); }
int16_t shape2d_anchored_y(const uint8_t* shape, int16_t y) { return as_i16(y - shape2d_get_anchor_y(shape)); }

void sprite_putpixel_clipped(int16_t x, int16_t y, uint8_t colour)
{
    const sprite& s = drawing_sprite;
    if (x < s.clip_left || x >= s.clip_right || y < s.clip_top || y >= s.clip_bottom) return;
    const int32_t row = sprite_row(s, y);
    if (row < 0) return;
    uint8_t* page = sprite_page(s);
    const uint16_t offset = as_u16(row + x);
    render_hooks.hires_write(page, offset, colour);
    page[offset] = colour;
}

void sprite_set_target_clip_bounds(int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    drawing_sprite.clip_left = left;
    drawing_sprite.clip_right = right;
    drawing_sprite.clip_top = top;
    drawing_sprite.clip_bottom = bottom;
    drawing_sprite.clip3d_left = static_cast<uint16_t>(left);
    drawing_sprite.clip3d_right = static_cast<uint16_t>(right);
}

void sprite_shape_to_1(const uint8_t* shape, int16_t x, int16_t y)
{
    const page_ref src = render_page_ref(shape);
    const uint16_t width = shape_header_word(src, SHAPE2D_WIDTH);
    const uint16_t height = shape_header_word(src, SHAPE2D_HEIGHT);
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    uint16_t from = as_u16(src.offset + SHAPE2D_HEADER_BYTES);
    for (int32_t r = 0; r < height; ++r, from = as_u16(from + width)) {
        const int32_t row = sprite_row(s, y + r);
        if (row < 0) continue;
        const uint16_t to = as_u16(row + x);
        render_hooks.hires_raster(page, to, src.page, from, width, BLIT_COPY, nullptr);
        for (uint16_t i = 0; i < width; ++i) page[as_u16(to + i)] = src.page[as_u16(from + i)];
    }
}

void sprite_clear_shape_alt(uint8_t* shape, int16_t x, int16_t y)
{
    const page_ref dst = render_page_ref(shape);
    shape_header_set_word(dst, SHAPE2D_POS_X, static_cast<uint16_t>(x));
    shape_header_set_word(dst, SHAPE2D_POS_Y, static_cast<uint16_t>(y));
    const uint16_t width = shape_header_word(dst, SHAPE2D_WIDTH);
    const uint16_t height = shape_header_word(dst, SHAPE2D_HEIGHT);
    const sprite& s = drawing_sprite;
    const uint8_t* page = sprite_page(s);
    uint16_t to = as_u16(dst.offset + SHAPE2D_HEADER_BYTES);
    for (int32_t r = 0; r < height; ++r, to = as_u16(to + width)) {
        const int32_t row = sprite_row(s, y + r);
        if (row < 0) continue;
        const uint16_t from = as_u16(row + x);
        render_hooks.hires_raster(dst.page, to, page, from, width, BLIT_COPY, nullptr);
        for (uint16_t i = 0; i < width; ++i) dst.page[as_u16(to + i)] = page[as_u16(from + i)];
    }
}
