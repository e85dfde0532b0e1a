// SPDX-License-Identifier: GPL-2.0-or-later
// A box of pixels (right and bottom exclusive) and the one set of helpers
// that test, join and cut such boxes: the parts of the picture presentation
// takes, the high-resolution clip windows and drawn areas, a menu's redraws.
#pragma once

#include <cstdint>

// Columns left .. right - 1, rows top .. bottom - 1; empty when right <= left
// or bottom <= top (the zero box is).
struct pixel_box {
    int32_t left, right, top, bottom;
};

constexpr bool pixel_box_empty(const pixel_box& b) { return b.right <= b.left || b.bottom <= b.top; }

// Grows box to cover more; an empty box adds nothing and is replaced whole.
constexpr void pixel_box_join(pixel_box* box, const pixel_box& more)
{
    if (pixel_box_empty(more)) return;
    if (pixel_box_empty(*box)) {
        *box = more;
        return;
    }
    if (more.left < box->left) box->left = more.left;
    if (more.right > box->right) box->right = more.right;
    if (more.top < box->top) box->top = more.top;
    if (more.bottom > box->bottom) box->bottom = more.bottom;
}

// The part of box inside clip: the zero box when they do not overlap.
constexpr pixel_box pixel_box_within(const pixel_box& box, const pixel_box& clip)
{
    const pixel_box c = {box.left > clip.left ? box.left : clip.left, box.right < clip.right ? box.right : clip.right,
                         box.top > clip.top ? box.top : clip.top, box.bottom < clip.bottom ? box.bottom : clip.bottom};
    return pixel_box_empty(c) ? pixel_box{0, 0, 0, 0} : c;
}
