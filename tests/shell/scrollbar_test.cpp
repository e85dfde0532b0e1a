// SPDX-License-Identifier: GPL-2.0-or-later
// The scroll bar: the thumb drawn from the 16-bit arithmetic, and presses
// before and after the thumb moving the position by one (not past the ends).
#include "shell/scrollbar.h"

#include <gtest/gtest.h>

#include "kit/shell_input_kit.h"
#include "render/mouse_cursor.h"
#include "render/race_assets.h"

namespace {

class ScrollbarTest : public ShellInputTest {};

TEST_F(ScrollbarTest, ThumbDrawnAlongTheLongerSide)
{
    dialog_fnt_colour = 15;
    sprite_select_screen();
    // A horizontal bar of 101 pixels, 10 of 50 visible at 20: the thumb runs
    // from 20 * 100 * 4 / 200 = 40 to 30 * 100 * 4 / 200 = 60.
    EXPECT_EQ(scrollbar_update(SCROLLBAR_DRAW, 10, 101, 5, 4, 20, 10, 50), 20);
    EXPECT_EQ(screen_pixel(10 + 39, 6), 0);
    EXPECT_EQ(screen_pixel(10 + 40, 6), 15);
    EXPECT_EQ(screen_pixel(10 + 60, 8), 15);
    EXPECT_EQ(screen_pixel(10 + 61, 6), 0);
    // Vertical, and a zero total: the division gives 0.
    scrollbar_update(SCROLLBAR_DRAW, 200, 4, 20, 51, 0, 5, 0);
    EXPECT_EQ(screen_pixel(200, 20), 15);
    EXPECT_EQ(screen_pixel(200, 21), 0);
}

TEST_F(ScrollbarTest, PressesBeforeAndAfterTheThumb)
{
    kbormouse = 1;
    const struct {
        int16_t mouse_x;
        int16_t position;
        int16_t total;
        int16_t visible;
        int16_t result;
    } cases[] = {
        {12, 20, 50, 1, 19},  // before
        {100, 20, 50, 1, 21}, // after
        {12, 0, 50, 1, 0},    // before at 0: stays
        {12, 49, 50, 1, 48},
        {109, 48, 50, 1, 49}, // thumb 96..98, pressed at 99: after
        {109, 49, 50, 0, 49}, // thumb 98..98, after at total - 1: unchanged
        {107, 48, 50, 1, 48}, // on the thumb, released at once: 50 * (96 + 1) / 101
    };
    for (const auto& c : cases) {
        mouse_xpos = c.mouse_x;
        mouse_ypos = 6;
        EXPECT_EQ(scrollbar_update(SCROLLBAR_PRESS, 10, 101, 5, 4, c.position, c.visible, c.total), c.result) << c.mouse_x;
    }
}

} // namespace
