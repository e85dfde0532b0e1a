// SPDX-License-Identifier: GPL-2.0-or-later
// The box round what the render passes drew (see the header), in
// high-resolution pixels.
#include "hires/hires_drawn.h"

#include "hires/hires_surface.h"

namespace {
pixel_box drawn;
} // namespace

void hires_drawn_clear() { drawn = pixel_box{}; }

void hires_drawn_grow(const pixel_box& box) { pixel_box_join(&drawn, box); }

// The box is the zero box or not empty: its cells are the zero box or not
// empty either.
pixel_box hires_drawn_cells()
{
    const int32_t shift = hires.render_shift, mask = hires.render_mask;
    return pixel_box{drawn.left >> shift, (drawn.right + mask) >> shift, drawn.top >> shift,
                     (drawn.bottom + mask) >> shift};
}
