// SPDX-License-Identifier: GPL-2.0-or-later
// The opponent menu: one of six computer opponents or none, the opponent's
// car through the car menu, or without an opponent a ghost replay to race
// against; its picture with the opponent's portrait and description.
#pragma once

#include <cstdint>

#include "shell/menu_input.h"

constexpr int OPPONENT_MENU_BUTTONS = 5;
constexpr uint8_t OPPONENT_MENU_LAST = 6;             // opponents 1..6; 0 is none
constexpr int OPPONENT_PORTRAITS = OPPONENT_MENU_LAST + 1; // "opp0" (none) .. "opp6"
constexpr int16_t OPPONENT_BUTTON_WIDTH = 54;
constexpr int16_t OPPONENT_BUTTON_HEIGHT = 18;
constexpr int16_t OPPONENT_BUTTON_X = 21;
constexpr int16_t OPPONENT_BUTTON_STEP = 56;
constexpr int16_t OPPONENT_BUTTON_Y = 178;
// The description's first line; the others follow one glyph height apart.
constexpr int16_t OPPONENT_DESCRIPTION_X = 12;
constexpr int16_t OPPONENT_DESCRIPTION_Y = 33;
// The opponent car's id byte 0 while no car was chosen for it.
constexpr uint8_t OPPONENT_CAR_NOT_CHOSEN = 0xFF;

// The buttons: 0 previous opponent, 1 next, 2 none, 3 the opponent's car (or
// with none, the ghost), 4 done.
enum opponent_menu_button : int16_t {
    OPPONENT_BUTTON_PREVIOUS,
    OPPONENT_BUTTON_NEXT,
    OPPONENT_BUTTON_NONE,
    OPPONENT_BUTTON_CAR,
    OPPONENT_BUTTON_DONE,
};

extern const menu_button_rect opponentmenu_buttons[OPPONENT_MENU_BUTTONS];
// "sdosel"'s portraits "opp0".."opp6" while the menu runs (the car menu shows
// the opponent's), and the menu's "misc" file (the car menu's button texts
// when it chooses the opponent's car).
extern uint8_t* oppresources[OPPONENT_PORTRAITS];
extern uint8_t* opponent_menu_misc;

// Runs until "done" is taken; the choice is in gameconfig.
void run_opponent_menu();
// The picture, the buttons and the portrait into the menu's window.
void opponent_menu_draw_background();
// The opponent's description (or the text without one) into the current target.
void opponent_menu_draw_description(uint8_t* opponent_resources);

void opponent_menu_reset();
