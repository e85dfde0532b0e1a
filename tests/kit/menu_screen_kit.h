// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the menu screens on the sample data (header only): the shell's
// input kit in a copy of the build's sample data, the game's fonts and dialog
// texts, the 3D queue, key taps from when a menu shows, a routine called on
// every pump while a menu runs, and looks at the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/sample_data_copy.h"
#include "kit/shell_input_kit.h"
#include "platform/platform_hooks.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/bitmap_font.h"
#include "render/shape3d_camera.h"
#include "runtime/file_load.h"
#include "simulation/game_state.h"

// The first picture of a menu is on the screen by then; keys are this far apart.
constexpr uint64_t MENU_KIT_SHOWN_MS = SHELL_KIT_START_MS + 300;
constexpr uint64_t MENU_KIT_KEY_GAP_MS = 100;

// Called on every pump (after the script) while the menu runs.
inline std::function<void()>& menu_kit_on_pump()
{
    static std::function<void()> f;
    return f;
}
inline void (*&menu_kit_script_step())()
{
    static void (*f)() = nullptr;
    return f;
}
inline void menu_kit_pump_hook()
{
    menu_kit_script_step()();
    if (menu_kit_on_pump()) menu_kit_on_pump()();
}

class MenuScreenTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        menu_kit_script_step() = platform_hooks.input_script_step;
        platform_hooks.input_script_step = menu_kit_pump_hook;
        menu_kit_on_pump() = nullptr;
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), kit_sample_file_not_replay));
        mainresptr = file_load_resfile("main");
        fontdefptr = font_load_resource("fontdef.fnt");
        fontnptr = font_load_resource("fontn.fnt");
        font_set_fontdef();
        init_polyinfo();
        std::memcpy(gameconfig.player_car_id, "COUN", 4);
        gameconfig.player_car_colour = 0;
        gameconfig.player_transmission = 1;
        gameconfig.opponent_number = 0;
        gameconfig.opponent_car_id[0] = static_cast<char>(0xFF);
    }
    // A window of the screen's own size: the menus that animate present a
    // picture every few milliseconds of the virtual clock, and scaling each
    // to the kit's 960 x 720 window is what their tests would spend their time
    // on. (The kit's mouse positions assume the large window.)
    static void use_small_window()
    {
        SDL_SetWindowSize(sdl3_video_window(), VGA_WIDTH, VGA_HEIGHT);
        SDL_SyncWindow(sdl3_video_window());
    }
    void TearDown() override
    {
        menu_kit_on_pump() = nullptr;
        ShellInputTest::TearDown();
    }
    // Taps from `at`, MENU_KIT_KEY_GAP_MS apart; returns the time after the last.
    static uint64_t tap_keys(const std::vector<SDL_Scancode>& keys, uint64_t at = MENU_KIT_SHOWN_MS)
    {
        for (SDL_Scancode s : keys) {
            scripted_key_tap(at, s);
            at += MENU_KIT_KEY_GAP_MS;
        }
        return at;
    }
    // The screen as it is at `at` (taken while the menu runs).
    static void capture_screen_at(uint64_t at, std::vector<uint8_t>* out)
    {
        out->clear();
        menu_kit_on_pump() = [at, out] {
            if (out->empty() && clock_milliseconds() >= at) out->assign(video_vga_page(), video_vga_page() + 64000);
        };
    }
    static int count_colour(const std::vector<uint8_t>& screen, uint8_t colour, int top, int bottom, int left = 0,
                            int right = 320)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += screen[static_cast<size_t>(y * 320 + x)] == colour;
        return n;
    }
    void remove_file(const std::string& name) { std::filesystem::remove(std::filesystem::path(dir()) / name); }
    void copy_file(const std::string& from, const std::string& to)
    {
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(dir()) / from, fs::path(dir()) / to, fs::copy_options::overwrite_existing);
    }
};
