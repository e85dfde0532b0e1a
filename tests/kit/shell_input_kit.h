// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the shell's input and dialogs (header only): a fresh program
// with the memory arena, the screen in a window of the dummy video driver,
// scripted input on a virtual clock, the menu hooks installed and a fixed
// 8 x 8 font whose glyphs are full blocks.
#pragma once

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/scripted_input.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_reset.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/text_format.h"
#include "runtime/mmgr.h"
#include "shell/dialog.h"
#include "shell/hot_key_dialogs.h"
#include "shell/menu_input.h"
#include "shell/shell_reset.h"
#include "tools/datakit/font_writer.h"

constexpr uint64_t SHELL_KIT_START_MS = 1000;

// Window pixels of a screen pixel: the window is 960 x 720 for the 320 x 200 screen.
inline float shell_kit_window_x(int16_t v) { return static_cast<float>(v * 3 + 1); }
inline float shell_kit_window_y(int16_t v) { return static_cast<float>(v * 3.6 + 1); }

class ShellInputTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_fresh_program();
        shell_reset();
        setenv("MOLTAVEX_VSYNC", "0", 1);
        clock_use_virtual(SHELL_KIT_START_MS);
        dos_timer_setup_interrupt();
        mmgr_init_conventional_arena();
        full_data_initialize();
        dos_video_set_mode_13h();
        scripted_input_start();
        kb_init_interrupt();
        dos_mouse_init(320, 200);
        dos_mouse_set_position(0, 0); // off every choice: hover does not pick one
        sdl3_platform_pump();
        menu_input_install_hooks();
        dialog_install_hooks();
        use_block_font();
    }
    void TearDown() override
    {
        sdl3_platform_shutdown();
        platform_reset();
        clock_use_platform();
        TempDirTest::TearDown();
    }
    // Fixed font, 8 rows, advance 8; every code 32..126 a full 8 x 8 block
    // (the space a blank one).
    static void use_block_font()
    {
        font_spec f;
        f.rows = 8;
        f.advance = 8;
        for (int c = 33; c < 127; ++c) f.glyphs[static_cast<size_t>(c)] = font_glyph_of(std::vector<std::string>(8, "########"));
        f.glyphs[32] = font_glyph_of(std::vector<std::string>(8, "        "), 8);
        const std::vector<uint8_t> bytes = build_font(f);
        uint8_t* p = mmgr_alloc_resbytes("font.fnt", static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), p);
        font_set_fontdef2(p);
    }
    static uint8_t screen_pixel(int16_t x, int16_t y) { return video_vga_page()[y * 320 + x]; }
    // Taps of letters and digits typed at the given time, 10 ms apart.
    static uint64_t type_text(uint64_t at, const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p, at += 10) {
            const char c = *p;
            SDL_Scancode s = SDL_SCANCODE_SPACE;
            if (c >= 'a' && c <= 'z') s = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
            if (c >= '1' && c <= '9') s = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
            if (c == '0') s = SDL_SCANCODE_0;
            if (c == '.') s = SDL_SCANCODE_PERIOD;
            if (c == '/') s = SDL_SCANCODE_SLASH;
            scripted_key_tap(at, s);
        }
        return at;
    }
};

// A virtual joystick held in each direction 0..8 (centre, up, then
// clockwise): its axis values, and the box of the calibration's 3 x 3 grid
// that shows the direction.
constexpr int16_t KIT_STICK_FULL = 32767;
inline const int16_t kit_stick_axes[JOYSTICK_DIRECTIONS][2] = {
    {0, 0},
    {0, -KIT_STICK_FULL},
    {KIT_STICK_FULL, -KIT_STICK_FULL},
    {KIT_STICK_FULL, 0},
    {KIT_STICK_FULL, KIT_STICK_FULL},
    {0, KIT_STICK_FULL},
    {-KIT_STICK_FULL, KIT_STICK_FULL},
    {-KIT_STICK_FULL, 0},
    {-KIT_STICK_FULL, -KIT_STICK_FULL}};
inline const int kit_stick_box_column[JOYSTICK_DIRECTIONS] = {1, 1, 2, 2, 2, 1, 0, 0, 0};
inline const int kit_stick_box_row[JOYSTICK_DIRECTIONS] = {1, 0, 0, 1, 2, 2, 2, 1, 0};
