// SPDX-License-Identifier: GPL-2.0-or-later
// The pixels of a prepared line in drawing order, and the same line as one
// run per row: shared by line drawing, the grille line and the polygon edges.
#pragma once

#include <cstdint>

#include "render/line_setup.h"

// Calls pixel(x, y) for every pixel of the set-up, in the DOS program's order.
template <typename F> void line_walk_pixels(const line_setup& s, F&& pixel)
{
    const int32_t X = static_cast<int32_t>(s.x) + (s.x_fraction >= 0x8000 ? 1 : 0);
    const int32_t Y0 = s.y;
    const int32_t Yr = static_cast<int32_t>(s.y) + (s.y_fraction >= 0x8000 ? 1 : 0);
    const int32_t n = s.count;
    switch (s.type & 0xFF) {
    case LINE_HORIZONTAL_LEFTWARD:
    case LINE_HORIZONTAL:
        for (int32_t i = 0; i < n; ++i) pixel(X + i, Yr);
        break;
    case LINE_VERTICAL:
        for (int32_t i = 0; i < n; ++i) pixel(X, Y0 + i);
        break;
    case LINE_DIAGONAL_LEFT:
        for (int32_t i = 0; i < n; ++i) pixel(X - i, Y0 + i);
        break;
    case LINE_DIAGONAL_RIGHT:
        for (int32_t i = 0; i < n; ++i) pixel(X + i, Y0 + i);
        break;
    case LINE_STEEP_LEFT:
    case LINE_STEEP_RIGHT: {
        const bool left = (s.type & 0xFF) == LINE_STEEP_LEFT;
        uint32_t r = static_cast<uint16_t>(s.x_fraction - 0x8000);
        int32_t x = X;
        for (int32_t i = 0; i < n; ++i) {
            pixel(x, Y0 + i);
            if (left) {
                if (r < s.slope) --x; // the subtraction borrows
                r = (r - s.slope) & 0xFFFFu;
            } else {
                r += s.slope;
                if (r > 0xFFFFu) ++x; // the addition carries
                r &= 0xFFFFu;
            }
        }
        break;
    }
    case LINE_SHALLOW_LEFT:
    case LINE_SHALLOW_RIGHT: {
        const int32_t step = (s.type & 0xFF) == LINE_SHALLOW_LEFT ? -1 : 1;
        uint32_t r = static_cast<uint16_t>(s.y_fraction - 0x8000);
        int32_t y = Yr;
        int32_t x = X;
        for (int32_t i = 0; i < n; ++i) {
            pixel(x, y);
            x += step;
            r += s.slope;
            if (r > 0xFFFFu) ++y;
            r &= 0xFFFFu;
        }
        break;
    }
    case LINE_POINT:
        if (n > 0) pixel(X, Yr);
        break;
    default:
        break;
    }
}

// Calls run(y, leftmost x, rightmost x) once for every row of the set-up, in
// drawing order (a shallow line's run per row, one pixel otherwise).
template <typename F> void line_walk_rows(const line_setup& s, F&& run)
{
    const uint8_t c = static_cast<uint8_t>(s.type & 0xFF);
    if (c != LINE_SHALLOW_LEFT && c != LINE_SHALLOW_RIGHT) {
        line_walk_pixels(s, [&](int32_t x, int32_t y) { run(y, x, x); });
        return;
    }
    bool open = false;
    int32_t row = 0, lo = 0, hi = 0;
    line_walk_pixels(s, [&](int32_t x, int32_t y) {
        if (open && y != row) {
            run(row, lo, hi);
            open = false;
        }
        if (!open) {
            row = y;
            lo = hi = x;
            open = true;
        } else {
            if (x < lo) lo = x;
            if (x > hi) hi = x;
        }
    });
    if (open) run(row, lo, hi);
}
