// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point of the headless replay-dump tool.
#include "tools/replaydump/zembrit.h"

#include <SDL3/SDL_main.h>

int main(int argc, char* argv[]) { zembrit_sdl_main(argc, argv); }
