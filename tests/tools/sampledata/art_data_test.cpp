// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's true-colour art: each sky picture is 4 x its strip, in the
// palette's colours, and shows the strip's picture where it is not an edge;
// the menu backgrounds, portraits and clip frames have the sizes the game
// takes; the clips' frames go to vpxenc as BT.601 limited-range 4:2:0; and
// the written PNG files load through the game's checked loader.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "hires/png_load.h"
#include "tools/sampledata/art_writer.h"
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_palette.h"
#include "tools/sampledata/twod_writer.h"

namespace {

const char* const THEMES[5] = {"desert", "tropical", "alpine", "city", "country"};
const char* const PICTURES[4] = {"scen", "sce2", "sce3", "sce4"};

std::array<uint8_t, 3> rgb_at(const art_picture& p, int x, int y)
{
    const uint8_t* q = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    return {q[0], q[1], q[2]};
}

TEST(ArtData, SkyPicturesAreFourTimesTheirStripsInThePalettesColours)
{
    const std::vector<art_picture> sky = sky_art_pictures();
    ASSERT_EQ(sky.size(), 20u);
    const std::vector<bank_output> banks = race_banks();
    std::set<std::array<uint8_t, 3>> palette;
    for (int i = 0; i < 256; ++i) palette.insert(pal::rgb8(static_cast<uint8_t>(i)));
    for (int t = 0; t < 5; ++t) {
        const bank_output& bank = banks[static_cast<size_t>(t)];
        for (int k = 0; k < 4; ++k) {
            const art_picture& p = sky[static_cast<size_t>(4 * t + k)];
            const shape2d_picture& strip = bank.loaded[static_cast<size_t>(k)];
            EXPECT_EQ(p.path, std::string("skyboxes/") + THEMES[t] + "-" + PICTURES[k] + ".png");
            ASSERT_EQ(p.width, 4 * strip.width) << p.path;
            ASSERT_EQ(p.height, 4 * strip.height) << p.path;
            // Every pixel a palette colour; the centre of each 4 x 4 block
            // mostly the strip's pixel (edges of shapes fall differently).
            int same = 0;
            for (int y = 0; y < strip.height; ++y)
                for (int x = 0; x < strip.width; ++x) {
                    const uint8_t v = strip.pixels[static_cast<size_t>(y * strip.width + x)];
                    same += rgb_at(p, 4 * x + 2, 4 * y + 2) == pal::rgb8(v) ? 1 : 0;
                }
            EXPECT_GT(same, strip.width * strip.height * 9 / 10) << p.path;
            for (int y = 0; y < p.height; y += 3)
                for (int x = 0; x < p.width; x += 5) ASSERT_TRUE(palette.count(rgb_at(p, x, y))) << p.path;
        }
    }
}

TEST(ArtData, MenuPicturesAndClipsHaveTheSizesTheGameTakes)
{
    std::map<std::string, std::pair<int, int>> sizes;
    for (const art_picture& p : menu_art_pictures()) {
        sizes[p.path] = {p.width, p.height};
        EXPECT_EQ(p.rgba.size(), size_t(p.width) * size_t(p.height) * 4) << p.path;
    }
    EXPECT_EQ(sizes["menus/main.png"], std::make_pair(640, 400));
    EXPECT_EQ(sizes["menus/showroom.png"], std::make_pair(640, 206));
    EXPECT_EQ(sizes["menus/opponent.png"], std::make_pair(640, 364));
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(sizes["opponents/game/opp" + std::to_string(n) + ".png"], std::make_pair(296, 316));
        EXPECT_EQ(sizes["opponents/opp" + std::to_string(n) + ".png"], std::make_pair(148, 158));
    }
    EXPECT_EQ(sizes.size(), 15u);
    const std::vector<art_clip> clips = opponent_art_clips();
    ASSERT_EQ(clips.size(), 12u);
    for (const art_clip& c : clips) {
        EXPECT_EQ(c.width, 128);
        EXPECT_EQ(c.height, 160);
        EXPECT_EQ(c.frames.size(), 12u);
        // The faces move: not every frame is the first.
        bool moves = false;
        for (const auto& f : c.frames) moves = moves || f != c.frames[0];
        EXPECT_TRUE(moves) << c.path;
    }
    EXPECT_EQ(clips[0].path, "opponents/animations/opp1win.webm");
    EXPECT_EQ(clips[1].path, "opponents/animations/opp1lose.webm");
}

// Grey 100 is luma 102 and neutral chroma; a 3 x 3 picture has 2 x 2 chroma.
TEST(ArtData, ClipFramesBecomeLimitedRangeYuv)
{
    art_clip clip{"x.webm", 3, 3, 12, {}};
    std::vector<uint8_t> grey(3 * 3 * 4, 100), red(3 * 3 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    clip.frames = {grey, red};
    const std::vector<uint8_t> y4m = clip_y4m(clip);
    const std::string header = "YUV4MPEG2 W3 H3 F12:1 Ip A1:1 C420jpeg\nFRAME\n";
    ASSERT_EQ(std::string(y4m.begin(), y4m.begin() + static_cast<long>(header.size())), header);
    const size_t frame = 6 + 9 + 4 + 4;
    ASSERT_EQ(y4m.size(), header.size() - 6 + 2 * frame);
    const uint8_t* g = y4m.data() + header.size();
    EXPECT_EQ(g[0], 102);
    EXPECT_EQ(g[9], 128);
    EXPECT_EQ(g[13], 128);
    const uint8_t* r = g + 17 + 6;
    EXPECT_EQ(r[0], 81);   // 16 + 65.738
    EXPECT_EQ(r[9], 90);   // 128 - 37.945
    EXPECT_EQ(r[13], 240); // 128 + 112.439
}

// The files as written go through the game's checked loader unchanged.
TEST(ArtData, WrittenPicturesLoadThroughTheCheckedLoader)
{
    for (const art_picture& p : {sky_art_pictures()[6], menu_art_pictures()[2], menu_art_pictures()[3]}) {
        const std::vector<uint8_t> file = rgba_png(p.width, p.height, p.rgba);
        png_picture loaded{};
        const char* reason = "";
        ASSERT_EQ(png_decode_checked(file.data(), file.size(), nullptr, nullptr, &loaded, &reason), PNG_LOADED) << p.path;
        EXPECT_EQ(loaded.width, p.width);
        EXPECT_EQ(loaded.height, p.height);
        EXPECT_TRUE(std::equal(p.rgba.begin(), p.rgba.end(), loaded.rgba)) << p.path;
        png_picture_free(&loaded);
    }
}

} // namespace
