// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's presentation: whole copies, dirty rectangles merged from
// this frame's and the previous frame's layers and copied top edge first, the
// sky layer left out while it is unchanged, and the cursor checks around it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kit/render_kit.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/skybox.h"

namespace {

// Fields run left, right, top, bottom, so this is the whole 320 by 200 screen.
constexpr rect view_rect = {0, 320, 0, 200};

// Records the order in which the hooks run. The copy hook adds 2 only when the last entry is not
// already 2, so a run of copies counts as one.
std::vector<int> hook_calls; // 1 opaque check, 2 copy, 3 transparent check

class FramePresentTest : public RenderPictureTest {
protected:
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        // Every window pixel is between 1 and 200, so on a screen cleared to 0 a non-zero pixel
        // means it was copied. copied() depends on this.
        render_window_sprite = sprite_make_wnd(320, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) window_pixel(render_window_sprite, x, y) = static_cast<uint8_t>(1 + (x + y) % 200);
        std::memset(screen(), 0, 64000);
        // With this set, frame_present copies dirty rectangles. With it at 0, it copies the view
        // instead.
        slow_video_mgmt_copy = 1;
        // Both pages start empty, so only the rectangles a test sets are presented.
        for (int i = 0; i < FRAME_RECT_LAYERS; ++i) {
            frame_rects_page0[i] = empty_rect;
            frame_rects_page1[i] = empty_rect;
        }
        hook_calls.clear();
        render_hooks.mouse_draw_opaque_check = [] { hook_calls.push_back(1); };
        render_hooks.mouse_draw_transparent_check = []() -> uint16_t {
            hook_calls.push_back(3);
            return 0;
        };
        render_hooks.hires_raster = [](const uint8_t*, uint16_t, const uint8_t*, uint16_t, uint16_t, uint16_t,
                                       const uint8_t*) {
            if (hook_calls.empty() || hook_calls.back() != 2) hook_calls.push_back(2);
        };
    }
    static uint8_t* screen() { return memory + 0xA0000; }
    // The screen pixels that now show the render window, as y * 320 + x.
    static std::set<int> copied()
    {
        std::set<int> out;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (screen()[y * 320 + x] != 0) out.insert(y * 320 + x);
        return out;
    }
    static std::set<int> pixels_of(std::initializer_list<rect> rects)
    {
        std::set<int> out;
        for (const rect& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) out.insert(y * 320 + x);
        return out;
    }
};

TEST_F(FramePresentTest, InitRectArraysThenPresentRepaintsTheWholeViewOnce)
{
    // After init_rect_arrays, the first presentation copies all 64000 pixels, identical to the
    // window's image after its header.
    init_rect_arrays();
    frame_present(&view_rect);
    EXPECT_EQ(copied().size(), 64000u);
    EXPECT_EQ(std::memcmp(screen(), sprite_window_image(render_window_sprite) + SHAPE2D_HEADER_BYTES, 64000), 0);
    // Page 1 now holds what page 0 held: the next presentation repaints it
    // once more, and after that nothing.
    std::memset(screen(), 0, 64000);
    // Only page 0 is emptied. Page 1 still holds the layers carried over by the last presentation.
    for (int i = 0; i < FRAME_RECT_LAYERS; ++i) frame_rects_page0[i] = empty_rect;
    frame_present(&view_rect);
    EXPECT_EQ(copied().size(), 64000u);
    std::memset(screen(), 0, 64000);
    frame_present(&view_rect);
    EXPECT_EQ(copied(), pixels_of({{0, 320, 0, 200}})) << "no layer left: the whole view";
}

TEST_F(FramePresentTest, InitRectArraysDoesNothingWithoutDirtyRectangles)
{
    // With dirty rectangles off, init_rect_arrays leaves page 0 as it is.
    slow_video_mgmt_copy = 0;
    frame_rects_page0[0] = {1, 2, 3, 4};
    init_rect_arrays();
    EXPECT_EQ(frame_rects_page0[0].left, 1);
}

TEST_F(FramePresentTest, OnlyAMovedCarAndTheClockAreRepaintedTopEdgeFirst)
{
    // The car's old and new rectangles merge into their bounding box {100,124,80,97}. The clock is
    // the same in both pages and gives one rectangle. The two merged rectangles are sorted by top
    // edge, so the clock (top 2) comes before the car (top 80). The hooks run once each: opaque
    // check, copy, transparent check.
    frame_rects_page1[FRAME_LAYER_PLAYER_CAR] = {100, 120, 80, 95};
    frame_rects_page0[FRAME_LAYER_PLAYER_CAR] = {104, 124, 82, 97};
    frame_rects_page0[FRAME_LAYER_CLOCK] = {140, 180, 2, 12};
    frame_rects_page1[FRAME_LAYER_CLOCK] = {140, 180, 2, 12};
    frame_present(&view_rect);
    EXPECT_EQ(copied(), pixels_of({{100, 124, 80, 97}, {140, 180, 2, 12}}));
    ASSERT_EQ(redraw_rect_count, 2);
    EXPECT_EQ(merged_redraw_rects[redraw_rect_sort_indices[0]].top, 2);
    EXPECT_EQ(merged_redraw_rects[redraw_rect_sort_indices[1]].top, 80);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), hook_calls);
    EXPECT_EQ(frame_rects_page1[FRAME_LAYER_PLAYER_CAR].left, 104) << "page 1 takes page 0's layers";
}

TEST_F(FramePresentTest, RectanglesAreClippedToTheView)
{
    const rect view = {0, 320, 20, 150};
    // Clipping {-10,30,0,40} to the view gives {0,30,20,40}.
    frame_rects_page0[FRAME_LAYER_OBJECTS] = {-10, 30, 0, 40};
    frame_present(&view);
    EXPECT_EQ(copied(), pixels_of({{0, 30, 20, 40}}));
}

// previous_heading goes into frame_buffer_camera_headings[1] and previous_sky into page 1.
// repainted says whether the sky pixels are expected on screen.
struct sky_case {
    const char* name;
    uint8_t detail;
    uint16_t previous_heading;
    rect previous_sky;
    bool repainted;
};

class FramePresentSkyTest : public FramePresentTest, public ::testing::WithParamInterface<sky_case> {};

TEST_P(FramePresentSkyTest, SkyLayerIsLeftOutWhileUnchanged)
{
    const sky_case& c = GetParam();
    detail_level = c.detail;
    // The sky is left out when the heading and rectangle both match. At detail 4 only the
    // rectangle matters. Either way, slot 1 takes the current heading 300 afterwards.
    last_rendered_camera_heading = 300;
    frame_buffer_camera_headings[1] = c.previous_heading;
    frame_rects_page0[FRAME_LAYER_SKY] = {0, 320, 60, 100};
    frame_rects_page1[FRAME_LAYER_SKY] = c.previous_sky;
    frame_rects_page0[FRAME_LAYER_PLAYER_CAR] = {150, 170, 120, 130};
    frame_present(&view_rect);
    std::set<int> expected = pixels_of({{150, 170, 120, 130}});
    if (c.repainted) {
        // A repainted sky covers the pixels of both the new and the previous sky rectangle.
        const std::set<int> sky = pixels_of({{0, 320, 60, 100}, c.previous_sky});
        expected.insert(sky.begin(), sky.end());
    }
    EXPECT_EQ(copied(), expected);
    EXPECT_EQ(frame_buffer_camera_headings[1], 300);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramePresentSkyTest,
    ::testing::Values(sky_case{"same_heading_same_rect", 0, 300, {0, 320, 60, 100}, false},
                      sky_case{"other_heading", 0, 299, {0, 320, 60, 100}, true},
                      sky_case{"other_rect", 0, 300, {0, 320, 61, 100}, true},
                      sky_case{"detail4_other_heading", 4, 299, {0, 320, 60, 100}, false},
                      sky_case{"detail4_other_rect", 4, 299, {0, 320, 50, 100}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramePresentTest, FullRedrawCopiesTheWholeWindowWithTheScreensClip)
{
    // A non-zero count copies all 64000 pixels even though the view is smaller. frame_present
    // leaves the count as it is, and page 1 still takes page 0's layers.
    full_redraw_frames_remaining = 2;
    frame_rects_page0[FRAME_LAYER_PLAYER_CAR] = {150, 170, 120, 130};
    const rect view = {0, 320, 20, 150};
    frame_present(&view);
    EXPECT_EQ(copied().size(), 64000u);
    EXPECT_EQ(full_redraw_frames_remaining, 2) << "the race loop counts it down";
    EXPECT_EQ(frame_rects_page1[FRAME_LAYER_PLAYER_CAR].left, 150);
}

TEST_F(FramePresentTest, WithoutDirtyRectanglesTheViewIsCopied)
{
    // Without dirty rectangles only the view is copied. Page 1 keeps empty_rect, whose left is
    // 9999.
    slow_video_mgmt_copy = 0;
    frame_rects_page0[FRAME_LAYER_PLAYER_CAR] = {150, 170, 120, 130};
    const rect view = {10, 300, 20, 150};
    frame_present(&view);
    EXPECT_EQ(copied(), pixels_of({view}));
    EXPECT_EQ(frame_rects_page1[FRAME_LAYER_PLAYER_CAR].left, 9999) << "pages are kept only for dirty rectangles";
    EXPECT_EQ((std::vector<int>{1, 2, 3}), hook_calls);
}

TEST_F(FramePresentTest, TheScreenStaysTheDrawingTarget)
{
    frame_present(&view_rect);
    // After presenting, drawing_sprite's bitmap segment equals the screen sprite's.
    EXPECT_EQ(drawing_sprite.bitmap.seg, screen_sprite.bitmap.seg);
}

} // namespace
