// SPDX-License-Identifier: GPL-2.0-or-later
// The opponent menu on the sample data with scripted input on the virtual
// clock: the opponent's wrap rules, Esc taking the selected button, what
// "done" settles for the opponent's car, the opponent's car through the car
// menu (its portrait beside the turntable), "done" of either menu taken by a
// held key acting once, and the picture: the portrait, the description and
// the button labels ("Ghost" without an opponent).
#include "shell/opponent_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/dialog_screen.h"
#include "kit/menu_screen_kit.h"
#include "render/car_shapes.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/car_menu.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"

namespace {

using key_list = std::vector<SDL_Scancode>;
constexpr SDL_Scancode LEFT = SDL_SCANCODE_LEFT, RIGHT = SDL_SCANCODE_RIGHT, ENTER = SDL_SCANCODE_RETURN,
                       ESC = SDL_SCANCODE_ESCAPE, DOWN = SDL_SCANCODE_DOWN, UP = SDL_SCANCODE_UP,
                       SPACE = SDL_SCANCODE_SPACE;
constexpr int16_t MAIN_MENU_TRACKS = 3;

class OpponentMenuTest : public MenuScreenTest {
protected:
    // A menu's "done" taken by a key held down, then the screen that comes
    // after it: what that screen did with the key's auto-repeats ("":
    // nothing, it took only the taps that follow). The main menu is ended by
    // Right and Enter ("tracks") after the key is let go; the opponent menu by
    // Right and Enter ("done") twice, the first pair ending the car menu if it
    // came again.
    static std::string main_menu_after(uint64_t let_go)
    {
        scripted_key_tap(let_go + 300, RIGHT);
        scripted_key_tap(let_go + 400, ENTER);
        // A song plays already (the sound layer is not installed here).
        is_audioloaded = 1;
        const int16_t c = run_menu();
        const char* buttons[MAIN_MENU_BUTTONS] = {"\"drive\" (a race)", "\"car\"", "\"opponent\"", "\"tracks\"",
                                                  "\"options\""};
        if (c == MAIN_MENU_TRACKS) return "";
        if (c < 0 || c >= MAIN_MENU_BUTTONS) return "left the main menu for the title";
        return std::string("took the main menu's ") + buttons[c];
    }

    static std::string player_car_menu_then_main_menu(SDL_Scancode key)
    {
        const uint64_t up = scripted_key_held(MENU_KIT_SHOWN_MS, key);
        run_car_menu(gameconfig.player_car_id, &gameconfig.player_car_colour, &gameconfig.player_transmission, 0);
        return main_menu_after(up);
    }

    static std::string opponent_car_menu_then_opponent_menu(SDL_Scancode key)
    {
        gameconfig.opponent_number = 3;
        static int opened;
        static bool was_open;
        opened = 0;
        was_open = false;
        menu_kit_on_pump() = [] {
            opened += carresptr != nullptr && !was_open;
            was_open = carresptr != nullptr;
        };
        const uint64_t up = scripted_key_held(tap_keys({RIGHT, RIGHT, RIGHT, ENTER}) + 500, key);
        tap_keys({RIGHT, ENTER, RIGHT, ENTER}, up + 300);
        run_opponent_menu();
        if (opened == 1) return "";
        return "opened the car menu again from the opponent menu's \"car\" (" + std::to_string(opened) + " times in all)";
    }

    static std::string opponent_menu_then_main_menu(SDL_Scancode key)
    {
        const uint64_t up = scripted_key_held(tap_keys({LEFT}), key);
        run_opponent_menu();
        return main_menu_after(up);
    }
};

// Buttons: 0 previous, 1 next, 2 none, 3 car or ghost, 4 done; the selection
// starts at 0 and Left from it is "done".
TEST_F(OpponentMenuTest, PreviousNextAndNoneWrapAsTheyShould)
{
    const struct {
        uint8_t start;
        key_list keys;
        uint8_t opponent;
    } cases[] = {
        {0, {ENTER, LEFT, ENTER}, 6},            // previous from none
        {0, {RIGHT, ENTER, RIGHT, RIGHT, RIGHT, ENTER}, 1}, // next from none
        {1, {ENTER, LEFT, ENTER}, 6},            // previous from 1
        {4, {ENTER, ENTER, LEFT, ENTER}, 2},
        {6, {RIGHT, ENTER, RIGHT, RIGHT, RIGHT, ENTER}, 1},
        {5, {RIGHT, ENTER, ENTER, ENTER, LEFT, LEFT, ESC}, 2},
        {3, {RIGHT, RIGHT, ENTER, RIGHT, RIGHT, ENTER}, 0}, // none
        // Esc takes the selected button: "next" twice, then "done".
        {2, {RIGHT, ESC, ESC, RIGHT, RIGHT, RIGHT, ESC}, 4},
        {0, {LEFT, ESC}, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        gameconfig.opponent_number = c.start;
        tap_keys(c.keys);
        run_opponent_menu();
        EXPECT_EQ(gameconfig.opponent_number, c.opponent) << "from " << int{c.start} << ", " << c.keys.size() << " keys";
        EXPECT_EQ(opponent_menu_misc, nullptr);
        EXPECT_EQ(oppresources[0], nullptr);
    }
}

// Leaving with an opponent whose car was never chosen gives it the player's
// car in the other colour with the transmission byte 0; a chosen car stays;
// without an opponent its car is "not chosen" again.
TEST_F(OpponentMenuTest, DoneSettlesTheOpponentsCar)
{
    const struct {
        uint8_t opponent;
        const char* opponent_car; // null: not chosen
        uint8_t player_colour;
        const char* car_after;    // null: not chosen
        uint8_t colour_after, transmission_after;
    } cases[] = {
        {2, nullptr, 0, "ZORA", 1, 0}, {2, nullptr, 1, "ZORA", 0, 0}, {2, nullptr, 2, "ZORA", 1, 0},
        {2, nullptr, 3, "ZORA", 0, 0}, {2, "COUN", 0, "COUN", 2, 1},  {0, "COUN", 0, nullptr, 2, 1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::memcpy(gameconfig.player_car_id, "ZORA", 4);
        gameconfig.player_car_colour = c.player_colour;
        gameconfig.opponent_number = c.opponent;
        if (c.opponent_car != nullptr) std::memcpy(gameconfig.opponent_car_id, c.opponent_car, 4);
        gameconfig.opponent_car_colour = 2;
        gameconfig.opponent_transmission = 1;
        tap_keys({LEFT, ENTER});
        run_opponent_menu();
        if (c.car_after == nullptr) {
            EXPECT_EQ(static_cast<uint8_t>(gameconfig.opponent_car_id[0]), OPPONENT_CAR_NOT_CHOSEN);
            continue;
        }
        EXPECT_EQ(std::string(gameconfig.opponent_car_id, 4), c.car_after);
        EXPECT_EQ(gameconfig.opponent_car_colour, c.colour_after) << "player colour " << int{c.player_colour};
        EXPECT_EQ(gameconfig.opponent_transmission, c.transmission_after);
    }
}

// The screen: the scene "scrn", the opponent's portrait at its place with the
// frame over it, the description's first line, and the labels from "misc"
// (without an opponent, button 3 reads "Ghost" and the text is "rac").
TEST_F(OpponentMenuTest, ThePictureShowsThePortraitTheDescriptionAndTheButtons)
{
    for (const uint8_t opponent : {0, 1, 3, 6}) {
        TearDown();
        SetUp();
        gameconfig.opponent_number = opponent;
        tap_keys({LEFT, ENTER});
        run_opponent_menu();
        const std::vector<uint8_t> screen(video_vga_page(), video_vga_page() + 64000);

        // The expected picture drawn apart from the sample files.
        uint8_t* misc = file_load_resfile("misc");
        uint8_t* bank = file_load_shape2d_fatal("sdosel");
        sprite* w = sprite_make_wnd(320, 200);
        sprite_select_target(w);
        sprite_clear_target(0);
        sprite_draw_palette_mapped(locate_shape_fatal(bank, "scrn"));
        const char* ids[5] = {"bla", "bnx", "bcl", "bca", "bdo"};
        for (int b = 0; b < 5; ++b) {
            char label[64] = "Ghost";
            if (b != 3 || opponent != 0) {
                ASSERT_EQ(resource_text_copy(misc, ids[b], label, sizeof label), 1) << ids[b];
            }
            draw_button(label, static_cast<int16_t>(21 + 56 * b), 178, 54, 18, button_top_color, button_bottom_color,
                        button_fill_color, 0);
        }
        const std::string portrait_id = "opp" + std::to_string(opponent);
        sprite_draw_palette_mapped(locate_shape_fatal(bank, portrait_id.c_str()));
        sprite_draw_palette_mapped(locate_shape_fatal(bank, "clip"));
        const uint8_t* expected = sprite_window_image(w) + SHAPE2D_HEADER_BYTES;

        // Everything but the description's panel and the highlight's outline
        // round "done".
        const menu_button_rect& done = opponentmenu_buttons[OPPONENT_BUTTON_DONE];
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool panel = x >= 8 && x < 230 && y >= 30 && y < 168;
                const bool outline = x >= done.x1 && x <= done.x2 && y >= done.y1 && y <= done.y2 &&
                                     (x == done.x1 || x == done.x2 || y == done.y1 || y == done.y2);
                if (!panel && !outline) differing += screen[static_cast<size_t>(y * 320 + x)] != expected[y * 320 + x];
            }
        EXPECT_EQ(differing, 0) << "opponent " << int{opponent};

        // The description's first line in fontn, black at (12, 33).
        char text[512];
        if (opponent != 0) {
            const std::string name = "opp" + std::to_string(opponent);
            uint8_t* file = file_load_resfile(name.c_str());
            ASSERT_EQ(resource_text_copy(file, "des", text, sizeof text), 1);
        } else {
            ASSERT_EQ(resource_text_copy(misc, "rac", text, sizeof text), 1);
        }
        const std::string first_line(text, std::strchr(text, ']'));
        ASSERT_FALSE(first_line.empty());
        sprite_select_target(w);
        sprite_fill_rect(8, 30, 222, 138, 255);
        font_set_fontdef2(fontnptr);
        font_set_colors(0, 15);
        font_draw_text(first_line.c_str(), 12, 33);
        int text_pixels = 0, text_differing = 0;
        for (int y = 33; y < 33 + font_glyph_height; ++y)
            for (int x = 12; x < 230; ++x) {
                if (expected[y * 320 + x] != 0) continue;
                ++text_pixels;
                text_differing += screen[static_cast<size_t>(y * 320 + x)] != 0;
            }
        EXPECT_GT(text_pixels, 10);
        EXPECT_EQ(text_differing, 0) << "opponent " << int{opponent};
        font_set_fontdef();
        sprite_free_wnd(w);
    }
}

// Without an opponent the car button reads "Ghost" and asks for a replay in
// the replay directory; a replay that cannot be the ghost (here a file far too
// short to be a replay) gives the message, and the menu goes on.
TEST_F(OpponentMenuTest, TheGhostButtonAsksForAReplayAndSaysWhenItCannotBeTheGhost)
{
    write_file("short.rpl", std::vector<uint8_t>(10, 0));
    const uint64_t at = tap_keys({RIGHT, RIGHT, RIGHT, ENTER, ENTER});
    std::vector<uint8_t> screen;
    capture_screen_at(at + 300, &screen);
    tap_keys({ENTER, RIGHT, ENTER}, at + 500);
    run_opponent_menu();
    EXPECT_EQ(gameconfig.opponent_number, 0);
    ASSERT_EQ(screen.size(), 64000u);

    // The message box as show_dialog draws it, over what the screen shows now.
    const char* text = "Unable to load ghost replay.]";
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    show_dialog(DIALOG_SHOW, 0, text, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
    const int x = ((320 - l.width) / 2) & ~7, y = (200 - l.height) / 2;
    int differing = 0;
    for (int r = y - 8; r <= y + l.height + 8; ++r)
        for (int c = x; c <= x + l.width; ++c) differing += screen[static_cast<size_t>(r * 320 + c)] != video_vga_page()[r * 320 + c];
    EXPECT_EQ(differing, 0);
}

// Esc takes the selected button, and held on it acts once: held on "car" it
// opens the car menu, and held on "ghost" the replay list, and each stays
// until a key of its own closes it (their first choice is "done" or
// "cancel", which Esc's repeats would take), opened once.
TEST_F(OpponentMenuTest, EscHeldOnCarOrGhostOpensAScreenThatStays)
{
    const struct {
        const char* what;
        uint8_t opponent;
        bool (*shown)(); // the screen the button opens is shown
    } cases[] = {
        {"car", 3, [] { return carresptr != nullptr; }},
        {"ghost", 0, [] { return dialog_box_on_screen(dialog_text("loa"), DIALOG_CENTRED, dialog_border_color); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_file("aa.rpl", std::vector<uint8_t>(10, 0));
        gameconfig.opponent_number = c.opponent;
        static bool (*shown)() = nullptr;
        static int opened = 0;
        static bool was_shown = false;
        shown = c.shown;
        opened = 0;
        was_shown = false;
        menu_kit_on_pump() = [] {
            const bool now = shown();
            opened += now && !was_shown;
            was_shown = now;
        };
        const uint64_t up = scripted_key_held(tap_keys({RIGHT, RIGHT, RIGHT}), ESC);
        // Closed by a tap of Esc; then "done".
        tap_keys({ESC, RIGHT, ENTER}, up + 300);
        run_opponent_menu();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(gameconfig.opponent_number, c.opponent);
    }
}

// "done" taken by a key held down acts once: the car menu's and the opponent
// menu's hand the keyboard on without the wait for Enter and Space to be let
// go, so they hold the key off themselves, and its auto-repeats reach
// neither the main menu nor the opponent menu the player's or the
// opponent's car menu returns to.
TEST_F(OpponentMenuTest, AKeyHeldOnDoneActsOnlyThere)
{
    const struct {
        const char* key_name;
        SDL_Scancode key;
        const char* menu;
        std::string (*run)(SDL_Scancode key); // the menu, then the screen after it
    } cases[] = {
        {"Enter", ENTER, "player's car menu", player_car_menu_then_main_menu},
        {"Esc", ESC, "opponent's car menu", opponent_car_menu_then_opponent_menu},
        {"Space", SPACE, "opponent menu", opponent_menu_then_main_menu},
        {"Esc", ESC, "opponent menu", opponent_menu_then_main_menu},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string did = c.run(c.key);
        EXPECT_TRUE(did.empty()) << c.key_name << " held on the " << c.menu << "'s done also " << did;
    }
}

// The car button runs the car menu for the opponent: its portrait stands
// right of the turntable; the car, its transmission and colour chosen there
// are the opponent's, and the player's stay.
TEST_F(OpponentMenuTest, TheCarButtonChoosesTheOpponentsCar)
{
    // The cars COUN and ZORA: an opponent without a car starts on the first,
    // and the next one is ZORA.
    remove_file("carBULK.res");
    gameconfig.opponent_number = 3;
    gameconfig.opponent_car_id[0] = static_cast<char>(0xFF);
    gameconfig.opponent_car_colour = 0;
    gameconfig.opponent_transmission = 0;
    // To "car", into the car menu; there: next car, the transmission, the
    // colour, done; back here: "done".
    uint64_t at = tap_keys({RIGHT, RIGHT, RIGHT, ENTER});
    at = tap_keys({DOWN, ENTER, DOWN, DOWN, ENTER, DOWN, ENTER}, at + 500);
    std::vector<uint8_t> in_car_menu;
    capture_screen_at(at + 300, &in_car_menu);
    at = tap_keys({DOWN, ENTER}, at + 500);
    tap_keys({RIGHT, ENTER}, at + 500);
    run_opponent_menu();
    EXPECT_EQ(std::string(gameconfig.opponent_car_id, 4), "ZORA");
    EXPECT_EQ(gameconfig.opponent_transmission, 1);
    EXPECT_EQ(gameconfig.opponent_car_colour, 1);
    EXPECT_EQ(std::string(gameconfig.player_car_id, 4), "COUN");
    EXPECT_EQ(gameconfig.player_car_colour, 0);

    // The car menu showed opponent 3's portrait at (240, 0), and the car left of it.
    ASSERT_EQ(in_car_menu.size(), 64000u);
    uint8_t* bank = file_load_shape2d_fatal("sdosel");
    const uint8_t* portrait = locate_shape_fatal(bank, "opp3");
    const int pw = shape2d_get_width(portrait), ph = shape2d_get_height(portrait);
    const uint8_t* pixels = portrait + SHAPE2D_HEADER_BYTES;
    int differing = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const uint8_t p = pixels[y * pw + x];
            if (p != 255) differing += in_car_menu[static_cast<size_t>(y * 320 + 240 + x)] != p;
        }
    EXPECT_EQ(differing, 0);
    // ZORA in its second paint (colour 9) on the turntable.
    EXPECT_GT(count_colour(in_car_menu, 9, 0, 95, 0, 240), 1000);
}

} // namespace
