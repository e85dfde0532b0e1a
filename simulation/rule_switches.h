// SPDX-License-Identifier: GPL-2.0-or-later
// The physics rule switches' shared command-line reading, and the reading of
// all four at start-up (the game's and the replay-dump tool's).
#pragma once

#include <cstdint>

// 1 unless an argument after the program name equals `off` (ASCII case
// ignored); a later `on` sets it back: the last matching argument wins.
int16_t rule_switch_from_args(int argc, char** argv, const char* on, const char* off);

// The four rule switches from the command line, in their order: "--pg",
// "--lc", "--lcb", then "--owoot".
void configure_rule_switches(int argc, char** argv);
