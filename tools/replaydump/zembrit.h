// SPDX-License-Identifier: GPL-2.0-or-later
// The headless replay-dump tool: command line, replay name, state images and
// the rule verdict file.
#pragma once

#include <cstdarg>
#include <cstdint>

constexpr int ZEMBRIT_NAME_MAX = 123;

// The program's front end: batch mode, "--data-dir", argument checks, SDL start.
// Returns only through process exit.
[[noreturn]] void zembrit_sdl_main(int argc, char** argv);
// The tool's main routine; its result is the exit status.
int16_t vrombomain(int16_t argc, char** argv);
// The headless start-up of the simulation: rule switches, video flags,
// language prefix, 20 ticks per second, memory arena.
void zembrit_init_main(int argc, char** argv);
// Loads the cars' simulation data, the opponent, the player's wheel outlines
// (with "--owoot" only) and the track collision tables, without shapes,
// sounds or dashboard; 0 on success. (Named apart from the game's routine of
// the same steps, so a program that links both, as the tests do, gets each
// where it asks for it.)
int16_t zembrit_setup_player_cars();
// The race of a replay set up as the game sets up a replay, after the
// headless start-up: track, cars and the state at the start line. 0 done, 1
// when the cars cannot be set up.
int16_t zembrit_set_up_race(const char* name);
// Removes a final ".rpl" (any case) from a name longer than 3 characters, in place.
void zembrit_strip_rpl(char* name);
// 1 when the replay name holds no directory part ('/', '\\' or ':').
int zembrit_name_is_plain(const char* name);
// Installs what differs in this program: its own fatal error and file-layer
// messages, resource loading without the disk-error dialog and retry, and no
// mirror of the race results.
void zembrit_install_hooks();
// The tool's fatal error: the format as it stands (plus a blank and the string
// argument when "%s" is the format's first conversion), "\r\n", status 1; no handlers run.
[[noreturn]] void zembrit_fatal_error_v(const char* format, va_list args);
// Writes "pass" or "fail" into name + ".owo"; 1 on success or with the rule off.
uint16_t zembrit_write_owoot_result(const char* name, int verdict);
