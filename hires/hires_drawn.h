// SPDX-License-Identifier: GPL-2.0-or-later
// Where the render passes drew: a box round every pixel that the polygons and
// the car shadows drawn since it was last emptied can have changed, for a
// picture that puts back only what the last one drew. Main thread only.
#pragma once

#include "platform/pixel_box.h"

// Empties the box (as at program start).
void hires_drawn_clear();
// The box grows by a box of high-resolution pixels a pass can have changed.
void hires_drawn_grow(const pixel_box& box);
// The cells (low-resolution pixels) that hold a pixel of the box at the
// render scale now; the zero box when nothing was drawn.
pixel_box hires_drawn_cells();
