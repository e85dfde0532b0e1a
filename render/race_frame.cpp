// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame's stages in order, and the snapshot variant that saves and
// restores what the frame changes of the simulation's globals.
#include "render/race_frame.h"

#include <cstring>

#include "render/frame_adaptive.h"
#include "render/frame_scene.h"
#include "render/frame_scene_cars.h"
#include "render/frame_scene_tiles.h"
#include "render/line_draw.h"
#include "render/polyinfo_queue.h"
#include "render/race_frame_draw.h"
#include "render/raster_2d.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/ground_query.h"
#include "simulation/player_tick.h"


namespace {
constexpr int16_t UP_PROBE = 1000;
constexpr int LEGACY_RESIDUE_SAVED_WORDS = 13;  // the first 26 bytes
// The snapshot's copies of the state, the ghost car and its camera that the
// frame draws from.
game_state snapshot_copy;
car_state snapshot_ghost_copy;
ghost_camera_record snapshot_camera_copy;

}  // namespace

void frame_draw_queue_only(uint16_t page, const rect* view)
{
    (void)page;
    sprite_set_target_clip_bounds(0, 320, view->top, view->bottom);
    shape3d_render_queued_primitives();
    polyinfo_set_keenscan(0);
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

    // Stage 7: the ground plane and the cars' shadows of the high-resolution
    // scene (the ghost casts none), the cars' places and the tiles, then the
    // debris the adaptive detail left out of the tiles.
    if (keenscan_enabled != 0) {
        render_hooks.shape3d_hires_ground_begin(v.camera.x, v.camera.y, v.camera.z);
        render_hooks.shape3d_hires_shadows_begin(v.camera.x, v.camera.y, v.camera.z);
        frame_add_car_shadow(&frame_state->player, &simd_player, &v.camera, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2]);
        if (gameconfig.opponent_number != 0)
            frame_add_car_shadow(&frame_state->opponent, &simd_opponent, &v.camera,
                                 &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2]);
    }
    frame_place_cars(&frame_visible_tiles, frame_car_slots);
    const int16_t queue_full =
        frame_draw_tiles(&frame_visible_tiles, &v.camera, frame_car_slots, base_flags, v.material_phase);
    if (queue_full == 0 && frame_adaptive_active != 0 && frame_state->particles_alive != 0)
        frame_draw_adaptive_debris(&v.camera, frame_car_slots, base_flags);
}

void update_frame(uint16_t page, const rect* view)
{
    update_frame_queue(page, view);
    update_frame_draw(page, view);
}

void update_frame_snapshot(uint16_t page, const rect* view, const game_state* image, const car_state* ghost,
                           const ghost_camera_record* ghost_camera)
{
    update_frame_snapshot_drawn_by(page, view, image, ghost, ghost_camera, update_frame_draw);
}

void update_frame_snapshot_drawn_by(uint16_t page, const rect* view, const game_state* image, const car_state* ghost,
                                    const ghost_camera_record* ghost_camera, frame_draw_stage_fn draw)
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

    game_state& copy = snapshot_copy;
    copy = *image;
    copy.player.crash_state = state.player.crash_state;
    copy.opponent.crash_state = state.opponent.crash_state;
    copy.pEndFrame = state.pEndFrame;
    car_state& ghost_copy = snapshot_ghost_copy;
    const car_state* ghost_ptr = nullptr;
    if (ghost != nullptr) {
        ghost_copy = *ghost;
        const car_state* live = render_hooks.ghost_car_state();
        ghost_copy.crash_state = live != nullptr ? live->crash_state : 0;
        ghost_ptr = &ghost_copy;
    }
    ghost_camera_record& camera_copy = snapshot_camera_copy;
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
    update_frame_queue(page, view);
    draw(page, view);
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

void race_frame_reset()
{
    // Byte by byte, so the padding is as at program start too.
    std::memset(&snapshot_copy, 0, sizeof snapshot_copy);
    std::memset(&snapshot_ghost_copy, 0, sizeof snapshot_ghost_copy);
    std::memset(&snapshot_camera_copy, 0, sizeof snapshot_camera_copy);
}
