// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's reset after the whole game ran in the test's own process: the
// main menu, a race driven, and then no more input, so the script runs out
// in the middle of the race and unwinds the game. Every global of the shell is back as at program start,
// and the fresh program puts back every other layer's.
#include <gtest/gtest.h>

#include "kit/game_session.h"
#include "kit/reset_check.h"
#include "shell/main_menu.h"
#include "shell/shell_reset.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

namespace {

using game_session::steps;
using game_session::tap;

bool shell_reset_in_main_menu() { return menu_idle_counter > 0 && cvxptr == nullptr; }

class ShellReset : public GameSessionTest {};

TEST_F(ShellReset, PutsBackEveryGlobalOfTheLayerAfterAGameCutShortInARace)
{
    copy_sample_data(false);
    static uint64_t accelerating_until = 0;
    accelerating_until = 0;
    steps() = {
        {"menu: drive", [] { return shell_reset_in_main_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: accelerate, then no more input", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             accelerating_until = t + 2100;
             scripted_key(accelerating_until, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
         }},
    };
    std::string ran_out;
    try {
        game_session::run_game({"--nointro"}, 20000);
    } catch (const scripted_input_ran_out& e) {
        ran_out = e.what();
    }
    ASSERT_NE(ran_out, "") << "the game waited in the race when the script ran out";
    EXPECT_GT(state.frame, 20) << "the race ran";

    kit_expect_reset_puts_back("shell", shell_reset, 30);
}

} // namespace
