// The game program's entry: the information options ("--help", "--version",
// "--licenses"), the data directory, SDL's start, and the main menu loop.
#pragma once

// -1 when no information option was given, 0 printed, 1 when writing failed.
int command_line_print_info(int argc, char** argv);
// The process entry of the game; its result is the exit status.
int moltavex_sdl_main(int argc, char** argv);
// The build's source revision as printed by "--version".
const char* build_revision_text();
