// SPDX-License-Identifier: GPL-2.0-or-later
// The stack of saved dialog backgrounds: the screen under a dialog frame kept
// in a window with the target context of the moment, put back when the dialog
// closes.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

constexpr int SPRITE_BACKGROUND_SLOTS = 4;
// Bytes the memory manager must keep free beyond a saved background.
constexpr int32_t SPRITE_BACKGROUND_RESERVE = 18;

extern uint8_t sprite_background_stack_depth;
extern sprite* sprite_ptrs[SPRITE_BACKGROUND_SLOTS];
extern int16_t sprite_background_saved_x[SPRITE_BACKGROUND_SLOTS];
extern int16_t sprite_background_saved_y[SPRITE_BACKGROUND_SLOTS];
extern sprite_context sdl3_background_contexts[SPRITE_BACKGROUND_SLOTS];

// Saves the screen area x1..x2-1, y1..y2-1: 1 saved, 0 refused (not enough
// free memory, an empty or oversized area, or all slots in use).
uint16_t sprite_push_background(int16_t x1, int16_t x2, int16_t y1, int16_t y2);
// Puts the newest saved area back: 0 when nothing is saved, else the value of
// the cursor check that ends it.
uint16_t sprite_pop_background();

void dialog_background_reset();
