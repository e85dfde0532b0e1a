// SPDX-License-Identifier: GPL-2.0-or-later
// The replay viewer: the control bar at the bottom of the race screen (seven
// buttons, the race times, the timeline, the camera icon, zoom and pan), its
// input pass (seek, play, fast play, pause, back to start), and the pause
// menu that ends, restarts, drives on from, loads, saves and views a race.
#pragma once

#include <cstdint>

#include "shell/menu_input.h"
#include "shell/race_state.h"

constexpr int16_t LOOP_GAME_LOCATE = 0;
constexpr int16_t LOOP_GAME_DRAW = 1;
constexpr int16_t LOOP_GAME_PRESS = 2;
constexpr int16_t LOOP_GAME_INPUT = 3;

// Controls of the bar: buttons 0..6, then zoom and pan.
constexpr int REPLAY_CONTROLS = 9;
constexpr int REPLAY_BUTTONS = 7;
constexpr uint8_t REPLAY_CONTROL_SEEK_FORWARD = 0;
constexpr uint8_t REPLAY_CONTROL_SEEK_BACKWARD = 1;
constexpr uint8_t REPLAY_CONTROL_FAST = 2;
constexpr uint8_t REPLAY_CONTROL_PLAY = 3;
constexpr uint8_t REPLAY_CONTROL_PAUSE = 4;
constexpr uint8_t REPLAY_CONTROL_START = 5;
constexpr uint8_t REPLAY_CONTROL_MENU = 6;
constexpr uint8_t REPLAY_CONTROL_ZOOM = 7;
constexpr uint8_t REPLAY_CONTROL_PAN = 8;
// The bar's shapes: the bar, the four camera icons, buttons 0..6, zoom and pan
// not pressed, then all nine pressed.
constexpr int REPLAY_SHAPES = 23;
constexpr int REPLAY_SHAPE_BAR = 0;
constexpr int REPLAY_SHAPE_CAMERA = 1;
constexpr int REPLAY_SHAPE_NORMAL = 5;
constexpr int REPLAY_SHAPE_PRESSED = 14;

// Camera limits of zoom and pan.
constexpr int16_t REPLAY_ZOOM_STEP = 30;
constexpr int16_t REPLAY_DISTANCE_MIN = 120;   // zooming in stops when not above
constexpr int16_t REPLAY_DISTANCE_MAX = 1499;  // zooming out stops when above
constexpr int16_t REPLAY_HEIGHT_MAX = 900;     // trackside height: raised while below
constexpr int16_t REPLAY_PAN_STEP = 16;
constexpr int16_t REPLAY_PITCH_LIMIT = 255;
// Seeking: the offset in 1/20 ticks starts at 20 and grows per timer tick by
// min(offset / 50 + 3, 100).
constexpr int32_t REPLAY_SEEK_START = 20;
constexpr int32_t REPLAY_SEEK_UNITS_PER_TICK = 20;
constexpr int32_t REPLAY_SEEK_RATE_MAX = 100;
// The timeline: 110 pixels of positions in a 116 x 6 bar at (154, 177).
constexpr uint16_t REPLAY_TIMELINE_WIDTH = 110;
// Choices of the pause menu ("men") and of the view options ("mdo").
constexpr int REPLAY_MENU_CHOICES = 8;
constexpr int REPLAY_VIEW_CHOICES = 5;

extern uint8_t* rplyshapes[REPLAY_SHAPES];
extern const menu_button_rect game_camera_buttons[REPLAY_CONTROLS];
// The highest control usable in camera modes 0..3.
extern const uint8_t game_camera_buttons_count[4];
extern const int16_t replay_zoom_button_top;
extern const int16_t replay_zoom_button_bottom;
extern const int16_t replay_pan_button_top;
extern const int16_t replay_pan_button_bottom;
extern const int16_t replay_pan_button_left;
extern const int16_t replay_pan_button_right;
extern const menu_button_rect replay_hidden_bar_camera_button;
extern const uint8_t replay_control_up_neighbor[REPLAY_CONTROLS];
extern const uint8_t replay_control_down_neighbor[REPLAY_CONTROLS];
extern const uint8_t replay_control_left_neighbor[REPLAY_CONTROLS];
extern const uint8_t replay_control_right_neighbor[REPLAY_CONTROLS];
extern uint8_t replay_selected_control;
extern uint8_t replay_control_active[REPLAY_CONTROLS];
extern const uint8_t replay_timeline_background_color;
extern const uint8_t replay_marker_color;

// What each video page shows of the bar; 255 (or -1) for not known.
struct replay_page_cache {
    uint8_t pressed[REPLAY_BUTTONS];
    uint8_t camera;
    uint8_t selection;
    int32_t time;
    int32_t current;
    int32_t target;
};
extern replay_page_cache replay_page_caches[VIDEO_PAGES];

// 0: locate the bar's shapes (only button 4 pressed); 1: draw the bar for
// (current, target) into the current target; 2: only button a pressed; 3: one
// input pass (its drawing goes to the screen).
void loop_game(int16_t mode, uint16_t a, uint16_t b);
// Draws what changed on the bar of the page (all of it when the page does not
// hold it yet) into the current drawing target.
void replay_controls_draw(uint16_t current, uint16_t target);
void replay_pause_menu();

// The disabled flags of the pause menu's eight choices, from the race as it is.
void replay_pause_menu_disabled(int16_t disabled[REPLAY_MENU_CHOICES]);
// One step of a held seek: the offset g (1/20 ticks) after d timer ticks,
// limited to limit ticks.
int32_t replay_seek_grow(int32_t g, uint32_t d, uint16_t limit);

void replay_viewer_reset();
