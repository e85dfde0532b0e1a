// SPDX-License-Identifier: GPL-2.0-or-later
// Ghost racing: a replay chosen as the ghost is copied into a temporary file
// of the working directory, its car's pose of every tick is simulated once per
// race into that file and read back tick by tick while the player races it;
// the queries the race frame, the race loop and the engine sounds ask.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "render/render_hooks.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

// One pose record of the temporary file: the ghost car's state after a tick
// (208 bytes), then its camera record (18 bytes), little-endian.
constexpr int GHOST_POSE_SIZE = 226;
constexpr int GHOST_POSE_CAMERA_OFS = 208;
static_assert(GHOST_POSE_CAMERA_OFS == CAR_STATE_SIZE && GHOST_POSE_SIZE == CAR_STATE_SIZE + GHOST_CAMERA_RECORD_SIZE,
              "a pose is a car state and a camera record");
// The temporary files "GH000000.TMP" .. "GH999999.TMP".
constexpr uint32_t GHOST_TEMP_NAMES = 1000000;
constexpr int GHOST_TEMP_NAME_CHARS = 13;
// The replay's inputs are copied, and the track compared, in pieces of this size.
constexpr uint16_t GHOST_COPY_PIECE = 256;

struct ghost_pose_record {
    car_state car;
    ghost_camera_record camera;
};

// Two poses kept for the pictures drawn between ticks, with their ghost ticks.
struct ghost_render_cache_state {
    ghost_pose_record a, b;
    int16_t tick_a, tick_b;
    uint8_t valid;
};

extern dos_file_handle ghost_file;  // 0: no ghost selected
extern char ghost_temp_name[GHOST_TEMP_NAME_CHARS];
extern uint16_t ghost_cleanup_registered;
extern game_config ghost_config;
extern uint16_t ghost_active;  // the ghost takes part in the race being run
extern ghost_pose_record ghost_pose;
extern uint16_t ghost_pose_frame;
extern uint16_t ghost_pose_valid;
extern uint16_t ghost_live_frame;
extern uint16_t ghost_live_frame_rate;
extern car_spec ghost_simd;
extern ghost_render_cache_state ghost_render_cache;

// The 226 bytes of a pose record and back.
void ghost_pose_encode(uint8_t* out, const ghost_pose_record* pose);
void ghost_pose_decode(ghost_pose_record* pose, const uint8_t* in);

// Selects DIRECTORY\NAME.rpl as the ghost; its track becomes the current
// track. 0 selected; 1 refused or failed, with the previous ghost and track
// kept and no temporary file left behind.
int16_t ghost_select_replay(const char* directory, const char* name);
// Drops the ghost (file closed and deleted) unless the current track is its track.
void ghost_check_track();
// Simulates the ghost's race into the pose records before a new race. 0
// ready (also with no ghost, or when an opponent races); 1 failed.
int16_t ghost_prepare_race();
// Loads the pose of the ghost tick that matches the race tick at this rate.
void ghost_update(uint16_t tick, uint16_t ticks_per_second);
// The ghost's pose between ticks: `back` (16.16 ticks) before the race tick,
// blended between its two recorded ticks. 1 when car and camera were filled.
int16_t ghost_sample_render_pose(uint16_t tick, uint16_t ticks_per_second, uint32_t back, car_state* car,
                                 ghost_camera_record* camera);
// One pose by ghost tick: the current one, the render cache or the file. 1 when read.
int16_t ghost_read_render_pose(uint16_t ghost_tick, ghost_pose_record* out);
// A listener point pair taken from the ghost: the ghost's motion per ghost
// tick scaled to one race tick (none before its first tick or after its end).
void ghost_adjust_camera_motion(int16_t previous[3], const int16_t current[3]);
// The ghost leaves the race (its file stays selected).
void ghost_end_race();
// The ghost leaves the race and its file is closed and deleted; the exit
// handler is the same.
void ghost_clear();
void ghost_cleanup();

int ghost_is_selected();
int ghost_is_active();
const car_state* ghost_car_state();
const ghost_camera_record* ghost_camera_state();
const car_spec* ghost_car_simd();
uint8_t ghost_car_material();
// The ghost's car id: four characters, not terminated.
const char* ghost_car_id();

// Program-start values (no file is touched).
void ghost_reset();
