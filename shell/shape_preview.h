// SPDX-License-Identifier: GPL-2.0-or-later
// A viewer of the 3D shape bank that nothing in the program starts: one
// scenery shape at a time in a 320 x 100 window, stepped with left and right.
#pragma once

#include <cstdint>

constexpr int16_t SHAPE_PREVIEW_FIRST = 24;

// Returns only through the exit question's fatal end ("err %i").
int16_t run_shape_preview(int argc, char** argv);
// The shape shown after `key` from `index`: right the next, left the
// previous (modulo 116); -1 for any other key.
int16_t shape_preview_step(int16_t index, uint16_t key);
