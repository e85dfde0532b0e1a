// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game driven by scripted input on the virtual clock through the
// car and opponent menus: the car menu chooses ZORA with the other
// transmission and colour, the opponent menu chooses opponent 3, a race is
// driven and its replay saved from the race menu, and the game quits with
// status 0. The replay's header holds the choices; on the way the presented
// picture shows the car in its new paint and the opponent's portrait.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "platform/video.h"
#include "render/car_shapes.h"
#include "render/raster_2d.h"
#include "runtime/mmgr.h"
#include "shell/car_menu.h"
#include "shell/main_menu.h"
#include "shell/opponent_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_header.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;
using game_session::check_failed;

// True while the car menu's resources or the first opponent portrait are loaded; both of the menu
// screens driven below are told apart from the main menu by this.
bool in_a_menu_screen() { return carresptr != nullptr || oppresources[0] != nullptr; }
// The main menu counts as ready to take keys only once its idle counter has passed 20, cvxptr is
// null and neither menu screen's resources are loaded.
bool main_menu_settled() { return menu_idle_counter > 20 && cvxptr == nullptr && !in_a_menu_screen(); }
// Only the car menu's resources are loaded: cvxptr is null and the opponent portraits are not.
bool in_car_menu() { return carresptr != nullptr && cvxptr == nullptr && oppresources[0] == nullptr; }

// The picture last presented in the window, as palette indexes where they
// can be told apart (-1 where the colour is none of the palette's).
std::vector<int> presented()
{
    // The front page is the one last shown; a missing page or one not of VGA size gives an empty
    // vector, which callers report as a failed check.
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    if (page.pixels == nullptr || page.width != VGA_WIDTH || page.height != VGA_HEIGHT) return {};
    std::vector<int> out(VGA_PIXELS, -1);
    // Each window pixel is searched against all 256 palette entries and the first match wins, so
    // two entries with the same colour both read back as the lower index.
    for (int i = 0; i < VGA_PIXELS; ++i)
        for (int c = 0; c < 256; ++c)
            if (sdl3_video.palette_pixels[c] == page.pixels[i]) {
                out[static_cast<size_t>(i)] = c;
                break;
            }
    return out;
}

// Counts matches in rows [top, bottom) and columns [0, right) of a VGA-wide picture; the caller
// keeps the bounds inside the picture. For example, (0, 95, 320) covers 95 * 320 = 30400 pixels.
int count_in(const std::vector<int>& picture, int colour, int top, int bottom, int right)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < right; ++x) n += picture[static_cast<size_t>(y * VGA_WIDTH + x)] == colour;
    return n;
}

// Runs inside EXPECT_EXIT's child process, so only its exit status and stderr reach the test.
void choose_car_and_opponent_then_race()
{
    // Static so the lambdas below, which capture nothing, can share the clock times one step sets
    // with the condition of the next.
    static uint64_t chosen = 0;
    static uint64_t released = 0;
    // Each entry has a name, a condition on the game's state and an action that schedules keys at
    // offsets from the time t it is given.
    steps() = {
        {"menu: the car", [] { return main_menu_settled(); },
         [](uint64_t t) {
             tap(t + 50, SDL_SCANCODE_LEFT);
             tap(t + 150, SDL_SCANCODE_RETURN);
         }},
        {"car menu: the next car, the transmission, the colour", [] { return in_car_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             // DOWN then RETURN picks the next car, two DOWNs then RETURN the transmission, and
             // one DOWN then RETURN the colour. The next step waits until 500 ms after the last
             // RETURN.
             tap(t + 100, SDL_SCANCODE_DOWN);
             tap(t + 200, SDL_SCANCODE_RETURN);
             tap(t + 300, SDL_SCANCODE_DOWN);
             tap(t + 400, SDL_SCANCODE_DOWN);
             tap(t + 500, SDL_SCANCODE_RETURN);
             tap(t + 600, SDL_SCANCODE_DOWN);
             tap(t + 700, SDL_SCANCODE_RETURN);
             chosen = t + 700;
         }},
        {"car menu: ZORA in its second paint on the screen",
         [] { return in_car_menu() && chosen != 0 && clock_milliseconds() > chosen + 500; },
         [](uint64_t t) {
             // Only the first four bytes of the car id are compared.
             if (std::memcmp(carmenu_car_ids[carmenu_current], "ZORA", 4) != 0) check_failed("ZORA is shown");
             const std::vector<int> picture = presented();
             if (picture.empty()) check_failed("a picture was presented");
             // ZORA's paints: 12, 9, 10.
             const int second = count_in(picture, 9, 0, 95, 320), first = count_in(picture, 12, 0, 95, 320);
             std::fprintf(stderr, "car paint pixels: %d of the second, %d of the first\n", second, first);
             // Rows 0 to 94 across the full width must hold at least 1000 pixels of index 9 and at
             // most 200 of index 12.
             if (second < 1000 || first > 200) check_failed("the car in its second paint");
             tap(t + 100, SDL_SCANCODE_DOWN);
             // "done" once: its repeats, on into the main menu, neither
             // open the car menu again nor start a race.
             chosen = scripted_key_held(t + 200, SDL_SCANCODE_RETURN, 20);
         }},
        {"menu: the opponent",
         [] {
             // A settled main menu whose player car is already ZORA shows that the car menu's
             // choices were kept.
             return main_menu_settled() && std::memcmp(gameconfig.player_car_id, "ZORA", 4) == 0 &&
                    clock_milliseconds() > chosen + 100;
         },
         [](uint64_t t) {
             tap(t + 50, SDL_SCANCODE_LEFT);
             tap(t + 150, SDL_SCANCODE_LEFT);
             tap(t + 250, SDL_SCANCODE_RETURN);
         }},
        {"opponent menu: next three times", [] { return oppresources[0] != nullptr; },
         [](uint64_t t) {
             tap(t + 300, SDL_SCANCODE_RIGHT);
             tap(t + 400, SDL_SCANCODE_RETURN);
             tap(t + 500, SDL_SCANCODE_RETURN);
             tap(t + 600, SDL_SCANCODE_ESCAPE); // Esc takes "next" too
             chosen = t + 600;
         }},
        {"opponent menu: opponent 3's portrait on the screen",
         [] {
             // Both the loaded portrait and the config must agree on opponent 3, at least 500 ms
             // after the last key.
             return oppresources[3] != nullptr && gameconfig.opponent_number == 3 && clock_milliseconds() > chosen + 500;
         },
         [](uint64_t t) {
             const std::vector<int> picture = presented();
             if (picture.empty()) check_failed("a picture was presented");
             const uint8_t* portrait = oppresources[3];
             const int w = shape2d_get_width(portrait), h = shape2d_get_height(portrait);
             const int px = shape2d_get_pos_x(portrait), py = shape2d_get_pos_y(portrait);
             // The portrait is read as w * h bytes, one per pixel, starting 16 bytes in.
             const uint8_t* pixels = portrait + 16;
             int differing = 0, compared = 0;
             // Inside the frame drawn over it.
             for (int y = 4; y < h - 4; ++y)
                 for (int x = 4; x < w - 6; ++x) {
                     const uint8_t p = pixels[y * w + x];
                     if (p == 255) continue;
                     ++compared;
                     differing += picture[static_cast<size_t>((py + y) * VGA_WIDTH + px + x)] != p;
                 }
             std::fprintf(stderr, "portrait: %d of %d pixels differ\n", differing, compared);
             if (compared < 1000 || differing != 0) check_failed("opponent 3's portrait");
             tap(t + 100, SDL_SCANCODE_RIGHT);
             tap(t + 200, SDL_SCANCODE_RIGHT);
             tap(t + 300, SDL_SCANCODE_RIGHT);
             scripted_key_held(t + 400, SDL_SCANCODE_RETURN); // "done" once, as in the car menu
         }},
        {"menu: drive", [] { return main_menu_settled() && gameconfig.opponent_number == 3; },
         [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: accelerate", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             // UP is held for 2000 ms, from t + 100 to t + 2100.
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             released = t + 2100;
             scripted_key(released, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
         }},
        {"race: Esc", [] { return released != 0 && clock_milliseconds() > released + 100; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_ESCAPE); }},
        // The race menu: "Save the replay" four steps down past the disabled
        // "End the race"; the name "t4".
        {"paused view: save the replay", [] { return game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             tap(t + 200, SDL_SCANCODE_ESCAPE);
             // The DOWNs fall at t + 400, 450, 500 and 550, before the RETURN at t + 700.
             for (int i = 0; i < 4; ++i) tap(t + 400 + 50 * i, SDL_SCANCODE_DOWN);
             tap(t + 700, SDL_SCANCODE_RETURN);
             // T, 4 and RETURN type the file name.
             tap(t + 1000, SDL_SCANCODE_T);
             tap(t + 1050, SDL_SCANCODE_4);
             tap(t + 1100, SDL_SCANCODE_RETURN);
         }},
        {"saved: back to the menu", [] { return fs::exists("t4.rpl") || fs::exists("T4.RPL"); },
         [](uint64_t t) {
             tap(t + 300, SDL_SCANCODE_ESCAPE);
             tap(t + 500, SDL_SCANCODE_UP);
             tap(t + 600, SDL_SCANCODE_RETURN);
         }},
        {"menu: quit", [] { return main_menu_settled(); },
         [](uint64_t t) {
             // Ctrl+Q asks to quit, and Y confirms, which should end the child with status 0.
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 600000);
    // Reached only if run_game returns. _Exit skips destructors, and status 3 fails
    // ExitedWithCode(0).
    std::_Exit(3);
}

class CarAndOpponentSession : public GameSessionTest {};

TEST_F(CarAndOpponentSession, TheChosenCarAndOpponentRaceAndTheReplaySaysSo)
{
    copy_sample_data(false);
    // The regex matches stderr only if the line printed at the portrait check reports zero
    // differing pixels.
    EXPECT_EXIT(choose_car_and_opponent_then_race(), ::testing::ExitedWithCode(0), "portrait: 0 of");

    // The replay is read in the parent process after the child has written it.
    const std::vector<uint8_t> replay = read_file("t4.rpl");
    // The size is checked first, so every header offset read below lies inside the file.
    ASSERT_GE(replay.size(), static_cast<size_t>(REPLAY_FILE_OVERHEAD));
    EXPECT_EQ(std::string(replay.begin() + RH_OFS_PLAYER_CAR_ID, replay.begin() + RH_OFS_PLAYER_CAR_ID + 4), "ZORA");
    EXPECT_EQ(replay[RH_OFS_PLAYER_CAR_COLOUR], 1) << "the second colour";
    EXPECT_EQ(replay[RH_OFS_PLAYER_TRANSMISSION], 0) << "the manual gearbox, not the default automatic";
    EXPECT_EQ(replay[RH_OFS_OPPONENT_NUMBER], 3) << "opponent 3";
    // Its car was never chosen: the player's car in the other colour.
    EXPECT_EQ(std::string(replay.begin() + RH_OFS_OPPONENT_CAR_ID, replay.begin() + RH_OFS_OPPONENT_CAR_ID + 4), "ZORA");
    EXPECT_EQ(replay[RH_OFS_OPPONENT_CAR_COLOUR], 0);
    EXPECT_EQ(replay[RH_OFS_OPPONENT_TRANSMISSION], 0);
    // The length is stored low byte first. For example, bytes 0x15 then 0x00 give 21, which passes
    // the check below.
    const uint16_t length = static_cast<uint16_t>(replay[RH_OFS_LENGTH] | replay[RH_OFS_LENGTH + 1] << 8);
    EXPECT_GT(length, 20) << "the race was driven";
}

} // namespace
