// SPDX-License-Identifier: GPL-2.0-or-later
// What the whole-game session tests look at while the game runs (header
// only): a failed check, which ends the death test's child naming it; a menu
// waiting for input; the track menu's and the editor's buttons on the screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/video.h"
#include "shell/main_menu.h"
#include "simulation/game_state.h"

namespace game_session {

[[noreturn]] inline void check_failed(const char* what)
{
    std::fprintf(stderr, "check failed: %s at %llu ms\n", what, static_cast<unsigned long long>(clock_milliseconds()));
    std::fflush(stderr);
    std::_Exit(5);
}

// A menu counts its idle time, and no race holds its snapshot area.
inline bool in_a_menu() { return menu_idle_counter > 0 && cvxptr == nullptr; }

// Row y from x1 to x2 of the screen is all `colour`.
inline bool row_is(int y, int x1, int x2, uint8_t colour)
{
    const uint8_t* screen = video_vga_page();
    for (int x = x1; x <= x2; ++x)
        if (screen[y * 320 + x] != colour) return false;
    return true;
}

// The track menu's three buttons, and the editor's title and save buttons.
inline bool track_menu_on_screen()
{
    return row_is(172, 20, 100, button_top_color) && row_is(172, 116, 200, button_top_color) &&
           row_is(172, 212, 296, button_top_color);
}
inline bool editor_on_screen()
{
    return row_is(3, 218, 316, button_top_color) && row_is(172, 222, 264, button_top_color);
}

} // namespace game_session
