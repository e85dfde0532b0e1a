// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's overlays: the windshield crack growing step by step (also
// from damaged "crak"/"cinf" entries), the rising water, the status line's
// life time and the roof put back over it, the frame-rate sampler and the
// render-time average.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/render_kit.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/text_format.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/track_tables.h"
#include "tools/datakit/font_writer.h"
#include "tools/datakit/resource_builder.h"

namespace {

std::vector<uint8_t> words(const std::vector<int16_t>& w)
{
    std::vector<uint8_t> out;
    for (int16_t v : w) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
    return out;
}

uint8_t* chunk_of(const char* name, const std::vector<uint8_t>& bytes)
{
    uint8_t* p = mmgr_alloc_resbytes(name, static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

// Three horizontal crack lines at heights 50, 100 and 150 of 200 (rows 5, 10
// and 15 of a 20-row view), from x 2 to 12.
const std::vector<int16_t> three_lines = {2, 50, 12, 50, 2, 100, 12, 100, 2, 150, 12, 150};

class CrackTest : public RenderPictureTest {
protected:
    sprite* w = nullptr;
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        framespersec = 20;
        w = tiny(16, 20, 5);
        sprite_set_target_clip_bounds(0, 16, 0, 20);
    }
    void use_game(const std::vector<int16_t>& lines, const std::vector<int16_t>& steps)
    {
        gameresptr = chunk_of("game", build_resource_file({{"crak", words(lines)}, {"cinf", words(steps)}}));
    }
    // Which of the three lines are drawn (light in the middle, dark around it).
    std::string drawn()
    {
        std::string out;
        for (int row : {5, 10, 15}) {
            const bool line = window_pixel(w, 5, row) == 15 && window_pixel(w, 5, row - 1) == 0 &&
                              window_pixel(w, 5, row + 1) == 0;
            out += line ? '#' : '.';
        }
        return out;
    }
};

// Two ticks per step at 20 ticks a second; the last step of "cinf" stays.
TEST_F(CrackTest, GrowsInStepsAndStopsAtTheLastStep)
{
    use_game(three_lines, {3, 1, 2, 3});
    const struct {
        int16_t ticks;
        const char* lines;
    } cases[] = {{0, "#.."}, {1, "#.."}, {2, "##."}, {3, "##."}, {4, "###"}, {40, "###"}};
    for (const auto& c : cases) {
        window_fill(w, 5);
        init_crak(c.ticks, 0, 20);
        EXPECT_EQ(drawn(), c.lines) << c.ticks;
    }
    // At 10 ticks a second a step is one tick.
    framespersec = 10;
    window_fill(w, 5);
    init_crak(1, 0, 20);
    EXPECT_EQ(drawn(), "##.");
}

// In dirty-rectangle mode the crack reports its outer end points.
TEST_F(CrackTest, ReportsItsRectangleInDirtyRectangleMode)
{
    use_game(three_lines, {3, 1, 2, 3});
    EXPECT_EQ(init_crak(0, 0, 20).left, empty_rect.left);
    slow_video_mgmt_copy = 1;
    const rect r = init_crak(0, 0, 20);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.bottom, 7);
}

// A snapshot one step before the end tick reads the step count as the number
// of lines (kept from the DOS program); earlier ticks, counts past the "cinf"
// entry and lines past the "crak" entry draw nothing.
TEST_F(CrackTest, EarlyTicksAndDamagedEntries)
{
    use_game(three_lines, {2, 1, 1});
    window_fill(w, 5);
    init_crak(-2, 0, 20);
    EXPECT_EQ(drawn(), "##.");
    window_fill(w, 5);
    init_crak(-20, 0, 20);
    EXPECT_EQ(drawn(), "...");

    // "cinf" promises five steps but holds one.
    use_game(three_lines, {5, 1});
    window_fill(w, 5);
    init_crak(30, 0, 20);
    EXPECT_EQ(drawn(), "...");
    // "crak" holds one and a half lines for a count of 3.
    use_game({2, 50, 12, 50, 2, 100}, {1, 3});
    window_fill(w, 5);
    init_crak(0, 0, 20);
    EXPECT_EQ(drawn(), "#..");
    // No "cinf" at all.
    gameresptr = chunk_of("game", build_resource_file({{"crak", words(three_lines)}}));
    window_fill(w, 5);
    init_crak(0, 0, 20);
    EXPECT_EQ(drawn(), "...");
}

TEST_F(CrackTest, WaterReachesTheTopAfterFourSeconds)
{
    skybox[SKYBOX_THIRD_COLOUR] = 9;
    const struct {
        int16_t ticks;
        int16_t top;
    } cases[] = {{0, 20}, {40, 10}, {79, 1}, {80, 0}, {500, 0}};
    for (const auto& c : cases) {
        window_fill(w, 5);
        const rect r = do_sinking(c.ticks, 0, 20);
        EXPECT_EQ(r.top, c.top) << c.ticks;
        EXPECT_EQ(r.bottom, 20);
        for (int y = 0; y < 20; ++y) EXPECT_EQ(window_pixel(w, 3, y), y >= c.top ? 9 : 5) << c.ticks << " " << y;
    }
}

class StatusLineTest : public RenderPictureTest {
protected:
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        // A font without glyphs: texts draw nothing, areas stay as given.
        font_set_fontdef2(chunk_of("font", build_font(font_spec{})));
        tiny(320, 50);
        dos_timer.realtime_counter = 1000;
    }
};

TEST_F(StatusLineTest, EndsAfterTwoSecondsAndIsReportedOnceMore)
{
    frame_keenscan_show_status("medium-extra");
    EXPECT_STREQ(keenscan_status_text, "Ampliview: medium");
    dos_timer.realtime_counter = 1100;
    EXPECT_EQ(frame_status_overlay_active(), 1);
    EXPECT_EQ(frame_status_draw_text().top, 27);
    dos_timer.realtime_counter = 1199;
    EXPECT_EQ(frame_status_expire_idle(), 0);
    dos_timer.realtime_counter = 1200;
    EXPECT_EQ(frame_status_expire_idle(), 1);
    EXPECT_EQ(keenscan_status_active, 0);
    // The ended line's area once more, then nothing.
    EXPECT_EQ(frame_status_draw_text().left, 8);
    EXPECT_EQ(frame_status_draw_text().left, empty_rect.left);
    EXPECT_EQ(frame_status_overlay_active(), 0);

    // With page flipping the area is reported twice.
    video_uses_page_flipping = 1;
    frame_keenscan_show_status("low");
    frame_status_draw_text();
    dos_timer.realtime_counter = 1500;
    EXPECT_EQ(frame_status_draw_text().left, 8);
    EXPECT_EQ(frame_status_draw_text().left, 8);
    EXPECT_EQ(frame_status_draw_text().left, empty_rect.left);
}

// Over the race view the status line is drawn on the screen over the roof,
// its shadow one row below the text's last row; the roof is put back over
// the line's whole area on the screen when the line ends, the shadow's row
// too.
TEST_F(StatusLineTest, TheRoofComesBackOverTheWholeLineWhenItEnds)
{
    // Glyphs that are a bar down all their rows.
    font_spec bars;
    bars.rows = 8;
    for (int c = 32; c < 127; ++c) bars.glyphs[c] = font_glyph_of(std::vector<std::string>(8, "#......."), 8);
    font_set_fontdef2(chunk_of("barfont", build_font(bars)));
    dialog_fnt_colour = 15;
    constexpr uint8_t ROOF = 7;
    constexpr int16_t ROOF_ROWS = 50;
    const std::vector<uint8_t> stream = rle_encode(std::vector<uint8_t>(320 * ROOF_ROWS, ROOF));
    const uint8_t* roof = make_rle_shape(320, ROOF_ROWS, stream);
    stdaresptr = chunk_of("stda", build_resource_file({{"roof", std::vector<uint8_t>(
                                                                   roof, roof + SHAPE2D_HEADER_BYTES + stream.size())}}));
    render_window_sprite = sprite_make_wnd(320, 200);
    dashboard_visible = 1;
    roofbmpheight_copy = ROOF_ROWS;
    state.race_mode = 1;
    sprite_select_screen();
    sprite_clear_target(ROOF);
    const uint8_t* screen = render_page(screen_sprite.bitmap.seg);
    // A picture of the race: the texts over the view, the roof's part under
    // the overlays put on the screen, then the overlays drawn on the screen.
    const auto race_picture = [] {
        sprite_select_render_window();
        draw_ingame_text();
        frame_fps_present_roof();
        sprite_select_screen();
        frame_fps_draw_text();
    };

    frame_keenscan_show_status("Auto");
    race_picture();
    const int text_rows = font_glyph_height;
    EXPECT_EQ(screen[27 * 320 + 8], 15) << "the text";
    EXPECT_EQ(screen[(27 + text_rows) * 320 + 9], 0) << "the shadow's last row";
    EXPECT_EQ(screen[(27 + text_rows + 1) * 320 + 9], ROOF);

    dos_timer.realtime_counter += KEENSCAN_STATUS_TICKS;
    race_picture();
    for (int y = 0; y < ROOF_ROWS; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(screen[y * 320 + x], ROOF) << "at " << x << ", " << y;
}

TEST_F(StatusLineTest, FrameRateSamplerCountsFramesPerSecond)
{
    fps_display_enabled = 1;
    for (uint32_t t = 1000; t <= 1100; t += 5) {
        dos_timer.realtime_counter = t;
        frame_fps_record_presented();
    }
    EXPECT_EQ(fps_sample_value, 20);
    // Idle for a second: the reading is dropped.
    dos_timer.realtime_counter = 1200;
    EXPECT_EQ(frame_fps_expire_idle(), 1);
    EXPECT_EQ(fps_sample_value, 0);
    // The overlay off clears the sampler.
    fps_display_enabled = 0;
    frame_fps_record_presented();
    EXPECT_EQ(fps_sample_started, 0);
}

TEST_F(StatusLineTest, RenderTimeKeepsTheLastHundredSamples)
{
    for (int i = 0; i < 150; ++i) frame_render_timing_record(static_cast<uint64_t>(i) * 1000);
    EXPECT_EQ(render_time_count, 100);
    uint64_t sum = 0;
    for (int i = 50; i < 150; ++i) sum += static_cast<uint64_t>(i) * 1000;
    EXPECT_EQ(render_time_sum, sum);
    frame_render_timing_reset();
    frame_render_timing_record(UINT64_MAX);
    EXPECT_EQ(render_time_sum, RENDER_TIME_SAMPLE_CAP);
    // With the overlay on, the frame-rate area is reported.
    fps_display_enabled = 1;
    const rect r = frame_fps_draw_text();
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.right, 81);
}

} // namespace

namespace {

// A fixed font whose every printable glyph is one pixel at its top left, so a
// text's start shows as one pixel (and its shadow one pixel down and right).
uint8_t* dot_font()
{
    font_spec f;
    f.rows = 8;
    for (int c = 32; c < 127; ++c) f.glyphs[c] = font_glyph_of({"#......."}, 8);
    return chunk_of("dotfont", build_font(f));
}

class InGameTextTest : public RenderPictureTest {
protected:
    sprite* w = nullptr;
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        framespersec = 20;
        font_set_fontdef2(dot_font());
        w = tiny(320, 130, 5);
        gameresptr = chunk_of("game", build_resource_file({{"erpl", text_entry("Replay")},
                                                             {"epre", text_entry("Go")},
                                                             {"ewww", text_entry("Wrong")},
                                                             {"eopp", text_entry("")},
                                                             {"epen", text_entry("P")}}));
    }
    uint8_t at(int x, int y) { return window_pixel(w, x, y); }
};

// A long replay name goes on in right-aligned lines; in a replay the marker
// blinks on the line after it during the first half of each second.
TEST_F(InGameTextTest, ReplayNameLinesAndMarker)
{
    game_replay_mode = 2;
    std::memset(replay_filename, 0, sizeof replay_filename);
    std::memset(replay_filename, 'a', 45);
    state.frame = 3;
    const rect r = draw_ingame_text();
    // 38 characters at x 8, y 3; 7 at x (39 - 7) * 8 = 256, y 15.
    EXPECT_EQ(at(8, 3), 15);
    EXPECT_EQ(at(9, 4), 0);
    EXPECT_EQ(at(256, 15), 15);
    EXPECT_EQ(at(248, 15), 5);
    // "Replay" at (39 - 6) * 8 = 264 on the third line.
    EXPECT_EQ(at(264, 27), 15);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 264 + 6 * 8 + 1);

    window_fill(w, 5);
    state.frame = 10;
    draw_ingame_text();
    EXPECT_EQ(at(264, 27), 5);
    // With the frame-rate overlay the first line holds 28 characters.
    window_fill(w, 5);
    fps_display_enabled = 1;
    draw_ingame_text();
    EXPECT_EQ(at((39 - 28) * 8, 3), 15);
    EXPECT_EQ(at((39 - 17) * 8, 15), 15);
}

// Driving: the start prompt before the first input, the hints only in the
// in-car view of the player's running car.
TEST_F(InGameTextTest, DrivingPromptsAndHints)
{
    sdgame2shapes[SDGAME2_LEFT] = make_plain_shape(24, 15, std::vector<uint8_t>(24 * 15, 7));
    state.race_mode = 0;
    state.direction_indicator = 1;
    const rect r = draw_ingame_text();
    EXPECT_EQ(at(font_centered_text_x("Go"), 90), 15);
    EXPECT_EQ(at(148, 93), 7);
    EXPECT_EQ(at(171, 107), 7);
    EXPECT_EQ(r.left, 148);
    EXPECT_EQ(r.bottom, 108);

    window_fill(w, 5);
    state.race_mode = 1;
    state.direction_indicator = 3;
    state.opponent_proximity = 1;
    show_penalty_counter = 1;
    penalty_time = 40;
    draw_ingame_text();
    EXPECT_EQ(at(font_centered_text_x("Wrong"), 93), 15);
    EXPECT_EQ(at(68, 113), 7);
    // "opp" is empty: no text at y 116.
    for (int x = 0; x < 320; ++x) EXPECT_NE(at(x, 116), 15) << x;
    EXPECT_EQ(at(font_centered_text_x("P 0:02"), 102), 15) << font_centered_text_x("P 0:02");

    // Another camera: no hints.
    window_fill(w, 5);
    cameramode = 1;
    EXPECT_EQ(draw_ingame_text().left, empty_rect.left);
}

} // namespace
