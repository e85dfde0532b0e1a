// SPDX-License-Identifier: GPL-2.0-or-later
// Saved dialog backgrounds and the mouse cursor on the screen: saving and
// restoring with the target context, the refusals, the nesting limit, and the
// cursor's capture, draw and restore near the screen's bottom edge.
#include "render/dialog_background.h"

#include <gtest/gtest.h>

#include "kit/render_kit.h"
#include "render/mouse_cursor.h"
#include "runtime/video_geometry.h"

namespace {

int opaque_checks = 0;
int transparent_checks = 0;

class DialogBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        render_kit_fresh();
        opaque_checks = transparent_checks = 0;
        render_hooks.mouse_draw_opaque_check = [] { ++opaque_checks; };
        render_hooks.mouse_draw_transparent_check = []() -> uint16_t { return static_cast<uint16_t>(++transparent_checks + 40); };
        for (uint32_t i = 0; i < 64000; ++i) memory[0xA0000 + i] = static_cast<uint8_t>(i * 7 + i / 320);
    }
    static std::vector<uint8_t> screen() { return {memory + 0xA0000, memory + 0xA0000 + 64000}; }
};

TEST_F(DialogBackgroundTest, PushSavesTheScreenAndPopPutsItBack)
{
    const auto original = screen();
    sprite* target = sprite_make_wnd(8, 8);
    sprite_select_target(target);
    sprite_set_target_clip_bounds(1, 7, 1, 7);
    const sprite selected = drawing_sprite;
    ASSERT_EQ(sprite_push_background(10, 30, 5, 15), 1);
    EXPECT_EQ(sprite_background_stack_depth, 1);
    EXPECT_EQ(opaque_checks, 1);
    EXPECT_EQ(drawing_sprite.bitmap.seg, 0xA000); // the screen is left selected
    const uint8_t* saved = sprite_window_image(sprite_ptrs[0]);
    EXPECT_EQ(shape2d_get_width(saved), 20);
    EXPECT_EQ(shape2d_get_height(saved), 10);
    EXPECT_EQ(shape2d_get_pos_x(saved), 10);
    EXPECT_EQ(shape2d_get_pos_y(saved), 5);
    EXPECT_EQ(saved[16], memory[0xA0000 + 5 * 320 + 10]);

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) memory[0xA0000 + y * 320 + x] = 3; // the dialog draws
    EXPECT_EQ(sprite_pop_background(), 41);
    EXPECT_EQ(transparent_checks, 1);
    EXPECT_EQ(opaque_checks, 2);
    EXPECT_EQ(sprite_background_stack_depth, 0);
    EXPECT_EQ(drawing_sprite.bitmap.seg, selected.bitmap.seg);
    EXPECT_EQ(drawing_sprite.clip_left, 1);
    const auto now = screen();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool in = x >= 10 && x < 30 && y >= 5 && y < 15;
            ASSERT_EQ(now[y * 320 + x], in ? original[y * 320 + x] : 3) << x << "," << y;
        }
    EXPECT_EQ(next_wnd_def, 40 + 16); // only the target's record is left
}

TEST_F(DialogBackgroundTest, PopWithNothingSavedChangesNothing)
{
    const auto original = screen();
    EXPECT_EQ(sprite_pop_background(), 0);
    EXPECT_EQ(opaque_checks + transparent_checks, 0);
    EXPECT_EQ(screen(), original);
}

TEST_F(DialogBackgroundTest, NotEnoughMemoryRefuses)
{
    // Leave 2000 bytes free: a 40 x 49 area needs 1960 + 18 and fits, 40 x 50 does not.
    const uint32_t free_bytes = mmgr_get_res_ofs_diff_scaled();
    mmgr_alloc_pages("filler", static_cast<uint16_t>((free_bytes - 2000) / 16));
    ASSERT_EQ(mmgr_get_res_ofs_diff_scaled(), 2000u);
    EXPECT_EQ(sprite_push_background(0, 40, 0, 50), 0);
    EXPECT_EQ(opaque_checks, 0);
    EXPECT_EQ(sprite_background_stack_depth, 0);
    EXPECT_EQ(sprite_push_background(0, 40, 0, 49), 1);
    // The area is scaled down by the video geometry before the test, so the
    // window itself may then not fit: the memory manager's fatal error.
    sprite_pop_background();
    video_buffer_height_divisor = 2;
    EXPECT_EQ(sprite_push_background(0, 40, 0, 100), 0);
    EXPECT_EXIT(sprite_push_background(0, 40, 0, 99), ::testing::ExitedWithCode(1), "OUT OF MEMORY RESERVING MCGA WINDOW");
}

// Mend: the DOS program had no overflow test for its four slots and made a
// window of any size; a fifth save and an empty area are refused instead.
TEST_F(DialogBackgroundTest, FifthSaveAndEmptyAreasAreRefused)
{
    for (int i = 0; i < SPRITE_BACKGROUND_SLOTS; ++i) ASSERT_EQ(sprite_push_background(0, 10, 0, 10), 1) << i;
    EXPECT_EQ(sprite_push_background(0, 10, 0, 10), 0);
    EXPECT_EQ(sprite_background_stack_depth, SPRITE_BACKGROUND_SLOTS);
    for (int i = 0; i < SPRITE_BACKGROUND_SLOTS; ++i) EXPECT_NE(sprite_pop_background(), 0);
    EXPECT_EQ(next_wnd_def, 0);
    EXPECT_EQ(sprite_push_background(5, 5, 0, 10), 0);
    EXPECT_EQ(sprite_push_background(0, 10, 7, 3), 0);
}

class MouseCursorTest : public DialogBackgroundTest {
protected:
    void SetUp() override
    {
        DialogBackgroundTest::SetUp();
        mouse_small_sprite = sprite_make_wnd(4, 4);
        mouse_medium_sprite = sprite_make_wnd(4, 4);
        mouse_background_sprite = sprite_make_wnd(5, 4);
        window_fill(mouse_small_sprite, 0x0C); // image
        window_fill(mouse_medium_sprite, 0x03); // mask
        window_pixel(mouse_medium_sprite, 0, 0) = 0xFF;
        window_pixel(mouse_small_sprite, 0, 0) = 0;
    }
};

TEST_F(MouseCursorTest, DrawAndRestore)
{
    const auto original = screen();
    sprite* target = sprite_make_wnd(4, 4);
    sprite_select_target(target);
    mouse_xpos = 101;
    mouse_ypos = 50;
    video_x_alignment = 4;
    mouse_draw_transparent();
    EXPECT_EQ(mouse_background_dirty, 1);
    EXPECT_EQ(drawing_sprite.bitmap.seg, target->bitmap.seg);
    const uint8_t* background = sprite_window_image(mouse_background_sprite);
    EXPECT_EQ(shape2d_get_pos_x(background), 100); // aligned down to a multiple of 4
    const uint32_t at = 0xA0000 + 50 * 320 + 101;
    EXPECT_EQ(memory[at], original[50 * 320 + 101]);  // mask 0xFF, image 0
    EXPECT_EQ(memory[at + 1], (original[50 * 320 + 102] & 0x03) | 0x0C);
    mouse_draw_opaque();
    EXPECT_EQ(mouse_background_dirty, 0);
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(drawing_sprite.bitmap.seg, target->bitmap.seg);
}

// Mend: at the bottom edge the capture read rows past the screen's row table;
// they are skipped, and the clipped restore puts back exactly the screen.
TEST_F(MouseCursorTest, BottomEdge)
{
    const auto original = screen();
    mouse_xpos = 316;
    mouse_ypos = 198;
    const memory_snapshot before;
    mouse_draw_transparent();
    for (uint32_t a : before.changed()) {
        const bool on_screen = a >= 0xA0000 && a < 0xA0000 + 64000;
        const uint32_t background = static_cast<uint32_t>(sprite_window_image(mouse_background_sprite) - memory);
        ASSERT_TRUE(on_screen || (a >= background && a < background + 16 + 20)) << a;
    }
    EXPECT_EQ(sprite_row_misses, 2u);
    mouse_draw_opaque();
    EXPECT_EQ(screen(), original);
}

TEST_F(MouseCursorTest, NothingBeforeTheCursorExists)
{
    mouse_background_sprite = nullptr;
    const auto original = screen();
    mouse_draw_transparent();
    mouse_draw_opaque();
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(mouse_background_dirty, 0);
}

} // namespace
