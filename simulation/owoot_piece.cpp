// SPDX-License-Identifier: GPL-2.0-or-later
// Route pieces for the "One Wheel On/Over Track" rule, read from the route
// tables of "trakdata" and the piece catalogue with every index checked.
#include "simulation/owoot_piece.h"

#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

// Builds the owoot_piece view of one route piece from the route tables and the piece catalogue,
// and answers questions about it: its physics class, its gate count, its half-open area, its hill
// lift, and whether a map point's tile belongs to it once filler cells are followed to their
// owning tile. owoot_piece_get must fill the struct before the other functions read it.
constexpr uint8_t TERRAIN_HILL = 6;

} // namespace

bool owoot_piece_get(int16_t i, owoot_piece* out)
{
    *out = owoot_piece{};
    // The struct was zeroed above, so a false return leaves both pointers null. The index must
    // also stay below ROUTE_PIECES_MAX, the size of the route tables.
    if (i < 0 || i >= track_pieces_counter || i >= ROUTE_PIECES_MAX || trakdata_ptr == nullptr) return false;
    out->index = i;
    out->element = track_route_element_ids[i];
    out->traversal = track_route_traversal_flags[i];
    out->column = track_route_columns[i];
    out->row = track_route_rows[i];
    out->info = trkObjectList_row(out->element);
    // The low nibble of traversal picks the connection. A null info gives physics_id -1, and a
    // null connection gives point_count 0.
    out->connection = track_object_connection(out->info, out->traversal & 15);
    out->physics_id = out->info != nullptr ? as_i8(out->info->physics_id) : -1;
    out->point_count = out->connection != nullptr ? out->connection->point_count : 0;
    out->base_x = static_cast<int16_t>(track_object_base_x(out->info, out->column));
    out->base_z = static_cast<int16_t>(track_object_base_z(out->info, out->row));
    const uint8_t size = out->info != nullptr ? out->info->size_flags : 0;
    // A two-column piece spans 2048 in x, otherwise 1024; rows work the same way in z.
    out->half_x = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1024 : 512;
    out->half_z = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 1024 : 512;
    return true;
}

bool owoot_piece_is_special(const owoot_piece* p)
{
    return p->physics_id >= OWOOT_PHYSICS_SPECIAL_FIRST && p->physics_id <= OWOOT_PHYSICS_SPECIAL_LAST &&
           p->connection != nullptr && p->point_count >= 2;
}

bool owoot_piece_is_tube(const owoot_piece* p)
{
    // The pipe entrance, 29, is not counted as a tube.
    return p->physics_id == OWOOT_PHYSICS_TUNNEL || p->physics_id == OWOOT_PHYSICS_PIPE_FIRST ||
           p->physics_id == OWOOT_PHYSICS_PIPE_LAST;
}

bool owoot_piece_is_ramp(const owoot_piece* p)
{
    return p->physics_id == OWOOT_PHYSICS_RAMP_FIRST || p->physics_id == OWOOT_PHYSICS_RAMP_LAST;
}

int16_t owoot_piece_gate_count(const owoot_piece* p)
{
    if (p->physics_id == OWOOT_PHYSICS_SLALOM) return 2;
    if (p->physics_id == OWOOT_PHYSICS_CORKSCREW_SIDE) return 5;
    return p->point_count;
}

bool owoot_piece_area_contains(const owoot_piece* p, int32_t x, int32_t z)
{
    // Lower bounds are inclusive and upper bounds exclusive: base 5120 with half 512 holds x
    // 4608..5631, so a shared edge belongs to only one tile.
    return p->base_x - p->half_x <= x && x < p->base_x + p->half_x && p->base_z - p->half_z <= z &&
           z < p->base_z + p->half_z;
}

int32_t owoot_piece_hill_lift(const owoot_piece* p)
{
    return track_terrain_cell(p->column, p->row) == TERRAIN_HILL ? OWOOT_HILL_LIFT : 0;
}

bool owoot_point_belongs_to_piece(int32_t x, int32_t z, const owoot_piece* p)
{
    // Tiles are 1024 units (x >> 10) and rows count down from the far z end, so z = 1000 gives row
    // TRACK_GRID - 1.
    if (track_element_map == nullptr || x < 0 || z < 0 || x > OWOOT_MAP_LAST || z > OWOOT_MAP_LAST) return false;
    int column = x >> 10;
    int row = TRACK_GRID - 1 - (z >> 10);
    uint8_t element = track_element_cell(column, row);
    // A filler cell is owned by the tile one row up, one column left, or both, so the lookup moves
    // there before comparing.
    if (element == ELEMENT_FILLER_NW) --row, --column;
    else if (element == ELEMENT_FILLER_N) --row;
    else if (element == ELEMENT_FILLER_W) --column;
    if (row < 0 || column < 0) return false;
    if (row != p->row || column != p->column) return false;
    // The element is reread at the owning tile and must equal the piece's own element.
    element = track_element_cell(column, row);
    return element == p->element;
}
