// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for tracks: a track map (1802 bytes) from ASCII grids, a small
// synthetic piece catalogue installed through the catalogue pointer, and the
// set-up of the track data block that track checking works on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Element codes of the synthetic catalogue. The start pieces and the straight
// that hill-road terrain turns into variants keep the codes the game uses.
namespace kit_piece {
constexpr uint8_t START_N = 1;     // 'S': start, heading north
constexpr uint8_t START_S = 135;   // 'v': start, heading south
constexpr uint8_t START_E = 136;   // '>': start, heading east
constexpr uint8_t START_W = 137;   // '<': start, heading west
constexpr uint8_t STRAIGHT_NS = 4; // '|'
constexpr uint8_t STRAIGHT_EW = 5; // '-'
constexpr uint8_t CORNER_SE = 6;   // 'r': south <-> east
constexpr uint8_t CORNER_WS = 7;   // '7': west <-> south
constexpr uint8_t CORNER_NW = 8;   // 'j': north <-> west
constexpr uint8_t CORNER_EN = 9;   // 'L': east <-> north
constexpr uint8_t SPLIT = 20;      // 'Y': from the south on north, or east
constexpr uint8_t MERGE = 21;      // 'M': from the south or the west on north
constexpr uint8_t RAMP_UP = 30;    // '/': south level 0 -> north level 1
constexpr uint8_t RAMP_DOWN = 31;  // '\\': south level 1 -> north level 0
constexpr uint8_t SIGN_RESET = 32; // '!': straight whose sign byte 255 restarts the count
constexpr uint8_t SIGN_NS = 33;    // '$': straight carrying sign byte 2
constexpr uint8_t SIGN_EW = 35;   // '=': east-west straight carrying sign byte 2
constexpr uint8_t LEGACY_NS = 34;  // '~': straight with legacy reversed vectors
constexpr uint8_t JOIN = 24;      // 'K': from the north or the west on south
constexpr uint8_t CROSSING = 22;  // '+': north-south and east-west
// 'D': from the south, connection 0 leaves through no side (the walk looks at
// the same tile again) and connection 1 goes on north: one cell, two pieces.
constexpr uint8_t DOUBLE = 23;
constexpr uint8_t BIG_CORNER = 40; // 'B': two by two, south of its west column <-> east of its north row
constexpr uint8_t FILLER_NW = 253; // 'x'
constexpr uint8_t FILLER_N = 254;  // 'n'
constexpr uint8_t FILLER_W = 255;  // 'w'
}  // namespace kit_piece

// Point-table vectors of every synthetic connection (two route points):
// point k: edge A (-150, 0, -256 + 512 k), edge B (150, 0, -256 + 512 k);
// vector 4 the camera (400, 100, 0); 5 the forward sign (300, 0, 20);
// 6 the reverse sign (-300, 0, 20).
// Legacy vector entry i is (i, -i, 1000 + i); LEGACY_NS names entry 10.
constexpr uint16_t KIT_LEGACY_NS_OFFSET = 3220 + 6 * 10;

// Element grid rows run north (row 0) to south; characters as above, '.'
// empty, 'h' the hill-road straight (code 14). Terrain rows: '0'-'9' and
// 'a'-'i' for codes 0..18. Both grids start at the given column and row.
std::vector<uint8_t> track_map_from_ascii(const std::vector<std::string>& elements,
                                          const std::vector<std::string>& terrain = {}, int column = 0,
                                          int row = 0);

// Ten pieces: the start ('S', third row) heading north, around clockwise and
// back into the start from the south.
inline const std::vector<std::string> kit_ring_track = {"r-7", "|.|", "S.|", "L-j"};

// A car's position counts this many steps to a unit of the world.
constexpr int32_t KIT_POSITION_UNIT = 64;

// Element code at (column, row) of a map; terrain code likewise.
uint8_t& track_map_element(std::vector<uint8_t>& map, int column, int row);
uint8_t& track_map_terrain(std::vector<uint8_t>& map, int column, int row);

// Memory image, memory manager, row tables and "trakdata"; installs the
// synthetic catalogue. Call once per test.
void kit_track_environment();
// Copies a map into the track data block.
void kit_load_track(const std::vector<uint8_t>& map);
// Installs the synthetic catalogue (kit_track_environment does it).
void kit_install_catalogue();
// Gives the catalogue row of `code` the physics id, orientation, surface byte
// and size flags of a piece (for the ground queries); the rest of the row stays.
void kit_set_piece(uint8_t code, uint8_t physics_id, int16_t orientation, uint8_t surface = 0,
                   uint8_t size_flags = 0);
