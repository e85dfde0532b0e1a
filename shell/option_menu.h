// SPDX-License-Identifier: GPL-2.0-or-later
// The options menu reached from the main menu: the title and version lines on
// the options screen, then the menu of the driving device, music, sound
// effects, loading a replay to watch, the graphics menu and the exit question.
#pragma once

#include <cstdint>

// The options screen's background colour.
constexpr uint8_t graphics_menu_background_color = 9;
constexpr int16_t OPTIONS_TITLE_Y = 6;
constexpr int16_t OPTIONS_VERSION_Y = 16;
constexpr const char* OPTIONS_TITLE_TEXT = "Tarvendal Vrombo";
// Row of the waiting box while a chosen replay loads.
constexpr uint16_t OPTIONS_LOAD_WAIT_ROW = 150;

// Choices of the menu "mop" and of the device menu "mid".
constexpr int16_t OPTION_DEVICE = 0;
constexpr int16_t OPTION_MUSIC = 1;
constexpr int16_t OPTION_EFFECTS = 2;
constexpr int16_t OPTION_LOAD_REPLAY = 3;
constexpr int16_t OPTION_GRAPHICS = 4;
constexpr int16_t OPTION_EXIT = 5;
constexpr int16_t OPTION_BACK = 6;
constexpr int16_t DEVICE_KEYBOARD = 0;
constexpr int16_t DEVICE_JOYSTICK = 1;
constexpr int16_t DEVICE_MOUSE = 2;

// The resource file "misc" while the options menu is open (else null).
extern uint8_t* miscptr;

// 1 when a replay was loaded (the main loop then plays it), 0 when the menu
// was left.
int16_t run_option_menu();

void option_menu_reset();
