// SPDX-License-Identifier: GPL-2.0-or-later
// Our track editor's resource file tedit.res: the palette pages of pieces and
// terrain, the icon and name of every element code, the terrain templates of
// a new track, and the texts of the editor and the track menu.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/data_writer.h"

constexpr int SAMPLE_EDITOR_PAGES = 11;
constexpr int SAMPLE_EDITOR_PAGE_SIDE = 6;
constexpr int SAMPLE_EDITOR_CODES = 186;
constexpr int SAMPLE_TEMPLATE_BYTES = 901;

// The element codes each piece page offers, in the order they are laid out
// (pages 1..10; page 0 holds the terrain codes 0..18).
const std::vector<std::vector<uint8_t>>& editor_page_codes();

// "pbox": 11 pages of 6 x 6 cells; each icon at the first place (row by row)
// where it fits, its other cells 255 (to the right) and 254 (below), free
// cells 253. Empty when a page's codes do not fit (error says which).
std::vector<uint8_t> editor_palette(const compiled_catalogue& c, std::string* error);

// "tnam": the 3-character text id of each element code's name, and the
// texts: (id, text) pairs.
std::vector<std::array<char, 3>> editor_name_ids(const compiled_catalogue& c);
std::vector<std::pair<std::string, std::string>> editor_name_texts(const compiled_catalogue& c);

// "ter0".."ter4": flat, lake, hill, lake and hill, islands (900 terrain codes
// by rows, north first, and the spare byte).
std::vector<std::vector<uint8_t>> editor_templates();
// Each template as a track without pieces, for the track check: it must get
// as far as looking for the start (result 1), past the terrain edges.
std::vector<sample_track> editor_template_tracks();
// The names of the templates, in the order of the "New track" menu.
extern const std::array<const char*, 5> editor_template_names;

std::vector<uint8_t> tedit_file(const data_context& context, std::string* error);
bool write_tedit_file(const data_context& context, const std::filesystem::path& dir, std::string* error);
