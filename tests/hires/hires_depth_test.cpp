// SPDX-License-Identifier: GPL-2.0-or-later
// The depth rule and the depth window: ties and differences below a relative
// 2^-21 going to the later pixel, values that are never visible, the depth
// modes of one family, the ground plane of empty pixels, and the window
// clipped to the frame.
#include "hires/hires_depth.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "hires/hires_band.h"
#include "hires/hires_pixel.h"
#include "kit/hires_kit.h"

namespace {

// Each test starts with a frame begun on screen_sprite and a depth window over the whole 1280 by
// 800 buffer, so every pixel the tests touch starts inside the window.
class HiresDepthTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        ASSERT_EQ(hires_begin(&screen_sprite), 1);
        hires_depth_begin(0, 1280, 0, 800);
    }
    // Row-major index into the 1280-wide depth buffers: (10, 20) gives 20 * 1280 + 10 = 25610.
    static size_t at(int32_t x, int32_t y) { return static_cast<size_t>(y) * 1280 + static_cast<size_t>(x); }
    // Writes depth and family straight into the buffers, without going through the depth rule, so
    // each case starts from a known pixel.
    static void store(int32_t x, int32_t y, float depth, uint32_t family)
    {
        hires_depth.inverse_depth[at(x, y)] = depth;
        hires_depth.depth_family[at(x, y)] = family;
    }
};

TEST_F(HiresDepthTest, Rule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case gives the stored pixel, the incoming value, family and mode, the expected result,
    // and the pixel expected afterwards.
    const struct {
        uint32_t stored_family;
        float stored;
        double v;
        uint32_t family;
        int32_t mode;
        int visible;
        float depth_after;
        uint32_t family_after;
    } cases[] = {
        {0, 5.0f, 0.5, 7, 0, 1, 0.5f, 7},                                         // empty: anything positive
        {3, 1.0f, 1.0 - 0x1p-22, 4, 0, 1, static_cast<float>(1.0 - 0x1p-22), 4},  // within 2^-21: the later wins
        {3, 1.0f, 1.0 - 0x1p-20, 4, 0, 0, 1.0f, 3},                               // beyond it: hidden
        {3, 1.0f, 1.0, 4, 0, 1, 1.0f, 4},                                         // a tie
        {3, 1.0f, 2.0, 4, 0, 1, 2.0f, 4},
        {0, 1.0f, nan, 4, 0, 0, 1.0f, 0},
        {0, 1.0f, 0.0, 4, 0, 0, 1.0f, 0},
        {0, 1.0f, -1.0, 4, 0, 0, 1.0f, 0},
        {0, 1.0f, 2.0 * FLT_MAX, 4, 0, 0, 1.0f, 0},
        {0, 1.0f, inf, 4, 0, 0, 1.0f, 0},
        {0, 1.0f, HIRES_DEPTH_MAX, 4, 0, 1, FLT_MAX, 4},
        {0, 1.0f, 0.5, 0, 0, 0, 1.0f, 0},                                         // family 0 never draws
        {3, 1.0f, 0.25, 3, 1, 1, 1.0f, 3},                                        // same family, mode 1: no test
        {3, 1.0f, 0.25, 3, 2, 1, 1.0f, 3},                                        // mode 2 keeps the nearer
        {3, 1.0f, 2.0, 3, 2, 1, 2.0f, 3},
        {3, 1.0f, 2.0, 3, 1, 1, 1.0f, 3},
        {3, 1.0f, 0.25, 3, 0, 0, 1.0f, 3},                                        // mode 0 tests its own family
        {3, 1.0f, 0.25, 4, 1, 0, 1.0f, 3},                                        // another family is tested
    };
    // Every case uses pixel (10, 20); store resets it first, so no case depends on the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stored_family << " " << c.stored << " v=" << c.v << " f=" << c.family
                                          << " m=" << c.mode);
        store(10, 20, c.stored, c.stored_family);
        EXPECT_EQ(hires_depth_test(10, 20, c.v, c.family, c.mode), c.visible);
        // Floats are compared exactly: a visible value is stored as its float narrowing, so
        // HIRES_DEPTH_MAX must land as FLT_MAX.
        EXPECT_EQ(hires_depth.inverse_depth[at(10, 20)], c.depth_after);
        EXPECT_EQ(hires_depth.depth_family[at(10, 20)], c.family_after);
    }
}

TEST_F(HiresDepthTest, GroundPlaneOfEmptyPixels)
{
    // g = 0.001 x + 0.002 y + 0.5 = 0.7 at (100, 50).
    const hires_ground ground{0.001, 0.002, 0.5};
    // With g = 1 everywhere, the ground is compared like a stored 1.0 in Rule: 1 - 2^-22 is within
    // the 2^-21 tolerance and draws, and 1 - 2^-20 does not.
    const hires_ground flat{0.0, 0.0, 1.0};
    const struct {
        hires_ground g;
        double v;
        bool visible;
    } cases[] = {
        {ground, 0.6, false}, {ground, 0.8, true}, {flat, 1.0 - 0x1p-22, true}, {flat, 1.0 - 0x1p-20, false},
    };
    for (const auto& c : cases) {
        store(100, 50, 0.0f, 0);
        hires_pixel(100, 50, 0);
        // When visible, 9 is stored as the family and 7 as the sub-pixel colour.
        hires_coverage_pixel(nullptr, 100, 50, c.v, 9, 0, 7, c.g);
        EXPECT_EQ(hires_depth.depth_family[at(100, 50)], c.visible ? 9u : 0u) << c.v;
        EXPECT_EQ(hires_kit_sub_pixel(hires.active, 100, 50), c.visible ? 7 : 0) << c.v;
    }
    // A drawn pixel is compared with what was drawn, not with the ground.
    store(100, 50, 0.0f, 0);
    hires_coverage_pixel(nullptr, 100, 50, 0.8, 9, 0, 7, ground);
    // 0.1 is far below the 0.8 already drawn, so it stays hidden even though it is above the
    // ground at no pixel that matters.
    hires_coverage_pixel(nullptr, 100, 50, 0.1, 5, 0, 3, ground);
    EXPECT_EQ(hires_depth.depth_family[at(100, 50)], 9u);
    // Outside the depth window nothing is drawn.
    hires_depth_begin(0, 100, 0, 50);
    hires_coverage_pixel(nullptr, 100, 10, 10.0, 5, 0, 3, ground);
    EXPECT_EQ(hires_kit_sub_pixel(hires.active, 100, 10), 0);
}

TEST_F(HiresDepthTest, WindowIsClippedToTheFrame)
{
    hires_end();
    // The expected edges below are each argument times four: 10, 20, 5 and 15 become 40, 80, 20
    // and 60.
    const sprite clipped = hires_kit_screen_clipped(10, 20, 5, 15);
    ASSERT_EQ(hires_begin(&clipped), 1);
    // Filling every family with 9 shows which pixels depth_begin clears.
    for (int32_t y = 0; y < 800; ++y)
        for (int32_t x = 0; x < 1280; ++x) hires_depth.depth_family[at(x, y)] = 9;
    // The request reaches past the frame on every side, so the window is the frame's own bounds.
    hires_depth_begin(-5, 2000, 0, 1000);
    EXPECT_EQ(hires.depth_left, 40);
    EXPECT_EQ(hires.depth_right, 80);
    EXPECT_EQ(hires.depth_top, 20);
    EXPECT_EQ(hires.depth_bottom, 60);
    // Corners (40, 20) and (79, 59) are inside and cleared; column 80 and row 60 lie past the
    // exclusive edges and keep 9.
    EXPECT_EQ(hires_depth.depth_family[at(40, 20)], 0u);
    EXPECT_EQ(hires_depth.depth_family[at(79, 59)], 0u);
    EXPECT_EQ(hires_depth.depth_family[at(39, 20)], 9u);
    EXPECT_EQ(hires_depth.depth_family[at(80, 59)], 9u);
    EXPECT_EQ(hires_depth.depth_family[at(40, 60)], 9u);
    EXPECT_EQ(hires_depth_test(39, 30, 1.0, 1, 0), 0);
    EXPECT_EQ(hires_depth_test(40, 30, 1.0, 1, 0), 1);
    // An empty rectangle, or no frame, leaves no window.
    hires_depth_begin(100, 200, 0, 800);
    EXPECT_EQ(hires.depth_left | hires.depth_right | hires.depth_top | hires.depth_bottom, 0);
    EXPECT_EQ(hires_depth_test(40, 30, 1.0, 1, 0), 0);
    hires_end();
    // Without a frame open, the window stays empty.
    hires_depth_begin(0, 1280, 0, 800);
    EXPECT_EQ(hires.depth_right, 0);
}

TEST_F(HiresDepthTest, BandTestStaysInItsRows)
{
    hires_target t{};
    ASSERT_EQ(hires_raster_prepare(&t), 1);
    // The band covers rows 32 up to, but not including, 64.
    hires_band band{&t, 32, 64, 0};
    EXPECT_EQ(hires_raster_depth_test(&band, 5, 31, 1.0, 1, 0), 0);
    EXPECT_EQ(hires_raster_depth_test(&band, 5, 64, 1.0, 1, 0), 0);
    EXPECT_EQ(hires_raster_depth_test(&band, 5, 32, 1.0, 1, 0), 1);
    // 0.5 lies behind the stored 1.0 by far more than 2^-21, so it is hidden and family 1 remains.
    EXPECT_EQ(hires_raster_depth_test(&band, 5, 32, 0.5, 2, 0), 0);
    EXPECT_EQ(hires_depth.depth_family[at(5, 32)], 1u);
}

// Narrowing clamps to ±FLT_MAX rather than overflowing to infinity, and passes NaN through.
TEST(HiresDepthNarrowing, StaysInRange)
{
    EXPECT_EQ(hires_to_f32(1e300), FLT_MAX);
    EXPECT_EQ(hires_to_f32(-1e300), -FLT_MAX);
    EXPECT_EQ(hires_to_f32(0.5), 0.5f);
    EXPECT_TRUE(std::isnan(hires_to_f32(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
