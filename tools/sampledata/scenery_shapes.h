// SPDX-License-Identifier: GPL-2.0-or-later
// The 116 named scenery shapes of the banks "game1" and "game2", made from
// the piece description: the road faces of each kind (one paint variant each
// for tarmac, dirt and ice), its rails, blocks and buildings from its walls,
// the terrain from the terrain planes, and small objects of our own.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/shape_bank_builder.h"
#include "tools/sampledata/piece_set.h"

// Paint variants of the track pieces' shapes: the row's material picks one.
constexpr uint8_t ROAD_PAINT_VARIANTS = 3;
// The windmill's sails show the frame's phase: one variant per phase.
constexpr uint8_t WINDMILL_PAINT_VARIANTS = 4;

// The paint of lakes and the sea in the terrain shapes.
constexpr uint8_t SCENERY_WATER_PAINT = 1;

// The name that both banks hold (game1's is taken), to show the precedence.
constexpr const char* SCENERY_SHARED_NAME = "tree";

struct scenery_banks {
    std::vector<named_shape_spec> game1;  // the track pieces' shapes, and the shared name
    std::vector<named_shape_spec> game2;  // scenery, terrain, clouds, signs, fences, flag, debris
};

// One named shape; false with `error` set for an unknown name or a shape that
// does not fit the entry format.
bool scenery_shape(const piece_set& set, const std::string& name, shape_spec* out, std::string* error);
// Both banks with every one of the 116 names (the two "cact" slots share one
// entry).
bool build_scenery_banks(const piece_set& set, scenery_banks* out, std::string* error);
