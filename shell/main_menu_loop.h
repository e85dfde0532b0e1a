// SPDX-License-Identifier: GPL-2.0-or-later
// The game's main routine after the command line: start the machine, load
// what every screen needs, then alternate between the title and the main
// menu, run races with their results, and return the exit status when the
// player confirms the exit question on the title.
#pragma once

#include <cstdint>

constexpr int32_t CVX_BYTES = 22400;

int16_t run_main_menu_loop(int argc, char** argv);
// What the game and the frame-dump tool load once at start: init_main, the
// "main" texts and both fonts, the polygon queue, the race frame's object
// rows, the track data, the race-loop words and the "tobal" seed.
void shell_common_start(int argc, char** argv);
// The loop's one-time start: init_main, the "main" texts and fonts, the
// polygon and track data, the random seed, the default race and track.
void main_menu_loop_start(int argc, char** argv);
// The title's exit, confirmed: the machine shut down; returns choice.
int16_t main_menu_loop_shut_down(int16_t choice);
// Reads a ".trk" file whole into a track map of 1802 bytes: 0 read, 1 when
// the file is missing, unreadable, of another size or not a track.
int16_t track_file_read(const char* path, uint8_t* map);
// Program start of the module's state.
void main_menu_loop_reset();
