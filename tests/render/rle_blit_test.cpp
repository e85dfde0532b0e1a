// SPDX-License-Identifier: GPL-2.0-or-later
// Run-length blits: the decoder, repeated values and their reports, runs
// across rows, equality with the plain blit under seeded random clips, and
// the malformed streams that once ran for ever.
#include "render/rle_blit.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/render_kit.h"
#include "render/shape_blit.h"

namespace {

using RleBlitTest = RenderPictureTest;

TEST_F(RleBlitTest, DecoderReadsRepeatsLiteralsAndTheEnd)
{
    uint8_t* shape = make_rle_shape(5, 1, {3, 7, 0xFE, 1, 2, 0, 9});
    shape2d_rle_decoder d;
    shape2d_rle_start(&d, render_page_ref(shape));
    std::vector<int> out;
    uint8_t v = 0;
    while (shape2d_rle_next(&d, &v)) out.push_back(v);
    EXPECT_EQ(out, (std::vector<int>{7, 7, 7, 1, 2}));
    EXPECT_EQ(shape2d_rle_next(&d, &v), 0);
}

TEST_F(RleBlitTest, RunsContinueAcrossRows)
{
    uint8_t* shape = make_rle_shape(3, 2, {4, 5, 0xFE, 1, 2, 0}, 0, 0, 1, 1);
    sprite* w = tiny(5, 4);
    shape2d_rle_copy_at_position(shape);
    EXPECT_EQ(window_picture(w), (picture{".....", ".555.", ".512.", "....."}));
    window_fill(w, 0);
    shape2d_rle_copy_clipped(shape, 3, 2); // cut at the right: the decoder skips
    EXPECT_EQ(window_picture(w), (picture{".....", ".....", "...55", "...51"}));
}

TEST_F(RleBlitTest, RepeatedValues)
{
    sprite* w = tiny(10, 1, 0x3C);
    uint8_t* page = sprite_page(*w);
    const uint16_t at = w->row_offsets[0];
    hires_spy_install();
    shape2d_apply_planar_run(page, at, 10, 255, BLIT_AND);
    shape2d_apply_planar_run(page, at, 10, 0, BLIT_OR);
    EXPECT_TRUE(hires_spy_events.empty());
    EXPECT_EQ(window_pixel(w, 0, 0), 0x3C);

    // DOS quirk: other AND and OR values go in four passes over every fourth byte.
    shape2d_apply_planar_run(page, at, 10, 0x0F, BLIT_AND);
    std::vector<int> order;
    for (const auto& e : hires_spy_events) {
        EXPECT_EQ(e.kind, hires_spy_event::raster);
        order.push_back(e.offset - at);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 4, 8, 1, 5, 9, 2, 6, 3, 7}));
    EXPECT_EQ(window_pixel(w, 9, 0), 0x0C);

    hires_spy_events.clear();
    shape2d_apply_planar_run(page, at, 3, 0xFF, BLIT_OR);
    shape2d_apply_planar_run(page, at, 3, 0, BLIT_AND);
    shape2d_apply_planar_run(page, at, 3, 6, BLIT_COPY);
    EXPECT_EQ(hires_spy_events.size(), 3u);
    for (const auto& e : hires_spy_events) {
        EXPECT_EQ(e.kind, hires_spy_event::write);
        EXPECT_EQ(e.count, 3);
    }
    EXPECT_EQ(window_pixel(w, 2, 0), 6);
    EXPECT_EQ(window_pixel(w, 3, 0), 0x0C);
}

// The run-length form of a shape draws exactly what the plain form draws, in
// every mode, whatever the clip cuts; the mirror hears of the same bytes.
TEST_F(RleBlitTest, RunLengthBlitEqualsPlainBlit)
{
    std::mt19937 rng(555);
    std::uniform_int_distribution<int> size(1, 30), pos(-40, 90), mode(0, 2), kind(0, 3), value(0, 255);
    sprite* w = canary_window(64, 48, 6, 0x5A);
    const sprite clip = drawing_sprite;
    hires_spy_install();
    for (int i = 0; i < 300; ++i) {
        const uint16_t sw = static_cast<uint16_t>(size(rng)), sh = static_cast<uint16_t>(size(rng));
        std::vector<uint8_t> px(static_cast<size_t>(sw) * sh);
        uint8_t last = 0;
        for (auto& v : px) {
            // Runs of equal bytes, 0 and 255 among them.
            const int k = kind(rng);
            v = k == 0 ? last : k == 1 ? static_cast<uint8_t>(value(rng) & 1 ? 0 : 255) : static_cast<uint8_t>(value(rng));
            last = v;
        }
        uint8_t* plain = make_plain_shape(sw, sh, px);
        uint8_t* packed = make_rle_shape(sw, sh, rle_encode(px));
        const int16_t x = static_cast<int16_t>(pos(rng)), y = static_cast<int16_t>(pos(rng));
        const uint16_t m = static_cast<uint16_t>(mode(rng));
        sprite_select_target(&clip);

        window_fill(w, 0x5A);
        hires_spy_events.clear();
        sprite_putimage_at(plain, x, y, m);
        const std::vector<uint8_t> expected_bytes(memory, memory + DOS_MEMORY_SIZE);

        window_fill(w, 0x5A);
        hires_spy_events.clear();
        const memory_snapshot before;
        shape2d_render_rle_clipped(packed, x, y, m);
        ASSERT_TRUE(std::equal(expected_bytes.begin(), expected_bytes.end(), memory)) << "shape " << i << " mode " << m;
        const auto changed = before.changed();
        for (uint32_t a : changed) ASSERT_TRUE(inside_clip(w, clip, a)) << "shape " << i;
        const auto reported = hires_spy_bytes();
        for (uint32_t a : changed) ASSERT_TRUE(reported.count(a)) << "shape " << i;
        for (uint32_t a : reported) ASSERT_TRUE(inside_clip(w, clip, a)) << "shape " << i;
        mmgr_release(packed);
        mmgr_release(plain);
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

TEST_F(RleBlitTest, EntryPointsUseTheirPositionsAndModes)
{
    uint8_t* shape = make_rle_shape(2, 1, {0xFE, 0x0F, 0xF0, 0}, 1, 0, 2, 1);
    sprite* w = tiny(4, 3, 0xFF);
    shape2d_render_bmp_as_mask(shape); // AND at (2, 1)
    EXPECT_EQ(window_pixel(w, 2, 1), 0x0F);
    EXPECT_EQ(window_pixel(w, 3, 1), 0xF0);
    shape2d_rle_mask_at_anchor(shape, 1, 0); // AND at (0, 0)
    EXPECT_EQ(window_pixel(w, 1, 0), 0xF0);
    window_fill(w, 0);
    shape2d_rle_copy(shape, 0, 2);
    shape2d_rle_copy_at_anchor(shape, 3, 0);
    shape2d_rle_mask(shape, 0, 2);
    EXPECT_EQ(window_pixel(w, 0, 2), 0x0F);
    EXPECT_EQ(window_pixel(w, 3, 0), 0xF0);
    window_fill(w, 1);
    shape2d_rle_or_position_clipped(shape);
    EXPECT_EQ(window_pixel(w, 2, 1), 0x0F);
    shape2d_rle_mask_position_clipped(shape);
    shape2d_rle_copy_position_clipped(shape);
    shape2d_rle_copy_anchor_clipped(shape, 1, 2);
    EXPECT_EQ(window_pixel(w, 1, 2), 0xF0);
    // The same shape through a far address whose offset is not normalised.
    window_fill(w, 0);
    const uint32_t linear = static_cast<uint32_t>(shape - memory);
    shape2d_rle_or_far_pointer(static_cast<uint16_t>((linear & 15) + 0x40), static_cast<uint16_t>((linear >> 4) - 4));
    EXPECT_EQ(window_pixel(w, 3, 1), 0xF0);
}

// Mend: a stream that never ends stopped only when the DOS program's decoder
// met a zero byte somewhere in its page; now it stops after one page of bytes.
// A shape of width 0 never finished a row; it now draws nothing.
TEST_F(RleBlitTest, MalformedStreamsStop)
{
    uint8_t* chunk = mmgr_alloc_pages("endless", 0x1000);
    std::memset(chunk, 0x7F, 0x10000);
    shape_header_set_word(render_page_ref(chunk), SHAPE2D_WIDTH, 0x0101); // no zero byte anywhere in its page
    shape_header_set_word(render_page_ref(chunk), SHAPE2D_HEIGHT, 0x0101);
    sprite* w = canary_window(257, 4, 0, 0xEE);
    const sprite clip = drawing_sprite;
    const memory_snapshot before;
    shape2d_render_rle(chunk, 0, 0, BLIT_COPY);
    for (uint32_t a : before.changed()) ASSERT_TRUE(inside_clip(w, clip, a));
    EXPECT_EQ(window_pixel(w, 256, 3), 0x7F);
    EXPECT_GT(sprite_row_misses, 0u);

    uint8_t* flat = make_rle_shape(0, 4, {5, 1, 0});
    const memory_snapshot before_flat;
    shape2d_render_rle(flat, 0, 0, BLIT_COPY);
    EXPECT_TRUE(before_flat.changed().empty());
}

} // namespace
