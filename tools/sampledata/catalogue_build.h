// SPDX-License-Identifier: GPL-2.0-or-later
// Compiles the piece description into the tables the game uses: catalogue
// rows with their connection lists, the route-vector pool, the 536 plane
// records and the wall table; and a live copy installed through the
// catalogue pointer, so the real simulation code can check them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"
#include "tools/sampledata/piece_set.h"

constexpr int PLANE_RECORDS = 4 * CANONICAL_PLANES;  // 536
constexpr int WALL_WORDS = 3 * WALL_RECORDS;         // 573
constexpr int ROUTE_VECTOR_LEGACY_BASE = 3220;

// A coordinate of the tables: rounded to the nearest word, halves away from
// zero.
int16_t round_word(double v);

// The record orientation of quarter q (record 4p + q).
constexpr int16_t plane_quarter_orientation[4] = {0, 768, 512, 256};

struct compiled_connection {
    uint8_t side_a, side_b, level_a, level_b, point_count;
    int16_t orientation;
    int pool_entry;  // first vector in the pool
    int16_t legacy_offset;
    uint8_t sign, speed_offset;
    bool operator==(const compiled_connection&) const = default;
};

struct compiled_row {
    int list = -1;  // connection list, -1 none
    int16_t orientation = 0;
    uint8_t second_element = 0;
    int8_t material = 0;
    uint8_t flags = 0;
    uint8_t size_flags = 0;
    uint8_t physics_id = 255;
    std::string shape, low_shape;  // kept for the shape task; the tables hold null
    std::string kind;              // description kind, empty for plain rows
};

struct compiled_catalogue {
    std::array<compiled_row, CATALOGUE_ROWS> rows;
    std::array<compiled_row, TERRAIN_OBJECT_ROWS> terrain_rows;
    std::array<compiled_row, PARTICLE_OBJECT_ROWS> particle_rows;
    std::vector<std::vector<compiled_connection>> lists;
    std::array<vector_words, ROUTE_VECTOR_POOL> pool{};
    int pool_used = 0;
    std::vector<int> table_entry;  // pool entry of each route table
    std::array<track_plane, PLANE_RECORDS> planes{};
    std::array<int16_t, WALL_WORDS> walls{};
    std::vector<std::string> errors;
};

// Side code of a piece turned by `orientation` (footprint at orientation 0).
uint8_t rotate_side(uint8_t side, footprint foot, int16_t orientation);
// Element frame to world axes and back for the four orientations.
point2 element_to_world(point2 p, int16_t orientation);
point2 world_to_element(point2 p, int16_t orientation);

// The unit normal of a plane description (toward its up hint).
point3 plane_unit_normal(const plane_desc& p);
track_plane plane_record(const plane_desc& p, int16_t orientation);

compiled_catalogue compile_catalogue(const piece_set& set);

// The "plan" and "wall" entries of game.res, little-endian words.
std::vector<uint8_t> plan_entry_bytes(const compiled_catalogue& c);
std::vector<uint8_t> wall_entry_bytes(const compiled_catalogue& c);

// A catalogue in memory with the layout of the compiled-in one.
struct live_catalogue {
    std::array<track_object_info, CATALOGUE_ROWS> rows{};
    std::vector<std::unique_ptr<route_connection[]>> lists;
    std::array<int16_t, 3 * ROUTE_VECTOR_POOL> pool{};
    track_catalogue catalogue{};
};
std::unique_ptr<live_catalogue> make_live_catalogue(const compiled_catalogue& c);
// Points the game's catalogue pointer at it, and the plane and wall tables at
// the compiled records.
void install_live_tables(live_catalogue& live, const compiled_catalogue& c);
