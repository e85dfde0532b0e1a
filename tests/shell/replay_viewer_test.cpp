// SPDX-License-Identifier: GPL-2.0-or-later
// The replay viewer on a race of the sample data, with scripted input on the
// virtual clock: the control bar's drawing and caches, the keyboard
// navigation per camera mode, zoom and pan with their limits, the mouse on the
// zoom, pan and hidden camera areas, held seeking, and the pause menu's
// choices (end, restart, drive on, load, save, view options) with the
// damaged-replay load and the save's overwrite question and failed write, and
// the paused view's wait for input.
#include "shell/replay_viewer.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/hook_stand_ins.h"
#include "kit/pump_actions.h"
#include "kit/sample_data_copy.h"
#include "kit/scripted_input.h"
#include "kit/shell_input_kit.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/race_assets.h"
#include "render/rle_blit.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"
#include "shell/dialog.h"
#include "shell/ingame_keys.h"
#include "shell/race_resources.h"
#include "shell/race_state.h"
#include "shell/shell_install.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"
#include "simulation/track_tables.h"
#include "simulation/track_setup.h"

namespace fs = std::filesystem;

namespace {

// --- the arithmetic --------------------------------------------------------

TEST(ReplaySeek, OffsetGrowsAndStopsAtTheLimit)
{
    const struct {
        int32_t g;
        uint32_t d;
        uint16_t limit;
        int32_t result;
    } cases[] = {
        {20, 0, 100, 20},             // the start
        {20, 1, 100, 23},             // 20 / 50 + 3
        {149, 2, 1000, 149 + 2 * 5},  // 149 / 50 = 2
        {4850, 1, 12000, 4950},       // the rate reaches 100 ...
        {9000, 1, 12000, 9100},       // ... and stays there: 5 ticks per timer tick
        {20, 1, 0, 0},                // nothing left to seek
        {20, 10, 2, 40},              // clamped to the ticks left, times 20
        {100, 4000000000u, 12000, 240000},
    };
    for (const auto& c : cases) EXPECT_EQ(replay_seek_grow(c.g, c.d, c.limit), c.result) << c.g << " " << c.d;
}

TEST(ReplayPauseMenu, DisabledChoices)
{
    const struct {
        uint16_t flags;
        uint8_t crash;
        uint16_t length;
        uint16_t dropped;
        std::vector<int16_t> disabled;
    } cases[] = {
        {1, 0, 500, 0, {0, 1, 0, 0, 0, 0, 0, 0}},
        {4, 0, 500, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // the finished race's replay can be ended
        {5, 1, 500, 0, {0, 0, 0, 1, 0, 0, 0, 0}},  // a crashed car cannot drive on
        {0, 3, 0, 0, {0, 1, 0, 1, 0, 1, 0, 0}},    // nothing recorded: no save
        {3, 0, 500, 600, {0, 1, 0, 0, 0, 1, 0, 0}}, // the window slid: no save
    };
    for (const auto& c : cases) {
        replay_recording_flags = c.flags;
        state.player.crash_state = c.crash;
        gameconfig.replay_length = c.length;
        elapsed_time1 = c.dropped;
        int16_t disabled[REPLAY_MENU_CHOICES];
        replay_pause_menu_disabled(disabled);
        EXPECT_EQ(std::vector<int16_t>(disabled, disabled + REPLAY_MENU_CHOICES), c.disabled) << c.flags;
    }
}

// --- the viewer on a race ---------------------------------------------------

class ReplayViewerTest : public TempDirTest {
protected:
    // A copy of the sample data, three replays in "replays", and the race of
    // lap20.rpl set up and paused at its start in the replay view; then the
    // screen in a window of the dummy driver with scripted input.
    void SetUp() override
    {
        TempDirTest::SetUp();
        const fs::path source = kit_sample_data_dir();
        ASSERT_TRUE(kit_copy_sample_data(source, dir(), kit_sample_file_not_replay)) << source;
        make_dir("replays");
        for (const char* name : {"lap20.rpl", "finish.rpl"})
            fs::copy_file(source / name, fs::path(dir()) / "replays" / name);
        std::vector<uint8_t> bad = read_file("replays/lap20.rpl");
        bad[22] = 7; // 7 ticks per second
        write_file("replays/bad.rpl", bad);
        // The race set-up asks for a "tedit.*" file, which the sample data
        // does not hold; with a window the request would wait for a key.
        write_text("tedit.res", "marker");

        kit_fresh_program();
        full_data_initialize();
        audio_reset();
        shell_reset();
        sdl3_batch_mode = 1;
        setenv("MOLTAVEX_VSYNC", "0", 1);
        clock_use_virtual(0);
        shell_install_hooks();
        runtime_hooks.fatal_error_v = kit_fatal_to_stderr;
        char* argv[] = {const_cast<char*>("moltavex"), const_cast<char*>("/ns"), const_cast<char*>("--nointro"), nullptr};
        init_main(3, argv);
        init_row_tables();
        mainresptr = file_load_resfile("main");
        fontdefptr = font_load_resource("fontdef.fnt");
        fontnptr = font_load_resource("fontn.fnt");
        font_set_fontdef2(fontdefptr);
        init_trackdata();
        reset_race_loop_state();
        cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
        std::strcpy(replay_directory, "replays");
        ASSERT_EQ(file_load_replay_checked(replay_directory, "lap20"), 0);
        ASSERT_EQ(gameconfig.replay_length, KIT_LAP20_TICKS);
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);
        ASSERT_EQ(setup_player_cars(), 0);
        framespersec = gameconfig.frames_per_second;
        init_game_state(-1);
        game_replay_mode = 2;
        is_in_replay = 1;
        replaybar_enabled = 1;
        custom_camera = {210, 80, 464};

        sdl3_batch_mode = 0;
        dos_video_set_mode_13h();
        scripted_input_start();
        kb_init_interrupt();
        dos_mouse_init(320, 200);
        dos_mouse_set_position(0, 0);
        sdl3_platform_pump();
        kit_crash_calls.clear();
        update_crash_state_observer = kit_record_crash;
    }
    void TearDown() override
    {
        update_crash_state_observer = nullptr;
        file_save_write_piece = dos_file_write;
        sdl3_platform_shutdown();
        dos_audio_shutdown();
        dos_timer_shutdown();
        clock_use_platform();
        dos_file_reset();
        TempDirTest::TearDown();
    }

    static uint8_t screen_pixel(int16_t x, int16_t y) { return video_vga_page()[y * 320 + x]; }
    // Key taps from `at`, 10 ms apart; the time after the last.
    static uint64_t taps(uint64_t at, std::vector<SDL_Scancode> keys, SDL_Keymod modifiers = SDL_KMOD_NONE)
    {
        for (SDL_Scancode s : keys) {
            scripted_key_tap(at, s, modifiers);
            at += 10;
        }
        return at;
    }
    static uint64_t soon() { return clock_milliseconds() + 50; }
    // Runs viewer passes until the clock passes `until`.
    static void passes_until(uint64_t until)
    {
        for (int i = 0; i < 100000 && clock_milliseconds() <= until; ++i) loop_game(LOOP_GAME_INPUT, 0, 0);
    }
    // The Down presses that move the pause menu from choice 0 to `choice`.
    static std::vector<SDL_Scancode> menu_path(int choice)
    {
        int16_t disabled[REPLAY_MENU_CHOICES];
        replay_pause_menu_disabled(disabled);
        std::vector<SDL_Scancode> keys;
        for (int i = 1; i <= choice; ++i)
            if (disabled[i] == 0) keys.push_back(SDL_SCANCODE_DOWN);
        keys.push_back(SDL_SCANCODE_RETURN);
        return keys;
    }
    // The race's own words and images, to see that a refused load changed none.
    struct race_picture {
        std::vector<uint8_t> config, track, state;
        std::string filename;
    };
    static race_picture picture()
    {
        race_picture p;
        const uint8_t* c = reinterpret_cast<const uint8_t*>(&gameconfig);
        p.config.assign(c, c + sizeof gameconfig);
        p.track.assign(track_element_map, track_element_map + TRACK_MAP_SIZE);
        p.state.resize(GAME_STATE_SIZE);
        gamestate_serialize(p.state.data(), &state);
        p.filename = replay_filename;
        return p;
    }
};

TEST_F(ReplayViewerTest, TheBarDrawsWhatChanged)
{
    ASSERT_NE(rplyshapes[REPLAY_SHAPE_BAR], nullptr);
    ASSERT_NE(rplyshapes[REPLAY_SHAPES - 1], nullptr);
    sprite_select_screen();
    sprite_clear_target(0);
    replay_controls_draw(0, 0);
    EXPECT_EQ(replay_controls_drawn[0], 1);
    // The bar's first pixel.
    shape2d_rle_decoder decoder;
    shape2d_rle_start(&decoder, render_page_ref(rplyshapes[REPLAY_SHAPE_BAR]));
    uint8_t first = 0;
    ASSERT_EQ(shape2d_rle_next(&decoder, &first), 1);
    EXPECT_EQ(screen_pixel(0, 151), first);
    // The timeline at 0 with the target marker around the position block.
    EXPECT_EQ(screen_pixel(156, 179), dialog_fnt_colour);
    EXPECT_EQ(screen_pixel(154, 177), replay_marker_color);
    EXPECT_EQ(screen_pixel(200, 179), replay_timeline_background_color);
    // The selection (the menu button) outlined.
    EXPECT_EQ(screen_pixel(120, 156), replay_marker_color);
    // Both times in the LED font.
    auto lit = [](int16_t x0) {
        int n = 0;
        for (int16_t y = 187; y < 197; ++y)
            for (int16_t x = x0; x < x0 + 48; ++x) n += screen_pixel(x, y) == dialog_fnt_colour;
        return n;
    };
    EXPECT_GT(lit(152), 0);
    EXPECT_GT(lit(216), 0);

    // Nothing changed: nothing is drawn again.
    video_vga_page()[179 * 320 + 200] = 0;
    replay_controls_draw(0, 0);
    EXPECT_EQ(screen_pixel(200, 179), 0);
    // A new target redraws the timeline with the marker at the end.
    replay_controls_draw(0, KIT_LAP20_TICKS);
    EXPECT_EQ(screen_pixel(200, 179), replay_timeline_background_color);
    EXPECT_EQ(screen_pixel(154 + 110, 177), replay_marker_color);
    EXPECT_EQ(screen_pixel(156, 179), dialog_fnt_colour);
    // A new selection is outlined; the old one is drawn again without.
    replay_selected_control = REPLAY_CONTROL_PLAY;
    replay_controls_draw(0, KIT_LAP20_TICKS);
    EXPECT_EQ(screen_pixel(240, 156), replay_marker_color);
    EXPECT_NE(screen_pixel(120, 156), replay_marker_color);
    // Without the bar's shapes (the attract demonstration) nothing is drawn.
    free_player_cars();
    loop_game(LOOP_GAME_LOCATE, 0, 0);
    EXPECT_EQ(rplyshapes[REPLAY_SHAPE_BAR], nullptr);
    replay_controls_drawn[0] = 0;
    replay_controls_draw(0, 0);
    EXPECT_EQ(replay_controls_drawn[0], 0);
    ASSERT_EQ(setup_player_cars(), 0);
}

// The race frame's full redraw draws the whole bar into its render window,
// which the presentation copies to the screen with the rest of the picture;
// the viewer's input pass draws what changes on the screen itself.
TEST_F(ReplayViewerTest, TheFullRedrawDrawsTheBarIntoTheRenderWindow)
{
    ASSERT_NE(render_window_sprite, nullptr);
    const sprite& window = *render_window_sprite;
    auto window_pixel = [&window](int16_t x, int16_t y) { return sprite_page(window)[sprite_row(window, y) + x]; };
    sprite_select_screen();
    sprite_clear_target(0);
    sprite_select_render_window();
    sprite_clear_target(0);
    shape2d_rle_decoder decoder;
    shape2d_rle_start(&decoder, render_page_ref(rplyshapes[REPLAY_SHAPE_BAR]));
    uint8_t first = 0;
    ASSERT_EQ(shape2d_rle_next(&decoder, &first), 1);
    ASSERT_NE(first, 0);

    replay_controls_drawn[0] = 0;
    loop_game(LOOP_GAME_DRAW, 0, 0);
    EXPECT_EQ(window_pixel(0, 151), first);
    EXPECT_EQ(window_pixel(120, 156), replay_marker_color) << "the selection";
    EXPECT_EQ(screen_pixel(0, 151), 0);
    EXPECT_EQ(drawing_sprite.bitmap.seg, window.bitmap.seg) << "the target is given back";

    // Playing, Right moves the selection to "back to start": outlined on the
    // screen, the render window keeps its bar.
    is_in_replay = 0;
    replay_selected_control = REPLAY_CONTROL_MENU;
    passes_until(taps(soon(), {SDL_SCANCODE_RIGHT}) + 20);
    ASSERT_EQ(replay_selected_control, REPLAY_CONTROL_START);
    EXPECT_EQ(screen_pixel(170, 156), replay_marker_color);
    EXPECT_NE(window_pixel(170, 156), replay_marker_color);
    EXPECT_EQ(window_pixel(120, 156), replay_marker_color);
}

// The arrow keys walk the neighbour tables; zoom and pan are reachable only
// in the camera modes that have them (counts 6, 6, 8, 7).
TEST_F(ReplayViewerTest, KeyboardNavigationPerCameraMode)
{
    const struct {
        uint8_t mode;
        uint8_t from;
        std::vector<SDL_Scancode> keys;
        uint8_t to;
    } cases[] = {
        {0, 6, {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT}, 6},
        {1, 1, {SDL_SCANCODE_LEFT}, 1},
        {2, 6, {SDL_SCANCODE_LEFT}, 7},
        {2, 6, {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT}, 8},
        {3, 6, {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT}, 7},
        {2, 8, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT}, 0},
        {0, 6, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}, 2},
        {0, 5, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT}, 2},
        {0, 4, {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 1},
        {3, 8, {}, 7},  // above the mode's count: lowered at the start of the pass
        {0, 8, {}, 6},
        {2, 8, {}, 8},
    };
    is_in_replay = 0; // playing: a pass ends at the first moment without a key
    for (const auto& c : cases) {
        cameramode = c.mode;
        replay_selected_control = c.from;
        const uint64_t end = taps(soon(), c.keys);
        passes_until(end + 20);
        EXPECT_EQ(replay_selected_control, c.to) << int(c.mode) << " from " << int(c.from);
        EXPECT_EQ(is_in_replay, 0);
    }
}

TEST_F(ReplayViewerTest, ZoomAndPanStopAtTheirLimits)
{
    is_in_replay = 0;
    cameramode = 2;
    auto keys = [](int n, SDL_Scancode s, SDL_Keymod m = SDL_KMOD_NONE) {
        const uint64_t start = soon();
        if (m != SDL_KMOD_NONE) scripted_key(start - 5, SDL_SCANCODE_LCTRL, SDL_KMOD_LCTRL, true);
        const uint64_t end = taps(start, std::vector<SDL_Scancode>(static_cast<size_t>(n), s), m);
        if (m != SDL_KMOD_NONE) scripted_key(end + 5, SDL_SCANCODE_LCTRL, SDL_KMOD_NONE, false);
        passes_until(end + 20);
    };
    keys(5, SDL_SCANCODE_KP_PLUS);
    EXPECT_EQ(custom_camera.distance, 120);
    keys(50, SDL_SCANCODE_KP_MINUS);
    EXPECT_EQ(custom_camera.distance, 1500);
    keys(12, SDL_SCANCODE_UP, SDL_KMOD_LCTRL);
    EXPECT_EQ(custom_camera.elevation, 240);
    keys(40, SDL_SCANCODE_DOWN, SDL_KMOD_LCTRL);
    EXPECT_EQ(custom_camera.elevation, -240);
    keys(3, SDL_SCANCODE_LEFT, SDL_KMOD_LCTRL);
    EXPECT_EQ(custom_camera.heading_offset, 464 - 48);
    keys(1, SDL_SCANCODE_RIGHT, SDL_KMOD_LCTRL);
    EXPECT_EQ(custom_camera.heading_offset, 464 - 32);
    // Up and Down on the zoom control zoom.
    replay_selected_control = REPLAY_CONTROL_ZOOM;
    keys(2, SDL_SCANCODE_UP);
    EXPECT_EQ(custom_camera.distance, 1440);
    keys(1, SDL_SCANCODE_DOWN);
    EXPECT_EQ(custom_camera.distance, 1470);
    EXPECT_EQ(replay_selected_control, REPLAY_CONTROL_ZOOM);
    // The trackside camera's height: 0..900 in steps of 30.
    cameramode = 3;
    camera_track_height_offset = 0;
    keys(2, SDL_SCANCODE_KP_MINUS);
    EXPECT_EQ(camera_track_height_offset, 0);
    keys(31, SDL_SCANCODE_KP_PLUS);
    EXPECT_EQ(camera_track_height_offset, 900);
    EXPECT_EQ(custom_camera.distance, 1470);
}

TEST_F(ReplayViewerTest, MouseOnZoomPanAndTheHiddenCameraArea)
{
    is_in_replay = 0;
    cameramode = 2;
    // Moving onto a control selects it.
    uint64_t t = soon();
    scripted_mouse_motion(t, shell_kit_window_x(250), shell_kit_window_y(165));
    passes_until(t + 20);
    EXPECT_EQ(replay_selected_control, REPLAY_CONTROL_PLAY);
    // A click on the zoom button's upper half zooms in, on its lower half out.
    const struct {
        int16_t x, y;
        int16_t distance, elevation, heading;
    } clicks[] = {
        {78, 160, 180, 80, 464},
        {78, 190, 210, 80, 464},
        {28, 160, 210, 96, 464},  // pan: above the centre
        {44, 175, 210, 96, 480},  // right of it
        {28, 192, 210, 80, 480},  // below
        {12, 174, 210, 80, 464},  // left
    };
    for (const auto& c : clicks) {
        t = soon();
        scripted_mouse_motion(t, shell_kit_window_x(c.x), shell_kit_window_y(c.y));
        scripted_mouse_button(t + 20, SDL_BUTTON_LEFT, true, shell_kit_window_x(c.x), shell_kit_window_y(c.y));
        scripted_mouse_button(t + 60, SDL_BUTTON_LEFT, false, shell_kit_window_x(c.x), shell_kit_window_y(c.y));
        passes_until(t + 80);
        EXPECT_EQ(custom_camera.distance, c.distance) << c.x << "," << c.y;
        EXPECT_EQ(custom_camera.elevation, c.elevation) << c.x << "," << c.y;
        EXPECT_EQ(custom_camera.heading_offset, c.heading) << c.x << "," << c.y;
    }
    // In camera mode 0 the zoom area is part of the hidden camera button: a
    // click there selects the next camera.
    cameramode = 0;
    t = soon();
    scripted_mouse_motion(t, shell_kit_window_x(78), shell_kit_window_y(170));
    scripted_mouse_button(t + 20, SDL_BUTTON_LEFT, true, shell_kit_window_x(78), shell_kit_window_y(170));
    scripted_mouse_button(t + 30, SDL_BUTTON_LEFT, false, shell_kit_window_x(78), shell_kit_window_y(170));
    passes_until(t + 60);
    EXPECT_EQ(cameramode, 1);
}

TEST_F(ReplayViewerTest, HeldSeekRunsToTheEndAndATapStepsBack)
{
    ASSERT_EQ(state.frame, 0);
    ASSERT_EQ(elapsed_time2, 0);
    // Seek forward (Down, Right from the menu button), held for 8 s: the
    // offset reaches 5 ticks per timer tick and stops at the end.
    uint64_t t = taps(soon(), {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT});
    scripted_key(t, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
    scripted_key(t + 8000, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, false);
    loop_game(LOOP_GAME_INPUT, 0, 0);
    EXPECT_GE(clock_milliseconds(), t + 8000);
    EXPECT_EQ(replay_selected_control, REPLAY_CONTROL_SEEK_FORWARD);
    EXPECT_EQ(elapsed_time2, KIT_LAP20_TICKS);
    EXPECT_EQ(state.frame, KIT_LAP20_TICKS);
    EXPECT_EQ(is_in_replay, 1);
    EXPECT_EQ(replay_control_active[REPLAY_CONTROL_PAUSE], 1);
    EXPECT_EQ(replay_control_active[REPLAY_CONTROL_SEEK_FORWARD], 0);

    // A tap on seek backward goes back one tick (through the last snapshot).
    t = taps(soon(), {SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN});
    loop_game(LOOP_GAME_INPUT, 0, 0);
    EXPECT_EQ(replay_selected_control, REPLAY_CONTROL_SEEK_BACKWARD);
    EXPECT_EQ(elapsed_time2, KIT_LAP20_TICKS - 1);
    EXPECT_EQ(state.frame, KIT_LAP20_TICKS - 1);

    // Back to the start, then a backward seek there changes nothing.
    replay_selected_control = REPLAY_CONTROL_START;
    taps(soon(), {SDL_SCANCODE_RETURN});
    loop_game(LOOP_GAME_INPUT, 0, 0);
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(elapsed_time2, 0);
    EXPECT_EQ(replay_control_active[REPLAY_CONTROL_PAUSE], 1);
    replay_selected_control = REPLAY_CONTROL_SEEK_BACKWARD;
    taps(soon(), {SDL_SCANCODE_RETURN});
    loop_game(LOOP_GAME_INPUT, 0, 0);
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(elapsed_time2, 0);
}

TEST_F(ReplayViewerTest, PlayFastAndPauseButtons)
{
    const struct {
        uint8_t control;
        int16_t in_replay;
        uint8_t speed;
    } cases[] = {{REPLAY_CONTROL_PLAY, 0, 0}, {REPLAY_CONTROL_FAST, 0, 3}, {REPLAY_CONTROL_PAUSE, 1, 3}};
    for (const auto& c : cases) {
        replay_selected_control = c.control;
        is_in_replay = 1;
        // The pass ends at the camera key while paused, at the first moment
        // without a key while playing.
        const uint64_t end = taps(soon(), {SDL_SCANCODE_RETURN, SDL_SCANCODE_F1});
        loop_game(LOOP_GAME_INPUT, 0, 0);
        if (is_in_replay == 0) passes_until(end + 20);
        EXPECT_EQ(is_in_replay, c.in_replay) << int(c.control);
        EXPECT_EQ(replay_playback_speed, c.speed) << int(c.control);
        for (int i = 0; i < REPLAY_CONTROLS; ++i) EXPECT_EQ(replay_control_active[i], i == c.control ? 1 : 0);
    }
}

// Paused, the viewer waits for input or the next timer tick between its
// looks, and so does the race menu opened from it: a second without input
// wakes the program once per tick, not once per millisecond (which kept a
// twentieth of a core busy). Playing, a pass without a key does not wait for
// the tick: the race loop paces the pictures.
TEST_F(ReplayViewerTest, ThePausedViewAndItsMenuWakeOncePerTimerTick)
{
    const struct {
        const char* what;
        std::vector<SDL_Scancode> first; // at once
        SDL_Scancode last;               // ends the pass
    } cases[] = {{"the paused view", {}, SDL_SCANCODE_F1}, {"the race menu", {SDL_SCANCODE_ESCAPE}, SDL_SCANCODE_ESCAPE}};
    for (const auto& c : cases) {
        is_in_replay = 1;
        pump_watch::install();
        const uint64_t from = taps(soon(), c.first) + 500;
        const uint64_t to = from + 1000;
        // F1 (a race key) ends the pass; Esc leaves the menu, which ends it.
        taps(to + 100, {c.last});
        loop_game(LOOP_GAME_INPUT, 0, 0);
        EXPECT_GE(clock_milliseconds(), to + 100) << c.what;
        EXPECT_GE(pump_watch::wakes_in(from, to), 99) << c.what << ": every tick is seen";
        EXPECT_LE(pump_watch::wakes_in(from, to), 101) << c.what << ": wakes in a second without input";
    }
    is_in_replay = 0;
    const uint64_t before = clock_milliseconds();
    loop_game(LOOP_GAME_INPUT, 0, 0);
    EXPECT_LE(clock_milliseconds(), before + 1) << "playing: the pass ends without waiting";
    EXPECT_EQ(is_in_replay, 0);
}

TEST_F(ReplayViewerTest, DriveOnFlags)
{
    const struct {
        uint16_t flags;
        uint16_t at;
        uint16_t length;
        std::vector<SDL_Scancode> answer; // to "con", when asked
        uint16_t flags_after;
        int16_t driving;
    } cases[] = {
        {1, 400, 400, {}, 1, 1},                                   // at the end: no question
        {1, 400, KIT_LAP20_TICKS, {SDL_SCANCODE_RETURN}, 3, 1},        // before the end: "con", drive on
        {1, 400, KIT_LAP20_TICKS, {SDL_SCANCODE_ESCAPE}, 1, 0},        // "con" cancelled
        {1, 400, KIT_LAP20_TICKS, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, 1, 0},
        {3, 400, KIT_LAP20_TICKS, {}, 3, 1},                           // already continued: no question
    };
    for (const auto& c : cases) {
        restore_gamestate(0);
        while (state.frame < c.at) update_gamestate();
        ASSERT_EQ(state.player.crash_state, 0);
        elapsed_time2 = c.at;
        gameconfig.replay_length = c.length;
        game_replay_mode = 2;
        is_in_replay = 1;
        dashb_toggle = 0;
        cameramode = 2;
        replay_recording_flags = c.flags;
        uint64_t t = taps(soon(), menu_path(3));
        taps(t + 50, c.answer);
        replay_pause_menu();
        EXPECT_EQ(replay_recording_flags, c.flags_after) << c.flags << " length " << c.length;
        if (c.driving != 0) {
            EXPECT_EQ(game_replay_mode, 0);
            EXPECT_EQ(is_in_replay, 0);
            EXPECT_EQ(gameconfig.replay_length, c.at);
            EXPECT_EQ(elapsed_time2, c.at);
            EXPECT_EQ(dashb_toggle, 1);
            EXPECT_EQ(cameramode, 0);
            EXPECT_EQ(replay_control_active[REPLAY_CONTROL_PLAY], 1);
            EXPECT_EQ(replay_filename[0], '\0');
            EXPECT_EQ(kbormouse, 0);
        } else {
            EXPECT_EQ(game_replay_mode, 2);
            EXPECT_EQ(is_in_replay, 1);
            EXPECT_EQ(gameconfig.replay_length, c.length);
            EXPECT_EQ(cameramode, 2);
        }
        EXPECT_EQ(scripted_input_pending(), 0);
    }
}

TEST_F(ReplayViewerTest, EndAndRestart)
{
    // Choice 7: the race ends without results.
    replay_recording_flags = 1;
    taps(soon(), menu_path(7));
    replay_pause_menu();
    EXPECT_EQ(race_exit_request, 2);
    EXPECT_EQ(replay_recording_flags, 0);
    ASSERT_EQ(kit_crash_calls.size(), 1u);
    EXPECT_EQ(kit_crash_calls[0], std::make_pair(int16_t{4}, int16_t{0}));
    // Choice 1 (the finished race's replay only) keeps the results.
    race_exit_request = 0;
    replay_recording_flags = 4;
    taps(soon(), menu_path(1));
    replay_pause_menu();
    EXPECT_EQ(race_exit_request, 2);
    EXPECT_EQ(replay_recording_flags, 4);
    // Choice 2: a new recording from the start line.
    race_exit_request = 0;
    while (state.frame < 300) update_gamestate();
    elapsed_time2 = 300;
    replay_overflow_acknowledged_word = 0x1201;
    taps(soon(), menu_path(2));
    replay_pause_menu();
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(elapsed_time2, 0);
    EXPECT_EQ(gameconfig.replay_length, 0);
    EXPECT_EQ(replay_recording_flags, 1);
    EXPECT_EQ(replay_overflow_acknowledged_word, 0x1200);
    EXPECT_EQ(game_replay_mode, 0);
    EXPECT_EQ(is_in_replay, 0);
    EXPECT_EQ(framespersec, configured_frame_rate);
}

TEST_F(ReplayViewerTest, ViewOptionsAndTheSaveRefusedAfterTheWindowSlid)
{
    // With ticks dropped from the window choice 5 is disabled: Down from 4
    // lands on 6, the view options, whose first choice flips the dashboard.
    elapsed_time1 = 600;
    dashb_toggle = 0;
    uint64_t t = taps(soon(), {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                               SDL_SCANCODE_RETURN});
    taps(t + 50, {SDL_SCANCODE_RETURN});
    replay_pause_menu();
    EXPECT_EQ(dashb_toggle, 1);
    EXPECT_FALSE(fs::exists(fs::path(dir()) / "replays" / ".rpl"));
    EXPECT_EQ(scripted_input_pending(), 0);
    elapsed_time1 = 0;

    // The other view options; following the opponent is disabled without one.
    const struct {
        int choice;
        uint8_t* flag;
    } options[] = {{1, &replaybar_toggle}};
    for (const auto& o : options) {
        const uint8_t before = *o.flag;
        t = taps(soon(), menu_path(6));
        std::vector<SDL_Scancode> down(static_cast<size_t>(o.choice), SDL_SCANCODE_DOWN);
        down.push_back(SDL_SCANCODE_RETURN);
        taps(t + 50, down);
        replay_pause_menu();
        EXPECT_EQ(*o.flag, before == 0 ? 1 : 0);
    }
    cameramode = 1;
    t = taps(soon(), menu_path(6));
    taps(t + 50, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    replay_pause_menu();
    EXPECT_EQ(cameramode, 2);
    // Up from the first choice wraps to the last one, following the opponent,
    // unless it is disabled (no opponent, no ghost): then the graphics menu,
    // which Esc leaves.
    for (uint8_t opponent : {0, 1}) {
        gameconfig.opponent_number = opponent;
        followOpponentFlag = 0;
        t = taps(soon(), menu_path(6));
        t = taps(t + 50, {SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
        if (opponent == 0) taps(t + 100, {SDL_SCANCODE_ESCAPE});
        replay_pause_menu();
        EXPECT_EQ(followOpponentFlag, opponent);
    }
}

// A replay that fails its checks leaves the race exactly as it was and says so.
TEST_F(ReplayViewerTest, ADamagedReplayLeavesTheRaceAsItWas)
{
    while (state.frame < 250) update_gamestate();
    elapsed_time2 = 250;
    const race_picture before = picture();
    uint64_t t = taps(soon(), menu_path(4));
    t = taps(t + 100, {SDL_SCANCODE_RETURN}); // "bad", the first name listed
    const uint64_t dismissed = t + 500;
    scripted_key_tap(dismissed, SDL_SCANCODE_SPACE); // the message waits for a key
    replay_pause_menu();
    EXPECT_GE(clock_milliseconds(), dismissed);
    EXPECT_EQ(scripted_input_pending(), 0);
    EXPECT_STREQ(replay_filename_input, "bad");
    const race_picture after = picture();
    EXPECT_EQ(after.config, before.config);
    EXPECT_EQ(after.track, before.track);
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.filename, before.filename);
    EXPECT_EQ(elapsed_time2, 250);
    EXPECT_EQ(replay_recording_flags, 0);
}

// A track that cannot be set up is refused where the replay is read: the
// replay image and the track stay as they were.
TEST_F(ReplayViewerTest, AReplayWhoseTrackCannotBeSetUpIsRefused)
{
    std::vector<uint8_t> bytes = read_file("replays/lap20.rpl");
    for (int i = 0; i < TRACK_CELLS; ++i) bytes[GAME_CONFIG_SIZE + i] = 0; // no start piece
    write_file("replays/broken.rpl", bytes);
    const race_picture before = picture();
    const int16_t angle = track_angle;
    uint64_t t = taps(soon(), menu_path(4));
    t = taps(t + 100, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}); // "broken"
    scripted_key_tap(t + 500, SDL_SCANCODE_SPACE);
    replay_pause_menu();
    EXPECT_EQ(scripted_input_pending(), 0);
    EXPECT_STREQ(replay_filename_input, "broken");
    EXPECT_EQ(picture().track, before.track);
    EXPECT_EQ(picture().config, before.config);
    EXPECT_EQ(picture().filename, before.filename);
    EXPECT_EQ(track_angle, angle);
}

// The screen as the player sees it at one moment of the scripted input.
std::vector<uint8_t> screen_seen;
uint64_t screen_seen_at = 0;
void (*script_step_of_kit)() = nullptr;
void look_at_the_screen_then_script()
{
    if (screen_seen.empty() && clock_milliseconds() >= screen_seen_at)
        screen_seen.assign(video_vga_page(), video_vga_page() + 320 * 200);
    script_step_of_kit();
}

// Loading a replay the race could not run, from the race menu: the message
// "This replay cannot be loaded." is on the screen until a key, and then the
// race is exactly as it was: configuration, track, route tables, start piece,
// state and name.
TEST_F(ReplayViewerTest, EveryReplayTheRaceCannotRunIsRefusedWithAMessage)
{
    const std::vector<uint8_t> lap20 = read_file("replays/lap20.rpl");
    const struct {
        const char* what;
        int at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"scenery 5", GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE, {5}},
        {"scenery 200", GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE, {200}},
        {"no opponent, a second car id that is no car id", 7, {'Z', '/', 'R', '.'}},
        {"no opponent, a second car that is not there", 7, {'Q', 'Q', 'Q', 'Q'}},
        {"a track without a start piece", GAME_CONFIG_SIZE, std::vector<uint8_t>(TRACK_CELLS, 0)},
    };
    const char* message = "This replay cannot be loaded.]";
    while (state.frame < 250) update_gamestate();
    elapsed_time2 = 250;
    script_step_of_kit = platform_hooks.input_script_step;
    platform_hooks.input_script_step = look_at_the_screen_then_script;
    for (const auto& c : cases) {
        std::vector<uint8_t> damaged = lap20;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + c.at);
        write_file("replays/aaa.rpl", damaged); // the first name listed
        const race_picture before = picture();
        const std::vector<uint8_t> block(trakdata_ptr, trakdata_ptr + TRAKDATA_SIZE);
        const int16_t angle = track_angle, pieces = track_pieces_counter;
        uint64_t t = taps(soon(), menu_path(4));
        t = taps(t + 100, {SDL_SCANCODE_RETURN});
        const uint64_t dismissed = t + 500;
        scripted_key_tap(dismissed, SDL_SCANCODE_SPACE);
        screen_seen.clear();
        screen_seen_at = dismissed - 100;
        replay_pause_menu();
        EXPECT_EQ(scripted_input_pending(), 0) << c.what;
        EXPECT_STREQ(replay_filename_input, "aaa") << c.what;
        EXPECT_GE(clock_milliseconds(), dismissed) << c.what << ": the message waits for a key";
        // The box the player saw is that message's box.
        ASSERT_EQ(screen_seen.size(), 320u * 200u) << c.what;
        dialog_layout l{};
        l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
        dialog_measure(&l, message);
        const int x = ((320 - l.width) / 2) & ~7, y = (200 - l.height) / 2;
        show_dialog(DIALOG_SHOW, 0, message, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
        for (int row = y - 8; row < y + l.height + 8; ++row)
            for (int col = x; col < x + l.width; ++col)
                ASSERT_EQ(screen_seen[row * 320 + col], screen_pixel(static_cast<int16_t>(col), static_cast<int16_t>(row)))
                    << c.what << ": the box at (" << col << ", " << row << ") is not the message";
        const race_picture after = picture();
        EXPECT_EQ(after.config, before.config) << c.what;
        EXPECT_EQ(after.track, before.track) << c.what;
        EXPECT_EQ(after.state, before.state) << c.what;
        EXPECT_EQ(after.filename, before.filename) << c.what;
        EXPECT_TRUE(std::vector<uint8_t>(trakdata_ptr, trakdata_ptr + TRAKDATA_SIZE) == block)
            << c.what << ": the track data changed";
        EXPECT_EQ(track_angle, angle) << c.what;
        EXPECT_EQ(track_pieces_counter, pieces) << c.what;
        EXPECT_EQ(elapsed_time2, 250) << c.what;
    }
    platform_hooks.input_script_step = script_step_of_kit;
    // The race goes on.
    while (state.frame < 300) update_gamestate();
}

TEST_F(ReplayViewerTest, LoadingAnotherReplayReloadsTheRace)
{
    while (state.frame < 250) update_gamestate();
    elapsed_time2 = 250;
    uint64_t t = taps(soon(), menu_path(4));
    taps(t + 100, {SDL_SCANCODE_F}); // "finish": another car and an opponent
    taps(t + 200, {SDL_SCANCODE_RETURN});
    replay_pause_menu();
    EXPECT_STREQ(replay_filename, "finish");
    EXPECT_EQ(std::string(gameconfig.player_car_id, 4), "ZORA");
    EXPECT_EQ(gameconfig.opponent_number, 4);
    EXPECT_EQ(gameconfig.replay_length, 1592);
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(elapsed_time2, 0);
    EXPECT_EQ(dashb_toggle, 0);
    EXPECT_EQ(replay_recording_flags, 0);
    EXPECT_NE(rplyshapes[REPLAY_SHAPE_BAR], nullptr);
    EXPECT_EQ(game_replay_mode, 2);
    EXPECT_EQ(is_in_replay, 1);
    // The new race plays.
    while (state.frame < 100) update_gamestate();
}

TEST_F(ReplayViewerTest, SaveAsksBeforeOverwritingAndRetriesAFailedWrite)
{
    const std::string target = "replays/mine.rpl";
    std::strcpy(replay_filename_input, "mine");
    // A new name is written at once.
    uint64_t t = taps(soon(), menu_path(5));
    taps(t + 100, {SDL_SCANCODE_RETURN});
    replay_pause_menu();
    ASSERT_TRUE(exists(target));
    const std::vector<uint8_t> saved = read_file(target);
    EXPECT_EQ(saved.size(), static_cast<size_t>(REPLAY_FILE_OVERHEAD + KIT_LAP20_TICKS));
    EXPECT_EQ(saved, read_file("replays/lap20.rpl"));

    // Existing: "fex"; the first choice keeps the file.
    write_text(target, "older");
    t = taps(soon(), menu_path(5));
    t = taps(t + 100, {SDL_SCANCODE_RETURN});
    taps(t + 100, {SDL_SCANCODE_RETURN});
    replay_pause_menu();
    EXPECT_EQ(read_file(target), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(scripted_input_pending(), 0);
    // The second overwrites.
    t = taps(soon(), menu_path(5));
    t = taps(t + 100, {SDL_SCANCODE_RETURN});
    taps(t + 100, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    replay_pause_menu();
    EXPECT_EQ(read_file(target), saved);

    // A failed write keeps the old file, shows "ser" and opens the selector
    // again (left with Esc).
    write_text(target, "older");
    file_save_write_piece = kit_failing_write;
    t = taps(soon(), menu_path(5));
    t = taps(t + 100, {SDL_SCANCODE_RETURN});
    t = taps(t + 100, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    const uint64_t message = t + 400;
    scripted_key_tap(message, SDL_SCANCODE_SPACE);
    taps(message + 200, {SDL_SCANCODE_ESCAPE});
    replay_pause_menu();
    EXPECT_GE(clock_milliseconds(), message + 200);
    EXPECT_EQ(scripted_input_pending(), 0);
    EXPECT_EQ(read_file(target), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
}

} // namespace
