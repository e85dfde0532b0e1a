// Globals of the car motion step that other modules read: the car's angles and
// rotation at the start of the step, and the wheel-travel input and output of
// transform_wheel_travel_to_world.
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
