// SPDX-License-Identifier: GPL-2.0-or-later
// Blits of uncompressed shapes: the clip arithmetic, the four raster modes,
// the positions, and on seeded random blits the clip and mirror invariants.
#include "render/shape_blit.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/render_kit.h"

namespace {

using ShapeBlitTest = RenderPictureTest;

TEST_F(ShapeBlitTest, ClipArithmetic)
{
    sprite* w = tiny(12, 8);
    // The arguments (2, 10, 1, 6) bound columns 2 to 10 and rows 1 to 6. Right and bottom are
    // exclusive: x = 10 and y = 6 are the first positions the table expects to be invisible.
    sprite_set_target_clip_bounds(2, 10, 1, 6);
    uint8_t* shape = make_plain_shape(4, 3, std::vector<uint8_t>(12, 1));
    // This is the source offset of the first pixel as the cases expect it, 16 bytes past the
    // shape's page offset; clipped starts are counted from it.
    const uint16_t base = static_cast<uint16_t>(render_page_ref(shape).offset + 16);
    const struct {
        int16_t x, y;
        uint16_t visible;
        uint16_t source, source_skip, destination, visible_width, rows;
    } cases[] = {
        {3, 2, 1, base, 0, static_cast<uint16_t>(w->row_offsets[2] + 3), 4, 3},
        {0, 0, 1, static_cast<uint16_t>(base + 4 + 2), 2, static_cast<uint16_t>(w->row_offsets[1] + 2), 2, 2},
        {8, 5, 1, base, 2, static_cast<uint16_t>(w->row_offsets[5] + 8), 2, 1},
        {10, 2, 0, 0, 0, 0, 0, 0}, // right of the clip
        {3, -2, 0, 0, 0, 0, 0, 0}, // above
        {-2, 2, 0, 0, 0, 0, 0, 0}, // left
        {3, 6, 0, 0, 0, 0, 0, 0},  // below
    };
    // At (0, 0) the left bound drops two columns and the top bound one row of four, so the source
    // starts at base + 4 + 2 and skips 2 bytes per row, giving 2 columns by 2 rows from row 1,
    // column 2. At (8, 5) the right bound leaves 10 - 8 = 2 columns and the bottom bound 6 - 5 = 1
    // row.
    for (const auto& c : cases) {
        blit_clip out{};
        ASSERT_EQ(shape2d_clip_blit(shape, c.x, c.y, &out), c.visible) << c.x << "," << c.y;
        // An invisible result leaves nothing to compare, so out is only checked when the call
        // returns nonzero.
        if (!c.visible) continue;
        EXPECT_EQ(out.source_offset, c.source) << c.x << "," << c.y;
        EXPECT_EQ(out.source_skip, c.source_skip) << c.x << "," << c.y;
        EXPECT_EQ(out.destination_offset, c.destination) << c.x << "," << c.y;
        // The destination skip is the rest of a 12-byte window row after the visible part, 12 - 4
        // = 8 for an unclipped row.
        EXPECT_EQ(out.destination_skip, 12 - c.visible_width) << c.x << "," << c.y;
        EXPECT_EQ(out.visible_width, c.visible_width) << c.x << "," << c.y;
        EXPECT_EQ(out.visible_rows, c.rows) << c.x << "," << c.y;
    }
    // Left equal to right leaves an empty column range, so no position is visible, not even one
    // over column 5.
    sprite_set_target_clip_bounds(5, 5, 0, 8); // no columns
    blit_clip out{};
    EXPECT_EQ(shape2d_clip_blit(shape, 3, 2, &out), 0);
    EXPECT_EQ(shape2d_clip_blit(shape, 5, 2, &out), 0);
}

TEST_F(ShapeBlitTest, RasterModes)
{
    const std::vector<uint8_t> px = {0x0F, 0xF0, 0x33, 0xFF};
    uint8_t* shape = make_plain_shape(2, 2, px);
    sprite* w = tiny(2, 2, 0xFF);
    // AND onto 0xFF leaves each shape byte as it is, so the window shows the shape itself.
    sprite_putimage_and(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 0, 0), 0x0F);
    EXPECT_EQ(window_pixel(w, 0, 1), 0x33);
    window_fill(w, 0x01);
    // OR onto 0x01 sets bit 0: 0xF0 becomes 0xF1 and 0xFF stays 0xFF.
    sprite_putimage_or(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 1, 0), 0xF1);
    EXPECT_EQ(window_pixel(w, 1, 1), 0xFF);
    window_fill(w, 0x01);
    // Copy replaces the 0x01 fill outright.
    sprite_copy_image_at(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 0, 0), 0x0F);
    // Mapped: colour 255 (and anything mapped to 255) is transparent.
    window_fill(w, 9);
    sprite_palette_map[0x33] = 7;
    sprite_palette_map[0x0F] = 255;
    // Traced: 0x0F maps to 255 and is skipped, leaving 9; 0xF0 is written unchanged; 0x33 maps to
    // 7; 0xFF is skipped, leaving 9.
    sprite_putimage_transparent(shape, 0, 0);
    EXPECT_EQ(window_picture(w, ".......7.9"), (picture{"9?", "79"}));
    EXPECT_EQ(window_pixel(w, 1, 0), 0xF0);
}

TEST_F(ShapeBlitTest, Positions)
{
    // As the calls below use them, the last four arguments give an anchor of (1, 1) and a default
    // position of (4, 2).
    uint8_t* shape = make_plain_shape(2, 2, {1, 2, 3, 4}, 1, 1, 4, 2);
    sprite* w = tiny(7, 4);
    sprite_putimage(shape); // at the default position (4, 2)
    sprite_putimage_at_shape_anchor(shape, 1, 1); // at (0, 0)
    EXPECT_EQ(window_picture(w), (picture{"12.....", "34.....", "....12.", "....34."}));
    window_fill(w, 0xFF);
    // The anchor (1, 1) is subtracted, so (3, 2) puts the top-left pixel 1 at (2, 1), and AND onto
    // 0xFF keeps it.
    sprite_and_image_at_anchor(shape, 3, 2);
    EXPECT_EQ(window_pixel(w, 2, 1), 1);
    window_fill(w, 0);
    // OR onto 0 keeps the bottom-right pixel 4, which lands at (3, 2).
    sprite_or_image_at_anchor(shape, 3, 2);
    EXPECT_EQ(window_pixel(w, 3, 2), 4);
}

TEST_F(ShapeBlitTest, PartlyAboveAndLeftStartsAtTheInnerPixel)
{
    std::vector<uint8_t> px(16);
    for (int i = 0; i < 16; ++i) px[i] = static_cast<uint8_t>(i + 1);
    uint8_t* shape = make_plain_shape(4, 4, px);
    sprite* w = tiny(5, 4);
    sprite_set_target_clip_bounds(1, 5, 1, 4);
    // At (-1, -1) window pixel (x, y) takes shape pixel (x + 1, y + 1). The clip starts at (1, 1),
    // so the first pixel drawn is shape (2, 2) = 11, shown as b, and the shape ends after window
    // column and row 2.
    sprite_copy_image_at(shape, -1, -1);
    EXPECT_EQ(window_picture(w, ".123456789abcdefg"), (picture{".....", ".bc..", ".fg..", "....."}));
}

TEST_F(ShapeBlitTest, BlitOutsideTheClipChangesAndReportsNothing)
{
    uint8_t* shape = make_plain_shape(3, 3, std::vector<uint8_t>(9, 5));
    tiny(8, 8);
    sprite_set_target_clip_bounds(2, 6, 2, 6);
    hires_spy_install();
    const memory_snapshot before;
    // Each position lies wholly outside the clip: the 3-wide shape at x = -1 ends before column 2,
    // at x = 6 it starts on the exclusive right bound, the rows work alike, and (300, 3) is far
    // right.
    for (const auto& [x, y] : std::vector<std::pair<int16_t, int16_t>>{{-1, 3}, {6, 3}, {3, -1}, {3, 6}, {-5, -5}, {300, 3}})
        sprite_copy_image_at(shape, x, y);
    // Neither the memory snapshot nor the spy may see any write.
    EXPECT_TRUE(before.changed().empty());
    EXPECT_TRUE(hires_spy_events.empty());
}

// Mend: y + h and x + w were 16-bit sums; a shape of 32768 rows or more
// wrapped past the clip. Now it is clipped like any other.
TEST_F(ShapeBlitTest, TallShapesAreClipped)
{
    uint8_t* shape = make_plain_shape(1, 40000, std::vector<uint8_t>(40000, 3));
    sprite* w = canary_window(6, 4, 2, 0xEE);
    const sprite clip = drawing_sprite;
    const memory_snapshot before;
    // Exactly four bytes may change, each inside the clip copied from drawing_sprite before the
    // blit.
    sprite_copy_image_at(shape, 4, 2);
    const auto changed = before.changed();
    EXPECT_EQ(changed.size(), 4u);
    for (uint32_t a : changed) EXPECT_TRUE(inside_clip(w, clip, a));
}

TEST_F(ShapeBlitTest, RandomBlitsChangeOnlyClippedBytesAndReportEachOne)
{
    // A fixed seed keeps the 200 blits the same on every run.
    std::mt19937 rng(2024);
    // Positions from -50 to 110 against a 64 x 48 window give blits that are inside, partly
    // clipped and wholly outside.
    std::uniform_int_distribution<int> size(1, 40), pos(-50, 110), mode(0, 3), value(0, 199);
    sprite* w = canary_window(64, 48, 8, 0xEE);
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 200; ++i) {
        const int m = mode(rng);
        const uint16_t sw = static_cast<uint16_t>(size(rng)), sh = static_cast<uint16_t>(size(rng));
        std::vector<uint8_t> px(static_cast<size_t>(sw) * sh);
        // Values that change the canary in every mode: AND clears a bit of
        // 0xEE, OR sets bit 0, copy and mapped never write 0xEE or 255.
        for (auto& v : px) v = static_cast<uint8_t>(m == BLIT_AND ? value(rng) & 0x11 : m == BLIT_OR ? value(rng) | 1 : value(rng));
        const uint8_t* shape = make_plain_shape(sw, sh, px);
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        // m picks one of the four raster modes.
        sprite_putimage_at(shape, static_cast<int16_t>(pos(rng)), static_cast<int16_t>(pos(rng)), static_cast<uint16_t>(m));
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(w, clip, a)) << "blit " << i;
        // The spy's byte list must equal the changed set exactly: no write goes unreported and no
        // report lacks a change.
        ASSERT_EQ(hires_spy_bytes(), changed) << "blit " << i;
        // Each shape is released before the next is made.
        mmgr_release(shape);
    }
}

} // namespace
