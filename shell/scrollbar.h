// SPDX-License-Identifier: GPL-2.0-or-later
// The scroll bar widget of the menus: a bar with a thumb for the visible part
// of a list, drawn, and moved by a mouse press before, after or on the thumb.
#pragma once

#include <cstdint>

constexpr int16_t SCROLLBAR_DRAW = 0;
constexpr int16_t SCROLLBAR_PRESS = 1;

// Returns the new position; mode 0 only draws.
int16_t scrollbar_update(int16_t mode, int16_t x, int16_t width, int16_t y, int16_t height, int16_t position,
                         int16_t visible, int16_t total);
