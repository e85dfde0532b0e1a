// SPDX-License-Identifier: GPL-2.0-or-later
// The line editor driven by scripted keys (first-key clearing, overwrite and
// insert, editing keys, ending keys, the pixel limit, the time-out noticed at
// the next blink), the wait for a key that wakes once per tick, and the
// dissolve that a key cuts short.
#include "shell/text_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "render/raster_effects.h"
#include "render/window_pool.h"
#include "runtime/game_timing.h"
#include "shell/file_dialog.h"

namespace {

class TextEntryTest : public ShellInputTest {
protected:
    struct outcome {
        uint16_t key;
        std::string text;
    };
    // Edits "ABC" in an 8-character buffer after the given taps.
    outcome edit(const std::vector<SDL_Scancode>& keys, uint16_t flags = READ_LINE_CURSOR_HOME, int16_t max_pixels = 0)
    {
        char buffer[9] = "ABC";
        uint64_t t = SHELL_KIT_START_MS + 1;
        for (SDL_Scancode s : keys) {
            scripted_key_tap(t, s);
            t += 10;
        }
        scripted_key_tap(t, SDL_SCANCODE_RETURN);
        const uint16_t key = read_line(flags, buffer, sizeof buffer, 0, 8, max_pixels, 8, 8, nullptr, 0);
        return {key, buffer};
    }
};

TEST_F(TextEntryTest, EditingKeys)
{
    const struct {
        std::vector<SDL_Scancode> keys;
        uint16_t flags;
        const char* text;
    } cases[] = {
        {{SDL_SCANCODE_X}, READ_LINE_CURSOR_HOME, "x       "},                        // the first character clears
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_X}, READ_LINE_CURSOR_HOME, "AxC     "},     // overwrite
        {{SDL_SCANCODE_INSERT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_X}, READ_LINE_CURSOR_HOME, "AxBC    "},
        {{SDL_SCANCODE_X}, READ_LINE_CURSOR_HOME | READ_LINE_KEEP_TEXT, "xBC     "},
        {{SDL_SCANCODE_X}, 0, "x       "},                                             // cursor at the end, cleared all the same
        {{SDL_SCANCODE_END, SDL_SCANCODE_X}, 0, "ABC     "}, // End: the padded length, where nothing is typed
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_X}, 0, "ABC x   "},
        {{SDL_SCANCODE_DELETE}, READ_LINE_CURSOR_HOME, "BC      "},
        {{SDL_SCANCODE_END, SDL_SCANCODE_BACKSPACE}, 0, "ABC     "},
        {{SDL_SCANCODE_BACKSPACE}, 0, "AB      "},
        {{SDL_SCANCODE_BACKSPACE}, READ_LINE_CURSOR_HOME, "ABC     "},                 // at 0: nothing
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_BACKSPACE}, 0, "AC      "},
        {{SDL_SCANCODE_X}, READ_LINE_EMPTY, "x       "},
        // Insert at the start of a full line loses the last character.
        {{SDL_SCANCODE_INSERT, SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E,
          SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_HOME, SDL_SCANCODE_Z},
         READ_LINE_CURSOR_HOME, "zabcdefg"},
        // Past the last place nothing is typed.
        {{SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
          SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I},
         READ_LINE_CURSOR_HOME, "abcdefgh"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const outcome o = edit(c.keys, c.flags);
        EXPECT_EQ(o.key, KEY_ENTER) << c.text;
        EXPECT_EQ(o.text, c.text);
    }
}

TEST_F(TextEntryTest, EndingKeysAndFlags)
{
    const struct {
        SDL_Scancode key;
        uint16_t flags;
        uint16_t result;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0, KEY_ESC},
        {SDL_SCANCODE_UP, 0, KEY_UP},
        {SDL_SCANCODE_DOWN, 0, KEY_DOWN},
        {SDL_SCANCODE_DOWN, READ_LINE_DOWN_STAYS, KEY_ENTER},
        {SDL_SCANCODE_TAB, 0, KEY_TAB},
        {SDL_SCANCODE_TAB, READ_LINE_TAB_STAYS, KEY_ENTER},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(edit({c.key}, c.flags).key, c.result) << c.key;
    }
}

TEST_F(TextEntryTest, HotKeysDoNotActDuringAnEntry)
{
    static int calls = 0;
    kb_reg_callback(16, [](uint16_t, int16_t) { ++calls; });
    char buffer[9] = "ABC";
    scripted_key_tap(SHELL_KIT_START_MS + 1, SDL_SCANCODE_P, SDL_KMOD_LCTRL);
    scripted_key_tap(SHELL_KIT_START_MS + 11, SDL_SCANCODE_RETURN);
    EXPECT_EQ(read_line(READ_LINE_CURSOR_HOME, buffer, sizeof buffer, 0, 8, 0, 0, 0, nullptr, 0), KEY_ENTER);
    EXPECT_EQ(calls, 0);
    EXPECT_STREQ(buffer, "ABC     "); // code 16 is ignored, but it ended the first-key state
}

TEST_F(TextEntryTest, PixelLimitShortensTheText)
{
    // 3 characters of 8 pixels fit in 24.
    const outcome o = edit({SDL_SCANCODE_END}, 0, 24);
    EXPECT_EQ(o.text, "ABC");
    EXPECT_EQ(screen_pixel(8 + 23, 8), 15);
    // End goes to the shortened text's end; a character typed there moves the
    // terminating zero one place on, and the limit drops it again.
    char buffer[9] = "AB";
    scripted_key_tap(SHELL_KIT_START_MS + 500, SDL_SCANCODE_END);
    scripted_key_tap(SHELL_KIT_START_MS + 510, SDL_SCANCODE_X);
    scripted_key_tap(SHELL_KIT_START_MS + 520, SDL_SCANCODE_RETURN);
    read_line(0, buffer, sizeof buffer, 0, 8, 32, 8, 8, nullptr, 0);
    EXPECT_STREQ(buffer, "AB  ");
    EXPECT_EQ(text_edit_cursor, 4);
}

TEST_F(TextEntryTest, CallReadLineCutsTrailingSpaces)
{
    char buffer[9] = "ABC";
    scripted_key_tap(SHELL_KIT_START_MS + 1, SDL_SCANCODE_RETURN);
    EXPECT_EQ(call_read_line(buffer, sizeof buffer, 8, 0, 0, 0), KEY_ENTER);
    EXPECT_STREQ(buffer, "ABC");
    scripted_key_tap(SHELL_KIT_START_MS + 20, SDL_SCANCODE_SPACE);
    scripted_key_tap(SHELL_KIT_START_MS + 30, SDL_SCANCODE_RETURN);
    call_read_line(buffer, sizeof buffer, 8, 0, 0, 0);
    EXPECT_STREQ(buffer, ""); // an all-space entry becomes empty
    // A length that leaves no room for the zero is cut to the buffer.
    char small[4] = "abc";
    scripted_key_tap(SHELL_KIT_START_MS + 40, SDL_SCANCODE_RETURN);
    call_read_line(small, sizeof small, 8, 0, 0, 0);
    EXPECT_STREQ(small, "abc");
}

TEST_F(TextEntryTest, TimeOutIsNoticedAtTheNextBlink)
{
    char buffer[9] = "ABC";
    const uint32_t start = timer_get_counter();
    EXPECT_EQ(read_line(READ_LINE_CURSOR_HOME, buffer, sizeof buffer, 0, 8, 0, 0, 0, nullptr, 30), 0);
    const uint32_t waited = timer_get_counter() - start;
    // 30 ticks time-out, blinks every 20 ticks (4 slow ticks): ended at the
    // blink after the deadline.
    EXPECT_GE(waited, 30u);
    EXPECT_LE(waited, 45u);
    EXPECT_STREQ(buffer, "ABC     ");
    EXPECT_EQ(text_edit_cursor_visible, 0);
}

// Waiting for a key, an entry wakes once per timer tick (its cursor blinks by
// the slow counter, and an input event ends the wait), not once per
// millisecond: the results screen's name entry and the file dialogs' fields.
TEST_F(TextEntryTest, AWaitingEntryWakesOncePerTimerTick)
{
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"a driver's name", [] {
             char name[17] = "Ann";
             call_read_line(name, sizeof name, 16, 8, 8, 30000);
         }},
        {"the save dialog's name field", [] {
             char directory[FILE_DIALOG_DIRECTORY_BYTES] = "";
             char name[FILE_DIALOG_NAME_CHARS + 1] = "t1";
             EXPECT_EQ(do_savefile_dialog(directory, name, "Save"), 1);
         }},
    };
    for (const auto& c : cases) {
        pump_watch::install();
        const uint64_t from = clock_milliseconds() + 500;
        const uint64_t to = from + 1000;
        scripted_key_tap(to + 100, SDL_SCANCODE_RETURN);
        c.run();
        EXPECT_GE(clock_milliseconds(), to + 100) << c.what;
        const long wakes = pump_watch::wakes_in(from, to);
        EXPECT_GE(wakes, 99) << c.what << ": every tick is seen";
        EXPECT_LE(wakes, 101) << c.what << ": wakes in a second without input";
    }
}

TEST_F(TextEntryTest, DissolveCutShortByAKey)
{
    sprite* window = sprite_make_wnd(320, 200);
    sprite_select_target(window);
    sprite_clear_target(9);
    scripted_key_tap(SHELL_KIT_START_MS + 1, SDL_SCANCODE_K);
    clock_virtual_set_ns((SHELL_KIT_START_MS + 2) * 1000000);
    EXPECT_EQ(sprite_blit_to_video(window, 0), 'k');
    for (int16_t y = 0; y < 200; y += 7)
        for (int16_t x = 0; x < 320; x += 3) ASSERT_EQ(screen_pixel(x, y), 9) << x << "," << y;
    // No input: all four phases run, result 0.
    sprite_select_target(window);
    sprite_clear_target(5);
    EXPECT_EQ(sprite_blit_to_video(window, 0), 0);
    EXPECT_EQ(screen_pixel(0, 0), 5);
    EXPECT_EQ(screen_pixel(1, 1), 5);
    sprite_select_target(window);
    sprite_clear_target(6);
    EXPECT_EQ(sprite_blit_to_video(window, BLIT_TO_VIDEO_PLAIN), 0);
    EXPECT_EQ(screen_pixel(319, 199), 6);
}

} // namespace
