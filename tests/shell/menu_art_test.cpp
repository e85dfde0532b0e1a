// SPDX-License-Identifier: GPL-2.0-or-later
// The menus' true-colour art: backgrounds sampled at twice the 8-bit
// picture's size at every render scale, clipped, under a shape's opaque
// pixels only, looked for once (a wrong-sized one ignored with a log line);
// portraits at 296 x 316 sampled every 4 / S pixels, the smaller game
// portrait taken from its inner part, other menu portraits scaled whole,
// the frame's colour-39 pixels kept, opponents 1..6 only.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <memory>

#include "kit/hires_kit.h"
#include "kit/media_kit.h"
#include "shell/menu_art.h"

namespace {

// A picture whose every pixel says where it is.
std::array<uint8_t, 4> place_colour(int x, int y)
{
    return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)), 255};
}
uint32_t place_argb(int x, int y)
{
    const std::array<uint8_t, 4> c = place_colour(x, y);
    return 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
}

class MenuArtTest : public HiresTest {
protected:
    std::unique_ptr<media_kit_work_dir> dir;
    sprite* window = nullptr;

    void SetUp() override
    {
        HiresTest::SetUp();
        dir = std::make_unique<media_kit_work_dir>();
        window = sprite_make_wnd(320, 200);
    }
    void TearDown() override
    {
        menu_art_reset();
        dir.reset();
        HiresTest::TearDown();
    }
    // The overlay value of high-resolution (x, y) of the window (0 without).
    uint32_t overlay(int32_t x, int32_t y) const
    {
        const hires_surface* s = hires_surface_find(sprite_page(*window));
        if (s == nullptr || x < 0 || y < 0 || x >= hires.render_width || y >= hires.render_height) return 0;
        const uint32_t k =
            (uint32_t{window->row_offsets[y >> hires.render_shift]} + uint32_t(x >> hires.render_shift)) & 0xFFFFu;
        if (s->state[k] != HIRES_CELL_OVERLAY) return 0;
        return hires_overlay_cell(s, k)[((y & hires.render_mask) << hires.render_shift) + (x & hires.render_mask)];
    }
    uint8_t* picture(int16_t height, int16_t x = 0, int16_t y = 0)
    {
        return make_plain_shape(320, static_cast<uint16_t>(height), std::vector<uint8_t>(size_t{320} * size_t(height), 1), 0,
                                0, x, y);
    }
    uint8_t* frame(const std::vector<std::pair<int, int>>& cover = {}, int16_t x = 240, int16_t y = 0)
    {
        std::vector<uint8_t> pixels(80 * 83, 7);
        for (const auto& [fx, fy] : cover) pixels[size_t(fy) * 80 + size_t(fx)] = PORTRAIT_FRAME_COVER_COLOUR;
        return make_plain_shape(80, 83, pixels, 0, 0, x, y);
    }
};

// At S = 1 the picture is read from (1 + 2 dx, 1 + 2 dy), at S = 2 and 4
// from (2 dx / S, 2 dy / S), dx and dy from the 8-bit picture's corner.
TEST_F(MenuArtTest, BackgroundsAreSampledAtEveryScale)
{
    dir->write("menus/showroom.png", media_kit_png_of(640, 206, place_colour));
    for (int scale : {1, 2, 4}) {
        hires_set_render_scale(scale);
        menu_background_draw(window, picture(103, 0, 40), 1);
        const int o = scale == 1 ? 1 : 0;
        for (int32_t y = 40 * scale; y < 143 * scale; y += 7)
            for (int32_t x = 0; x < 320 * scale; x += 13)
                ASSERT_EQ(overlay(x, y), place_argb(o + 2 * x / scale, o + 2 * (y - 40 * scale) / scale))
                    << scale << ": " << x << "," << y;
        EXPECT_EQ(overlay(5, 40 * scale - 1), 0u);
        EXPECT_EQ(overlay(5, 143 * scale), 0u);
    }
}

TEST_F(MenuArtTest, BackgroundsAreClippedToTheTargetsClip)
{
    dir->write("menus/main.png", media_kit_png_of(640, 400, place_colour));
    sprite clipped = *window;
    clipped.clip3d_left = 10;
    clipped.clip3d_right = 300;
    clipped.clip_top = 5;
    clipped.clip_bottom = 190;
    menu_background_draw(&clipped, picture(200), 0);
    EXPECT_EQ(overlay(39, 100), 0u);
    EXPECT_EQ(overlay(40, 100), place_argb(20, 50));
    EXPECT_EQ(overlay(1199, 100), place_argb(599, 50));
    EXPECT_EQ(overlay(1200, 100), 0u);
    EXPECT_EQ(overlay(100, 19), 0u);
    EXPECT_EQ(overlay(100, 20), place_argb(50, 10));
    EXPECT_EQ(overlay(100, 759), place_argb(50, 379));
    EXPECT_EQ(overlay(100, 760), 0u);
}

// A "main.png" of 640 x 399 is ignored, said so once, and not looked for
// again until the backgrounds are unloaded.
TEST_F(MenuArtTest, AWrongSizedBackgroundIsIgnoredUntilUnloaded)
{
    media_kit_log_capture log;
    dir->write("menus/main.png", media_kit_png_of(640, 399, place_colour));
    menu_background_draw(window, picture(200), 0);
    EXPECT_EQ(overlay(100, 100), 0u);
    EXPECT_TRUE(log.has({"menus/main.png", "wrong size"}));
    dir->write("menus/main.png", media_kit_png_of(640, 400, place_colour));
    menu_background_draw(window, picture(200), 0);
    EXPECT_EQ(overlay(100, 100), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
    menu_background_unload();
    menu_background_draw(window, picture(200), 0);
    EXPECT_EQ(overlay(100, 100), place_argb(50, 50));
}

TEST_F(MenuArtTest, OnlyPicturesOfTheMenusSizeGetTheirBackground)
{
    dir->write("menus/main.png", media_kit_png_of(640, 400, place_colour));
    menu_background_draw(window, picture(199), 0);
    menu_background_draw(window, make_plain_shape(318, 200, std::vector<uint8_t>(318 * 200, 1)), 0);
    menu_background_draw(window, picture(200), 3);
    menu_background_draw(window, picture(200), -1);
    EXPECT_EQ(hires_surface_find(sprite_page(*window)), nullptr);
    hires_set_enabled(0);
    menu_background_draw(window, picture(200), 0);
    EXPECT_EQ(hires_surface_find(sprite_page(*window)), nullptr);
}

// Under the shape's pixels whose mapped colour is not 255, sampled at screen
// position, cut at the background's height.
TEST_F(MenuArtTest, TheOverlayDrawsUnderTheShapesOpaquePixels)
{
    dir->write("menus/opponent.png", media_kit_png_of(640, 364, place_colour));
    hires_set_render_scale(2);
    std::vector<uint8_t> pixels(8 * 6, 3);
    pixels[1] = 255;             // (1, 0) transparent
    pixels[2] = 9;               // (2, 0) mapped to 255 below
    sprite_palette_map[9] = 255;
    menu_background_draw_overlay(window, make_plain_shape(8, 6, pixels, 0, 0, 100, 178), 2);
    sprite_palette_map[9] = 9;
    EXPECT_EQ(overlay(200, 356), place_argb(200, 356));
    EXPECT_EQ(overlay(201, 357), place_argb(201, 357));
    EXPECT_EQ(overlay(202, 356), 0u); // column 1
    EXPECT_EQ(overlay(205, 357), 0u); // column 2
    EXPECT_EQ(overlay(206, 356), place_argb(206, 356));
    EXPECT_EQ(overlay(215, 363), place_argb(215, 363));
    EXPECT_EQ(overlay(210, 364), 0u); // row 182: below the background
}

// A 296 x 316 portrait: at S = 4 every pixel, at S = 1 every fourth from the
// third, over the 74 x 79 pixels from the frame's (2, 2).
TEST_F(MenuArtTest, PortraitsAreSampledEveryFourOverSPixels)
{
    dir->write("opponents/game/opp2.png", media_kit_png_of(296, 316, place_colour));
    for (int scale : {4, 2, 1}) {
        hires_set_render_scale(scale);
        opponent_portrait_draw(window, frame(), 2);
        const int u = 4 / scale;
        const int32_t x0 = 242 * scale, y0 = 2 * scale;
        for (int32_t j = 0; j < 79 * scale; j += 3)
            for (int32_t i = 0; i < 74 * scale; i += 5)
                ASSERT_EQ(overlay(x0 + i, y0 + j), place_argb(u / 2 + i * u, u / 2 + j * u)) << scale << ": " << i << "," << j;
        EXPECT_EQ(overlay(x0 - 1, y0), 0u);
        EXPECT_EQ(overlay(x0 + 74 * scale, y0), 0u);
        EXPECT_EQ(overlay(x0, y0 + 79 * scale), 0u);
    }
    EXPECT_EQ(overlay(242, 2), place_argb(2, 2));
    EXPECT_EQ(overlay(243, 2), place_argb(6, 2));
}

// The frame's pixels of colour 39 over the portrait's rows 2..10 and columns
// 64..69 stay; elsewhere that colour does not matter.
TEST_F(MenuArtTest, TheFramesColour39PixelsCoverThePortrait)
{
    dir->write("opponents/game/opp1.png", media_kit_png_of(296, 316, place_colour));
    hires_set_render_scale(2);
    // Frame pixels over portrait (64, 2), (69, 10), (70, 5) and (64, 11).
    opponent_portrait_draw_at(window, frame({{66, 4}, {71, 12}, {72, 7}, {66, 13}}), 1, 10, 20);
    auto at = [&](int column, int row) { return overlay((12 + column) * 2 + 1, (22 + row) * 2 + 1); };
    EXPECT_EQ(at(64, 2), 0u);
    EXPECT_EQ(at(69, 10), 0u);
    EXPECT_NE(at(65, 2), 0u);
    EXPECT_NE(at(70, 5), 0u);
    EXPECT_NE(at(64, 11), 0u);
}

// A 160 x 166 game portrait is shown from its inner 148 x 158 pixels.
TEST_F(MenuArtTest, TheSmallGamePortraitIsTakenFromItsInnerPart)
{
    dir->write("opponents/game/opp4.png", media_kit_png_of(160, 166, place_colour));
    opponent_portrait_draw(window, frame(), 4);
    ASSERT_NE(portrait_image, nullptr);
    EXPECT_EQ(portrait_image->w, 296);
    EXPECT_EQ(portrait_image->h, 316);
    const int32_t x0 = 242 * 4, y0 = 8;
    EXPECT_EQ(overlay(x0, y0), place_argb(4, 4));
    EXPECT_EQ(overlay(x0 + 2, y0 + 2), place_argb(5, 5));
    EXPECT_EQ(overlay(x0 + 100, y0 + 201), place_argb(54, 104));
    EXPECT_EQ(overlay(x0 + 295, y0 + 315), place_argb(151, 161));
}

// A menu portrait of any other size is scaled whole; a game portrait of
// another size than its two is refused (with a log line) and the menu one
// used.
TEST_F(MenuArtTest, MenuPortraitsOfAnySizeAreScaledWhole)
{
    media_kit_log_capture log;
    dir->write("opponents/game/opp5.png", media_kit_png_of(300, 300, place_colour));
    dir->write("opponents/opp5.png", media_kit_png_of(37, 40, [](int, int) { return std::array<uint8_t, 4>{200, 10, 60, 255}; }));
    opponent_portrait_draw(window, frame(), 5);
    EXPECT_TRUE(log.has({"opponents/game/opp5.png", "wrong size"}));
    for (int32_t j = 0; j < 316; j += 31)
        for (int32_t i = 0; i < 296; i += 29) ASSERT_EQ(overlay(968 + i, 8 + j), 0xFFC80A3Cu) << i << "," << j;
}

// A portrait whose data the decoder refuses without naming a reason (a
// deflate block of the reserved type), the first failure of a fresh program:
// the game portrait is passed over for the menu one, and with only such a
// menu portrait the 8-bit one stays.
TEST_F(MenuArtTest, APortraitTheDecoderRefusesWithoutAReasonIsPassedOver)
{
    media_kit_log_capture log;
    const auto red = [](int, int) { return std::array<uint8_t, 4>{200, 10, 60, 255}; };
    dir->write("opponents/game/opp5.png", media_kit_png_reserved_block(media_kit_png_of(296, 316, place_colour)));
    dir->write("opponents/opp5.png", media_kit_png_of(37, 40, red));
    opponent_portrait_draw(window, frame(), 5);
    EXPECT_TRUE(log.has({"opponents/game/opp5.png", "damaged PNG data"}));
    ASSERT_NE(portrait_image, nullptr);
    EXPECT_EQ(overlay(968, 8), 0xFFC80A3Cu);

    dir->write("opponents/opp6.png", media_kit_png_reserved_block(media_kit_png_of(296, 316, red)));
    opponent_portrait_draw(window, frame(), 6);
    EXPECT_TRUE(log.has({"opponents/opp6.png", "damaged PNG data"}));
    EXPECT_EQ(portrait_image, nullptr);
}

// Opponents 0 and 7 have no portrait; a portrait is made once per opponent.
TEST_F(MenuArtTest, PortraitsOfOpponentsOneToSixAreKeptUntilUnloaded)
{
    for (int n : {0, 1, 6, 7}) dir->write("opponents/opp" + std::to_string(n) + ".png", media_kit_png_of(296, 316, place_colour));
    opponent_portrait_draw(window, frame(), 0);
    opponent_portrait_draw(window, frame(), 7);
    EXPECT_EQ(hires_surface_find(sprite_page(*window)), nullptr);
    opponent_portrait_draw(window, frame(), 6);
    EXPECT_EQ(attempted_opponent, 6);
    SDL_Surface* kept = portrait_image;
    ASSERT_NE(kept, nullptr);
    dir->remove("opponents/opp6.png");
    opponent_portrait_draw(window, frame(), 6);
    EXPECT_EQ(portrait_image, kept);
    opponent_portrait_unload();
    EXPECT_EQ(attempted_opponent, 0);
    opponent_portrait_draw(window, frame(), 6);
    EXPECT_EQ(portrait_image, nullptr);
    // A frame of another size gets no portrait.
    opponent_portrait_draw(window, make_plain_shape(80, 82, std::vector<uint8_t>(80 * 82, 7), 0, 0, 0, 0), 1);
    EXPECT_EQ(attempted_opponent, 6);
}

} // namespace
