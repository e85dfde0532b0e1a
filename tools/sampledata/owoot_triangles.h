// SPDX-License-Identifier: GPL-2.0-or-later
// The road triangles of the "One Wheel On/Over Track" rule made from the road
// faces of the piece description: one model per physics id, padded to the
// game's (first, count) table by subdivision, checked against the road bands,
// and written as the committed generated source.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "simulation/owoot_road.h"
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/validation.h"

constexpr const char* GENERATED_OWOOT_HEADER_NAME = "owoot_road_data.h";
constexpr const char* GENERATED_OWOOT_SOURCE_NAME = "owoot_road_data.cpp";

struct owoot_triangle_table {
    std::array<owoot_road_triangle, OWOOT_ROAD_TRIANGLE_COUNT> triangles{};
    std::array<std::string, OWOOT_ROAD_MODEL_COUNT> kind;  // the kind a model is made from, empty for none
    std::array<int, OWOOT_ROAD_MODEL_COUNT> natural{};     // triangles before padding
    std::vector<std::string> errors;
};

// Faces cut into two (a quad across its longer sides) until one triangle is
// missing, then one triangle fanned into two at its longest edge; the covered
// surface stays the same. Too many triangles already is an error.
std::vector<owoot_face> pad_faces(std::vector<owoot_face> faces, int triangles, std::string* error);
// The model triangles of a kind: faces padded to `triangles`, coordinates on
// the piece's border pushed by the face's reach, rounded.
std::vector<owoot_road_triangle> kind_triangles(const piece_kind& k, int triangles, std::string* error);

owoot_triangle_table build_owoot_triangles(const piece_set& set);

// The generator's own checks of the table: counts and places of the models,
// the quoted rows, every triangle within its piece (plus 8), the road bands
// covered in x-z (within 2 plus the chords' cut into arcs), and every vertex
// within 3 of the band height where it lies. `step` is the sample grid.
validation_result check_owoot_triangles(const piece_set& set, const owoot_triangle_table& t, int step);

std::string emit_owoot_header();
std::string emit_owoot_source(const owoot_triangle_table& t);
