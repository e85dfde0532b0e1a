// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of the platform's state.
#include "platform/platform_reset.h"

#include <SDL3/SDL.h>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"

void platform_reset()
{
    // What the program opened first: the hooks back to their defaults, so the
    // shut-down steps call nothing above; then the joystick, the window and SDL.
    platform_hooks_reset();
    dos_timer_shutdown();
    sdl3_input_shutdown();
    sdl3_video_shutdown();
    if (SDL_WasInit(0) != 0) SDL_Quit();
    sdl3_input = sdl3_input_state{};
    sdl3_video = sdl3_video_state{};
    dos_memory_reset();
    dos_file_reset();
    dos_timer = dos_timer_state{};
    dos_exit_list_reset();
    sdl3_batch_mode = 0;
    dos_error_box = dos_error_box_sdl;
    // The virtual clock back at 0, then the platform's own clock again.
    clock_use_virtual(0);
    clock_use_platform();
}
