// SPDX-License-Identifier: GPL-2.0-or-later
// The reading of all four rule switches at start-up (the game's and the
// replay-dump tool's).
#pragma once

// The four rule switches from the command line, in their order: "--pg",
// "--lc", "--lcb", then "--owoot".
void configure_rule_switches(int argc, char** argv);
