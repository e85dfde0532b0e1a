// SPDX-License-Identifier: GPL-2.0-or-later
// The adaptive detail controller on recorded frame times and camera keys: the
// presets' levels and scales, the judgement of windows of 30 frames at their
// thresholds, patience and trials, the tile grids of both masks turned with
// the camera, when the grid is rebuilt, the detail query at the grid's edges,
// and the video layer's hooks reaching the controller.
#include "render/frame_adaptive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "platform/platform_hooks.h"
#include "render/render_install.h"
#include "runtime/fixed_math.h"

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t FAST = 10 * MS;  // 30 of them make a fast window
constexpr uint64_t SLOW = 17 * MS;  // 30 of them make a slow window
constexpr int16_t Q14 = 16384;

class FrameAdaptive : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        frame_adaptive_set_preset(&s, AMPLIVIEW_PRESET_AUTO);
    }
    void feed(uint64_t ns, int frames)
    {
        for (int i = 0; i < frames; ++i) frame_adaptive_record(&s, ns);
    }
    void windows(uint64_t ns, int count) { feed(ns, count * ADAPTIVE_WINDOW_FRAMES); }

    // The grid around a tile as characters: H full, L low, '.' not drawn.
    std::vector<std::string> picture(int first_column, int first_row, int columns, int rows) const
    {
        std::vector<std::string> out;
        for (int r = first_row; r < first_row + rows; ++r) {
            std::string line;
            for (int c = first_column; c < first_column + columns; ++c) {
                const tile_detail_flag f = frame_adaptive_flags(&s, c, r);
                line += f == TILE_DETAIL_FULL ? 'H' : f == TILE_DETAIL_LOW ? 'L' : '.';
            }
            out.push_back(line);
        }
        return out;
    }
    int shown_tiles() const
    {
        int n = 0;
        for (int r = 0; r < ADAPTIVE_GRID; ++r)
            for (int c = 0; c < ADAPTIVE_GRID; ++c) n += frame_adaptive_flags(&s, c, r) != TILE_DETAIL_HIDDEN;
        return n;
    }

    frame_adaptive_state s{};
};

TEST_F(FrameAdaptive, PresetsFixLevelScaleAndMask)
{
    const struct {
        uint16_t preset;
        uint16_t stored_preset;
        uint16_t level;
        int scale;
        uint16_t mask;
    } cases[] = {
        {AMPLIVIEW_PRESET_AUTO, 0, 0, 4, ADAPTIVE_MASK_NONE},
        {AMPLIVIEW_PRESET_FULL, 1, 0, 4, ADAPTIVE_MASK_NONE},
        {AMPLIVIEW_PRESET_HIGH, 2, 1, 4, ADAPTIVE_MASK_LARGE},
        {AMPLIVIEW_PRESET_MEDIUM, 3, 2, 2, ADAPTIVE_MASK_LARGE},
        {AMPLIVIEW_PRESET_LOW, 4, 3, 1, ADAPTIVE_MASK_LARGE},
        {5, 0, 0, 4, ADAPTIVE_MASK_NONE},  // past the presets: automatic
        {0xFFFF, 0, 0, 4, ADAPTIVE_MASK_NONE},
    };
    for (const auto& c : cases) {
        frame_adaptive_set_preset(&s, c.preset);
        EXPECT_EQ(s.preset, c.stored_preset) << c.preset;
        EXPECT_EQ(s.level, c.level) << c.preset;
        EXPECT_EQ(frame_adaptive_render_scale(&s), c.scale) << c.preset;
        EXPECT_EQ(frame_adaptive_mask_for_level(s.level), c.mask) << c.preset;
    }
    // Level 4, reached only under the automatic preset: scale 1, small mask.
    s.level = 4;
    EXPECT_EQ(frame_adaptive_render_scale(&s), 1);
    EXPECT_EQ(frame_adaptive_mask_for_level(4), ADAPTIVE_MASK_SMALL);
}

TEST_F(FrameAdaptive, AFixedPresetIgnoresEveryFrameTime)
{
    frame_adaptive_set_preset(&s, AMPLIVIEW_PRESET_MEDIUM);
    for (uint64_t ns : {SLOW, FAST, 100 * MS, uint64_t{1}}) {
        windows(ns, 60);
        EXPECT_EQ(s.level, 2);
        EXPECT_EQ(frame_adaptive_render_scale(&s), 2);
        EXPECT_EQ(s.window_frames, 0);
        EXPECT_EQ(s.window_time, 0u);
    }
}

TEST_F(FrameAdaptive, SettingAPresetOrRestartingClearsTheHistoryAndTheGrid)
{
    frame_adaptive_set_preset(&s, AMPLIVIEW_PRESET_HIGH);
    ASSERT_EQ(frame_adaptive_prepare(&s, 15, 15, Q14, 0), 1);
    s.window_time = 5;
    s.window_frames = 3;
    s.slow_frames = 2;
    s.good_windows = 4;
    s.patience = 48;
    s.trial_windows = 1;
    s.on_trial = 1;
    frame_adaptive_restart(&s);
    const frame_adaptive_state cleared = s;
    EXPECT_EQ(cleared.preset, AMPLIVIEW_PRESET_HIGH);
    EXPECT_EQ(cleared.level, 1);
    EXPECT_EQ(cleared.window_time, 0u);
    EXPECT_EQ(cleared.window_frames + cleared.slow_frames + cleared.good_windows + cleared.trial_windows, 0);
    EXPECT_EQ(cleared.on_trial, 0);
    EXPECT_EQ(cleared.patience, 6);
    EXPECT_EQ(cleared.grid_valid, 0);
    // The reset goes back to the automatic preset.
    frame_adaptive_reset(&s);
    EXPECT_EQ(s.preset, AMPLIVIEW_PRESET_AUTO);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.patience, 6);
}

// One window of 30 frames from a given level: how it is judged.
TEST_F(FrameAdaptive, WindowsAreJudgedAtTheirThresholds)
{
    const struct {
        const char* name;
        uint64_t ns;
        int frames;     // of that time, the rest of the 30 at `other`
        uint64_t other;
        uint16_t level_after;  // from level 2 with 3 good windows
        uint16_t good_after;
    } cases[] = {
        {"30 x 17 ms: all slow, 510 ms", 17 * MS, 30, 0, 3, 0},
        {"30 x 16 ms: all slow, 480 ms", 16 * MS, 30, 0, 3, 0},
        {"30 x 15.5 ms: none slow, 465 ms: neutral", 15'500'000, 30, 0, 2, 0},
        {"a frame of exactly 15,666,666 ns is not slow; 469,999,980 ns is not a slow window", 15'666'666, 30, 0, 2, 0},
        {"399,499,980 ns without a slow frame: fast", 13'316'666, 30, 0, 2, 4},
        {"399,500,010 ns: neutral", 13'316'667, 30, 0, 2, 0},
        {"one slow frame in a short window: neutral", 15'666'667, 1, 1 * MS, 2, 0},
        {"slow window with 6 slow frames: no step", 30 * MS, 6, 15 * MS, 2, 0},
        {"slow window with 7 slow frames: one step", 30 * MS, 7, 15 * MS, 3, 0},
        {"seven 10 s frames: one step", 10'000 * MS, 7, 1 * MS, 3, 0},
    };
    for (const auto& c : cases) {
        frame_adaptive_set_preset(&s, AMPLIVIEW_PRESET_AUTO);
        s.level = 2;
        s.good_windows = 3;
        feed(c.ns, c.frames);
        feed(c.other, ADAPTIVE_WINDOW_FRAMES - c.frames);
        EXPECT_EQ(s.level, c.level_after) << c.name;
        EXPECT_EQ(s.good_windows, c.good_after) << c.name;
        EXPECT_EQ(s.window_frames, 0) << c.name;
        EXPECT_EQ(s.window_time, 0u) << c.name;
        EXPECT_EQ(s.slow_frames, 0) << c.name;
    }
}

TEST_F(FrameAdaptive, TheWindowCollectsTwentyNineFramesBeforeItIsJudged)
{
    feed(SLOW, 29);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.window_frames, 29);
    EXPECT_EQ(s.slow_frames, 29);
    EXPECT_EQ(s.window_time, 29 * SLOW);
    // A time of 0 is no frame.
    feed(0, 5);
    EXPECT_EQ(s.window_frames, 29);
    feed(10'000 * MS, 1);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.window_frames, 0);
    // Long frames count as 99,999,996 ns at most.
    const struct {
        uint64_t ns, counted;
    } caps[] = {{99'999'995, 99'999'995}, {99'999'996, 99'999'996}, {99'999'997, 99'999'996},
                {UINT64_MAX, 99'999'996}};
    for (const auto& c : caps) {
        feed(c.ns, 1);
        EXPECT_EQ(s.window_time, c.counted) << c.ns;
        s.window_time = 0;
    }
}

TEST_F(FrameAdaptive, TheLevelStaysWithinZeroAndFour)
{
    windows(FAST, 20);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.good_windows, 0);  // nothing finer to count towards
    for (uint16_t expected : {1, 2, 3, 4, 4, 4}) {
        windows(SLOW, 1);
        EXPECT_EQ(s.level, expected);
    }
    EXPECT_EQ(frame_adaptive_render_scale(&s), 1);
}

TEST_F(FrameAdaptive, AFinerLevelIsTriedAfterThePatienceAndKeptAfterTwoFastWindows)
{
    windows(SLOW, 2);
    ASSERT_EQ(s.level, 2);
    ASSERT_EQ(s.patience, 6);
    windows(FAST, 5);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.good_windows, 5);
    windows(FAST, 1);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.on_trial, 1);
    EXPECT_EQ(s.good_windows, 0);
    windows(FAST, 1);
    EXPECT_EQ(s.on_trial, 1);
    EXPECT_EQ(s.trial_windows, 1);
    windows(FAST, 1);
    EXPECT_EQ(s.on_trial, 0);
    EXPECT_EQ(s.trial_windows, 0);
    EXPECT_EQ(s.patience, 6);  // halved, but not below 6
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.good_windows, 2);
}

TEST_F(FrameAdaptive, AFailedTrialDoublesThePatienceUpToFortyEight)
{
    windows(SLOW, 2);
    ASSERT_EQ(s.level, 2);
    for (uint16_t patience : {6, 12, 24, 48, 48}) {
        ASSERT_EQ(s.patience, patience);
        windows(FAST, patience - 1);
        EXPECT_EQ(s.level, 2) << patience;
        windows(FAST, 1);
        EXPECT_EQ(s.level, 1) << patience;
        EXPECT_EQ(s.on_trial, 1);
        // The trial fails: back to level 2.
        windows(SLOW, 1);
        EXPECT_EQ(s.level, 2) << patience;
        EXPECT_EQ(s.on_trial, 0);
        EXPECT_EQ(s.trial_windows, 0);
    }
    // A neutral window during a trial only restarts its count.
    windows(FAST, 48);
    ASSERT_EQ(s.on_trial, 1);
    windows(FAST, 1);
    windows(15'500'000, 1);
    EXPECT_EQ(s.on_trial, 1);
    EXPECT_EQ(s.trial_windows, 0);
    // Passed trials halve it again: 48, 24, 12, 6.
    for (uint16_t patience : {24, 12, 6}) {
        windows(FAST, 2);
        EXPECT_EQ(s.on_trial, 0);
        EXPECT_EQ(s.patience, patience);
        windows(SLOW, 1);  // back to a coarser level to try again
        windows(FAST, patience);
        ASSERT_EQ(s.on_trial, 1);
    }
}

TEST_F(FrameAdaptive, APassedTrialHalvesThePatienceOrSetsItToSix)
{
    const struct {
        uint16_t before, after;
    } cases[] = {{6, 6}, {11, 6}, {12, 6}, {13, 6}, {14, 7}, {30, 15}, {48, 24}};
    for (const auto& c : cases) {
        frame_adaptive_set_preset(&s, AMPLIVIEW_PRESET_AUTO);
        s.level = 3;
        s.on_trial = 1;
        s.trial_windows = 1;
        s.patience = c.before;
        windows(FAST, 1);
        EXPECT_EQ(s.patience, c.after) << c.before;
        EXPECT_EQ(s.on_trial, 0);
    }
}

TEST_F(FrameAdaptive, RecordingMendsALevelOrPatienceOutOfRange)
{
    s.level = 9;
    s.patience = 0;
    feed(FAST, 1);
    EXPECT_EQ(s.level, 4);
    EXPECT_EQ(s.patience, 6);
    s.level = 9;
    EXPECT_EQ(frame_adaptive_render_scale(&s), 1);
}

TEST_F(FrameAdaptive, TheLargeMaskLooksNorthFromTheCamerasTile)
{
    s.level = 1;
    ASSERT_EQ(frame_adaptive_prepare(&s, 15, 20, Q14, 0), 1);
    // Rows 11 (nine ahead) to 20 (the camera's), columns 11 to 19.
    const std::vector<std::string> expected = {
        "..LLLLL..", ".LLLLLLL.", ".LLLLLLL.", "LLHHHHHLL", "LLHHHHHLL",
        "LLHHHHHLL", "LLHHHHHLL", ".LLHHHLL.", "..LHHHL..", "...HHH...",
    };
    EXPECT_EQ(picture(11, 11, 9, 10), expected);
    EXPECT_EQ(shown_tiles(), 70);  // nothing outside the mask
}

TEST_F(FrameAdaptive, TheSmallMaskAtLevelFour)
{
    s.level = 4;
    ASSERT_EQ(frame_adaptive_prepare(&s, 15, 20, Q14, 0), 1);
    EXPECT_EQ(s.mask_kind, ADAPTIVE_MASK_SMALL);
    const std::vector<std::string> expected = {"LLLLL", "LLLLL", "LHHHL", "HHHHH", ".HHH."};
    EXPECT_EQ(picture(13, 16, 5, 5), expected);
    EXPECT_EQ(shown_tiles(), 23);
}

// A quarter turn at a time: the mask's forward direction follows the view.
TEST_F(FrameAdaptive, TheMaskTurnsWithTheCamera)
{
    s.level = 2;
    const std::vector<std::string> north = {
        "..LLLLL..", ".LLLLLLL.", ".LLLLLLL.", "LLHHHHHLL", "LLHHHHHLL",
        "LLHHHHHLL", "LLHHHHHLL", ".LLHHHLL.", "..LHHHL..", "...HHH...",
    };
    // Looking east the camera's column is the first: rows 11 to 19.
    const std::vector<std::string> east = {
        "...LLLL...", "..LLLLLLL.", ".LLHHHHLLL", "HHHHHHHLLL", "HHHHHHHLLL",
        "HHHHHHHLLL", ".LLHHHHLLL", "..LLLLLLL.", "...LLLL...",
    };
    std::vector<std::string> south(north.rbegin(), north.rend());
    std::vector<std::string> west = east;
    for (std::string& line : west) line.assign(line.rbegin(), line.rend());
    const struct {
        uint16_t heading;
        int first_column, first_row, columns, rows;
        const std::vector<std::string>* expected;
    } cases[] = {
        {0, 11, 6, 9, 10, &north},    // camera (15, 15): rows 6..15
        {256, 15, 11, 10, 9, &east},  // columns 15..24
        {512, 11, 15, 9, 10, &south}, // rows 15..24
        {768, 6, 11, 10, 9, &west},   // columns 6..15
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_adaptive_prepare(&s, 15, 15, cos_fast(c.heading), sin_fast(c.heading)), 1) << c.heading;
        EXPECT_EQ(picture(c.first_column, c.first_row, c.columns, c.rows), *c.expected) << c.heading;
        EXPECT_EQ(shown_tiles(), 70) << c.heading;
    }
}

// Looking north-east (cos = sin = 11585): distances rounded to whole tiles.
TEST_F(FrameAdaptive, ADiagonalViewRoundsDistancesToWholeTiles)
{
    s.level = 1;
    ASSERT_EQ(frame_adaptive_prepare(&s, 15, 15, 11585, 11585), 1);
    const struct {
        int dc, dr;
        tile_detail_flag flag;
    } cases[] = {
        {0, 0, TILE_DETAIL_FULL},     // the camera's tile
        {1, -1, TILE_DETAIL_FULL},    // 1.41 ahead
        {1, 0, TILE_DETAIL_FULL},     // 0.71 ahead, 0.71 right: one and one
        {0, -1, TILE_DETAIL_FULL},    // one ahead, one left
        {-1, 0, TILE_DETAIL_HIDDEN},  // behind
        {0, 4, TILE_DETAIL_HIDDEN},
        {3, 0, TILE_DETAIL_LOW},      // 2.12 ahead, 2.12 right: (2, 2)
        {4, 0, TILE_DETAIL_LOW},      // (3, 3)
        {5, 0, TILE_DETAIL_LOW},      // (4, 4)
        {6, 0, TILE_DETAIL_LOW},      // (4.24, 4.24): (4, 4)
        {7, 0, TILE_DETAIL_HIDDEN},   // (5, 5): too far aside
        {4, -4, TILE_DETAIL_FULL},    // 5.66 ahead: 6
        {6, -6, TILE_DETAIL_LOW},     // 8.49 ahead: 8
        {7, -7, TILE_DETAIL_HIDDEN},  // 9.90 ahead: 10, too far
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_adaptive_flags(&s, 15 + c.dc, 15 + c.dr), c.flag) << c.dc << ", " << c.dr;
}

// Halves round away from zero: with cos = 8192 a tile one row behind is half
// a tile behind (-8192: one behind, not drawn); with 8191 it is on the
// camera's line.
TEST_F(FrameAdaptive, HalfTilesRoundAwayFromZero)
{
    s.level = 1;
    const struct {
        int16_t cos;
        int row;
        tile_detail_flag flag;
    } cases[] = {
        {8192, 16, TILE_DETAIL_HIDDEN},  // -8192: -1
        {8191, 16, TILE_DETAIL_FULL},    // -8191: 0, the camera's line
        {8192, 14, TILE_DETAIL_FULL},    // +8192: 1
        {8191, 14, TILE_DETAIL_FULL},    // +8191: 0
        {8192, 12, TILE_DETAIL_FULL},    // 3 x 8192 = 1.5: 2, on line 2
        {8191, 12, TILE_DETAIL_FULL},    // 1.4999: 1
    };
    for (const auto& c : cases) {
        frame_adaptive_prepare(&s, 15, 15, c.cos, 0);
        EXPECT_EQ(frame_adaptive_flags(&s, 15, c.row), c.flag) << c.cos << " row " << c.row;
    }
    // Ahead and side round the same way: the tile two columns to the right
    // at cos 8192 is one to the side (8192 * 2 / 16384), on the camera's line.
    frame_adaptive_prepare(&s, 15, 15, 8192, 0);
    EXPECT_EQ(frame_adaptive_flags(&s, 17, 15), TILE_DETAIL_FULL);  // side 1: "H" beside "C"
    EXPECT_EQ(frame_adaptive_flags(&s, 19, 15), TILE_DETAIL_HIDDEN); // side 2: "."
}

TEST_F(FrameAdaptive, TheGridIsRebuiltOnlyWhenItsKeyOrMaskChanges)
{
    s.level = 1;
    const struct {
        const char* step;
        uint16_t level;
        int16_t column, row, cos, sin;
        int invalidate;
        int rebuilt;
    } steps[] = {
        {"first", 1, 15, 15, Q14, 0, 0, 1},
        {"same key", 1, 15, 15, Q14, 0, 0, 0},
        {"other column", 1, 16, 15, Q14, 0, 0, 1},
        {"other row", 1, 16, 14, Q14, 0, 0, 1},
        {"other cos", 1, 16, 14, 16383, 0, 0, 1},
        {"other sin", 1, 16, 14, 16383, 1, 0, 1},
        {"level 3: same large mask", 3, 16, 14, 16383, 1, 0, 0},
        {"level 4: small mask", 4, 16, 14, 16383, 1, 0, 1},
        {"level 4 again", 4, 16, 14, 16383, 1, 0, 0},
        {"invalidated", 4, 16, 14, 16383, 1, 1, 1},
        {"level 0: no grid", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : steps) {
        s.level = c.level;
        if (c.invalidate) frame_adaptive_invalidate(&s);
        EXPECT_EQ(frame_adaptive_prepare(&s, c.column, c.row, c.cos, c.sin), c.rebuilt) << c.step;
    }
    // Level 0 left the grid of level 4 as it was.
    EXPECT_EQ(s.grid_valid, 1);
    EXPECT_EQ(s.key_column, 16);
}

TEST_F(FrameAdaptive, TheDetailQueryAtTheGridsEdges)
{
    // Level 0: every tile at full detail, on the grid or off it.
    for (int c : {-1, 0, 29, 30, 1000})
        for (int r : {-1, 0, 29, 30}) EXPECT_EQ(frame_adaptive_flags(&s, c, r), TILE_DETAIL_FULL) << c << "," << r;
    // Above level 0 without a grid: full on the grid, hidden off it.
    s.level = 1;
    const struct {
        int column, row;
        tile_detail_flag flag;
    } no_grid[] = {{0, 0, 0}, {29, 29, 0}, {30, 0, 3}, {0, 30, 3}, {-1, 5, 3}, {5, -1, 3}, {65535, 0, 3}};
    for (const auto& c : no_grid) EXPECT_EQ(frame_adaptive_flags(&s, c.column, c.row), c.flag) << c.column << "," << c.row;
    // The camera in the north-west corner looking south-east over the grid.
    frame_adaptive_prepare(&s, 0, 0, cos_fast(384), sin_fast(384));
    EXPECT_EQ(frame_adaptive_flags(&s, 0, 0), TILE_DETAIL_FULL);
    EXPECT_EQ(frame_adaptive_flags(&s, 29, 29), TILE_DETAIL_HIDDEN);
    EXPECT_EQ(frame_adaptive_flags(&s, 30, 30), TILE_DETAIL_HIDDEN);
    // The camera in the south-east corner looking north-west.
    frame_adaptive_prepare(&s, 29, 29, cos_fast(896), sin_fast(896));
    EXPECT_EQ(frame_adaptive_flags(&s, 29, 29), TILE_DETAIL_FULL);
    EXPECT_EQ(frame_adaptive_flags(&s, 28, 28), TILE_DETAIL_FULL);
    EXPECT_EQ(frame_adaptive_flags(&s, 30, 29), TILE_DETAIL_HIDDEN);
    // A grid of the small mask does not answer for a level of the large one.
    s.level = 4;
    frame_adaptive_prepare(&s, 15, 15, Q14, 0);
    EXPECT_EQ(frame_adaptive_flags(&s, 15, 20), TILE_DETAIL_HIDDEN);  // behind
    s.level = 2;
    EXPECT_EQ(frame_adaptive_flags(&s, 15, 20), TILE_DETAIL_FULL);
    EXPECT_EQ(frame_adaptive_flags(&s, 30, 20), TILE_DETAIL_HIDDEN);
}

// Any 16-bit key: a camera far off the grid hides every tile, without an
// overflow on the way.
TEST_F(FrameAdaptive, ExtremeKeysHideEveryTile)
{
    s.level = 1;
    const int16_t keys[][4] = {
        {-32768, -32768, 32767, -32768}, {32767, 32767, -32768, 32767}, {-32768, 32767, -32768, -32768}};
    for (const auto& k : keys) {
        EXPECT_EQ(frame_adaptive_prepare(&s, k[0], k[1], k[2], k[3]), 1);
        EXPECT_EQ(shown_tiles(), 0);
    }
}

TEST_F(FrameAdaptive, TheVideoLayersHooksReachTheController)
{
    render_install_hooks();
    frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_MEDIUM);
    EXPECT_EQ(platform_hooks.frame_adaptive_preset(), AMPLIVIEW_PRESET_MEDIUM);
    EXPECT_EQ(ampliview_preset_render_scale(static_cast<uint16_t>(platform_hooks.frame_adaptive_preset())), 2);
    frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_AUTO);
    for (int i = 0; i < ADAPTIVE_WINDOW_FRAMES; ++i) platform_hooks.frame_adaptive_record(SLOW);
    EXPECT_EQ(frame_adaptive.level, 1);
    // Outside the race's adaptive frames the automatic preset draws at 4.
    EXPECT_EQ(ampliview_preset_render_scale(static_cast<uint16_t>(platform_hooks.frame_adaptive_preset())), 4);
    platform_hooks.frame_adaptive_record(SLOW);
    EXPECT_EQ(frame_adaptive.window_frames, 1);
    // The layer's reset puts the controller back to program start.
    kit_fresh_program();
    EXPECT_EQ(frame_adaptive.level, 0);
    EXPECT_EQ(frame_adaptive.preset, AMPLIVIEW_PRESET_AUTO);
    EXPECT_EQ(frame_adaptive.window_frames, 0);
    EXPECT_EQ(frame_adaptive.patience, 6);
}

} // namespace
