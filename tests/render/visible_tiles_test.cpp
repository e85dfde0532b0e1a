// SPDX-License-Identifier: GPL-2.0-or-later
// The classic list of visible tiles: the look-ahead tables as the DOS program
// had them, the detail thresholds, multi-tile pieces drawn once from their
// last entry, slopes, and the bounds on codes read from the track map. The
// full-grid list of the high-resolution mode: every tile, or the tiles the
// adaptive detail controller shows.
#include "render/visible_tiles.h"

#include <gtest/gtest.h>

#include "kit/fresh_program.h"
#include "render/frame_adaptive.h"
#include "kit/track_kit.h"
#include "simulation/game_state.h"
#include "simulation/track_tables.h"

namespace {

using namespace kit_piece;

int16_t camera_x(int column) { return static_cast<int16_t>(column * 1024 + 512); }
int16_t camera_z(int row) { return static_cast<int16_t>((29 - row) * 1024 + 512); }

class VisibleTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        map = track_map_from_ascii({});
    }
    // The full-grid list; `adaptive` for the controller deciding.
    void build_full(int column, int row, uint16_t heading, frame_adaptive_state* adaptive, uint8_t detail = 0)
    {
        kit_load_track(map);
        visible_tiles_build_full_grid(&list, camera_x(column), camera_z(row), heading, 0, 0, detail, adaptive);
    }
    void build(int column, int row, uint16_t octant, uint8_t detail = 0, int player_column = 0, int player_row = 0)
    {
        kit_load_track(map);
        visible_tiles_build(&list, camera_x(column), camera_z(row), octant, (player_column * 65536 + 30000),
                            ((29 - player_row) * 65536 + 30000), detail);
    }
    int drawable() const
    {
        int n = 0;
        for (int k = 0; k < list.count; ++k) n += list.state[k] != VISIBLE_EXCLUDED;
        return n;
    }
    std::vector<uint8_t> map;
    visible_tile_list list{};
};

TEST_F(VisibleTiles, EntriesDrawnPerDetailLevelAndOctant)
{
    // The thresholds 2, 2, 1, 0, 0 leave 23, 23, 18 and 11 entries, except
    // that octant 3 has twelve class-0 entries (its place 10 is class 0).
    for (uint16_t octant = 0; octant < 8; ++octant) {
        for (uint8_t detail = 0; detail < 5; ++detail) {
            build(15, 15, octant, detail);
            const int expected = detail < 2 ? 23 : detail == 2 ? 18 : octant == 3 ? 12 : 11;
            EXPECT_EQ(drawable(), expected) << "octant " << octant << " detail " << detail;
        }
    }
}

TEST_F(VisibleTiles, TablesEndAtTheCameraTileAndStartFarAhead)
{
    const int8_t ahead[8][2] = {{0, -4}, {4, 0}, {4, 0}, {0, 4}, {0, 4}, {-4, 0}, {-4, 0}, {0, -4}};
    for (int o = 0; o < 8; ++o) {
        const lookahead_entry& last = lookahead_tiles_tables[o][LOOKAHEAD_ENTRIES - 1];
        EXPECT_EQ(last.column, 0);
        EXPECT_EQ(last.row, 0);
        EXPECT_EQ(lookahead_tiles_tables[o][2].column, ahead[o][0]) << o;
        EXPECT_EQ(lookahead_tiles_tables[o][2].row, ahead[o][1]) << o;
    }
    // The two places kept as the DOS program had them.
    EXPECT_EQ(lookahead_tiles_tables[1][19].column, 2);
    EXPECT_EQ(lookahead_tiles_tables[1][19].row, 2);
    EXPECT_EQ(lookahead_tiles_tables[3][10].detail_class, 0);
}

TEST_F(VisibleTiles, OctantOneListsOneTileTwiceAndAnotherNever)
{
    track_map_element(map, 17, 17) = STRAIGHT_NS;
    build(15, 15, 1);
    int listed = 0;
    for (int k = 0; k < list.count; ++k)
        if (list.column[k] == 17 && list.row[k] == 17 && list.state[k] == VISIBLE_DRAW) {
            ++listed;
            EXPECT_EQ(list.element[k], STRAIGHT_NS);
        }
    EXPECT_EQ(listed, 2);
    for (int k = 0; k < list.count; ++k) EXPECT_FALSE(list.column[k] == 16 && list.row[k] == 17) << k;
}

TEST_F(VisibleTiles, ATwoByTwoPieceSeenFromTheNorthDrawsOnceFromItsLastEntry)
{
    // The piece at columns 15..16, rows 17..18; the camera on (15, 15)
    // looking south (octant 4): its tiles are entries 12, 13, 7 and 8.
    map = track_map_from_ascii({"Bw", "nx"}, {"35", "11"}, 15, 17);
    build(15, 15, 4);
    EXPECT_EQ(list.state[13], VISIBLE_DRAW);
    EXPECT_EQ(list.element[13], BIG_CORNER);
    EXPECT_EQ(list.column[13], 15);
    EXPECT_EQ(list.row[13], 17);
    EXPECT_EQ(list.terrain[13], 3);  // the owning tile's terrain
    for (int k : {12, 7, 8}) EXPECT_EQ(list.state[k], VISIBLE_COVERED) << k;
    int drawn = 0;
    for (int k = 0; k < list.count; ++k) drawn += list.state[k] == VISIBLE_DRAW && list.element[k] == BIG_CORNER;
    EXPECT_EQ(drawn, 1);
}

TEST_F(VisibleTiles, PiecesOnSlopes)
{
    // A straight on slope terrain becomes its hill-road form and the slope
    // goes; a piece without such a form disappears with the slope.
    track_map_element(map, 15, 14) = STRAIGHT_NS;
    track_map_terrain(map, 15, 14) = 7;
    track_map_element(map, 15, 13) = CROSSING;
    track_map_terrain(map, 15, 13) = 8;
    track_map_terrain(map, 14, 14) = 9;  // a bare slope stays
    build(15, 15, 0);
    auto entry_at = [&](int c, int r) {
        for (int k = list.count - 1; k >= 0; --k)
            if (list.state[k] == VISIBLE_DRAW && list.column[k] == c && list.row[k] == r) return k;
        return -1;
    };
    const int a = entry_at(15, 14), b = entry_at(15, 13), c = entry_at(14, 14);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(list.element[a], subst_hillroad_track(7, STRAIGHT_NS));
    EXPECT_NE(list.element[a], 0);
    EXPECT_EQ(list.terrain[a], 0);
    EXPECT_EQ(list.element[b], 0);
    EXPECT_EQ(list.terrain[b], 0);
    EXPECT_EQ(list.element[c], 0);
    EXPECT_EQ(list.terrain[c], 9);
}

TEST_F(VisibleTiles, TilesOffTheGridAreExcluded)
{
    build(0, 0, 7);  // the north-west corner, looking north
    for (int k = 0; k < list.count; ++k) {
        const lookahead_entry& e = list.entries[k];
        const bool on = e.column >= 0 && e.row >= 0;
        EXPECT_EQ(list.state[k] == VISIBLE_EXCLUDED, !on) << k;
    }
}

TEST_F(VisibleTiles, BadCodesFromTheMapDrawOnlyTerrain)
{
    // Mends: a filler whose owner lies off the grid, a filler whose owner is
    // a filler, and a code past the catalogue's rows.
    struct {
        const char* what;
        int column, row;
        uint8_t code;
    } cases[] = {
        {"filler owner above row 0", 15, 0, FILLER_N},
        {"filler owner left of column 0", 0, 13, FILLER_W},
        {"filler owning filler", 15, 13, FILLER_NW},
        {"code 220", 15, 12, 220},
    };
    for (const auto& c : cases) {
        map = track_map_from_ascii({});
        track_map_element(map, c.column, c.row) = c.code;
        track_map_terrain(map, c.column, c.row) = 2;
        track_map_element(map, 14, 12) = FILLER_W;  // the owner of (15, 13)
        const uint16_t octant = c.column == 0 ? 7 : 0;
        build(c.column, c.row + 2, octant);
        bool seen = false;
        for (int k = 0; k < list.count; ++k) {
            if (list.state[k] == VISIBLE_EXCLUDED || list.column[k] != c.column || list.row[k] != c.row) continue;
            seen = true;
            EXPECT_EQ(list.element[k], 0) << c.what;
            EXPECT_EQ(list.terrain[k], 2) << c.what;
        }
        EXPECT_TRUE(seen) << c.what;
    }
}

TEST_F(VisibleTiles, AboveDetailZeroSceneryShowsOnlyOnThePlayersTile)
{
    kit_set_piece(STRAIGHT_EW, 65, 0);  // a building's physics id
    track_map_element(map, 15, 14) = STRAIGHT_EW;
    track_map_element(map, 16, 14) = STRAIGHT_EW;
    build(15, 15, 0, 1, 16, 14);
    for (int k = 0; k < list.count; ++k) {
        if (list.state[k] != VISIBLE_DRAW || list.row[k] != 14) continue;
        if (list.column[k] == 15) {
            EXPECT_EQ(list.element[k], 0);
        }
        if (list.column[k] == 16) {
            EXPECT_EQ(list.element[k], STRAIGHT_EW);
        }
    }
    EXPECT_EQ(list.player_column, 16);
    EXPECT_EQ(list.player_row, 14);
    // At detail 0 every piece shows.
    build(15, 15, 0, 0);
    for (int k = 0; k < list.count; ++k)
        if (list.state[k] == VISIBLE_DRAW && list.row[k] == 14 && list.column[k] == 15) {
            EXPECT_EQ(list.element[k], STRAIGHT_EW);
        }
}

TEST_F(VisibleTiles, TheFullGridListsEveryTileRowByRow)
{
    // At detail 3, where the classic list draws only its class-0 entries.
    build_full(15, 15, 0, nullptr, 3);
    ASSERT_EQ(list.count, 900);
    EXPECT_EQ(list.entries, list.storage);
    EXPECT_EQ(list.low_detail_threshold, 1);
    EXPECT_EQ(list.grid_valid, 1);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 30; ++c) {
            const int k = r * 30 + c;
            EXPECT_EQ(list.entries[k].column, c - 15);
            EXPECT_EQ(list.entries[k].row, r - 15);
            EXPECT_EQ(list.entries[k].detail_class, 0);
            EXPECT_EQ(list.grid_index[r][c], k);
            EXPECT_EQ(list.state[k], VISIBLE_DRAW) << k;
        }
}

TEST_F(VisibleTiles, TheFullGridLeavesOutTheTilesTheAdaptiveDetailHides)
{
    frame_adaptive_state adaptive{};
    frame_adaptive_set_preset(&adaptive, AMPLIVIEW_PRESET_HIGH);
    // Looking north from (15, 20): the large mask's 70 tiles, row by row.
    build_full(15, 20, 0, &adaptive);
    EXPECT_EQ(adaptive.grid_valid, 1);
    EXPECT_EQ(adaptive.key_column, 15);
    EXPECT_EQ(adaptive.key_row, 20);
    EXPECT_EQ(adaptive.key_cos, 16384);
    EXPECT_EQ(adaptive.key_sin, 0);
    ASSERT_EQ(list.count, 70);
    EXPECT_EQ(list.entries[0].column, -2);  // row 11: "..LLLLL.."
    EXPECT_EQ(list.entries[0].row, -9);
    EXPECT_EQ(list.entries[69].column, 1);  // row 20: "...HCH..."
    EXPECT_EQ(list.entries[69].row, 0);
    EXPECT_EQ(list.grid_index[11][13], 0);
    EXPECT_EQ(list.grid_index[11][12], -1);
    EXPECT_EQ(list.grid_index[20][16], 69);
    EXPECT_EQ(list.grid_index[21][15], -1);
    for (int k = 0; k < list.count; ++k) {
        EXPECT_NE(frame_adaptive_flags(&adaptive, list.column[k], list.row[k]), TILE_DETAIL_HIDDEN) << k;
        EXPECT_EQ(list.state[k], VISIBLE_DRAW) << k;
    }
    // A quarter turn to the east: as many tiles, now east of the camera.
    build_full(15, 20, 256, &adaptive);
    ASSERT_EQ(list.count, 70);
    for (int k = 0; k < list.count; ++k) EXPECT_GE(list.entries[k].column, 0) << k;
    // At the east edge of the grid only the mask's camera line is left:
    // three tiles of column 29.
    build_full(29, 20, 256, &adaptive);
    ASSERT_EQ(list.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(list.column[k], 29);
        EXPECT_EQ(list.row[k], 19 + k);
    }
}

TEST_F(VisibleTiles, ATwoByTwoPieceOnTheFullGridDrawsOnceFromItsLastTile)
{
    map = track_map_from_ascii({"Bw", "nx"}, {"35", "11"}, 15, 17);
    build_full(15, 10, 512, nullptr);
    const int owner = 17 * 30 + 15;
    const int last = 18 * 30 + 16;
    EXPECT_EQ(list.state[last], VISIBLE_DRAW);
    EXPECT_EQ(list.element[last], BIG_CORNER);
    EXPECT_EQ(list.column[last], 15);
    EXPECT_EQ(list.row[last], 17);
    EXPECT_EQ(list.terrain[last], 3);
    for (int k : {owner, owner + 1, last - 1}) EXPECT_EQ(list.state[k], VISIBLE_COVERED) << k;
    int drawn = 0;
    for (int k = 0; k < list.count; ++k) drawn += list.state[k] == VISIBLE_DRAW && list.element[k] == BIG_CORNER;
    EXPECT_EQ(drawn, 1);
}

}  // namespace
