// SPDX-License-Identifier: GPL-2.0-or-later
// The platform layer's one reset for test fixtures: the memory image, the file
// layer, the timer interrupt, the input devices (the joystick closed and
// switched off), the window, the exit list, batch mode, the error box's seam,
// the clock and the hooks back to program start; SDL itself is shut down.
#pragma once

void platform_reset();
