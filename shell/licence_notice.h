// SPDX-License-Identifier: GPL-2.0-or-later
// The synthesizer library's licence notice: the nine lines "--licenses"
// prints (the game and the frame-dump tool print the same text) and the five
// short lines the title picture shows.
#pragma once

#include <cstdint>

const char* synth_licence_notice();

// The title picture's notice: five lines of at most 31 characters each.
inline constexpr int16_t synth_title_notice_line_count = 5;
const char* synth_title_notice_line(int16_t index);
