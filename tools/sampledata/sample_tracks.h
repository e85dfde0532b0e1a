// SPDX-License-Identifier: GPL-2.0-or-later
// The sample tracks: DEFAULT (the circuit as drawn), the test tracks laid out
// by the layout helper, and the crafted fixtures that give each nonzero
// result of track checking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/track_layout.h"

struct sample_track {
    std::string name;       // file name without ".trk"
    track_map_image map;
    int16_t expected;       // track_setup result
    std::string layout_error;  // a fault of the layout helper, empty when none
    // The tile track checking names for a nonzero result.
    int expected_column = -1, expected_row = -1;
};

sample_track default_track();
// DEFAULT and the test tracks (all expected to pass track checking).
std::vector<sample_track> sample_tracks(const compiled_catalogue& c);
// One crafted track per result 1..11, in that order.
std::vector<sample_track> fixture_tracks(const compiled_catalogue& c);
