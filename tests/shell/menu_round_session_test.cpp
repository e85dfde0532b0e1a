// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game from its start without input (the title sequence to the
// main menu), then a round of the menus by keys: the opponent menu, the track
// menu, the track editor and back. The main menu's picture comes back as it
// was the first time (its bank, freed into the memory manager's cache, was
// once taken back from a stale chunk of its name: garbage on the screen).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "platform/video.h"
#include "render/race_assets.h"
#include "runtime/mmgr.h"
#include "shell/main_menu.h"
#include "shell/race_state.h"

namespace {

using game_session::steps;
using game_session::tap;
using game_session::check_failed;
using game_session::in_a_menu;
using game_session::track_menu_on_screen;
using game_session::editor_on_screen;

constexpr uint64_t KEY_GAP_MS = 150;
constexpr uint64_t MENU_SETTLE_MS = 800;

std::vector<uint8_t>& first_menu_picture()
{
    static std::vector<uint8_t> p;
    return p;
}

// Pixels of the main menu's top rows (the title and the sky, no button whose
// frame the highlight animates) that differ from its first picture.
int menu_top_differing()
{
    const uint8_t* screen = video_vga_page();
    const std::vector<uint8_t>& first = first_menu_picture();
    int differing = 0;
    for (int i = 0; i < 320 * 70; ++i)
        if (screen[i] != first[static_cast<size_t>(i)]) ++differing;
    return differing;
}
bool main_menu_as_first_shown() { return in_a_menu() && menu_top_differing() == 0; }
// Time since the last step acted.
bool since_last_step(uint64_t ms) { return clock_milliseconds() > game_session::last_action_ms() + ms; }

uint64_t taps(uint64_t at, std::initializer_list<SDL_Scancode> keys)
{
    for (SDL_Scancode k : keys) {
        tap(at, k);
        at += KEY_GAP_MS;
    }
    return at;
}

void round_of_the_menus()
{
    steps() = {
        {"main menu after the title sequence: the opponent menu",
         [] { return in_a_menu() && menu_idle_counter > 100; },
         [](uint64_t t) {
             const uint8_t* screen = video_vga_page();
             first_menu_picture().assign(screen, screen + 320 * 200);
             taps(t + 100, {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN});
         }},
        {"opponent menu: done", [] { return since_last_step(500) && in_a_menu() && menu_top_differing() > 1000; },
         [](uint64_t t) { taps(t + MENU_SETTLE_MS, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}); }},
        {"main menu: tracks", [] { return since_last_step(500) && main_menu_as_first_shown(); },
         [](uint64_t t) { taps(t + MENU_SETTLE_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"track menu: edit", [] { return track_menu_on_screen(); },
         [](uint64_t t) { taps(t + MENU_SETTLE_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"editor: exit", [] { return editor_on_screen(); },
         [](uint64_t t) {
             uint64_t at = taps(t + MENU_SETTLE_MS, {SDL_SCANCODE_SPACE});
             for (int i = 0; i < 12; ++i) at = taps(at, {SDL_SCANCODE_DOWN});
             taps(at, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN});
         }},
        {"track menu: main menu", [] { return track_menu_on_screen(); },
         [](uint64_t t) { taps(t + MENU_SETTLE_MS, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }},
        {"main menu: its picture as the first time; quit",
         [] { return since_last_step(1500) && !track_menu_on_screen(); },
         [](uint64_t t) {
             std::fprintf(stderr, "  %d pixels of the main menu's top differ from the first picture\n",
                          menu_top_differing());
             if (!main_menu_as_first_shown()) check_failed("the main menu's picture comes back");
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({}, 60000);
    std::_Exit(3);
}

class MenuRoundSession : public GameSessionTest {};

TEST_F(MenuRoundSession, TheMainMenuComesBackWholeAfterTheTitleTheOpponentMenuAndTheEditor)
{
    copy_sample_data(false);
    EXPECT_EXIT(round_of_the_menus(), ::testing::ExitedWithCode(0), "its picture as the first time");
}

} // namespace
