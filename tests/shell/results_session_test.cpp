// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game through the results screen: a lap of DEFAULT driven with
// the keys of the sample replays' scripted driver (it finishes), the results
// with a best time entered under a typed name, the race again from there,
// slower, ranked below it (Enter held on its name and on "main menu" acting
// once), and the game left with status 0; the 364-byte
// ".hig" read back, and the table's rows on the presented picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "platform/le_access.h"
#include "platform/video.h"
#include "render/bitmap_font.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"
#include "shell/results_screen.h"
#include "simulation/car_data.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "tools/sampledata/scripted_driver.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;
using game_session::check_failed;
using game_session::in_a_menu;

// The second race holds the brake this many ticks on the line first.
constexpr int SLOWER_BY_TICKS = 60;

driver_state driver;
uint8_t held = 0;
int32_t last_tick = -1;
bool driving = false;

const struct {
    uint8_t bit;
    SDL_Scancode key;
} input_keys[] = {{CAR_INPUT_ACCELERATE, SDL_SCANCODE_UP}, {CAR_INPUT_BRAKE, SDL_SCANCODE_DOWN},
                  {CAR_INPUT_RIGHT, SDL_SCANCODE_RIGHT}, {CAR_INPUT_LEFT, SDL_SCANCODE_LEFT},
                  {CAR_INPUT_SHIFT_UP, SDL_SCANCODE_SPACE}, {CAR_INPUT_SHIFT_DOWN, SDL_SCANCODE_RETURN}};

void hold(uint8_t input)
{
    const uint64_t now = clock_milliseconds();
    for (const auto& k : input_keys)
        if ((held & k.bit) != (input & k.bit)) scripted_key(now, k.key, SDL_KMOD_NONE, (input & k.bit) != 0);
    held = input;
}

// Each pump while driving: once the simulation has caught up with the ticks
// recorded, the scripted driver looks at the car and the keys of its input
// for the next tick are held (as the sample replays were recorded).
void drive_keys()
{
    if (!driving || game_replay_mode != 0 || state.frame != elapsed_time2 || state.frame == last_tick) return;
    last_tick = state.frame;
    hold(state.player.crash_state == 0 ? driver_input(driver, state.player, simd_player) : 0);
}

void start_driving(int wait_ticks)
{
    driver_settings settings;
    settings.wait_ticks = wait_ticks;
    driver = driver_start(settings);
    last_tick = -1;
    held = 0;
    driving = true;
}

void stop_driving()
{
    driving = false;
    hold(0);
}

void type_name(uint64_t at, const char* name, bool enter_held = false)
{
    for (const char* p = name; *p != '\0'; ++p, at += 30)
        tap(at, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (*p - 'a')));
    if (enter_held)
        scripted_key_held(at + 30, SDL_SCANCODE_RETURN);
    else
        tap(at + 30, SDL_SCANCODE_RETURN);
}

// On the presented picture, the highlighted row of the table (the border
// colour, which nothing else on the screen uses) is the rank of the entry
// just made; its name starts at the name column and is as wide as the
// typed name, and its time fills the time column.
void check_table_row(int16_t rank, const char* name)
{
    const uint8_t* screen = video_vga_page();
    const uint8_t colour = static_cast<uint8_t>(dialog_border_color);
    uint8_t* font = active_font_definition;
    font_set_fontdef2(fontnptr);
    const int16_t name_width = font_text_width(name);
    const int16_t glyph_rows = font_glyph_height;
    font_set_fontdef2(font);
    int name_left = 320, name_right = -1, time_pixels = 0, other_rows = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (screen[y * 320 + x] != colour) continue;
            const int row_y = HIGHSCORE_FIRST_ROW_Y + HIGHSCORE_ROW_STEP * rank;
            if (y < row_y || y >= row_y + glyph_rows) {
                ++other_rows;
                continue;
            }
            if (x < HIGHSCORE_COLUMN_CAR) {
                name_left = std::min(name_left, x);
                name_right = std::max(name_right, x);
            }
            if (x >= HIGHSCORE_COLUMN_TIME) ++time_pixels;
        }
    std::fprintf(stderr, "row %d: name %d..%d (%d wide), %d time pixels, %d elsewhere\n", rank, name_left, name_right,
                 name_width, time_pixels, other_rows);
    if (other_rows != 0) check_failed("only the new entry's row is highlighted");
    if (name_left < HIGHSCORE_COLUMN_NAME || name_right < HIGHSCORE_COLUMN_NAME + name_width / 2 ||
        name_right >= HIGHSCORE_COLUMN_NAME + name_width)
        check_failed("the typed name is drawn in the name column");
    if (time_pixels < 20) check_failed("the time is drawn in the time column");
}

void note_time(const char* path)
{
    std::ofstream out(path);
    out << gState_total_finish_time << "\n";
}

void two_races_with_best_times()
{
    static uint64_t entered = 0;
    steps() = {
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: the lap", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t) { start_driving(0); }},
        {"results: a best time, the name", [] { return ranking_highlight == 0; },
         [](uint64_t t) {
             stop_driving();
             note_time("race1.txt");
             type_name(t + 1000, "ada");
         }},
        {"results: the buttons", [] { return results_selection >= 0; },
         [](uint64_t t) {
             entered = t;
             check_table_row(0, "ada");
             tap(t + 100, SDL_SCANCODE_F12, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_RIGHT);
             tap(t + 400, SDL_SCANCODE_RETURN);
         }},
        {"race again: skip the start", [] { return entered != 0 && game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race again: wait, then the lap", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t) { start_driving(SLOWER_BY_TICKS); }},
        {"results: second, the name", [] { return ranking_highlight == 1; },
         [](uint64_t t) {
             stop_driving();
             note_time("race2.txt");
             // Enter held on the name and on "main menu" acts once: its
             // repeats take no button and start no race.
             type_name(t + 1000, "bob", true);
         }},
        {"results: back to the menu", [] { return results_selection >= 0; },
         [](uint64_t t) {
             check_table_row(1, "bob");
             tap(t + 700, SDL_SCANCODE_LEFT);
             scripted_key_held(t + 800, SDL_SCANCODE_RETURN);
         }},
        {"menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::on_pump() = drive_keys;
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

uint16_t read_time(const std::string& path)
{
    std::ifstream in(path);
    unsigned value = 0;
    in >> value;
    return static_cast<uint16_t>(value);
}

class ResultsSession : public GameSessionTest {};

TEST_F(ResultsSession, AFinishedRaceEntersABestTimeAndASlowerOneRanksBelowIt)
{
    copy_sample_data(false);
    EXPECT_FALSE(exists("DEFAULT.hig"));
    EXPECT_EXIT(two_races_with_best_times(), ::testing::ExitedWithCode(0), "row 1: name");

    const uint16_t first = read_time("race1.txt");
    const uint16_t second = read_time("race2.txt");
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first) << "the second race waited on the line";

    const std::vector<uint8_t> table = read_file("DEFAULT.hig");
    ASSERT_EQ(table.size(), 364u);
    const auto entry = [&table](int rank) { return table.data() + rank * HIGHSCORE_ENTRY_BYTES; };
    EXPECT_STREQ(reinterpret_cast<const char*>(entry(0)), "ada");
    EXPECT_STREQ(reinterpret_cast<const char*>(entry(1)), "bob");
    EXPECT_EQ(le_read_u16(entry(0) + HIGHSCORE_TIME_OFS), first) << "1/20 s at 20 ticks a second";
    EXPECT_EQ(le_read_u16(entry(1) + HIGHSCORE_TIME_OFS), second);
    for (int rank = 0; rank < 2; ++rank) {
        EXPECT_STREQ(reinterpret_cast<const char*>(entry(rank) + HIGHSCORE_CAR_OFS), "Vrombo Country");
        EXPECT_EQ(entry(rank)[HIGHSCORE_OUTCOME_OFS], 0) << "raced alone";
        EXPECT_STREQ(reinterpret_cast<const char*>(entry(rank) + HIGHSCORE_OPPONENT_OFS), " ");
    }
    for (int rank = 2; rank < HIGHSCORE_ENTRIES; ++rank)
        EXPECT_EQ(le_read_u16(entry(rank) + HIGHSCORE_TIME_OFS), HIGHSCORE_EMPTY_TIME) << rank;
    // The picture taken with Ctrl+F12 on the first results.
    EXPECT_TRUE(exists("SHOT0001.PNG"));
}

} // namespace
