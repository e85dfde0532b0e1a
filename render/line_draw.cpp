// SPDX-License-Identifier: GPL-2.0-or-later
// Line drawing: every pixel reported to the high-resolution mirror first.
#include "render/line_draw.h"

#include "render/drawing_target.h"
#include "render/legacy_render_stack.h"
#include "render/line_walk.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"

// Handed as the slow argument to every crack line's retention call; line_draw_reset puts it back
// to 0.
uint16_t slow_video_mgmt_copy;

namespace {

// A line drawn only when its set-up returns 0 with a positive count.
void drawn_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour)
{
    // Grille lines take their own set-up and pattern, so colour 256 never reaches the byte store.
    if (colour == GRILLE_COLOUR) {
        prerender_grille_line(x0, y0, x1, y1);
        return;
    }
    line_setup s{};
    // Unlike preRender_line, this also skips a visible set-up whose count is 0 or less.
    if (line_prepare_clipped(x0, y0, x1, y1, &s) != LINE_VISIBLE || s.count <= 0) return;
    s.colour = colour;
    sprite_draw_line_from_setup(&s);
}

} // namespace

void sprite_draw_line_from_setup(const line_setup* s)
{
    const sprite& target = drawing_sprite;
    uint8_t* page = sprite_page(target);
    const uint8_t colour = static_cast<uint8_t>(s->colour);
    line_walk_pixels(*s, [&](int32_t x, int32_t y) {
        const int32_t row = sprite_row(target, y);
        if (row < 0) return;
        // The row start plus x, wrapped to 16 bits, indexes the page.
        const uint16_t offset = as_u16(row + x);
        render_hooks.hires_write(page, offset, colour);
        page[offset] = colour;
    });
}

void preRender_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour)
{
    if (colour == GRILLE_COLOUR) {
        prerender_grille_line(x0, y0, x1, y1);
        return;
    }
    line_setup s{};
    if (line_prepare_clipped(x0, y0, x1, y1, &s) != LINE_VISIBLE) return;
    s.colour = colour;
    sprite_draw_line_from_setup(&s);
}

void prerender_grille_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    line_setup s{};
    if (line_prepare_clipped(x0, y0, x1, y1, &s) != LINE_VISIBLE) return;
    // Pattern pixels are set to colour 0 and the rest are left as drawn. On an even row, x = 0
    // tests bit 15 of 0xCC33 (1, painted) and x = 2 tests bit 13 (0, untouched).
    line_walk_pixels(s, [](int32_t x, int32_t y) {
        if (grille_bit(x, y)) sprite_putpixel_clipped(as_i16(x), as_i16(y), 0);
    });
}

void preRender_crack_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour)
{
    line_setup s{};
    const uint16_t result = line_prepare_clipped(x0, y0, x1, y1, &s);
    // The colour is stored before the visibility test so the retained record words hold it in
    // every case.
    s.colour = colour;
    const int16_t drawn = (result == LINE_VISIBLE && s.count > 0) ? 1 : 0;
    if (result == LINE_VISIBLE) sprite_draw_line_from_setup(&s);
    // Retention runs for every crack line, visible or not, with y1 as the fallback value.
    shape3d_retain_legacy_crack_line(&s, y1, slow_video_mgmt_copy, drawn);
}

void draw_beveled_border(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t c1, uint16_t c2, uint16_t c3,
                         uint16_t c4)
{
    // r and b are x + w and y + h, so the frame spans w + 1 columns: x 10 with w 20 puts its outer
    // edges at columns 10 and 30.
    const int16_t r = as_i16(x + w);
    const int16_t b = as_i16(y + h);
    auto at = [](int16_t base, int32_t d) { return as_i16(base + d); };
    // Three nested rings: the outer two use c1 on top and left and c3 on bottom and right, and the
    // innermost uses c2 and c4.
    drawn_line(x, y, r, y, c1);
    drawn_line(at(x, 1), at(y, 1), at(r, -1), at(y, 1), c1);
    drawn_line(at(x, 2), at(y, 2), at(r, -2), at(y, 2), c2);
    drawn_line(x, y, x, b, c1);
    drawn_line(at(x, 1), at(y, 1), at(x, 1), at(b, -1), c1);
    drawn_line(at(x, 2), at(y, 2), at(x, 2), at(b, -2), c2);
    drawn_line(x, b, r, b, c3);
    drawn_line(at(x, 1), at(b, -1), at(r, -1), at(b, -1), c3);
    drawn_line(at(x, 2), at(b, -2), at(r, -2), at(b, -2), c4);
    drawn_line(r, y, r, b, c3);
    drawn_line(at(r, -1), at(y, 1), at(r, -1), at(b, -1), c3);
    drawn_line(at(r, -2), at(y, 2), at(r, -2), at(b, -2), c4);
}

void draw_three_color_beveled_border(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t c1, uint16_t c2,
                                     uint16_t c3)
{
    draw_beveled_border(x, y, w, h, c1, c2, c3, c2);
}

void line_draw_reset() { slow_video_mgmt_copy = 0; }
