// The whole game driven by scripted input on the virtual clock: a race is
// driven, paused, saved under a typed name and left, and the game quits with
// status 0; the saved replay, replayed by the replay-dump tool, goes through
// exactly the states the game stepped through. And the attract demo after a
// minute in the main menu, with and without "default.rpl".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "kit/game_session.h"
#include "kit/state_image_fields.h"
#include "kit/tool_run.h"
#include "platform/dos_runtime.h"
#include "render/frame_camera.h"
#include "render/race_assets.h"
#include "shell/main_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "shell/results_screen.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_header.h"
#include "simulation/simulation_hooks.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;

// The game's state image after every tick it stepped, by tick (a tick stepped
// again, after the start was reset or a rewind, keeps its last image).
std::map<uint16_t, std::vector<uint8_t>> stepped;
void (*game_carstate)() = nullptr;

void capture_tick()
{
    std::vector<uint8_t> image(GAME_STATE_SIZE);
    image.resize(gamestate_serialize(image.data(), &state));
    stepped[state.frame] = image;
    game_carstate();
}

void install_capture()
{
    if (simulation_hooks.audio_carstate != capture_tick && simulation_hooks.audio_carstate != nullptr) {
        game_carstate = simulation_hooks.audio_carstate;
        simulation_hooks.audio_carstate = capture_tick;
    }
}

// The images of ticks 1..length, as the replay-dump tool writes them.
void write_stepped(const char* path, uint16_t length)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(length & 0xFF));
    out.put(static_cast<char>(length >> 8));
    for (uint16_t t = 1; t <= length; ++t) {
        const auto& image = stepped[t];
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
}

bool in_main_menu() { return menu_idle_counter > 0 && cvxptr == nullptr; }

// The race: Enter on the menu, a key skips the start sequence, accelerate for
// three seconds, Esc (the paused replay view), Esc (the race menu), "Save the
// replay" (four steps down past the disabled "End the race"), the name "t1",
// then the race menu again and "Back to the main menu" (one step up), and
// Ctrl+Q with "Yes" in the main menu.
void script_race_save_and_quit()
{
    static uint64_t released = 0;
    static uint16_t saved_length = 0;
    steps() = {
        {"menu: drive", [] { return in_main_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: accelerate", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             released = t + 3100;
             scripted_key(released, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
         }},
        {"race: Esc", [] { return released != 0 && clock_milliseconds() > released + 100; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_ESCAPE); }},
        {"paused view: race menu", [] { return game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             saved_length = gameconfig.replay_length;
             tap(t + 200, SDL_SCANCODE_ESCAPE);
             for (int i = 0; i < 4; ++i) tap(t + 400 + 50 * i, SDL_SCANCODE_DOWN);
             tap(t + 700, SDL_SCANCODE_RETURN);
             tap(t + 1000, SDL_SCANCODE_T);
             tap(t + 1050, SDL_SCANCODE_1);
             tap(t + 1100, SDL_SCANCODE_RETURN);
         }},
        {"saved: back to the menu", [] { return fs::exists("t1.rpl") || fs::exists("T1.RPL"); },
         [](uint64_t t) {
             write_stepped("game-states.bin", saved_length);
             tap(t + 300, SDL_SCANCODE_ESCAPE);
             tap(t + 500, SDL_SCANCODE_UP);
             tap(t + 600, SDL_SCANCODE_RETURN);
         }},
        {"menu: quit", [] { return in_main_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::on_pump() = install_capture;
}

void play_attract_then_quit()
{
    static bool demo_seen = false;
    steps() = {
        {"demo running", [] { return idle_expired != 0 && game_replay_mode == 2 && state.frame > 20; },
         [](uint64_t t) {
             demo_seen = true;
             tap(t, SDL_SCANCODE_SPACE);
         }},
        {"demo over: quit", [] { return demo_seen && idle_expired == 0 && cvxptr == nullptr; },
         [](uint64_t t) {
             tap(t + 200, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 500, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

void idle_without_demo_then_quit()
{
    steps() = {
        {"idle ran out", [] { return idle_expired != 0; }, [](uint64_t) {}},
        {"the title instead of the demo: a key", [] { return idle_expired == 0; },
         [](uint64_t t) { tap(t + 500, SDL_SCANCODE_SPACE); }},
        {"back at the menu: quit", [] { return idle_expired == 0 && in_main_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

void race_save_and_quit()
{
    script_race_save_and_quit();
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

[[noreturn]] void check_failed(const char* what)
{
    std::fprintf(stderr, "check failed: %s (tick %u, target %u, length %u, flags %u, mode %d)\n", what, state.frame,
                 elapsed_time2, gameconfig.replay_length, replay_recording_flags, game_replay_mode);
    std::_Exit(5);
}

// Waiting on the start line keeps the race clock, the target tick and the
// recording at zero; then two seconds of driving, one second of Q rewinds 15
// ticks (3/20 tick per timer tick) and letting go drives on from there with
// the recording cut at that tick.
void wait_drive_rewind_then_quit()
{
    static uint64_t skipped = 0;
    static uint64_t pressed = 0;
    static uint16_t rewind_from = 0;
    steps() = {
        {"menu: drive", [] { return in_main_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             skipped = t;
             tap(t, SDL_SCANCODE_SPACE);
         }},
        {"three seconds on the line: still zero; accelerate",
         [] { return game_replay_mode == 0 && skipped != 0 && clock_milliseconds() > skipped + 3000; },
         [](uint64_t t) {
             if (state.frame != 0 || elapsed_time2 != 0 || gameconfig.replay_length != 0 || state.race_mode != 0)
                 check_failed("the clock moved before the first input");
             scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             scripted_key(t + 2000, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             pressed = t + 2500;
             scripted_key(pressed, SDL_SCANCODE_Q, SDL_KMOD_NONE, true);
             scripted_key(pressed + 1000, SDL_SCANCODE_Q, SDL_KMOD_NONE, false);
         }},
        {"rewinding", [] { return pressed != 0 && game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t) { rewind_from = static_cast<uint16_t>(gameconfig.replay_length); }},
        {"driving on after the rewind", [] { return clock_milliseconds() > pressed + 1100 && game_replay_mode == 0; },
         [](uint64_t t) {
             if (replay_recording_flags != 3) check_failed("a rewound race is marked as continued");
             const int back = rewind_from - static_cast<int>(gameconfig.replay_length);
             if (back < 13 || back > 17) check_failed("one second of Q moves back about 15 ticks");
             if (state.frame > gameconfig.replay_length + 2) check_failed("the recording is cut at the rewound tick");
             std::fprintf(stderr, "rewound from %u to %u\n", rewind_from, gameconfig.replay_length);
             tap(t + 200, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 500, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

// F12 in a race turns on the 60 Hz pictures between ticks: a second of
// driving then shows about 60 pictures for its 20 ticks.
void interpolated_race_then_quit()
{
    static uint64_t started = 0;
    static uint16_t tick_at_start = 0;
    static uint32_t pictures = 0;
    // Each picture of the 60 Hz clock raises its count (from 1 after each new tick).
    game_session::on_pump() = [] {
        static uint64_t last = 0;
        const uint64_t key = (static_cast<uint64_t>(race_presentation.current_tick) << 32) | race_presentation.count;
        if (started != 0 && race_presentation.count != 0 && key != last) ++pictures;
        last = key;
    };
    steps() = {
        {"menu: drive", [] { return in_main_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             tap(t + 300, SDL_SCANCODE_F12);
             scripted_key(t + 500, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
         }},
        {"the mode is on: count", [] { return keenscan_enabled != 0 && state.race_mode != 0; },
         [](uint64_t t) {
             started = t;
             tick_at_start = state.frame;
         }},
        {"a second later",
         [] { return started != 0 && clock_milliseconds() >= started + 1000; },
         [](uint64_t t) {
             const int ticks = state.frame - tick_at_start;
             std::fprintf(stderr, "%d ticks, %u pictures\n", ticks, pictures);
             if (ticks < 18 || ticks > 22) check_failed("20 ticks a second go on");
             if (pictures < 50 || pictures > 70) check_failed("about 60 pictures a second");
             scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             tap(t + 200, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 500, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

// Against opponent 1: after two seconds of driving the player's car is
// wrecked (as hitting something at speed would); when its end countdown has
// run out the opponent, still racing, finishes its race on its own while the
// dialog counts the race time, and the game goes back to the menu.
void race_an_opponent_then_quit()
{
    static uint16_t left_at = 0;
    steps() = {
        {"menu: an opponent, drive", [] { return in_main_menu(); },
         [](uint64_t t) {
             gameconfig.opponent_number = 1;
             std::memcpy(gameconfig.opponent_car_id, "ZORA", 4);
             tap(t + 50, SDL_SCANCODE_RETURN);
         }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             scripted_key(t + 200, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
         }},
        {"two seconds of driving: the car is wrecked", [] { return game_replay_mode == 0 && state.frame >= 40; },
         [](uint64_t) { update_crash_state(CRASH_TYPE_CRASH, 0); }},
        {"the opponent's run", [] { return race_exit_request != 0 && is_in_replay != 0 && state.opponent.crash_state == 0; },
         [](uint64_t t) {
             left_at = state.frame;
             scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
         }},
        // The opponent won: four buttons, the replay's selected; two to the
        // right is the main menu.
        {"results: the main menu", [] { return results_selection >= 0; },
         [](uint64_t t) {
             tap(t + 100, SDL_SCANCODE_RIGHT);
             tap(t + 200, SDL_SCANCODE_RIGHT);
             tap(t + 300, SDL_SCANCODE_RETURN);
         }},
        {"back at the menu: quit", [] { return in_main_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             std::fprintf(stderr, "left at %u, opponent %u at %u\n", left_at, state.opponent.crash_state, state.frame);
             if (state.opponent.crash_state != 3 || state.frame <= left_at)
                 check_failed("the opponent raced on to its finish");
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 600000);
    std::_Exit(3);
}

class GameSession : public GameSessionTest {};

TEST_F(GameSession, DriveSaveTheReplayLeaveAndQuit)
{
    copy_sample_data(true);
    EXPECT_EXIT(race_save_and_quit(), ::testing::ExitedWithCode(0), "");

    const std::vector<uint8_t> replay = read_file("t1.rpl");
    ASSERT_GE(replay.size(), static_cast<size_t>(REPLAY_FILE_OVERHEAD));
    const uint16_t length = static_cast<uint16_t>(replay[24] | replay[25] << 8);
    EXPECT_EQ(replay.size(), REPLAY_FILE_OVERHEAD + length);
    EXPECT_GT(length, 40) << "three seconds of driving at 20 ticks per second";
    EXPECT_EQ(replay[22], 20) << "ticks per second";
    EXPECT_EQ(std::memcmp(replay.data() + 13, "DEFAULT", 8), 0) << "the track name";
    EXPECT_EQ(std::memcmp(replay.data(), "COUN", 4), 0) << "the default car";

    // The replay-dump tool replays it: the same state after every tick.
    const tool_run::result r = tool_run::run(MOLTAVEX_ZEMBRIT_PATH, dir(), {"t1"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<uint8_t> dumped = read_file("t1.BNI");
    std::vector<uint8_t> game = read_file("game-states.bin");
    ASSERT_EQ(game.size(), dumped.size());
    ASSERT_EQ(std::memcmp(game.data(), dumped.data(), 2), 0) << "the tick count";
    const size_t image = (dumped.size() - 2) / length;
    // The state keeps the random generator's seed as it was at the race's
    // start; the game warms the generator up at random before each race (so
    // it differs from run to run) and a replay does not carry it, so the tool
    // starts from the fixed seed. No driving uses it: only those bytes differ.
    std::vector<int> seed_bytes;
    for (int at = 0; at < static_cast<int>(image); ++at)
        if (state_image_field_name(at).rfind("random_state", 0) == 0) seed_bytes.push_back(at);
    ASSERT_EQ(seed_bytes.size(), 6u);
    // Esc ends the race at once (end reason 4, abort); a tick recorded before
    // the key and stepped after it carries the abort, which a replay does not
    // hold. Only the last tick may, and only in the race-end fields.
    std::vector<int> abort_bytes;
    int end_reason_at = -1;
    for (int at = 0; at < static_cast<int>(image); ++at) {
        const std::string name = state_image_field_name(at);
        if (name == "end_reason") end_reason_at = at;
        if (name == "end_reason" || name == "end_countdown" || name == "pEndFrame") abort_bytes.push_back(at);
    }
    ASSERT_GE(end_reason_at, 0);
    for (uint16_t tick = 1; tick <= length; ++tick) {
        uint8_t* g = game.data() + 2 + (tick - 1) * image;
        uint8_t* d = dumped.data() + 2 + (tick - 1) * image;
        for (int at : seed_bytes) g[at] = d[at];
        if (g[end_reason_at] == 4) {
            EXPECT_EQ(tick, length) << "only a tick stepped after Esc carries the abort";
            for (int at : abort_bytes) g[at] = d[at];
        }
        ASSERT_EQ(std::memcmp(g, d, image), 0) << "tick " << tick << ", the tool's state, then the game's:\n"
                                               << state_image_differences(d, g, 8);
    }
    std::error_code ec;
    EXPECT_FALSE(fs::exists("GH000000.TMP", ec));
}

TEST_F(GameSession, TheClockWaitsForTheFirstInputAndQRewinds)
{
    copy_sample_data(false);
    EXPECT_EXIT(wait_drive_rewind_then_quit(), ::testing::ExitedWithCode(0), "rewound from");
}

TEST_F(GameSession, F12DrawsSixtyPicturesASecondBetweenTicks)
{
    copy_sample_data(false);
    EXPECT_EXIT(interpolated_race_then_quit(), ::testing::ExitedWithCode(0), "ticks, [0-9]+ pictures");
}

TEST_F(GameSession, AnOpponentStillRacingFinishesAfterThePlayer)
{
    copy_sample_data(false);
    EXPECT_EXIT(race_an_opponent_then_quit(), ::testing::ExitedWithCode(0), "left at");
}

// A minute without input in the main menu plays the demo replay; a key ends
// it and the title comes back (the test then leaves with Ctrl+Q).
TEST_F(GameSession, IdleMenuPlaysTheDemoAndAKeyEndsIt)
{
    copy_sample_data(true);
    EXPECT_EXIT(play_attract_then_quit(), ::testing::ExitedWithCode(0), "demo running");
}

// Without "default.rpl" the demo is skipped: the title comes back and then the
// menu, and the game goes on.
TEST_F(GameSession, WithoutTheDemoReplayTheMenuStays)
{
    copy_sample_data(false);
    EXPECT_EXIT(idle_without_demo_then_quit(), ::testing::ExitedWithCode(0), "back at the menu");
}

} // namespace
