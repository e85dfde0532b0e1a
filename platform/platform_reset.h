// SPDX-License-Identifier: GPL-2.0-or-later
// The platform layer's one reset for test fixtures: the memory image, the file
// layer, the timer interrupt, the exit list, batch mode and the hooks back to
// program start. Windows, the joystick and SDL itself are the business of
// sdl3_platform_shutdown.
#pragma once

void platform_reset();
