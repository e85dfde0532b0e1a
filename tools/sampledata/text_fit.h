// SPDX-License-Identifier: GPL-2.0-or-later
// The check that our fonts and texts fit the screens: every text the menus
// draw, drawn with the game's own font code where the screen draws it, must
// stay inside its box (dialog frames, highlight bars, table columns, panels,
// buttons, entry fields), and the outlined texts of the results screen must
// keep every glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/validation.h"

// What the check measures: the font files and the files the texts come from.
struct text_fit_sources {
    std::vector<uint8_t> fontdef, fontn;
    std::vector<uint8_t> main_res, misc_res, game_res, tedit_res;
    std::vector<std::vector<uint8_t>> cars;       // car<id>.res
    std::vector<std::vector<uint8_t>> opponents;  // opp<n>.res
    std::vector<std::string> file_names;          // what the file lists show
};

// The sample data's fonts and texts.
text_fit_sources sample_text_fit_sources(const data_context& context);

// Runs the check on a fresh program (it resets the memory image).
validation_result check_text_fit(const text_fit_sources& sources);
