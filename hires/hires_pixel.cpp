// SPDX-License-Identifier: GPL-2.0-or-later
// The direct writers. A stale cell is promoted to its low-resolution byte
// before any of its sub-pixels or overlay values is written.
#include "hires/hires_pixel.h"

#include <algorithm>

#include "hires/hires_surface.h"

namespace {

// The cell of high-resolution (x, y) in the open frame, false when the point
// lies outside the frame's clip window.
bool frame_cell(int32_t x, int32_t y, uint32_t* cell, uint32_t* sub)
{
    const pixel_box& c = hires.frame_clip;
    if (hires.active == nullptr || x < c.left || x >= c.right || y < c.top || y >= c.bottom) return false;
    *cell = (static_cast<uint32_t>(hires.active_sprite.row_offsets[y >> hires.render_shift]) +
             static_cast<uint32_t>(x >> hires.render_shift)) &
            (HIRES_PAGE_CELLS - 1);
    *sub = static_cast<uint32_t>(((y & hires.render_mask) << hires.render_shift) + (x & hires.render_mask));
    return true;
}

// The same for low-resolution (x, y).
bool frame_low_cell(int32_t x, int32_t y, uint32_t* cell)
{
    uint32_t sub = 0;
    if (x < 0 || x >= HIRES_LOW_WIDTH || y < 0 || y >= HIRES_LOW_HEIGHT) return false;
    return frame_cell(x << hires.render_shift, y << hires.render_shift, cell, &sub);
}

// A whole cell is overwritten: it keeps no overlay.
void whole_cell_written(hires_surface* s, uint32_t k)
{
    if (s->state[k] == HIRES_CELL_OVERLAY) hires_cell_leave_overlay(s, k);
    else s->state[k] = HIRES_CELL_OWN;
}

// The overlay value of (k, sub) for writing: the cell enters state 2 when it
// is not in it.
uint32_t* overlay_value(hires_surface* s, uint32_t k, uint32_t sub)
{
    if (s->state[k] != HIRES_CELL_OVERLAY) {
        // A stale cell is promoted first, so its sub-pixels under the
        // overlay are its low-resolution byte, not what was left there.
        hires_promote(s, k);
        hires_cell_enter_overlay(s, k);
    }
    return hires_overlay_cell(s, k) + sub;
}

} // namespace

void hires_pixel(int32_t x, int32_t y, uint8_t colour)
{
    uint32_t k = 0, sub = 0;
    if (!frame_cell(x, y, &k, &sub)) return;
    hires_surface* s = hires.active;
    hires_promote(s, k);
    hires_cell(s, k)[sub] = colour;
    if (s->state[k] != HIRES_CELL_OVERLAY) return;
    uint32_t* values = hires_overlay_cell(s, k);
    values[sub] = 0;
    if (hires_overlay_clear(values, hires.render_cell_pixels)) hires_cell_leave_overlay(s, k);
}

void hires_fill_pixel(int32_t x, int32_t y, uint8_t colour)
{
    uint32_t k = 0;
    if (!frame_low_cell(x, y, &k)) return;
    uint8_t* cell = hires_cell(hires.active, k);
    for (int32_t i = 0; i < hires.render_cell_pixels; ++i) cell[i] = colour;
    whole_cell_written(hires.active, k);
}

void hires_write_pixel(int32_t x, int32_t y, const uint8_t* bytes)
{
    uint32_t k = 0;
    if (!frame_low_cell(x, y, &k)) return;
    uint8_t* cell = hires_cell(hires.active, k);
    for (int32_t i = 0; i < hires.render_cell_pixels; ++i) cell[i] = bytes[i];
    whole_cell_written(hires.active, k);
}

void hires_argb_pixel(int32_t x, int32_t y, uint32_t argb)
{
    uint32_t k = 0, sub = 0;
    if (!frame_cell(x, y, &k, &sub) || hires.active->overlay == nullptr) return;
    *overlay_value(hires.active, k, sub) = argb;
}

void hires_argb_row(int32_t x, int32_t y, const uint32_t* values, int32_t count)
{
    const pixel_box& c = hires.frame_clip;
    if (hires.active == nullptr || hires.active->overlay == nullptr || y < c.top || y >= c.bottom) return;
    // The part of the row inside the clip window.
    const int32_t start = std::max(x, c.left);
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + count, c.right));
    hires_surface* s = hires.active;
    const uint32_t row_base = hires.active_sprite.row_offsets[y >> hires.render_shift];
    const uint32_t sub_row = static_cast<uint32_t>((y & hires.render_mask) << hires.render_shift);
    for (int32_t at = start; at < end;) {
        const int32_t cell_end = std::min((at | hires.render_mask) + 1, end);
        const uint32_t k = (row_base + static_cast<uint32_t>(at >> hires.render_shift)) & (HIRES_PAGE_CELLS - 1);
        uint32_t* out = overlay_value(s, k, sub_row + static_cast<uint32_t>(at & hires.render_mask));
        for (; at < cell_end; ++at) *out++ = values[at - x];
    }
}

int hires_shadow_begin()
{
    if (!hires_enabled() || hires.active == nullptr) return 0;
    return hires_overlay_ensure(hires.active) ? 1 : 0;
}

uint32_t hires_shadow_blend(uint32_t value, uint8_t alpha)
{
    const uint32_t d = alpha;
    const uint32_t m = (value >> 24) * (255u - d);
    const uint32_t new_alpha = d + m / 255u;
    uint32_t out = new_alpha << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (value >> shift) & 0xFFu;
        out |= (c * m / (new_alpha * 255u)) << shift;
    }
    return out;
}

void hires_shadow_pixel(int32_t x, int32_t y, uint8_t alpha)
{
    uint32_t k = 0, sub = 0;
    if (alpha == 0 || !frame_cell(x, y, &k, &sub) || hires.active->overlay == nullptr) return;
    uint32_t* value = overlay_value(hires.active, k, sub);
    *value = hires_shadow_blend(*value, alpha);
}
