// SPDX-License-Identifier: GPL-2.0-or-later
// What a race loads and frees in a fixed order: both cars' shapes and
// simulation data, the engine sounds, the LED font, the dashboard, the
// control-bar and race-screen shapes, the track's collision data and texts,
// the sky of the track's scenery, all 3D shapes and the off-screen window;
// the sky alone for the track menu, and the simulation-only pair of ghosts.
#pragma once

#include <cstdint>

#include "shell/race_state.h"

constexpr int SKYBOX_NAME_CHARS = 9;
// Bit 3 of a scenery index: keep the loaded sky, refresh only its colours.
constexpr int16_t SKYBOX_REFRESH_ONLY = 8;
// Material colours of the sky, the ground and the water.
constexpr uint16_t SKYBOX_SKY_MATERIAL = 17;
constexpr uint16_t SKYBOX_GROUND_MATERIAL = 16;
constexpr uint16_t SKYBOX_THIRD_MATERIAL = 100;
// The render window needs more free arena than this (scaled by the video
// geometry).
constexpr uint32_t RENDER_WINDOW_BYTES = 64000;

extern const char skybox_resource_names[5][SKYBOX_NAME_CHARS];
extern char car_resource_name[8];
extern uint8_t* eng1ptr;
extern uint8_t* engptr;
extern uint8_t* sdgameresptr;

// 0 on success, 1 on failure (what was loaded stays; free_player_cars frees it).
int16_t setup_player_cars();
int16_t setup_player_cars_without_dashboard();
int16_t setup_player_cars_impl(int with_dashboard);
void free_player_cars();
void load_skybox(int16_t index);
void unload_skybox();
void ghost_load_simulation_resources();
void ghost_free_simulation_resources();
void load_sdgame2_shapes();
void free_sdgame2();

void race_resources_reset();
