// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for the "One Wheel On/Over Track" rule: the default wheel outlines,
// small road surfaces installed through the surface pointer, special pieces
// with straight point tables in the synthetic catalogue, route tables written
// piece by piece, and a car placed on the map.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/game_state.h"
#include "simulation/owoot_road.h"

// Codes of the kit's rule pieces (unused by the synthetic catalogue itself).
namespace kit_owoot {
constexpr uint8_t SPECIAL = 60;   // physics id and point count set by kit_owoot_special
constexpr uint8_t SPECIAL_2 = 61;
constexpr uint8_t ELEVATED = 62;  // north-south, jump level 1 at both ends
constexpr uint8_t RISE_EAST = 63; // from the south at jump level 1, leaving east at level 1
constexpr uint8_t RAMP_EAST = 64; // east-west ramp: from the west at jump level 1, leaving east at level 0
}  // namespace kit_owoot

// wheel_controls from kit_default_wheels (shape_kit.h).
void kit_owoot_install_wheels();

// A road surface of the given models (model, triangles), every other model
// empty; installed through owoot_road_surface_ptr and kept until the next call.
struct kit_road_model {
    int16_t model;
    std::vector<owoot_road_triangle> triangles;
};
void kit_owoot_install_surface(const std::vector<kit_road_model>& models);
// A rectangle x -hx..hx, z -hz..hz at height y as two triangles.
std::vector<owoot_road_triangle> kit_rectangle(int16_t hx, int16_t hz, int16_t y);

// Gives code `code` a connection of n route points running from local z
// -512 to 512 (point k at z -512 + 1024 (2k + 1) / 2n), edges at x -120 and
// 120, height y (-1 on the ground), sides 2 (south) to 1 (north), and the
// physics id and orientation; size flags 0.
void kit_owoot_special(uint8_t code, uint8_t physics_id, uint8_t n, int16_t y, int16_t orientation = 0);
// The same with the middle of point k at (x[k], y[k]) (edges 120 either side
// in x), for pieces whose route leaves the ground.
void kit_owoot_special_path(uint8_t code, uint8_t physics_id, const std::vector<int16_t>& x, const std::vector<int16_t>& y);
// The jump pieces above (jump levels and ramp physics ids), and the kit's
// ramps ('/' level 1 north, '\\' level 1 south) as ramps (physics 16, 17).
void kit_owoot_jump_pieces();

// One route piece: element, tile, traversal byte, links (-1 none).
struct kit_route_piece {
    uint8_t element;
    uint8_t column;
    uint8_t row;
    uint8_t traversal = 0;
    int16_t primary = -1;
    int16_t alternate = -1;
};
// Writes the route tables and the pieces' elements into the element map;
// track_pieces_counter = their number.
void kit_owoot_route(const std::vector<kit_route_piece>& pieces);

// World x and z (whole units) of the centre of tile (column, row).
int32_t kit_tile_x(int column);
int32_t kit_tile_z(int row);
// A car at (x, y, z) whole units, one tick after (px, py, pz); yaw 0, four
// wheels on tarmac and on the ground, wheel positions and body corners about
// its centre.
car_state kit_owoot_car(int32_t x, int32_t y, int32_t z, int32_t px, int32_t py, int32_t pz);
