// SPDX-License-Identifier: GPL-2.0-or-later
// Checks of the "One Wheel On/Over Track" rule on the generated piece set,
// run with the game's own rule code: a wheel footprint on every route point of
// every special piece is on the road, a drive along those route points passes
// every gate, and the jump of the DEFAULT track is a valid jump.
#pragma once

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/owoot_triangles.h"
#include "tools/sampledata/sample_tracks.h"
#include "tools/sampledata/validation.h"

// Installs the triangles through the road surface pointer (a copy kept until
// the next call) and the first sample car's "car1" wheels as the player's
// wheel outlines; false with `error` set when the car's shapes do not build.
bool owoot_checks_install(const owoot_triangle_table& t, std::string* error);

// The checks use the catalogue and the road surface installed now.
// Each special piece (physics 23..35), every code, both directions: a wheel
// footprint standing on each route point overlaps the road.
validation_result check_owoot_route_footprints(const piece_set& set);
// The same pieces driven along their route points in steps of at most 16:
// the route check stays 1 at every step, some wheel is on or over the road
// while the car is on the piece, and the car leaves with every gate passed.
validation_result check_owoot_drives(const piece_set& set);
// On the DEFAULT track: a car at the end of the take-off ramp moving toward
// the gap with a wheel over it, and then in the air over the gap, is on a
// valid jump.
validation_result check_owoot_default_jump(const sample_track& track);

// The triangles' own checks and the three above, with the triangles built
// from the description and installed (the previous surface is put back).
validation_result check_owoot_rule(const piece_set& set, const std::vector<sample_track>& tracks, int step);
