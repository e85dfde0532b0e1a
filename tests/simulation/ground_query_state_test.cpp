// SPDX-License-Identifier: GPL-2.0-or-later
// The height of a point above a track plane, measured from the element centre
// and terrain height of the last ground query.
#include "simulation/ground_query_state.h"

#include "simulation/track_planes.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/fixed_math_kit.h"

namespace {

track_plane plane_with(int16_t y0, int16_t x0, int16_t z0, int16_t nx, int16_t ny, int16_t nz)
{
    track_plane p = {};
    p.origin_x = x0;
    p.origin_y = y0;
    p.origin_z = z0;
    p.normal_x = nx;
    p.normal_y = ny;
    p.normal_z = nz;
    p.rotation = kit_identity_matrix;
    return p;
}

// Terrain 2 and element centres 512 and 1536 are taken off before the plane is applied. Index 10
// at y 20 gives 20 - 3 - 2 = 15, index 11 at x 700 gives 700 - 512 - 100 = 88, and index 12 at z
// 1400 gives (1400 - 1536 - 36) * 4096 / 8192 = -86.
TEST(PlaneSignedDistance, FlatAndSlopedPlanes)
{
    terrainHeight = 2;
    elem_xCenter = 512;
    elem_zCenter = 1536;
    // Plane 2 has a tilted normal, yet its rows answer 10 - 5 - 2 = 3 for any x and z.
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
    // The index equal to planindex is read through current_planptr, here plane 21 with an x
    // normal, so index 20 answers x = 40. With planindex back at 0, index 20 reads its own
    // y-normal plane and answers 7.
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
    planindex = 0;
    current_planptr = &decoded_planes[0];
    // The fixed seed keeps runs repeatable; for indices 0 to 3 the random x and z never move the
    // result away from y minus the terrain minus the origin's y.
    std::mt19937 rng(5);
    for (int16_t index = 0; index < 4; ++index) {
        decoded_planes[index] = plane_with(static_cast<int16_t>(index * 3), 0, 0, 100, 8192, -100);
        // 500 over the terrain's 450 and the plane's origin 3 * index.
        const int16_t reference = static_cast<int16_t>(50 - 3 * index);
        for (int n = 0; n < 200; ++n)
            ASSERT_EQ(plane_signed_distance(index, static_cast<int16_t>(rng()), 500, static_cast<int16_t>(rng())),
                      reference);
    }
}

} // namespace
