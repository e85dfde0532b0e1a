// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point of the frame-dump tool.
#include <SDL3/SDL_main.h>

#include "tools/framedump/quorvane.h"

int main(int argc, char* argv[]) { return quorvane_sdl_main(argc, argv); }
