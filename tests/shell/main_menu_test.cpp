// SPDX-License-Identifier: GPL-2.0-or-later
// The main menu on the sample data's picture with scripted input on the
// virtual clock (keyboard order, the mouse, Esc, the one-minute idle time-out,
// the menu song, one wake per timer tick while it waits and a key shown in
// the next picture), and the shared helpers: the highlight's colour phases and
// its redraw rule, the idle counter, and the label layout of draw_button.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "audio/sound_driver.h"
#include "kit/build_info.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/resource_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MAIN_MENU_SHOWN_MS = SHELL_KIT_START_MS + 200; // the first picture is on the screen by then
constexpr uint64_t MAIN_MENU_KEY_GAP_MS = 50;

class MainMenuTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        for (const char* name : {"sdmsel.pes", "skidslct.Pkm", "adskidms.vce"})
            fs::copy_file(fs::path(kit_sample_data_dir()) / name, fs::path(dir()) / name);
        // A song plays already (the sound layer is not installed here).
        is_audioloaded = 1;
    }
    // Taps of the keys from when the menu shows, KEY_GAP_MS apart; returns the
    // time after the last.
    static uint64_t tap_keys(const std::vector<SDL_Scancode>& keys, uint64_t at = MAIN_MENU_SHOWN_MS)
    {
        for (SDL_Scancode s : keys) {
            scripted_key_tap(at, s);
            at += MAIN_MENU_KEY_GAP_MS;
        }
        return at;
    }
    // The mouse at a screen point.
    static void move_mouse(uint64_t at, int16_t x, int16_t y)
    {
        scripted_mouse_motion(at, shell_kit_window_x(x), shell_kit_window_y(y));
    }
    static void click(uint64_t at, int16_t x, int16_t y)
    {
        scripted_mouse_button(at, SDL_BUTTON_LEFT, true, shell_kit_window_x(x), shell_kit_window_y(y));
        scripted_mouse_button(at + 1, SDL_BUTTON_LEFT, false, shell_kit_window_x(x), shell_kit_window_y(y));
    }
    static bool on_outline(const menu_button_rect& r, int x, int y)
    {
        const bool in = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
        return in && (x == r.x1 || x == r.x2 || y == r.y1 || y == r.y2);
    }
};

TEST_F(MainMenuTest, TheOrderTablesWalkTheAreasAcrossTheScreen)
{
    // Left to right on the screen: opponent, car, drive, tracks, options.
    const int16_t across[MAIN_MENU_BUTTONS] = {2, 1, 0, 3, 4};
    for (int i = 0; i < MAIN_MENU_BUTTONS; ++i) {
        const int16_t here = across[i];
        const int16_t right = across[(i + 1) % MAIN_MENU_BUTTONS];
        EXPECT_EQ(next_selection[here], right) << here;
        EXPECT_EQ(previous_selection[right], here) << right;
        EXPECT_LT(menu_buttons[here].x1, menu_buttons[right].x1 + (right == 2 ? 320 : 0));
    }
}

TEST_F(MainMenuTest, ArrowKeysMoveTheSelectionAndEnterOrSpaceTakesIt)
{
    const struct {
        std::vector<SDL_Scancode> keys;
        int16_t result;
    } cases[] = {
        {{SDL_SCANCODE_RETURN}, 0},
        {{SDL_SCANCODE_SPACE}, 0},
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 3},
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 4},
        // Right from options wraps to opponent.
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}, 2},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 1},
        // Left from opponent wraps to options.
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 4},
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 0},
        // Other keys change nothing.
        {{SDL_SCANCODE_UP, SDL_SCANCODE_A, SDL_SCANCODE_RETURN}, 0},
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_ESCAPE}, -1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        tap_keys(c.keys);
        EXPECT_EQ(run_menu(), c.result) << "after " << c.keys.size() << " keys";
        EXPECT_EQ(idle_expired, 0);
    }
}

// Esc leaves with -1; the picture stays on the screen with the highlight of
// the selection, and the window and the bank are given back.
TEST_F(MainMenuTest, EscLeavesWithThePictureShownAndNothingKept)
{
    const uint16_t windows = wnd_count;
    const uint16_t chunks = mmgr_last_live_chunk;
    tap_keys({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(run_menu(), -1);
    EXPECT_EQ(wnd_count, windows);
    EXPECT_EQ(mmgr_last_live_chunk, chunks);
    EXPECT_EQ(waitflag, MAIN_MENU_WAIT_Y);

    uint8_t* bank = file_load_shape2d_fatal("sdmsel");
    const uint8_t* scrn = locate_shape_fatal(bank, "scrn");
    ASSERT_EQ(shape2d_get_width(scrn), 320);
    ASSERT_EQ(shape2d_get_height(scrn), 200);
    const uint8_t* pixels = scrn + SHAPE2D_HEADER_BYTES;
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t shown = screen_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (on_outline(menu_buttons[0], x, y))
                EXPECT_EQ(shown, menu_highlight_first_color) << x << "," << y;
            else
                differing += shown != pixels[y * 320 + x];
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(MainMenuTest, TheAreaUnderTheMouseIsSelectedAndAClickTakesIt)
{
    const struct {
        int16_t x, y;
        bool click;
        int16_t result;
    } cases[] = {
        {220, 100, true, 3},  // tracks
        {66, 115, true, 1},   // where the car and the opponent overlap the car comes first
        {20, 150, true, 2},   // opponent
        {312, 166, true, 4},  // options' far corner
        {150, 150, true, 0},  // drive
        {220, 100, false, 3}, // hovering selects; Enter takes it
        {160, 20, false, 0},  // off every area: the selection stays
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        move_mouse(MAIN_MENU_SHOWN_MS, c.x, c.y);
        if (c.click)
            click(MAIN_MENU_SHOWN_MS + MAIN_MENU_KEY_GAP_MS, c.x, c.y);
        else
            tap_keys({SDL_SCANCODE_RETURN}, MAIN_MENU_SHOWN_MS + MAIN_MENU_KEY_GAP_MS);
        EXPECT_EQ(run_menu(), c.result) << c.x << "," << c.y;
        const menu_button_rect& r = menu_buttons[c.result];
        const uint8_t corner = screen_pixel(r.x1, r.y1);
        EXPECT_TRUE(corner == menu_highlight_first_color || corner == menu_highlight_second_color)
            << "the highlight moved along: " << int{corner};
    }
}

// A minute without a redraw ends the menu with 0 and idle_expired raised. A
// redraw (a new selection, F12) starts the minute again; other keys do not.
// F12 and Shift+F12 show the mode's status line, whose end two seconds later
// redraws the menu once more.
TEST_F(MainMenuTest, AMinuteIdleReturnsZeroForTheAttractDemo)
{
    const struct {
        SDL_Scancode key; // at 30 s; unknown: none
        SDL_Keymod modifiers;
        uint64_t expires_after_ms;
    } cases[] = {
        {SDL_SCANCODE_UNKNOWN, SDL_KMOD_NONE, 60000},
        {SDL_SCANCODE_A, SDL_KMOD_NONE, 60000},
        {SDL_SCANCODE_RIGHT, SDL_KMOD_NONE, 90000},
        {SDL_SCANCODE_F12, SDL_KMOD_NONE, 90000 + KEENSCAN_STATUS_TICKS * 10},
        {SDL_SCANCODE_F12, SDL_KMOD_LSHIFT, 90000 + KEENSCAN_STATUS_TICKS * 10},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        scripted_input_set_idle_limit(120000);
        if (c.key != SDL_SCANCODE_UNKNOWN) scripted_key_tap(SHELL_KIT_START_MS + 30000, c.key, c.modifiers);
        const uint64_t start = clock_milliseconds();
        EXPECT_EQ(run_menu(), 0);
        EXPECT_EQ(idle_expired, 1);
        const uint64_t spent = clock_milliseconds() - start;
        // 6001 ticks of 10 ms after the last redraw.
        EXPECT_GE(spent, c.expires_after_ms) << c.key;
        EXPECT_LT(spent, c.expires_after_ms + 500) << c.key;
    }
}

// With no song loaded the menu song is loaded and started with the first
// picture.
TEST_F(MainMenuTest, TheMenuSongStartsWhenNoneIsLoaded)
{
    audio_install_hooks();
    ASSERT_EQ(audio_load_dos_driver(), 0);
    is_audioloaded = 0;
    tap_keys({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(run_menu(), -1);
    EXPECT_EQ(is_audioloaded, 1);
    EXPECT_EQ(audio_music_active, 1);
    EXPECT_GT(audio_music_channel_count, 0);
    dos_audio_shutdown();
}

// Waiting for input, the menu wakes once per timer tick (its highlight and
// idle counter go by ticks, and an event ends the wait), not once per
// millisecond: a millisecond's polling kept a tenth of a core busy.
TEST_F(MainMenuTest, AWaitingMenuWakesOncePerTimerTick)
{
    constexpr uint64_t FROM = MAIN_MENU_SHOWN_MS + 500;
    constexpr uint64_t TO = FROM + 1000;
    pump_watch::install();
    tap_keys({SDL_SCANCODE_ESCAPE}, TO + 100);
    EXPECT_EQ(run_menu(), -1);
    const long wakes = pump_watch::wakes_in(FROM, TO);
    EXPECT_GE(wakes, 99) << "every tick is seen";
    EXPECT_LE(wakes, 101) << "wakes in a second without input";
}

// A key pressed between two ticks shows in the first picture presented after
// it, at most two ticks later (the wait ends at the next tick on the virtual
// clock, and a picture is presented at most once per tick): the new button's
// outline with the picture redrawn under it, never the picture without it.
TEST_F(MainMenuTest, AKeyShowsInTheNextPicture)
{
    constexpr uint64_t KEY_MS = MAIN_MENU_SHOWN_MS + 503;
    pump_watch::install();
    tap_keys({SDL_SCANCODE_RIGHT}, KEY_MS);
    tap_keys({SDL_SCANCODE_ESCAPE}, KEY_MS + 500);
    EXPECT_EQ(run_menu(), -1);
    auto highlighted = [](const std::vector<uint8_t>& picture, const menu_button_rect& r) {
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x) {
                const uint8_t c = picture[static_cast<size_t>(y * 320 + x)];
                if (on_outline(r, x, y) && c != menu_highlight_first_color && c != menu_highlight_second_color)
                    return false;
            }
        return true;
    };
    const presented_picture* next = presented_after(KEY_MS);
    ASSERT_NE(next, nullptr) << "a picture after the key";
    EXPECT_LE(next->at_ms, KEY_MS + 20) << "presented at " << next->at_ms;
    EXPECT_TRUE(highlighted(next->pixels, menu_buttons[3])) << "the tracks button highlighted";
    EXPECT_FALSE(highlighted(next->pixels, menu_buttons[0])) << "drive no longer";
}

// --- the shared helpers ----------------------------------------------------------

class MenuHelpersTest : public ShellInputTest {};

// The counter advances by the ticks since the previous call and folds into
// 1..60; the outline is the first colour below 31, the second from 31, and
// is drawn only when the colour changes.
TEST_F(MenuHelpersTest, TheHighlightChangesColourEveryHalfCycle)
{
    const struct {
        uint16_t counter;   // before
        int16_t last_drawn; // before
        uint16_t ticks;
        uint16_t counter_after;
        int16_t colour; // 0: nothing drawn
    } cases[] = {
        {0, 0, 30, 30, 14},    // after a reset the first colour is drawn at once
        {0, 14, 30, 30, 0},    // the same colour again: nothing drawn
        {30, 14, 1, 31, 5},    // the second phase from 31
        {0, 14, 60, 60, 5},    // 60 stays
        {60, 5, 1, 1, 14},     // 61 folds to 1
        {50, 14, 15, 5, 0},    // 65 folds to 5
        {60, 14, 125, 5, 0},   // 185 folds three times
        {40, 14, 140, 60, 5},  // 180 folds to 60, never to 0
    };
    const menu_button_rect rects[2] = {{0, 0, 0, 0}, {10, 40, 20, 30}};
    for (const auto& c : cases) {
        sprite_select_screen();
        sprite_fill_rect(0, 0, 64, 64, 0);
        menu_animation_counter = c.counter;
        menu_highlight_color = c.last_drawn;
        timer_get_delta_alt();
        clock_virtual_advance_ms(uint64_t{c.ticks} * 10);
        const uint16_t elapsed = menu_animate_button_highlight(1, rects, menu_highlight_second_color, menu_highlight_first_color);
        ASSERT_EQ(elapsed, c.ticks) << "the virtual clock gave another tick count";
        EXPECT_EQ(menu_animation_counter, c.counter_after) << c.counter << "+" << c.ticks;
        EXPECT_EQ(screen_pixel(10, 20), c.colour) << c.counter << "+" << c.ticks;
        EXPECT_EQ(screen_pixel(40, 30), c.colour);
        EXPECT_EQ(screen_pixel(25, 25), 0) << "an outline only";
        EXPECT_EQ(screen_pixel(0, 0), 0) << "only the rectangle of the index";
        EXPECT_EQ(menu_highlight_color, c.colour == 0 ? c.last_drawn : c.colour);
    }
}

TEST_F(MenuHelpersTest, TheIdleCounterExpiresPastItsLimit)
{
    const struct {
        int16_t counter, elapsed, limit;
        int16_t counter_after;
        uint8_t expired;
    } cases[] = {
        {5990, 10, 6000, 6000, 0}, // the limit itself is not past it
        {5990, 11, 6000, 0, 1},
        {0, 6001, 6000, 0, 1},
        {100, 0, 6000, 100, 0},
    };
    for (const auto& c : cases) {
        idle_expired = 0;
        menu_idle_counter = c.counter;
        menu_update_idle_counter(c.elapsed, c.limit);
        EXPECT_EQ(menu_idle_counter, c.counter_after) << c.counter << "+" << c.elapsed;
        EXPECT_EQ(idle_expired, c.expired) << c.counter << "+" << c.elapsed;
    }
    // Raised again, it counts on.
    idle_expired = 1;
    menu_idle_counter = 6000;
    menu_update_idle_counter(1, 6000);
    EXPECT_EQ(idle_expired, 2);

    menu_animation_counter = 12;
    menu_highlight_color = 5;
    menu_reset_animation_timers();
    EXPECT_EQ(menu_animation_counter, 0);
    EXPECT_EQ(menu_highlight_color, 0);
    EXPECT_EQ(menu_idle_counter, 0);
}

// Buttons on the screen with the kit's 8 x 8 block font: the rows and the
// columns of the text colour show where each line went.
TEST_F(MenuHelpersTest, ButtonLabelsAreCentredLineByLine)
{
    constexpr uint8_t TEXT = 3;
    struct line_box {
        int16_t x1, x2, y1, y2;
    };
    const struct {
        const char* label;
        int16_t x, y, width, height;
        std::vector<line_box> lines;
    } cases[] = {
        // Two lines in a 21-pixel-high button: block 16, (21 - 16) / 2 + 1 = 3 below the top.
        {"AB]C", 10, 20, 40, 21, {{22, 37, 23, 30}, {26, 33, 31, 38}}},
        {"ABC", 10, 20, 41, 21, {{18, 41, 27, 34}}},
        // A block taller than the button: (5 - 16) / 2 truncates to -5.
        {"A]B", 100, 100, 30, 5, {{111, 118, 96, 103}, {111, 118, 104, 111}}},
        // An empty line keeps its place.
        {"]A", 200, 40, 24, 30, {{208, 215, 56, 63}}},
        {nullptr, 200, 140, 40, 30, {}},
    };
    for (const auto& c : cases) {
        sprite_select_screen();
        sprite_fill_rect(0, 0, 320, 200, 0);
        draw_button(c.label, c.x, c.y, c.width, c.height, button_top_color, button_bottom_color, button_fill_color, TEXT);
        const char* name = c.label == nullptr ? "(none)" : c.label;
        for (int16_t y = 0; y < 200; ++y) {
            for (int16_t x = 0; x < 320; ++x) {
                bool in_text = false;
                for (const line_box& b : c.lines) in_text = in_text || (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2);
                if (in_text != (screen_pixel(x, y) == TEXT)) {
                    ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << int{screen_pixel(x, y)};
                    return;
                }
            }
        }
        const int16_t right = static_cast<int16_t>(c.x + c.width);
        const int16_t bottom = static_cast<int16_t>(c.y + c.height);
        EXPECT_EQ(screen_pixel(c.x, c.y), button_top_color) << name;
        EXPECT_EQ(screen_pixel(right, bottom), button_bottom_color) << name;
        if (c.height > 6) { // inside the three-pixel bevel
            EXPECT_EQ(screen_pixel(static_cast<int16_t>(c.x + 4), static_cast<int16_t>(bottom - 3)), button_fill_color) << name;
        }
        EXPECT_EQ(screen_pixel(static_cast<int16_t>(right + 1), c.y), 0) << name << ": nothing past the border";
    }
}

} // namespace
