// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's reset after a test used all of it: a window with a palette,
// keys, the mouse, a joystick switched on, the timer with a routine, an open
// file, the memory image, the exit list, batch mode, the virtual clock and
// the hooks; every global of the layer is back as at
// program start, the joystick is closed and switched off.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "kit/reset_check.h"
#include "kit/scripted_input.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/platform_reset.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"

namespace {

void platform_reset_test_tick() {}
void platform_reset_test_exit_handler() {}
uint16_t platform_reset_test_parse_key(uint16_t key) { return key; }

// A joystick of SDL's own making: two axes, two buttons, one hat.
SDL_JoystickID attach_test_joystick()
{
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 2;
    desc.nbuttons = 2;
    desc.nhats = 1;
    desc.name = "test stick";
    return SDL_AttachVirtualJoystick(&desc);
}

class PlatformReset : public TempDirTest {};

TEST_F(PlatformReset, PutsBackEveryGlobalOfTheLayerAndSwitchesTheJoystickOff)
{
    clock_use_virtual(5000);
    dos_video_set_mode_13h();
    const uint8_t grey[3] = {20, 30, 40};
    dos_video_set_palette(7, 1, grey);
    video_vga_page()[100] = 7;
    scripted_input_start();
    kb_init_interrupt();
    scripted_key_tap(5010, SDL_SCANCODE_A);
    clock_virtual_advance_ms(20);
    sdl3_platform_pump();
    dos_mouse_init(320, 200);
    dos_mouse_set_position(10, 20);

    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    ASSERT_NE(attach_test_joystick(), 0u) << SDL_GetError();
    dos_joystick_set_enabled(1);
    ASSERT_NE(sdl3_input.joystick, nullptr) << "the joystick opened";
    EXPECT_EQ(dos_get_joy_flags(), 0);

    dos_timer_setup_interrupt();
    dos_timer_register_callback(platform_reset_test_tick);
    clock_virtual_advance_ms(50);
    sdl3_timer_pump();
    write_text("open.txt", "x");
    ASSERT_NE(dos_file_open("open.txt", 0), 0);
    dos_memory_make_pointer(0x1000, 0)[0] = 0x55;
    dos_exit_list_add(platform_reset_test_exit_handler);
    platform_hooks.parse_key = platform_reset_test_parse_key;
    sdl3_batch_mode = 1;

    kit_expect_reset_puts_back("platform", platform_reset, 10);
    EXPECT_EQ(dos_joystick_is_enabled(), 0);
    EXPECT_EQ(sdl3_input.joystick, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    EXPECT_EQ(sdl3_video_window(), nullptr);
}

} // namespace
