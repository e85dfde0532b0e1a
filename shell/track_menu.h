// SPDX-License-Identifier: GPL-2.0-or-later
// The track menu: the current track as a 3D preview with its name and best
// time, and the buttons to choose a track file, to edit the track in the
// track editor and to go back to the main menu.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"
#include "shell/menu_input.h"

constexpr int TRACK_MENU_BUTTONS = 3;
constexpr int16_t TRACK_MENU_WAIT_Y = 155;   // the waiting box's row after the picture
constexpr int16_t TRACK_EDITOR_WAIT_Y = 130; // and after the editor was opened

// The hot areas of choose, edit and main menu.
extern const menu_button_rect trackmenu_buttons[TRACK_MENU_BUTTONS];

// open_editor nonzero: into the track editor first (the track failed its
// check before a race), the menu afterwards. Returns on the main-menu
// button, Esc, or when the idle time runs out (idle_expired raised).
void run_tracks_menu(int16_t open_editor);
// The menu's picture in a new 320 x 200 render window, which it returns:
// the preview of the track under its sky, the track's name and best time,
// the three buttons.
sprite* track_menu_draw_background();

void track_menu_reset();
