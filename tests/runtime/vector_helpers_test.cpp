// Projection with its saturation, interpolation at a depth, direction sectors,
// plane distances and wheel travel into world axes.
#include "runtime/vector_helpers.h"

#include "runtime/projection_state.h"
#include "simulation/car_motion_state.h"
#include "simulation/ground_query_state.h"
#include "simulation/track_planes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const matrix3 identity = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};

void expect_vector(const vector3& v, int16_t x, int16_t y, int16_t z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(VectorToPoint, ProjectionAndSaturation)
{
    struct row {
        int16_t centre_x, centre_y;
        uint16_t focal;
        vector3 v;
        int16_t sx, sy;
    };
    const row rows[] = {
        {160, 100, 160, {0, 0, 100}, 160, 100},
        {160, 100, 160, {0, 0, 0}, -32768, -32768},
        {160, 100, 160, {5, 5, -5}, -32768, -32768},
        {160, 100, 160, {100, 50, 200}, 240, 60},
        {160, 100, 160, {-100, -50, 200}, 80, 140},
        {160, 100, 160, {32000, 0, 1}, 32000, 100},
        {160, 100, 160, {-32000, 0, 1}, -32000, 100},
        {160, 100, 160, {0, 32000, 1}, 160, -32000},
        {160, 100, 160, {0, -32000, 1}, 160, 32000},
        // The guard passes (z = 31 > 30) but the sum leaves 16 bits.
        {1000, 100, 1000, {1000, 0, 31}, 32000, 100},
        {-1000, 100, 1000, {-1000, 0, 31}, -32000, 100},
        // DOS quirk: p >> 15 = 65533 compares as -3, so the guard passes.
        {160, 100, 65535, {32767, 0, 1}, 32000, 100},
        {160, 100, 65535, {-32767, 0, 1}, -32000, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v.x << "," << r.v.y << "," << r.v.z << " f" << r.focal);
        projection_center_x = r.centre_x;
        projection_center_y = r.centre_y;
        projection_focal_length_x = r.focal;
        projection_focal_length_y = r.focal;
        int16_t out[2];
        vector_to_point(&r.v, out);
        EXPECT_EQ(out[0], r.sx);
        EXPECT_EQ(out[1], r.sy);
    }
}

TEST(VectorInterpolate, PointAtADepth)
{
    struct row {
        vector3 a, b;
        int16_t z;
        vector3 out;
    };
    const row rows[] = {
        {{100, 50, 10}, {0, 0, 0}, 5, {50, 25, 5}},
        {{100, 50, 7}, {3, 4, 7}, 12, {3, 4, 12}},       // no depth span: b with z replaced
        {{-10, 10, 3}, {0, 0, 0}, 1, {-3, 3, 1}},        // truncated toward zero
        {{-30000, 0, 2}, {30000, 0, 0}, 1, {-32768, 0, 1}},  // 5536 / 2 past 30000 wraps
        // DOS quirk: a span with bit 15 set is halved as unsigned, so the
        // negative span -32768 counts as +16384.
        {{100, 0, -32768}, {0, 0, 0}, 8192, {25, 0, 8192}},
    };
    for (const row& r : rows) {
        vector3 out;
        vector_interpolate_at_z(&r.a, &r.b, &out, r.z);
        expect_vector(out, r.out.x, r.out.y, r.out.z);
    }
    vector_saved_z_high = 0x01;
    vector_saved_z_low = 0x02;
    const vector3 a = {516, 0, 516}, b = {0, 0, 0};
    vector3 out;
    vector_interpolate_at_saved_z(&a, &b, &out);
    expect_vector(out, 258, 0, 258);
}

TEST(VectorDirectionSector, AroundAboveAndBelow)
{
    struct row {
        int32_t sine, cosine;
        vector3 v;
        uint16_t sector;
    };
    const row rows[] = {
        {11585, 11585, {0, 0, 100}, 11},  {11585, 11585, {0, 0, -100}, 3},
        {11585, 11585, {100, 0, 0}, 7},   {11585, 11585, {-100, 0, 0}, 0},
        {11585, 11585, {0, 200, 100}, 31}, {11585, 11585, {0, -200, 100}, 30},
        {11585, 11585, {0, 50, 100}, 26}, {11585, 11585, {0, -50, 100}, 11},
        {1, 4, {0, 300, 100}, 26},        {1, 4, {0, 500, 100}, 31},
        {11585, 11585, {-32768, 0, -32768}, 5},
        // Steep by the thresholds but level: goes round with base 0.
        {1, -1, {0, 0, 100}, 11},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v.x << "," << r.v.y << "," << r.v.z);
        direction_sector_sine = r.sine;
        direction_sector_cosine = r.cosine;
        EXPECT_EQ(vector_direction_sector(&r.v), r.sector);
    }
}

TEST(VectorNormalInnerProduct, TruncatesTowardZeroAndWraps)
{
    const vector3 p = {5, 0, 0}, q = {8191, 0, 0}, m = {-32768, -32768, -32768};
    EXPECT_EQ(vec_normalInnerProduct(8192, 0, 0, &p), 5);
    EXPECT_EQ(vec_normalInnerProduct(-1, 0, 0, &q), 0);
    EXPECT_EQ(vec_normalInnerProduct(-32768, -32768, -32768, &m), -131072);
}

track_plane plane_with(int16_t y0, int16_t x0, int16_t z0, int16_t nx, int16_t ny, int16_t nz)
{
    track_plane p = {};
    p.origin_x = x0;
    p.origin_y = y0;
    p.origin_z = z0;
    p.normal_x = nx;
    p.normal_y = ny;
    p.normal_z = nz;
    p.rotation = identity;
    return p;
}

TEST(PlaneSignedDistance, FlatAndSlopedPlanes)
{
    terrainHeight = 2;
    elem_xCenter = 512;
    elem_zCenter = 1536;
    decoded_planes[2] = plane_with(5, 77, 77, 8192, 8192, 8192);
    decoded_planes[10] = plane_with(3, 0, 0, 0, 8192, 0);
    decoded_planes[11] = plane_with(0, 100, 0, 8192, 0, 0);
    decoded_planes[12] = plane_with(0, 0, 36, 0, 0, 4096);
    decoded_planes[13] = plane_with(0, 0, 0, 4096, 0, 0);
    planindex = 0;
    current_planptr = &decoded_planes[0];
    struct row {
        int16_t index, x, y, z, distance;
    };
    const row rows[] = {
        {2, 0, 10, 0, 3},       {2, 9999, 10, -9999, 3}, {10, 400, 20, 400, 15},
        {11, 700, 0, 0, 88},    {12, 0, 0, 1572, 0},     {12, 0, 0, 1400, -86},
        {13, 509, 0, 0, -1},  // -3 * 4096 / 8192 truncates toward zero
        {-5, 1, 10, 1, 8},    // outside the table: flat ground
        {536, 1, 10, 1, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(plane_signed_distance(r.index, r.x, r.y, r.z), r.distance);
    }
}

TEST(PlaneSignedDistance, SelectedIndexReadsTheSelectedPlane)
{
    terrainHeight = 0;
    elem_xCenter = 0;
    elem_zCenter = 0;
    decoded_planes[20] = plane_with(0, 0, 0, 0, 8192, 0);
    decoded_planes[21] = plane_with(0, 0, 0, 8192, 0, 0);
    planindex = 20;
    current_planptr = &decoded_planes[21];
    EXPECT_EQ(plane_signed_distance(20, 40, 7, 0), 40);
    EXPECT_EQ(plane_signed_distance(21, 40, 7, 0), 40);
    planindex = 0;
    EXPECT_EQ(plane_signed_distance(20, 40, 7, 0), 7);
}

TEST(PlaneSignedDistance, FlatGroundIgnoresXAndZ)
{
    terrainHeight = 450;
    std::mt19937 rng(5);
    for (int16_t index = 0; index < 4; ++index) {
        decoded_planes[index] = plane_with(static_cast<int16_t>(index * 3), 0, 0, 100, 8192, -100);
        const int16_t reference = plane_signed_distance(index, 0, 500, 0);
        for (int n = 0; n < 200; ++n)
            ASSERT_EQ(plane_signed_distance(index, static_cast<int16_t>(rng()), 500, static_cast<int16_t>(rng())),
                      reference);
    }
}

TEST(WheelTravel, WithoutPlane)
{
    planindex_copy = -1;
    mat_rot_y(&car_to_world_rotation, 100);
    wheel_forward_travel = {0, 0, 1000};
    wheel_heading_offset = 0;
    transform_wheel_travel_to_world();
    vector3 direct;
    mat_mul_vector(&wheel_forward_travel, &car_to_world_rotation, &direct);
    expect_vector(wheel_world_travel, direct.x, direct.y, direct.z);

    car_to_world_rotation = identity;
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
    car_to_world_rotation = identity;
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
    car_to_world_rotation = identity;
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
