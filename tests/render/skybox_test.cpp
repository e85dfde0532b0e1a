// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's sky: the level rectangle with its panorama pictures, plain
// colours at the lowest detail, the horizon behind the camera, the heading
// wrap, strips and polygons for a rolled camera, the dirty-rectangle repaint.
#include <gtest/gtest.h>

#include "kit/render_kit.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/line_draw.h"
#include "render/skybox.h"

namespace {

// Four pictures: "scen" 320 x 3 in colour 1, "sce2" 192 x 3 in 2, "sce3"
// 320 x 2 in 3, "sce4" 192 x 2 in 4; sky 7, ground 8, water 9.
void install_sky()
{
    const uint16_t widths[4] = {320, 192, 320, 192};
    const uint16_t heights[4] = {3, 3, 2, 2};
    for (int i = 0; i < 4; ++i)
        skyboxes[i] = make_plain_shape(widths[i], heights[i],
                                       std::vector<uint8_t>(size_t{widths[i]} * heights[i], static_cast<uint8_t>(i + 1)));
    for (int i = 0; i < 4; ++i) skybox[i] = heights[i];
    skybox[SKYBOX_MIN_HEIGHT] = 2;
    skybox[SKYBOX_MAX_HEIGHT] = 3;
    skybox[SKYBOX_SKY_COLOUR] = 7;
    skybox[SKYBOX_GROUND_COLOUR] = 8;
    skybox[SKYBOX_THIRD_COLOUR] = 9;
    skybox_resources_loaded = 1;
}

class SkyboxTest : public RenderPictureTest {
protected:
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        install_sky();
    }
};

// Heading 520 puts the origin at column 8: "sce4" ends there, "scen" starts.
TEST_F(SkyboxTest, LevelRectanglePutsThePanoramaOnTheHorizon)
{
    const sprite* w = tiny(16, 12);
    const rect r = {0, 16, 0, 12};
    skybox_render_level_rect(&r, 520, 8);
    const picture expected = {
        "7777777777777777", "7777777777777777", "7777777777777777", "7777777777777777",
        "7777777777777777", "7777777711111111", "4444444411111111", "4444444411111111",
        "8888888888888888", "8888888888888888", "8888888888888888", "8888888888888888",
    };
    EXPECT_EQ(window_picture(w), expected);
}

TEST_F(SkyboxTest, LowestDetailPaintsOnlyTheTwoColours)
{
    detail_level = 4;
    const sprite* w = tiny(4, 6);
    const rect r = {0, 4, 0, 6};
    skybox_render_level_rect(&r, 520, 3);
    const picture expected = {"7777", "7777", "7777", "8888", "8888", "8888"};
    EXPECT_EQ(window_picture(w), expected);
}

// A horizon above the rectangle: all ground; one far below: no panorama.
TEST_F(SkyboxTest, RectanglesAwayFromTheHorizon)
{
    const sprite* w = tiny(4, 4);
    const rect r = {0, 4, 0, 4};
    skybox_render_level_rect(&r, 520, -2);
    EXPECT_EQ(window_picture(w), (picture{"8888", "8888", "8888", "8888"}));
    skybox_render_level_rect(&r, 520, 40);
    EXPECT_EQ(window_picture(w), (picture{"7777", "7777", "7777", "7777"}));
}

class SkyboxViewTest : public SkyboxTest {
protected:
    sprite* view_window = nullptr;
    const rect view = {0, 320, 0, 40};
    matrix3 level{};
    void SetUp() override
    {
        SkyboxTest::SetUp();
        view_window = tiny(320, 40);
        set_projection(40, 40, 320, 40);
        level = *mat_rot_zxy(0, 0, 0, 1);
    }
};

TEST_F(SkyboxViewTest, HorizonBehindTheCameraPaintsAllSky)
{
    EXPECT_EQ(skybox_render(0, &view, -1, &level, 0, 0, 100), 0);
    for (const std::string& row : window_picture(view_window)) EXPECT_EQ(row, std::string(320, '7'));
    // In dirty-rectangle mode the whole view is asked for.
    slow_video_mgmt_copy = 1;
    EXPECT_EQ(skybox_render(0, &view, -1, &level, 0, 0, 100), 1);
    EXPECT_EQ(frame_layer_rects[FRAME_LAYER_SKY].bottom, 40);
}

TEST_F(SkyboxViewTest, TurningByAWholeCircleGivesTheSamePicture)
{
    EXPECT_EQ(skybox_render(0, &view, 1, &level, 0, 300, 100), 0);
    const picture first = window_picture(view_window);
    window_fill(view_window, 0);
    skybox_render(0, &view, 1, &level, 0, 300 + 1024, 100);
    EXPECT_EQ(window_picture(view_window), first);
    // Sky on top, ground at the bottom, panorama colours in between.
    EXPECT_EQ(first.front(), std::string(320, '7'));
    EXPECT_EQ(first.back(), std::string(320, '8'));
}

// A small roll tilts the horizon by a few rows: level strips (result 0) that
// leave no pixel unpainted; a strong roll: the two polygons (result 1), sky
// above the tilted horizon and ground below it.
TEST_F(SkyboxViewTest, RolledCamerasPaintStripsOrPolygons)
{
    const matrix3 slight = *mat_rot_zxy(4, 0, 0, 1);
    EXPECT_EQ(skybox_render(0, &view, 1, &slight, 4, 0, 100), 0);
    for (const std::string& row : window_picture(view_window)) EXPECT_EQ(row.find('.'), std::string::npos) << row;

    window_fill(view_window, 0);
    const matrix3 strong = *mat_rot_zxy(200, 0, 0, 1);
    EXPECT_EQ(skybox_render(0, &view, 1, &strong, 200, 0, 100), 1);
    const picture p = window_picture(view_window);
    EXPECT_EQ(p[0][200], '7');
    EXPECT_EQ(p[39][300], '8');
}

// Dirty-rectangle mode with an unchanged heading and horizon repaints only
// where the previous frame drew.
TEST_F(SkyboxViewTest, DirtyRectanglesRepaintOnlyThePreviousObjects)
{
    slow_video_mgmt_copy = 1;
    skybox_render(0, &view, 1, &level, 0, 300, 100);
    const rect sky = frame_layer_rects[FRAME_LAYER_SKY];
    for (int i = 0; i < FRAME_RECT_LAYERS; ++i) active_frame_rects[i] = empty_rect;
    active_frame_rects[FRAME_LAYER_SKY] = sky;
    frame_buffer_camera_headings[0] = 300;
    active_frame_rects[2] = {10, 20, 1, 3};
    window_fill(view_window, 0);
    EXPECT_EQ(skybox_render(0, &view, 1, &level, 0, 300, 100), 0);
    const picture p = window_picture(view_window);
    EXPECT_EQ(p[1].substr(8, 14), "..7777777777..");
    EXPECT_EQ(p[3], std::string(320, '.'));
    EXPECT_EQ(frame_rect_change_flags[FRAME_LAYER_SKY], 0);
}

} // namespace
