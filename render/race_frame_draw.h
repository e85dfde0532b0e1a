// SPDX-License-Identifier: GPL-2.0-or-later
// The last stage of a race picture: the sky, the drawing of the queued 3D
// primitives, the explosions over crashed cars, the in-car crack and sinking,
// the race clock and the in-race texts, and the dirty-rectangle bookkeeping;
// and the default font's selector that lives with them.
#pragma once

#include <cstdint>

#include "runtime/rect.h"

// Stage 8 of update_frame, after the queue was filled for frame_current_view:
// draws into the current target (the render window) within the view, empties
// the queue, keeps the layers for the presentation, and ends with the extended
// queue off.
void update_frame_draw(uint16_t page, const rect* view);

// The default font "fontdef" becomes current, with its glyph height.
void font_set_fontdef();
