// SPDX-License-Identifier: GPL-2.0-or-later
// The menus' optional true-colour art in the high-resolution mode: PNG
// backgrounds of the main menu, the showroom and the opponent screen drawn
// over their 8-bit pictures, and the chosen opponent's PNG portrait over its
// 8-bit portrait frame, both into the overlay of the target's
// high-resolution surface. A missing or unusable file leaves the 8-bit
// picture; nothing is drawn while the mode is off.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

struct SDL_Surface;

constexpr int MENU_BACKGROUNDS = 3;
// A background is twice its 8-bit picture's size: 640 x (2 x height).
constexpr int32_t MENU_BACKGROUND_WIDTH = 640;
constexpr int32_t MENU_PICTURE_WIDTH = 320;
// The portrait: 74 x 79 low-resolution pixels from (2, 2) of its 80 x 83
// frame, kept at 4 x that size.
constexpr int32_t PORTRAIT_FRAME_WIDTH = 80;
constexpr int32_t PORTRAIT_FRAME_HEIGHT = 83;
constexpr int32_t PORTRAIT_INSET = 2;
constexpr int32_t PORTRAIT_LOW_WIDTH = 74;
constexpr int32_t PORTRAIT_LOW_HEIGHT = 79;
constexpr int32_t PORTRAIT_WIDTH = 296;
constexpr int32_t PORTRAIT_HEIGHT = 316;
// The smaller game portrait: 160 x 166, its picture the inner 148 x 158
// from (4, 4).
constexpr int32_t PORTRAIT_SMALL_WIDTH = 160;
constexpr int32_t PORTRAIT_SMALL_HEIGHT = 166;
constexpr int32_t PORTRAIT_SMALL_BORDER = 4;
constexpr int32_t PORTRAIT_SMALL_INNER_WIDTH = 148;
constexpr int32_t PORTRAIT_SMALL_INNER_HEIGHT = 158;
// Pixels of the frame in this colour cover the portrait (in its rows 2..10,
// columns 64..69).
constexpr uint8_t PORTRAIT_FRAME_COVER_COLOUR = 39;
constexpr uint8_t OPPONENT_FIRST = 1;
constexpr uint8_t OPPONENT_LAST = 6;

extern const char* const menu_background_filenames[MENU_BACKGROUNDS];
extern const int16_t menu_background_heights[MENU_BACKGROUNDS];
extern SDL_Surface* menu_background_images[MENU_BACKGROUNDS]; // ARGB8888, or none
extern uint8_t menu_background_attempted[MENU_BACKGROUNDS];
extern SDL_Surface* portrait_image; // ARGB8888, 296 x 316, or none
extern uint8_t attempted_opponent;  // the opponent portrait_image was made for (0: none)

// Background `index` (0 main menu, 1 showroom, 2 opponent screen) over the
// 8-bit `picture` (320 x its height) at the picture's default position,
// clipped to the target's 3D clip columns and clip rows.
void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index);
// The background only under the pixels of `shape` (at its default position)
// that the palette map does not make transparent.
void menu_background_draw_overlay(const sprite* target, const uint8_t* shape, int16_t index);
void menu_background_unload();
// The portrait of opponent 1..6 over the 80 x 83 `frame` at its default
// position, or at (x, y).
void opponent_portrait_draw(const sprite* target, const uint8_t* frame, uint8_t opponent);
void opponent_portrait_draw_at(const sprite* target, const uint8_t* frame, uint8_t opponent, int16_t x, int16_t y);
void opponent_portrait_unload();

// The background picture (looked for once until unloaded), and the
// portrait picture of an opponent in its game (1) or menu (0) variant as it
// was found (RGBA, the caller destroys it), or none.
SDL_Surface* menu_background_image(int16_t index);
SDL_Surface* portrait_find(uint8_t opponent, int game);

void menu_art_reset();
