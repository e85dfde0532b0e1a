// SPDX-License-Identifier: GPL-2.0-or-later
// Globals of the car motion step that other modules read: the car's angles and
// rotation at the start of the step, and the wheel-travel input and output of
// transform_wheel_travel_to_world, which turns a wheel's travel into world axes.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

extern int16_t car_initial_yaw;
extern int16_t car_initial_pitch;
extern int16_t car_initial_roll;
extern matrix3 car_to_world_rotation;

extern vector3 wheel_forward_travel;  // in the car or plane frame
extern vector3 wheel_world_travel;    // out, world axes
extern uint16_t wheel_heading_offset; // angle
extern int16_t planindex_copy;        // plane the wheel travels on, -1 none

// Heading caches start here, so the first use always builds the matrix.
constexpr uint16_t HEADING_CACHE_EMPTY = 9999;
// Heading rotations kept between calls of transform_wheel_travel_to_world.
extern matrix3 wheel_heading_rotation;
extern uint16_t cached_wheel_heading;
extern matrix3 plane_heading_rotation;
extern uint16_t cached_plane_heading;

// wheel_world_travel from wheel_forward_travel, wheel_heading_offset and
// planindex_copy (along that track plane, or the car's own axes without one).
void transform_wheel_travel_to_world();

// The car's position (1/64 unit) and angles while the step computes them.
extern int32_t car_working_x;
extern int32_t car_working_y;
extern int32_t car_working_z;
extern int16_t car_working_yaw;
extern int16_t car_working_pitch;
extern int16_t car_working_roll;
// Height of the wheel being handled above its track plane, as last computed.
extern int16_t nextPosAndNormalIP;
// Per wheel, the increase of its vertical speed per fall step (front, rear).
extern const int16_t wheel_gravity_steps[4];
// 1 while the frame-dump tool's renderer supplies the residue words of a
// crashed player car; 0 in the game.
extern int16_t legacy_render_player_headings_active;
