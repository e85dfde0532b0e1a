// SPDX-License-Identifier: GPL-2.0-or-later
// The look-ahead tables, the detail thresholds and the building of the classic
// and the full-grid lists of visible tiles from the track maps.
#include "render/visible_tiles.h"

#include "render/frame_adaptive.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

// The tables are used exactly as the DOS program had them: place 19 of
// octant 1 is (2, 2, 0), not (1, 2, 0), and place 10 of octant 3 has class 0.
const lookahead_entry lookahead_tiles_tables[LOOKAHEAD_OCTANTS][LOOKAHEAD_TABLE_ROOM] = {
    // 0: north, east to west
    {{2, -4, 2}, {1, -4, 2}, {0, -4, 2}, {-1, -4, 2}, {-2, -4, 2}, {2, -3, 1}, {1, -3, 1}, {0, -3, 1},
     {-1, -3, 1}, {-2, -3, 1}, {2, -2, 1}, {1, -2, 0}, {0, -2, 0}, {-1, -2, 0}, {-2, -2, 1}, {2, -1, 0},
     {1, -1, 0}, {0, -1, 0}, {-1, -1, 0}, {-2, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
    // 1: east, north to south
    {{4, -2, 2}, {4, -1, 2}, {4, 0, 2}, {4, 1, 2}, {4, 2, 2}, {3, -2, 1}, {3, -1, 1}, {3, 0, 1},
     {3, 1, 1}, {3, 2, 1}, {2, -2, 1}, {2, -1, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 1}, {1, -2, 0},
     {1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}},
    // 2: east, south to north
    {{4, 2, 2}, {4, 1, 2}, {4, 0, 2}, {4, -1, 2}, {4, -2, 2}, {3, 2, 1}, {3, 1, 1}, {3, 0, 1},
     {3, -1, 1}, {3, -2, 1}, {2, 2, 1}, {2, 1, 0}, {2, 0, 0}, {2, -1, 0}, {2, -2, 1}, {1, 2, 0},
     {1, 1, 0}, {1, 0, 0}, {1, -1, 0}, {1, -2, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0}},
    // 3: south, east to west
    {{2, 4, 2}, {1, 4, 2}, {0, 4, 2}, {-1, 4, 2}, {-2, 4, 2}, {2, 3, 1}, {1, 3, 1}, {0, 3, 1},
     {-1, 3, 1}, {-2, 3, 1}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {-1, 2, 0}, {-2, 2, 1}, {2, 1, 0},
     {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-2, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
    // 4: south, west to east
    {{-2, 4, 2}, {-1, 4, 2}, {0, 4, 2}, {1, 4, 2}, {2, 4, 2}, {-2, 3, 1}, {-1, 3, 1}, {0, 3, 1},
     {1, 3, 1}, {2, 3, 1}, {-2, 2, 1}, {-1, 2, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {-2, 1, 0},
     {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    // 5: west, south to north
    {{-4, 2, 2}, {-4, 1, 2}, {-4, 0, 2}, {-4, -1, 2}, {-4, -2, 2}, {-3, 2, 1}, {-3, 1, 1}, {-3, 0, 1},
     {-3, -1, 1}, {-3, -2, 1}, {-2, 2, 1}, {-2, 1, 0}, {-2, 0, 0}, {-2, -1, 0}, {-2, -2, 1}, {-1, 2, 0},
     {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {-1, -2, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0}},
    // 6: west, north to south
    {{-4, -2, 2}, {-4, -1, 2}, {-4, 0, 2}, {-4, 1, 2}, {-4, 2, 2}, {-3, -2, 1}, {-3, -1, 1}, {-3, 0, 1},
     {-3, 1, 1}, {-3, 2, 1}, {-2, -2, 1}, {-2, -1, 0}, {-2, 0, 0}, {-2, 1, 0}, {-2, 2, 1}, {-1, -2, 0},
     {-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {-1, 2, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}},
    // 7: north, west to east
    {{-2, -4, 2}, {-1, -4, 2}, {0, -4, 2}, {1, -4, 2}, {2, -4, 2}, {-2, -3, 1}, {-1, -3, 1}, {0, -3, 1},
     {1, -3, 1}, {2, -3, 1}, {-2, -2, 1}, {-1, -2, 0}, {0, -2, 0}, {1, -2, 0}, {2, -2, 1}, {-2, -1, 0},
     {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {2, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
};

const uint8_t detail_threshold_by_level[DETAIL_LEVELS] = {2, 2, 1, 0, 0};

namespace {

constexpr uint8_t GRID_LAST = 29;
constexpr uint8_t SLOPE_FIRST = 7;
constexpr uint8_t SLOPE_LAST = 10;
constexpr uint8_t ELEMENT_LAST = 214;  // the last row of the catalogue
constexpr int8_t SCENERY_PHYSICS_LIMIT = 63;

bool is_filler(uint8_t e) { return e >= ELEMENT_FILLER_NW; }

// Marks the earlier entries that lie on the other tiles of a multi-tile
// piece owned by the tile at offset (oc, orow).
void mark_covered(visible_tile_list* list, int k, uint8_t size_flags, int8_t oc, int8_t orow)
{
    for (int j = 0; j < k; ++j) {
        const lookahead_entry& o = list->entries[j];
        const bool same_column = o.column == oc;
        const bool next_column = o.column == oc || o.column == as_i8(oc + 1);
        const bool same_row = o.row == orow;
        const bool next_row = o.row == orow || o.row == as_i8(orow + 1);
        bool covered = false;
        if (size_flags == TRACK_PIECE_TWO_ROWS) covered = same_column && next_row;
        else if (size_flags == TRACK_PIECE_TWO_COLUMNS) covered = same_row && next_column;
        else covered = next_column && next_row;
        if (covered) list->state[j] = VISIBLE_COVERED;
    }
}

// The same through the full grid's index: the entries below k on the tiles
// of the piece owned by (column, row), clipped to the grid.
void mark_covered_by_grid(visible_tile_list* list, int k, uint8_t size_flags, uint8_t column, uint8_t row)
{
    const int last_column = (size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 && column < GRID_LAST ? column + 1 : column;
    const int last_row = (size_flags & TRACK_PIECE_TWO_ROWS) != 0 && row < GRID_LAST ? row + 1 : row;
    for (int r = row; r <= last_row; ++r)
        for (int c = column; c <= last_column; ++c) {
            const int16_t j = list->grid_index[r][c];
            if (j >= 0 && j < k) list->state[j] = VISIBLE_COVERED;
        }
}

void set_camera_tile(visible_tile_list* list, int16_t camera_x, int16_t camera_z)
{
    list->camera_column = as_i8(sar16(camera_x, 10));
    list->camera_row = as_i8(GRID_LAST - sar16(camera_z, 10));
}

// What the entries draw: from the last entry to the first, each entry's
// element, terrain and owning tile, or its exclusion or cover.
void resolve_entries(visible_tile_list* list, int32_t player_pos_x, int32_t player_pos_z, uint8_t detail,
                     bool classic)
{
    if (detail > 0) {
        list->player_column = as_i8(sar32(player_pos_x, 16));
        list->player_row = as_i8(GRID_LAST - sar32(player_pos_z, 16));
    }
    for (int k = 0; k < list->count; ++k) list->state[k] = VISIBLE_DRAW;
    const uint8_t threshold = detail_threshold_by_level[detail < DETAIL_LEVELS ? detail : DETAIL_LEVELS - 1];
    for (int k = list->count - 1; k >= 0; --k) {
        if (list->state[k] != VISIBLE_DRAW) continue;
        const lookahead_entry& entry = list->entries[k];
        const uint8_t row = as_u8(list->camera_row + entry.row);
        const uint8_t column = as_u8(list->camera_column + entry.column);
        if ((classic && entry.detail_class > static_cast<int8_t>(threshold)) || row > GRID_LAST || column > GRID_LAST) {
            list->state[k] = VISIBLE_EXCLUDED;
            continue;
        }
        uint8_t e = track_element_cell(column, row);
        uint8_t t = track_terrain_cell(column, row);
        uint8_t tile_column = column, tile_row = row;
        if (e != 0) {
            if (t >= SLOPE_FIRST && t <= SLOPE_LAST) {
                e = subst_hillroad_track(t, e);
                t = 0;
            }
            if (is_filler(e)) {
                const int oc = e == ELEMENT_FILLER_N ? column : column - 1;
                const int orow = e == ELEMENT_FILLER_W ? row : row - 1;
                // Mend: the DOS program took the owner without looking; an
                // owner off the grid read outside the maps, and an owner that
                // is itself a filler indexed past the catalogue. Such a tile
                // draws its own terrain only.
                if (oc < 0 || orow < 0 || is_filler(track_element_cell(oc, orow)) ||
                    track_element_cell(oc, orow) > ELEMENT_LAST) {
                    e = 0;
                } else {
                    tile_column = as_u8(oc);
                    tile_row = as_u8(orow);
                    e = track_element_cell(tile_column, tile_row);
                    t = track_terrain_cell(tile_column, tile_row);
                }
            } else if (e > ELEMENT_LAST) {
                // Mend: codes above the catalogue's last row that are not
                // fillers have no piece; the tile draws its terrain only.
                e = 0;
            }
        }
        list->terrain[k] = t;
        list->detail_class[k] = as_u8(entry.detail_class);
        list->column[k] = tile_column;
        list->row[k] = tile_row;
        list->element[k] = 0;
        if (e == 0) continue;
        const track_object_info* info = trkObjectList_row(e);
        if (info == nullptr) continue;
        const bool player_tile =
            tile_column == as_u8(list->player_column) && tile_row == as_u8(list->player_row);
        if (detail > 0 && as_i8(info->physics_id) > SCENERY_PHYSICS_LIMIT && !player_tile) continue;
        list->element[k] = e;
        if (info->size_flags == 0) continue;
        if (list->grid_valid != 0)
            mark_covered_by_grid(list, k, info->size_flags & 3, tile_column, tile_row);
        else
            mark_covered(list, k, info->size_flags & 3, as_i8(tile_column - list->camera_column),
                         as_i8(tile_row - list->camera_row));
    }
}

}  // namespace

void visible_tiles_build(visible_tile_list* list, int16_t camera_x, int16_t camera_z, uint16_t octant,
                         int32_t player_pos_x, int32_t player_pos_z, uint8_t detail)
{
    list->entries = lookahead_tiles_tables[octant & 7];
    list->count = LOOKAHEAD_ENTRIES;
    list->start = 0;
    list->grid_valid = 0;
    set_camera_tile(list, camera_x, camera_z);
    resolve_entries(list, player_pos_x, player_pos_z, detail, true);
}

void visible_tiles_build_full_grid(visible_tile_list* list, int16_t camera_x, int16_t camera_z, uint16_t heading,
                                   int32_t player_pos_x, int32_t player_pos_z, uint8_t detail,
                                   frame_adaptive_state* adaptive)
{
    list->entries = list->storage;
    list->start = 0;
    list->low_detail_threshold = FULL_GRID_LOW_DETAIL_THRESHOLD;
    set_camera_tile(list, camera_x, camera_z);
    if (adaptive != nullptr)
        frame_adaptive_prepare(adaptive, list->camera_column, list->camera_row, cos_fast(heading), sin_fast(heading));
    for (auto& line : list->grid_index)
        for (int16_t& index : line) index = -1;
    int16_t count = 0;
    for (int r = 0; r <= GRID_LAST; ++r)
        for (int c = 0; c <= GRID_LAST; ++c) {
            if (adaptive != nullptr && frame_adaptive_flags(adaptive, c, r) == TILE_DETAIL_HIDDEN) continue;
            list->storage[count] = lookahead_entry{as_i8(c - list->camera_column), as_i8(r - list->camera_row), 0};
            ++count;
        }
    list->count = count;
    list->grid_valid = 1;
    for (int16_t k = 0; k < count; ++k) {
        const int column = as_i8(list->camera_column + list->storage[k].column);
        const int row = as_i8(list->camera_row + list->storage[k].row);
        if (column < 0 || column > GRID_LAST || row < 0 || row > GRID_LAST) {
            list->grid_valid = 0;
            continue;
        }
        list->grid_index[row][column] = k;
    }
    resolve_entries(list, player_pos_x, player_pos_z, detail, false);
}
