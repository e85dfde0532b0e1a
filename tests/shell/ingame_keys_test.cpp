// SPDX-License-Identifier: GPL-2.0-or-later
// The race screen's keys, typed through the real event pump: the cameras with
// the F3 presets and their restore, the dashboard and control-bar toggles,
// mouse driving, the followed car, Esc while driving or viewing, the
// frame-rate line, the high-resolution mode and its presets, and the start
// sequence that any other key skips.
#include "shell/ingame_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hires/hires_surface.h"
#include "kit/hook_stand_ins.h"
#include "kit/shell_input_kit.h"
#include "platform/platform_hooks.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/race_overlays.h"
#include "shell/race_state.h"
#include "shell/startup.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

namespace {

std::vector<int> render_scales;
void record_scale(int scale) { render_scales.push_back(scale); }

class IngameKeysTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        init_row_tables();
        init_trackdata();
        reset_race_loop_state();
        custom_camera = {210, 80, 464};
        game_replay_mode = 2;
        cameramode = 0;
        video_page_count = 1;
        configured_frame_rate = 20;
        kit_crash_calls.clear();
        update_crash_state_observer = kit_record_crash;
    }
    void TearDown() override
    {
        update_crash_state_observer = nullptr;
        ShellInputTest::TearDown();
    }
    // Taps the key now and hands every key code read to the race keys, as the
    // race loop does; the results of the calls.
    static std::vector<int16_t> press(SDL_Scancode s, SDL_Keymod modifiers = SDL_KMOD_NONE)
    {
        scripted_key_tap(clock_milliseconds(), s, modifiers);
        sdl3_platform_pump();
        std::vector<int16_t> results;
        for (uint16_t k = dos_kb_get_char(); k != 0; k = dos_kb_get_char()) results.push_back(handle_ingame_kb_shortcuts(k));
        clock_virtual_advance_ms(5);
        sdl3_platform_pump();
        return results;
    }
    static int16_t press_one(SDL_Scancode s, SDL_Keymod modifiers = SDL_KMOD_NONE)
    {
        const std::vector<int16_t> r = press(s, modifiers);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? -1 : r[0];
    }
};

TEST_F(IngameKeysTest, CameraKeys)
{
    const struct {
        uint8_t from;
        int16_t replay_mode;
        SDL_Scancode key;
        SDL_Keymod modifiers;
        uint8_t to;
    } cases[] = {
        {0, 2, SDL_SCANCODE_C, SDL_KMOD_NONE, 1},
        {3, 2, SDL_SCANCODE_C, SDL_KMOD_NONE, 0},
        {1, 0, SDL_SCANCODE_C, SDL_KMOD_SHIFT, 2},
        {2, 1, SDL_SCANCODE_C, SDL_KMOD_NONE, 2}, // the start sequence keeps its camera
        {3, 2, SDL_SCANCODE_F1, SDL_KMOD_NONE, 0},
        {0, 2, SDL_SCANCODE_F2, SDL_KMOD_NONE, 1},
        {0, 0, SDL_SCANCODE_F3, SDL_KMOD_NONE, 2},
        {0, 2, SDL_SCANCODE_F4, SDL_KMOD_NONE, 3},
    };
    for (const auto& c : cases) {
        cameramode = c.from;
        game_replay_mode = c.replay_mode;
        EXPECT_EQ(press_one(c.key, c.modifiers), 1);
        EXPECT_EQ(cameramode, c.to) << int(c.from) << " key " << c.key;
        EXPECT_EQ(game_replay_mode, c.replay_mode); // "C" does not skip the start sequence
    }
}

TEST_F(IngameKeysTest, F3PresetsCycleAndRestoreTheCamera)
{
    cameramode = 2;
    dashb_toggle = 1;
    custom_camera = {400, -32, 100};
    const int16_t distances[3] = {150, 210, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(press_one(SDL_SCANCODE_F3), 1);
        EXPECT_EQ(custom_camera_preset, i + 1);
        EXPECT_EQ(custom_camera.distance, distances[i]);
        EXPECT_EQ(custom_camera.elevation, 48);
        EXPECT_EQ(custom_camera.heading_offset, 512);
        EXPECT_EQ(dashb_toggle, 0);
    }
    press_one(SDL_SCANCODE_F3);
    EXPECT_EQ(custom_camera_preset, 0);
    EXPECT_EQ(cameramode, 2);
    EXPECT_EQ(custom_camera.distance, 400);
    EXPECT_EQ(custom_camera.elevation, -32);
    EXPECT_EQ(custom_camera.heading_offset, 100);
    EXPECT_EQ(dashb_toggle, 1);

    // Leaving the custom camera with a preset active restores it as well.
    press_one(SDL_SCANCODE_F3);
    press_one(SDL_SCANCODE_F3);
    EXPECT_EQ(custom_camera.distance, 210);
    press_one(SDL_SCANCODE_F1);
    EXPECT_EQ(cameramode, 0);
    EXPECT_EQ(custom_camera_preset, 0);
    EXPECT_EQ(custom_camera.distance, 400);
    EXPECT_EQ(dashb_toggle, 1);
    // Selecting the mode already in force keeps a preset.
    cameramode = 2;
    press_one(SDL_SCANCODE_F3);
    camera_select_mode(2);
    EXPECT_EQ(custom_camera_preset, 1);
}

TEST_F(IngameKeysTest, TogglesAndKeysWithoutEffect)
{
    const struct {
        SDL_Scancode key;
        SDL_Keymod modifiers;
        uint8_t* flag;
    } cases[] = {
        {SDL_SCANCODE_D, SDL_KMOD_NONE, &dashb_toggle},
        {SDL_SCANCODE_D, SDL_KMOD_SHIFT, &dashb_toggle},
        {SDL_SCANCODE_R, SDL_KMOD_NONE, &replaybar_toggle},
        {SDL_SCANCODE_R, SDL_KMOD_SHIFT, &replaybar_toggle},
        {SDL_SCANCODE_F11, SDL_KMOD_NONE, &fps_display_enabled},
    };
    for (const auto& c : cases) {
        const uint8_t before = *c.flag;
        full_redraw_frames_remaining = 0;
        EXPECT_EQ(press_one(c.key, c.modifiers), 1);
        EXPECT_EQ(*c.flag, before == 0 ? 1 : 0) << c.key;
        EXPECT_EQ(press_one(c.key, c.modifiers), 1);
        EXPECT_EQ(*c.flag, before);
    }
    EXPECT_EQ(full_redraw_frames_remaining, 1); // F11 redraws everything

    // "H" is taken and changes nothing; an unlisted key outside the start
    // sequence is not taken.
    const uint8_t camera = cameramode, dash = dashb_toggle, bar = replaybar_toggle;
    EXPECT_EQ(press_one(SDL_SCANCODE_H), 1);
    EXPECT_EQ(press_one(SDL_SCANCODE_X), 0);
    EXPECT_EQ(press_one(SDL_SCANCODE_UP), 0);
    EXPECT_EQ(cameramode, camera);
    EXPECT_EQ(dashb_toggle, dash);
    EXPECT_EQ(replaybar_toggle, bar);
    EXPECT_EQ(game_replay_mode, 2);
}

TEST_F(IngameKeysTest, MTurnsMouseDrivingOnAndCentresTheMouse)
{
    dos_mouse_set_position(3, 190);
    EXPECT_EQ(press_one(SDL_SCANCODE_M), 1);
    EXPECT_EQ(mouse_driving_enabled, 1);
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    dos_mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    // The range is x 15..305 now.
    dos_mouse_set_position(0, 0);
    dos_mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(press_one(SDL_SCANCODE_M, SDL_KMOD_SHIFT), 1);
    EXPECT_EQ(mouse_driving_enabled, 1); // always on, never toggled off
}

TEST_F(IngameKeysTest, TFollowsTheOpponentOnlyWhenThereIsOne)
{
    const struct {
        uint8_t opponent;
        uint8_t follow;
        SDL_Keymod modifiers;
        int16_t result;
        uint8_t after;
    } cases[] = {
        {0, 0, SDL_KMOD_NONE, 1, 0},  // no opponent and no ghost: nothing
        {3, 0, SDL_KMOD_NONE, 1, 1},
        {3, 1, SDL_KMOD_NONE, 1, 0},
        {0, 1, SDL_KMOD_NONE, 1, 0},  // set without an opponent: can be turned off
        {3, 0, SDL_KMOD_SHIFT, 0, 0}, // "T" is no race key
    };
    for (const auto& c : cases) {
        gameconfig.opponent_number = c.opponent;
        followOpponentFlag = c.follow;
        EXPECT_EQ(press_one(SDL_SCANCODE_T, c.modifiers), c.result);
        EXPECT_EQ(followOpponentFlag, c.after) << int(c.opponent) << " " << int(c.follow);
    }
}

TEST_F(IngameKeysTest, EscAbortsADriveAndAsksToLeaveEverywhere)
{
    const struct {
        int16_t replay_mode;
        size_t crash_calls;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        kit_crash_calls.clear();
        race_exit_request = 0;
        game_replay_mode = c.replay_mode;
        EXPECT_EQ(press_one(SDL_SCANCODE_ESCAPE), 1);
        EXPECT_EQ(race_exit_request, 1);
        ASSERT_EQ(kit_crash_calls.size(), c.crash_calls) << c.replay_mode;
        if (c.crash_calls == 1) {
            EXPECT_EQ(kit_crash_calls[0], std::make_pair(int16_t{4}, int16_t{0}));
        }
        EXPECT_EQ(game_replay_mode, c.replay_mode);
    }
}

TEST_F(IngameKeysTest, AnyOtherKeySkipsTheStartSequence)
{
    const SDL_Scancode skipping[] = {SDL_SCANCODE_X, SDL_SCANCODE_UP, SDL_SCANCODE_SPACE, SDL_SCANCODE_5};
    for (SDL_Scancode s : skipping) {
        game_replay_mode = 1;
        race_start_sequence_state = 1;
        state.frame = 77;
        EXPECT_EQ(press_one(s), 1);
        EXPECT_EQ(game_replay_mode, 0) << s;
        EXPECT_EQ(race_start_sequence_state, 0);
        EXPECT_EQ(state.frame, 0); // a fresh game state at the start line
        EXPECT_EQ(framespersec, 20);
    }
    // The listed keys keep it.
    const SDL_Scancode keeping[] = {SDL_SCANCODE_H, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_F2};
    for (SDL_Scancode s : keeping) {
        game_replay_mode = 1;
        race_start_sequence_state = 1;
        EXPECT_EQ(press_one(s), 1);
        EXPECT_EQ(game_replay_mode, 1) << s;
        EXPECT_EQ(race_start_sequence_state, 1);
    }
}

TEST_F(IngameKeysTest, F12AndShiftF12SwitchTheHighResolutionModeAndItsPresets)
{
    render_scales.clear();
    platform_hooks.hires_set_render_scale = record_scale;
    const struct {
        SDL_Keymod modifiers;
        uint8_t on;
        uint16_t preset;
        const char* word;
        int scale;
    } steps[] = {
        {SDL_KMOD_SHIFT, 1, 1, "Full", 4},   // off: preset 1 and on
        {SDL_KMOD_SHIFT, 1, 2, "High", 4},
        {SDL_KMOD_SHIFT, 1, 3, "Medium", 2},
        {SDL_KMOD_SHIFT, 1, 4, "Low", 1},
        {SDL_KMOD_SHIFT, 1, 1, "Full", 4},   // 4 -> 1
        {SDL_KMOD_NONE, 0, 0, "Off", 0},
        {SDL_KMOD_NONE, 1, 0, "Auto", 4},    // the automatic preset starts at the finest level
        {SDL_KMOD_SHIFT, 1, 1, "Full", 4},   // from the automatic preset to 1
    };
    size_t scales = 0;
    for (const auto& s : steps) {
        full_redraw_frames_remaining = 0;
        EXPECT_EQ(press_one(SDL_SCANCODE_F12, s.modifiers), 1);
        // The mode switches the picture: the full-grid scene and the
        // high-resolution layer together.
        EXPECT_EQ(keenscan_enabled, s.on) << s.word;
        EXPECT_EQ(hires_enabled(), s.on) << s.word;
        EXPECT_EQ(frame_adaptive.preset, s.preset) << s.word;
        EXPECT_NE(std::strstr(keenscan_status_text, s.word), nullptr) << keenscan_status_text;
        EXPECT_EQ(keenscan_status_active, 1);
        EXPECT_EQ(full_redraw_frames_remaining, 1);
        // The render scale of the preset is set only while the mode is on.
        scales += s.on;
        ASSERT_EQ(render_scales.size(), scales) << s.word;
        if (s.on != 0) {
            EXPECT_EQ(render_scales.back(), s.scale) << s.word;
        }
    }
}

// Each "--zv:" preset goes into the adaptive detail controller, which gives
// the render scale asked for at start-up.
TEST_F(IngameKeysTest, TheStartUpPresetSetsTheControllerAndItsRenderScale)
{
    platform_hooks.hires_set_render_scale = record_scale;
    const struct {
        uint16_t preset, level;
        int scale;
    } cases[] = {{0, 0, 4}, {1, 0, 4}, {2, 1, 4}, {3, 2, 2}, {4, 3, 1}};
    for (const auto& c : cases) {
        render_scales.clear();
        startup_apply_ampliview_preset(c.preset);
        EXPECT_EQ(frame_adaptive.preset, c.preset);
        EXPECT_EQ(frame_adaptive.level, c.level) << c.preset;
        EXPECT_EQ(render_scales, std::vector<int>{c.scale}) << c.preset;
        EXPECT_EQ(keenscan_enabled, 1);
        EXPECT_EQ(hires_enabled(), 1);
    }
}

// A "--zv:" preset keeps its number and the mode: Shift+F12 goes on from it,
// F12 switches the mode off.
TEST_F(IngameKeysTest, TheStartUpPresetIsWhereTheKeysGoOnFrom)
{
    startup_apply_ampliview_preset(1);
    EXPECT_EQ(keenscan_enabled, 1);
    EXPECT_EQ(press_one(SDL_SCANCODE_F12, SDL_KMOD_SHIFT), 1);
    EXPECT_EQ(frame_adaptive.preset, 2);
    EXPECT_NE(std::strstr(keenscan_status_text, "High"), nullptr) << keenscan_status_text;
    EXPECT_EQ(press_one(SDL_SCANCODE_F12), 1);
    EXPECT_EQ(keenscan_enabled, 0);
    EXPECT_EQ(hires_enabled(), 0);
    EXPECT_NE(std::strstr(keenscan_status_text, "Off"), nullptr) << keenscan_status_text;
}

} // namespace
