// SPDX-License-Identifier: GPL-2.0-or-later
// The scroll bar widget (see the header).
#include "shell/scrollbar.h"

#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "render/mouse_cursor.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "shell/menu_input.h"

namespace {

// The bar's rectangle; it counts as horizontal only when it is wider than tall, and length is the
// longer side, the one the thumb moves along.
struct bar {
    int16_t x, width, y, height;
    bool horizontal;
    int16_t length; // the longer side
};

// DOS quirk: the products are 16-bit and wrap before the division (which gives
// 0 for a zero divisor). Kept: the thumb sits where the DOS program drew it.
int16_t thumb_at(const bar& b, int16_t position, int16_t total)
{
    // Example without wrapping: length 100, position 10, total 50 gives 10*99*4 = 3960, divided by
    // 50*4 = 200, so the thumb starts at pixel 19.
    const int16_t product = as_i16(static_cast<int32_t>(position) * (b.length - 1) * 4);
    return static_cast<int16_t>(legacy_s32_div_or_zero(product, as_i16(static_cast<int32_t>(total) * 4)));
}

// Clears the whole bar to colour 0, then fills pixels start..end inclusive in the dialog font
// colour; when end < start, only the empty bar is drawn.
void draw(const bar& b, int16_t start, int16_t end)
{
    mouse_draw_opaque_check();
    sprite_fill_rect_clipped(b.x, b.y, b.width, b.height, 0);
    const int16_t n = static_cast<int16_t>(end - start + 1);
    const uint8_t colour = static_cast<uint8_t>(dialog_fnt_colour);
    if (n > 0) {
        if (b.horizontal) sprite_fill_rect_clipped(static_cast<int16_t>(b.x + start), b.y, n, b.height, colour);
        else sprite_fill_rect_clipped(b.x, static_cast<int16_t>(b.y + start), b.width, n, colour);
    }
    mouse_draw_transparent_check();
}

// The mouse's offset from the bar's start along its long axis; it can be negative or past length.
int16_t along(const bar& b) { return static_cast<int16_t>(b.horizontal ? mouse_xpos - b.x : mouse_ypos - b.y); }

// Either the left or the right button counts as a press.
bool held() { return (mouse_butstate & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT)) != 0; }

// Feeds the elapsed timer ticks to input_checking so the mouse state updates inside the wait
// loops.
void poll() { input_checking(static_cast<uint16_t>(timer_poll_delta())); }

} // namespace

int16_t scrollbar_update(int16_t mode, int16_t x, int16_t width, int16_t y, int16_t height, int16_t position,
                         int16_t visible, int16_t total)
{
    // A square bar counts as vertical.
    bar b{x, width, y, height, height < width, height < width ? width : height};
    int16_t start = thumb_at(b, position, total);
    int16_t end = thumb_at(b, static_cast<int16_t>(position + visible), total);
    // Drawing leaves the position unchanged.
    if (mode == SCROLLBAR_DRAW) {
        draw(b, start, end);
        return position;
    }
    const int16_t a = along(b);
    // A press beside the thumb waits for release, then steps one item toward the press, using the
    // offset taken at press time; the position stays within 0..total-1.
    if (a < start || a > end) {
        while (held()) poll();
        if (a < start) {
            if (position > 0) --position;
        } else if (position < total - 1) {
            ++position;
        }
    } else {
        // Dragging keeps the thumb's pixel length, moves it by the mouse's travel since the press,
        // clamps its start to 0..length-1-thumb and redraws only when it moved.
        const int16_t thumb = static_cast<int16_t>(end - start);
        const int16_t origin = start;
        int16_t limit = static_cast<int16_t>(b.length - 1 - thumb);
        if (limit < 0) limit = 0;
        while (held()) {
            poll();
            int16_t moved = static_cast<int16_t>(origin + (along(b) - a));
            if (moved < 0) moved = 0;
            if (moved > limit) moved = limit;
            if (moved != start) {
                start = moved;
                draw(b, start, static_cast<int16_t>(start + thumb));
            }
        }
        // half is half an item's pixels, so the start rounds to the nearest item: length 100,
        // total 50 gives half 1, and start 19 gives 50*20/100 = 10.
        const int16_t half = static_cast<int16_t>(legacy_s32_div_or_zero(legacy_s32_div_or_zero(b.length, total), 2));
        position = static_cast<int16_t>(
            legacy_s32_div_or_zero(static_cast<int32_t>(total) * (start + half), b.length));
    }
    // Redraws from the new position, so a dragged thumb snaps to where that position puts it.
    start = thumb_at(b, position, total);
    end = thumb_at(b, static_cast<int16_t>(position + visible), total);
    draw(b, start, end);
    return position;
}
