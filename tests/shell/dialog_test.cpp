// SPDX-License-Identifier: GPL-2.0-or-later
// Dialog boxes: layout from markup as pixel positions (line breaks, the short
// break, a lost last line, field markers), the choice menu driven by keys and
// the mouse, the saved background, the waiting box cleared before a message
// or a question, and the file and save dialogs on a small temporary
// directory.
#include "shell/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/dialog_screen.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "platform/platform_hooks.h"
#include "render/raster_2d.h"
#include "shell/file_dialog.h"

namespace {

class DialogTest : public ShellInputTest {
protected:
    static void fill_screen(uint8_t colour)
    {
        sprite_select_screen();
        sprite_clear_target(colour);
    }
};

TEST_F(DialogTest, LayoutFromMarkup)
{
    fill_screen(7);
    // Lines of 16, 16 and 24 pixels: width (32 + 24) & ~7 = 56; height 10 + 4 + 10.
    EXPECT_EQ(show_dialog(DIALOG_SHOW, 0, "Ab]Cd}Efg]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), 0);
    // x = ((320 - 56) / 2) & ~7 = 128, y = (200 - 24) / 2 = 88; cleared from
    // (128, 80) to (183, 119), the outline from (132, 84) to (180, 116).
    EXPECT_EQ(screen_pixel(127, 100), 7);
    EXPECT_EQ(screen_pixel(128, 80), 0);
    EXPECT_EQ(screen_pixel(183, 119), 0);
    EXPECT_EQ(screen_pixel(184, 100), 7);
    EXPECT_EQ(screen_pixel(128, 120), 7);
    EXPECT_EQ(screen_pixel(132, 84), 4);
    EXPECT_EQ(screen_pixel(180, 116), 4);
    EXPECT_EQ(screen_pixel(133, 85), 0);
    // Texts at x + 8, y + 1, then 10 and 4 lower.
    EXPECT_EQ(screen_pixel(136, 89), 15);
    EXPECT_EQ(screen_pixel(151, 96), 15);
    EXPECT_EQ(screen_pixel(152, 89), 0);
    EXPECT_EQ(screen_pixel(136, 99), 15);
    EXPECT_EQ(screen_pixel(136, 103), 15);
    EXPECT_EQ(screen_pixel(159, 110), 15);

    // A text that does not end with "]" loses its last line.
    fill_screen(7);
    show_dialog(DIALOG_SHOW, 0, "Ab]Lost", 0, 50, 4, nullptr, 0, 0);
    EXPECT_EQ(screen_pixel(8, 51), 15);
    EXPECT_EQ(screen_pixel(8, 61), 0);  // inside the box: nothing drawn
    EXPECT_EQ(screen_pixel(8, 69), 7);  // the box ends at y + 10 + 8

    // Field markers: their positions, reported in type 3, shown as spaces.
    int16_t values[6] = {-9, -9, -9, -9, -9, -9};
    EXPECT_EQ(show_dialog(DIALOG_FIELDS, 0, "Name @]}@x]", 16, 40, 4, values, 4, 0), 2);
    EXPECT_EQ(values[0], 16 + 8 + 40);
    EXPECT_EQ(values[1], 40 + 1);
    EXPECT_EQ(values[2], 16 + 8);
    EXPECT_EQ(values[3], 40 + 1 + 10 + 4);
    EXPECT_EQ(values[4], -9); // beyond the capacity: not written
    EXPECT_EQ(screen_pixel(16 + 8 + 40, 41), 0);
    EXPECT_EQ(show_dialog(DIALOG_FIELDS, 0, "@@@]", 16, 40, 4, values, 4, 0), 3);
    EXPECT_EQ(values[4], -9);
}

TEST_F(DialogTest, ChoiceMenuKeys)
{
    const char* three = "Q]][Alpha][Beta][Gamma]";
    const int16_t disabled[3] = {0, 0, 1};
    const struct {
        std::vector<SDL_Scancode> keys;
        const int16_t* flags;
        int16_t initial;
        int16_t result;
    } cases[] = {
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, nullptr, 0, 2},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_SPACE}, nullptr, 0, 2},           // wraps to the last
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, nullptr, 2, 0},       // wraps to the first
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, disabled, 0, 0}, // skips the disabled one
        {{SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, disabled, 0, 1},
        {{SDL_SCANCODE_A, SDL_SCANCODE_ESCAPE}, nullptr, 0, -1},          // no hot letters with three choices
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        uint64_t t = SHELL_KIT_START_MS + 50;
        for (SDL_Scancode s : c.keys) {
            scripted_key_tap(t, s);
            t += 10;
        }
        int16_t flags[3] = {0, 0, 0};
        if (c.flags != nullptr) std::memcpy(flags, c.flags, sizeof flags);
        EXPECT_EQ(show_dialog(DIALOG_MENU, 1, three, DIALOG_CENTRED, DIALOG_CENTRED, 4, flags, 3, c.initial), c.result);
    }
}

TEST_F(DialogTest, TwoChoicesAnswerToTheirFirstLetter)
{
    const struct {
        SDL_Scancode key;
        SDL_Keymod mod;
        int16_t result;
    } cases[] = {
        {SDL_SCANCODE_N, SDL_KMOD_NONE, 1},
        {SDL_SCANCODE_Y, SDL_KMOD_LSHIFT, 0},
        {SDL_SCANCODE_N, SDL_KMOD_LSHIFT, 1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        scripted_key_tap(SHELL_KIT_START_MS + 50, c.key, c.mod);
        EXPECT_EQ(show_dialog(DIALOG_MENU, 1, "Go?]][ Yes][No]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), c.result);
    }
}

// The dialogs that a held key ends below: a choice menu with the choice at
// `selected` marked, and the file list of the tracks.
int16_t choice_menu(int16_t selected)
{
    return show_dialog(DIALOG_MENU, 1, "Q]][Alpha][Beta][Gamma]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, selected);
}

int16_t file_list()
{
    static char directory[FILE_DIALOG_DIRECTORY_BYTES];
    static char name[13];
    return do_fileselect_dialog(directory, name, sizeof name, ".trk", "Tracks");
}

// A key held on to end a dialog (the keyboard's auto-repeat) ends it at its
// press, not when it is let go, and ends only that one: the question that
// follows at once waits for a key of its own (N), not taking a repeat as its
// answer.
TEST_F(DialogTest, AHeldKeyEndsOneDialog)
{
    struct held_case {
        const char* what;
        SDL_Scancode key;
        int16_t (*first)(); // the dialog the key ends -> its result
        int16_t result;
    };
    const held_case cases[] = {
        {"a question by its letter", SDL_SCANCODE_Y,
         [] { return show_dialog(DIALOG_MENU, 1, "Go?]][ Yes][No]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0); }, 0},
        {"a choice menu by Esc", SDL_SCANCODE_ESCAPE, [] { return choice_menu(0); }, -1},
        {"a choice menu by Enter", SDL_SCANCODE_RETURN, [] { return choice_menu(1); }, 1},
        {"a choice menu by Space", SDL_SCANCODE_SPACE, [] { return choice_menu(2); }, 2},
        {"a message by Esc", SDL_SCANCODE_ESCAPE,
         [] { return show_dialog(DIALOG_MESSAGE, 1, "Note]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0); }, 0},
        {"the save dialog's name by Esc", SDL_SCANCODE_ESCAPE,
         [] {
             static char directory[FILE_DIALOG_DIRECTORY_BYTES];
             static char name[FILE_DIALOG_NAME_CHARS + 1];
             return do_savefile_dialog(directory, name, "Save");
         },
         0},
        {"the file list by Esc", SDL_SCANCODE_ESCAPE, file_list, 0},
        {"the file list by Enter", SDL_SCANCODE_RETURN, file_list, 1},
        {"the file list by Space", SDL_SCANCODE_SPACE, file_list, 1},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_text("aa.trk", "x");
        // Down, three repeats, up; then N.
        const uint64_t up = scripted_key_held(SHELL_KIT_START_MS + 50, c.key);
        scripted_key_tap(up + 100, SDL_SCANCODE_N);
        EXPECT_EQ(c.first(), c.result);
        EXPECT_LT(clock_milliseconds(), up) << "ended at the press";
        EXPECT_EQ(show_dialog(DIALOG_MENU, 1, "Go?]][ Yes][No]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), 1);
    }
}

// A key pressed, let go and pressed again at once (in one pump) is two
// presses: the first (Down) ends the file list's directory field, and the
// second, held on, goes down the list with its auto-repeats.
TEST_F(DialogTest, AKeyPressedAgainAtOnceIsAPressOfItsOwn)
{
    for (const char* n : {"aa.trk", "bb.trk", "cc.trk", "dd.trk", "ee.trk"}) write_text(n, "x");
    const uint64_t t = SHELL_KIT_START_MS + 50;
    scripted_key_tap(t, SDL_SCANCODE_UP); // from the first name to the directory field
    scripted_key(t + 50, SDL_SCANCODE_DOWN, SDL_KMOD_NONE, true);
    scripted_key(t + 50, SDL_SCANCODE_DOWN, SDL_KMOD_NONE, false);
    scripted_key_tap(scripted_key_held(t + 50, SDL_SCANCODE_DOWN) + 50, SDL_SCANCODE_RETURN);
    char directory[FILE_DIALOG_DIRECTORY_BYTES] = "";
    char name[13] = "";
    EXPECT_EQ(do_fileselect_dialog(directory, name, sizeof name, ".trk", "Tracks"), 1);
    EXPECT_STREQ(name, "ee") << "the second press and its three repeats";
}

TEST_F(DialogTest, MouseOverAStackedChoiceAndTheSavedBackground)
{
    fill_screen(7);
    // Width (48 + 24) & ~7 = 72, height 50: x = 120, y = 75. Choice 1 starts
    // at (128, 106); stacked choices are clickable over the whole text area
    // (to x 184), past the end of " Beta" (x 167).
    scripted_mouse_motion(SHELL_KIT_START_MS + 30, shell_kit_window_x(180), shell_kit_window_y(108));
    scripted_key_tap(SHELL_KIT_START_MS + 60, SDL_SCANCODE_RETURN);
    EXPECT_EQ(show_dialog(DIALOG_MENU, 1, "Q]][Alpha][Beta][Gamma]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), 1);
    for (int16_t y = 60; y < 140; y += 3)
        for (int16_t x = 100; x < 220; x += 5) ASSERT_EQ(screen_pixel(x, y), 7) << x << "," << y;
    // A message box: Esc gives 0, any other key 1.
    scripted_key_tap(SHELL_KIT_START_MS + 100, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(show_dialog(DIALOG_MESSAGE, 1, "Hi]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), 0);
    scripted_key_tap(SHELL_KIT_START_MS + 200, SDL_SCANCODE_K);
    EXPECT_EQ(show_dialog(DIALOG_MESSAGE, 1, "Hi]", DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0), 1);
}

// The screen in vertical stripes of colours from `first`, and with the
// high-resolution mode on, cells of their own (sub-pixels unlike the byte)
// in rows 120..199.
void draw_stripes(uint8_t first)
{
    sprite_select_screen();
    for (int16_t x = 0; x < 320; ++x) sprite_fill_rect(x, 0, 1, 200, static_cast<uint8_t>(first + (x & 15)));
    if (hires_enabled() == 0) return;
    const uint8_t* page = sprite_page(screen_sprite);
    hires_surface* s = hires_surface_find(page);
    if (s == nullptr) s = hires_surface_create(page);
    for (uint32_t k = 120 * 320; k < 200 * 320; ++k) {
        hires_promote(s, k);
        uint8_t* cell = hires_cell(s, k);
        for (int32_t i = 0; i < hires.render_cell_pixels; ++i) cell[i] = static_cast<uint8_t>(k + i);
    }
    hires_generation_bump();
}

std::vector<uint8_t> high_resolution_picture()
{
    int32_t width = 0, height = 0;
    const uint8_t* picture = hires_framebuffer(video_vga_page(), &width, &height);
    return std::vector<uint8_t>(picture, picture + static_cast<size_t>(width) * static_cast<size_t>(height));
}

// Pixels (or high-resolution sub-pixels) of the waiting box's area, beside
// the box of `text`, that differ from the pictures expected.
struct waiting_box_look {
    static inline const char* text = nullptr;
    static inline int16_t wait_y = 0;
    static inline std::vector<uint8_t> expected, expected_high;
    static inline int changed = -1, changed_high = -1;
    static inline void (*script_step)() = nullptr;
    static void step()
    {
        script_step();
        if (changed >= 0 || !dialog_box_on_screen(text, DIALOG_CENTRED, 4)) return;
        const dialog_box_area area = dialog_box_area_of(dialog_text("wai"), wait_y);
        const dialog_box_area beside = dialog_box_area_of(text, DIALOG_CENTRED);
        changed = dialog_area_changes(video_vga_page(), expected.data(), area, beside);
        const std::vector<uint8_t> high = high_resolution_picture();
        if (high.size() != expected_high.size()) return;
        const int scale = hires_enabled() != 0 ? hires_render_scale() : 1;
        changed_high = 0;
        for (int y = area.top * scale; y < area.bottom * scale; ++y)
            for (int x = area.left * scale; x < area.right * scale; ++x) {
                const size_t at = static_cast<size_t>(y) * 320 * scale + x;
                changed_high += !beside.holds(x / scale, y / scale) && high[at] != expected_high[at];
            }
    }
};

// A message or a question waits for the player: the waiting box still on the
// screen goes first, the screen under it put back (its high-resolution
// picture too); a screen drawn anew since the box is left as it is.
TEST_F(DialogTest, TheWaitingBoxLeavesBeforeAMessageOrAQuestion)
{
    const struct {
        const char* what;
        int16_t type;
        const char* text;
        bool drawn_anew;
        bool high_resolution;
    } cases[] = {
        {"a message", DIALOG_MESSAGE, "Hi]", false, false},
        {"a question", DIALOG_MENU, "Q]][Yes][No]", false, false},
        {"a message on a screen drawn anew", DIALOG_MESSAGE, "Hi]", true, false},
        {"a message, high resolution", DIALOG_MESSAGE, "Hi]", false, true},
        {"a question, high resolution", DIALOG_MENU, "Q]][Yes][No]", false, true},
        {"a message on a screen drawn anew, high resolution", DIALOG_MESSAGE, "Hi]", true, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.high_resolution) {
            hires_reset();
            hires_install_hooks();
            hires_set_enabled(1);
        }
        draw_stripes(16);
        waiting_box_look::expected = screen_now();
        waiting_box_look::expected_high = high_resolution_picture();
        waitflag = 150;
        show_waiting();
        ASSERT_TRUE(dialog_box_on_screen(dialog_text("wai"), 150, 4)) << c.what;
        if (c.drawn_anew) {
            draw_stripes(64);
            waiting_box_look::expected = screen_now();
            waiting_box_look::expected_high = high_resolution_picture();
        }
        waiting_box_look::text = c.text;
        waiting_box_look::wait_y = 150;
        waiting_box_look::changed = waiting_box_look::changed_high = -1;
        waiting_box_look::script_step = platform_hooks.input_script_step;
        platform_hooks.input_script_step = waiting_box_look::step;
        scripted_key_tap(SHELL_KIT_START_MS + 100, SDL_SCANCODE_RETURN);
        show_dialog(c.type, 1, c.text, DIALOG_CENTRED, DIALOG_CENTRED, 4, nullptr, 0, 0);
        platform_hooks.input_script_step = waiting_box_look::script_step;
        EXPECT_EQ(waiting_box_look::changed, 0) << c.what;
        EXPECT_EQ(waiting_box_look::changed_high, 0) << c.what;
        if (c.high_resolution) hires_reset();
    }
}

TEST_F(DialogTest, XorOutline)
{
    fill_screen(1);
    sprite_xor_rect_outline(10, 20, 14, 23, 3);
    EXPECT_EQ(screen_pixel(10, 20), 2);
    EXPECT_EQ(screen_pixel(14, 20), 2);
    EXPECT_EQ(screen_pixel(12, 23), 2);
    EXPECT_EQ(screen_pixel(10, 22), 2);
    EXPECT_EQ(screen_pixel(14, 21), 2);
    EXPECT_EQ(screen_pixel(12, 21), 1);
    EXPECT_EQ(screen_pixel(15, 20), 1);
}

TEST_F(DialogTest, FileListIsSortedCappedAndLeavesOutNamesWithASecondDot)
{
    write_text("bb.trk", "x");
    write_text("ab.trk", "x");
    write_text("c.d.trk", "x");
    write_text("z.rpl", "x");
    file_dialog_list("", ".trk");
    ASSERT_EQ(file_dialog_name_count, 2);
    EXPECT_STREQ(file_dialog_names[0], "ab");
    EXPECT_STREQ(file_dialog_names[1], "bb");
    for (int i = 0; i < 140; ++i) write_text("f" + std::to_string(i) + ".trk", "x");
    file_dialog_list("", ".trk");
    EXPECT_EQ(file_dialog_name_count, FILE_DIALOG_MAX_NAMES);
    for (int i = 1; i < file_dialog_name_count; ++i) EXPECT_LT(std::strcmp(file_dialog_names[i - 1], file_dialog_names[i]), 0);
}

TEST_F(DialogTest, FileSelectByKeys)
{
    for (const char* n : {"cc.trk", "ab.trk", "bb.trk", "bz.trk"}) write_text(n, "x");
    const struct {
        std::vector<SDL_Scancode> keys;
        int16_t result;
        const char* name;
    } cases[] = {
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, 1, "bb"},
        {{SDL_SCANCODE_C, SDL_SCANCODE_Q, SDL_SCANCODE_SPACE}, 1, "cc"}, // no name with q: stays
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, 1, "cc"},
        {{SDL_SCANCODE_ESCAPE}, 0, ""},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE}, 0, ""}, // Up on the first name: the directory field, Esc closes
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        for (const char* n : {"cc.trk", "ab.trk", "bb.trk", "bz.trk"}) write_text(n, "x");
        uint64_t t = SHELL_KIT_START_MS + 50;
        for (SDL_Scancode s : c.keys) {
            scripted_key_tap(t, s);
            t += 10;
        }
        char directory[FILE_DIALOG_DIRECTORY_BYTES] = "";
        char name[13] = "";
        g_is_busy = 0;
        EXPECT_EQ(do_fileselect_dialog(directory, name, sizeof name, ".trk", "Tracks"), c.result);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(g_is_busy, 0);
    }
}

TEST_F(DialogTest, SaveDialogNames)
{
    char directory[FILE_DIALOG_DIRECTORY_BYTES] = "";
    char name[FILE_DIALOG_NAME_CHARS + 1] = "old";
    uint64_t t = type_text(SHELL_KIT_START_MS + 50, "my car");
    scripted_key_tap(t, SDL_SCANCODE_RETURN);
    EXPECT_EQ(do_savefile_dialog(directory, name, "Save"), 1);
    EXPECT_STREQ(name, "my_car");

    const struct {
        const char* name;
        int safe;
    } names[] = {{"my_car", 1}, {"", 0}, {"..", 0}, {"a\\b", 0}, {"a:b", 0}, {"a b", 0}, {"a*", 0}, {"A1", 1}};
    for (const auto& n : names) EXPECT_EQ(file_dialog_name_is_safe(n.name), n.safe) << n.name;
}

// A name the save dialog refuses (a path character, a dot, two dots, no name
// at all) is said why in a message box over the dialog; a key closes it, the
// dialog is there again and the name is edited again.
TEST_F(DialogTest, ARefusedNameSaysWhyAndIsEditedAgain)
{
    const struct {
        const char* typed;
        const char* why; // the text id of the message
    } cases[] = {{"a/b", "fnc"}, {"c.d", "fnd"}, {"..", "fnd"}, {"", "fne"}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        char directory[FILE_DIALOG_DIRECTORY_BYTES] = "";
        char name[FILE_DIALOG_NAME_CHARS + 1] = "";
        const uint64_t t = type_text(SHELL_KIT_START_MS + 50, c.typed);
        scripted_key_tap(t, SDL_SCANCODE_RETURN);
        // The message waits for a key; then a good name.
        static bool message_shown, dialog_again, message_gone;
        message_shown = dialog_again = message_gone = false;
        static const char* why;
        why = dialog_text(c.why);
        ASSERT_NE(why, nullptr) << c.why;
        pump_actions_install();
        pump_action_at(t + 100, [] { message_shown = dialog_box_on_screen(why, DIALOG_CENTRED, dialog_border_color); });
        scripted_key_tap(t + 200, SDL_SCANCODE_SPACE);
        pump_action_at(t + 300, [] {
            message_gone = !dialog_box_on_screen(why, DIALOG_CENTRED, dialog_border_color);
            dialog_again = dialog_box_on_screen(dialog_text("sav"), DIALOG_CENTRED, dialog_border_color);
        });
        scripted_key_tap(type_text(t + 400, "ok"), SDL_SCANCODE_RETURN);
        EXPECT_EQ(do_savefile_dialog(directory, name, "Save"), 1) << c.typed;
        EXPECT_STREQ(name, "ok") << c.typed;
        EXPECT_TRUE(message_shown) << c.typed << ": the message " << c.why;
        EXPECT_TRUE(message_gone) << c.typed;
        EXPECT_TRUE(dialog_again) << c.typed;
    }
}

} // namespace
