// SPDX-License-Identifier: GPL-2.0-or-later
// Checks of the generated tables against the game's own code: the handlers
// against the road bands and planes of the description, the walls, the route
// points, and the sample tracks through the real track checking.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/sample_tracks.h"

struct validation_result {
    std::vector<std::string> failures;
    std::vector<std::string> notes;  // what was checked, in counts
    bool ok() const { return failures.empty(); }
    void merge(const validation_result& other);
};

// The one-piece maps of the checks put their piece on this tile.
constexpr int VALIDATION_MAIN_COLUMN = 10, VALIDATION_MAIN_ROW = 10;
// Failures kept in full per kind and check.
constexpr int VALIDATION_FAILURES_SHOWN = 6;

// Collects failures of one kind, keeping the first few in full and counting
// the rest.
struct validation_failure_log {
    validation_result& out;
    std::string what;
    int count = 0;
    void add(const std::string& line)
    {
        if (count++ < VALIDATION_FAILURES_SHOWN) out.failures.push_back(what + ": " + line);
    }
    ~validation_failure_log()
    {
        if (count > VALIDATION_FAILURES_SHOWN)
            out.failures.push_back(what + ": ... " + std::to_string(count - VALIDATION_FAILURES_SHOWN) + " more");
    }
};

// A coordinate or distance in the failure texts: rounded to a whole number.
std::string validation_number(double v);
// The distance of (x, z) from the segment a-b.
double segment_distance(point2 a, point2 b, double x, double z);

// Memory image, memory manager, row tables and an empty track block.
void validation_environment();

// Element-frame geometry of the bands.
bool band_contains(const road_band& b, double x, double z);
// The band's region alone, its excluded parts included.
bool band_region_contains(const road_band& b, double x, double z);
// Whether a point lies within 2 of the border of one of the kind's bands.
bool band_border_near(const piece_kind& k, double x, double z);
double band_height_at(const road_band& b, double x, double z);

// The checks use the catalogue and plane/wall tables installed now.
// 1 and 2: the handler's road surface and plane against the bands, and the
// plane records against the bands' heights; `step` is the sample grid.
validation_result check_handlers_and_planes(const piece_set& set, int step);
// 3: every wall a kind owns is selected across its line, and the crossing
// test of the motion step agrees with the line.
validation_result check_walls(const piece_set& set);
// 4: route points on the road, within the piece, and legacy offsets resolve.
validation_result check_route_points(const piece_set& set);
// 6: track checking gives each track its expected result; on the accepted
// ones, consecutive route points of linked pieces lie 200..700 apart.
validation_result check_tracks(const std::vector<sample_track>& tracks);

// Everything (with the checks of the "One Wheel On/Over Track" rule of
// owoot_validation.h), with the compiled tables installed as live tables.
validation_result validate_all(const piece_set& set, const compiled_catalogue& c, const std::vector<sample_track>& tracks,
                               int step);
