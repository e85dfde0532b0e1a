// SPDX-License-Identifier: GPL-2.0-or-later
// The game's hot keys and the dialogs behind them: keyboard, joystick (with
// its calibration grid) and mouse driving, music and sound effects on or off,
// the graphics menu, pause, the exit question, the message that a race does
// not fit in memory, and the start-up binding of the keys.
#pragma once

#include <cstdint>

#include "shell/menu_input.h"

constexpr int HOT_KEY_BINDINGS = 9;
// The graphics menu's text is copied into a buffer of this size to be marked.
constexpr int GRAPHICS_MENU_TEXT_CHARS = 256;
// Its choices: detail levels 0..4, refresh by whole screen or by changed
// areas, 10 or 20 ticks per second (the nine that carry a mark), done.
constexpr int16_t GRAPHICS_MENU_DETAIL_LAST = 4;
constexpr int16_t GRAPHICS_MENU_WHOLE_SCREEN = 5;
constexpr int16_t GRAPHICS_MENU_CHANGED_AREAS = 6;
constexpr int16_t GRAPHICS_MENU_SLOW_RATE = 7;
constexpr int16_t GRAPHICS_MENU_FAST_RATE = 8;
constexpr int16_t GRAPHICS_MENU_MARKED_CHOICES = 9;
constexpr uint16_t SLOW_TICKS_PER_SECOND = 10;
constexpr uint16_t FAST_TICKS_PER_SECOND = 20;
// The calibration grid: seven field markers lay it out, nine boxes, one per
// direction (0 centre, 1 up, then clockwise to 8 up-left).
constexpr int JOYSTICK_GRID_MARKERS = 7;
constexpr int JOYSTICK_DIRECTIONS = 9;

struct hot_key_binding {
    uint16_t key_code;
    key_callback routine;
};
// The keys bound at start-up, in the order they are bound.
extern const hot_key_binding startup_hot_keys[HOT_KEY_BINDINGS];

// Each routine a hot key runs holds the timer callbacks (the race clock and
// its recording stand still) and keeps the input mode while its dialog is
// open; the mouse driving of the race's "M" key does not.
void select_keyboard_driving();
void select_mouse_driving();
void toggle_music_with_dialog();
void toggle_effects_with_dialog();
void show_pause_dialog();
// The second choice ends the process with status 0 after the exit handlers.
void show_exit_to_dos_dialog();
int16_t show_insufficient_memory_dialog();
// Detail level, refresh method and ticks per second; "mrs" on leaving when the
// rate changed.
void show_graphic_levels_menu();
// The joystick stays on only when the stick was seen in all nine directions
// before a key or a button ended the calibration; else "jox".
void calibrate_joystick_driving();

// The routines as the keys run them (key code and slot unused).
void hot_key_graphics_settings(uint16_t key_code, int16_t slot);
void hot_key_joystick_calibration(uint16_t key_code, int16_t slot);
void hot_key_keyboard_driving(uint16_t key_code, int16_t slot);
void hot_key_music(uint16_t key_code, int16_t slot);
void hot_key_pause(uint16_t key_code, int16_t slot);
void hot_key_exit_question(uint16_t key_code, int16_t slot);
void hot_key_sound_effects(uint16_t key_code, int16_t slot);
// Binds startup_hot_keys.
void startup_register_hot_keys();
