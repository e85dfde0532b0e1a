// SPDX-License-Identifier: GPL-2.0-or-later
// The route-line fixture (see the header).
#include "kit/fresh_program.h"
#include "kit/route_line.h"

#include <cstring>

#include "runtime/mmgr.h"
#include "simulation/player_tick.h"
#include "simulation/track_setup.h"

void RouteLineTest::fresh_case()
{
    // Puts the program back to its state at start before the arena and tables are set up; the
    // track data block is then cleared.
    kit_fresh_program();
    mmgr_init_conventional_arena();
    init_row_tables();
    init_trackdata();
    std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
    // Every link slot starts at -1 and only the ten pieces get links below.
    for (int i = 0; i < ROUTE_PIECES_MAX; ++i) {
        trakdata_set_i16(track_primary_route_links, i, -1);
        trakdata_set_i16(track_alternate_route_links, i, -1);
    }
    for (int i = 0; i < PIECES; ++i) {
        track_route_columns[i] = static_cast<uint8_t>(column_of(i));
        track_route_rows[i] = ROW;
        track_route_element_ids[i] = STRAIGHT;
        // Piece i links to i + 1, and the last piece links back to 0, which closes the lap.
        trakdata_set_i16(track_primary_route_links, i, static_cast<int16_t>(i + 1 < PIECES ? i + 1 : 0));
    }
    track_pieces_counter = PIECES;

    // Two route points across the tile, west then east: point k has its edges
    // at x = -256 + 512 k, z = -150 and +150.
    for (int k = 0; k < 2; ++k) {
        // Each point takes six values: a[0..2] for one edge and a[3..5] for the other; the middle
        // value of each edge stays zero.
        int16_t* a = straight_vectors + 6 * k;
        a[0] = static_cast<int16_t>(-256 + 512 * k);
        a[2] = -150;
        a[3] = a[0];
        a[5] = 150;
    }
    straight[0].count = 1;
    straight[0].side_a = 4;
    straight[0].side_b = 3;
    straight[0].point_count = 2;
    straight[0].vectors = straight_vectors;
    objects[STRAIGHT].connections = straight;
    // The wide piece shares the straight's route points and differs only in its two-column flag.
    objects[WIDE].connections = straight;
    objects[WIDE].size_flags = TRACK_PIECE_TWO_COLUMNS;
    catalogue.objects = objects;
    // Matches the length of the objects array.
    catalogue.object_count = 60;
    track_catalogue_ptr = &catalogue;

    state = game_state{};
    legacy_execution_residue[12] = 0x7FFF;
}

void RouteLineTest::place(int column, int row)
{
    // Rows count down from 29: column 2, row 10 gives x = 2560 * 64 = 163840 and z = 19968 * 64 =
    // 1277952.
    state.player.pos_x = (column * 1024 + 512) * 64;
    state.player.pos_z = ((29 - row) * 1024 + 512) * 64;
}

void RouteLineTest::matched(int piece)
{
    const uint16_t c = static_cast<uint16_t>(column_of(piece));
    // Both stored copies of the column and both of the row name the piece's tile.
    state.last_matched_tile[0] = state.last_matched_tile[1] = c;
    state.last_matched_tile[2] = state.last_matched_tile[3] = ROW;
}
