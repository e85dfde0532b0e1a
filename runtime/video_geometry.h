// SPDX-License-Identifier: GPL-2.0-or-later
// Video geometry flags of the renderer (horizontal alignment of windows and
// cursor captures, shape width scale, buffer height divisor). Start-up sets
// them once; the rectangle routines check the alignment.
#pragma once

#include <cstdint>

// Static values equal the ones start-up sets (1, 1, all bits, 1).
extern int16_t video_shape_width_scale;
extern int16_t video_x_alignment;
extern int16_t video_x_alignment_mask;
extern int16_t video_buffer_height_divisor;
