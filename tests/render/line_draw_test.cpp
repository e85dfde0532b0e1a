// SPDX-License-Identifier: GPL-2.0-or-later
// Line drawing: pictures of each DDA class, the grille line, bevelled borders,
// and on seeded random lines the two invariants: nothing outside the clip
// changes, and the high-resolution mirror hears of exactly the bytes that change.
#include "render/line_draw.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/render_kit.h"

namespace {

using LineDrawTest = RenderPictureTest;

// The line from (0, 0) to (10, 3) has 11 pixels over 4 rows. A new row starts at each half-row
// crossing, which gives runs of 2, 4, 3 and 2 pixels.
TEST_F(LineDrawTest, ShallowLineSplitsItsRunsAtTheHalfRows)
{
    sprite* w = tiny(12, 5);
    preRender_line(0, 0, 10, 3, 1);
    EXPECT_EQ(window_picture(w), (picture{
                                     "11..........",
                                     "..1111......",
                                     "......111...",
                                     ".........11.",
                                     "............",
                                 }));
}

// The endpoints are ordered before drawing, so giving the line bottom first yields the same
// pixels.
TEST_F(LineDrawTest, SteepLinesStepAColumnWhenTheFractionCarries)
{
    sprite* w = tiny(5, 8);
    preRender_line(1, 0, 3, 7, 2);
    EXPECT_EQ(window_picture(w), (picture{".2...", ".2...", "..2..", "..2..", "..2..", "..2..", "...2.", "...2."}));
    window_fill(w, 0);
    preRender_line(3, 7, 1, 0, 2); // the same line given bottom first
    EXPECT_EQ(window_picture(w), (picture{".2...", ".2...", "..2..", "..2..", "..2..", "..2..", "...2.", "...2."}));
}

TEST_F(LineDrawTest, VerticalDiagonalAndPointLines)
{
    sprite* w = tiny(6, 4);
    preRender_line(0, 0, 0, 3, 1);
    preRender_line(5, 0, 2, 3, 2);
    // A zero-length line still sets its one pixel, here at (3, 0).
    preRender_line(3, 0, 3, 0, 3);
    EXPECT_EQ(window_picture(w), (picture{"1..3.2", "1...2.", "1..2..", "1.2..."}));
}

// The clip keeps columns 2..5 and rows 1..4, because the right and bottom bounds are exclusive.
// The horizontal line keeps four pixels on row 3, and the diagonal keeps only (2, 2) to (4, 4),
// overwriting (3, 3) because it is drawn second.
TEST_F(LineDrawTest, ClippedLinesKeepToTheClip)
{
    sprite* w = tiny(8, 6);
    sprite_set_target_clip_bounds(2, 6, 1, 5);
    preRender_line(-10, 3, 20, 3, 1);
    preRender_line(0, 0, 7, 7, 2);
    EXPECT_EQ(window_picture(w), (picture{"........", "........", "..2.....", "..1211..", "....2...", "........"}));
}

TEST_F(LineDrawTest, GrilleLineBlackensThePatternBits)
{
    sprite* w = tiny(16, 2, 1);
    preRender_line(0, 0, 15, 0, GRILLE_COLOUR);
    prerender_grille_line(15, 1, 0, 1);
    // The grille leaves colour 0 in two of every four columns, and the second row's pattern is
    // shifted two columns from the first.
    EXPECT_EQ(window_picture(w), (picture{"..11..11..11..11", "11..11..11..11.."}));
}

TEST_F(LineDrawTest, BevelledBorderDrawsItsTwelveLinesInOrder)
{
    sprite* w = tiny(11, 9);
    draw_beveled_border(1, 1, 8, 6, 1, 2, 3, 4);
    // Overlaps show the drawing order: colour 3 wins at the outer top-right and bottom corners,
    // and colour 4 wins at the inner top-right corner.
    EXPECT_EQ(window_picture(w), (picture{
                                     "...........",
                                     ".111111113.",
                                     ".111111133.",
                                     ".112222433.",
                                     ".112...433.",
                                     ".114444433.",
                                     ".133333333.",
                                     ".333333333.",
                                     "...........",
                                 }));
    window_fill(w, 0);
    draw_three_color_beveled_border(1, 1, 8, 6, 1, 2, 3);
    // In the three-colour form, the inner bottom edge takes colour 2 where the four-colour form
    // used 4.
    EXPECT_EQ(window_picture(w)[5], ".112222233.");
}

// Every tenth line starts anywhere in the int16 range, and every seventh line uses the grille
// colour. Each line may change only bytes inside the clip, and the spy must report exactly the
// changed bytes.
TEST_F(LineDrawTest, RandomLinesChangeOnlyClippedBytesAndReportEachOne)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-400, 460);
    std::uniform_int_distribution<int> big(-32768, 32767);
    sprite* w = canary_window(64, 48, 8, 0xEE);
    // The clip is copied once before drawing, and each changed address is judged against it.
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 400; ++i) {
        const bool far = i % 10 == 0;
        const int16_t x0 = static_cast<int16_t>(far ? big(rng) : coord(rng));
        const int16_t y0 = static_cast<int16_t>(far ? big(rng) : coord(rng));
        const int16_t x1 = static_cast<int16_t>(coord(rng)), y1 = static_cast<int16_t>(coord(rng));
        const uint16_t colour = i % 7 == 0 ? GRILLE_COLOUR : 7;
        // Refilling the window for each line keeps one line's bytes from being counted as
        // another's changes.
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        preRender_line(x0, y0, x1, y1, colour);
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(w, clip, a)) << x0 << "," << y0 << " " << x1 << "," << y1;
        ASSERT_EQ(hires_spy_bytes(), changed) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

} // namespace
