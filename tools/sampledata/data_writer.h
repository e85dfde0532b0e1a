// SPDX-License-Identifier: GPL-2.0-or-later
// Output files of the generator: the generated table source, and the sample
// data directory written one function per file (game.res, the tracks, the
// report), each saved through a temporary file in the same directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/sample_tracks.h"

struct data_context {
    const piece_set& set;
    const compiled_catalogue& catalogue;
    const std::vector<sample_track>& tracks;
    const std::vector<sample_track>& fixtures;
    std::string validation_summary;
};

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`; on failure only the temporary file is removed.
bool write_file_safely(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error);


// The generated headers and sources of the built-in tables and of the road
// triangles.
bool write_table_sources(const piece_set& set, const compiled_catalogue& c, const std::filesystem::path& dir,
                         std::string* error);

// One data file each.
using data_file_writer = bool (*)(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_game_res(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_sample_tracks(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_fixture_tracks(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_report(const data_context& context, const std::filesystem::path& dir, std::string* error);

// Every file of the sample data directory, in the order they are written.
extern const std::vector<std::pair<const char*, data_file_writer>> data_file_writers;
bool write_data_directory(const data_context& context, const std::filesystem::path& dir, std::string* error);

// The readable report: plane and wall tables, pool usage, the checks.
std::string report_text(const data_context& context);
