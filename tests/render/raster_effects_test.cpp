// SPDX-License-Identifier: GPL-2.0-or-later
// The scaled transparent blit (1:1, doubled, halved with its start quirk,
// clipped equal to unclipped inside the clip), the dissolve (group order,
// every pixel exactly once over the four phases on seeded random shapes) and
// the shifted row copy with its wrap and its zero-yielding division.
#include "render/raster_effects.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "kit/render_kit.h"

namespace {

using picture = std::vector<std::string>;

class RasterEffectsTest : public ::testing::Test {
protected:
    void SetUp() override { render_kit_fresh(); }
    sprite* window(int16_t w, int16_t h, uint8_t fill = 0)
    {
        sprite* s = sprite_make_wnd(w, h);
        window_fill(s, fill);
        sprite_select_target(s);
        return s;
    }
};

// A shape whose pixel (x, y) is 1 + x + 4y, except 255 at (1, 0).
uint8_t* numbered_shape(uint16_t w, uint16_t h, int16_t ax = 0, int16_t ay = 0)
{
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(static_cast<uint8_t>(1 + x + 4 * y));
    px[1] = 255;
    return make_plain_shape(w, h, px, ax, ay);
}

TEST_F(RasterEffectsTest, ScaledBlitWorkedCases)
{
    sprite* w = window(8, 6);
    uint8_t* shape = numbered_shape(3, 2);
    // 256 = 1:1, colour 255 transparent.
    shape2d_draw_scaled_transparent(256, shape, 1, 1);
    EXPECT_EQ(window_picture(w), (picture{"........", ".1.3....", ".567....", "........", "........", "........"}));
    // 512 doubles every pixel.
    window_fill(w, 0);
    shape2d_draw_scaled_transparent(512, shape, 0, 0);
    EXPECT_EQ(window_picture(w), (picture{"11..33..", "11..33..", "556677..", "556677..", "........", "........"}));
    // 128 halves; the source starts (s >> 9) = 1 pixel right and down.
    window_fill(w, 0);
    uint8_t* big = numbered_shape(4, 2);
    shape2d_draw_scaled_transparent(128, big, 0, 0);
    EXPECT_EQ(window_pixel(w, 0, 0), 6);
    EXPECT_EQ(window_pixel(w, 1, 0), 8);
    // Scales below 2, or that leave no rows or columns, draw nothing.
    const memory_snapshot before;
    shape2d_draw_scaled_transparent(1, shape, 0, 0);
    shape2d_draw_scaled_transparent(100, shape, 0, 0);
    EXPECT_TRUE(before.changed().empty());
}

TEST_F(RasterEffectsTest, ScaledBlitAnchorsAreScaled)
{
    sprite* w = window(8, 4);
    uint8_t* shape = numbered_shape(2, 1, 1, 0);
    shape2d_draw_scaled_transparent(512, shape, 4, 1); // anchor 1 -> 2 at double size
    EXPECT_EQ(window_picture(w)[1], "..11....");
}

// Clipped, the blit gives exactly the unclipped picture inside the clip.
TEST_F(RasterEffectsTest, ClippedScaledBlitEqualsUnclippedInsideTheClip)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> scale(2, 900), pos(-10, 50), dim(1, 12), clip_edge(0, 40);
    sprite* full = window(80, 80);
    sprite* cut = canary_window(80, 80, 0, 0xEE);
    hires_spy_install();
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> px(static_cast<size_t>(dim(rng)) * 12);
        const uint16_t sw = static_cast<uint16_t>(dim(rng)), sh = static_cast<uint16_t>(px.size() / 12);
        px.resize(static_cast<size_t>(sw) * sh);
        for (auto& v : px) v = static_cast<uint8_t>(rng() % 5 == 0 ? 255 : 1 + rng() % 200);
        const int16_t anchor_x = static_cast<int16_t>(rng() % 4), anchor_y = static_cast<int16_t>(rng() % 4);
        uint8_t* shape = make_plain_shape(sw, sh, px, anchor_x, anchor_y);
        const uint16_t s = static_cast<uint16_t>(scale(rng));
        const int16_t x = static_cast<int16_t>(pos(rng)), y = static_cast<int16_t>(pos(rng));
        const int16_t left = static_cast<int16_t>(clip_edge(rng)), top = static_cast<int16_t>(clip_edge(rng));
        const int16_t right = static_cast<int16_t>(left + 1 + clip_edge(rng)), bottom = static_cast<int16_t>(top + 1 + clip_edge(rng));
        window_fill(full, 0xEE);
        sprite_select_target(full);
        sprite_set_target_clip_bounds(0, 80, 0, 80);
        // Unclipped only where the whole picture lands inside the window.
        const int32_t left_edge = x - ((anchor_x * s) >> 8), top_edge = y - ((anchor_y * s) >> 8);
        const int32_t right_edge = left_edge + ((s * sw) >> 8), bottom_edge = top_edge + ((s * sh) >> 8);
        const bool fits = left_edge >= 0 && top_edge >= 0 && right_edge <= 80 && bottom_edge <= 80;
        if (fits) shape2d_draw_scaled_transparent(s, shape, x, y);
        window_fill(cut, 0xEE);
        sprite_select_target(cut);
        sprite_set_target_clip_bounds(left, right, top, bottom);
        const sprite clip = drawing_sprite;
        hires_spy_events.clear();
        const memory_snapshot before;
        shape2d_draw_scaled_transparent_clipped(s, shape, x, y);
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(cut, clip, a)) << i;
        ASSERT_EQ(hires_spy_bytes(), changed) << i;
        if (fits) {
            for (int yy = 0; yy < 80; ++yy)
                for (int xx = 0; xx < 80; ++xx) {
                    const bool in = xx >= left && xx < right && yy >= top && yy < bottom;
                    ASSERT_EQ(window_pixel(cut, xx, yy), in ? window_pixel(full, xx, yy) : 0xEE) << i << " at " << xx << "," << yy;
                }
        }
        mmgr_release(shape);
    }
}

TEST_F(RasterEffectsTest, DissolveGroupOrder)
{
    window(4, 12);
    std::vector<uint8_t> px(48, 9);
    uint8_t* shape = make_plain_shape(4, 12, px);
    hires_spy_install();
    sprite_draw_dissolve_phase(shape, 0);
    std::vector<int> rows;
    const sprite& s = drawing_sprite;
    for (const auto& e : hires_spy_events) {
        const int row = (e.offset - s.row_offsets[0]) / 4;
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11}));
}

// The four phases together write every pixel of the shape exactly once.
TEST_F(RasterEffectsTest, FourDissolvePhasesCoverEveryPixelOnce)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> dim(1, 70);
    hires_spy_install();
    for (int i = 0; i < 40; ++i) {
        render_kit_fresh();
        hires_spy_install();
        const uint16_t w = static_cast<uint16_t>(dim(rng)), h = static_cast<uint16_t>(dim(rng));
        sprite* target = window(static_cast<int16_t>(w + 3), static_cast<int16_t>(h + 2), 0xEE);
        std::vector<uint8_t> px(static_cast<size_t>(w) * h);
        for (auto& v : px) v = static_cast<uint8_t>(1 + rng() % 200);
        uint8_t* shape = make_plain_shape(w, h, px, 0, 0, 2, 1);
        std::map<uint32_t, int> writes;
        for (uint16_t phase = 0; phase < 4; ++phase) {
            hires_spy_events.clear();
            sprite_draw_dissolve_phase(shape, phase);
            for (uint32_t a : hires_spy_bytes()) ++writes[a];
        }
        ASSERT_EQ(writes.size(), px.size()) << w << "x" << h;
        for (const auto& [a, n] : writes) ASSERT_EQ(n, 1) << w << "x" << h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(window_pixel(target, x + 2, y + 1), px[static_cast<size_t>(y * w + x)]);
    }
}

TEST_F(RasterEffectsTest, ShiftedRowCopy)
{
    sprite* screen = window(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) window_pixel(screen, x, y) = static_cast<uint8_t>(16 * y + x);
    screen_sprite = *screen;
    sprite* w = window(16, 4, 0xEE);
    // x + shift = 18 on a 16-wide target: one row down, column 2.
    sprite_copy_rect_shifted(4, 1, 3, 2, 14);
    EXPECT_EQ(window_pixel(w, 2, 2), 16 + 4);
    EXPECT_EQ(window_pixel(w, 4, 3), 32 + 6);
    EXPECT_EQ(window_pixel(w, 2, 1), 0xEE);
    // d = -32768 with a width of -1: the division yields 0, so f = d = 0.
    window_fill(w, 0xEE);
    drawing_sprite.width = -1;
    sprite_copy_rect_shifted(0, 0, 2, 1, -32768);
    EXPECT_EQ(window_pixel(w, 0, 0), 0);
    EXPECT_EQ(window_pixel(w, 1, 0), 1);
    // A target width of 0: no shift at all.
    window_fill(w, 0xEE);
    drawing_sprite.width = 0;
    sprite_copy_rect_shifted(5, 2, 1, 1, 7);
    EXPECT_EQ(window_pixel(w, 0, 2), 32 + 5);
}

} // namespace
