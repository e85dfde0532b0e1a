// Seams of the menus whose owners are not written yet: the menus'
// high-resolution art (backgrounds, portraits, the results screen's clips).
// Each does what the program needs until its owner arrives (nothing) and is
// replaced by it.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

// The menus' optional high-resolution background behind the 8-bit picture
// (a 2D shape, 320 wide) of menu index (0 main, 1 showroom, 2 opponent) in
// the target, and its release. No high-resolution pictures yet: nothing.
void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index);
void menu_background_unload();
// The menu art's other pictures (filled with it; nothing yet): the background
// under the shape's own pixels (a frame drawn over the picture), and the
// opponent's true-colour portrait over the 8-bit portrait `frame` (80 x 83) at
// its default position or at (x, y), and its release.
void menu_background_draw_overlay(const sprite* target, const uint8_t* shape, int16_t index);
void opponent_portrait_draw(const sprite* target, const uint8_t* frame, uint8_t opponent);
void opponent_portrait_draw_at(const sprite* target, const uint8_t* frame, uint8_t opponent, int16_t x, int16_t y);
void opponent_portrait_unload();
// The opponent's clip of the results screen in the high-resolution mode (the
// menu art fills these): prepared for opponent 1..6 winning or losing, drawn
// scaled into a rectangle (1 when a picture was drawn), released. No clips
// yet: nothing is prepared and nothing drawn.
void opponent_animation_load(uint8_t opponent, int win);
int opponent_animation_draw(const sprite* target, int16_t x, int16_t y, int16_t width, int16_t height);
void opponent_animation_unload();

void shell_pending_reset();
