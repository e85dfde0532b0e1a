// SPDX-License-Identifier: GPL-2.0-or-later
// Collision tests of the motion step: the "--lc" rule switch, swept tests of
// wheels against track undersides, slalom blocks and walls, body crossings,
// obstacle points, box tests, car-against-car response and wheel suspension.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

struct car_state;

// 1: the DOS program's collision behaviour (default); 0: exact tests.
extern int16_t legacy_collision_enabled;

// Box of a car or obstacle, world units: half width (x), height above the base
// (y), half length (z), bounding radius of the pre-test.
struct collision_box {
    int16_t half_width, height, half_length, radius;
};

// Position (world units) and angles (10-bit) of a box.
struct collision_pose {
    int16_t x, y, z, roll, pitch, yaw;
};

extern const collision_box track_auxiliary_obstacle_bounds;
extern const collision_box breakable_object_bounds;
extern const collision_box start_finish_pole_bounds;

// Room the caller gives get_track_collision_points.
constexpr int TRACK_COLLISION_POINTS_MAX = 8;

// Reads "--lc:on" / "--lc:off" (any case; the last one wins).
void configure_legacy_collision(int argc, char** argv);

// Swept and crossing tests; positions in 1/64 units are i32[3]. Each returns
// 1 and stores a fraction 0..0x4000 on a contact, else 0.
void sweep_position(vector3* out, const int32_t* from, const int32_t* to, int16_t fraction);
int16_t sweep_track_underside(const vector3* from, const vector3* to, int16_t* out_fraction);
int16_t sweep_selected_track_underside(const vector3* from, const vector3* to, int16_t* out_fraction);
int16_t sweep_track_solid_obstacle(const int32_t* previous, const int32_t* current, int16_t* out_fraction);
int16_t sweep_track_wall_span(const int32_t* a_previous, const int32_t* b_previous, const int32_t* a_current,
                              const int32_t* b_current, int16_t* out_fraction);
int16_t body_plane_crossing_is_collision(const vector3* a, const vector3* b);
int16_t body_crosses_selected_plane(const vector3* a, const vector3* b);
void interpolate_collision_at_z(const vector3* a, const vector3* b, vector3* out, int16_t z);
// 15/16 of an impact or drift angle.
int16_t damp_collision_angle(int16_t angle);

// Obstacle points of the element at (column, row), row 0 the north edge;
// writes at most TRACK_COLLISION_POINTS_MAX points and returns their number.
int16_t get_track_collision_points(int16_t column, int16_t row, vector3* out);

void build_collision_corners(const collision_box* box, const collision_pose* pose, vector3* out4);
int16_t collision_corners_inside(const vector3* corners4, const collision_box* box, const collision_pose* pose);
int16_t car_collision_boxes_overlap(const collision_box* box_a, const collision_pose* pose_a,
                                    const collision_box* box_b, const collision_pose* pose_b);
// car_a is the car being simulated; 1 when the relative speed is above 30.
int16_t resolve_car_collision_speeds(car_state* car_a, car_state* car_b);

// The body offset for wheel `wheel` this tick (the caller adds 384).
int16_t update_wheel_suspension(car_state* car, int16_t push, int16_t wheel);

// Small arithmetic helpers of the motion step.
int32_t scale_position_delta(int32_t a, int32_t b, int16_t c, int16_t d);
uint16_t scale_speed_to_travel(uint16_t speed, uint16_t divisor);
int16_t physics_difference_word(int16_t a, int16_t b);
int32_t wheel_pair_delta(int32_t a, int32_t b, int32_t c, int32_t d);
