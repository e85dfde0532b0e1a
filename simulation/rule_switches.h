// SPDX-License-Identifier: GPL-2.0-or-later
// The physics rule switches' shared command-line reading.
#pragma once

#include <cstdint>

// 1 unless an argument after the program name equals `off` (ASCII case
// ignored); a later `on` sets it back: the last matching argument wins.
int16_t rule_switch_from_args(int argc, char** argv, const char* on, const char* off);
