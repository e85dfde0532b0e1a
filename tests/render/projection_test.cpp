// SPDX-License-Identifier: GPL-2.0-or-later
// The projection set-up: half fields of view from degrees, focal lengths from
// them, the vertical focal length derived from the horizontal one, the back-face
// test of three points and the sphere radius scaling.
#include "render/projection.h"

#include <gtest/gtest.h>

#include "kit/fresh_program.h"
#include "runtime/projection_state.h"

namespace {

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { kit_fresh_program(); }
};

TEST_F(ProjectionTest, StartsAtTheFullScreen)
{
    EXPECT_EQ(projection_half_width, 160);
    EXPECT_EQ(projection_half_height, 100);
    EXPECT_EQ(projection_center_x, 160);
    EXPECT_EQ(projection_center_y, 100);
}

TEST_F(ProjectionTest, HalfAnglesAndFocalLengths)
{
    // The race view (40, 40) and the frame-dump tool's view (35, 33) of the
    // 320 x 200 screen; a quarter-size viewport at 40 degrees.
    const struct {
        int16_t h_deg, v_deg, width, height;
        int16_t h_units, v_units;
        uint16_t fx, fy;
        int16_t cx, cy;
    } cases[] = {
        {40, 40, 320, 200, 113, 113, 192, 120, 160, 100},
        {35, 33, 320, 200, 99, 93, 230, 155, 160, 100},
        {40, 40, 32, 24, 113, 113, 19, 14, 16, 12},
    };
    for (const auto& c : cases) {
        set_projection(c.h_deg, c.v_deg, c.width, c.height);
        EXPECT_EQ(projection_horizontal_half_fov, c.h_units) << c.h_deg;
        EXPECT_EQ(projection_vertical_half_fov, c.v_units) << c.v_deg;
        EXPECT_EQ(projection_focal_length_x, c.fx) << c.h_deg;
        EXPECT_EQ(projection_focal_length_y, c.fy) << c.v_deg;
        EXPECT_EQ(projection_center_x, c.cx);
        EXPECT_EQ(projection_center_y, c.cy);
    }
}

TEST_F(ProjectionTest, NoVerticalAngleDerivesTheVerticalFocalLength)
{
    set_projection(40, 0, 320, 200);
    // 192 - (24 + 12)
    EXPECT_EQ(projection_focal_length_y, 156);
    // The angle of (156, 100) from +z: atan(156/100) = 57.3 degrees, 163
    // units (the complement of the true vertical half angle, as the DOS
    // program took it).
    EXPECT_EQ(projection_vertical_half_fov, 163);
}

TEST_F(ProjectionTest, OriginMovesTheCentre)
{
    set_projection(40, 40, 320, 200);
    projection_set_origin(10, -4);
    EXPECT_EQ(projection_center_x, 170);
    EXPECT_EQ(projection_center_y, 96);
    EXPECT_EQ(projection_focal_length_x, 192);
}

TEST_F(ProjectionTest, FacingTest)
{
    const struct {
        int16_t p[3][2];
        int16_t facing;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, 1},     // clockwise on screen (y down): faces the camera
        {{{10, 10}, {10, 0}, {0, 0}}, 0},     // the other way round
        {{{0, 0}, {5, 5}, {10, 10}}, 0},      // collinear
        {{{3, 0}, {3, 5}, {3, 9}}, 0},        // one column
        {{{0, 4}, {5, 4}, {9, 4}}, 0},        // one row
        {{{1, 1}, {1, 1}, {1, 1}}, 0},        // one point
        // DOS quirk: differences are 16-bit words: 32000 - (-32000) wraps to -1536.
        {{{-32000, 0}, {32000, 0}, {32000, 10}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_facing_camera(c.p[0], c.p[1], c.p[2]), c.facing) << c.p[0][0] << "," << c.p[0][1];
}

TEST_F(ProjectionTest, SphereRadiusScaling)
{
    set_projection(40, 40, 320, 200); // fx 192
    EXPECT_EQ(projection_scale_x_wrapped(100, 1000), 19);   // 19200 / 1000
    EXPECT_EQ(projection_scale_x_wrapped(100, 0), 0);       // no division by zero
    // DOS quirk: the product keeps its low 16 bits: 400 x 192 = 76800 -> 11264.
    EXPECT_EQ(projection_scale_x_wrapped(400, 100), 112);
}

} // namespace
