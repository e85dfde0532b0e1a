// SPDX-License-Identifier: GPL-2.0-or-later
// The hot keys and their dialogs, driven by scripted SDL events through the
// real input path, with the sample data's texts: the start-up key table (every
// binding reaches its routine, nothing else is bound), the timer held while a
// dialog is open, the graphics menu's marks and its "mrs" message, and the
// joystick calibration on SDL's virtual joystick (and its wait for the stick).
#include "shell/hot_key_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/sample_data_copy.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "platform/key_codes.h"
#include "platform/platform_hooks.h"
#include "render/bitmap_font.h"
#include "render/frame_camera.h"
#include "runtime/game_timing.h"
#include "render/frame_present.h"
#include "render/race_assets.h"
#include "runtime/file_load.h"
#include "runtime/resource_file.h"
#include "shell/race_state.h"
#include "shell/startup.h"
#include "tools/datakit/resource_builder.h"

namespace {

class HotKeyTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), kit_sample_file_not_replay));
        textresprefix = 'e';
        mainresptr = file_load_resfile("main");
        // The game's own font: the texts are laid out as a player sees them.
        font_set_fontdef2(font_load_resource("fontdef.fnt"));
        pump_actions_install();
    }
    static void at(uint64_t ms, std::function<void()> act) { pump_action_at(ms, std::move(act)); }
    // A capture of the screen at that time.
    static void capture(uint64_t ms, std::vector<uint8_t>* out)
    {
        at(ms, [out] { *out = screen_now(); });
    }
    static void pump_to(uint64_t ms)
    {
        while (clock_milliseconds() < ms) {
            clock_virtual_advance_ms(1);
            sdl3_platform_pump();
        }
    }
    // The box of a centred dialog of that text: its left and top edge
    // (inside the 8-pixel margin) as the dialog rules lay it out.
    static void centred_box(const char* text, int16_t* x, int16_t* y)
    {
        dialog_layout l{};
        l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
        dialog_measure(&l, text);
        *x = static_cast<int16_t>(((320 - l.width) / 2) & ~7);
        *y = static_cast<int16_t>((200 - l.height) / 2);
    }
};

// --- the start-up key table -------------------------------------------------

key_callback bound_routines[INPUT_CALLBACK_SLOTS];
std::vector<std::pair<uint16_t, key_callback>> reached;

void record_call(uint16_t key, int16_t slot) { reached.push_back({key, bound_routines[slot]}); }

struct key_row {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keymod mod;
    uint16_t code;
    key_callback routine;
};

// Through the real path: the SDL event, the keymaps, the key ring and the
// dispatcher of dos_kb_get_char.
uint16_t read_key_after(uint64_t* t, SDL_Scancode scancode, SDL_Keymod mod)
{
    scripted_key_tap(*t, scancode, mod);
    *t += 5;
    uint16_t got = 0;
    while (clock_milliseconds() < *t) {
        clock_virtual_advance_ms(1);
        if (const uint16_t k = dos_kb_get_char()) got = k;
    }
    return got;
}

TEST_F(HotKeyTest, EveryStartUpHotKeyReachesItsRoutineAndNothingElseIsBound)
{
    startup_register_hot_keys();
    // The routines stay in their slots; each is replaced by a recorder that
    // notes which routine the slot held.
    for (int i = 0; i < INPUT_CALLBACK_SLOTS; ++i) {
        bound_routines[i] = input_callbacks[i];
        if (input_callbacks[i] != nullptr) input_callbacks[i] = record_call;
    }
    const key_row rows[] = {
        {"Ctrl+G", SDL_SCANCODE_G, SDL_KMOD_LCTRL, KEY_CTRL_G, hot_key_graphics_settings},
        {"Ctrl+J", SDL_SCANCODE_J, SDL_KMOD_LCTRL, KEY_CTRL_J, hot_key_joystick_calibration},
        {"Ctrl+K", SDL_SCANCODE_K, SDL_KMOD_RCTRL, KEY_CTRL_K, hot_key_keyboard_driving},
        {"Alt+M", SDL_SCANCODE_M, SDL_KMOD_LALT, KEY_ALT_M, hot_key_music},
        // Ctrl+M gives the code of Alt+M, so it switches the music too.
        {"Ctrl+M", SDL_SCANCODE_M, SDL_KMOD_LCTRL, KEY_ALT_M, hot_key_music},
        {"Ctrl+P", SDL_SCANCODE_P, SDL_KMOD_LCTRL, KEY_CTRL_P, hot_key_pause},
        {"p", SDL_SCANCODE_P, SDL_KMOD_NONE, 'p', hot_key_pause},
        {"Ctrl+Q", SDL_SCANCODE_Q, SDL_KMOD_LCTRL, KEY_CTRL_Q, hot_key_exit_question},
        {"Ctrl+S", SDL_SCANCODE_S, SDL_KMOD_LCTRL, KEY_CTRL_S, hot_key_sound_effects},
        {"Ctrl+X", SDL_SCANCODE_X, SDL_KMOD_LCTRL, KEY_CTRL_X, hot_key_exit_question},
    };
    uint64_t t = clock_milliseconds() + 10;
    for (const key_row& r : rows) {
        reached.clear();
        EXPECT_EQ(read_key_after(&t, r.scancode, r.mod), 0) << r.name << ": a hot key is used up";
        ASSERT_EQ(reached.size(), 1u) << r.name;
        EXPECT_EQ(reached[0].first, r.code) << r.name;
        EXPECT_TRUE(reached[0].second == r.routine) << r.name << " reaches another routine";
    }

    // Nothing else: the bound entries are exactly these keys ...
    std::set<int> characters, extended;
    for (int c = 0; c < INPUT_CHAR_FLAGS; ++c)
        if (input_callback_flags[c] != 0) characters.insert(c);
    for (int s = 0; s < INPUT_EXTENDED_FLAGS; ++s)
        if (input_extended_callback_flags[s] != 0) extended.insert(s);
    EXPECT_EQ(characters, (std::set<int>{KEY_CTRL_G, KEY_CTRL_J, KEY_CTRL_K, KEY_CTRL_P, 'p', KEY_CTRL_Q, KEY_CTRL_S,
                                         KEY_CTRL_X}));
    EXPECT_EQ(extended, (std::set<int>{KEY_ALT_M >> 8}));
    // ... and every other letter and function key, plain, with Shift, Ctrl
    // or Alt, reaches the program as a key.
    reached.clear();
    const SDL_Keymod mods[] = {SDL_KMOD_NONE, SDL_KMOD_LSHIFT, SDL_KMOD_LCTRL, SDL_KMOD_LALT};
    for (SDL_Keymod mod : mods) {
        for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; ++s) {
            const char letter = static_cast<char>('a' + (s - SDL_SCANCODE_A));
            const bool bound = (mod == SDL_KMOD_LCTRL && std::strchr("gjkmpqsx", letter) != nullptr) ||
                               (mod == SDL_KMOD_LALT && letter == 'm') || (mod == SDL_KMOD_NONE && letter == 'p');
            if (bound) continue;
            EXPECT_NE(read_key_after(&t, static_cast<SDL_Scancode>(s), mod), 0) << letter << " with modifier " << mod;
        }
        for (int s = SDL_SCANCODE_F1; s <= SDL_SCANCODE_F12; ++s) {
            if (s == SDL_SCANCODE_F10 || (s == SDL_SCANCODE_F12 && mod != SDL_KMOD_NONE && mod != SDL_KMOD_LSHIFT))
                continue; // host shortcuts (music source, screenshot) and keys without a code
            if (s == SDL_SCANCODE_F11 && mod != SDL_KMOD_NONE && mod != SDL_KMOD_LSHIFT) continue;
            EXPECT_NE(read_key_after(&t, static_cast<SDL_Scancode>(s), mod), 0) << "F key " << s << " modifier " << mod;
        }
    }
    EXPECT_TRUE(reached.empty()) << reached.size() << " other keys reached a routine";
}

// --- the timer held while a hot key's dialog is open -------------------------

TEST_F(HotKeyTest, PauseHoldsTheTimerAndTheInputModeUntilAKey)
{
    startup_register_hot_keys();
    const uint64_t start = clock_milliseconds();
    kbormouse = 1;
    scripted_key_tap(start + 10, SDL_SCANCODE_P, SDL_KMOD_LCTRL);
    bool held = false;
    uint32_t counter_at_pause = 0;
    at(start + 100, [&] {
        held = sdl3_timer_callbacks_suspended() != 0;
        counter_at_pause = dos_timer.game_counter;
    });
    uint32_t counter_later = 0;
    at(start + 600, [&] { counter_later = dos_timer.game_counter; });
    uint8_t device_after = 0;
    at(start + 750, [&] { device_after = kbormouse; });
    scripted_key_tap(start + 700, SDL_SCANCODE_SPACE);
    uint16_t key = 0;
    while (key == 0 && clock_milliseconds() < start + 2000) key = input_checking(static_cast<uint16_t>(timer_get_delta_alt()));
    pump_to(start + 800);
    EXPECT_TRUE(held) << "the timer callbacks are held while paused";
    EXPECT_EQ(counter_later, counter_at_pause) << "the game clock stands still";
    EXPECT_EQ(sdl3_timer_callbacks_suspended(), 0);
    EXPECT_EQ(input_mode_stack_depth, 0);
    EXPECT_EQ(device_after, 1) << "the input mode is put back";
    EXPECT_GT(dos_timer.game_counter, counter_later) << "and runs again";
}

// A hot key held down acts once: P held pauses, and its auto-repeats neither
// end the pause nor open it again; the pause waits for a key of its own.
TEST_F(HotKeyTest, PauseHeldDownPausesOnceUntilAKeyOfItsOwn)
{
    startup_register_hot_keys();
    const uint64_t start = clock_milliseconds();
    constexpr int REPEATS = 5;
    const uint64_t let_go = scripted_key_held(start + 10, SDL_SCANCODE_P, REPEATS);
    // Just after each auto-repeat, and after the key is let go.
    std::vector<uint8_t> paused(REPEATS + 1, 0);
    for (int r = 0; r < REPEATS; ++r)
        at(start + 510 + 33 * r + 15, [&paused, r] { paused[r] = sdl3_timer_callbacks_suspended() != 0; });
    at(let_go + 100, [&paused] { paused[REPEATS] = sdl3_timer_callbacks_suspended() != 0; });
    scripted_key_tap(let_go + 300, SDL_SCANCODE_SPACE);
    uint16_t key = 0;
    while (key == 0 && clock_milliseconds() < let_go + 1000)
        key = input_checking(static_cast<uint16_t>(timer_get_delta_alt()));
    pump_to(let_go + 400);
    for (int r = 0; r <= REPEATS; ++r)
        EXPECT_EQ(paused[r], 1) << (r < REPEATS ? "after auto-repeat " + std::to_string(r + 1) : "after the key is let go");
    EXPECT_EQ(sdl3_timer_callbacks_suspended(), 0) << "a press of its own ends the pause";
}

// --- the graphics menu ------------------------------------------------------

// The screen rows of the choices of a centred menu text, as laid out by the
// dialog rules ("]" a line, "}" 4 pixels or 3 inside a choice).
std::vector<int16_t> choice_rows(const char* text, int16_t y)
{
    std::vector<int16_t> rows;
    int16_t offset = 1;
    bool in_choice = false;
    const int16_t line = static_cast<int16_t>(font_glyph_height + 2);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '[') {
            in_choice = true;
            rows.push_back(static_cast<int16_t>(y + offset));
        } else if (*p == ']') {
            offset = static_cast<int16_t>(offset + line);
        } else if (*p == '}') {
            offset = static_cast<int16_t>(offset + (in_choice ? 3 : 4));
        }
    }
    return rows;
}

struct graphics_case {
    const char* name;
    std::vector<SDL_Scancode> keys; // 100 ms apart from 100 ms on
    uint8_t detail;
    uint16_t slow_video;
    uint16_t rate;
    bool rate_message;
};

void PrintTo(const graphics_case& c, std::ostream* out) { *out << c.name; }

class GraphicsMenu : public HotKeyTest, public ::testing::WithParamInterface<graphics_case> {};

TEST_P(GraphicsMenu, SettingsAndTheRateMessage)
{
    const graphics_case& c = GetParam();
    detail_level = 2;
    slow_video_mgmt = 0;
    configured_frame_rate = 20;
    sprite_select_screen();
    sprite_clear_target(7);
    const std::vector<uint8_t> before = screen_now();
    const uint64_t start = clock_milliseconds();
    uint64_t t = start + 100;
    for (SDL_Scancode k : c.keys) {
        scripted_key_tap(t, k);
        t += 100;
    }
    // After the last key (Esc or "Done"): 150 ms later the screen shows
    // "mrs" or the screen as it was; 300 ms later a key dismisses "mrs".
    std::vector<uint8_t> after_leaving;
    capture(t + 50, &after_leaving);
    const uint64_t dismiss = t + 300;
    scripted_key_tap(dismiss, SDL_SCANCODE_SPACE);
    show_graphic_levels_menu();
    const uint64_t returned = clock_milliseconds();
    pump_to(dismiss + 10);
    EXPECT_EQ(detail_level, c.detail);
    EXPECT_EQ(slow_video_mgmt, c.slow_video);
    EXPECT_EQ(configured_frame_rate, c.rate);
    ASSERT_FALSE(after_leaving.empty());
    if (c.rate_message) {
        EXPECT_GE(returned, dismiss) << "\"mrs\" waits for a key";
        int16_t x, y;
        centred_box(dialog_text("mrs"), &x, &y);
        EXPECT_EQ(after_leaving[(y - 4) * 320 + x + 4], dialog_border_color) << "the frame of \"mrs\"";
        int lit = 0;
        for (int col = x + 8; col < x + 8 + font_text_width(dialog_text("mrs")); ++col)
            for (int row = y + 1; row < y + 9; ++row) lit += after_leaving[row * 320 + col] == dialog_fnt_colour;
        EXPECT_GT(lit, 20) << "its text";
    } else {
        EXPECT_LT(returned, dismiss) << "nothing waits for a key";
        EXPECT_EQ(after_leaving, before) << "nothing is shown and the screen is as it was";
    }
    EXPECT_EQ(screen_now(), before);
    EXPECT_EQ(sdl3_timer_callbacks_suspended(), 0);
    EXPECT_EQ(input_mode_stack_depth, 0);
}

// The choices: 0..4 detail, 5 whole screen, 6 changed areas, 7 10 ticks, 8 20
// ticks, 9 done; the menu comes back with the last choice selected.
const graphics_case graphics_cases[] = {
    {"ten ticks then Esc: mrs", {SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE},
     2, 0, 10, true},
    {"ten ticks and back to twenty: nothing",
     {SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
      SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN},
     2, 0, 20, false},
    {"detail 4 and changed areas, Done",
     {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN,
      SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
      SDL_SCANCODE_RETURN},
     4, 1, 20, false},
    {"Esc at once", {SDL_SCANCODE_ESCAPE}, 2, 0, 20, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, GraphicsMenu, ::testing::ValuesIn(graphics_cases),
                         [](const ::testing::TestParamInfo<graphics_case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(HotKeyTest, TheGraphicsMenuMarksTheSettingsInForce)
{
    struct row {
        uint8_t detail;
        uint16_t slow_video;
        uint16_t rate;
        std::vector<int> marked;
    };
    const row rows[] = {
        {0, 0, 20, {0, 5, 8}},
        {3, 1, 10, {3, 6, 7}},
        {4, 1, 15, {4, 6}}, // a rate of neither kind marks neither
    };
    const char* text = dialog_text("mrl");
    ASSERT_NE(text, nullptr);
    for (const row& r : rows) {
        // The box is laid out on the text as shown, its marks in it (a mark
        // can be wider than the space it stands for).
        std::string marked_text = text;
        int choice = 0;
        for (size_t k = 0; k + 1 < marked_text.size(); ++k)
            if (marked_text[k] == '[') {
                if (std::find(r.marked.begin(), r.marked.end(), choice) != r.marked.end()) marked_text[k + 1] = '*';
                ++choice;
            }
        int16_t x, y;
        centred_box(marked_text.c_str(), &x, &y);
        const std::vector<int16_t> rows_y = choice_rows(text, y);
        ASSERT_EQ(rows_y.size(), 10u);
        detail_level = r.detail;
        slow_video_mgmt = r.slow_video;
        configured_frame_rate = r.rate;
        const uint64_t start = clock_milliseconds();
        std::vector<uint8_t> shown;
        capture(start + 100, &shown);
        scripted_key_tap(start + 200, SDL_SCANCODE_ESCAPE);
        show_graphic_levels_menu();
        ASSERT_FALSE(shown.empty());
        // The mark is the first character of the choice, where a space stands
        // otherwise; the first choice is selected, its colours swapped.
        const int cell = font_text_width(" ");
        for (int i = 0; i < GRAPHICS_MENU_MARKED_CHOICES; ++i) {
            const uint8_t ink = i == 0 ? static_cast<uint8_t>(dialog_background_color)
                                       : static_cast<uint8_t>(dialog_fnt_colour);
            const bool marked = std::find(r.marked.begin(), r.marked.end(), i) != r.marked.end();
            int lit = 0;
            for (int row = rows_y[static_cast<size_t>(i)]; row < rows_y[static_cast<size_t>(i)] + 8; ++row)
                for (int col = x + 8; col < x + 8 + cell; ++col) lit += shown[row * 320 + col] == ink;
            EXPECT_EQ(lit > 0, marked) << "choice " << i << " detail " << int(r.detail);
        }
        pump_actions.clear();
    }
}

// --- the joystick calibration -------------------------------------------------

struct calibration_case {
    const char* name;
    std::vector<int> directions; // held 100 ms each, from the centre
    bool ends_with_button;       // else a key
    bool stays_on;
};

void PrintTo(const calibration_case& c, std::ostream* out) { *out << c.name; }

class JoystickCalibration : public HotKeyTest, public ::testing::WithParamInterface<calibration_case> {
protected:
    SDL_Joystick* attach_stick()
    {
        EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 2;
        desc.nbuttons = 2;
        desc.name = "test stick";
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        sdl3_platform_pump();
        return SDL_OpenJoystick(id);
    }
};

TEST_P(JoystickCalibration, AllNineDirectionsKeepTheJoystick)
{
    const calibration_case& c = GetParam();
    SDL_Joystick* stick = attach_stick();
    ASSERT_NE(stick, nullptr);
    mouse_driving_enabled = 1;
    sprite_select_screen();
    sprite_clear_target(7);
    const std::vector<uint8_t> before = screen_now();
    const uint64_t start = clock_milliseconds();
    uint64_t t = start + 100;
    std::vector<std::pair<int, std::vector<uint8_t>>> grids; // direction, the screen 50 ms later
    grids.reserve(c.directions.size());
    for (int d : c.directions) {
        at(t, [stick, d] {
            SDL_SetJoystickVirtualAxis(stick, 0, kit_stick_axes[d][0]);
            SDL_SetJoystickVirtualAxis(stick, 1, kit_stick_axes[d][1]);
        });
        grids.push_back({d, {}});
        capture(t + 50, &grids.back().second);
        t += 100;
    }
    if (c.ends_with_button) at(t, [stick] { SDL_SetJoystickVirtualButton(stick, 0, true); });
    else scripted_key_tap(t, SDL_SCANCODE_SPACE);
    std::vector<uint8_t> after_end;
    capture(t + 100, &after_end);
    const uint64_t dismiss = t + 300;
    scripted_key_tap(dismiss, SDL_SCANCODE_RETURN);
    calibrate_joystick_driving();
    const uint64_t returned = clock_milliseconds();
    pump_to(dismiss + 10);

    EXPECT_EQ(dos_joystick_is_enabled(), c.stays_on ? 1 : 0);
    EXPECT_EQ(mouse_driving_enabled, 0);
    EXPECT_EQ(sdl3_timer_callbacks_suspended(), 0);
    EXPECT_EQ(input_mode_stack_depth, 0);
    // The grid as the stick moved: the box of the direction filled, the
    // other eight empty. The markers come from the "joy" dialog itself.
    int16_t m[2 * JOYSTICK_GRID_MARKERS];
    sprite_select_screen();
    ASSERT_EQ(show_dialog(DIALOG_FIELDS, 0, dialog_text("joy"), DIALOG_CENTRED, DIALOG_CENTRED, 4, m, 14, 0), 7);
    const int16_t columns[3] = {m[0], m[2], m[4]};
    const int16_t rows[3] = {m[3], m[9], m[11]};
    const int16_t box_w = static_cast<int16_t>(m[2] - 8 - m[0]);
    const int16_t box_h = static_cast<int16_t>(m[9] - 8 - m[1]);
    ASSERT_GT(box_w, 4);
    ASSERT_GT(box_h, 4);
    for (const auto& [d, shown] : grids) {
        ASSERT_FALSE(shown.empty());
        for (int box = 0; box < JOYSTICK_DIRECTIONS; ++box) {
            const int cx = columns[kit_stick_box_column[box]] + box_w / 2;
            const int cy = rows[kit_stick_box_row[box]] + box_h / 2;
            EXPECT_EQ(shown[cy * 320 + cx], box == d ? dialog_fnt_colour : dialog_background_color)
                << "stick " << d << ", box " << box;
        }
        // The grid lines between the boxes.
        EXPECT_EQ(shown[(m[9] - 4) * 320 + m[0] + 2], dialog_border_color);
        EXPECT_EQ(shown[(m[3] + 2) * 320 + m[2] - 4], dialog_border_color);
    }
    if (c.stays_on) {
        EXPECT_LT(returned, dismiss) << "no message";
        EXPECT_EQ(after_end, before) << "the screen under the dialog is back";
    } else {
        EXPECT_GE(returned, dismiss) << "\"jox\" waits for a key";
        int16_t x, y;
        centred_box(dialog_text("jox"), &x, &y);
        EXPECT_EQ(after_end[(y - 4) * 320 + x + 4], dialog_border_color) << "the frame of \"jox\"";
    }
    SDL_CloseJoystick(stick);
}

// Waiting for the stick, the calibration wakes once per real-time tick (the
// game's timer stands still while it is open), not once per millisecond.
TEST_F(JoystickCalibration, TheWaitForTheStickWakesOncePerTick)
{
    SDL_Joystick* stick = attach_stick();
    ASSERT_NE(stick, nullptr);
    pump_watch::install();
    const uint64_t from = clock_milliseconds() + 500;
    const uint64_t to = from + 1000;
    scripted_key_tap(to + 100, SDL_SCANCODE_SPACE); // ends the wait: no joystick
    scripted_key_tap(to + 300, SDL_SCANCODE_RETURN); // and "jox" goes
    calibrate_joystick_driving();
    EXPECT_GE(clock_milliseconds(), to + 300);
    EXPECT_GE(pump_watch::wakes_in(from, to), 99) << "every tick is seen";
    EXPECT_LE(pump_watch::wakes_in(from, to), 101) << "wakes in a second without input";
    EXPECT_EQ(dos_joystick_is_enabled(), 0);
    SDL_CloseJoystick(stick);
}

const calibration_case calibration_cases[] = {
    {"all nine then a button", {0, 1, 2, 3, 4, 5, 6, 7, 8, 0}, true, true},
    {"all nine then a key", {0, 8, 7, 6, 5, 4, 3, 2, 1}, false, true},
    {"a button before down-left", {0, 1, 2, 3, 4, 5, 7, 8}, true, false},
    {"a key before up", {0, 2, 3, 4, 5, 6, 7, 8}, false, false},
    {"a button at once", {0}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, JoystickCalibration, ::testing::ValuesIn(calibration_cases),
                         [](const ::testing::TestParamInfo<calibration_case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(HotKeyTest, ACalibrationTextWithoutSevenMarkersSwitchesTheJoystickOff)
{
    for (const char* text : {"Stick]@ @ @]@ @ @]", "No grid]"}) {
        const std::vector<uint8_t> image = build_resource_file({{"ejoy", text_entry(text)}});
        uint8_t* file = mmgr_alloc_resbytes("joyonly", static_cast<int32_t>(image.size()));
        std::copy(image.begin(), image.end(), file);
        uint8_t* main_file = mainresptr;
        mainresptr = file;
        dos_joystick_set_enabled(1);
        mouse_driving_enabled = 1;
        sprite_select_screen();
        sprite_clear_target(7);
        const std::vector<uint8_t> before = screen_now();
        calibrate_joystick_driving(); // waits for nothing
        EXPECT_EQ(dos_joystick_is_enabled(), 0) << text;
        EXPECT_EQ(mouse_driving_enabled, 0) << text;
        EXPECT_EQ(screen_now(), before) << text << ": the box is taken away";
        EXPECT_EQ(input_mode_stack_depth, 0);
        mainresptr = main_file;
        mmgr_free(file);
    }
}

// --- the exit question ------------------------------------------------------

TEST_F(HotKeyTest, TheExitQuestionsSecondChoiceEndsWithStatusZero)
{
    const uint64_t start = clock_milliseconds();
    scripted_key_tap(start + 100, SDL_SCANCODE_DOWN);
    scripted_key_tap(start + 200, SDL_SCANCODE_RETURN);
    EXPECT_EXIT(show_exit_to_dos_dialog(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HotKeyTest, TheExitQuestionsFirstChoiceOrEscGoesOn)
{
    for (SDL_Scancode answer : {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_N}) {
        sprite_select_screen();
        sprite_clear_target(7);
        const std::vector<uint8_t> before = screen_now();
        scripted_key_tap(clock_milliseconds() + 100, answer);
        show_exit_to_dos_dialog();
        EXPECT_EQ(screen_now(), before);
        EXPECT_EQ(sdl3_timer_callbacks_suspended(), 0);
    }
}

} // namespace
