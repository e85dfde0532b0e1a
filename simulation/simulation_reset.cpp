// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every simulation global. A global added to a
// simulation module gets its line here.
#include "simulation/simulation_reset.h"

#include <cstring>

#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/collision.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/grip.h"
#include "simulation/ground_query_state.h"
#include "simulation/owoot_road.h"
#include "simulation/owoot_rule.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/track_file.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

// Clears every byte. T is deduced through the reference, so for an array sizeof covers the whole
// array rather than a pointer. It is used for values whose starting state is all-zero bytes.
template <typename T> void zero(T& value) { std::memset(&value, 0, sizeof value); }

// Covers the race state, the configuration copies, the timing values and the track and replay
// pointers. The pointers are only set to null; whatever they pointed at is not released here.
void reset_game_state()
{
    zero(state);
    zero(gameconfig);
    zero(gameconfigcopy);
    // These are the only nonzero starting values in this group; every other entry here is zero or
    // null.
    framespersec = 20;
    checkpoint_frame_interval = 600;
    timer_ticks_per_frame = 5;
    steerWhlRespTable_ptr = nullptr;
    frame_callback_countdown = 0;
    slow_replay_countdown = 0;
    elapsed_time1 = 0;
    elapsed_time2 = 0;
    race_exit_request = 0;
    race_start_sequence_state = 0;
    start_flag_animation = 0;
    is_in_replay = 0;
    replay_recording_flags = 0;
    cvxptr = nullptr;
    trakdata_ptr = nullptr;
    track_primary_route_links = nullptr;
    track_alternate_route_links = nullptr;
    opponent_route_track_indices = nullptr;
    player_aero_resistance_table = nullptr;
    opponent_aero_resistance_table = nullptr;
    reserved_trackside_camera_words = nullptr;
    trackside_camera_ground_heights = nullptr;
    roadside_sign_headings = nullptr;
    trackside_camera_positions = nullptr;
    roadside_sign_positions = nullptr;
    track_highscore_table = nullptr;
    sprite_background_state_stack = nullptr;
    replay_header_buffer = nullptr;
    track_element_map = nullptr;
    track_terrain_map = nullptr;
    replay_input_buffer = nullptr;
    track_route_element_ids = nullptr;
    track_route_traversal_flags = nullptr;
    roadside_sign_indices_by_tile = nullptr;
    track_and_directory_backup = nullptr;
    track_route_columns = nullptr;
    track_route_rows = nullptr;
    roadside_sign_shape_indices = nullptr;
    zero(track_column_positions);
    zero(terrainpos);
    zero(track_column_centers);
    zero(terraincenterpos);
    zero(track_row_positions);
    zero(track_row_centers);
    zero(trackrows);
    zero(terrainrows);
    game_replay_mode = 0;
    cameramode = 0;
    followOpponentFlag = 0;
}

void reset_cars()
{
    zero(simd_player);
    zero(simd_opponent);
    zero(gnam_string);
    zero(gsna_string);
    zero(opponent_highscore_name);
    zero(oppnentSped);
    zero(opponent_resource_name);

    car_initial_yaw = 0;
    car_initial_pitch = 0;
    car_initial_roll = 0;
    zero(car_to_world_rotation);
    zero(wheel_forward_travel);
    zero(wheel_world_travel);
    wheel_heading_offset = 0;
    planindex_copy = 0;
    zero(wheel_heading_rotation);
    // The heading caches are marked HEADING_CACHE_EMPTY, not 0, alongside zeroing their rotations,
    // so the zeroed rotation is not taken as the cached one for heading 0.
    cached_wheel_heading = HEADING_CACHE_EMPTY;
    zero(plane_heading_rotation);
    cached_plane_heading = HEADING_CACHE_EMPTY;
    car_working_x = 0;
    car_working_y = 0;
    car_working_z = 0;
    car_working_yaw = 0;
    car_working_pitch = 0;
    car_working_roll = 0;
    nextPosAndNormalIP = 0;
    legacy_render_player_headings_active = 0;

    zero(legacy_execution_residue);
    show_penalty_counter = 0;
    penalty_time = 0;

    // The gState_* results mirror is cleared unconditionally; result_mirror_off only governs
    // whether a race end writes to it.
    gState_travDist = 0;
    gState_frame = 0;
    gState_total_finish_time = 0;
    gState_opponent_finish_time = 0;
    gState_pEndFrame = 0;
    gState_oEndFrame = 0;
    gState_penalty = 0;
    gState_impactSpeed = 0;
    gState_topSpeed = 0;
    gState_jumpCount = 0;
    update_crash_state_observer = nullptr;
}

// Covers the track counters, the decoded planes and walls, the catalogue pointer and the
// ground-query outputs that the track-object handlers write.
void reset_track()
{
    track_angle = 0;
    start_finish_column = 0;
    start_finish_row = 0;
    hillFlag = 0;
    track_pieces_counter = 0;
    roadside_sign_count = 0;
    trackside_camera_count = 0;
    track_validation_column = 0;
    track_validation_row = 0;

    zero(decoded_planes);
    // decoded_planes is zeroed before the plane pointers are aimed at it, so planptr and
    // current_planptr start on a zeroed plane rather than null; wallptr, by contrast, starts null.
    planptr = decoded_planes;
    zero(decoded_walls);
    wallptr = nullptr;
    gameresptr = nullptr;
    replay_overflow_acknowledged_word = 0;
    // Undoes any catalogue a test installed through track_catalogue_ptr.
    track_catalogue_ptr = &track_catalogue_generated;

    planindex = 0;
    current_planptr = decoded_planes;
    current_surf_type = 0;
    terrainHeight = 0;
    elem_xCenter = 0;
    elem_zCenter = 0;
    track_wall_collision_enabled = 0;
    wallindex = 0;
    wallHeight = 0;
    elRdWallRelated = 0;
    wallStartX = 0;
    wallStartZ = 0;
    wallOrientation = 0;
}

} // namespace

// Resets game state, cars and track, then the rule switches, the module scratch buffers and, last,
// the hook table. No command line is read here.
void simulation_reset()
{
    reset_game_state();
    reset_cars();
    reset_track();
    // The rule switches: the DOS program's rules, OWOOT off.
    powergear_bug_enabled = 1;
    // This switch, powergear_bug_enabled and left_corner_bias_enabled get 1, the value
    // rule_switch_from_args returns when no argument names the switch.
    legacy_collision_enabled = 1;
    left_corner_bias_enabled = 1;
    owoot_enabled = 0;
    zero(wheel_controls);
    owoot_road_surface_ptr = &owoot_road_surface_builtin;
    zero(replay_filename);
    // Each module's scratch reset clears private buffers that the globals above cannot reach, such
    // as track_file_read's scratch map.
    car_data_scratch_reset();
    grip_scratch_reset();
    replay_file_scratch_reset();
    track_file_scratch_reset();
    // Drops any hooks the game installed and puts the default table back.
    simulation_hooks_reset();
}
