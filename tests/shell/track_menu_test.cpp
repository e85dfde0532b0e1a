// SPDX-License-Identifier: GPL-2.0-or-later
// The track menu on the sample data with scripted keys and mouse on the
// virtual clock: its picture (the preview under the track's sky, the name,
// the buttons), the best time only when the track's table exists (and none
// made), a cancelled file dialog changing nothing, a chosen track loaded and
// shown, damaged track files refused with a message and the menu again,
// damaged editor data a message and the menu (also on the path that opens
// the editor by itself), the keys and the mouse over the buttons, and the
// idle time-out.
#include "shell/track_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/dialog_screen.h"
#include "kit/hook_stand_ins.h"
#include "kit/menu_screen_kit.h"
#include "kit/shell_input_kit.h"
#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/platform_hooks.h"
#include "render/bitmap_font.h"
#include "render/frame_camera.h"
#include "render/frame_scene.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/shape3d_camera.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/best_times.h"
#include "shell/main_menu.h"
#include "shell/palette_cursor.h"
#include "shell/race_state.h"
#include "shell/track_editor.h"
#include "simulation/game_state.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t TRACK_MENU_SHOWN_MS = SHELL_KIT_START_MS + 500;
constexpr uint64_t TRACK_MENU_KEY_GAP_MS = 80;

class TrackMenuTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        const fs::path data(kit_sample_data_dir());
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || ext == ".png" || ext == ".txt" || ext == ".rpl") continue;
            fs::copy_file(entry.path(), fs::path(dir()) / name);
        }
        fontdefptr = font_load("fontdef.fnt", 1);
        fontnptr = font_load("fontn.fnt", 1);
        font_set_fontdef2(fontdefptr);
        mainresptr = file_load_resfile("main");
        load_palandcursor();
        init_row_tables();
        init_polyinfo();
        frame_bind_object_shapes();
        init_trackdata();
        ASSERT_EQ(track_file_read("DEFAULT.trk", track_element_map), 0);
        std::memcpy(gameconfig.track_name, "DEFAULT", 8);
        menu_kit_script_step() = platform_hooks.input_script_step;
        platform_hooks.input_script_step = menu_kit_pump_hook;
        menu_kit_on_pump() = nullptr;
        windows = wnd_count;
    }
    void TearDown() override
    {
        menu_kit_on_pump() = nullptr;
        ShellInputTest::TearDown();
    }
    static uint64_t keys(uint64_t at, const std::vector<SDL_Scancode>& scancodes)
    {
        for (SDL_Scancode s : scancodes) {
            scripted_key_tap(at, s);
            at += TRACK_MENU_KEY_GAP_MS;
        }
        return at;
    }
    // Runs the menu; `look` runs once when the menu's picture is shown (a
    // copy of the screen then is kept in `shown`).
    void run(int16_t open_editor = 0)
    {
        looked = false;
        menu_kit_on_pump() = [this] {
            if (!looked && clock_milliseconds() > TRACK_MENU_SHOWN_MS - 100 && menu_idle_counter > 0) {
                looked = true;
                shown.assign(video_vga_page(), video_vga_page() + VGA_PIXELS);
            }
        };
        run_tracks_menu(open_editor);
    }
    // Pixels of the kept screen in the rows of the best time that are the
    // title's or the entry's colour.
    int best_time_pixels() const
    {
        int n = 0;
        for (int y = 18; y < 38; ++y)
            for (int x = 16; x < 304; ++x) {
                const uint8_t p = shown[static_cast<size_t>(y * 320 + x)];
                n += p == 0 || p == dialog_fnt_colour;
            }
        return n;
    }
    // The kept screen's name row holds the name's white.
    int name_pixels() const
    {
        int n = 0;
        for (int y = 6; y < 16; ++y)
            for (int x = 0; x < 320; ++x) n += shown[static_cast<size_t>(y * 320 + x)] == dialog_fnt_colour;
        return n;
    }
    static std::vector<uint8_t> map_bytes() { return {track_element_map, track_element_map + TRACK_MAP_SIZE}; }
    // Cells of the preview's ground (below the horizon, above the buttons)
    // that the presented high-resolution picture shows otherwise than their
    // 8-bit pixel: the track, which only the high-resolution scene draws.
    static int presented_track_cells()
    {
        int32_t width = 0, height = 0;
        const uint8_t* picture = hires_framebuffer(video_vga_page(), &width, &height);
        const uint8_t* low = video_vga_page();
        const int32_t s = width / 320;
        int n = 0;
        for (int y = 60; y < 165; ++y)
            for (int x = 0; x < 320; ++x) {
                bool other = false;
                for (int j = 0; j < s; ++j)
                    for (int i = 0; i < s; ++i)
                        other = other || picture[static_cast<size_t>((y * s + j) * width + x * s + i)] != low[y * 320 + x];
                n += other ? 1 : 0;
            }
        return n;
    }
    std::vector<uint8_t> shown;
    bool looked = false;
    uint16_t windows = 0;
};

TEST_F(TrackMenuTest, WithoutATableTheMenuShowsNoBestTimeAndMakesNone)
{
    keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_ESCAPE});
    run();
    ASSERT_TRUE(looked);
    EXPECT_GT(name_pixels(), 30) << "the name 'DEFAULT'";
    EXPECT_EQ(best_time_pixels(), 0);
    EXPECT_FALSE(fs::exists("DEFAULT.hig")) << "the menu only reads tables";
    EXPECT_EQ(wnd_count, windows) << "the window is given back";
    // The three buttons with their top edges.
    for (const auto& r : trackmenu_buttons)
        for (int x = r.x1 + 2; x < r.x1 + 90; ++x) ASSERT_EQ(shown[static_cast<size_t>(172 * 320 + x)], button_top_color);
}

TEST_F(TrackMenuTest, WithATableTheMenuShowsTheBestEntry)
{
    uint8_t table[HIGHSCORE_TABLE_BYTES];
    highscore_make_fresh_table(table);
    std::memset(table, 0, HIGHSCORE_ENTRY_BYTES);
    std::memcpy(table, "Ada", 3);
    table[HIGHSCORE_OPPONENT_OFS] = ' ';
    table[HIGHSCORE_TIME_OFS] = 200;
    write_file("DEFAULT.hig", std::vector<uint8_t>(table, table + sizeof table));
    keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_ESCAPE});
    run();
    EXPECT_GT(best_time_pixels(), 50);
    // A table of empty entries has no best time to show.
    TearDown();
    SetUp();
    highscore_make_fresh_table(table);
    write_file("DEFAULT.hig", std::vector<uint8_t>(table, table + sizeof table));
    keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_ESCAPE});
    run();
    EXPECT_EQ(best_time_pixels(), 0);
}

// The status line of a mode key ("Ampliview: Auto") reads whole: it covers
// none of the menu's texts, the track's name, the best time's title and the
// best entry's row with a name as wide as the field holds.
TEST_F(TrackMenuTest, TheStatusLineLiesClearOfTheBestTime)
{
    uint8_t table[HIGHSCORE_TABLE_BYTES];
    highscore_make_fresh_table(table);
    std::memset(table, 0, HIGHSCORE_ENTRY_BYTES);
    std::memset(table, 'W', HIGHSCORE_NAME_CHARS);
    table[HIGHSCORE_OPPONENT_OFS] = ' ';
    table[HIGHSCORE_TIME_OFS] = 200;
    write_file("DEFAULT.hig", std::vector<uint8_t>(table, table + sizeof table));
    // The line lasts two seconds from the mode key; the picture is looked at
    // while it shows and again after it ended (the menu redraws then).
    frame_keenscan_show_status("Auto");
    static std::vector<uint8_t> with_line, without_line;
    with_line.clear();
    without_line.clear();
    menu_kit_on_pump() = [] {
        const uint64_t now = clock_milliseconds();
        const uint8_t* shown = sdl3_video.previous_pixels;
        if (with_line.empty() && now >= TRACK_MENU_SHOWN_MS && menu_idle_counter > 0)
            with_line.assign(shown, shown + VGA_PIXELS);
        if (without_line.empty() && now >= SHELL_KIT_START_MS + 3000) without_line.assign(shown, shown + VGA_PIXELS);
    };
    keys(SHELL_KIT_START_MS + 3200, {SDL_SCANCODE_ESCAPE});
    run_tracks_menu(0);
    ASSERT_EQ(with_line.size(), static_cast<size_t>(VGA_PIXELS));
    ASSERT_EQ(without_line.size(), static_cast<size_t>(VGA_PIXELS));
    // The line: the pixels that differ (above the buttons, whose highlight
    // moves on).
    dialog_box_area line{320, -1, 200, -1};
    int pixels = 0;
    for (int y = 0; y < 170; ++y)
        for (int x = 0; x < 320; ++x) {
            if (with_line[static_cast<size_t>(y * 320 + x)] == without_line[static_cast<size_t>(y * 320 + x)]) continue;
            ++pixels;
            line = {std::min(line.left, x), std::max(line.right, x + 1), std::min(line.top, y), std::max(line.bottom, y + 1)};
        }
    EXPECT_GT(pixels, 100) << "the status line is drawn";
    // The texts' rows: the name and the title in the menu font with their
    // shadow, the entry in the narrow font.
    font_set_fontdef2(fontnptr);
    const int entry_rows = font_glyph_height;
    font_set_fontdef2(fontdefptr);
    const int text_rows = font_glyph_height + 1;
    const struct {
        const char* what;
        dialog_box_area box;
    } texts[] = {
        {"the name", {0, 320, 6, 6 + text_rows}},
        {"the best time's title", {0, 320, 18, 18 + text_rows}},
        {"the best entry", {HIGHSCORE_COLUMN_NAME, 320, 30, 30 + entry_rows}},
    };
    for (const auto& t : texts) {
        const bool apart = line.right <= t.box.left || line.left >= t.box.right || line.bottom <= t.box.top ||
                           line.top >= t.box.bottom;
        EXPECT_TRUE(apart) << t.what << " under the status line at x " << line.left << ".." << line.right - 1 << ", y "
                           << line.top << ".." << line.bottom - 1;
    }
}

TEST_F(TrackMenuTest, TheKeysAndTheMouseChooseTheButtons)
{
    const struct {
        const char* what;
        std::function<void()> script;
    } cases[] = {
        {"Enter on the main-menu button", [] { keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}); }},
        {"Right wraps round to it", [] {
             keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT,
                                  SDL_SCANCODE_SPACE});
         }},
        {"a click on it", [] {
             scripted_mouse_motion(TRACK_MENU_SHOWN_MS, shell_kit_window_x(250), shell_kit_window_y(185));
             scripted_mouse_button(TRACK_MENU_SHOWN_MS + 100, SDL_BUTTON_LEFT, true, shell_kit_window_x(250),
                                   shell_kit_window_y(185));
             scripted_mouse_button(TRACK_MENU_SHOWN_MS + 101, SDL_BUTTON_LEFT, false, shell_kit_window_x(250),
                                   shell_kit_window_y(185));
         }},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.script();
        run();
        EXPECT_EQ(idle_expired, 0) << c.what;
        EXPECT_EQ(wnd_count, windows) << c.what;
    }
}

TEST_F(TrackMenuTest, ACancelledFileDialogChangesNothing)
{
    const std::vector<uint8_t> track = map_bytes();
    keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE});
    run();
    EXPECT_EQ(map_bytes(), track);
    EXPECT_STREQ(gameconfig.track_name, "DEFAULT");
}

// Enter held on the choose button (the keyboard's auto-repeat) opens the
// file list once: its repeats do not take the list's first name (BANKS).
TEST_F(TrackMenuTest, EnterHeldOnChooseTakesNoName)
{
    const std::vector<uint8_t> track = map_bytes();
    const uint64_t t = TRACK_MENU_SHOWN_MS;
    keys(scripted_key_held(t, SDL_SCANCODE_RETURN) + 200, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE});
    run();
    EXPECT_EQ(map_bytes(), track);
    EXPECT_STREQ(gameconfig.track_name, "DEFAULT");
}

TEST_F(TrackMenuTest, AChosenTrackIsLoadedAndShown)
{
    const std::vector<uint8_t> banks = read_file("BANKS.trk");
    // The list: BANKS, DEFAULT, PIPES, SKYWAY, TUBES: "b" is BANKS.
    uint64_t t = keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_RETURN, SDL_SCANCODE_B, SDL_SCANCODE_RETURN});
    bool looked_again = false;
    int name_width = 0;
    keys(t + 1500, {SDL_SCANCODE_ESCAPE});
    looked = false;
    menu_kit_on_pump() = [&] {
        if (!looked_again && clock_milliseconds() > t + 1200) {
            looked_again = true;
            shown.assign(video_vga_page(), video_vga_page() + VGA_PIXELS);
            name_width = name_pixels();
        }
    };
    run_tracks_menu(0);
    EXPECT_EQ(map_bytes(), banks);
    EXPECT_STREQ(gameconfig.track_name, "BANKS");
    EXPECT_GT(name_width, 30) << "the picture is rebuilt with the name";
    EXPECT_EQ(track_validation_column, start_finish_column) << "the track was set up";
}

// With the high-resolution mode on, the presented picture shows the track
// when the menu opens and after a track is chosen (both shown by the
// dissolve), not only after something redraws it.
TEST_F(TrackMenuTest, TheHighResolutionPreviewShowsTheTrackWhenShown)
{
    hires_reset();
    hires_install_hooks();
    keenscan_enabled = 1;
    hires_set_enabled(1);
    uint64_t t = keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_RETURN, SDL_SCANCODE_B, SDL_SCANCODE_RETURN});
    keys(t + 1500, {SDL_SCANCODE_ESCAPE});
    int opened = -1, chosen = -1;
    menu_kit_on_pump() = [&] {
        const uint64_t now = clock_milliseconds();
        if (opened < 0 && now > TRACK_MENU_SHOWN_MS - 100 && menu_idle_counter > 0) opened = presented_track_cells();
        if (chosen < 0 && now > t + 1200) chosen = presented_track_cells();
    };
    run_tracks_menu(0);
    EXPECT_STREQ(gameconfig.track_name, "BANKS");
    EXPECT_GT(opened, 100) << "DEFAULT when the menu opens";
    EXPECT_GT(chosen, 100) << "BANKS once chosen";
    hires_reset();
    keenscan_enabled = 0;
}

TEST_F(TrackMenuTest, TrackFilesThatCannotBeLoadedAreAMessageAndTheMenuStays)
{
    const struct {
        const char* what;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    } cases[] = {
        {"one byte short", [](std::vector<uint8_t> f) { f.pop_back(); return f; }},
        {"one byte long", [](std::vector<uint8_t> f) { f.push_back(0); return f; }},
        {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; }},
        {"a terrain code above 18", [](std::vector<uint8_t> f) { f[TRACK_CELLS + 1 + 7] = 19; return f; }},
        {"a filler whose piece lies off the grid", [](std::vector<uint8_t> f) { f[29 * 30] = 255; return f; }},
        {"a scenery without a sky", [](std::vector<uint8_t> f) { f[TRACK_SCENERY_BYTE] = 5; return f; }},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::vector<uint8_t> track = map_bytes();
        write_file("AAA.trk", c.damage(read_file("BANKS.trk")));
        static bool refused;
        refused = false;
        const uint64_t t = keys(TRACK_MENU_SHOWN_MS, {SDL_SCANCODE_RETURN, SDL_SCANCODE_A, SDL_SCANCODE_RETURN});
        keys(t + 600, {SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE});
        looked = true;
        menu_kit_on_pump() = [] { refused = refused || dialog_box_on_screen(dialog_text("btr"), DIALOG_CENTRED, dialog_border_color); };
        run_tracks_menu(0);
        EXPECT_TRUE(refused) << c.what;
        EXPECT_EQ(map_bytes(), track) << c.what;
        EXPECT_STREQ(gameconfig.track_name, "DEFAULT") << c.what;
    }
}

// Editor data that fails its check (a palette cell of "pbox" holding a code
// without an icon) is a message saying what is wrong, and the track menu
// comes: from its edit button, and when the menu opens the editor by itself
// for a track that failed its check (the path of every "Drive" then, from
// the main menu). While the message shows, the screen around it is what it
// was before the waiting box: no part of that box is left.
TEST_F(TrackMenuTest, DamagedEditorDataIsAMessageAndTheMenuComes)
{
    const struct {
        const char* what;
        int16_t open_editor;
        std::vector<SDL_Scancode> keys; // at the menu, before the message
        uint16_t wait_y;                // where the waiting box shows
    } cases[] = {
        {"the edit button", 0, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, TRACK_MENU_WAIT_Y},
        {"opened by itself", 1, {}, MAIN_MENU_WAIT_Y},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        waitflag = c.wait_y;
        const std::vector<uint8_t> track = map_bytes();
        {
            uint8_t* chunk = file_load_binary_nofatal("tedit.res");
            ASSERT_NE(chunk, nullptr);
            const uint8_t* pbox = locate_resource(chunk, "pbox", RESOURCE_MODE_NOFATAL);
            ASSERT_NE(pbox, nullptr);
            std::vector<uint8_t> bytes = read_file("tedit.res");
            bytes[static_cast<size_t>(pbox - chunk) + EDITOR_PAGE_CELLS] = 200; // page 1, first cell
            mmgr_release(chunk);
            write_file("tedit.res", bytes);
        }
        static char message[256];
        {
            uint8_t* chunk = file_load_binary_nofatal("tedit.res");
            const char* fault = track_editor_tables_read(chunk);
            ASSERT_NE(fault, nullptr);
            track_editor_damaged_text(fault, message, sizeof message);
            mmgr_release(chunk);
        }
        static bool said, menu_looked, menu_after;
        said = menu_looked = menu_after = false;
        static int wait_left;
        wait_left = -1;
        static uint16_t wait_y;
        wait_y = c.wait_y;
        // The screen before the waiting box showed, and where that box lies.
        static std::vector<uint8_t> before;
        before.assign(sdl3_video.previous_pixels, sdl3_video.previous_pixels + VGA_PIXELS);
        static dialog_box_area wait_area;
        wait_area = dialog_box_area_of(dialog_text("wai"), static_cast<int16_t>(c.wait_y));
        const uint64_t t = keys(TRACK_MENU_SHOWN_MS, c.keys);
        keys(t + 500, {SDL_SCANCODE_SPACE});
        keys(t + 2500, {SDL_SCANCODE_ESCAPE});
        static uint64_t menu_look_ms;
        menu_look_ms = t + 2300;
        looked = true;
        menu_kit_on_pump() = [] {
            // The picture last presented.
            const uint8_t* screen = sdl3_video.previous_pixels;
            const bool waiting = dialog_box_in(screen, dialog_text("wai"), static_cast<int16_t>(wait_y), dialog_border_color);
            const bool now_said = dialog_box_in(screen, message, DIALOG_CENTRED, dialog_border_color);
            if (!waiting && !now_said && !said) before.assign(screen, screen + VGA_PIXELS);
            if (now_said && !said)
                wait_left = dialog_area_changes(screen, before.data(), wait_area, dialog_box_area_of(message, DIALOG_CENTRED));
            said = said || now_said;
            if (!menu_looked && clock_milliseconds() >= menu_look_ms) {
                menu_looked = true;
                std::vector<uint8_t> now(video_vga_page(), video_vga_page() + VGA_PIXELS);
                int buttons = 0;
                for (int x = 17; x < 303; ++x) buttons += now[static_cast<size_t>(180 * 320 + x)] == button_fill_color;
                menu_after = buttons > 100 && !dialog_box_on_screen(message, DIALOG_CENTRED, dialog_border_color);
            }
        };
        run_tracks_menu(c.open_editor);
        EXPECT_TRUE(said) << c.what << ": the message";
        EXPECT_EQ(wait_left, 0) << c.what << ": pixels of the waiting box beside the message";
        EXPECT_TRUE(menu_after) << c.what << ": then the menu's buttons";
        EXPECT_EQ(map_bytes(), track) << c.what;
        EXPECT_EQ(wnd_count, windows) << c.what << ": every window given back";
    }
}

// The track menu with editor resources that cannot be loaded (its buttons'
// labels come from them): the disk-error message, one more try, then Esc;
// standard error tells when the disk-error message is first seen and the
// fatal error's key wait (which a key answers).
[[noreturn]] void give_up_loading_the_editor(bool (*box)(const char*))
{
    dos_error_box = box;
    scripted_key_tap(TRACK_MENU_SHOWN_MS, SDL_SCANCODE_SPACE);         // try again
    scripted_key_tap(TRACK_MENU_SHOWN_MS + 1000, SDL_SCANCODE_ESCAPE); // give up
    menu_kit_on_pump() = [] {
        static bool said = false, waited = false;
        if (!said && dialog_box_on_screen(dialog_text("der"), DIALOG_CENTRED, dialog_border_color)) {
            said = true;
            std::fputs("[disk error]", stderr);
        }
        if (sdl3_input.fatal_key_wait && !waited) {
            waited = true;
            std::fputs("[key wait]", stderr);
            scripted_key_tap(clock_milliseconds() + 10, SDL_SCANCODE_SPACE);
        }
    };
    run_tracks_menu(0);
    std::_Exit(3);
}

// Editor resources that are random bytes of the file's length: every try to
// load them is the disk-error message, and giving up (Esc) is the fatal
// error. The player reads its text in the error box, which waits for them
// (then the game ends); only where no box can be shown does the key wait stay.
TEST_F(TrackMenuTest, DamagedEditorResourcesEndInAFatalErrorTheBoxShows)
{
    scramble_file("tedit.res", 0x7EDu);
    const struct {
        const char* what;
        bool (*box)(const char*);
        const char* stderr_pattern;
    } cases[] = {
        {"a box shown", kit_error_box_record,
         "Cannot load game resource: tedit\n\\[disk error\\]Cannot load game resource: tedit\n"
         "tedit FILE ERROR\r\\[error box: tedit FILE ERROR\\]tedit FILE ERROR\r$"},
        {"no box can be shown", kit_error_box_unavailable,
         "Cannot load game resource: tedit\n\\[disk error\\]Cannot load game resource: tedit\n"
         "tedit FILE ERROR\r\\[error box: tedit FILE ERROR\\]\\[key wait\\]tedit FILE ERROR\r$"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(give_up_loading_the_editor(c.box), ::testing::ExitedWithCode(1), c.stderr_pattern) << c.what;
    }
}

TEST_F(TrackMenuTest, LeftAloneForAMinuteTheMenuReturnsWithTheIdleFlag)
{
    scripted_input_set_idle_limit(0);
    run();
    EXPECT_EQ(idle_expired, 1);
    EXPECT_GE(clock_milliseconds(), SHELL_KIT_START_MS + 60000);
    EXPECT_EQ(wnd_count, windows);
}

} // namespace
