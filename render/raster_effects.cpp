// SPDX-License-Identifier: GPL-2.0-or-later
// The scaled transparent blit, the dissolve and the shifted row copy. Shape
// pixels are read through the shape's page, target rows through the checked
// row accessor; every written byte is reported to the high-resolution mirror.
#include "render/raster_effects.h"

#include "render/drawing_target.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape_blit.h"
#include "runtime/legacy_int.h"

const uint8_t dissolve_row_order[12] = {11, 5, 8, 2, 10, 4, 7, 1, 9, 3, 6, 0};
const uint8_t dissolve_advance_count[4] = {3, 1, 4, 2};
const uint8_t dissolve_skip_count[4] = {1, 3, 0, 2};

namespace {

constexpr uint8_t TRANSPARENT = 255;
constexpr int DISSOLVE_GROUPS = 12;

void put_pixel(uint8_t* page, uint16_t at, uint8_t value)
{
    render_hooks.hires_write(page, at, value);
    page[at] = value;
}

// One pixel copied from the source page: reported as a copy of one byte, so
// the source's high-resolution cell comes along (a plain write would leave
// the 8-bit pixel alone in the picture).
void copy_pixel(uint8_t* page, uint16_t at, const uint8_t* source_page, uint16_t from)
{
    render_hooks.hires_raster(page, at, source_page, from, 1, BLIT_COPY, nullptr);
    page[at] = source_page[from];
}

} // namespace

void shape2d_scale_transparent_impl(const uint8_t* shape, uint16_t scale, int16_t x, int16_t y, int clipped)
{
    if (scale < 2) return;
    const page_ref src = render_page_ref(shape);
    const uint32_t width = shape_header_word(src, SHAPE2D_WIDTH);
    const uint32_t height = shape_header_word(src, SHAPE2D_HEIGHT);
    int32_t rows = static_cast<int32_t>((static_cast<uint32_t>(scale) * height) >> 8);
    int32_t columns = static_cast<int32_t>((static_cast<uint32_t>(scale) * width) >> 8);
    if (rows == 0 || columns == 0) return;
    const uint32_t step = legacy_u32_div_or_zero(0x10000u, scale); // 8.8 source pixels per target pixel
    const int32_t ax = static_cast<int32_t>((static_cast<uint32_t>(shape2d_get_anchor_x(shape)) * scale) >> 8);
    const int32_t ay = static_cast<int32_t>((static_cast<uint32_t>(shape2d_get_anchor_y(shape)) * scale) >> 8);
    int32_t left = x - ax, top = y - ay;
    // DOS quirk: the source starts (s >> 9) pixels right and down, addressed
    // as (s >> 9) x (width + 1) bytes into the pixels. Kept on purpose: it
    // centres the samples as the DOS program's pictures did.
    uint32_t source = static_cast<uint32_t>(src.offset) + SHAPE2D_HEADER_BYTES + (step >> 9) * (width + 1);
    uint32_t x_fraction = 0, y_fraction = 0;
    const sprite& s = drawing_sprite;
    if (clipped != 0) {
        const int32_t clip_left = static_cast<int16_t>(s.clip3d_left), clip_right = static_cast<int16_t>(s.clip3d_right);
        if (left < clip_left) {
            columns = left + columns - clip_left;
            if (columns < 1) return;
            const uint32_t b = step * static_cast<uint32_t>(clip_left - left);
            source += b >> 8;
            x_fraction = b & 0xFFu;
            left = clip_left;
        }
        if (left + columns >= clip_right) {
            columns = clip_right - left;
            if (columns < 1) return;
        }
        if (top < s.clip_top) {
            const uint32_t m = step * static_cast<uint32_t>(s.clip_top - top);
            source += (m >> 8) * width;
            y_fraction = m & 0xFFu;
            rows = rows + top - s.clip_top;
            if (rows < 1) return;
            top = s.clip_top;
        }
        if (top + rows > s.clip_bottom) {
            rows = s.clip_bottom - top;
            if (rows < 1) return;
        }
    }
    uint8_t* page = sprite_page(s);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t row = sprite_row(s, top + r);
        if (row >= 0) {
            uint32_t from = source, fraction = x_fraction;
            for (int32_t c = 0; c < columns; ++c) {
                const uint8_t value = src.page[as_u16(static_cast<int32_t>(from & 0xFFFFu))];
                if (value != TRANSPARENT) put_pixel(page, as_u16(row + left + c), value);
                from += (step + fraction) >> 8;
                fraction = (fraction + step) & 0xFFu;
            }
        }
        y_fraction = (y_fraction + step) & 0xFFFFu;
        if (y_fraction >= 256) {
            source += (y_fraction >> 8) * width;
            y_fraction &= 0xFFu;
        }
    }
}

void shape2d_draw_scaled_transparent_clipped(uint16_t scale, const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_scale_transparent_impl(shape, scale, x, y, 1);
}

void shape2d_draw_scaled_transparent(uint16_t scale, const uint8_t* shape, int16_t x, int16_t y)
{
    shape2d_scale_transparent_impl(shape, scale, x, y, 0);
}

void sprite_draw_dissolve_phase(const uint8_t* shape, uint16_t phase)
{
    const page_ref src = render_page_ref(shape);
    const uint32_t width = shape_header_word(src, SHAPE2D_WIDTH);
    const uint32_t height = shape_header_word(src, SHAPE2D_HEIGHT);
    const int32_t px = as_i16(shape2d_get_pos_x(shape)), py = as_i16(shape2d_get_pos_y(shape));
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    for (int k = 0; k < DISSOLVE_GROUPS; ++k) {
        const uint32_t group = dissolve_row_order[DISSOLVE_GROUPS - 1 - k];
        uint32_t j = 0;
        for (uint32_t row = group; row < height; row += DISSOLVE_GROUPS, ++j) {
            const int32_t target = sprite_row(s, py + static_cast<int32_t>(row));
            uint32_t stipple = (phase + static_cast<uint32_t>(k) + j) & 3u;
            for (uint32_t x = dissolve_skip_count[stipple]; x < width;) {
                if (target >= 0)
                    copy_pixel(page, as_u16(target + px + static_cast<int32_t>(x)), src.page,
                               as_u16(static_cast<int32_t>(src.offset + SHAPE2D_HEADER_BYTES + row * width + x)));
                // Mend: the DOS program read skip_count[s + 1] past the four
                // entries when s was 3; the index is taken mod 4, which makes
                // the four phases cover every pixel exactly once.
                x += dissolve_advance_count[stipple] + dissolve_skip_count[(stipple + 1) & 3u];
                stipple = (stipple + 1) & 3u;
            }
        }
    }
}

void sprite_copy_rect_shifted(int16_t x, int16_t y, uint16_t width, int16_t rows, int16_t shift)
{
    const int16_t w = drawing_sprite.width;
    int16_t d = 0, f = 0;
    if (w != 0) {
        const int16_t sum = as_i16(shift + x);
        f = legacy_s16_div_or_zero(sum, w);
        d = legacy_s16_rem_or_zero(sum, w);
    }
    uint8_t* to_page = sprite_page(drawing_sprite);
    const uint8_t* from_page = sprite_page(screen_sprite);
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t from_row = sprite_row(screen_sprite, y + k);
        const int32_t to_row = sprite_row(drawing_sprite, y + f + k);
        if (from_row < 0 || to_row < 0 || width == 0) continue;
        const uint16_t to = as_u16(to_row + d), from = as_u16(from_row + x);
        render_hooks.hires_raster(to_page, to, from_page, from, width, BLIT_COPY, nullptr);
        blit_combine_run(to_page, to, from_page, from, width, BLIT_COPY);
    }
}
