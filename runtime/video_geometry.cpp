// SPDX-License-Identifier: GPL-2.0-or-later
// Video geometry flags of the renderer, defined with their start-up values.
#include "runtime/video_geometry.h"

int16_t video_shape_width_scale = 1;
int16_t video_x_alignment = 1;
int16_t video_x_alignment_mask = -1;
int16_t video_buffer_height_divisor = 1;
