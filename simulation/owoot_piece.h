// SPDX-License-Identifier: GPL-2.0-or-later
// Route pieces as the "One Wheel On/Over Track" rule sees them: the catalogue
// row and connection of a piece, its area on the map, its hill lift, whether
// it is a special piece with gates, and the tile a map point belongs to.
#pragma once

#include <cstdint>

#include "simulation/track_catalogue.h"

// Physics ids the rule names.
constexpr int16_t OWOOT_PHYSICS_RAMP_FIRST = 16;
constexpr int16_t OWOOT_PHYSICS_RAMP_LAST = 17;
constexpr int16_t OWOOT_PHYSICS_SPECIAL_FIRST = 23;  // banked entrances, banked road and corner, loop
constexpr int16_t OWOOT_PHYSICS_TUNNEL = 28;
constexpr int16_t OWOOT_PHYSICS_PIPE_ENTRANCE = 29;
constexpr int16_t OWOOT_PHYSICS_PIPE_FIRST = 30;
constexpr int16_t OWOOT_PHYSICS_PIPE_LAST = 31;
constexpr int16_t OWOOT_PHYSICS_SLALOM = 34;
constexpr int16_t OWOOT_PHYSICS_CORKSCREW_SIDE = 35;
constexpr int16_t OWOOT_PHYSICS_SPECIAL_LAST = 35;
constexpr int32_t OWOOT_MAP_LAST = 30719;
constexpr int32_t OWOOT_HILL_LIFT = 450;

// One route piece.
struct owoot_piece {
    int16_t index;
    uint8_t element;
    uint8_t traversal;  // low nibble connection index, bit 4 reversed
    uint8_t column;
    uint8_t row;
    const track_object_info* info;         // null: no catalogue row
    const route_connection* connection;    // null: no connection list
    int16_t physics_id;                    // signed
    int16_t point_count;                   // n of the connection, 0 without
    int32_t base_x, base_z;                // reference point (signed 16-bit values)
    int32_t half_x, half_z;                // 512, or 1024 on a two-tile axis
};

// Route piece i (0 <= i < track_pieces_counter); false outside that range.
bool owoot_piece_get(int16_t i, owoot_piece* out);
// Physics id 23..35 with a connection of at least two route points.
bool owoot_piece_is_special(const owoot_piece* p);
bool owoot_piece_is_tube(const owoot_piece* p);
bool owoot_piece_is_ramp(const owoot_piece* p);
// Gate count G: 2 for the slalom, 5 for the left/right corkscrew, else n.
int16_t owoot_piece_gate_count(const owoot_piece* p);
// bx - hx <= x < bx + hx and bz - hz <= z < bz + hz.
bool owoot_piece_area_contains(const owoot_piece* p, int32_t x, int32_t z);
// 450 on hill terrain under the piece's route tile, else 0.
int32_t owoot_piece_hill_lift(const owoot_piece* p);
// 1 when the map point (x, z; whole units, each 0..30719) lies on a tile that
// belongs to the piece (after filler resolution).
bool owoot_point_belongs_to_piece(int32_t x, int32_t z, const owoot_piece* p);
