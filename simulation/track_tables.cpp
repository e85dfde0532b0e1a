// SPDX-License-Identifier: GPL-2.0-or-later
// Track planes and walls from the "game" resource file, row and column
// positions (with the DOS program's reads one past the tables), hill-road
// substitution and legacy route-vector offsets.
#include "simulation/track_tables.h"

#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "simulation/game_state.h"
#include "simulation/route_points.h"

int16_t decoded_walls[TRACK_WALL_COUNT];
int16_t* wallptr = nullptr;
uint8_t* gameresptr = nullptr;
uint16_t replay_overflow_acknowledged_word = 0;

namespace {

const uint8_t hillroad_pieces[4][6] = {
    {4, 14, 24, 39, 59, 98},
    {5, 15, 25, 36, 56, 95},
    {4, 14, 24, 38, 58, 97},
    {5, 15, 25, 37, 57, 96},
};
const uint8_t hillroad_shapes[4][4] = {
    {182, 186, 190, 194},
    {183, 187, 191, 195},
    {184, 188, 192, 196},
    {185, 189, 193, 197},
};

}  // namespace

void load_track_collision_resources()
{
    gameresptr = file_load_resfile("game");
    const uint8_t* plan = locate_shape_fatal(gameresptr, "plan");
    const uint8_t* wall = locate_shape_fatal(gameresptr, "wall");
    // Mend: the DOS program decoded the tables without checking the entries'
    // lengths; entries too short for their tables are a damaged file (the
    // file-read error), never a read past the entry.
    if (resource_entry_length(gameresptr, plan) < 2u * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT ||
        resource_entry_length(gameresptr, wall) < 2u * TRACK_WALL_COUNT)
        fatal_error(runtime_hooks.file_read_error_format, "game.res");
    track_collision_resources_decode(plan, wall);
}

void track_collision_resources_decode(const uint8_t* plan, const uint8_t* wall)
{
    for (int i = 0; i < TRACK_PLANE_COUNT; i++) {
        const uint8_t* p = plan + 2 * TRACK_PLANE_WORDS * i;
        track_plane& t = decoded_planes[i];
        t.plane_roll = le_read_i16(p);
        t.plane_pitch = le_read_i16(p + 2);
        t.origin_x = le_read_i16(p + 4);
        t.origin_y = le_read_i16(p + 6);
        t.origin_z = le_read_i16(p + 8);
        t.normal_x = le_read_i16(p + 10);
        t.normal_y = le_read_i16(p + 12);
        t.normal_z = le_read_i16(p + 14);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++) t.rotation.m[row][col] = le_read_i16(p + 16 + 6 * row + 2 * col);
    }
    for (int i = 0; i < TRACK_WALL_COUNT; i++) decoded_walls[i] = le_read_i16(wall + 2 * i);
    planptr = decoded_planes;
    wallptr = decoded_walls;
}

uint16_t track_row_position(uint16_t row)
{
    if (row < TRACK_GRID) return track_row_positions[row];
    // DOS quirk: row 30 reads the sound driver's word that follows the table.
    // Kept on purpose: pieces on the southern edge depend on it in replays.
    if (row == TRACK_GRID) return legacy_closed_hihat_offset;
    // Mend: rows beyond 30 read 0 instead of further past the table.
    return 0;
}

uint16_t track_column_position(uint16_t column)
{
    if (column < TRACK_GRID) return track_column_positions[column];
    // DOS quirk: column 30 reads elapsed_time2, which followed the table.
    // Kept on purpose: two-column pieces in column 29 depend on it in replays.
    if (column == TRACK_GRID) return elapsed_time2;
    // Mend: columns beyond 30 read 0 instead of further past the table.
    return 0;
}

// Mend (both bases): a one-tile piece's row or column off the grid gives 0
// instead of a read past the centre tables.
uint16_t track_object_base_x(const track_object_info* info, uint8_t column)
{
    if (info != nullptr && (info->size_flags & TRACK_PIECE_TWO_COLUMNS) != 0)
        return track_column_position(static_cast<uint16_t>(column + 1));
    return column < TRACK_GRID ? track_column_centers[column] : 0;
}

uint16_t track_object_base_z(const track_object_info* info, uint8_t row)
{
    if (info != nullptr && (info->size_flags & TRACK_PIECE_TWO_ROWS) != 0) return track_row_position(row);
    return row < TRACK_GRID ? track_row_centers[row] : 0;
}

void opponent_route_advance(int16_t point_index)
{
    const int16_t piece = trakdata_get_i16(opponent_route_track_indices, state.opponent.route_index);
    get_track_route_point(piece, &state.opponent.route_point, as_i8(point_index), &state.opponent_speed_class);
}

uint8_t subst_hillroad_track(uint8_t terrain, uint8_t element)
{
    if (terrain < 7 || terrain > 10) return 0;
    for (int i = 0; i < 6; i++)
        if (hillroad_pieces[terrain - 7][i] == element) return hillroad_shapes[terrain - 7][i < 3 ? i : 3];
    return 0;
}

// Mend: an offset that maps to no entry of the legacy vectors (below their
// base, between entries, past the last one or the catalogue's table) gives
// null instead of the bytes the DOS program read there.
const int16_t* headless_track_vector_from_legacy_offset(uint16_t offset)
{
    if (offset < TRACK_VECTOR_LEGACY_BASE) return nullptr;
    const uint16_t rel = static_cast<uint16_t>(offset - TRACK_VECTOR_LEGACY_BASE);
    const uint16_t entry = legacy_u16_div_or_zero(rel, 6);
    if (entry * 6 != rel) return nullptr;
    if (entry > TRACK_VECTOR_LEGACY_LAST_ENTRY) return nullptr;
    if (track_catalogue_ptr == nullptr || track_catalogue_ptr->legacy_vectors == nullptr ||
        entry >= track_catalogue_ptr->legacy_vector_count)
        return nullptr;
    return track_catalogue_ptr->legacy_vectors + 3 * entry;
}

const int16_t* track_vector_from_legacy_offset(uint16_t offset) { return headless_track_vector_from_legacy_offset(offset); }
