// SPDX-License-Identifier: GPL-2.0-or-later
// Span filling, row by row through the target's row table; every pixel is
// reported to the high-resolution mirror before it is written.
#include "render/span_fill.h"

#include <algorithm>

#include "render/drawing_target.h"
#include "render/render_hooks.h"

uint16_t raster_fill_pattern;
uint16_t raster_alternate_color;

namespace {
uint16_t swapped(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
} // namespace

void draw_filled_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour)
{
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    const uint8_t c = static_cast<uint8_t>(colour);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t x0 = starts[k], x1 = ends[k];
        if (x1 < x0) continue;
        const int32_t row = sprite_row(s, first_row + k);
        if (row < 0) continue;
        // Offsets wrap in the page, so a span of 65536 pixels or more (only
        // from garbage coordinates) covers it whole.
        int32_t left = x1 - x0 + 1;
        for (int32_t x = x0; left > 0;) {
            const uint16_t n = static_cast<uint16_t>(std::min<int32_t>(left, 0x8000));
            page_fill_run(page, as_u16(row + x), n, c);
            x += n;
            left -= n;
        }
    }
}

void draw_pattern_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour,
                        uint16_t two_colour)
{
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    const uint8_t c = static_cast<uint8_t>(colour);
    const uint8_t alternate = static_cast<uint8_t>(raster_alternate_color);
    // DOS quirk: the row loop runs once even for a count of 0.
    const int32_t rows = count < 1 ? 1 : count;
    // The low byte of the pattern serves the current row: swapped once at the
    // start for an even first row and once after every row, and left so.
    if ((first_row & 1) == 0) raster_fill_pattern = swapped(raster_fill_pattern);
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t bits = static_cast<uint8_t>(raster_fill_pattern);
        const int32_t x0 = starts[k], x1 = ends[k];
        const int32_t row = x1 < x0 ? -1 : sprite_row(s, first_row + k);
        if (row >= 0 && two_colour != 0) {
            // Every pixel of the row is written: one report per piece.
            for (int32_t x = x0; x <= x1;) {
                const uint16_t n = static_cast<uint16_t>(std::min<int32_t>(x1 - x + 1, 0x8000));
                render_hooks.hires_write_run(page, as_u16(row + x), n, c);
                for (const int32_t end = x + n; x < end; ++x) {
                    const bool set = ((bits >> (7 - (x & 7))) & 1) != 0;
                    page[as_u16(row + x)] = set ? alternate : c;
                }
            }
        } else if (row >= 0) {
            for (int32_t x = x0; x <= x1; ++x) {
                if (((bits >> (7 - (x & 7))) & 1) == 0) continue;
                const uint16_t offset = as_u16(row + x);
                render_hooks.hires_write(page, offset, c);
                page[offset] = c;
            }
        }
        raster_fill_pattern = swapped(raster_fill_pattern);
    }
}

void draw_patterned_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour)
{
    draw_pattern_lines(starts, ends, first_row, count, colour, 0);
}

void draw_two_color_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count, uint16_t colour)
{
    draw_pattern_lines(starts, ends, first_row, count, colour, 1);
}

void draw_two_color_pattern_lines(const int16_t* starts, const int16_t* ends, int16_t first_row, int16_t count,
                                  uint16_t colour, uint8_t alternate, uint16_t pattern)
{
    raster_alternate_color = alternate;
    raster_fill_pattern = pattern;
    draw_two_color_lines(starts, ends, first_row, count, colour);
}

void span_fill_reset()
{
    raster_fill_pattern = 0;
    raster_alternate_color = 0;
}
