// SPDX-License-Identifier: GPL-2.0-or-later
// The title sequence the main loop shows between menus: the producer picture,
// the title picture with the synthesizer library's notice lines, the 3D intro scene and
// the credits page, with the title song; any key, button or click cuts it
// short.
#pragma once

#include <cstdint>

constexpr int16_t TITLE_NOTICE_X = 8;
constexpr int16_t TITLE_NOTICE_FIRST_Y = 132;
constexpr int16_t TITLE_NOTICE_LINE_STEP = 8;
constexpr uint8_t TITLE_NOTICE_COLOUR = 77;
constexpr uint8_t TITLE_NOTICE_SHADOW = 0;
// How long the producer and the title pictures wait for a key (timer ticks).
constexpr uint16_t TITLE_PICTURE_TICKS = 400;
// The waiting box's row under the producer picture (when the picture has a
// row of its own, else the lower one), and under the title picture.
constexpr uint16_t TITLE_WAIT_Y_HIGH = 160;
constexpr uint16_t TITLE_WAIT_Y_LOW = 180;

// The 2D bank of the page on the screen ("sdtitl", then "sdcred"); null
// between pages.
extern uint8_t* ui_temp_resource;

// Plays the sequence once. Returns the key code that cut the producer or the
// title picture short (Esc, 27, makes the main loop ask the exit question),
// 1 when a key ended the intro scene, and once the credits page is reached
// its result (1 after a key, 0 without one).
int16_t run_intro_looped();

void title_sequence_reset();
