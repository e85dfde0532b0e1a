// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game driven by scripted input on the virtual clock: a race is
// driven, paused, saved under a typed name and left, and the game quits with
// status 0; the saved replay, replayed by the replay-dump tool, goes through
// exactly the states the game stepped through. The race clock and the rewind,
// F12 and the high-resolution pictures at 60 a second, an opponent racing on after the
// player, and the race's dialogs with their texts from the "game" file. The
// attract demo after a minute in the main menu, with, without and with a
// damaged "default.rpl"; damaged start-up data the disk-error dialog needs;
// the exit question without its text; the replay view's control bar as the
// screen shows it after each way through the view; and the sound of a minute
// of menu music and of a race's start, and the engine's fade at Esc and at a
// replay's end, as a device takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "audio/audio_output.h"
#include "hires/hires_surface.h"
#include "kit/audio/audio_kit.h"
#include "kit/build_info.h"
#include "kit/dialog_screen.h"
#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "kit/state_image_fields.h"
#include "kit/tool_run.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/text_format.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "shell/replay_viewer.h"
#include "shell/results_screen.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_header.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_tables.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;
using game_session::in_a_menu;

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
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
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
        {"menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; },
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
    static bool demo_raced = false;
    // The demo's race would step ticks while the attract flag is up.
    game_session::on_pump() = [] {
        if (idle_expired != 0 && cvxptr != nullptr && state.frame > 0) demo_raced = true;
    };
    steps() = {
        {"idle ran out", [] { return idle_expired != 0; }, [](uint64_t) {}},
        {"the title instead of the demo: a key", [] { return idle_expired == 0; },
         [](uint64_t t) { tap(t + 500, SDL_SCANCODE_SPACE); }},
        {"back at the menu: quit", [] { return idle_expired == 0 && in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             if (demo_raced) {
                 std::fprintf(stderr, "the demo was raced\n");
                 std::_Exit(5);
             }
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

// Start-up whose data the disk-error dialog itself needs is damaged: the game
// must end with its fatal message (which waits for a key) instead of asking
// again and again. The dialog's hook counts its calls: asking more than a few
// times is the endless retry.
int (*game_disk_error_dialog)(const char*) = nullptr;
int counted_disk_error_dialog(const char* name)
{
    static int asked = 0;
    if (++asked > 10) {
        std::fprintf(stderr, "the retry of %s asks again and again\n", name);
        std::_Exit(95);
    }
    return game_disk_error_dialog(name);
}

void start_until_the_fatal_message()
{
    game_session::on_pump() = [] {
        if (runtime_hooks.show_disk_error_dialog != counted_disk_error_dialog) {
            game_disk_error_dialog = runtime_hooks.show_disk_error_dialog;
            runtime_hooks.show_disk_error_dialog = counted_disk_error_dialog;
        }
    };
    steps() = {
        {"the fatal message waits for a key", [] { return sdl3_input.fatal_key_wait; },
         [](uint64_t t) { tap(t + 10, SDL_SCANCODE_SPACE); }},
    };
    game_session::run_game({"--nointro"}, 20000);
    std::_Exit(3);
}

// Without the exit question's text in "main": Ctrl+Q asks the question in
// the game's own words, "No" goes on, and Ctrl+X with "Yes" leaves.
void exit_question_without_its_text()
{
    static uint64_t declined = 0;
    steps() = {
        {"menu: Ctrl+Q, No", [] { return in_a_menu(); },
         [](uint64_t t) {
             tap(t + 50, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             declined = t + 350;
             tap(declined, SDL_SCANCODE_N);
         }},
        {"still in the menu: Ctrl+X, Yes",
         [] { return declined != 0 && clock_milliseconds() > declined + 500 && in_a_menu(); },
         [](uint64_t t) {
             std::fprintf(stderr, "the game went on after No\n");
             tap(t, SDL_SCANCODE_X, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 20000);
    std::_Exit(3);
}

void race_save_and_quit()
{
    script_race_save_and_quit();
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

[[noreturn]] void race_check_failed(const char* what)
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
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             skipped = t;
             tap(t, SDL_SCANCODE_SPACE);
         }},
        {"three seconds on the line: still zero; accelerate",
         [] { return game_replay_mode == 0 && skipped != 0 && clock_milliseconds() > skipped + 3000; },
         [](uint64_t t) {
             if (state.frame != 0 || elapsed_time2 != 0 || gameconfig.replay_length != 0 || state.race_mode != 0)
                 race_check_failed("the clock moved before the first input");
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
             if (replay_recording_flags != 3) race_check_failed("a rewound race is marked as continued");
             const int back = rewind_from - static_cast<int>(gameconfig.replay_length);
             if (back < 13 || back > 17) race_check_failed("one second of Q moves back about 15 ticks");
             if (state.frame > gameconfig.replay_length + 2) race_check_failed("the recording is cut at the rewound tick");
             std::fprintf(stderr, "rewound from %u to %u\n", rewind_from, gameconfig.replay_length);
             tap(t + 200, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 500, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

// F12 in a race switches the high-resolution mode on: the race goes on at 20
// ticks a second and draws its pictures at 60 a second between the ticks, as
// the frame-rate line (F11) shows.
void high_resolution_key_in_a_race_then_quit()
{
    static uint64_t started = 0;
    static uint16_t tick_at_start = 0;
    steps() = {
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             tap(t + 300, SDL_SCANCODE_F11);
             tap(t + 350, SDL_SCANCODE_F12);
             scripted_key(t + 500, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
         }},
        {"the mode is on: count", [] { return keenscan_enabled != 0 && state.race_mode != 0; },
         [](uint64_t t) {
             started = t;
             tick_at_start = state.frame;
         }},
        {"two and a half seconds later (a whole second of the sampler while driving)",
         [] { return started != 0 && clock_milliseconds() >= started + 2500; },
         [](uint64_t t) {
             const int ticks = state.frame - tick_at_start;
             std::fprintf(stderr, "%d ticks, %u pictures a second\n", ticks, fps_sample_value);
             if (ticks < 47 || ticks > 53) race_check_failed("20 ticks a second go on");
             if (hires_enabled() == 0) race_check_failed("the high-resolution picture is on");
             if (fps_sample_value < 55 || fps_sample_value > 65) race_check_failed("60 pictures a second");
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
        {"menu: an opponent, drive", [] { return in_a_menu(); },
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
        {"back at the menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             std::fprintf(stderr, "left at %u, opponent %u at %u\n", left_at, state.opponent.crash_state, state.frame);
             if (state.opponent.crash_state != 3 || state.frame <= left_at)
                 race_check_failed("the opponent raced on to its finish");
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 600000);
    std::_Exit(3);
}

// --- the replay bar on the presented screen ---------------------------------

// The control bar's rows of the screen.
constexpr int BAR_TOP = 151;
constexpr int BAR_PIXELS = (VGA_HEIGHT - BAR_TOP) * VGA_WIDTH;

// The bar's rows of the picture last presented in the window.
std::vector<uint32_t> presented_bar()
{
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    if (page.pixels == nullptr || page.width != VGA_WIDTH || page.height != VGA_HEIGHT) return {};
    return std::vector<uint32_t>(page.pixels + BAR_TOP * VGA_WIDTH, page.pixels + VGA_PIXELS);
}

// The bar drawn once, from nothing, for the replay view as it is now: drawn on
// the screen, read in the window's colours, and the screen, the bar's caches
// and the drawing target put back as they were.
std::vector<uint32_t> bar_drawn_once()
{
    std::vector<uint8_t> screen(video_vga_page(), video_vga_page() + VGA_PIXELS);
    uint8_t drawn[VIDEO_PAGES];
    replay_page_cache caches[VIDEO_PAGES];
    std::memcpy(drawn, replay_controls_drawn, sizeof drawn);
    std::memcpy(caches, replay_page_caches, sizeof caches);
    const uint8_t selected = replay_selected_control;
    sprite_context context;
    sprite_save_context(&context);
    sprite_select_screen();
    replay_controls_drawn[dashboard_buffer_index] = 0;
    replay_controls_draw(state.frame, elapsed_time2);
    std::vector<uint32_t> bar(BAR_PIXELS);
    for (int i = 0; i < BAR_PIXELS; ++i) bar[i] = sdl3_video.palette_pixels[video_vga_page()[BAR_TOP * VGA_WIDTH + i]];
    sprite_restore_context(&context);
    replay_selected_control = selected;
    std::memcpy(replay_page_caches, caches, sizeof caches);
    std::memcpy(replay_controls_drawn, drawn, sizeof drawn);
    std::memcpy(video_vga_page(), screen.data(), VGA_PIXELS);
    return bar;
}

// A way through the replay view that ends paused in it, as key taps after the
// view has opened: milliseconds after it and the key; and whether the bar is
// switched off (R) on the way.
struct bar_path {
    const char* name;
    std::vector<std::pair<uint64_t, SDL_Scancode>> keys;
    bool hides_the_bar;
};

void PrintTo(const bar_path& path, std::ostream* out) { *out << path.name; }

const bar_path* current_bar_path = nullptr;

// Two seconds of driving, Esc (the paused replay view with its bar), then the
// path; once the view has settled, the bar's rows on the screen must be the
// bar drawn once. The child ends with 0 when they are, else 5.
void drive_then_look_at_the_bar()
{
    static uint64_t opened = 0;
    static uint64_t settle = 0;
    static bool bar_hidden = false;
    game_session::on_pump() = [] {
        if (opened != 0 && clock_milliseconds() >= opened && replaybar_toggle == 0) bar_hidden = true;
    };
    steps() = {
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
         }},
        {"two seconds of driving: Esc", [] { return game_replay_mode == 0 && state.frame >= 40; },
         [](uint64_t t) {
             scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             tap(t + 50, SDL_SCANCODE_ESCAPE);
         }},
        {"the paused view: the path", [] { return game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             opened = t + 500;
             settle = opened;
             for (const auto& [at, key] : current_bar_path->keys) {
                 tap(opened + at, key);
                 settle = std::max(settle, opened + at);
             }
             settle += 1000;
         }},
        {"settled: the bar on the screen",
         [] {
             return settle != 0 && clock_milliseconds() > settle && game_replay_mode == 2 && is_in_replay != 0 &&
                    full_redraw_frames_remaining == 0;
         },
         [](uint64_t) {
             const std::vector<uint32_t> shown = presented_bar();
             const std::vector<uint32_t> once = bar_drawn_once();
             int differing = 0, first_row = -1, last_row = -1;
             for (size_t i = 0; i < once.size(); ++i) {
                 if (i < shown.size() && shown[i] == once[i]) continue;
                 ++differing;
                 const int row = BAR_TOP + static_cast<int>(i) / VGA_WIDTH;
                 if (first_row < 0) first_row = row;
                 last_row = row;
             }
             std::fprintf(stderr, "%s: %d of %d pixels of the bar differ (rows %d..%d)\n", current_bar_path->name,
                          differing, BAR_PIXELS, first_row, last_row);
             if (bar_hidden != current_bar_path->hides_the_bar)
                 std::fprintf(stderr, "the bar was %s on the way\n",
                              bar_hidden ? "switched off" : "never switched off");
             std::fflush(stderr);
             std::_Exit(differing == 0 && bar_hidden == current_bar_path->hides_the_bar ? 0 : 5);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

// From the paused view's selection (the menu button): Right moves to "back to
// start", twice more to "play"; R hides the bar while playing and shows it
// again. The race menu's choices after driving: 0 continue, 2 restart, 3
// drive on, 4 load, 5 save (1, end the race, is disabled); Esc closes a dialog.
const bar_path bar_paths[] = {
    {"none: the bar drawn first", {}, false},
    {"the race menu left with Esc", {{0, SDL_SCANCODE_ESCAPE}, {500, SDL_SCANCODE_ESCAPE}}, false},
    {"back to start", {{0, SDL_SCANCODE_RIGHT}, {100, SDL_SCANCODE_RETURN}}, false},
    {"play, R twice, pause",
     {{0, SDL_SCANCODE_RIGHT},
      {50, SDL_SCANCODE_RIGHT},
      {100, SDL_SCANCODE_RIGHT},
      {150, SDL_SCANCODE_RETURN},
      {400, SDL_SCANCODE_R},
      {700, SDL_SCANCODE_R},
      {1000, SDL_SCANCODE_LEFT},
      {1050, SDL_SCANCODE_RETURN}},
     true},
    {"the save dialog left with Esc",
     {{0, SDL_SCANCODE_ESCAPE},
      {300, SDL_SCANCODE_DOWN},
      {350, SDL_SCANCODE_DOWN},
      {400, SDL_SCANCODE_DOWN},
      {450, SDL_SCANCODE_DOWN},
      {600, SDL_SCANCODE_RETURN},
      {1200, SDL_SCANCODE_ESCAPE}},
     false},
    {"the load dialog left with Esc",
     {{0, SDL_SCANCODE_ESCAPE},
      {300, SDL_SCANCODE_DOWN},
      {350, SDL_SCANCODE_DOWN},
      {400, SDL_SCANCODE_DOWN},
      {600, SDL_SCANCODE_RETURN},
      {1200, SDL_SCANCODE_ESCAPE}},
     false},
};

class ReplayBarOnScreen : public GameSessionTest, public ::testing::WithParamInterface<bar_path> {};

// The headless tests of the viewer look at its state; these look at the
// picture: after each way through the view the bar is on the screen whole.
TEST_P(ReplayBarOnScreen, IsTheBarDrawnOnce)
{
    copy_sample_data(false);
    current_bar_path = &GetParam();
    EXPECT_EXIT(drive_then_look_at_the_bar(), ::testing::ExitedWithCode(0), " 0 of [0-9]+ pixels of the bar differ");
}

INSTANTIATE_TEST_SUITE_P(Paths, ReplayBarOnScreen, ::testing::ValuesIn(bar_paths),
                         [](const ::testing::TestParamInfo<bar_path>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// With an opponent: a second of driving, then the recording asks whether to
// go on (the question is answered "Drive on"); then the player's car is
// wrecked, and when its end countdown has run out the opponent races on under
// its box. Both texts are taken from the race's "game" file.
void race_dialogs_then_quit()
{
    static bool question_seen = false;
    steps() = {
        {"menu: an opponent, drive", [] { return in_a_menu(); },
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
        {"a second of driving: the recording is full", [] { return game_replay_mode == 0 && state.frame >= 20; },
         [](uint64_t) { recording_limit_warning_requested = 1; }},
        {"the question", [] { return dialog_box_on_screen(locate_text_res(gameresptr, "rbf"), DIALOG_CENTRED,
                                                          dialog_border_color); },
         [](uint64_t t) {
             question_seen = true;
             tap(t + 100, SDL_SCANCODE_UP); // from "End the race" to "Drive on"
             tap(t + 200, SDL_SCANCODE_RETURN);
         }},
        {"driving on: the car is wrecked",
         [] { return recording_limit_warning_requested == 0 && game_replay_mode == 0 && state.frame >= 40; },
         [](uint64_t) { update_crash_state(CRASH_TYPE_CRASH, 0); }},
        {"the opponent's run under its box",
         [] { return dialog_box_on_screen(locate_text_res(gameresptr, "cop"), 80, performGraphColor); },
         [](uint64_t t) { scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, false); }},
        // The opponent won: four buttons, the replay's selected; two to the
        // right is the main menu.
        {"results: the main menu", [] { return results_selection >= 0; },
         [](uint64_t t) {
             tap(t + 100, SDL_SCANCODE_RIGHT);
             tap(t + 200, SDL_SCANCODE_RIGHT);
             tap(t + 300, SDL_SCANCODE_RETURN);
         }},
        {"back at the menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             if (!question_seen || state.player.crash_state != CRASH_TYPE_CRASH) race_check_failed("the race drove on");
             std::fprintf(stderr, "the question, the box\n");
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 600000);
    std::_Exit(3);
}

// The kit's device from a mark on: the frames it played and the frames it had
// to make up with zeros by then.
struct device_mark {
    size_t frames;
    uint64_t made_up;
};
device_mark device_now() { return {kit_device_output().size(), kit_device_short_frames()}; }

// What the device played since the mark: it had to make up no frame, and no
// stretch of 5 ms or more is silent. Prints the figures.
void check_device_sound(const char* what, device_mark from)
{
    kit_device_catch_up();
    const std::vector<float>& out = kit_device_output();
    const int rate = kit_capture_rate();
    const size_t first = std::min(from.frames, out.size());
    const std::vector<float> part(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    const uint64_t made_up = kit_device_short_frames() - from.made_up;
    const kit_silence silence = kit_silent_stretches(part, rate, 5.0);
    std::fprintf(stderr, "%s: %.1f s played, %llu frames made up, %d silent stretches (longest %.1f ms)\n", what,
                 static_cast<double>(part.size()) / rate, static_cast<unsigned long long>(made_up), silence.stretches,
                 silence.longest_ms);
    if (made_up != 0) race_check_failed("the device never finds the queue short");
    if (silence.stretches != 0) race_check_failed("no stretch of silence");
}

// The kit's device plays from the sound's start (so SDL's device, paused at
// once, never takes anything); a minute in the main menu with its music, from
// half a second after its arrival (Right and Left halfway keep the demo away),
// then Enter and the race's start sequence with the engine starting.
void menu_music_and_race_start_sound()
{
    static uint64_t music_at = 0;
    static device_mark music{};
    static device_mark race{};
    steps() = {
        {"sound starts: the device plays", [] { return adlib_stream != nullptr; },
         [](uint64_t) { kit_device_start(0, kit_device_pace::whole_milliseconds); }},
        {"menu: its music plays", [] { return in_a_menu(); },
         [](uint64_t t) {
             music_at = t + 500;
             tap(t + 30000, SDL_SCANCODE_RIGHT);
             tap(t + 30200, SDL_SCANCODE_LEFT);
         }},
        {"a minute of music begins", [] { return music_at != 0 && clock_milliseconds() >= music_at; },
         [](uint64_t) { music = device_now(); }},
        {"a minute of music: drive", [] { return music_at != 0 && clock_milliseconds() >= music_at + 60000; },
         [](uint64_t t) {
             if (idle_expired != 0 || cvxptr != nullptr) race_check_failed("still in the main menu");
             check_device_sound("menu music", music);
             race = device_now();
             tap(t, SDL_SCANCODE_RETURN);
         }},
        {"the start sequence is over",
         [] { return cvxptr != nullptr && game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t) {
             check_device_sound("race start", race);
             std::_Exit(0);
         }},
    };
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

// The largest change from one sample to the next that the device played from
// `from` for a second, against the height of what it played between `heard`
// and `from`: a stop that fades stays under half the height. Prints both.
void check_device_fade(const char* what, device_mark heard, device_mark from)
{
    kit_device_catch_up();
    const std::vector<float>& out = kit_device_output();
    const size_t second = static_cast<size_t>(kit_capture_rate());
    if (from.frames + second > out.size() || heard.frames >= from.frames) race_check_failed("the device played on");
    float height = 0;
    for (size_t i = heard.frames; i < from.frames; ++i) height = std::max(height, std::fabs(out[i]));
    float step = 0;
    for (size_t i = from.frames + 1; i < from.frames + second; ++i) step = std::max(step, std::fabs(out[i] - out[i - 1]));
    std::fprintf(stderr, "%s: the largest step %.0f, the sound's height %.0f\n", what, step * 32768, height * 32768);
    if (height < 0.02f) race_check_failed("the engine was heard");
    if (step >= height / 2) race_check_failed("the engine fades");
}

// A race of three seconds on the gas, Esc (the race view stands still), then
// in the paused view back to the start and play: the replay plays to its end,
// where the view stands still again. Each time the engine stops, the device
// plays it fading out, not cut in the middle of its waveform.
void engine_stops_at_esc_and_at_the_replays_end()
{
    static uint64_t released = 0, end_at = 0;
    static device_mark driving{}, esc{}, playing{}, end{};
    steps() = {
        {"sound starts: the device plays", [] { return adlib_stream != nullptr; },
         [](uint64_t) { kit_device_start(0, kit_device_pace::whole_milliseconds); }},
        {"menu: drive", [] { return in_a_menu(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: accelerate", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             released = t + 3100;
             scripted_key(released, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
         }},
        {"race: the engine is heard", [] { return released != 0 && clock_milliseconds() > released - 1000; },
         [](uint64_t) { driving = device_now(); }},
        {"race: Esc", [] { return clock_milliseconds() > released - 100; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_ESCAPE); }},
        {"paused view: back to the start and play", [] { return game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             esc = device_now();
             if (replay_selected_control != REPLAY_CONTROL_MENU) race_check_failed("the menu button selected");
             // Right to the start button, Enter; right twice to play, Enter.
             tap(t + 1100, SDL_SCANCODE_RIGHT);
             tap(t + 1200, SDL_SCANCODE_RETURN);
             tap(t + 1300, SDL_SCANCODE_RIGHT);
             tap(t + 1400, SDL_SCANCODE_RIGHT);
             tap(t + 1500, SDL_SCANCODE_RETURN);
         }},
        {"the replay plays", [] { return game_replay_mode == 2 && is_in_replay == 0 && state.frame > 20; },
         [](uint64_t) {
             check_device_fade("Esc", driving, esc);
             playing = device_now();
         }},
        {"the replay's end", [] { return is_in_replay != 0 && state.frame == gameconfig.replay_length; },
         [](uint64_t t) {
             end = device_now();
             end_at = t;
         }},
        {"a second later", [] { return clock_milliseconds() > end_at + 1100; },
         [](uint64_t) {
             check_device_fade("the replay's end", playing, end);
             std::_Exit(0);
         }},
    };
    game_session::run_game({"--nointro"}, 60000);
    std::_Exit(3);
}

// A key held down (the keyboard's auto-repeat) acts once: Esc held in the
// main menu shows the title without asking whether to leave; Esc held while
// driving pauses the race, and held again opens the race menu, which stays;
// Enter held on the replay's name in the save dialog saves it once, with no
// second dialog and no question whether to overwrite it.
void held_keys_in_a_race()
{
    static uint64_t esc_up = 0, enter_up = 0;
    static int menus = 0, save_dialogs = 0, questions = 0, leave_questions = 0;
    static bool menu_shown = false, save_shown = false;
    steps() = {
        {"menu: Esc held", [] { return in_a_menu(); }, [](uint64_t t) { esc_up = scripted_key_held(t + 50, SDL_SCANCODE_ESCAPE); }},
        {"the title, not the question: a key", [] { return clock_milliseconds() > esc_up + 300; },
         [](uint64_t t) {
             if (leave_questions != 0) race_check_failed("Esc's repeats asked whether to leave");
             tap(t + 500, SDL_SCANCODE_SPACE);
             esc_up = t + 500;
         }},
        {"menu again: drive", [] { return in_a_menu() && clock_milliseconds() > esc_up && menu_idle_counter > 20; },
         [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_SPACE); }},
        {"race: a second on the gas, then Esc held", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
             scripted_key(t + 1100, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             esc_up = scripted_key_held(t + 1200, SDL_SCANCODE_ESCAPE);
         }},
        {"paused, no race menu: Esc held opens it",
         [] { return clock_milliseconds() > esc_up + 300 && game_replay_mode == 2 && is_in_replay != 0; },
         [](uint64_t t) {
             if (menus != 0) race_check_failed("Esc's repeats opened the race menu");
             esc_up = scripted_key_held(t, SDL_SCANCODE_ESCAPE);
         }},
        {"the race menu stays: save, the name, Enter held", [] { return clock_milliseconds() > esc_up + 300; },
         [](uint64_t t) {
             if (!menu_shown) race_check_failed("Esc's repeats closed the race menu");
             for (int i = 0; i < 4; ++i) tap(t + 50 * i, SDL_SCANCODE_DOWN);
             tap(t + 300, SDL_SCANCODE_RETURN);
             tap(t + 600, SDL_SCANCODE_T);
             tap(t + 650, SDL_SCANCODE_1);
             enter_up = scripted_key_held(t + 700, SDL_SCANCODE_RETURN);
         }},
        {"saved, and the repeats are over",
         [] { return enter_up != 0 && clock_milliseconds() > enter_up + 500 && fs::exists("t1.rpl"); },
         [](uint64_t) {
             std::fprintf(stderr, "race menus %d, save dialogs %d, questions %d\n", menus, save_dialogs, questions);
             std::_Exit(0);
         }},
    };
    game_session::on_pump() = [] {
        char text[DIALOG_RACE_TEXT_CHARS];
        const char* menu = dialog_race_text("men", text, sizeof text);
        const bool menu_now = dialog_box_on_screen(menu, DIALOG_CENTRED, dialog_border_color);
        const bool save_now = dialog_box_on_screen(dialog_text("sav"), DIALOG_CENTRED, dialog_border_color);
        menus += menu_now && !menu_shown;
        save_dialogs += save_now && !save_shown;
        questions += dialog_box_on_screen(dialog_text("fex"), DIALOG_CENTRED, dialog_border_color) ? 1 : 0;
        leave_questions += dialog_box_on_screen(dialog_text("dos"), DIALOG_CENTRED, dialog_border_color) ? 1 : 0;
        menu_shown = menu_now;
        save_shown = save_now;
    };
    game_session::run_game({"--nointro"}, 60000);
    std::_Exit(3);
}

// Enter held on the main menu's "drive" acts once: the race's start sequence,
// which a held Enter or Space (or any key) skips, plays while it is still held.
void enter_held_on_drive()
{
    static uint64_t enter_up = 0;
    steps() = {
        {"menu: drive, Enter held", [] { return in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) { enter_up = scripted_key_held(t, SDL_SCANCODE_RETURN, 60); }},
        {"the start sequence", [] { return game_replay_mode == 1; },
         [](uint64_t) {
             if (clock_milliseconds() > enter_up) race_check_failed("Enter let go before the race began");
         }},
        {"the start sequence skipped, or Enter let go",
         [] { return game_replay_mode == 0 || clock_milliseconds() > enter_up + 100; },
         [](uint64_t) {
             std::fprintf(stderr, "the start sequence %s\n", game_replay_mode == 0 ? "skipped" : "plays on");
             std::_Exit(0);
         }},
    };
    game_session::run_game({"--nointro"}, 60000);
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
    const tool_run::result r = tool_run::run(kit_zembrit_path(), dir(), {"t1"});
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

TEST_F(GameSession, F12SwitchesToSixtyHighResolutionPicturesASecond)
{
    copy_sample_data(false);
    EXPECT_EXIT(high_resolution_key_in_a_race_then_quit(), ::testing::ExitedWithCode(0),
                "ticks, [0-9]+ pictures a second");
}

TEST_F(GameSession, AnOpponentStillRacingFinishesAfterThePlayer)
{
    copy_sample_data(false);
    EXPECT_EXIT(race_an_opponent_then_quit(), ::testing::ExitedWithCode(0), "left at");
}

// The recording-limit question and the opponent-finish box are texts of the
// race's "game" file: with a "main.res" that lacks them both are still shown.
TEST_F(GameSession, TheRaceDialogsTakeTheirTextsFromTheGameFile)
{
    copy_sample_data(false);
    std::vector<uint8_t> main_res = read_file("main.res");
    for (const char* id : {"erbf", "ecop"}) {
        const auto at = std::search(main_res.begin(), main_res.end(), id, id + 4);
        ASSERT_NE(at, main_res.end()) << id;
        *at = 'x'; // renamed: "main" no longer holds the text
    }
    write_file("main.res", main_res);
    EXPECT_EXIT(race_dialogs_then_quit(), ::testing::ExitedWithCode(0), "the question, the box");
}

// A minute without input in the main menu plays the demo replay; a key ends
// it and the title comes back (the test then leaves with Ctrl+Q).
TEST_F(GameSession, IdleMenuPlaysTheDemoAndAKeyEndsIt)
{
    copy_sample_data(true);
    EXPECT_EXIT(play_attract_then_quit(), ::testing::ExitedWithCode(0), "demo running");
}

TEST_F(GameSession, AMinuteOfMenuMusicAndARaceStartPlayWithoutAGap)
{
    copy_sample_data(false);
    EXPECT_EXIT(menu_music_and_race_start_sound(), ::testing::ExitedWithCode(0), "race start: .* 0 silent stretches");
}

TEST_F(GameSession, TheEngineFadesAtEscAndAtTheReplaysEnd)
{
    copy_sample_data(false);
    EXPECT_EXIT(engine_stops_at_esc_and_at_the_replays_end(), ::testing::ExitedWithCode(0),
                "the replay's end: the largest step");
}

TEST_F(GameSession, AHeldKeyActsOnce)
{
    copy_sample_data(false);
    EXPECT_EXIT(held_keys_in_a_race(), ::testing::ExitedWithCode(0), "race menus 1, save dialogs 1, questions 0");
}

TEST_F(GameSession, EnterHeldOnDriveLeavesTheStartSequenceToPlay)
{
    copy_sample_data(false);
    EXPECT_EXIT(enter_held_on_drive(), ::testing::ExitedWithCode(0), "the start sequence plays on");
}

// Without "default.rpl" the demo is skipped: the title comes back and then the
// menu, and the game goes on.
TEST_F(GameSession, WithoutTheDemoReplayTheMenuStays)
{
    copy_sample_data(false);
    EXPECT_EXIT(idle_without_demo_then_quit(), ::testing::ExitedWithCode(0), "back at the menu");
}

// Damaged copies of the demo replay are skipped like a missing one: the title
// comes back, then the menu, and the game goes on (no fatal error, no request
// for a disk, no race on a track that does not set up).
TEST_F(GameSession, ADamagedDemoReplayIsSkipped)
{
    copy_sample_data(true);
    const std::vector<uint8_t> demo = read_file("default.rpl");
    ASSERT_NE(demo[6], 0) << "the demo races an opponent";
    const struct {
        const char* what;
        void (*edit)(std::vector<uint8_t>&);
    } cases[] = {
        {"scenery 5", [](std::vector<uint8_t>& f) { f[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 5; }},
        {"no opponent, a second car id that is no car id",
         [](std::vector<uint8_t>& f) {
             f[6] = 0;
             std::memcpy(f.data() + 7, "Z/R.", 4);
         }},
        {"no opponent, a second car that is not there",
         [](std::vector<uint8_t>& f) {
             f[6] = 0;
             std::memcpy(f.data() + 7, "QQQQ", 4);
         }},
        {"a track without a start piece",
         [](std::vector<uint8_t>& f) { std::memset(f.data() + GAME_CONFIG_SIZE, 0, TRACK_CELLS); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> damaged = demo;
        c.edit(damaged);
        write_file("default.rpl", damaged);
        EXPECT_EXIT(idle_without_demo_then_quit(), ::testing::ExitedWithCode(0), "back at the menu: quit")
            << c.what;
    }
}

// "main.res" and the fonts are what the disk-error dialog is drawn from: when
// one of them is missing or damaged the game ends with the file error and
// status 1 (after a key, as every fatal error), instead of retrying for ever.
TEST_F(GameSession, DamagedStartUpDataEndsWithTheFileError)
{
    copy_sample_data(false);
    const std::vector<uint8_t> main_res = read_file("main.res");
    const std::vector<uint8_t> fontdef = read_file("fontdef.fnt");
    const std::vector<uint8_t> fontn = read_file("fontn.fnt");
    std::vector<uint8_t> noise(main_res.size());
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> put) {
        std::copy(put.begin(), put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    constexpr uintmax_t FIFTY_MB = 50u * 1024u * 1024u;
    const struct {
        const char* what;
        const char* file;
        bool remove;
        std::vector<uint8_t> bytes;
        uintmax_t grow_to; // 0: as written
        const char* message;
    } cases[] = {
        {"main.res missing", "main.res", true, {}, 0, "main FILE ERROR"},
        {"main.res cut in half", "main.res", false,
         std::vector<uint8_t>(main_res.begin(), main_res.begin() + static_cast<std::ptrdiff_t>(main_res.size() / 2)), 0,
         "main FILE ERROR"},
        {"main.res total size overwritten", "main.res", false, with(main_res, 0, {0xFF, 0xFF, 0xFF, 0x7F}), 0,
         "main FILE ERROR"},
        {"main.res entry count overwritten", "main.res", false, with(main_res, 4, {0xFF, 0xFF}), 0,
         "main FILE ERROR"},
        {"main.res random bytes", "main.res", false, noise, 0, "main FILE ERROR"},
        {"main.res of 50 MB", "main.res", false, main_res, FIFTY_MB, "main FILE ERROR"},
        {"fontdef.fnt empty", "fontdef.fnt", false, {}, 0, "fontdef\\.fnt FILE ERROR"},
        {"fontdef.fnt of 50 MB", "fontdef.fnt", false, fontdef, FIFTY_MB, "fontdef\\.fnt FILE ERROR"},
        {"fontn.fnt empty", "fontn.fnt", false, {}, 0, "fontn\\.fnt FILE ERROR"},
        {"fontn.fnt of 50 MB", "fontn.fnt", false, fontn, FIFTY_MB, "fontn\\.fnt FILE ERROR"},
    };
    for (const auto& c : cases) {
        write_file("main.res", main_res);
        write_file("fontdef.fnt", fontdef);
        write_file("fontn.fnt", fontn);
        if (c.remove) {
            fs::remove(c.file);
        } else {
            write_file(c.file, c.bytes);
            if (c.grow_to != 0) fs::resize_file(c.file, c.grow_to);
        }
        // The message on the console, and in the error box.
        const std::string message = std::string(c.message) + "\r?\\[error box: " + c.message + "\\]";
        EXPECT_EXIT(start_until_the_fatal_message(), ::testing::ExitedWithCode(1), message) << c.what;
    }
}

// A "main.res" that passes its check but lacks the exit question's text
// still lets the player leave: the question is asked in the game's own words.
TEST_F(GameSession, WithoutTheExitQuestionsTextCtrlQStillAsks)
{
    copy_sample_data(false);
    std::vector<uint8_t> main_res = read_file("main.res");
    const uint16_t count = static_cast<uint16_t>(main_res[4] | main_res[5] << 8);
    bool renamed = false;
    for (size_t i = 0; i < count && !renamed; ++i) {
        uint8_t* id = main_res.data() + 6 + 4 * i;
        if (std::memcmp(id, "edos", 4) == 0) {
            id[0] = 'x'; // the entry is there, under another id
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed);
    write_file("main.res", main_res);
    EXPECT_EXIT(exit_question_without_its_text(), ::testing::ExitedWithCode(0), "the game went on after No");
}

} // namespace
