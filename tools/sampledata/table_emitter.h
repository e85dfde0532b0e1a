// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the compiled catalogue as the committed C++ source of the game's
// built-in tables (simulation/generated/track_catalogue_data.{h,cpp}).
#pragma once

#include <string>

#include "tools/sampledata/catalogue_build.h"

constexpr const char* GENERATED_HEADER_NAME = "track_catalogue_data.h";
constexpr const char* GENERATED_SOURCE_NAME = "track_catalogue_data.cpp";

std::string emit_catalogue_header();
std::string emit_catalogue_source(const compiled_catalogue& c, const piece_set& set);
