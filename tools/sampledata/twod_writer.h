// SPDX-License-Identifier: GPL-2.0-or-later
// Writers of our fonts and 2D shape banks into the sample data, each bank and
// font with a PNG preview beside it ("<name>_<ext>.png", a name no wildcard
// of the game matches).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/twod_art.h"

// The file bytes of a bank (packed for the packed kinds; empty when the
// packer cannot pack it so that the game's loader unpacks it in place).
std::vector<uint8_t> bank_file_bytes(const bank_output& bank);
// Every 2D bank of the sample data.
std::vector<bank_output> all_2d_banks(const piece_set& set);
// The preview of pictures as a PNG file image, scale times enlarged (0: twice
// for banks of small pictures, else once).
std::vector<uint8_t> preview_png(const std::vector<shape2d_picture>& pictures, int scale = 0);
// A PNG file image of width x height RGBA pixels.
std::vector<uint8_t> rgba_png(int width, int height, const std::vector<uint8_t>& rgba);

bool write_fonts(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_2d_banks(const data_context& context, const std::filesystem::path& dir, std::string* error);
