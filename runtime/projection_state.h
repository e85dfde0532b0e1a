// SPDX-License-Identifier: GPL-2.0-or-later
// Projection and camera state of the classic 3D renderer: screen centre, focal
// lengths, the 3D view rectangle and the view-direction sector thresholds.
// The renderer's projection set-up and camera selection fill them in.
#pragma once

#include <cstdint>

#include "runtime/rect.h"

extern int16_t projection_center_x;
extern int16_t projection_center_y;
extern uint16_t projection_focal_length_x;
extern uint16_t projection_focal_length_y;

// The 3D view window (left, right, top, bottom, all inclusive, pixels).
extern rect select_rect_rc;

// Q14 sine and cosine of the view-direction sector threshold angle.
extern int32_t direction_sector_sine;
extern int32_t direction_sector_cosine;
