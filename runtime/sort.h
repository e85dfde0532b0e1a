// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS program's ordering helper for draw order and dirty rectangles: a gap
// insertion sort whose exact comparison order decides the order of equal keys.
#pragma once

#include <cstdint>

// Sorts keys[0..count-1] in descending order (signed), moving values along.
void heapsort_by_order(int16_t count, int16_t* keys, int16_t* values);
