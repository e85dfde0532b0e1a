// SPDX-License-Identifier: GPL-2.0-or-later
// Running the whole game in a test (header only): a copy of the sample data as
// the working directory, the game's own entry on the virtual clock with the
// dummy drivers, and a script of steps, each waiting for a condition on the
// game's state before it pushes real SDL events. Whatever ends the game (its
// exit question, a fatal error) ends the child process of a death test; a
// step that does not come, or a script that runs out, fails the case.
#pragma once

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/hook_stand_ins.h"
#include "kit/program_symbols.h"
#include "kit/sample_data_copy.h"
#include "kit/scripted_input.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/platform_hooks.h"
#include "shell/game_entry.h"
#include "shell/shell_reset.h"

namespace game_session {

namespace fs = std::filesystem;

constexpr uint64_t START_MS = 1000;
// A pump that finds the clock where it was this many times in a row moves it
// by a millisecond: loops that poll without reading the timer still see time pass.
constexpr int STILL_PUMPS_PER_MS = 1;

struct step {
    const char* what;
    std::function<bool()> ready;
    std::function<void(uint64_t now)> act;
};

inline std::vector<step>& steps()
{
    static std::vector<step> s;
    return s;
}
inline size_t& next_step()
{
    static size_t n = 0;
    return n;
}
inline void (*&kit_step())()
{
    static void (*f)() = nullptr;
    return f;
}
// Called on every pump after the script (for captures).
inline std::function<void()>& on_pump()
{
    static std::function<void()> f;
    return f;
}

inline std::chrono::steady_clock::time_point& real_start()
{
    static std::chrono::steady_clock::time_point t;
    return t;
}
inline uint64_t& last_action_ms()
{
    static uint64_t t = 0;
    return t;
}
inline uint64_t& wait_limit_ms()
{
    static uint64_t t = 0;
    return t;
}

inline void pump_hook()
{
    static uint64_t last_ms = 0;
    static int still = 0;
    const uint64_t now = clock_milliseconds();
    if (now == last_ms) {
        if (++still >= STILL_PUMPS_PER_MS) {
            clock_virtual_advance_ms(1);
            still = 0;
        }
    } else {
        still = 0;
    }
    last_ms = clock_milliseconds();
    if (on_pump()) on_pump()();
    while (next_step() < steps().size() && steps()[next_step()].ready()) {
        std::fprintf(stderr, "game session: %s at %llu ms (%.1f s of real time)\n", steps()[next_step()].what,
                     static_cast<unsigned long long>(clock_milliseconds()),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start()).count());
        steps()[next_step()].act(clock_milliseconds());
        ++next_step();
        last_action_ms() = clock_milliseconds();
    }
    if (next_step() < steps().size() && clock_milliseconds() > last_action_ms() + wait_limit_ms()) {
        // As a script that ran out: the case fails, naming the step and where
        // the game waited, and the program goes on.
        char text[256];
        std::snprintf(text, sizeof text, "game session: still waiting for \"%s\" at %llu ms",
                      steps()[next_step()].what, static_cast<unsigned long long>(clock_milliseconds()));
        const std::string message = std::string(text) + ", in " + program_call_stack(8);
        std::fprintf(stderr, "%s\n", message.c_str());
        next_step() = steps().size();
        throw scripted_input_ran_out(message);
    }
    kit_step()();
}

// A key tap at `at` (pushed once the clock reaches it).
inline void tap(uint64_t at, SDL_Scancode key, SDL_Keymod mod = SDL_KMOD_NONE) { scripted_key_tap(at, key, mod); }

// Runs the game's entry with the arguments in the working directory; returns
// its status (only when the main loop returns).
inline int run_game(std::vector<std::string> args, uint64_t idle_limit_ms = 60000,
                    int (*entry)(int, char**) = moltavex_sdl_main)
{
    kit_fresh_program();
    shell_reset();
    setenv("MOLTAVEX_VSYNC", "0", 1);
    // A fatal error's box would wait for a person whatever video driver runs
    // the test: it is written to standard error instead, and as SDL's dummy
    // driver answers, no box is shown (the key wait follows).
    dos_error_box = kit_error_box_unavailable;
    clock_use_virtual(START_MS);
    scripted_input_start();
    scripted_input_set_idle_limit(idle_limit_ms);
    kit_step() = platform_hooks.input_script_step;
    platform_hooks.input_script_step = pump_hook;
    next_step() = 0;
    real_start() = std::chrono::steady_clock::now();
    last_action_ms() = clock_milliseconds();
    // A step that does not come within the idle limit ends the run, naming it.
    wait_limit_ms() = idle_limit_ms > 1000 ? idle_limit_ms - 1000 : idle_limit_ms;
    args.insert(args.begin(), "moltavex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return entry(static_cast<int>(args.size()), argv.data());
}

} // namespace game_session

// A copy of the build's sample data (without its replays but "default.rpl"
// unless asked) as the working directory of the test.
class GameSessionTest : public TempDirTest {
protected:
    void copy_sample_data(bool with_default_replay)
    {
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), [with_default_replay](const std::string& name) {
            return kit_sample_file_not_replay(name) || (with_default_replay && name == "default.rpl");
        })) << kit_sample_data_dir();
    }
};
