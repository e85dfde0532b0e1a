// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's visible track tiles: the look-ahead pattern per heading
// octant, the detail thresholds, and the list of tiles to draw with what each
// draws (element, terrain, owning tile of multi-tile pieces, covered entries),
// or in the high-resolution mode the whole grid.
#pragma once

#include <cstdint>

struct frame_adaptive_state;

constexpr int LOOKAHEAD_OCTANTS = 8;
constexpr int LOOKAHEAD_ENTRIES = 23;
constexpr int LOOKAHEAD_TABLE_ROOM = 32;
constexpr int VISIBLE_TILES_MAX = 900;
constexpr int VISIBLE_GRID = 30;
constexpr int DETAIL_LEVELS = 5;
// The full-grid list: an entry whose class is at least this draws low-detail shapes.
constexpr uint8_t FULL_GRID_LOW_DETAIL_THRESHOLD = 1;

// Entry states of the list.
constexpr uint8_t VISIBLE_DRAW = 0;
constexpr uint8_t VISIBLE_COVERED = 1;   // a multi-tile piece is drawn from a later entry
constexpr uint8_t VISIBLE_EXCLUDED = 2;

struct lookahead_entry {
    int8_t column;  // offset from the camera's tile, eastward
    int8_t row;     // offset, southward
    int8_t detail_class;
};

// Far tiles first, the camera's own tile last.
extern const lookahead_entry lookahead_tiles_tables[LOOKAHEAD_OCTANTS][LOOKAHEAD_TABLE_ROOM];
extern const uint8_t detail_threshold_by_level[DETAIL_LEVELS];

struct visible_tile_list {
    const lookahead_entry* entries;
    int16_t count;
    int16_t start;
    uint8_t low_detail_threshold;  // full-grid list only
    int8_t camera_column, camera_row;
    int8_t player_column, player_row;  // set only when detail_level > 0
    uint8_t state[VISIBLE_TILES_MAX];
    uint8_t column[VISIBLE_TILES_MAX];
    uint8_t row[VISIBLE_TILES_MAX];
    uint8_t detail_class[VISIBLE_TILES_MAX];
    uint8_t element[VISIBLE_TILES_MAX];
    uint8_t terrain[VISIBLE_TILES_MAX];
    // The full-grid list's entries, and each tile's entry (-1 none) while
    // grid_valid is set.
    lookahead_entry storage[VISIBLE_TILES_MAX];
    int16_t grid_index[VISIBLE_GRID][VISIBLE_GRID];
    uint8_t grid_valid;
};

// Builds the classic list for a camera at (x, z) whose heading octant is
// `octant`, with the player's car at (pos_x, pos_z) (1/64 units) and the
// given detail level, from the live track maps.
void visible_tiles_build(visible_tile_list* list, int16_t camera_x, int16_t camera_z, uint16_t octant,
                         int32_t player_pos_x, int32_t player_pos_z, uint8_t detail);
// Builds the full-grid list of the high-resolution mode: every tile, row by
// row and each row by column, as offsets from the camera's tile with class 0.
// With the adaptive detail controller deciding (`adaptive` not null), its
// grid is prepared for the camera tile and `heading` first and the tiles it
// hides are left out. Then as the classic list, without the class threshold.
void visible_tiles_build_full_grid(visible_tile_list* list, int16_t camera_x, int16_t camera_z, uint16_t heading,
                                   int32_t player_pos_x, int32_t player_pos_z, uint8_t detail,
                                   frame_adaptive_state* adaptive);
