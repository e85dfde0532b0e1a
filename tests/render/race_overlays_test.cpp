// The race view's overlays: the windshield crack growing step by step (also
// from damaged "crak"/"cinf" entries), the rising water, the status line's
// life time, the frame-rate sampler and the render-time average.
#include <gtest/gtest.h>

#include "kit/render_kit.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/race_view_pending.h"
#include "render/text_format.h"
#include "simulation/game_state.h"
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
