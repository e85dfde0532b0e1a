// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point of the game.
#include <SDL3/SDL_main.h>

#include "shell/game_entry.h"

int main(int argc, char* argv[]) { return moltavex_sdl_main(argc, argv); }
