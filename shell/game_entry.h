// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's entry: the information options ("--help", "--version",
// "--licenses"), the data directory, SDL's start, and the main menu loop.
#pragma once

// -1 when no information option was given, 0 printed, 1 when writing failed.
int command_line_print_info(int argc, char** argv);
// What the game and the frame-dump tool do first: "--licenses" alone prints
// the notice; the program's directory, the shell's hooks, "--data-dir DIR"
// (first only; removed from the arguments), the argument count, SDL and the
// drawing data. -1 to go on, else the exit status.
int shell_front_end_start(int* argc, char** argv);
// The process entry of the game; its result is the exit status.
int moltavex_sdl_main(int argc, char** argv);
