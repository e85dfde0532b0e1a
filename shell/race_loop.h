// SPDX-License-Identifier: GPL-2.0-or-later
// One race from its set-up to its clean-up: a new race the player drives, a
// replay loaded from a file, or the attract demo. The loop catches the
// simulation up with the ticks the frame callback releases, paces and lays
// out the pictures (3D view, dashboard, control bar), interpolates the view at
// 60 Hz in the high-resolution mode, rewinds while Q is held and hands an
// aborted race to the replay viewer.
#pragma once

#include <cstdint>

#include "render/render_hooks.h"
#include "shell/presentation_clock.h"
#include "simulation/game_state.h"

constexpr int RACE_PRESENTATION_WATCHED = 13;
constexpr uint8_t SCAN_Q = 16;
constexpr uint8_t SCAN_CTRL = 29;
// Rewinding moves 3/20 tick per timer tick for the first 1000 timer ticks, 6/20 after.
constexpr uint32_t REWIND_SLOW_TICKS = 1000;
// The message when the ghost's race cannot be prepared.
constexpr const char* RACE_GHOST_FAILED_TEXT = "Unable to prepare ghost replay.]";

struct race_presentation_state {
    presentation_clock clock;     // the 60 Hz pictures
    game_state previous;          // the tick before the current copy
    game_state current;           // the newest tick taken for presentation
    game_state interpolated;
    car_state ghost_car;
    ghost_camera_record ghost_camera;
    int64_t current_copy_time;
    int64_t next_tick_deadline;
    uint16_t span;                // 1 or 2 ticks between previous and current
    uint16_t current_tick;
    int16_t watched[RACE_PRESENTATION_WATCHED];
    uint8_t interpolation_enabled;
    uint8_t ghost_valid;
    uint8_t picture_drawn;
    uint8_t drawing_interpolated;
};

extern race_presentation_state race_presentation;

void run_game();
void race_draw_frame();
void race_draw_visual();
void race_handle_driving_input();
// The 16.16 part of a tick that will have passed at the next 60 Hz picture,
// e nanoseconds after the tick was taken with ticks of d nanoseconds.
uint32_t race_interpolation_fraction(int64_t e, uint64_t d);
// The rewind's step: the new target tick for t timer ticks of holding, with
// the rewind time and distance carried between calls.
uint16_t race_rewind_step(uint16_t start_tick, uint32_t t, uint32_t* time, uint32_t* distance);

void race_loop_reset();
