// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game through the track menu and the track editor: DEFAULT's best
// time shown in the track menu; in the editor a new flat track, pieces placed
// by keys to a closed circuit (looked at in the presented grid), checked,
// saved as t2 (the menu then shows 't2' and no best time); t2 raced; then a
// save into a read-only directory shows its message and leaves the old file
// as it was; the game left with status 0. Afterwards t2.trk is 1802 bytes and
// passes the track check when read back. Editor resources of random bytes end
// the game with the file error, shown in the error box.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "kit/dialog_screen.h"
#include "kit/fresh_program.h"
#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "kit/hook_stand_ins.h"
#include "platform/dos_runtime.h"
#include "platform/video.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "shell/track_editor.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;
using game_session::check_failed;
using game_session::in_a_menu;
using game_session::track_menu_on_screen;
using game_session::editor_on_screen;

constexpr uint64_t SESSION_KEY_GAP_MS = 120;
// A menu's picture has come in whole (no key cuts its dissolve short) by then.
constexpr uint64_t MENU_DISSOLVED_MS = 600;
constexpr uid_t NOBODY = 65534;

bool main_menu_on_screen() { return in_a_menu() && !track_menu_on_screen(); }

// Whether the screen shows what `draw` draws in `colour`: drawn into a
// scratch window, every pixel it sets to the colour is that colour on the
// screen (and there is at least one).
bool shown_as_drawn(const std::function<void()>& draw, uint8_t colour)
{
    sprite_context saved;
    sprite_save_context(&saved);
    uint8_t* font = active_font_definition;
    sprite* scratch = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    sprite_select_target(scratch);
    sprite_clear_target(static_cast<uint8_t>(~colour));
    draw();
    const uint8_t* drawn = sprite_window_image(scratch) + SHAPE2D_HEADER_BYTES;
    const uint8_t* screen = video_vga_page();
    int set = 0, shown = 0;
    for (int i = 0; i < VGA_PIXELS; ++i) {
        if (drawn[i] != colour) continue;
        ++set;
        if (screen[i] == colour) ++shown;
    }
    sprite_free_wnd(scratch);
    sprite_restore_context(&saved);
    if (font != nullptr) font_set_fontdef2(font);
    std::fprintf(stderr, "  %d of %d pixels shown\n", shown, set);
    return set > 0 && shown == set;
}

// The track's name between quotes at the top, as the menu draws it.
bool name_shown(const char* name)
{
    char quoted[16];
    std::snprintf(quoted, sizeof quoted, "'%s'", name);
    return shown_as_drawn([&] { intro_draw_text(quoted, font_centered_text_x(quoted), 6, 15, 0); },
                          static_cast<uint8_t>(dialog_fnt_colour));
}

// The best time's title and the best entry in "fontn.fnt", as the menu draws
// them; whether any of it shows.
bool best_time_shown()
{
    const char* title = dialog_text("hs0");
    const bool title_shown = shown_as_drawn(
        [&] { intro_draw_text(title, font_centered_text_x(title), 18, 15, 0); }, static_cast<uint8_t>(dialog_fnt_colour));
    const bool entry_shown = shown_as_drawn(
        [] {
            font_set_fontdef2(fontnptr);
            highscore_draw_entry(0, 30, 0);
        },
        0);
    return title_shown && entry_shown;
}
// Rows 18..37 between the buttons' edges hold neither the title's white nor
// the entry's black.
bool no_best_time_shown()
{
    const uint8_t* screen = video_vga_page();
    for (int y = 18; y < 38; ++y)
        for (int x = 16; x < 304; ++x) {
            const uint8_t p = screen[y * 320 + x];
            if (p == 0 || p == dialog_fnt_colour) return false;
        }
    return true;
}

uint64_t editor_taps(uint64_t at, std::initializer_list<SDL_Scancode> keys)
{
    for (SDL_Scancode k : keys) {
        tap(at, k);
        at += SESSION_KEY_GAP_MS;
    }
    return at;
}

// The circuit, by tile: (palette column and row on page 1, map cells).
// Corners 6 south-east, 7 south-west, 9 north-west, 8 north-east; 180 the
// start heading east.
struct placement {
    uint8_t code;
    int column, row;
};
const placement circuit[] = {{6, 2, 2}, {5, 3, 2}, {5, 4, 2}, {7, 5, 2}, {4, 2, 3},
                             {4, 5, 3}, {8, 2, 4}, {180, 3, 4}, {5, 4, 4}, {9, 5, 4}};

bool circuit_placed()
{
    for (const placement& p : circuit)
        if (track_element_map[trackrows[p.row] + p.column] != p.code) return false;
    return true;
}

// Where each circuit piece's icon is on palette page 1 (column, row).
std::pair<int, int> palette_cell_of(uint8_t code)
{
    switch (code) {
    case 180: return {1, 0};
    case 4: return {4, 0};
    case 5: return {5, 0};
    default: return {code - 6, 1}; // 6..9
    }
}

// The editor's grid as presented: each placed piece looks as its icon in
// the palette (both on flat ground), but the cell the cursor blinks on.
void check_the_grid()
{
    const uint8_t* screen = video_vga_page();
    int compared = 0;
    for (const placement& p : circuit) {
        if (p.column == track_editor.map_column && p.row == track_editor.map_row) continue;
        const auto [pc, pr] = palette_cell_of(p.code);
        const int mx = 8 + 16 * p.column, my = 4 + 16 * p.row, px = 220 + 16 * pc, py = 36 + 16 * pr;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (screen[(my + y) * 320 + mx + x] != screen[(py + y) * 320 + px + x]) {
                    std::fprintf(stderr, "piece %d at (%d, %d) differs from its icon\n", p.code, p.column, p.row);
                    check_failed("the placed pieces show in the grid");
                }
        ++compared;
    }
    std::fprintf(stderr, "the grid shows the %d pieces as their icons\n", compared);
}

std::vector<uint8_t> file_bytes(const char* path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

void edit_race_and_save_read_only()
{
    static bool raced = false;
    steps() = {
        {"main menu: tracks", [] { return main_menu_on_screen(); },
         [](uint64_t t) { editor_taps(t + MENU_DISSOLVED_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"track menu: DEFAULT with its best time; edit", [] { return track_menu_on_screen(); },
         [](uint64_t t) {
             if (!name_shown("DEFAULT")) check_failed("the track's name in the menu");
             if (!best_time_shown()) check_failed("DEFAULT's best time in the menu");
             std::fprintf(stderr, "the menu shows 'DEFAULT' and its best time\n");
             editor_taps(t + MENU_DISSOLVED_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
         }},
        {"editor: a new flat track, the circuit placed", [] { return editor_on_screen(); },
         [](uint64_t t) {
             editor_taps(t + 400,
                  {// New, flat.
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN,
                   // The straight east-west: (3, 2), (4, 2), (4, 4).
                   SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_HOME,
                   SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN,
                   SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN,
                   SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
                   // The straight north-south: (5, 3), (2, 3).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,
                   SDL_SCANCODE_RETURN, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN,
                   // Corner 6 at (2, 2).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT,
                   SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN,
                   // Corner 7 at (5, 2).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT,
                   SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
                   // Corner 8 at (2, 4).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT,
                   SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
                   // Corner 9 at (5, 4).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT,
                   SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
                   // The start at (3, 4).
                   SDL_SCANCODE_SPACE, SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN,
                   SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN});
         }},
        {"the circuit in the grid: check it, save it as t2, leave",
         [] {
             // Once the last piece is in, the next picture shows it.
             static uint64_t placed_at = 0;
             if (!circuit_placed()) return false;
             if (placed_at == 0) placed_at = clock_milliseconds();
             return clock_milliseconds() > placed_at + 300;
         },
         [](uint64_t t) {
             check_the_grid();
             editor_taps(t + 100, {SDL_SCANCODE_C, SDL_SCANCODE_SPACE,
                            // To the save button, the name t2.
                            SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                            SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                            SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_T, SDL_SCANCODE_2,
                            SDL_SCANCODE_RETURN,
                            // The exit button.
                            SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
         }},
        {"track menu: 't2' without a best time; back", [] { return track_menu_on_screen() && fs::exists("t2.trk"); },
         [](uint64_t t) {
             if (std::strcmp(gameconfig.track_name, "t2") != 0) check_failed("the saved track's name");
             if (!name_shown("t2")) check_failed("'t2' in the menu");
             if (!no_best_time_shown()) check_failed("a fresh table has no best time to show");
             std::fprintf(stderr, "the menu shows 't2' and no best time\n");
             tap(t + MENU_DISSOLVED_MS, SDL_SCANCODE_ESCAPE);
         }},
        {"main menu: drive", [] { return main_menu_on_screen() && !raced; },
         [](uint64_t t) { tap(t + MENU_DISSOLVED_MS, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"racing t2", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             const std::vector<uint8_t> saved = file_bytes("t2.trk");
             if (std::strcmp(gameconfig.track_name, "t2") != 0 || saved.size() != TRACK_MAP_SIZE ||
                 std::memcmp(saved.data(), track_element_map, TRACK_MAP_SIZE) != 0)
                 check_failed("the race is on t2");
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             scripted_key(t + 2100, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             tap(t + 2300, SDL_SCANCODE_ESCAPE);
         }},
        {"paused: back to the main menu", [] { return game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             if (state.frame < 20) check_failed("t2 was driven");
             std::fprintf(stderr, "t2 raced for %u ticks\n", state.frame);
             raced = true;
             editor_taps(t + 200, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
         }},
        {"main menu: tracks again", [] { return raced && main_menu_on_screen() && menu_idle_counter > 20; },
         [](uint64_t t) { editor_taps(t + MENU_DISSOLVED_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"track menu: edit", [] { return track_menu_on_screen(); },
         [](uint64_t t) { editor_taps(t + MENU_DISSOLVED_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"editor: save into the read-only directory \"ro\"", [] { return editor_on_screen(); },
         [](uint64_t t) {
             // Someone allowed to write anywhere (root) gives that up first.
             if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) check_failed("setuid");
             editor_taps(t + 400, {SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
                            // The name stays t2; Tab to the directory, "ro".
                            SDL_SCANCODE_TAB, SDL_SCANCODE_R, SDL_SCANCODE_O, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN,
                            // The file is there: overwrite.
                            SDL_SCANCODE_O});
         }},
        {"the save failed: its message", [] { return dialog_box_on_screen(dialog_text("ser"), DIALOG_CENTRED, dialog_border_color); },
         [](uint64_t t) {
             std::fprintf(stderr, "the failed save's message\n");
             // Close it, leave the save dialog, leave the editor.
             editor_taps(t + 100, {SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
         }},
        {"track menu: back", [] { return track_menu_on_screen(); },
         [](uint64_t t) { tap(t + MENU_DISSOLVED_MS, SDL_SCANCODE_ESCAPE); }},
        {"main menu: quit", [] { return main_menu_on_screen() && menu_idle_counter > 20; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 60000);
    std::_Exit(3);
}

// Editor resources that cannot be loaded (the track menu takes its buttons'
// labels from them): the disk-error message, one more try, then Esc gives up,
// which ends the game with the fatal error. The error box is recorded as
// shown (the player closes it).
void give_up_on_the_editors_resources()
{
    steps() = {
        {"main menu: tracks", [] { return main_menu_on_screen(); },
         [](uint64_t t) {
             dos_error_box = kit_error_box_record;
             editor_taps(t + MENU_DISSOLVED_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
         }},
        {"the disk-error message: again, then Esc",
         [] { return dialog_box_on_screen(dialog_text("der"), DIALOG_CENTRED, dialog_border_color); },
         [](uint64_t t) {
             tap(t + 300, SDL_SCANCODE_SPACE);
             tap(t + 1300, SDL_SCANCODE_ESCAPE);
         }},
    };
    game_session::run_game({"--nointro"}, 20000);
    std::_Exit(3);
}

class TrackSession : public GameSessionTest {};

// "tedit.res" of random bytes (its length kept): the game ends with the
// file error, on the console and in the error box that the player reads.
TEST_F(TrackSession, DamagedEditorResourcesEndTheGameWithTheFileErrorInTheErrorBox)
{
    copy_sample_data(false);
    scramble_file("tedit.res", 0x7EDu);
    EXPECT_EXIT(give_up_on_the_editors_resources(), ::testing::ExitedWithCode(1),
                "the disk-error message: again, then Esc.*Cannot load game resource: tedit\n.*"
                "tedit FILE ERROR\r\\[error box: tedit FILE ERROR\\]");
}

TEST_F(TrackSession, ANewCircuitIsBuiltCheckedSavedAndRacedAndAReadOnlySaveKeepsTheOldFile)
{
    copy_sample_data(false);
    // DEFAULT's best time: one entry in an otherwise fresh table.
    uint8_t table[HIGHSCORE_TABLE_BYTES];
    highscore_make_fresh_table(table);
    std::memset(table, 0, HIGHSCORE_ENTRY_BYTES);
    std::memcpy(table + HIGHSCORE_NAME_OFS, "Ada", 3);
    std::memcpy(table + HIGHSCORE_CAR_OFS, "Vrombo Country", 14);
    table[HIGHSCORE_OPPONENT_OFS] = ' ';
    table[HIGHSCORE_TIME_OFS] = 1234 & 0xFF;
    table[HIGHSCORE_TIME_OFS + 1] = 1234 >> 8;
    write_file("DEFAULT.hig", std::vector<uint8_t>(table, table + sizeof table));
    // The read-only directory with a t2.trk of its own.
    make_dir("ro");
    const std::vector<uint8_t> old = read_file("DEFAULT.trk");
    write_file("ro/t2.trk", old);
    ::chmod(dir().c_str(), 0777);
    for (const auto& entry : fs::directory_iterator(dir()))
        if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0666);
    ::chmod((dir() + "/ro").c_str(), 0555);

    EXPECT_EXIT(edit_race_and_save_read_only(), ::testing::ExitedWithCode(0), "the failed save.s message");
    ::chmod((dir() + "/ro").c_str(), 0755);

    EXPECT_EQ(read_file("ro/t2.trk"), old) << "the old t2.trk is as it was";
    for (const auto& entry : fs::directory_iterator(dir() + "/ro"))
        EXPECT_EQ(entry.path().filename(), "t2.trk") << "no temporary file is left";
    const std::vector<uint8_t> saved = read_file("t2.trk");
    ASSERT_EQ(saved.size(), static_cast<size_t>(TRACK_MAP_SIZE));
    EXPECT_EQ(read_file("t2.hig").size(), static_cast<size_t>(HIGHSCORE_TABLE_BYTES)) << "a fresh table beside it";
    // Read back as the game reads a track, it passes the track check.
    kit_fresh_program();
    mmgr_init_conventional_arena();
    init_row_tables();
    init_trackdata();
    ASSERT_EQ(track_file_read("t2.trk", track_element_map), 0);
    EXPECT_EQ(track_setup(), TRACK_SETUP_OK);
}

} // namespace
