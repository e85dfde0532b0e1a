// SPDX-License-Identifier: GPL-2.0-or-later
// The main menu (drive, car, opponent, tracks, options on one picture, and the
// attract demo after a minute without input) and what every menu shares: the
// animated highlight of the selected button, the idle counter, and bevelled
// buttons with centred labels.
#pragma once

#include <cstdint>

#include "shell/menu_input.h"

constexpr int MAIN_MENU_BUTTONS = 5;
constexpr int16_t MAIN_MENU_IDLE_TICKS = 6000;
constexpr int16_t MAIN_MENU_WAIT_Y = 180; // where the waiting box shows from here on
constexpr uint16_t MENU_ANIMATION_CYCLE = 60;       // ticks of one highlight cycle
constexpr uint16_t MENU_ANIMATION_SECOND_PHASE = 31; // the second colour from this count on
constexpr int16_t BUTTON_LINE_HEIGHT = 8;
constexpr int BUTTON_LINE_CHARS = 128;

// Colours of the highlight's two phases and of the buttons.
constexpr int16_t menu_highlight_first_color = 14;
constexpr int16_t menu_highlight_second_color = 5;
constexpr uint8_t button_top_color = 15;
constexpr uint8_t button_bottom_color = 8;
constexpr uint8_t button_fill_color = 7;

extern const menu_button_rect menu_buttons[MAIN_MENU_BUTTONS];
// Right and Left walk the areas as they lie on the screen from left to right:
// opponent, car, drive, tracks, options (and round).
extern const int16_t next_selection[MAIN_MENU_BUTTONS];
extern const int16_t previous_selection[MAIN_MENU_BUTTONS];
extern uint16_t menu_animation_counter;
extern int16_t menu_highlight_color;
extern int16_t menu_idle_counter;

// 0 drive (also after the idle time, with idle_expired raised), 1 car,
// 2 opponent, 3 tracks, 4 options, -1 Esc.
int16_t run_menu();
// -> the timer ticks since the previous call.
uint16_t menu_animate_button_highlight(int16_t index, const menu_button_rect* rects, int16_t second_colour,
                                       int16_t first_colour);
void menu_update_idle_counter(int16_t elapsed, int16_t limit);
void menu_reset_animation_timers();
// label: lines separated by "]", or null for a plain button.
void draw_button(const char* label, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t top_colour,
                 uint8_t bottom_colour, uint8_t fill_colour, uint8_t text_colour);
// The lines of a text, each ended by "]", in the active font and its colours
// from (x, y), each one glyph height below the one before; an empty line only
// moves down, and text after the last "]" is not drawn.
void draw_text_lines(const char* text, int16_t x, int16_t y);

void main_menu_reset();
