// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of the platform's data state.
#include "platform/platform_reset.h"

#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"

void platform_reset()
{
    dos_memory_reset();
    dos_file_reset();
    dos_timer_shutdown();
    dos_timer = dos_timer_state{};
    dos_exit_list_reset();
    sdl3_batch_mode = 0;
    platform_hooks_reset();
}
