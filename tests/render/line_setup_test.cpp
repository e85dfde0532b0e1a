// SPDX-License-Identifier: GPL-2.0-or-later
// Line set-up: classes, slopes and their rounding, the long-line reduction,
// and clipping with its off-screen counters, each case checked against the
// whole 28-byte record.
#include "render/line_setup.h"

#include <gtest/gtest.h>

#include "kit/render_kit.h"

namespace {

// This struct holds the expected value of every line_setup field except the colour, which the
// check holds fixed.
struct record {
    uint16_t x_fraction;
    int16_t x;
    uint16_t y_fraction;
    int16_t y, x_end, y_end;
    uint16_t slope;
    int16_t count;
    uint16_t type;
    int16_t left_before, left_after, right_before, right_after;
};

// A case gives the clip, the endpoints, the unclipped flag for line_prepare, and the expected
// return. That return is 0, or the LINE_OUT flag of the side that rejected the line. The case also
// gives the whole expected record.
struct line_case {
    const char* what;
    int16_t clip_left, clip_right, clip_top, clip_bottom;
    int16_t x0, y0, x1, y1;
    uint16_t unclipped;
    uint16_t result;
    record expected;
};

// The colour must still be 0x5A5A, the value set before each call, so line_prepare must never
// write word 8.
void expect_record(const line_setup& s, const record& e, const char* what)
{
    EXPECT_EQ(s.x_fraction, e.x_fraction) << what;
    EXPECT_EQ(s.x, e.x) << what;
    EXPECT_EQ(s.y_fraction, e.y_fraction) << what;
    EXPECT_EQ(s.y, e.y) << what;
    EXPECT_EQ(s.x_end, e.x_end) << what;
    EXPECT_EQ(s.y_end, e.y_end) << what;
    EXPECT_EQ(s.slope, e.slope) << what;
    EXPECT_EQ(s.count, e.count) << what;
    EXPECT_EQ(s.colour, 0x5A5A) << what << ": the colour is the caller's";
    EXPECT_EQ(s.type, e.type) << what;
    EXPECT_EQ(s.left_before, e.left_before) << what;
    EXPECT_EQ(s.left_after, e.left_after) << what;
    EXPECT_EQ(s.right_before, e.right_before) << what;
    EXPECT_EQ(s.right_after, e.right_after) << what;
}

class LineSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        render_kit_fresh();
        window = sprite_make_wnd(320, 200);
        sprite_select_target(window);
    }
    sprite* window = nullptr;
};

// 28 bytes is fourteen 16-bit words. line_setup_word indexes them in declaration order, with count
// at 7, type at 9 and right_after at 13.
TEST_F(LineSetupTest, RecordIsFourteenWordsInOrder)
{
    line_setup s{};
    s.x_fraction = 1;
    s.x = 2;
    s.count = 8;
    s.type = 10;
    s.right_after = 14;
    EXPECT_EQ(sizeof(line_setup), 28u);
    EXPECT_EQ(line_setup_word(&s, 0), 1);
    EXPECT_EQ(line_setup_word(&s, 1), 2);
    EXPECT_EQ(line_setup_word(&s, 7), 8);
    EXPECT_EQ(line_setup_word(&s, 9), 10);
    EXPECT_EQ(line_setup_word(&s, 13), 14);
}

// Slopes are unused (left 0) where the class sets none; the record starts
// zeroed but for the colour.
TEST_F(LineSetupTest, WorkedLines)
{
    // Types seen here: 9 is a point; 0 and 1 are horizontal by the given direction; 2 is vertical;
    // 3 and 4 are the leftward and rightward diagonals; 5 and 6 are steep; 7 and 8 are shallow.
    // Count is the pixel count. Slope is the minor delta times 65536 over the major delta, rounded
    // up only when the remainder exceeds 50. For example, 99 * 65536 / 100 leaves 64 and gives
    // 64881, while 3 * 65536 / 10 leaves 8 and stays 19660. A rejected line gets count 0 and its
    // side's flag in the high byte of its type.
    const line_case cases[] = {
        // Classes and slopes on the whole screen.
        {"single point", 0, 320, 0, 200, 5, 7, 5, 7, 0, 0, {0, 5, 0, 7, 5, 7, 0, 1, 9, 0, 0, 0, 0}},
        {"horizontal given right to left", 0, 320, 0, 200, 7, 3, 2, 3, 0, 0, {0, 2, 0, 3, 7, 3, 0, 6, 0, 0, 0, 0, 0}},
        {"horizontal left to right", 0, 320, 0, 200, 2, 3, 7, 3, 0, 0, {0, 2, 0, 3, 7, 3, 0, 6, 1, 0, 0, 0, 0}},
        {"shallow, slope truncated below 50", 0, 320, 0, 200, 0, 0, 10, 3, 0, 0, {0, 0, 0, 0, 10, 3, 19660, 11, 8, 0, 0, 0, 0}},
        {"remainder 8 is not above 50", 0, 320, 0, 200, 0, 0, 100, 3, 0, 0, {0, 0, 0, 0, 100, 3, 1966, 101, 8, 0, 0, 0, 0}},
        {"remainder 64 above 50 rounds up", 0, 320, 0, 200, 0, 0, 100, 99, 0, 0, {0, 0, 0, 0, 100, 99, 64881, 101, 8, 0, 0, 0, 0}},
        {"endpoints taken upper first", 0, 320, 0, 200, 10, 3, 0, 0, 0, 0, {0, 0, 0, 0, 10, 3, 19660, 11, 8, 0, 0, 0, 0}},
        {"vertical", 0, 320, 0, 200, 4, 2, 4, 9, 0, 0, {0, 4, 0, 2, 4, 9, 0, 8, 2, 0, 0, 0, 0}},
        {"diagonal leftward", 0, 320, 0, 200, 9, 2, 4, 7, 0, 0, {0, 9, 0, 2, 4, 7, 0, 6, 3, 0, 0, 0, 0}},
        {"steep leftward", 0, 320, 0, 200, 9, 0, 5, 20, 0, 0, {0, 9, 0, 0, 5, 20, 13107, 21, 5, 0, 0, 0, 0}},
        {"horizontal entirely left", 0, 320, 0, 200, -5, 7, -1, 7, 0, 2, {0, -5, 0, 7, -1, 6, 0, 0, 0x0201, 0, 1, 0, 0}},
        {"horizontal entirely right", 0, 320, 0, 200, 330, 7, 340, 7, 0, 1, {0, 330, 0, 7, 340, 6, 0, 0, 0x0101, 0, 0, 0, 1}},
        {"horizontal cut at both sides", 0, 320, 0, 200, -5, 7, 400, 7, 0, 0, {0, 0, 0, 7, 319, 7, 0, 320, 1, 0, 0, 0, 0}},
        {"horizontal above", 0, 320, 10, 200, 3, 7, 9, 7, 0, 4, {0, 3, 0, 10, 9, 10, 0, 0, 0x0401, 0, 0, 0, 0}},
        {"horizontal below", 0, 320, 0, 200, 3, 207, 9, 207, 0, 8, {0, 3, 0, 200, 9, 200, 0, 0, 0x0801, 0, 0, 0, 0}},
        {"horizontal, unclipped", 0, 320, 0, 200, -5, -7, 4, -7, 1, 0, {0, -5, 0, -7, 4, -7, 0, 10, 1, 0, 0, 0, 0}},
        // The long-line reduction: one move of the start by (2, 5025), then the
        // top clip of a steep line.
        {"from y = -20000", 0, 320, 0, 200, 0, -20000, 10, 100, 0, 0, {65373, 9, 0, 0, 10, 100, 35, 101, 6, 0, 0, 0, 0}},
        {"one-column shallow line after the reduction (unclipped)", 0, 320, 0, 200, -15999, -16010, -15998, -16006, 1, 0,
         {0, -15999, 0, -15999, -15998, -16006, 4956, 2, 8, 0, 0, 0, 0}},
        // Clipping against left 10, right 30, top 5, bottom 25.
        {"entirely above", 10, 30, 5, 25, 12, 0, 20, 3, 0, 4, {0, 12, 0, 5, 20, 4, 0, 0, 0x04FF, 0, 0, 0, 0}},
        {"entirely below", 10, 30, 5, 25, 12, 26, 20, 30, 0, 8, {0, 12, 0, 25, 20, 30, 0, 0, 0x08FF, 0, 0, 0, 0}},
        {"both ends right", 10, 30, 5, 25, 32, 6, 32, 20, 0, 1, {0, 32, 0, 6, 32, 5, 0, 0, 0x01FF, 0, 0, 0, 15}},
        {"diagonal, start left", 10, 30, 5, 25, 4, 6, 14, 16, 0, 0, {0, 10, 0, 12, 14, 16, 0, 5, 4, 6, 0, 0, 0}},
        {"diagonal, end left", 10, 30, 5, 25, 14, 6, 4, 16, 0, 0, {0, 14, 0, 6, 10, 10, 0, 5, 3, 0, 6, 0, 0}},
        {"shallow, start left", 10, 30, 5, 25, 0, 10, 20, 14, 0, 0, {0, 10, 65534, 11, 20, 14, 13107, 11, 8, 2, 0, 0, 0}},
        {"shallow, start right", 10, 30, 5, 25, 35, 6, 15, 10, 0, 0, {0, 29, 13106, 7, 15, 10, 13107, 15, 7, 0, 0, 1, 0}},
        {"steep, end right", 10, 30, 5, 25, 25, 6, 33, 22, 0, 0, {0, 25, 0, 6, 29, 14, 32768, 9, 6, 0, 0, 0, 8}},
        {"steep, start right", 10, 30, 5, 25, 33, 6, 25, 22, 0, 0, {0, 29, 0, 14, 25, 22, 32768, 9, 5, 0, 0, 8, 0}},
        {"steep, start above", 10, 30, 5, 25, 12, 0, 16, 20, 0, 0, {65535, 12, 0, 5, 16, 20, 13107, 16, 6, 0, 0, 0, 0}},
        {"shallow, end below", 10, 30, 5, 25, 12, 20, 28, 28, 0, 0, {0, 12, 0, 20, 20, 24, 32768, 9, 8, 0, 0, 0, 0}},
        {"steep leftward, end below", 10, 30, 5, 25, 20, 10, 12, 34, 0, 0, {0, 20, 0, 10, 15, 24, 21845, 15, 5, 0, 0, 0, 0}},
        {"shallow walk ends on the top row", 0, 100, 1, 100, 0, 0, 8, 1, 0, 0, {0, 8, 0, 1, 8, 1, 8192, 1, 8, 0, 0, 0, 0}},
    };
    // The clip is reset for every case. For the diagonal from (4, 6) with left clip 10, the start
    // moves 6 columns and 6 rows to (10, 12). Those 6 rows go to left_before, and the count falls
    // to the 5 rows 12..16.
    for (const auto& c : cases) {
        sprite_set_target_clip_bounds(c.clip_left, c.clip_right, c.clip_top, c.clip_bottom);
        // Each case gets a fresh zeroed record with its colour set to the value the check expects.
        line_setup s{};
        s.colour = 0x5A5A;
        EXPECT_EQ(line_prepare(c.x0, c.y0, c.x1, c.y1, &s, c.unclipped), c.result) << c.what;
        expect_record(s, c.expected, c.what);
    }
}

// After an unclipped set-up, each clip step can run on its own. The bottom clip cuts the
// slope-32768 line from (12, 20) at row 24 and x 20, leaving the 9 pixels x 12..20.
TEST_F(LineSetupTest, TheThreeClipStepsRunOnTheirOwn)
{
    sprite_set_target_clip_bounds(10, 30, 5, 25);
    line_setup s{};
    EXPECT_EQ(line_prepare_unclipped(12, 20, 28, 28, &s), 0);
    EXPECT_EQ(draw_line_clip_bottom(&s), 0);
    EXPECT_EQ(s.y_end, 24);
    EXPECT_EQ(s.count, 9);
    EXPECT_EQ(s.x_end, 20);

    EXPECT_EQ(line_prepare_unclipped(20, 6, 40, 6 + 20, &s), 0); // diagonal, end right
    // The right clip at 30 ends the line at x 29 after 10 pixels. The 11 rows from 16 to 26, which
    // lie right of the clip, go to right_after.
    EXPECT_EQ(draw_line_clip_right(&s), 0);
    EXPECT_EQ(s.x_end, 29);
    EXPECT_EQ(s.right_after, 11);
    EXPECT_EQ(s.count, 10);

    // Rejecting above puts the flag in the high byte of the type, moves y to the clip top 5 and
    // y_end one row above it, and leaves count 0.
    EXPECT_EQ(draw_line_reject(&s, LINE_OUT_ABOVE), LINE_OUT_ABOVE);
    EXPECT_EQ(s.type, 0x0404);
    EXPECT_EQ(s.y, 5);
    EXPECT_EQ(s.y_end, 4);
    EXPECT_EQ(s.count, 0);
}

// Mend: the reduction moved an endpoint by a quarter of the line, which is 0
// for a short line beyond the limit; the DOS program's loop never ended.
TEST_F(LineSetupTest, ShortLinesBeyondTheLimitEndTheReduction)
{
    // Each short line far beyond the limit is rejected with the flag of the side it lies on and a
    // count of 0.
    const struct {
        int16_t x0, y0, x1, y1;
        uint16_t result;
    } cases[] = {
        {5, 20000, 6, 20002, LINE_OUT_BELOW},
        {-20000, 5, -19999, 6, LINE_OUT_LEFT},
        {20000, 5, 20002, 6, LINE_OUT_RIGHT},
        {3, -20002, 4, -20000, LINE_OUT_ABOVE},
    };
    for (const auto& c : cases) {
        line_setup s{};
        EXPECT_EQ(line_prepare_unclipped(c.x0, c.y0, c.x1, c.y1, &s), c.result) << c.x0 << "," << c.y0;
        EXPECT_EQ(s.count, 0);
    }
    // A clip reaching beyond the limit no longer rejects them first.
    sprite_set_target_clip_bounds(-30000, 30000, -30000, 30000);
    line_setup s{};
    // Although this line is inside the clip, it is still rejected below, by the reduction rather
    // than by the clip.
    EXPECT_EQ(line_prepare_clipped(5, 20000, 6, 20002, &s), LINE_OUT_BELOW);
}

// The rows a reduced line spends on the screen left of the clip before its
// visible part are counted.
TEST_F(LineSetupTest, ReductionCountsTheRowsItRemoves)
{
    // This line starts 30000 columns left of the screen. After the reduction, the rows it spends
    // left of the clip are counted in left_before and no other counter is used. The start lands at
    // x 0 or beyond, and y_end stays at or above 60.
    line_setup s{};
    EXPECT_EQ(line_prepare_clipped(-30000, 50, 100, 60, &s), 0);
    EXPECT_GT(s.left_before, 0);
    EXPECT_EQ(s.left_after + s.right_before + s.right_after, 0);
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.y_end, 60);
}

} // namespace
