// SPDX-License-Identifier: GPL-2.0-or-later
// What the race loads for its pictures and the frame draws from: the sky bank
// of the track's scenery with its heights and colours, the "sdgame2" shapes,
// the LED font, and the few shell values the race view reads (text colour,
// roof and dashboard layout, attract flag). The shell's race set-up fills them.
#pragma once

#include <cstdint>

#include "simulation/game_state.h"

// skybox layout: the heights of the four panorama pictures, their minimum and
// maximum, then the sky, ground and third (water) colour.
constexpr int SKYBOX_PICTURES = 4;
constexpr int SKYBOX_MIN_HEIGHT = 4;
constexpr int SKYBOX_MAX_HEIGHT = 5;
constexpr int SKYBOX_SKY_COLOUR = 6;
constexpr int SKYBOX_GROUND_COLOUR = 7;
constexpr int SKYBOX_THIRD_COLOUR = 8;
constexpr int SKYBOX_WORDS = 9;
// Sceneries with a sky bank of their own: every scenery a track can name.
constexpr int SKYBOX_SCENERIES = TRACK_SCENERIES;

extern uint8_t skybox_resources_loaded;
extern int8_t loaded_skybox_index;
extern uint8_t* skybox_res_ofs;
extern uint8_t* skyboxes[SKYBOX_PICTURES];
extern uint16_t skybox[SKYBOX_WORDS];

// "sdgame2": "ex01", "ex02", "ex03" (explosions), "left", "righ" (arrows).
constexpr int SDGAME2_SHAPES = 5;
constexpr int SDGAME2_EXPLOSIONS = 3;
constexpr int SDGAME2_LEFT = 3;
constexpr int SDGAME2_RIGHT = 4;
extern uint8_t* sdgame2ptr;
extern uint8_t* sdgame2shapes[SDGAME2_SHAPES];
extern uint16_t sdgame2_widths[SDGAME2_EXPLOSIONS];

extern uint8_t* fontledresptr;
extern uint8_t* fontdefptr;
extern uint8_t* fontnptr;
extern uint8_t* mainresptr;

// The colour of dialog and race texts (15 at start), and of the dashboard's needles.
extern uint16_t dialog_fnt_colour;
extern uint16_t meter_needle_color;
// Text looked up for drawing.
constexpr int RESID_BUFFER_CHARS = 128;
extern char resID_buffer[RESID_BUFFER_CHARS];
// The race screen's layout (the race loop sets it): the roof picture's height
// and its copy in use, whether the dashboard is shown, the dashboard bank.
extern int16_t roofbmpheight;
extern int16_t roofbmpheight_copy;
extern uint8_t dashboard_visible;
extern uint8_t* stdaresptr;
// The attract demonstration is running.
extern uint8_t idle_expired;

void race_assets_reset();
