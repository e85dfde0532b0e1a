// SPDX-License-Identifier: GPL-2.0-or-later
// Projection with its saturation, interpolation at a depth, direction sectors
// and the normal inner product.
#include "runtime/vector_helpers.h"

#include "runtime/projection_state.h"

#include <gtest/gtest.h>

namespace {

void expect_vector(const vector3& v, int16_t x, int16_t y, int16_t z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// The rows fit x = centre_x + x * focal / z and y = centre_y - y * focal / z: {100, 50, 200} gives
// 160 + 80 = 240 and 100 - 40 = 60. A depth of 0 or below gives -32768 for both. Results out of
// range are held at 32000 or -32000, with the sign of y turned round.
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
    // Both focal lengths get the same value, and the projection globals are set again for each
    // row.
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

// The rows fit b + (a - b) * (z - b.z) / (a.z - b.z) in 16 bits. With a = {100, 50, 10}, b at 0
// and z = 5, that gives 100 * 5 / 10 = 50, and 25 for y.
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
    // The saved depth is kept as a high byte and a low byte: 0x01 and 0x02 make 258, which is
    // halfway along a's depth of 516, so each coordinate of a is halved.
    vector_saved_z_high = 0x01;
    vector_saved_z_low = 0x02;
    const vector3 a = {516, 0, 516}, b = {0, 0, 0};
    vector3 out;
    vector_interpolate_at_saved_z(&a, &b, &out);
    expect_vector(out, 258, 0, 258);
}

// Each row sets the sine and cosine globals that the sector is measured with. With the pair 11585,
// 11585, level vectors along +z, -z, +x and -x give 11, 3, 7 and 0. With 1 and 4, a height of 300
// against a depth of 100 gives 26, and 500 gives 31.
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

// The three products are summed in 32 bits and divided by 8192, truncating toward zero. 8192 * 5
// gives 5, and -8191 gives 0 rather than -1. Three products of 2^30 wrap to -2^30, which gives
// -131072.
TEST(VectorNormalInnerProduct, TruncatesTowardZeroAndWraps)
{
    const vector3 p = {5, 0, 0}, q = {8191, 0, 0}, m = {-32768, -32768, -32768};
    EXPECT_EQ(vec_normalInnerProduct(8192, 0, 0, &p), 5);
    EXPECT_EQ(vec_normalInnerProduct(-1, 0, 0, &q), 0);
    EXPECT_EQ(vec_normalInnerProduct(-32768, -32768, -32768, &m), -131072);
}

} // namespace
