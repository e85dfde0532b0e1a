// SPDX-License-Identifier: GPL-2.0-or-later
// Spheres, wheels and their perimeters: the row table, small spheres as
// pictures, the switch to the 32-gon, perimeter points, the parts of a wheel,
// and on seeded random spheres and wheels the clip and mirror invariants.
#include "render/sphere_wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kit/render_kit.h"
#include "render/ellipse.h"
#include "render/line_draw.h"
#include "render/span_fill.h"

namespace {

using SphereWheelTest = RenderPictureTest;

TEST(SphereRowTable, EveryEntryFollowsTheFormula)
{
    for (int h = 1; h <= SPHERE_ROW_TABLE_LARGEST; ++h)
        for (int k = 0; k < h; ++k) {
            const double d = h - 1 - k;
            const int w = static_cast<int>(std::floor(1.25 * std::sqrt(h * h - d * d) + 0.5));
            ASSERT_EQ(sphere_radius_rows[static_cast<size_t>(sphere_radius_rows_entry(h) + k)], w) << h << "," << k;
        }
}

TEST_F(SphereWheelTest, SmallSpheres)
{
    sprite* w = tiny(9, 8);
    preRender_sphere(4, 3, 0, 1); // r = 0: nothing
    preRender_sphere(1, 0, 1, 2); // r = 1: n = 1, one pixel
    preRender_sphere(4, 3, 4, 1); // n = 3: rows 2..4, half-widths 2, 3, 2
    EXPECT_EQ(window_picture(w), (picture{".2.......", ".........", "..11111..", ".1111111.", "..11111..", ".........",
                                          ".........", "........."}));
    window_fill(w, 0);
    preRender_sphere(4, 3, 8, 3); // n = 6, h = 3: half-widths 3, 4, 4 and back
    EXPECT_EQ(window_picture(w), (picture{".3333333.", "333333333", "333333333", "333333333", "333333333", ".3333333.",
                                          ".........", "........."}));
}

// r = 20: 16 rows with half-widths 5, 7, 8, 9, 9, 10, 10, 10 and back; at
// x = -4 the outer pair lies wholly left of the clip and is dropped.
TEST_F(SphereWheelTest, SphereRowsAreClippedToTheColumns)
{
    sprite* w = tiny(9, 16);
    sprite_set_target_clip_bounds(3, 9, 0, 16);
    preRender_sphere(-4, 8, 20, 3);
    EXPECT_EQ(window_picture(w), (picture{".........", "...3.....", "...33....", "...333...", "...333...", "...3333..",
                                          "...3333..", "...3333..", "...3333..", "...3333..", "...3333..", "...333...",
                                          "...333...", "...33....", "...3.....", "........."}));
}

TEST_F(SphereWheelTest, GrilleSpheres)
{
    sprite* w = tiny(8, 4, 1);
    preRender_sphere(0, 0, 1, GRILLE_COLOUR); // bit set: black
    preRender_sphere(2, 0, 1, GRILLE_COLOUR); // bit clear: nothing
    EXPECT_EQ(window_picture(w)[0], ".1111111");
    preRender_sphere(4, 2, 4, GRILLE_COLOUR);
    EXPECT_EQ(window_picture(w), (picture{".1111111", "11..11.1", "1.11..11", "11..11.1"}));
}

// r = 96 gives h = 39 (the row table), r = 97 gives h = 40 (the 32-gon
// through the polygon rasterizer, which sets the fill callbacks).
TEST_F(SphereWheelTest, FortyHalfRowsSwitchToThePolygon)
{
    sprite* w = tiny(320, 200);
    spritefunc = nullptr;
    preRender_sphere(160, 100, 96, 1);
    EXPECT_EQ(spritefunc, nullptr);
    preRender_sphere(160, 100, 97, 1);
    EXPECT_EQ(spritefunc, draw_filled_lines);
    EXPECT_EQ(window_pixel(w, 160, 100), 1);
}

TEST(EllipsePerimeters, WheelSixteenGon)
{
    screen_point p[WHEEL_PERIMETER_POINTS];
    wheel_build_perimeter({0, 0}, {100, 0}, {0, 100}, p);
    const screen_point expected[8] = {{100, 0}, {89, 45}, {71, 71}, {45, 89}, {0, 100}, {-45, 89}, {-71, 71}, {-89, 45}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[i].x, expected[i].x) << i;
        EXPECT_EQ(p[i].y, expected[i].y) << i;
        EXPECT_EQ(p[i + 8].x, -expected[i].x) << i;
        EXPECT_EQ(p[i + 8].y, -expected[i].y) << i;
    }
    screen_point outer[WHEEL_PERIMETER_POINTS], inner[WHEEL_PERIMETER_POINTS];
    wheel_build_rim_perimeters({10, 20}, {110, 20}, {10, 120}, WHEEL_RIM_SCALE, outer, inner);
    EXPECT_EQ(outer[1].x, 99);
    EXPECT_EQ(outer[1].y, 65);
    EXPECT_EQ(inner[0].x, 10 + 58); // 100 * 0x2500 / 16384 = 57.8
    EXPECT_EQ(inner[4].y, 20 + 58);
}

TEST(EllipsePerimeters, SphereThirtyTwoGon)
{
    screen_point p[SPHERE_PERIMETER_POINTS];
    sphere_build_perimeter({0, 0}, {100, 0}, {0, 100}, p);
    const struct {
        int i;
        int16_t x, y;
    } expected[] = {{0, 100, 0}, {1, 97, 24}, {3, 80, 60}, {4, 71, 71}, {8, 0, 100}, {12, -71, 71}, {16, -100, 0}, {17, -97, -24}, {24, 0, -100}};
    for (const auto& e : expected) {
        EXPECT_EQ(p[e.i].x, e.x) << e.i;
        EXPECT_EQ(p[e.i].y, e.y) << e.i;
    }
}

TEST_F(SphereWheelTest, WheelPartsTakeTheirColours)
{
    sprite* w = tiny(64, 48);
    const screen_point pts[4] = {{30, 20}, {40, 20}, {30, 30}, {34, 20}};
    preRender_wheel(pts, WHEEL_RIM_SCALE, 1, 2, 3);
    EXPECT_EQ(window_pixel(w, 30, 20), 3); // hub
    EXPECT_EQ(window_pixel(w, 38, 20), 2); // side, between the rims
    EXPECT_EQ(window_pixel(w, 43, 20), 1); // tread, beyond the near rim
    EXPECT_EQ(window_pixel(w, 46, 20), 0);
    window_fill(w, 9);
    preRender_wheel(pts, WHEEL_RIM_SCALE, 1, GRILLE_COLOUR, 3);
    EXPECT_EQ(window_pixel(w, 30, 20), 3);
    int grille = 0;
    for (int x = 36; x <= 40; ++x) grille += window_pixel(w, x, 20) == 0 ? 1 : 0;
    EXPECT_GT(grille, 0);
}

TEST_F(SphereWheelTest, RandomSpheresAndWheelsChangeOnlyClippedBytesAndReportEachOne)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> coord(-80, 150), radius(0, 260), offset(-40, 40), kind(0, 3);
    sprite* w = canary_window(64, 48, 8, 0xEE);
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 300; ++i) {
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        const int16_t x = static_cast<int16_t>(coord(rng)), y = static_cast<int16_t>(coord(rng));
        switch (kind(rng)) {
        case 0: preRender_sphere(x, y, static_cast<int16_t>(radius(rng)), 7); break;
        case 1: preRender_sphere(x, y, static_cast<int16_t>(radius(rng)), GRILLE_COLOUR); break;
        default: {
            const screen_point pts[4] = {{x, y},
                                         {static_cast<int16_t>(x + offset(rng)), static_cast<int16_t>(y + offset(rng))},
                                         {static_cast<int16_t>(x + offset(rng)), static_cast<int16_t>(y + offset(rng))},
                                         {static_cast<int16_t>(x + offset(rng) / 4), static_cast<int16_t>(y + offset(rng) / 4)}};
            preRender_wheel(pts, WHEEL_RIM_SCALE, 7, i % 2 ? GRILLE_COLOUR : 8, 9);
            break;
        }
        }
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(w, clip, a)) << "shape " << i;
        ASSERT_EQ(hires_spy_bytes(), changed) << "shape " << i;
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

// Mend: wheels share the polygon span rows. Seen from a 16 x 12 window, these
// wheels with rim points tens of thousands of pixels out have tread or side
// polygons whose long edges count rows left and right of the window after
// their visible part; the last two rows, beyond both counts, are skipped
// instead of being filled from what the screen polygon left.
TEST_F(SphereWheelTest, FarWheelsSkipTheRowsNoEdgeWrote)
{
    struct far_wheel {
        screen_point pts[4];
        picture expected;
    };
    const far_wheel cases[] = {
        {{{32183, 14453}, {30952, 5939}, {-20001, 17608}, {-9129, 24130}},
         {"1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111",
          "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111",
          "................", "................"}},
        {{{11492, -11504}, {17111, -20995}, {32535, 2891}, {11494, -11539}},
         {"2222222222222222", "2222222222222222", "2222222222222222", "2222222222222222", "2222222222222222",
          "2222222222222222", "2222222222222222", "2222222222222222", "................", "................",
          "................", "................"}},
    };
    for (const far_wheel& fw : cases) {
        fill_screen_polygon();
        sprite* w = tiny(16, 12);
        const memory_snapshot before;
        preRender_wheel(fw.pts, WHEEL_RIM_SCALE, 1, 2, 3);
        for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, *w, a)) << fw.pts[0].x;
        EXPECT_EQ(window_picture(w), fw.expected) << fw.pts[0].x;
        sprite_free_wnd(w);
    }
}

// Spheres share them too, from h = 40 on: this 32-gon reaches x -32140 and
// y 23625, far beyond the reduction limit, and its edges write every row it
// draws, so it is drawn whole after the screen polygon.
TEST_F(SphereWheelTest, FarSphereDrawsOnlyItsOwnRows)
{
    fill_screen_polygon();
    sprite* w = tiny(16, 12);
    const memory_snapshot before;
    preRender_sphere(-14160, 9000, static_cast<int16_t>(36000), 1);
    for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, *w, a)) << a;
    EXPECT_EQ(window_picture(w), (picture{"................", "1...............", "11..............", "111.............",
                                          "1111............", "11111...........", "111111..........", "1111111.........",
                                          "11111111........", "1111111111......", "11111111111.....", "111111111111...."}));
}

} // namespace
