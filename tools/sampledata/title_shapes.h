// SPDX-License-Identifier: GPL-2.0-or-later
// The title's 3D bank "title": the round ground plate with the ring road the
// intro's car drives ("log2"), the same with the programme's name across it
// on a band ("logo"), and the intro's car ("brav", the default car's
// detailed body).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/shape_bank_builder.h"
#include "tools/sampledata/data_writer.h"

// The plate's and the ring road's radii (world units around the logo's
// centre, where the demonstration route's four corners meet).
constexpr double TITLE_PLATE_RADIUS = 1000;
constexpr double TITLE_ROAD_INNER = 380;
constexpr double TITLE_ROAD_OUTER = 700;
// The name's letters: cell width and depth, stroke width, gap.
constexpr double TITLE_LETTER_WIDTH = 170;
constexpr double TITLE_LETTER_DEPTH = 420;
constexpr double TITLE_STROKE = 40;
constexpr double TITLE_LETTER_GAP = 50;
// The band under the name reaches this far past the letters.
constexpr double TITLE_BAND_MARGIN = 24;
// Paints (material list indexes): plate, road, centre line, the band under
// the name, letters.
constexpr uint8_t TITLE_PAINT_PLATE = 71;
constexpr uint8_t TITLE_PAINT_ROAD = 76;
constexpr uint8_t TITLE_PAINT_LINE = 15;
constexpr uint8_t TITLE_PAINT_BAND = 1;
constexpr uint8_t TITLE_PAINT_LETTERS = 14;

// "logo", "log2" and "brav" in bank order; false with `error` set when a
// shape does not fit the entry format.
bool title_bank_shapes(std::vector<named_shape_spec>* out, std::string* error);
bool write_title_bank(const data_context& context, const std::filesystem::path& dir, std::string* error);
