// Temporary declarations of what the race frame's drawing stage and the
// frame-dump tool use from modules being written on other branches (the
// race frame's cameras, pages and 3D queue; the sky, overlays and race
// assets), with the names and types those branches give them. This pair goes
// away when those modules arrive.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "runtime/rect.h"

struct game_state;
struct car_state;

// --- the race frame: cameras, pages, cars ------------------------------------
constexpr int FRAME_LAYERS = 15;
constexpr int FRAME_LAYER_TEXTS = 0;
constexpr int FRAME_LAYER_GROUND = 1;
constexpr int FRAME_LAYER_OBJECTS = 2;
constexpr int FRAME_LAYER_PLAYER_CAR = 3;
constexpr int FRAME_LAYER_OTHER_CAR = 4;
constexpr int FRAME_LAYER_SKY = 5;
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
extern uint8_t keenscan_enabled;
extern uint8_t detail_level;
extern uint16_t video_uses_page_flipping;
extern uint16_t run_game_random;
extern rect frame_layer_rects[FRAME_LAYERS];
extern rect frame_rects_page0[FRAME_LAYERS];
extern rect frame_rects_page1[FRAME_LAYERS];
extern rect* active_frame_rects;
extern rect* alternate_frame_rects;
extern const rect full_screen_rect;
extern frame_view frame_current_view;
extern frame_car_slot frame_car_slots[2];

void update_frame(uint16_t page, const rect* view);
void init_rect_arrays();

// --- sky and overlays -----------------------------------------------------
int16_t skybox_render(uint16_t page, const rect* view, int16_t up_sign, const matrix3* roll_pitch, uint16_t roll,
                      uint16_t heading, int16_t camera_y);
rect init_crak(int16_t ticks, int16_t view_top, int16_t view_height);
rect do_sinking(int16_t ticks, int16_t view_top, int16_t view_height);
rect draw_ingame_text();

// --- race assets and shell values the frame reads ----------------------------
extern uint16_t slow_video_mgmt;
extern uint8_t* sdgame2shapes[5];
extern uint16_t sdgame2_widths[3];
extern uint8_t* fontledresptr;
extern uint8_t* fontdefptr;
extern uint8_t* fontnptr;
extern uint8_t* mainresptr;
extern uint16_t dialog_fnt_colour;
constexpr int RESID_BUFFER_CHARS = 128;
extern char resID_buffer[RESID_BUFFER_CHARS];
extern int16_t roofbmpheight;

// Program-start values of the stand-ins.
void race_frame_pending_reset();
