// SPDX-License-Identifier: GPL-2.0-or-later
// The cockpit dashboard of the player's car: its pictures ("stda" + car id,
// "stdb" + car id), the steering wheel with its rim marker, the speedometer
// (needle or digits), the rev counter and the gear-lever knob, drawn through
// per-page caches so that only what changed is redrawn.
#pragma once

#include <cstdint>

#include "shell/race_state.h"

struct sprite;

constexpr int16_t DASHBOARD_LOAD = 0;
constexpr int16_t DASHBOARD_BACKGROUND = 1;
constexpr int16_t DASHBOARD_UPDATE = 2;
constexpr int16_t DASHBOARD_FREE = 3;

// whlshapes, from "stda": the wheel turned left, centred and turned right,
// the instrument panel, the gearbox panel, the instrument parts the wheel
// covers when turned left / right, and their masks.
constexpr int DASHBOARD_WHEEL_LEFT = 0;
constexpr int DASHBOARD_WHEEL_CENTRE = 1;
constexpr int DASHBOARD_WHEEL_RIGHT = 2;
constexpr int DASHBOARD_INSTRUMENTS = 3;
constexpr int DASHBOARD_GEARBOX = 4;
constexpr int DASHBOARD_COVER_LEFT = 5;
constexpr int DASHBOARD_COVER_RIGHT = 6;
constexpr int DASHBOARD_COVER_LEFT_MASK = 7;
constexpr int DASHBOARD_COVER_RIGHT_MASK = 8;
constexpr int DASHBOARD_WHEEL_SHAPES = 9;
// gnobshapes, from "stdb": knob, knob mask, marker, marker mask, and the
// buffers of what lies under the marker on video page 0 and 1.
constexpr int DASHBOARD_KNOB = 0;
constexpr int DASHBOARD_KNOB_MASK = 1;
constexpr int DASHBOARD_MARKER = 2;
constexpr int DASHBOARD_MARKER_MASK = 3;
constexpr int DASHBOARD_MARKER_BUFFER = 4; // + page
constexpr int DASHBOARD_KNOB_SHAPES = 6;
constexpr int DASHBOARD_DIGITS = 10;

// The car record's instrument tables: steering marker points by |steering| / 8,
// speedometer needle ends by speed / 640, rev needle ends by rpm / 128.
constexpr int DASHBOARD_MARKER_ENTRIES = 31;
constexpr int DASHBOARD_SPEED_ENTRIES = 104;
constexpr int DASHBOARD_RPM_ENTRIES = 128;
// Speedometer centre y: none, or three digits.
constexpr int16_t DASHBOARD_NO_SPEEDOMETER = -1;
constexpr int16_t DASHBOARD_DIGITAL_SPEEDOMETER = 0;
// An index cache that shows no needle (and the reset value of the caches).
constexpr int16_t DASHBOARD_NO_INDEX = -1;

extern uint8_t* stdbresptr;
extern uint8_t* whlshapes[DASHBOARD_WHEEL_SHAPES];
extern uint8_t* gnobshapes[DASHBOARD_KNOB_SHAPES];
extern uint8_t* digshapes[DASHBOARD_DIGITS];
extern uint8_t* dashshapeptr; // "dash"
extern uint8_t* roofshapeptr; // "roof", or null
// The part of the dashboard over the 3D view ("dast", or null; the DOS
// program kept its far address) with its mask "dasm", and its top row (0
// without one).
extern uint8_t* dastshapeptr;
extern uint8_t* dasmshapeptr;
extern int16_t dastbmp_y;
// The off-screen panels (one window for both when the gearbox panel fits in
// the instrument panel's size).
extern sprite* dashboard_instrument_sprite;
extern sprite* dashboard_gearbox_sprite;

// What each video page shows now (indexed by dashboard_buffer_index).
extern uint8_t dashboard_gear_knob_visible_cache[VIDEO_PAGES];
extern int16_t dashboard_gear_knob_x_cache[VIDEO_PAGES];
extern int16_t dashboard_gear_knob_y_cache[VIDEO_PAGES];
extern int16_t dashboard_wheel_shape_cache[VIDEO_PAGES];
extern int16_t dashboard_speed_index_cache[VIDEO_PAGES];
extern int16_t dashboard_rpm_index_cache[VIDEO_PAGES];
extern int16_t dashboard_steering_position_cache[VIDEO_PAGES];
extern int16_t dashboard_steering_dot_x_cache[VIDEO_PAGES];
extern int16_t dashboard_steering_dot_y_cache[VIDEO_PAGES]; // 0: no marker drawn

// 0 load (race set-up), 1 draw the whole background, 2 update the
// instruments from the player car's state, 3 free. Modes 1 and 2 draw on the
// current drawing target (the screen) within its clip, which the race loop
// sets to the dashboard area.
void setup_car_shapes(int16_t mode);
// Copies the shape's part of an off-screen panel to the drawing target at the
// shape's position, clipped to x < 320 and y < height_above_replaybar; the
// target's clip is then (0, 320, 0, height_above_replaybar).
void dashboard_copy_panel(sprite* panel, const uint8_t* shape);
// The race frame's step after the 3D view: with the dashboard shown and a
// "dast" picture, "dasm" as mask and then "dast" ORed over the view at their
// positions; clipped to (0, 320, 0, height_above_replaybar) when clipped is
// not 0 (the high-resolution mode with the control bar), else unclipped as
// the DOS program drew them. The dirty rectangle is the race loop's part.
void dashboard_draw_overlap(int16_t clipped);

void dashboard_reset();
