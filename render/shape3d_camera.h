// SPDX-License-Identifier: GPL-2.0-or-later
// The camera of the classic 3D renderer: the one-time set-up of the queue
// (buffer, quarter-turn matrices, view-direction thresholds) and the camera
// selection that sets the camera matrix and view window and empties the queue.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "runtime/rect.h"

extern matrix3 mat_temp;          // the camera matrix
extern uint16_t shape_half_scale; // nonzero: every vertex is halved
// Rotations about y by 0, 256, 512 and 768 units.
extern matrix3 mat_y0;
extern matrix3 mat_y100;
extern matrix3 mat_y200;
extern matrix3 mat_y300;
extern int32_t direction_sector_sine_copy;
extern int32_t direction_sector_cosine_copy;

// Once at start-up: the "polyinfo" chunk, the quarter-turn matrices and the
// view-direction thresholds (45 degrees).
void init_polyinfo();
// Sets the camera and the view window (left, right, top, bottom, inclusive),
// empties the queue and returns the heading of the camera's forward axis.
uint16_t select_cliprect_rotate(uint16_t roll, uint16_t pitch, uint16_t yaw, const rect* view, uint16_t half_scale);

void shape3d_camera_reset();
