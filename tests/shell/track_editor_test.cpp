// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor on the sample data's editor files with scripted keys and
// mouse on the virtual clock: pieces placed on a new track show in the grid
// as the palette shows them; the track check's messages and the walk to where
// the route breaks; a piece on water taken off with its message; the scenery
// menu; saving with the overwrite question, a failed save keeping the old
// file; damaged and long-named ".trk" files refused with a message, a sound
// one loaded; the mouse taking an icon and placing it; Enter after the
// cursor moved away and back (keys, mouse, scroll bar) placing again; every
// key typed taken.
#include "shell/track_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/dialog_screen.h"
#include "kit/hook_stand_ins.h"
#include "kit/menu_screen_kit.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "render/bitmap_font.h"
#include "platform/dos_file.h"
#include "platform/platform_hooks.h"
#include "render/race_assets.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/palette_cursor.h"
#include "shell/race_state.h"
#include "shell/track_editor_screen.h"
#include "simulation/game_state.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t EDITOR_SHOWN_MS = SHELL_KIT_START_MS + 300;
constexpr uint64_t EDITOR_KEY_GAP_MS = 80;
constexpr uint64_t EDITOR_IDLE_LIMIT_MS = 5000;

// A check run on every pump while the editor runs.

class TrackEditorTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        for (const char* name : {"sdtedit.vsh", "tedit.res", "main.res", "fontdef.fnt", "sdmain.pvs", "DEFAULT.trk",
                                 "BANKS.trk"})
            fs::copy_file(fs::path(kit_sample_data_dir()) / name, fs::path(dir()) / name);
        // The game's own font: the messages are as wide as in the game.
        font_set_fontdef2(font_load("fontdef.fnt", 1));
        mainresptr = file_load_resfile("main");
        // The game's colours and mouse pointer.
        load_palandcursor();
        windows = wnd_count;
        tedit = file_load_binary_nofatal("tedit.res");
        init_row_tables();
        init_trackdata();
        ASSERT_EQ(track_file_read("DEFAULT.trk", track_element_map), 0);
        std::memcpy(gameconfig.track_name, "DEFAULT", 8);
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);
        menu_kit_script_step() = platform_hooks.input_script_step;
        platform_hooks.input_script_step = menu_kit_pump_hook;
        menu_kit_on_pump() = nullptr;
        // The editor ends soon after the last scripted event; one that still
        // waits (a key lost on the way) fails the case, naming where it waited.
        scripted_input_set_idle_limit(EDITOR_IDLE_LIMIT_MS);
    }
    void TearDown() override
    {
        menu_kit_on_pump() = nullptr;
        file_save_write_piece = dos_file_write;
        ShellInputTest::TearDown();
    }
    // No file but these besides the copied ones (no temporary file left).
    bool no_temporary_files() const
    {
        for (const auto& entry : fs::directory_iterator(dir()))
            if (entry.path().filename().string().find(".$$") != std::string::npos) return false;
        return true;
    }
    // Taps of the keys from `at`, KEY_GAP_MS apart; returns the time after the last.
    static uint64_t keys(uint64_t at, const std::vector<SDL_Scancode>& scancodes)
    {
        for (SDL_Scancode s : scancodes) {
            scripted_key_tap(at, s);
            at += EDITOR_KEY_GAP_MS;
        }
        return at;
    }
    static void click(uint64_t at, int16_t x, int16_t y)
    {
        scripted_mouse_motion(at, shell_kit_window_x(x), shell_kit_window_y(y));
        scripted_mouse_button(at + 40, SDL_BUTTON_LEFT, true, shell_kit_window_x(x), shell_kit_window_y(y));
        scripted_mouse_button(at + 41, SDL_BUTTON_LEFT, false, shell_kit_window_x(x), shell_kit_window_y(y));
    }
    // Keys from the palette's scenery button (where the palette cursor starts)
    // to the exit button, and Enter.
    // The exit button clicked at `at`; for a changed track "leave without saving".
    static void exit_editor(uint64_t at, bool modified)
    {
        click(at, 290, 180);
        if (modified) keys(at + 300, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    }
    // Watches for the message box of an editor text; true once it was shown.
    bool* watch_for(const char* id)
    {
        static bool seen;
        static char text[256];
        seen = false;
        resource_text_copy(tedit, id, text, sizeof text);
        menu_kit_on_pump() = [] { seen = seen || dialog_box_on_screen(text, DIALOG_CENTRED, dialog_border_color); };
        return &seen;
    }
    bool* watch_for_main(const char* id)
    {
        static bool seen;
        static const char* text;
        seen = false;
        text = dialog_text(id);
        menu_kit_on_pump() = [] { seen = seen || dialog_box_on_screen(text, DIALOG_CENTRED, dialog_border_color); };
        return &seen;
    }
    static uint8_t element(int column, int row) { return track_element_map[trackrows[row] + column]; }
    // The 16-pixel cells of the screen at two places, the same?
    static bool same_picture(int x1, int y1, int x2, int y2, int size)
    {
        const uint8_t* screen = video_vga_page();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (screen[(y1 + y) * 320 + x1 + x] != screen[(y2 + y) * 320 + x2 + x]) return false;
        return true;
    }
    std::vector<uint8_t> map_bytes() const { return {track_element_map, track_element_map + TRACK_MAP_SIZE}; }
    uint8_t* tedit = nullptr;
    uint16_t windows = 0;
};

// Map cells on the screen (the view starts at the corner) and palette cells.
int map_x(int column) { return 8 + 16 * column; }
int map_y(int row) { return 4 + 16 * row; }
int palette_x(int column) { return 220 + 16 * column; }
int palette_y(int row) { return 36 + 16 * row; }

TEST_F(TrackEditorTest, PiecesPlacedOnANewTrackShowInTheGridAsInThePalette)
{
    track_validation_column = 0;
    track_validation_row = 0;
    uint64_t t = keys(EDITOR_SHOWN_MS, {
        // New, flat.
        SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN,
        // The straight (palette cell 4, 0) to map cell (3, 2).
        SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
        SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
        SDL_SCANCODE_RETURN,
        // The large corner (palette cell 4, 2) to map cell (3, 4).
        SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
        SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
        // Exit: from the palette's large corner down to the exit button; leave
        // without saving.
        SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
        SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
        SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    (void)t;
    load_tracks_menu_shapes();
    EXPECT_EQ(element(3, 2), 4);
    EXPECT_EQ(element(3, 4), 12);
    EXPECT_EQ(element(4, 4), ELEMENT_FILLER_W);
    EXPECT_EQ(element(3, 5), ELEMENT_FILLER_N);
    EXPECT_EQ(element(4, 5), ELEMENT_FILLER_NW);
    int pieces = 0;
    for (int i = 0; i < TRACK_CELLS; ++i) pieces += track_element_map[i] != 0;
    EXPECT_EQ(pieces, 5) << "the new track held nothing else";
    for (int i = 0; i < TRACK_CELLS; ++i) ASSERT_EQ(track_terrain_map[i], 0) << "flat";
    EXPECT_EQ(gameconfig.track_name[0], '\0') << "a new track has no name";
    // What a person sees: each placed piece looks as its palette icon (both
    // on flat ground), and an empty cell as flat ground.
    EXPECT_TRUE(same_picture(map_x(3), map_y(2), palette_x(4), palette_y(0), 16));
    EXPECT_TRUE(same_picture(map_x(3), map_y(4), palette_x(4), palette_y(2), 32));
    EXPECT_FALSE(same_picture(map_x(5), map_y(2), palette_x(4), palette_y(0), 16));
    EXPECT_FALSE(fs::exists("DEFAULT.hig"));
    EXPECT_EQ(wnd_count, windows) << "every window given back";
}

TEST_F(TrackEditorTest, TheTrackCheckReportsItsResultAndShowsWhereTheRouteBreaks)
{
    // DEFAULT with a straight of its east side taken out: the route does not
    // come back to the start (7); the cursor goes to the last route piece.
    const struct {
        const char* what;
        int column, row; // the cell emptied, -1 none
        int16_t result;
    } cases[] = {
        {"DEFAULT as it is", -1, -1, TRACK_SETUP_OK},
        {"DEFAULT broken", 20, 12, TRACK_SETUP_NOT_CLOSED},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.column >= 0) track_element_map[trackrows[c.row] + c.column] = 0;
        ASSERT_EQ(track_setup(), c.result) << c.what;
        track_validation_column = 3;
        track_validation_row = 3;
        bool* seen = watch_for(track_editor_result_texts[c.result]);
        uint64_t t = keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_C});
        t = keys(t + 400, {SDL_SCANCODE_SPACE});
        keys(t + 400, {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
        load_tracks_menu_shapes();
        EXPECT_TRUE(*seen) << c.what << ": the message " << track_editor_result_texts[c.result];
        if (c.result == TRACK_SETUP_OK) {
            EXPECT_EQ(track_editor.map_column, 3) << "the cursor stays";
            EXPECT_EQ(track_editor.map_row, 3);
        } else {
            const int last = track_pieces_counter - 1;
            ASSERT_GT(last, 0);
            EXPECT_EQ(track_editor.map_column, track_route_columns[last]) << c.what;
            EXPECT_EQ(track_editor.map_row, track_route_rows[last]) << c.what;
            EXPECT_EQ(track_editor.walk_step, 0) << "the walk is over";
        }
    }
}

TEST_F(TrackEditorTest, APieceOnWaterIsTakenOffWithItsMessage)
{
    // The lake template has water at (10, 12); the cursor starts there.
    track_validation_column = 10;
    track_validation_row = 12;
    bool* seen = watch_for("ewa");
    const uint64_t t = keys(EDITOR_SHOWN_MS, {
        // New, lake.
        SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN,
        SDL_SCANCODE_RETURN,
        // The straight, placed.
        SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN});
    // The message closed with a key; the exit button; leave without saving.
    keys(t + 400, {SDL_SCANCODE_SPACE});
    exit_editor(t + 700, true);
    load_tracks_menu_shapes();
    EXPECT_TRUE(*seen);
    EXPECT_EQ(track_terrain_map[terrainrows[12] + 10], 1) << "water";
    EXPECT_EQ(element(10, 12), 0);
}

TEST_F(TrackEditorTest, TheSceneryMenuSetsTheSceneryByte)
{
    track_element_map[TRACK_SCENERY_BYTE] = 1;
    // The palette cursor starts on the scenery button: two down from the
    // track's own scenery, then cancel the exit question's save (leave).
    keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                           SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT,
                           SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    load_tracks_menu_shapes();
    EXPECT_EQ(track_element_map[TRACK_SCENERY_BYTE], 3);
}

TEST_F(TrackEditorTest, SavingAsksBeforeOverwritingAndAFailedSaveKeepsTheOldFile)
{
    std::vector<uint8_t> old = map_bytes();
    old[5] = 77;
    write_file("t2.trk", old);
    // Save as t2: the file is there, "Overwrite".
    const uint64_t t = keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                                              SDL_SCANCODE_RETURN, SDL_SCANCODE_T, SDL_SCANCODE_2, SDL_SCANCODE_RETURN,
                                              SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
    keys(t + 300, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
    bool* asked = watch_for_main("fex");
    load_tracks_menu_shapes();
    EXPECT_TRUE(*asked);
    EXPECT_EQ(read_file("t2.trk"), map_bytes());
    EXPECT_STREQ(gameconfig.track_name, "t2");
    EXPECT_EQ(track_editor.modified, 0);
    EXPECT_TRUE(no_temporary_files()) << "no temporary file is left";

    // Now every write fails: the message, the dialog again, Esc.
    TearDown();
    SetUp();
    write_file("t2.trk", old);
    file_save_write_piece = kit_failing_write;
    const uint64_t u = keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                                              SDL_SCANCODE_RETURN, SDL_SCANCODE_T, SDL_SCANCODE_2, SDL_SCANCODE_RETURN,
                                              SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
    keys(u + 400, {SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
    bool* failed = watch_for_main("ser");
    load_tracks_menu_shapes();
    file_save_write_piece = dos_file_write;
    EXPECT_TRUE(*failed);
    EXPECT_EQ(read_file("t2.trk"), old) << "the old track is kept";
    EXPECT_STREQ(gameconfig.track_name, "DEFAULT") << "not saved under the new name";
    EXPECT_TRUE(no_temporary_files());
}

// Enter held in the save dialog (the keyboard's auto-repeat) saves once: the
// repeats after the name's Enter neither reach the editor, whose palette
// still points at Save (a second save dialog), nor answer a question. Esc
// held to cancel the dialog alike opens nothing.
TEST_F(TrackEditorTest, AHeldKeyEndsTheSaveDialogOnce)
{
    struct held_case {
        const char* name;
        SDL_Scancode key;
        int writes; // a save writes the track and its fresh best-time table
    };
    for (const held_case& c : {held_case{"Enter", SDL_SCANCODE_RETURN, 2}, held_case{"Esc", SDL_SCANCODE_ESCAPE, 0}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        static int writes;
        writes = 0;
        file_save_write_piece = [](dos_file_handle f, const void* data, uint16_t n) -> uint16_t {
            ++writes;
            return dos_file_write(f, data, n);
        };
        // Save, the name t3, then the key down, three auto-repeats and up.
        const uint64_t t = keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                                                  SDL_SCANCODE_RETURN, SDL_SCANCODE_T, SDL_SCANCODE_3});
        // Then leave by the exit button (nothing placed: no question).
        exit_editor(scripted_key_held(t, c.key) + 300, false);
        static const char* save_box;
        static const char* question;
        static int boxes;
        static bool shown, asked;
        save_box = dialog_text("sav");
        question = dialog_text("fex");
        boxes = 0;
        shown = asked = false;
        menu_kit_on_pump() = [] {
            const bool now = dialog_box_on_screen(save_box, DIALOG_CENTRED, dialog_border_color);
            boxes += now && !shown;
            shown = now;
            asked = asked || dialog_box_on_screen(question, DIALOG_CENTRED, dialog_border_color);
        };
        load_tracks_menu_shapes();
        file_save_write_piece = dos_file_write;
        EXPECT_EQ(boxes, 1) << "one save dialog";
        EXPECT_FALSE(asked) << "no question whether to overwrite";
        EXPECT_EQ(writes, c.writes) << "saved once, or not at all";
        EXPECT_EQ(fs::exists(fs::path(dir()) / "t3.trk"), c.writes != 0);
    }
}

TEST_F(TrackEditorTest, TrackFilesThatCannotBeLoadedAreAMessageAndTheTrackStays)
{
    // The list: DEFAULT, bad1, bad2, bad3, goodname; "b" jumps to bad1. (A
    // name longer than 8 characters and ".trk" is never listed.)
    const struct {
        const char* what;
        std::vector<SDL_Scancode> pick;
        bool loads;
    } cases[] = {
        {"one byte short", {SDL_SCANCODE_B}, false},
        {"one byte long", {SDL_SCANCODE_B, SDL_SCANCODE_DOWN}, false},
        {"a terrain code above 18", {SDL_SCANCODE_B, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN}, false},
        {"a sound track with a name of 8 characters", {SDL_SCANCODE_G}, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::vector<uint8_t> track = map_bytes();
        std::vector<uint8_t> banks = read_file("BANKS.trk");
        fs::remove("BANKS.trk");
        std::vector<uint8_t> bad_terrain = banks;
        bad_terrain[TRACK_CELLS + 1 + 40] = 19;
        write_file("bad1.trk", std::vector<uint8_t>(banks.begin(), banks.end() - 1));
        std::vector<uint8_t> longer = banks;
        longer.push_back(0);
        write_file("bad2.trk", longer);
        write_file("bad3.trk", bad_terrain);
        write_file("goodname.trk", banks);
        std::vector<SDL_Scancode> k = {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN};
        k.insert(k.end(), c.pick.begin(), c.pick.end());
        k.push_back(SDL_SCANCODE_RETURN);
        uint64_t t = keys(EDITOR_SHOWN_MS, k);
        // A key closes the message.
        if (!c.loads) t = keys(t + 400, {SDL_SCANCODE_SPACE});
        exit_editor(t + 400, false);
        bool* refused = watch_for_main("btr");
        load_tracks_menu_shapes();
        EXPECT_EQ(*refused, !c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(map_bytes(), banks) << c.what;
            EXPECT_STREQ(gameconfig.track_name, "goodname");
            EXPECT_EQ(track_editor.modified, 0);
        } else {
            EXPECT_EQ(map_bytes(), track) << c.what << ": the track stays";
            EXPECT_STREQ(gameconfig.track_name, "DEFAULT") << c.what;
        }
    }
}

TEST_F(TrackEditorTest, TheMouseTakesAnIconAndPlacesIt)
{
    track_validation_column = 0;
    track_validation_row = 0;
    // A click moves the cursor there (the pointer over a cell does) and takes
    // it: the straight at palette cell (4, 0), placed on map cell (6, 7);
    // then the exit button and "leave without saving" by keys.
    click(EDITOR_SHOWN_MS, static_cast<int16_t>(palette_x(4) + 5), static_cast<int16_t>(palette_y(0) + 5));
    click(EDITOR_SHOWN_MS + 300, static_cast<int16_t>(map_x(6) + 7), static_cast<int16_t>(map_y(7) + 7));
    click(EDITOR_SHOWN_MS + 600, 290, 180);
    keys(EDITOR_SHOWN_MS + 900, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    load_tracks_menu_shapes();
    EXPECT_EQ(element(6, 7), 4);
}

// Enter takes the last placement back only while the cursor has not moved
// since: moved away and back (by keys either way, the mouse, a scroll bar),
// Enter places the tile again, and the cell shows it.
TEST_F(TrackEditorTest, EnterAfterTheCursorMovedAwayAndBackPlacesAgain)
{
    const struct {
        const char* what;
        std::function<uint64_t(uint64_t)> move; // from `at`; returns when it is over
    } cases[] = {
        {"Right, Left", [](uint64_t at) { return keys(at, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT}); }},
        {"Left, Right", [](uint64_t at) { return keys(at, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}); }},
        {"Down, Up", [](uint64_t at) { return keys(at, {SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}); }},
        {"Up, Down", [](uint64_t at) { return keys(at, {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}); }},
        {"the mouse", [](uint64_t at) {
             scripted_mouse_motion(at, shell_kit_window_x(map_x(4) + 7), shell_kit_window_y(map_y(3) + 7));
             scripted_mouse_motion(at + 150, shell_kit_window_x(map_x(3) + 7), shell_kit_window_y(map_y(3) + 7));
             return at + 300;
         }},
        // Beside the horizontal thumb on its right (the view and the cursor
        // one column on), then on its left (back).
        {"the scroll bar", [](uint64_t at) {
             click(at, 190, 183);
             click(at + 300, 10, 183);
             return at + 600;
         }},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // The empty, flat cell (3, 3) of DEFAULT.
        track_validation_column = 3;
        track_validation_row = 3;
        ASSERT_EQ(element(3, 3), 0);
        // The straight (palette cell 4, 0) placed at the cursor.
        uint64_t t = keys(EDITOR_SHOWN_MS, {SDL_SCANCODE_SPACE, SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT,
                                            SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
                                            SDL_SCANCODE_RETURN});
        t = c.move(t + 100);
        t = keys(t + 100, {SDL_SCANCODE_RETURN});
        exit_editor(t + 300, true);
        load_tracks_menu_shapes();
        EXPECT_EQ(element(3, 3), 4) << c.what << ": placed again, not taken back";
        EXPECT_EQ(track_editor.map_column, 3) << c.what;
        EXPECT_EQ(track_editor.map_row, 3) << c.what;
        EXPECT_EQ(track_editor.view_column, 0) << c.what;
        EXPECT_EQ(track_editor.view_row, 0) << c.what;
        EXPECT_TRUE(same_picture(map_x(3), map_y(3), palette_x(4), palette_y(0), 16)) << c.what << ": the cell shows the straight";
    }
}

// A key between two ticks moves the map cursor in the first picture
// presented after it, at most two ticks later: the finished picture (the map
// redrawn, the cursor on its new cell), not one on the way there.
TEST_F(TrackEditorTest, AKeyMovesTheCursorInTheNextPicture)
{
    track_validation_column = 0;
    track_validation_row = 0;
    constexpr uint64_t KEY_MS = EDITOR_SHOWN_MS + 503;
    static std::vector<uint8_t> before, settled;
    static int16_t column_before = -1;
    presented_pictures.clear();
    menu_kit_on_pump() = [] {
        presented_pictures_record();
        const uint64_t now = clock_milliseconds();
        if (now < KEY_MS) column_before = track_editor.map_column;
        // The cursor blinks every 16 ticks: 100 ms on it still shows.
        if (now >= KEY_MS + 100 && settled.empty()) settled = screen_now();
    };
    keys(KEY_MS, {SDL_SCANCODE_RIGHT});
    exit_editor(KEY_MS + 400, false);
    load_tracks_menu_shapes();
    EXPECT_EQ(column_before, 0);
    before = presented_pictures.front().pixels;
    for (const presented_picture& p : presented_pictures)
        if (p.at_ms <= KEY_MS) before = p.pixels;
    const presented_picture* next = presented_after(KEY_MS);
    ASSERT_NE(next, nullptr) << "a picture after the key";
    EXPECT_LE(next->at_ms, KEY_MS + 20) << "presented at " << next->at_ms;
    ASSERT_FALSE(settled.empty());
    EXPECT_NE(next->pixels, before) << "the key changed the picture";
    EXPECT_EQ(next->pixels, settled) << "the first picture after the key is the finished one";
    settled.clear();
}

// Every key typed reaches the editor, however it falls against the ticks,
// the cursor's blinking and the pictures: keys alone, two in one tick, two
// in one millisecond, one on a blink. The editor is left with the mouse, so
// a lost key shows as a cursor short of its place instead of a script that
// never gets the editor to its end.
TEST_F(TrackEditorTest, EveryKeyTypedMovesTheMapCursor)
{
    track_validation_column = 0;
    track_validation_row = 0;
    constexpr uint64_t KEY_MS = EDITOR_SHOWN_MS + 500;
    const uint64_t offsets[] = {0, 80, 83, 160, 162, 320, 480, 481, 640};
    for (uint64_t at : offsets) scripted_key_tap(KEY_MS + at, SDL_SCANCODE_RIGHT);
    for (uint64_t at : offsets) scripted_key_tap(KEY_MS + 1000 + at, SDL_SCANCODE_DOWN);
    static int16_t column_before_down = -1;
    menu_kit_on_pump() = [] {
        if (clock_milliseconds() < KEY_MS + 1000) column_before_down = track_editor.map_column;
    };
    exit_editor(KEY_MS + 2000, false);
    load_tracks_menu_shapes();
    const int16_t keys_typed = static_cast<int16_t>(std::size(offsets));
    EXPECT_EQ(column_before_down, keys_typed) << "every Right arrow moved the cursor a column";
    EXPECT_EQ(track_editor.map_column, keys_typed);
    EXPECT_EQ(track_editor.map_row, keys_typed) << "every Down arrow moved the cursor a row";
}

// A press on a scroll bar beside its thumb steps the view one cell and takes
// the cursor along; a press on the page bar beside its thumb turns a page.
TEST_F(TrackEditorTest, PressesOnTheScrollBarsMoveTheViewAndThePage)
{
    track_validation_column = 0;
    track_validation_row = 0;
    click(EDITOR_SHOWN_MS, 190, 183);        // right of the horizontal thumb
    click(EDITOR_SHOWN_MS + 300, 204, 170);  // below the vertical thumb
    click(EDITOR_SHOWN_MS + 600, 300, 135);  // right of the page thumb
    exit_editor(EDITOR_SHOWN_MS + 900, false);
    load_tracks_menu_shapes();
    EXPECT_EQ(track_editor.view_column, 1);
    EXPECT_EQ(track_editor.view_row, 1);
    EXPECT_EQ(track_editor.map_column, 1) << "the cursor moves with the view";
    EXPECT_EQ(track_editor.map_row, 1);
    EXPECT_EQ(track_editor.page, 2);
}

// The tile line under the map shows the name of the tile under the cursor
// whole on the screen's last rows: every pixel of the name, drawn where the
// editor draws it into a window taller than the screen, is on the presented
// picture in the text's colour (the tails of "p" and "y" of "Empty" too).
TEST_F(TrackEditorTest, TheTileNameShowsWholeOnTheScreensLastRows)
{
    track_validation_column = 0;
    track_validation_row = 0;
    constexpr uint64_t LOOK_MS = EDITOR_SHOWN_MS + 400;
    static std::vector<uint8_t> shown;
    static char name[64];
    shown.clear();
    menu_kit_on_pump() = [] {
        if (clock_milliseconds() < LOOK_MS || !shown.empty()) return;
        shown.assign(sdl3_video.previous_pixels, sdl3_video.previous_pixels + VGA_PIXELS);
        const uint8_t code = track_editor_map_tile(track_editor.map_column, track_editor.map_row);
        track_editor_screen::editor_text(track_editor_data.name_ids[code], name, sizeof name);
    };
    exit_editor(LOOK_MS + 100, false);
    load_tracks_menu_shapes();
    ASSERT_FALSE(shown.empty()) << "a picture was presented";
    EXPECT_STREQ(name, "Empty");
    constexpr int TALLER = 4; // a window is at most one 64 KiB page
    sprite* tall = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT + TALLER);
    ASSERT_NE(tall, nullptr);
    sprite_select_target(tall);
    sprite_clear_target(0);
    const uint8_t colour = static_cast<uint8_t>(dialog_fnt_colour);
    font_set_colors(colour, 0);
    font_draw_text(name, track_editor_screen::NAME_X, track_editor_screen::NAME_Y);
    const uint8_t* drawn = sprite_window_image(tall) + SHAPE2D_HEADER_BYTES;
    int ink = 0, off_screen = 0, missing = 0;
    for (int y = 0; y < SCREEN_HEIGHT + TALLER; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (drawn[y * SCREEN_WIDTH + x] != colour) continue;
            ++ink;
            if (y >= SCREEN_HEIGHT) ++off_screen;
            else if (shown[static_cast<size_t>(y * SCREEN_WIDTH + x)] != colour) ++missing;
        }
    sprite_free_wnd(tall);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(off_screen, 0) << "pixels of \"" << name << "\" below the screen's last row";
    EXPECT_EQ(missing, 0) << "pixels of \"" << name << "\" not shown";
    shown.clear();
}

} // namespace
