// SPDX-License-Identifier: GPL-2.0-or-later
// Writer of the high-resolution mode's true-colour art into the sample data:
// the sky pictures, menu backgrounds and portraits as PNG files, and the
// opponents' clips encoded to WebM VP8 by vpxenc (the machine's vpx-tools).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/twod_art.h"

// The clip's frames as a YUV4MPEG2 stream (4:2:0, BT.601 limited range).
std::vector<uint8_t> clip_y4m(const art_clip& clip);

bool write_true_colour_art(const data_context& context, const std::filesystem::path& dir, std::string* error);
