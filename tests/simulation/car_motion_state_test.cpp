// SPDX-License-Identifier: GPL-2.0-or-later
// A wheel's travel turned into world axes: along the car's own axes without a
// plane, along the plane's rotation on one, with the heading caches.
#include "simulation/car_motion_state.h"

#include "simulation/track_planes.h"

#include <gtest/gtest.h>

#include "kit/fixed_math_kit.h"

namespace {

void expect_vector(const vector3& v, int16_t x, int16_t y, int16_t z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(WheelTravel, WithoutPlane)
{
    // The car turned by 100 units (cos 13395, sin 9434): 1000 ahead goes
    // (1000 * 9434) >> 14 = 575 along x and (1000 * 13395) >> 14 = 817 along z.
    planindex_copy = -1;
    car_to_world_rotation = {{{13395, 0, -9434}, {0, 16384, 0}, {9434, 0, 13395}}};
    wheel_forward_travel = {0, 0, 1000};
    wheel_heading_offset = 0;
    transform_wheel_travel_to_world();
    expect_vector(wheel_world_travel, 575, 0, 817);

    car_to_world_rotation = kit_identity_matrix;
    wheel_forward_travel = {0, 0, 16384};
    for (uint16_t offset : {256, 256, 512, 256}) {  // built, reused, rebuilt, rebuilt
        wheel_heading_offset = offset;
        transform_wheel_travel_to_world();
        if (offset == 256)
            expect_vector(wheel_world_travel, -16384, 0, 0);
        else
            expect_vector(wheel_world_travel, 0, 0, -16384);
        EXPECT_EQ(cached_wheel_heading, offset);
    }
}

TEST(WheelTravel, PlaneIndexOutsideTheTableCountsAsNoPlane)
{
    car_to_world_rotation = kit_identity_matrix;
    wheel_forward_travel = {0, 0, 16384};
    wheel_heading_offset = 256;
    for (int16_t index : {-2, 536, 32767}) {
        SCOPED_TRACE(index);
        planindex_copy = index;
        transform_wheel_travel_to_world();
        expect_vector(wheel_world_travel, -16384, 0, 0);
    }
}

TEST(WheelTravel, OnAPlane)
{
    mat_rot_y(&decoded_planes[30].rotation, 256);
    decoded_planes[30].plane_roll = 4;
    decoded_planes[30].plane_pitch = 8;
    planindex_copy = 30;
    car_to_world_rotation = kit_identity_matrix;
    wheel_forward_travel = {0, 0, 16384};
    wheel_heading_offset = 0;

    // The car's angles are the plane's: its own yaw is the heading.
    car_initial_roll = 4;
    car_initial_pitch = 8;
    car_initial_yaw = 512;
    transform_wheel_travel_to_world();
    expect_vector(wheel_world_travel, -16384, 0, 0);

    // Otherwise the heading comes from the travel seen in the plane's frame,
    // and the travel keeps its world direction.
    car_initial_pitch = 0;
    transform_wheel_travel_to_world();
    expect_vector(wheel_world_travel, 0, 0, 16384);
    EXPECT_EQ(cached_plane_heading, 256);

    // Heading plus offset of zero: the forward vector goes straight through the plane's matrix.
    car_initial_pitch = 8;
    car_initial_yaw = 0;
    transform_wheel_travel_to_world();
    expect_vector(wheel_world_travel, 16384, 0, 0);
}

} // namespace
