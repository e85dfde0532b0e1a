// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame's globals, the followed car, the camera modes, the material
// phase and the dirty-rectangle pages.
#include "render/frame_camera.h"

#include <cstring>

#include "render/frame_adaptive.h"
#include "render/line_draw.h"
#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/ground_query.h"
#include "simulation/player_tick.h"

const game_state* frame_state = &state;
uint8_t frame_uses_snapshot = 0;
const car_state* frame_ghost = nullptr;
const ghost_camera_record* frame_ghost_camera = nullptr;
custom_camera_setting custom_camera = {210, 80, 464};
int16_t camera_track_height_offset = 0;
uint8_t keenscan_enabled = 0;
uint8_t frame_adaptive_active = 0;
uint8_t detail_level = 0;
uint16_t video_uses_page_flipping = 0;
uint16_t frame_callback_count = 0;
uint16_t run_game_random = 0;

// Maps the low four bits of a tick to a material phase, each phase lasting four ticks over a
// 16-tick cycle; tick 22 gives 22 & 15 = 6, which is phase 1.
const uint8_t track_material_animation[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

rect frame_layer_rects[FRAME_LAYERS];
rect frame_rects_page0[FRAME_LAYERS];
rect frame_rects_page1[FRAME_LAYERS];
// The active page starts as page 0 and the alternate as page 1; frame_camera_reset restores this
// pairing.
rect* active_frame_rects = frame_rects_page0;
rect* alternate_frame_rects = frame_rects_page1;
const rect full_screen_rect = {0, 320, 0, 200};

visible_tile_list frame_visible_tiles;
frame_view frame_current_view;

namespace {

// Keeps the 10-bit part of an angle, 0..1023 for one turn.
constexpr uint16_t ANGLE_MASK = 1023;
constexpr int16_t IN_CAR_EYE_DROP = 6;
constexpr int16_t FORWARD_PROBE = 16384;
constexpr int16_t TRACKSIDE_LIFT = 90;
constexpr int16_t LOOK_AT_LIFT = 50;
constexpr int16_t WALL_CLEARANCE = 12;
constexpr uint16_t ROLL_FLAT_LOW = 2;
// A roll of 0, 1 or 1023 after masking is within one unit of level and is snapped to 0 at the end
// of frame_camera_for.
constexpr uint16_t ROLL_FLAT_HIGH = 1022;

// Car positions are 32-bit; the camera works in the 16-bit word that position_to_word gives, taken
// as signed.
int16_t word_of(int32_t pos) { return as_i16(position_to_word(pos)); }

}  // namespace

frame_followed_car frame_followed()
{
    // The player's car is followed, with no record, whenever followOpponentFlag is 0.
    frame_followed_car f{&frame_state->player, nullptr, 0, 0};
    if (followOpponentFlag == 0) return f;
    if (gameconfig.opponent_number != 0) {
        f.car = &frame_state->opponent;
        f.is_opponent = 1;
        return f;
    }
    f.is_ghost = 1;
    // In snapshot mode the car and record stored with the frame are used; otherwise the hooks are
    // asked. Either way the player's car stands in when there is no ghost car, and the record may
    // stay null.
    if (frame_uses_snapshot != 0) {
        f.car = frame_ghost != nullptr ? frame_ghost : &frame_state->player;
        f.record = frame_ghost_camera;
    } else {
        const car_state* ghost = render_hooks.ghost_car_state();
        f.car = ghost != nullptr ? ghost : &frame_state->player;
        f.record = render_hooks.ghost_camera_state();
    }
    return f;
}

frame_camera frame_camera_for(const frame_followed_car& followed)
{
    const car_state* car = followed.car;
    const int16_t car_x = word_of(car->pos_x), car_y = word_of(car->pos_y), car_z = word_of(car->pos_z);
    frame_camera cam{};
    cam.up_sign = 1;
    // The eye is placed car_height - 6 up the car's own vertical axis: that offset is turned by
    // the rotation of the negated roll, pitch and yaw and added to the car's position.
    if (cameramode == CAMERA_IN_CAR) {
        const car_spec* spec = &simd_player;
        // The ghost's car data replaces the player's only when a ghost record is in use and the
        // hook returns non-null.
        if (followed.record != nullptr) {
            const car_spec* ghost = render_hooks.ghost_car_simd();
            if (ghost != nullptr) spec = ghost;
        }
        const vector3 eye = {0, as_i16(spec->car_height - IN_CAR_EYE_DROP), 0};
        const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
        vector3 turned;
        mat_mul_vector(&eye, &m, &turned);
        cam.x = as_i16(car_x + turned.x);
        cam.y = as_i16(car_y + turned.y);
        cam.z = as_i16(car_z + turned.z);
        cam.pitch = as_u16(car->pitch) & ANGLE_MASK;
        cam.heading = as_u16(car->yaw) & ANGLE_MASK;
        cam.roll = as_u16(car->roll) & ANGLE_MASK;
    } else {
        if (cameramode == CAMERA_CHASE) {
            // A ghost with a record takes its chase position from the record instead of from the
            // state.
            const int16_t* p = followed.is_opponent ? frame_state->opponent_camera : frame_state->player_camera;
            if (followed.is_ghost && followed.record != nullptr) p = followed.record->chase;
            cam.x = p[0];
            cam.y = p[1];
            cam.z = p[2];
        } else if (cameramode == CAMERA_CUSTOM) {
            // The car's forward direction gives a heading a; the camera then orbits at
            // custom_camera.distance, tilted by the elevation and turned by a minus
            // heading_offset. With the defaults {210, 80, 464}, it sits 210 units away at an
            // elevation of 80 of 1024 units.
            const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
            const vector3 probe = {0, 0, FORWARD_PROBE};
            vector3 forward;
            mat_mul_vector(&probe, &m, &forward);
            const int16_t a = polarAngle(forward.x, forward.z);
            const matrix3 orbit = *mat_rot_zxy(0, as_u16(-custom_camera.elevation),
                                               as_u16(a - custom_camera.heading_offset), 0);
            const vector3 back = {0, 0, custom_camera.distance};
            vector3 offset;
            mat_mul_vector(&back, &orbit, &offset);
            cam.x = as_i16(car_x + offset.x);
            cam.y = as_i16(car_y + offset.y);
            cam.z = as_i16(car_z + offset.z);
        } else {
            uint16_t k;
            if (followed.is_ghost && followed.record != nullptr) k = followed.record->trackside_index;
            else k = frame_state->trackside_camera_index[followed.is_opponent ? 1 : 0];
            // Mend: the index comes from a state image or a ghost record; one
            // past the camera table reads camera 0.
            if (k >= TRACKSIDE_CAMERAS_MAX) k = 0;
            // The table holds three i16 values per camera, so camera k = 2 reads x, y and z from
            // entries 6, 7 and 8; y is raised by the height offset plus 90.
            cam.x = trakdata_get_i16(trackside_camera_positions, 3 * k);
            cam.y = as_i16(trakdata_get_i16(trackside_camera_positions, 3 * k + 1) + camera_track_height_offset +
                           TRACKSIDE_LIFT);
            cam.z = trakdata_get_i16(trackside_camera_positions, 3 * k + 2);
        }
        // Look at the car from above the ground and off the walls.
        const vector3 at = {cam.x, cam.y, cam.z};
        // The camera point goes to the ground query before terrainHeight and planindex are read
        // below; the clamp keeps the camera no lower than the terrain.
        build_track_object(&at, &at);
        if (cam.y < terrainHeight) cam.y = terrainHeight;
        if (track_wall_collision_enabled != 0) {
            const int16_t d = plane_signed_distance(planindex, cam.x, cam.y, cam.z);
            // The shortfall, for d = 5 that is 12 - 5 = 7 units, becomes an upward travel with
            // every wheel and car angle at zero. transform_wheel_travel_to_world turns it into
            // world units, and the result is added to the camera.
            if (d < WALL_CLEARANCE) {
                // These are the simulation's own result globals; the frame
                // leaves them changed, as the DOS program did.
                wheel_forward_travel = vector3{0, as_i16(WALL_CLEARANCE - d), 0};
                planindex_copy = planindex;
                wheel_heading_offset = 0;
                car_initial_pitch = 0;
                car_initial_roll = 0;
                car_initial_yaw = 0;
                transform_wheel_travel_to_world();
                cam.x = as_i16(cam.x + wheel_world_travel.x);
                cam.y = as_i16(cam.y + wheel_world_travel.y);
                cam.z = as_i16(cam.z + wheel_world_travel.z);
            }
        }
        // The heading points from the camera to the car; the pitch aims at a point 50 units above
        // the car, over the horizontal distance between them.
        const int16_t dx = as_i16(car_x - cam.x), dz = as_i16(car_z - cam.z);
        cam.heading = as_u16(-polarAngle(dx, dz)) & ANGLE_MASK;
        cam.pitch = as_u16(polarAngle(as_i16(car_y - cam.y + LOOK_AT_LIFT), as_i16(polarRadius2D(dx, dz)))) & ANGLE_MASK;
        cam.roll = 0;
    }
    if (cam.roll < ROLL_FLAT_LOW || cam.roll > ROLL_FLAT_HIGH) cam.roll = 0;
    return cam;
}

uint8_t frame_material_phase()
{
    // Uses the state's tick, or frame_callback_count while that tick is 0.
    const uint16_t tick = frame_state->frame != 0 ? frame_state->frame : frame_callback_count;
    return track_material_animation[tick & 15];
}

void frame_keenscan_reset()
{
    // Keeps the current preset and clears the level, counters and grid.
    frame_adaptive_restart(&frame_adaptive);
    frame_adaptive_active = 0;
}

void init_rect_arrays()
{
    // Works only when slow_video_mgmt_copy is set; both pages then start with the whole screen in
    // layer 0 and every other layer empty.
    if (slow_video_mgmt_copy == 0) return;
    for (rect* page : {frame_rects_page0, frame_rects_page1}) {
        page[0] = full_screen_rect;
        for (int i = 1; i < FRAME_LAYERS; ++i) page[i] = empty_rect;
    }
}

void frame_camera_reset()
{
    frame_state = &state;
    frame_uses_snapshot = 0;
    frame_ghost = nullptr;
    frame_ghost_camera = nullptr;
    custom_camera = {210, 80, 464};
    camera_track_height_offset = 0;
    keenscan_enabled = 0;
    frame_adaptive_active = 0;
    detail_level = 0;
    video_uses_page_flipping = 0;
    frame_callback_count = 0;
    run_game_random = 0;
    // Unlike init_rect_arrays, this zeroes every layer of all three arrays.
    for (int i = 0; i < FRAME_LAYERS; ++i) {
        frame_layer_rects[i] = rect{};
        frame_rects_page0[i] = rect{};
        frame_rects_page1[i] = rect{};
    }
    active_frame_rects = frame_rects_page0;
    alternate_frame_rects = frame_rects_page1;
    std::memset(&frame_visible_tiles, 0, sizeof frame_visible_tiles);
    frame_current_view = frame_view{};
}
