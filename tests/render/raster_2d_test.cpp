// SPDX-License-Identifier: GPL-2.0-or-later
// 2D raster primitives: clipped and unclipped rectangles, the outline, XOR,
// raw blits in the four modes with the width-0 quirk, captures, the palette
// map and header accessors; on seeded random rectangles, nothing outside the
// clip changes and every changed byte is reported.
#include "render/raster_2d.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/render_kit.h"

namespace {

using picture = std::vector<std::string>;

// Each test starts from fresh kit state; window() fills a new window and makes it the drawing
// target, so the sprite_* calls that take no sprite draw into it.
class Raster2dTest : public ::testing::Test {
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

TEST_F(Raster2dTest, ClippedFills)
{
    sprite* w = window(8, 5);
    // Clip is left 1, right 7, top 1, bottom 4, with right and bottom exclusive: columns 1..6,
    // rows 1..3.
    sprite_set_target_clip_bounds(1, 7, 1, 4);
    const struct {
        int16_t x, y, w, h;
        picture expected;
    } cases[] = {
        {7, 1, 3, 2, {"........", "........", "........", "........", "........"}},   // right of the clip
        {-3, 0, 5, 2, {"........", ".1......", "........", "........", "........"}},   // cut left and top
        {5, 3, 4, 9, {"........", "........", "........", ".....11.", "........"}},   // cut right and bottom
        {2, 2, 0, 2, {"........", "........", "........", "........", "........"}},    // no width
        {-40, 1, 40, 1, {"........", "........", "........", "........", "........"}}, // ends at the clip
    };
    for (const auto& c : cases) {
        window_fill(w, 0);
        sprite_fill_rect_clipped(c.x, c.y, c.w, c.h, 1);
        EXPECT_EQ(window_picture(w), c.expected) << c.x << "," << c.y;
    }
    window_fill(w, 0);
    // Rows are contiguous here, so three bytes from (6, 3) cover columns 6 and 7 of row 3 and then
    // column 0 of row 4.
    sprite_fill_rect(6, 3, 3, 1, 2); // unclipped: runs into the next row
    EXPECT_EQ(window_picture(w), (picture{"........", "........", "........", "......22", "2......."}));
    // A zero width and a negative height both draw nothing.
    sprite_fill_rect(0, 0, 0, 3, 2);
    sprite_fill_rect(0, 0, 3, -1, 2);
    EXPECT_EQ(window_picture(w)[0], "........");
}

TEST_F(Raster2dTest, OutlinesAndXor)
{
    sprite* w = window(7, 5);
    sprite_draw_rect_outline(1, 1, 5, 3, 3);
    EXPECT_EQ(window_picture(w), (picture{".......", ".33333.", ".3...3.", ".33333.", "......."}));
    // x2 < x1: only the two columns.
    window_fill(w, 0);
    sprite_draw_rect_outline(5, 0, 2, 3, 4);
    EXPECT_EQ(window_picture(w), (picture{"..4..4.", "..4..4.", "..4..4.", ".......", "......."}));
    // XOR twice gives the picture back; XOR with 0 reports nothing.
    window_fill(w, 6);
    hires_spy_install();
    // 6 XOR 3 = 5 over a 3x2 block, so six bytes are reported; the second pass brings the total to
    // 12.
    sprite_xor_rect_clipped(1, 1, 3, 2, 3);
    EXPECT_EQ(window_picture(w)[1], "6555666");
    sprite_xor_rect_clipped(1, 1, 3, 2, 3);
    EXPECT_EQ(window_picture(w)[1], "6666666");
    EXPECT_EQ(hires_spy_events.size(), 12u);
    sprite_xor_rect_clipped(0, 0, 7, 5, 0);
    EXPECT_EQ(hires_spy_events.size(), 12u);
}

TEST_F(Raster2dTest, RawBlitsInEveryMode)
{
    sprite* w = window(6, 3, 0x0C);
    // 3x2 pixels, rows {01 0A FF} and {03 00 02}, with anchor (1, 1) and stored position (2, 1).
    uint8_t* shape = make_plain_shape(3, 2, {0x01, 0x0A, 0xFF, 0x03, 0x00, 0x02}, 1, 1, 2, 1);
    // The plain copy writes 0xFF and 0x00 as they are.
    sprite_shape_to_1(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 2, 0), 0xFF);
    EXPECT_EQ(window_pixel(w, 1, 1), 0x00);
    window_fill(w, 0x0C);
    // AND: 0x0C & 0x01 = 0x00 and 0x0C & 0x0A = 0x08.
    putpixel_iconMask(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 0, 0), 0x00);
    EXPECT_EQ(window_pixel(w, 1, 0), 0x08);
    window_fill(w, 0x0C);
    // OR: 0x0C | 0x01 = 0x0D and 0x0C | 0x03 = 0x0F.
    putpixel_iconFillings(shape, 0, 0);
    EXPECT_EQ(window_pixel(w, 0, 0), 0x0D);
    EXPECT_EQ(window_pixel(w, 0, 1), 0x0F);
    // Mapped at the default position (2, 1): 255 is transparent with the
    // identity map; a changed map entry recolours.
    window_fill(w, 0x0C);
    const uint8_t recolour[2] = {0x20, 0xFF};
    // Sets entry 0x0A to 0x20 and entry 0x0B to 0xFF.
    sprite_set_palette_map(0x0A, 2, recolour);
    sprite_draw_palette_mapped(shape);
    EXPECT_EQ(window_pixel(w, 2, 1), 0x01);
    EXPECT_EQ(window_pixel(w, 3, 1), 0x20);
    EXPECT_EQ(window_pixel(w, 4, 1), 0x0C);
    const uint8_t twenty[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Only entries 250..255 are set, to 1..6, so entry 255 gets 6; nothing wraps round to entry 0.
    sprite_set_palette_map(250, 20, twenty); // cut at the map's end
    EXPECT_EQ(sprite_palette_map[255], 6);
    EXPECT_EQ(sprite_palette_map[0], 0);
    // Anchored: (x - 1, y - 1).
    window_fill(w, 0x0C);
    shape2d_copy_at_anchor(shape, 1, 1);
    EXPECT_EQ(window_pixel(w, 0, 0), 0x01);
    // Anchor (1, 1) puts the top-left at (3, 1), which still holds 0x0C; ANDed with shape pixel
    // 0x01 it gives 0x00.
    shape2d_mask_at_anchor(shape, 4, 2);
    EXPECT_EQ(window_pixel(w, 3, 1), 0x00);
    window_fill(w, 0x0C);
    // Draws at the stored position (2, 1) without an anchor.
    sprite_shape_to_1_alt(shape);
    EXPECT_EQ(window_pixel(w, 2, 1), 0x01);
}

// DOS quirk: a width of 0 combines 65536 bytes per row (the whole page) for
// AND, OR and the mapped blit, and copies nothing.
TEST_F(Raster2dTest, WidthZeroShapes)
{
    sprite* w = window(4, 1, 0x10);
    uint8_t* shape = make_plain_shape(0, 1, {});
    uint8_t* page = sprite_page(*w);
    const uint16_t at = w->row_offsets[0];
    // The destination byte 30000 past the row start, truncated to 16 bits as a page offset wraps.
    const uint16_t far = as_u16(at + 30000);
    const page_ref src = render_page_ref(shape);
    // Pixel data begins 16 bytes past the shape start, so this is the source byte lined up with
    // `far` in a 65536-byte row.
    const uint16_t src_far = as_u16(src.offset + 16 + 30000);
    page[far] = 0x40;
    src.page[src_far] = 0x05;
    const memory_snapshot before;
    sprite_shape_to_1(shape, 0, 0);
    // A plain copy with width 0 changes no byte.
    EXPECT_TRUE(before.changed().empty());
    putpixel_iconFillings(shape, 0, 0);
    // OR reaches 30000 bytes in: 0x40 | 0x05 = 0x45.
    EXPECT_EQ(page[far], 0x45);
}

TEST_F(Raster2dTest, Captures)
{
    sprite* w = window(5, 3);
    // Each pixel holds 10y + x, so captured bytes show where they came from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) window_pixel(w, x, y) = static_cast<uint8_t>(10 * y + x);
    uint8_t* shape = make_plain_shape(2, 2, {0, 0, 0, 0}, 1, 1, 3, 1);
    // Captures at the stored position (3, 1): pixels (3..4, 1..2) give 13, 14, 23, 24.
    sprite_clear_shape(shape);
    EXPECT_EQ(std::vector<uint8_t>(shape + 16, shape + 20), (std::vector<uint8_t>{13, 14, 23, 24}));
    // Anchor (1, 1) moves the top-left to (0, 0), and the stored position stays 3.
    sprite_capture_at_anchor(shape, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(shape + 16, shape + 20), (std::vector<uint8_t>{0, 1, 10, 11}));
    EXPECT_EQ(shape2d_get_pos_x(shape), 3);
    // Stores position (2, 0) and then captures there.
    sprite_clear_shape_alt(shape, 2, 0);
    EXPECT_EQ(shape2d_get_pos_x(shape), 2);
    EXPECT_EQ(shape2d_get_pos_y(shape), 0);
    EXPECT_EQ(std::vector<uint8_t>(shape + 16, shape + 20), (std::vector<uint8_t>{2, 3, 12, 13}));
}

TEST_F(Raster2dTest, AccessorsAndClipRecords)
{
    sprite* w = window(5, 3);
    uint8_t* shape = make_plain_shape(2, 2, {0, 0, 0, 0}, 7, -2, 3, 1);
    shape2d_put_word(shape, SHAPE2D_POS_Y, 0x1234);
    EXPECT_EQ(shape2d_get_word(shape, SHAPE2D_POS_Y), 0x1234);
    // With anchor x 7, 5 - 7 = -2; with anchor y -2, 5 - (-2) = 7.
    EXPECT_EQ(shape2d_anchored_x(shape, 5), -2);
    EXPECT_EQ(shape2d_anchored_y(shape, 5), 7);
    EXPECT_EQ(shape2d_get_line_offset(2), w->row_offsets[2]);
    // Row 3 lies past the three rows, so the offset is 0.
    EXPECT_EQ(shape2d_get_line_offset(3), 0);
    // 4 reaches entry 2; 6 would reach entry 3, past the three rows, and gives null.
    EXPECT_EQ(shape2d_line_pointer(w, 4), w->row_offsets + 2);
    EXPECT_EQ(shape2d_line_pointer(w, 6), nullptr);
    // Clipping the selected window also updates drawing_sprite and the window's 3D clip.
    sprite_set_clip_bounds(w, 1, 4, 0, 2);
    EXPECT_EQ(drawing_sprite.clip_right, 4);
    EXPECT_EQ(w->clip3d_right, 4);
    // screen_sprite is not the target, so drawing_sprite keeps right 4.
    sprite_set_clip_bounds(&screen_sprite, 0, 100, 0, 50);
    EXPECT_EQ(drawing_sprite.clip_right, 4);
    EXPECT_EQ(screen_sprite.clip_bottom, 50);
}

TEST_F(Raster2dTest, RandomRectanglesStayInTheClipAndAreReported)
{
    // A fixed seed keeps each failure reproducible; the loop index in each message identifies the
    // case.
    std::mt19937 rng(99);
    // Sizes include negatives and zero. Colours stop at 200, so a drawn byte never equals the 0xEE
    // fill and every write shows up as a change.
    std::uniform_int_distribution<int> pos(-20, 70), size(-3, 40), op(0, 3), colour(1, 200);
    sprite* w = canary_window(48, 36, 6, 0xEE);
    // Copies the target and its clip before drawing.
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 300; ++i) {
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        const int16_t x = static_cast<int16_t>(pos(rng)), y = static_cast<int16_t>(pos(rng));
        const int16_t a = static_cast<int16_t>(size(rng)), b = static_cast<int16_t>(size(rng));
        const uint8_t c = static_cast<uint8_t>(colour(rng));
        switch (op(rng)) {
        case 0: sprite_fill_rect_clipped(x, y, a, b, c); break;
        case 1: sprite_xor_rect_clipped(x, y, a, b, c); break;
        case 2: sprite_draw_rect_outline(x, y, static_cast<int16_t>(x + a), static_cast<int16_t>(y + b), c); break;
        default: sprite_putpixel_clipped(x, y, c); break;
        }
        const auto changed = before.changed();
        for (uint32_t addr : changed) ASSERT_TRUE(inside_clip(w, clip, addr)) << i;
        // The reported bytes must equal the changed bytes exactly, with nothing missing and
        // nothing extra.
        ASSERT_EQ(hires_spy_bytes(), changed) << i;
    }
}

// Raw blits and captures at places inside the target: every changed byte is
// reported, and nothing outside the target changes.
TEST_F(Raster2dTest, RandomRawBlitsReportEveryChangedByte)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1, 20), op(0, 3), value(0, 199);
    sprite* w = canary_window(40, 30, 0, 0xEE);
    hires_spy_install();
    for (int i = 0; i < 200; ++i) {
        const int m = op(rng);
        const uint16_t sw = static_cast<uint16_t>(size(rng)), sh = static_cast<uint16_t>(size(rng));
        std::vector<uint8_t> px(static_cast<size_t>(sw) * sh);
        // Each mode's values change every byte of the 0xEE fill. AND uses values & 0x11, and 0xEE
        // & 0x11 = 0. OR uses odd values, giving 0xEF. Copy and mapped use 0..199, which never
        // equal 0xEE or the transparent 255.
        for (auto& v : px) v = static_cast<uint8_t>(m == 1 ? value(rng) & 0x11 : m == 2 ? value(rng) | 1 : value(rng));
        // x ranges over 0..40-sw, so x + sw never exceeds the 40-wide window; y is bounded the
        // same way.
        const int16_t x = static_cast<int16_t>(rng() % (41 - sw)), y = static_cast<int16_t>(rng() % (31 - sh));
        // The stored position is also (x, y), because the mapped blit draws at the shape's own
        // position.
        uint8_t* shape = make_plain_shape(sw, sh, px, 0, 0, x, y);
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        const memory_snapshot before;
        switch (m) {
        case 0: sprite_shape_to_1(shape, x, y); break;
        case 1: putpixel_iconMask(shape, x, y); break;
        case 2: putpixel_iconFillings(shape, x, y); break;
        default: sprite_draw_palette_mapped(shape); break;
        }
        const auto changed = before.changed();
        // Bounds the window's bytes from its first to its last pixel; any change outside that
        // range fails.
        const uint32_t first = window_pixel_linear(w, 0, 0), last = window_pixel_linear(w, 39, 29);
        for (uint32_t a : changed) ASSERT_TRUE(a >= first && a <= last) << i;
        ASSERT_EQ(hires_spy_bytes(), changed) << i;
        mmgr_release(shape);
    }
}

} // namespace
