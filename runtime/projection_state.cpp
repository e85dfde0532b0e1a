// SPDX-License-Identifier: GPL-2.0-or-later
// Projection and camera state of the classic 3D renderer, with its initial values.
#include "runtime/projection_state.h"

int16_t projection_center_x = 160;
int16_t projection_center_y = 100;
uint16_t projection_focal_length_x;
uint16_t projection_focal_length_y;
rect select_rect_rc;
int32_t direction_sector_sine;
int32_t direction_sector_cosine;
