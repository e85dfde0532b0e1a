// SPDX-License-Identifier: GPL-2.0-or-later
// Menu input: hot-key binding and dispatch, the merged poll (mouse clicks,
// repeat and the idle hand-over to the keyboard), hit tests, the direction
// table and the input-mode stack.
#include "shell/menu_input.h"

#include <gtest/gtest.h>

#include "kit/shell_input_kit.h"
#include "render/mouse_cursor.h"

namespace {

int calls;
uint16_t seen_key;
uint16_t nested_result;

void count_call(uint16_t key, int16_t)
{
    ++calls;
    seen_key = key;
    nested_result = kb_parse_key(16); // a hot key inside a hot-key routine passes unchanged
}
void other_routine(uint16_t, int16_t) {}

class MenuInputTest : public ShellInputTest {};

TEST_F(MenuInputTest, HotKeyBindingAndDispatch)
{
    calls = 0;
    kb_reg_callback(16, count_call);
    kb_reg_callback(0x8800, count_call); // shares the routine's slot
    kb_reg_callback(0x3200, other_routine);
    EXPECT_EQ(input_callback_flags[16], 1);
    EXPECT_EQ(input_extended_callback_flags[0x88], 1);
    EXPECT_EQ(input_extended_callback_flags[0x32], 2);

    const struct {
        uint16_t key, result;
        int calls;
    } cases[] = {
        {16, 0, 1},
        {16 | 0x80, 0, 1},      // bit 7 folded away: Ctrl+P again
        {'a' | 0x80, 'a', 0},   // unbound: the 7-bit code
        {0x9000, 0, 1},         // scan bytes above 136 use entry 136 (0x88)
        {0x4800, 0x4800, 0},    // unbound extended key: itself
    };
    for (const auto& c : cases) {
        calls = 0;
        EXPECT_EQ(kb_parse_key(c.key), c.result) << c.key;
        EXPECT_EQ(calls, c.calls) << c.key;
    }
    calls = 0;
    kb_parse_key(16);
    EXPECT_EQ(seen_key, 16);
    EXPECT_EQ(nested_result, 16);
    EXPECT_EQ(input_callback_dispatching, 0);

    kb_remove_callback(16);
    EXPECT_EQ(kb_parse_key(16), 16);
    kb_reg_callback(200, count_call); // neither a character nor an extended key: not bound
    kb_reg_callback(0x8900, count_call);
    EXPECT_EQ(input_extended_callback_flags[INPUT_EXTENDED_LAST], 1); // still from 0x8800
}

TEST_F(MenuInputTest, HotKeysActThroughTheKeyboardRead)
{
    calls = 0;
    kb_reg_callback(112, count_call); // "p"
    scripted_key_tap(SHELL_KIT_START_MS + 1, SDL_SCANCODE_P);
    scripted_key_tap(SHELL_KIT_START_MS + 3, SDL_SCANCODE_Q);
    clock_virtual_set_ns((SHELL_KIT_START_MS + 5) * 1000000);
    EXPECT_EQ(input_checking(1), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(input_checking(1), 'q');
}

TEST_F(MenuInputTest, MouseClicksRepeatAndIdle)
{
    mouse_minmax_position(0);
    input_checking(0);
    scripted_mouse_button(SHELL_KIT_START_MS + 1, SDL_BUTTON_LEFT, true, shell_kit_window_x(50), shell_kit_window_y(60));
    clock_virtual_set_ns((SHELL_KIT_START_MS + 2) * 1000000);
    EXPECT_EQ(input_checking(1), KEY_SPACE);
    EXPECT_EQ(kbormouse, 1);
    EXPECT_EQ(mouse_xpos, 50);
    EXPECT_EQ(mouse_ypos, 60);
    // Held: the flag only, then the code again after more than 20 ticks.
    EXPECT_EQ(input_checking(20), 0);
    EXPECT_EQ(input_combined_flags & INPUT_BUTTON1, INPUT_BUTTON1);
    EXPECT_EQ(input_checking(1), KEY_SPACE);
    scripted_mouse_button(SHELL_KIT_START_MS + 3, SDL_BUTTON_LEFT, false, shell_kit_window_x(50), shell_kit_window_y(60));
    scripted_mouse_button(SHELL_KIT_START_MS + 4, SDL_BUTTON_RIGHT, true, shell_kit_window_x(50), shell_kit_window_y(60));
    clock_virtual_set_ns((SHELL_KIT_START_MS + 3) * 1000000 + 500000);
    EXPECT_EQ(input_checking(1), 0); // the release
    clock_virtual_set_ns((SHELL_KIT_START_MS + 5) * 1000000);
    EXPECT_EQ(input_checking(1), KEY_ENTER);

    const menu_button_rect rects[] = {{0, 40, 0, 40}, {45, 55, 55, 65}, {40, 60, 50, 70}};
    EXPECT_EQ(mouse_multi_hittest(3, rects), 1);
    EXPECT_EQ(mouse_multi_hittest(1, rects), -1);
    EXPECT_EQ(mouse_multi_hittest(0, rects), -1);
    scripted_mouse_button(SHELL_KIT_START_MS + 6, SDL_BUTTON_RIGHT, false, shell_kit_window_x(50), shell_kit_window_y(60));
    clock_virtual_set_ns((SHELL_KIT_START_MS + 7) * 1000000);
    input_checking(1);
    input_checking(0);
    input_checking(0);
    // Still for 500 ticks: the mouse stays the device; one tick more hands over.
    input_checking(500);
    EXPECT_EQ(kbormouse, 1);
    input_checking(1);
    EXPECT_EQ(kbormouse, 0);
    EXPECT_EQ(mouse_multi_hittest(3, rects), -1);
}

TEST_F(MenuInputTest, ElapsedCountFoldsBackAbove20000)
{
    input_elapsed_frames = 19990;
    input_joystick_repeat_at = 19980;
    input_mouse_repeat_at = 19970;
    input_checking(20);
    EXPECT_EQ(input_elapsed_frames, 10010);
    EXPECT_EQ(input_joystick_repeat_at, 9980);
    EXPECT_EQ(input_mouse_repeat_at, 9970);
}

TEST_F(MenuInputTest, HeldKeysAndDirections)
{
    const uint8_t expected[16] = {0, 1, 5, 0, 3, 2, 4, 3, 7, 8, 6, 7, 0, 1, 5, 0};
    for (uint16_t f = 0; f < 16; ++f) EXPECT_EQ(input_direction_from_flags(static_cast<uint16_t>(f | 0x30)), expected[f]);
    scripted_key(SHELL_KIT_START_MS + 1, SDL_SCANCODE_HOME, SDL_KMOD_NONE, true);
    scripted_key(SHELL_KIT_START_MS + 1, SDL_SCANCODE_SPACE, SDL_KMOD_NONE, true);
    clock_virtual_set_ns((SHELL_KIT_START_MS + 2) * 1000000);
    sdl3_platform_pump();
    EXPECT_EQ(get_kb_or_joy_flags(), 0x19);
    EXPECT_EQ(input_direction_from_flags(get_kb_or_joy_flags()), 8); // up-left
}

TEST_F(MenuInputTest, InputModeStack)
{
    kbormouse = 1;
    mouse_transparent_mode = 1;
    input_push_status();
    kbormouse = 0;
    input_push_status();
    kbormouse = 1;
    mouse_transparent_mode = 1;
    input_pop_status(); // the keyboard comes back: the cursor goes off
    EXPECT_EQ(kbormouse, 0);
    EXPECT_EQ(mouse_transparent_mode, 0);
    input_pop_status();
    EXPECT_EQ(kbormouse, 1);
    EXPECT_EQ(mouse_transparent_mode, 1);
    input_pop_status(); // empty: nothing changes
    EXPECT_EQ(input_mode_stack_depth, 0);
    EXPECT_EQ(kbormouse, 1);
    // Pushes beyond eight levels are ignored.
    for (int i = 0; i < INPUT_MODE_STACK_LEVELS + 3; ++i) input_push_status();
    EXPECT_EQ(input_mode_stack_depth, INPUT_MODE_STACK_LEVELS);
}

} // namespace
