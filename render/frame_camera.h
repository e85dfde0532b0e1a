// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame's globals and its camera: a picture's inputs, the followed
// car, the four camera modes, the material phase and the dirty-rectangle
// pages. The frame itself is composed in render/race_frame.
#pragma once

#include <cstdint>

#include "render/render_hooks.h"
#include "render/visible_tiles.h"
#include "runtime/fixed_math.h"
#include "runtime/rect.h"

struct game_state;
struct car_state;
struct car_spec;

constexpr int FRAME_LAYERS = 15;
constexpr uint8_t CAMERA_IN_CAR = 0;
constexpr uint8_t CAMERA_CHASE = 1;
constexpr uint8_t CAMERA_CUSTOM = 2;
constexpr uint8_t CAMERA_TRACKSIDE = 3;

// Dirty-rectangle layers of the race view.
constexpr int FRAME_LAYER_TEXTS = 0;
constexpr int FRAME_LAYER_GROUND = 1;
constexpr int FRAME_LAYER_OBJECTS = 2;
constexpr int FRAME_LAYER_PLAYER_CAR = 3;
constexpr int FRAME_LAYER_OTHER_CAR = 4;
constexpr int FRAME_LAYER_SKY = 5;
constexpr int FRAME_LAYER_CLOCK = 6;
constexpr int FRAME_LAYER_CLOUDS = 7;

struct custom_camera_setting {
    int16_t distance;
    int16_t elevation;       // 1024 units per turn
    int16_t heading_offset;
};

// The camera of one picture.
struct frame_camera {
    int16_t x, y, z;         // world units
    uint16_t roll, pitch, heading;  // 10-bit angles as given to the camera selection
    int16_t up_sign;         // +1, or -1 when the view is upside down
};

// The car the camera follows and the ghost camera record in use (or none).
struct frame_followed_car {
    const car_state* car;
    const ghost_camera_record* record;
    uint8_t is_opponent;  // the opponent's car is followed
    uint8_t is_ghost;     // the ghost is followed
};

// What the stages up to the queue leave for the drawing of the frame.
struct frame_view {
    frame_camera camera;
    uint16_t camera_heading;     // the heading the camera selection returned
    matrix3 roll_pitch;          // mat_rot_zxy(roll, pitch, 0, 1), for the clouds and the sky
    uint8_t material_phase;
    uint8_t base_flags;          // 8 in dirty-rectangle mode, else 0
    frame_followed_car followed;
};

// Inputs of a race picture.
extern const game_state* frame_state;
extern uint8_t frame_uses_snapshot;
extern const car_state* frame_ghost;
extern const ghost_camera_record* frame_ghost_camera;
extern custom_camera_setting custom_camera;
extern int16_t camera_track_height_offset;
extern uint8_t keenscan_enabled;
extern uint8_t frame_adaptive_active;
extern uint8_t detail_level;
extern uint16_t video_uses_page_flipping;
// Input ticks released since the frame callback was set (written by the race loop).
extern uint16_t frame_callback_count;
// A random heading offset of the clouds, drawn once per race (written by the race loop).
extern uint16_t run_game_random;

extern const uint8_t track_material_animation[16];

// Dirty-rectangle pages.
extern rect frame_layer_rects[FRAME_LAYERS];
extern rect frame_rects_page0[FRAME_LAYERS];
extern rect frame_rects_page1[FRAME_LAYERS];
extern rect* active_frame_rects;
extern rect* alternate_frame_rects;
extern const rect full_screen_rect;

// The list and view of the picture being drawn.
extern visible_tile_list frame_visible_tiles;
extern frame_view frame_current_view;

void frame_keenscan_reset();
void init_rect_arrays();

// The followed car of frame_state (with the ghost hooks where the ghost is followed).
frame_followed_car frame_followed();
// The camera for the current camera mode; the look-at modes query the ground
// and may change the simulation's wheel-travel result globals.
frame_camera frame_camera_for(const frame_followed_car& followed);
// The material phase of frame_state's tick.
uint8_t frame_material_phase();

void frame_camera_reset();
