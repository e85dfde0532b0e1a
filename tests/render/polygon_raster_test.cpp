// SPDX-License-Identifier: GPL-2.0-or-later
// Polygon rasterizer: pictures of small polygons, the rejection and one-row
// rules, the fill modes and the span fillers, and on seeded random polygons
// the clip, mirror and merge-mode invariants.
#include "render/polygon_raster.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/render_kit.h"
#include "render/line_draw.h"
#include "render/span_fill.h"

namespace {

using PolygonTest = RenderPictureTest;

TEST_F(PolygonTest, RightTriangle)
{
    sprite* w = tiny(8, 8);
    const screen_point tri[] = {{0, 0}, {6, 0}, {0, 6}};
    preRender_default(1, 3, tri);
    EXPECT_EQ(window_picture(w), (picture{"1111111.", "111111..", "11111...", "1111....", "111.....", "11......", "1.......",
                                          "........"}));
}

TEST_F(PolygonTest, ShallowAndSteepEdges)
{
    sprite* w = tiny(12, 6);
    const screen_point quad[] = {{1, 0}, {10, 1}, {8, 5}, {0, 3}};
    preRender_default(2, 4, quad);
    // Row 1 keeps only the lower first-chain edge's pixel (the lower edge wins
    // at a vertex) until the second chain widens it.
    EXPECT_EQ(window_picture(w), (picture{
                                     ".22222......",
                                     ".2222222222.",
                                     "22222222222.",
                                     "2222222222..",
                                     "..22222222..",
                                     "......222...",
                                 }));
}

TEST_F(PolygonTest, EdgesLeftOfTheClipBecomeTheClipColumn)
{
    sprite* w = tiny(8, 6);
    sprite_set_target_clip_bounds(1, 8, 0, 6);
    const screen_point rect[] = {{-3, 1}, {5, 1}, {5, 4}, {-3, 4}};
    preRender_default(1, 4, rect);
    EXPECT_EQ(window_picture(w), (picture{"........", ".11111..", ".11111..", ".11111..", ".11111..", "........"}));
    window_fill(w, 0);
    const screen_point right[] = {{3, 1}, {12, 1}, {12, 4}, {3, 4}}; // cut at the right
    preRender_default(2, 4, right);
    EXPECT_EQ(window_picture(w), (picture{"........", "...22222", "...22222", "...22222", "...22222", "........"}));
}

TEST_F(PolygonTest, RejectionAndOneRowRules)
{
    sprite* w = tiny(8, 6);
    // DOS quirk: a polygon whose leftmost pixel is in the last column is not drawn.
    const screen_point last_column[] = {{7, 0}, {9, 0}, {7, 3}};
    preRender_default(1, 3, last_column);
    EXPECT_EQ(window_picture(w), (picture(6, "........")));
    const screen_point one_left[] = {{6, 0}, {9, 0}, {6, 3}};
    preRender_default(1, 3, one_left);
    EXPECT_EQ(window_picture(w)[0], "......11");

    window_fill(w, 0);
    // One row left after clipping: nothing; two rows: both.
    const screen_point one_row[] = {{0, -5}, {5, -5}, {5, 0}, {0, 0}};
    preRender_default(1, 4, one_row);
    EXPECT_EQ(window_picture(w), (picture(6, "........")));
    const screen_point two_rows[] = {{0, -5}, {5, -5}, {5, 1}, {0, 1}};
    preRender_default(1, 4, two_rows);
    EXPECT_EQ(window_picture(w), (picture{"111111..", "111111..", "........", "........", "........", "........"}));
}

TEST_F(PolygonTest, DegeneratePolygonsGoToTheLineDrawer)
{
    sprite* w = tiny(8, 4);
    const screen_point flat[] = {{5, 2}, {1, 2}, {3, 2}};
    preRender_default(3, 3, flat);
    const screen_point upright[] = {{6, 0}, {6, 3}};
    preRender_default(4, 2, upright);
    const screen_point dot[] = {{0, 0}};
    preRender_default(5, 1, dot);
    EXPECT_EQ(window_picture(w), (picture{"5.....4.", "......4.", ".333334.", "......4."}));
    // Two points (a polygon the near plane cut down): both edge chains are the
    // one edge, so its pixels are filled; nothing beyond the two points is read.
    window_fill(w, 0);
    const screen_point two[] = {{1, 0}, {4, 3}};
    preRender_default(6, 2, two);
    EXPECT_EQ(window_picture(w), (picture{".6......", "..6.....", "...6....", "....6..."}));
}

TEST_F(PolygonTest, FillModes)
{
    const screen_point rect[] = {{0, 0}, {7, 0}, {7, 1}, {0, 1}};
    sprite* w = tiny(8, 2);
    preRender_patterned(0x77DD, 1, 4, rect);
    EXPECT_EQ(window_picture(w), (picture{".111.111", "11.111.1"}));
    window_fill(w, 0);
    preRender_two_color(0x77DD, 1, 2, 4, rect);
    EXPECT_EQ(window_picture(w), (picture{"12221222", "22122212"}));
    window_fill(w, 1);
    preRender_default(GRILLE_COLOUR, 4, rect);
    EXPECT_EQ(window_picture(w), (picture{"..11..11", "11..11.."}));
    EXPECT_EQ(spritefunc, draw_patterned_lines);
    window_fill(w, 0);
    skybox_fill_polygon(3, 4, rect);
    EXPECT_EQ(window_picture(w), (picture{"33333333", "33333333"}));
}

TEST_F(PolygonTest, SpanFillers)
{
    sprite* w = tiny(8, 4);
    const int16_t starts[] = {0, 2, 5, 0};
    const int16_t ends[] = {3, 1, 7, 7};
    draw_filled_lines(starts, ends, 0, 3, 1);
    EXPECT_EQ(window_picture(w), (picture{"1111....", "........", ".....111", "........"}));
    draw_filled_lines(starts, ends, 3, 0, 2); // a count of 0 fills nothing
    EXPECT_EQ(window_picture(w)[3], "........");

    // DOS quirk: the pattern fillers draw one row for a count of 0, and leave
    // the pattern's bytes swapped once per row (plus once for an even start).
    raster_fill_pattern = 0xFF0F;
    draw_patterned_lines(&starts[3], &ends[3], 3, 0, 3);
    EXPECT_EQ(window_picture(w)[3], "....3333");
    EXPECT_EQ(raster_fill_pattern, 0x0FFF);
    raster_fill_pattern = 0xFF0F;
    draw_patterned_lines(starts, ends, 0, 2, 3);
    EXPECT_EQ(raster_fill_pattern, 0x0FFF);
    draw_two_color_pattern_lines(&starts[3], &ends[3], 2, 1, 4, 5, 0xF00F);
    EXPECT_EQ(window_picture(w)[2], "55554444");
    EXPECT_EQ(raster_alternate_color, 5);
}

// For a convex polygon both merge modes find the same spans.
TEST_F(PolygonTest, MergeModesAgreeOnConvexPolygons)
{
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> centre(-20, 84), radius(2, 60), angle(0, 1023);
    sprite* a = sprite_make_wnd(64, 48);
    sprite* b = sprite_make_wnd(64, 48);
    for (int i = 0; i < 200; ++i) {
        const int cx = centre(rng), cy = centre(rng), r = radius(rng);
        int angles[6];
        for (int& v : angles) v = angle(rng);
        std::sort(std::begin(angles), std::end(angles));
        screen_point pts[6];
        for (int k = 0; k < 6; ++k) {
            const double t = angles[k] * 6.283185307179586 / 1024.0;
            pts[k] = {static_cast<int16_t>(cx + static_cast<int>(r * std::cos(t))), static_cast<int16_t>(cy + static_cast<int>(r * std::sin(t)))};
        }
        window_fill(a, 0);
        window_fill(b, 0);
        sprite_select_target(a);
        preRender_default(1, 6, pts);
        sprite_select_target(b);
        preRender_default_alt(1, 6, pts);
        ASSERT_EQ(window_picture(a), window_picture(b)) << i;
    }
}

// The side rule keeps replacing one side even where the span narrows.
TEST_F(PolygonTest, SideRuleCanNarrowASpan)
{
    // The second chain (backward from the top) is one edge that starts left
    // of the first chain and crosses it: decided as the left side, it keeps
    // replacing the starts of the rows, past the ends on the lower rows.
    const screen_point pts[] = {{0, 0}, {9, 4}, {5, 8}, {12, 8}};
    sprite* w = tiny(13, 9);
    preRender_default(1, 4, pts);
    EXPECT_EQ(window_picture(w), (picture{
                                     "11...........",
                                     ".111.........",
                                     "...111.......",
                                     "....1111.....",
                                     "......1111...",
                                     ".......11....",
                                     ".......111...",
                                     "......111111.",
                                     ".....11111111",
                                 }));
    window_fill(w, 0);
    preRender_default_alt(1, 4, pts);
    EXPECT_EQ(window_picture(w), (picture{
                                     "11...........",
                                     ".111.........",
                                     "...111.......",
                                     "....1111.....",
                                     "......1111...",
                                     ".......11....",
                                     ".............",
                                     ".............",
                                     ".............",
                                 }));
}

TEST_F(PolygonTest, RandomPolygonsChangeOnlyClippedBytesAndReportEachOne)
{
    std::mt19937 rng(4321);
    std::uniform_int_distribution<int> coord(-150, 230), count(3, 10), mode(0, 4);
    sprite* w = canary_window(64, 48, 8, 0xEE);
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 400; ++i) {
        screen_point pts[10];
        const int n = count(rng);
        for (int k = 0; k < n; ++k) pts[k] = {static_cast<int16_t>(coord(rng)), static_cast<int16_t>(coord(rng))};
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        switch (mode(rng)) {
        case 0: preRender_default(7, static_cast<int16_t>(n), pts); break;
        case 1: preRender_default_alt(7, static_cast<int16_t>(n), pts); break;
        case 2: preRender_patterned(0x77DD, 7, static_cast<int16_t>(n), pts); break;
        case 3: preRender_two_color(0xB66D, 7, 9, static_cast<int16_t>(n), pts); break;
        default: preRender_default(GRILLE_COLOUR, static_cast<int16_t>(n), pts); break;
        }
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(w, clip, a)) << "polygon " << i;
        ASSERT_EQ(hires_spy_bytes(), changed) << "polygon " << i;
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

// Mend: rows outside the 480 span rows (a clip beyond them) are neither
// written nor drawn; the target's own rows bound everything else.
TEST_F(PolygonTest, ClipRowsBeyondTheSpanArraysAreSkipped)
{
    sprite* w = sprite_make_wnd(20, 500);
    window_fill(w, 0);
    sprite_select_target(w);
    sprite_set_target_clip_bounds(0, 20, -100, 600);
    const screen_point rect[] = {{2, -50}, {10, -50}, {10, 550}, {2, 550}};
    const memory_snapshot before;
    preRender_default(1, 4, rect);
    for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, *w, a));
    EXPECT_EQ(window_pixel(w, 5, 0), 1);
    EXPECT_EQ(window_pixel(w, 5, 479), 1);
    EXPECT_EQ(window_pixel(w, 5, 480), 0);
}

// Mend: the long edge from far above right to far below left is reduced to
// rows counted right of the window (0..42), left after it (3 rows) and right
// after it (2 rows); both after-counts start at row 43, so rows 46 and 47
// get nothing from this polygon. They are skipped; they used to be filled
// from the screen polygon's spans, x 0..319, past the window's chunk.
TEST_F(PolygonTest, FarTriangleInASmallWindowSkipsTheRowsNoEdgeWrote)
{
    fill_screen_polygon();
    sprite* w = tiny(64, 48);
    const memory_snapshot before;
    const screen_point tri[] = {{22897, -32473}, {-16533, 32560}, {8, 48}};
    preRender_default(2, 3, tri);
    for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, *w, a)) << "changed outside the window: " << a;
    // Rows 0..44 run from the steep second-chain edge to the right clip; row
    // 45 is a left-clip row that the edge widens to its pixel.
    const int first_column[] = {42, 41, 40, 40, 39, 38, 38, 37, 36, 36, 35, 34, 33, 33, 32, 31, 31, 30, 29, 28, 28, 27, 26,
                                26, 25, 24, 24, 23, 22, 21, 21, 20, 19, 19, 18, 17, 17, 16, 15, 14, 14, 13, 12, 12, 11};
    picture expected;
    for (int c : first_column) expected.push_back(std::string(static_cast<size_t>(c), '.') + std::string(static_cast<size_t>(64 - c), '2'));
    expected.push_back(std::string(11, '2') + std::string(53, '.'));
    expected.push_back(std::string(64, '.'));
    expected.push_back(std::string(64, '.'));
    EXPECT_EQ(window_picture(w), expected);
}

// Mend: more far triangles whose long edge counts rows left and right of a
// 16 x 12 window after its visible part; the rows beyond both counts are
// skipped, whatever the span arrays held, and the second chain does not merge
// into them.
TEST_F(PolygonTest, RowsThatNoEdgeWroteAreSkipped)
{
    struct far_case {
        screen_point pts[3];
        picture expected;
    };
    const far_case cases[] = {
        // Row 11: only the second chain's right-clip rows reached it.
        {{{-29090, 32104}, {4144, -3514}, {31667, -32088}},
         {"................", "................", "................", "................", "................",
          "................", "................", "................", "................", "1111111111111111",
          "1111111111111111", "................"}},
        // Rows 10 and 11 (drawn as x 0..319 before, 304 bytes past the window).
        {{{-12202, 32734}, {-17901, 14736}, {13388, -32719}},
         {"1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111",
          "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111", "................",
          "................", "................"}},
        {{{-15825, 32285}, {-24273, 19999}, {24207, -32280}},
         {"1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111", "................",
          "................", "................", "................", "................", "................",
          "................", "................"}},
    };
    for (const far_case& fc : cases) {
        fill_screen_polygon();
        sprite* w = tiny(16, 12);
        const memory_snapshot before;
        preRender_default(1, 3, fc.pts);
        for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, *w, a)) << fc.pts[0].x;
        EXPECT_EQ(window_picture(w), fc.expected) << fc.pts[0].x;
        sprite_free_wnd(w);
    }
}

// The row marks name the polygon that wrote each row. The far triangle
// below is the 65536th polygon since the screen polygon: its number wraps
// around to the screen polygon's, and the marks start over, so the rows the
// screen polygon wrote still count as unwritten.
TEST_F(PolygonTest, RowMarksStartOverWhenThePolygonNumbersWrap)
{
    fill_screen_polygon();
    const screen_point small[] = {{100, 150}, {102, 150}, {100, 152}};
    for (int i = 1; i < 65535; ++i) preRender_default(9, 3, small);
    sprite* w = tiny(16, 12);
    const screen_point tri[] = {{-12202, 32734}, {-17901, 14736}, {13388, -32719}};
    preRender_default(1, 3, tri);
    const picture p = window_picture(w);
    EXPECT_EQ(p[9], "................");
    EXPECT_EQ(p[10], "................");
    EXPECT_EQ(p[11], "................");
}

// Colour 256 through any fill entry point selects the grille: pattern 0xCC33
// in colour 0 with the patterned filler, whatever mask or second colour the
// entry point was given, and the grille line for a polygon that degenerates
// to a line.
TEST_F(PolygonTest, ColourTwoFiftySixSelectsTheGrilleThroughEveryEntryPoint)
{
    using fill_fn = void (*)(int16_t count, const screen_point* pts);
    struct entry_point {
        const char* name;
        fill_fn fill;
    };
    const entry_point entries[] = {
        {"preRender_default", [](int16_t n, const screen_point* p) { preRender_default(GRILLE_COLOUR, n, p); }},
        {"preRender_default_alt", [](int16_t n, const screen_point* p) { preRender_default_alt(GRILLE_COLOUR, n, p); }},
        {"skybox_fill_polygon", [](int16_t n, const screen_point* p) { skybox_fill_polygon(GRILLE_COLOUR, n, p); }},
        {"wheel_fill_polygon", [](int16_t n, const screen_point* p) { wheel_fill_polygon(GRILLE_COLOUR, n, p); }},
        {"preRender_patterned", [](int16_t n, const screen_point* p) { preRender_patterned(0xFFFF, GRILLE_COLOUR, n, p); }},
        {"preRender_two_color",
         [](int16_t n, const screen_point* p) { preRender_two_color(0xFFFF, GRILLE_COLOUR, 2, n, p); }},
    };
    const screen_point rect[] = {{0, 0}, {7, 0}, {7, 1}, {0, 1}};
    const screen_point flat[] = {{7, 3}, {0, 3}, {3, 3}};
    for (const entry_point& e : entries) {
        sprite* w = tiny(8, 4, 1);
        e.fill(4, rect);
        EXPECT_EQ(spritefunc, draw_patterned_lines) << e.name;
        e.fill(3, flat);
        EXPECT_EQ(window_picture(w), (picture{"..11..11", "11..11..", "11111111", "11..11.."})) << e.name;
        sprite_free_wnd(w);
    }
}

} // namespace
