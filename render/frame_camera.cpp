// The race frame's entry: the inputs of a picture, the followed car, the
// camera modes, the camera matrix and octant, the visible tiles, the stages
// that fill the queue, the snapshot variant and the dirty-rectangle pages.
#include "render/frame_camera.h"

#include <cstring>

#include "render/frame_adaptive.h"
#include "render/frame_scene.h"
#include "render/line_draw.h"
#include "render/race_frame_draw.h"
#include "render/polyinfo_queue.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/raster_2d.h"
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

const uint8_t track_material_animation[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

rect frame_layer_rects[FRAME_LAYERS];
rect frame_rects_page0[FRAME_LAYERS];
rect frame_rects_page1[FRAME_LAYERS];
rect* active_frame_rects = frame_rects_page0;
rect* alternate_frame_rects = frame_rects_page1;
const rect full_screen_rect = {0, 320, 0, 200};

visible_tile_list frame_visible_tiles;
frame_view frame_current_view;
frame_draw_stage_fn update_frame_draw_stage = update_frame_draw;

namespace {

constexpr uint16_t ANGLE_MASK = 1023;
constexpr int16_t IN_CAR_EYE_DROP = 6;
constexpr int16_t FORWARD_PROBE = 16384;
constexpr int16_t TRACKSIDE_LIFT = 90;
constexpr int16_t LOOK_AT_LIFT = 50;
constexpr int16_t WALL_CLEARANCE = 12;
constexpr int16_t UP_PROBE = 1000;
constexpr uint16_t ROLL_FLAT_LOW = 2;
constexpr uint16_t ROLL_FLAT_HIGH = 1022;
constexpr int LEGACY_RESIDUE_SAVED_WORDS = 13;  // the first 26 bytes

int16_t word_of(int32_t pos) { return as_i16(position_to_word(pos)); }

}  // namespace

void frame_draw_queue_only(uint16_t page, const rect* view)
{
    (void)page;
    sprite_set_target_clip_bounds(0, 320, view->top, view->bottom);
    shape3d_render_queued_primitives();
    polyinfo_set_keenscan(0);
}

frame_followed_car frame_followed()
{
    frame_followed_car f{&frame_state->player, nullptr, 0, 0};
    if (followOpponentFlag == 0) return f;
    if (gameconfig.opponent_number != 0) {
        f.car = &frame_state->opponent;
        f.is_opponent = 1;
        return f;
    }
    f.is_ghost = 1;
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
    if (cameramode == CAMERA_IN_CAR) {
        const car_spec* spec = &simd_player;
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
            const int16_t* p = followed.is_opponent ? frame_state->opponent_camera : frame_state->player_camera;
            if (followed.is_ghost && followed.record != nullptr) p = followed.record->chase;
            cam.x = p[0];
            cam.y = p[1];
            cam.z = p[2];
        } else if (cameramode == CAMERA_CUSTOM) {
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
            cam.x = trakdata_get_i16(trackside_camera_positions, 3 * k);
            cam.y = as_i16(trakdata_get_i16(trackside_camera_positions, 3 * k + 1) + camera_track_height_offset +
                           TRACKSIDE_LIFT);
            cam.z = trakdata_get_i16(trackside_camera_positions, 3 * k + 2);
        }
        // Look at the car from above the ground and off the walls.
        const vector3 at = {cam.x, cam.y, cam.z};
        build_track_object(&at, &at);
        if (cam.y < terrainHeight) cam.y = terrainHeight;
        if (track_wall_collision_enabled != 0) {
            const int16_t d = plane_signed_distance(planindex, cam.x, cam.y, cam.z);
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
    const uint16_t tick = frame_state->frame != 0 ? frame_state->frame : frame_callback_count;
    return track_material_animation[tick & 15];
}

void update_frame_queue(uint16_t page, const rect* view)
{
    // Stage 1: the queue's mode, and whether the adaptive detail controller
    // decides per tile: only for the interpolated pictures of the
    // high-resolution mode below its finest level.
    polyinfo_set_keenscan(keenscan_enabled);
    if (keenscan_enabled == 0) {
        frame_adaptive_restart(&frame_adaptive);
        frame_adaptive_active = 0;
    } else {
        frame_adaptive_active = frame_uses_snapshot != 0 && frame_adaptive.level != 0 ? 1 : 0;
    }

    // Stage 2: the dirty-rectangle pages.
    if (video_uses_page_flipping != 0 && page != 0) {
        active_frame_rects = frame_rects_page1;
        alternate_frame_rects = frame_rects_page0;
    } else {
        active_frame_rects = frame_rects_page0;
        alternate_frame_rects = frame_rects_page1;
    }
    uint8_t base_flags = 0;
    if (slow_video_mgmt_copy != 0) {
        for (rect& r : frame_layer_rects) r = empty_rect;
        base_flags = SHAPE_FLAG_GROW_RECT;
    }

    // Stage 3: the followed car and the camera.
    frame_view& v = frame_current_view;
    v.followed = frame_followed();
    v.camera = frame_camera_for(v.followed);
    v.base_flags = base_flags;

    // Stage 4: the material phase, the camera matrix and the octant.
    v.material_phase = frame_material_phase();
    v.camera_heading = select_cliprect_rotate(v.camera.roll, v.camera.pitch, v.camera.heading, view, 0);
    v.roll_pitch = *mat_rot_zxy(v.camera.roll, v.camera.pitch, 0, 1);
    const vector3 ahead = {0, 0, UP_PROBE};
    vector3 turned;
    mat_mul_vector(&ahead, &v.roll_pitch, &turned);
    v.camera.up_sign = turned.z > 0 ? 1 : -1;
    const uint16_t octant = (v.camera_heading >> 7) & 7;

    // Stage 5: the clouds.
    if (detail_level == 0) frame_add_clouds(&v.camera, v.camera_heading, &v.roll_pitch, base_flags);

    // Stage 6: the visible tiles: the look-ahead pattern, or the whole grid
    // in the high-resolution mode.
    if (keenscan_enabled != 0)
        visible_tiles_build_full_grid(&frame_visible_tiles, v.camera.x, v.camera.z, v.camera_heading,
                                      frame_state->player.pos_x, frame_state->player.pos_z, detail_level,
                                      frame_adaptive_active != 0 ? &frame_adaptive : nullptr);
    else
        visible_tiles_build(&frame_visible_tiles, v.camera.x, v.camera.z, octant, frame_state->player.pos_x,
                            frame_state->player.pos_z, detail_level);

    // Stage 7: the cars' places and the tiles, then the debris the adaptive
    // detail left out of the tiles. Seam: the ground plane and the car
    // shadows of the high-resolution renderer come before the tiles.
    frame_place_cars(&frame_visible_tiles, frame_car_slots);
    const int16_t queue_full =
        frame_draw_tiles(&frame_visible_tiles, &v.camera, frame_car_slots, base_flags, v.material_phase);
    if (queue_full == 0 && frame_adaptive_active != 0 && frame_state->particles_alive != 0)
        frame_draw_adaptive_debris(&v.camera, frame_car_slots, base_flags);
}

void update_frame(uint16_t page, const rect* view)
{
    update_frame_queue(page, view);
    update_frame_draw_stage(page, view);
}

void update_frame_snapshot(uint16_t page, const rect* view, const game_state* image, const car_state* ghost,
                           const ghost_camera_record* ghost_camera)
{
    track_collision_state ground;
    track_collision_capture(&ground);
    const int16_t saved_planindex_copy = planindex_copy;
    const vector3 saved_forward = wheel_forward_travel;
    const vector3 saved_world = wheel_world_travel;
    const uint16_t saved_heading_offset = wheel_heading_offset;
    const int16_t saved_pitch = car_initial_pitch, saved_roll = car_initial_roll, saved_yaw = car_initial_yaw;
    int16_t saved_residue[LEGACY_RESIDUE_SAVED_WORDS];
    std::memcpy(saved_residue, legacy_execution_residue, sizeof saved_residue);
    const int16_t saved_headings_active = legacy_render_player_headings_active;

    static game_state copy;
    copy = *image;
    copy.player.crash_state = state.player.crash_state;
    copy.opponent.crash_state = state.opponent.crash_state;
    copy.pEndFrame = state.pEndFrame;
    static car_state ghost_copy;
    const car_state* ghost_ptr = nullptr;
    if (ghost != nullptr) {
        ghost_copy = *ghost;
        const car_state* live = render_hooks.ghost_car_state();
        ghost_copy.crash_state = live != nullptr ? live->crash_state : 0;
        ghost_ptr = &ghost_copy;
    }
    static ghost_camera_record camera_copy;
    const ghost_camera_record* camera_ptr = nullptr;
    if (ghost_camera != nullptr) {
        camera_copy = *ghost_camera;
        const ghost_camera_record* live = render_hooks.ghost_camera_state();
        if (live != nullptr) {
            camera_copy.tick = live->tick;
            camera_copy.end_tick = live->end_tick;
        }
        camera_ptr = &camera_copy;
    }

    frame_state = &copy;
    frame_ghost = ghost_ptr;
    frame_ghost_camera = camera_ptr;
    frame_uses_snapshot = 1;
    update_frame(page, view);
    frame_state = &state;
    frame_uses_snapshot = 0;
    frame_ghost = nullptr;
    frame_ghost_camera = nullptr;

    track_collision_restore(&ground);
    planindex_copy = saved_planindex_copy;
    wheel_forward_travel = saved_forward;
    wheel_world_travel = saved_world;
    wheel_heading_offset = saved_heading_offset;
    car_initial_pitch = saved_pitch;
    car_initial_roll = saved_roll;
    car_initial_yaw = saved_yaw;
    std::memcpy(legacy_execution_residue, saved_residue, sizeof saved_residue);
    legacy_render_player_headings_active = saved_headings_active;
}

void frame_keenscan_reset()
{
    frame_adaptive_restart(&frame_adaptive);
    frame_adaptive_active = 0;
}

void init_rect_arrays()
{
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
    for (int i = 0; i < FRAME_LAYERS; ++i) {
        frame_layer_rects[i] = rect{};
        frame_rects_page0[i] = rect{};
        frame_rects_page1[i] = rect{};
    }
    active_frame_rects = frame_rects_page0;
    alternate_frame_rects = frame_rects_page1;
    std::memset(&frame_visible_tiles, 0, sizeof frame_visible_tiles);
    frame_current_view = frame_view{};
    update_frame_draw_stage = update_frame_draw;
}
