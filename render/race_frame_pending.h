// Temporary declarations of what the race frame's drawing stage and the
// frame-dump tool use from the race frame's cameras, pages and 3D queue,
// being written on another branch, with the names and types it gives them.
// This pair goes away when that branch arrives.
#pragma once

#include <cstdint>

#include "render/race_view_pending.h"
#include "runtime/fixed_math.h"
#include "runtime/rect.h"

struct game_state;
struct car_state;

constexpr int FRAME_LAYERS = 15;
constexpr int FRAME_LAYER_GROUND = 1;
constexpr int FRAME_LAYER_OBJECTS = 2;
constexpr int FRAME_LAYER_PLAYER_CAR = 3;
constexpr int FRAME_LAYER_OTHER_CAR = 4;
constexpr int FRAME_LAYER_CLOCK = 6;
constexpr int FRAME_LAYER_CLOUDS = 7;

struct ghost_camera_record {
    int16_t chase[3];
    int16_t previous[3];
    uint16_t trackside_index;
    uint16_t tick;
    int16_t end_tick;
};

struct frame_camera {
    int16_t x, y, z;
    uint16_t roll, pitch, heading;
    int16_t up_sign;
};

struct frame_followed_car {
    const car_state* car;
    const ghost_camera_record* record;
    uint8_t is_opponent;
    uint8_t is_ghost;
};

struct frame_view {
    frame_camera camera;
    uint16_t camera_heading;
    matrix3 roll_pitch;
    uint8_t material_phase;
    uint8_t base_flags;
    frame_followed_car followed;
};

struct frame_car_slot {
    uint8_t column;
    uint8_t row;
    int16_t depth_bias;
    rect crash_rect;
    uint8_t drawn_while_crashed;
};

extern const game_state* frame_state;
extern uint16_t run_game_random;
extern const rect full_screen_rect;
extern frame_view frame_current_view;
extern frame_car_slot frame_car_slots[2];

void update_frame(uint16_t page, const rect* view);

// Program-start values of the stand-ins.
void race_frame_pending_reset();
