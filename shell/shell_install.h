// SPDX-License-Identifier: GPL-2.0-or-later
// What a front end of the shell (the game, the frame-dump tool) installs into
// the lower layers' hook tables before init_main: the renderer's (the fatal
// message's screen, the render-time samples), the loaders of the 2D shape
// resource types and the sound layer's hooks.
#pragma once

void shell_install_hooks();
