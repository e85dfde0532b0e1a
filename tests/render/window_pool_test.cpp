// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing targets and the window pool: the screen records, window chunks and
// records, the pool's last-in first-out accounting and its fatal messages,
// window sizes, selection, clearing, contexts and the back buffer.
#include "render/window_pool.h"

#include <gtest/gtest.h>

#include "kit/render_kit.h"
#include "platform/video.h"

namespace {

class WindowPoolTest : public ::testing::Test {
protected:
    void SetUp() override { render_kit_fresh(); }
};

TEST_F(WindowPoolTest, ScreenRecordsAtStart)
{
    // Both the drawing target and the screen record start as the full 320 by 200 screen at segment
    // 0xA000, which the later tests read as linear memory from 0xA0000.
    for (const sprite* s : {&drawing_sprite, &screen_sprite}) {
        EXPECT_EQ(s->bitmap.seg, 0xA000);
        EXPECT_EQ(s->bitmap.off, 0);
        EXPECT_EQ(s->row_offsets, full_screen_line_offsets);
        EXPECT_EQ(s->row_count, 200);
        EXPECT_EQ(s->clip_left, 0);
        EXPECT_EQ(s->clip_right, 320);
        EXPECT_EQ(s->clip_top, 0);
        EXPECT_EQ(s->clip_bottom, 200);
        EXPECT_EQ(s->pitch, 320);
        EXPECT_EQ(s->width, 320);
        EXPECT_EQ(s->clip3d_left, 0);
        EXPECT_EQ(s->clip3d_right, 320);
    }
    // Row offsets step by the 320-byte pitch, so row 199 starts at 63680.
    EXPECT_EQ(full_screen_line_offsets[199], 199 * 320);
    EXPECT_EQ(next_wnd_def, 0);
    // The palette map entries checked here map each value to itself.
    EXPECT_EQ(sprite_palette_map[255], 255);
    EXPECT_EQ(sprite_palette_map[7], 7);
}

TEST_F(WindowPoolTest, WindowIsAChunkWithHeaderRowsAndRecord)
{
    sprite* w = sprite_make_wnd(320, 200);
    uint8_t* image = sprite_window_image(w);
    // Chunk sizes are in 16-byte paragraphs: 64000 pixels plus the 16-byte header make 64016
    // bytes, which is 4001 paragraphs, plus one.
    EXPECT_EQ(mmgr_get_chunk_size(image), 4002);
    EXPECT_EQ(std::string(resources[mmgr_last_live_chunk].name, 11), "MCGA WINDOW");
    EXPECT_EQ(shape2d_get_width(image), 320);
    EXPECT_EQ(shape2d_get_height(image), 200);
    EXPECT_EQ(shape2d_get_anchor_x(image), 0);
    EXPECT_EQ(shape2d_get_pos_y(image), 0);
    // Rows start after the 16-byte header and lie 320 apart, because the pitch equals the width.
    EXPECT_EQ(w->row_offsets[0], 16);
    EXPECT_EQ(w->row_offsets[199], 16 + 199 * 320);
    EXPECT_EQ(w->clip_right, 320);
    EXPECT_EQ(w->clip_bottom, 200);
    EXPECT_EQ(w->pitch, 320);
    EXPECT_EQ(w->clip3d_right, 320);
    // Each window takes 40 bytes of row table plus 2 bytes per row, so 200 rows use 440.
    EXPECT_EQ(next_wnd_def, 40 + 2 * 200);

    sprite* small = sprite_make_wnd(3, 2);
    // The same rule for 3 by 2: (6 + 16) >> 4 is 1, plus one gives 2 paragraphs, and its 2 rows
    // add 44 table bytes.
    EXPECT_EQ(mmgr_get_chunk_size(sprite_window_image(small)), ((3 * 2 + 16) >> 4) + 1);
    EXPECT_EQ(next_wnd_def, 440 + 44);
}

TEST_F(WindowPoolTest, EightScreenWindowsFitTheNinthDoesNot)
{
    for (int i = 0; i < 8; ++i) sprite_make_wnd(320, 200);
    // Eight full windows use 3520 table bytes; a ninth would need 3960, and asking for it ends the
    // process with the message.
    EXPECT_EQ(next_wnd_def, 8 * 440);
    EXPECT_EXIT(sprite_make_wnd(320, 200), ::testing::ExitedWithCode(1), "windowdef - OUT OF ROW TABLE SPACE");
}

TEST_F(WindowPoolTest, WindowsAreReleasedNewestFirst)
{
    sprite* a = sprite_make_wnd(10, 10);
    const uint16_t after_a = next_wnd_def;
    sprite* b = sprite_make_wnd(20, 5);
    // Only the newest window may be released; freeing an older one, or the screen record, is
    // fatal.
    EXPECT_EXIT(sprite_free_wnd(a), ::testing::ExitedWithCode(1), "Window Released Out of Order");
    EXPECT_EXIT(sprite_free_wnd(&screen_sprite), ::testing::ExitedWithCode(1), "Window Released Out of Order");
    hires_spy_install();
    // The page of b is taken before the release so that the forget event can be matched to it.
    const uint8_t* b_page = render_page(b->bitmap.seg);
    sprite_free_wnd(b);
    // Releasing b gives back exactly its own row table space.
    EXPECT_EQ(next_wnd_def, after_a);
    sprite_free_wnd(a);
    EXPECT_EQ(next_wnd_def, 0);
    ASSERT_EQ(hires_spy_events.size(), 2u);
    EXPECT_EQ(hires_spy_events[0].kind, hires_spy_event::forget);
    EXPECT_EQ(hires_spy_events[0].page, static_cast<uint32_t>(b_page - memory));
    // The released chunks are gone: a new window takes the same place.
    sprite* c = sprite_make_wnd(10, 10);
    EXPECT_EQ(c, a);
}

// Mend: the DOS program made windows of any size; one that cannot fit a page,
// or has no pixels, is a fatal error of its own.
TEST_F(WindowPoolTest, WindowSizesOutsideOnePageAreFatal)
{
    // Zero or negative sides are refused, and so is any size whose pixels plus the 16-byte header
    // pass 65536 bytes: 256 by 256 is 65536 pixels and 16381 by 4 is 65524.
    const struct {
        int16_t w, h;
    } bad[] = {{0, 5}, {5, 0}, {-1, 10}, {256, 256}, {16381, 4}};
    for (const auto& b : bad)
        EXPECT_EXIT(sprite_make_wnd(b.w, b.h), ::testing::ExitedWithCode(1), "does not fit one page") << b.w << "x" << b.h;
    sprite* w = sprite_make_wnd(16380, 4); // 65520 pixels fit
    // With the header, 65520 pixels fill the page exactly, and the rows stay 16380 apart.
    EXPECT_EQ(w->row_offsets[3], 16 + 3 * 16380);
}

TEST_F(WindowPoolTest, SelectClearAndContexts)
{
    sprite* w = sprite_make_wnd(6, 4);
    // Filling with 9 first makes cleared pixels stand apart from uncleared ones.
    window_fill(w, 9);
    render_window_sprite = w;
    sprite_select_render_window();
    // Bounds act as left, right, top and bottom, with right and bottom exclusive, as the picture
    // shows: columns 1 to 3 of rows 1 and 2 become 5.
    sprite_set_target_clip_bounds(1, 4, 1, 3);
    hires_spy_install();
    sprite_clear_target(5);
    // window_picture prints each pixel as the character at its value's index, so 5 prints as 5 and
    // 9 as 9.
    EXPECT_EQ(window_picture(w, ".....5...9"), (std::vector<std::string>{"999999", "955599", "955599", "999999"}));
    // The spy sees 6 bytes, the 3 by 2 clipped area.
    EXPECT_EQ(hires_spy_bytes().size(), 6u);
    sprite_set_target_clip_bounds(2, 2, 0, 4);
    sprite_clear_target(1); // empty clip: nothing
    EXPECT_EQ(window_pixel(w, 2, 0), 9);

    sprite_context saved;
    // The saved context holds the target and its clip, so restoring it brings back the window and
    // clip_left 2 after the screen was selected.
    sprite_save_context(&saved);
    sprite_select_screen();
    EXPECT_EQ(drawing_sprite.bitmap.seg, 0xA000);
    sprite_restore_context(&saved);
    EXPECT_EQ(drawing_sprite.bitmap.seg, w->bitmap.seg);
    EXPECT_EQ(drawing_sprite.clip_left, 2);

    // This clears the whole window to 0, including corners outside the earlier clip.
    sprite_select_render_window_and_clear();
    EXPECT_EQ(window_pixel(w, 0, 0), 0);
    EXPECT_EQ(window_pixel(w, 5, 3), 0);
    sprite_select_screen_and_clear();
    EXPECT_EQ(memory[0xA0000 + 199 * 320 + 319], 0);
    EXPECT_EQ(drawing_sprite.bitmap.seg, 0xA000);
}

TEST_F(WindowPoolTest, BackBufferIsMadeOnceAndPresentedToTheScreen)
{
    // The back buffer does not exist at start and is made on the first select.
    EXPECT_EQ(mcga_backbuffer_sprite, nullptr);
    sprite_select_mcga_backbuffer();
    sprite* back = mcga_backbuffer_sprite;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(drawing_sprite.bitmap.seg, back->bitmap.seg);
    window_fill(back, 0);
    window_pixel(back, 319, 199) = 42;
    window_pixel(back, 0, 0) = 7;
    // Presenting copies the buffer to the screen and selects the screen, but the buffer stays
    // allocated.
    sprite_present_mcga_backbuffer();
    EXPECT_EQ(mcga_backbuffer_sprite, back);
    EXPECT_EQ(drawing_sprite.bitmap.seg, 0xA000);
    EXPECT_EQ(memory[0xA0000], 7);
    EXPECT_EQ(memory[0xA0000 + 199 * 320 + 319], 42);
    // The buffer remains in the pool as one 200-row window.
    EXPECT_EQ(next_wnd_def, 440);
}

} // namespace
