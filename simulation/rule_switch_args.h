// SPDX-License-Identifier: GPL-2.0-or-later
// One physics rule switch read from the command line, as each rule's own
// configuration reads it ("--pg", "--lc", "--lcb").
#pragma once

#include <cstdint>

// 1 unless an argument after the program name equals `off` (ASCII case
// ignored); a later `on` sets it back: the last matching argument wins.
int16_t rule_switch_from_args(int argc, char** argv, const char* on, const char* off);
