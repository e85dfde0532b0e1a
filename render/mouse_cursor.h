// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the mouse cursor on the screen: the background under it saved into
// a window, the cursor's mask ANDed and its image ORed in, and the background
// put back. The cursor's windows and position are the shell's data, kept here
// because this layer draws with them.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

extern sprite* mouse_background_sprite;
extern sprite* mouse_medium_sprite; // the cursor's mask (AND)
extern sprite* mouse_small_sprite;  // the cursor's image (OR)
extern int16_t mouse_xpos;
extern int16_t mouse_ypos;
extern uint16_t mouse_background_dirty;

// Both leave drawing_sprite and screen_sprite as they found them; nothing
// happens before the shell has made the cursor's windows.
void mouse_draw_transparent();
void mouse_draw_opaque();

void mouse_cursor_reset();
