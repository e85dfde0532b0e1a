// SPDX-License-Identifier: GPL-2.0-or-later
// Track setup: result codes with their tiles, the route graph of rings,
// splits, jumps and two-by-two pieces, hill-road substitution, sign spacing,
// trackside cameras and the table limits, on the kit's synthetic catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/track_kit.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

class TrackSetupTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start and an empty track; table cases call it
    // again for each row.
    void fresh_case()
    {
        kit_fresh_program();
        kit_track_environment();
    }
    int16_t run(const std::vector<uint8_t>& map)
    {
        kit_load_track(map);
        return track_setup();
    }
    int16_t run(const std::vector<std::string>& grid, int column = 10, int row = 10)
    {
        return run(track_map_from_ascii(grid, {}, column, row));
    }
    std::vector<int> route(const uint8_t* table) const
    {
        return std::vector<int>(table, table + track_pieces_counter);
    }
    std::vector<int> links(const uint8_t* table) const
    {
        std::vector<int> out;
        for (int i = 0; i < track_pieces_counter; i++) out.push_back(trakdata_get_i16(table, i));
        return out;
    }
    int16_t word(const uint8_t* table, int i) const { return trakdata_get_i16(table, i); }
};

// A 30 x 30 serpentine that uses every cell: north up column 0, east along
// row 0, then west and east in turn through rows 1..29. Every fifth east-west
// straight carries a sign byte.
std::vector<std::string> serpentine()
{
    std::vector<std::string> g(30, std::string(30, '-'));
    g[0][0] = 'r';
    g[0][29] = '7';
    for (int r = 1; r < 30; r++) {
        g[r][0] = r == 29 ? 'L' : r == 15 ? 'S' : '|';
        if (r % 2 == 1) {
            g[r][29] = 'j';
            g[r][1] = r < 29 ? 'r' : '-';
        } else {
            g[r][1] = 'L';
            g[r][29] = '7';
        }
        for (int c = 2; c < 29; c++)
            if (c % 5 == 0) g[r][c] = '=';
    }
    return g;
}

// Columns 0, 2 and 4 run north through splits (each leaves one pending
// branch east), joined by corners over the top and through the bottom: the
// 65th split stands at column 4, row 20.
std::vector<std::string> many_splits()
{
    std::vector<std::string> g(30, std::string(5, '.'));
    for (int c = 0; c < 5; c++) {
        const bool up = c % 2 == 0;
        g[0][c] = up ? 'r' : '7';
        for (int r = 1; r < 29; r++) g[r][c] = up ? 'Y' : '|';
        g[29][c] = c == 0 ? 'S' : up ? 'j' : 'L';
    }
    return g;
}

}  // namespace

TEST_F(TrackSetupTest, RingBuildsAClosedRouteInWalkOrder)
{
    ASSERT_EQ(run(kit_ring_track), TRACK_SETUP_OK);
    EXPECT_EQ(track_pieces_counter, 10);
    EXPECT_EQ(route(track_route_columns), (std::vector<int>{10, 10, 10, 11, 12, 12, 12, 12, 11, 10}));
    EXPECT_EQ(route(track_route_rows), (std::vector<int>{12, 11, 10, 10, 10, 11, 12, 13, 13, 13}));
    EXPECT_EQ(route(track_route_traversal_flags), (std::vector<int>{0, 0, 0, 0, 0, 16, 16, 0, 16, 0}));
    EXPECT_EQ(links(track_primary_route_links), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(links(track_alternate_route_links), std::vector<int>(10, -1));
    EXPECT_EQ(track_angle, 0);
    EXPECT_EQ(start_finish_column, 10);
    EXPECT_EQ(start_finish_row, 12);
    EXPECT_EQ(hillFlag, 0);
    EXPECT_EQ(track_validation_column, 10);
    EXPECT_EQ(track_validation_row, 12);
    EXPECT_EQ(roadside_sign_indices_by_tile[trackrows[12] + 10], 255);
}

TEST_F(TrackSetupTest, ResultCodesNameTheirTile)
{
    struct row {
        const char* what;
        std::vector<std::string> grid;
        int column, row;
        int16_t code;
        int tile_column, tile_row;
        int bad_terrain_column = -1, bad_terrain_row = -1, bad_terrain = 0;
    };
    const row rows[] = {
        {"no start", {"r-7", "|.|", "|.|", "L-j"}, 10, 10, TRACK_SETUP_NO_START, 29, 29},
        {"second start after the ring's", {"r-7", "|.|", "S.|", "L-j", "...", "...", "..S"}, 10, 10,
         TRACK_SETUP_TWO_STARTS, 12, 16},
        {"second start is the ring's", {"..S", "...", "r-7", "|.|", "S.|", "L-j"}, 10, 10, TRACK_SETUP_TWO_STARTS,
         10, 14},
        {"road broken", {"r.7", "|.|", "S.|", "L-j"}, 10, 10, TRACK_SETUP_NOT_CLOSED, 11, 10},
        {"road leaves the grid east", {"r--", "|..", "S..", "L.."}, 27, 10, TRACK_SETUP_NOT_CLOSED, 29, 10},
        {"road leaves the grid west", {"r-7", "|.|", "S.|", "--j"}, 0, 10, TRACK_SETUP_NOT_CLOSED, 0, 13},
        {"raised piece entered on the ground", {"r-7", "\\.|", "S.|", "L-j"}, 10, 10, TRACK_SETUP_LEVEL_MISMATCH,
         10, 11},
        {"filler entered from the west", {"rw7", "|.|", "S.|", "L-j"}, 10, 10, TRACK_SETUP_BAD_ENTRY, 10, 10},
        {"road ends in a filler of an empty tile", {"r-7", "|.w", "S.|", "L-j"}, 10, 10, TRACK_SETUP_NOT_CLOSED, 11,
         11},
        {"65th pending branch", many_splits(), 0, 0, TRACK_SETUP_TOO_MANY_BRANCHES, 4, 20},
        {"filler whose piece lies west of the grid", {"r-7", "w.|", "S.|", "L-j"}, 0, 10, TRACK_SETUP_BAD_ENTRY, 0,
         11},
        {"filler whose piece lies north of the grid", {"n-7", "|.|", "S.|", "L-j"}, 10, 0, TRACK_SETUP_BAD_ENTRY,
         10, 0},
        {"corner filler off the grid", {"x-7", "|.|", "S.|", "L-j"}, 0, 0, TRACK_SETUP_BAD_ENTRY, 0, 0},
        {"terrain edge west-east", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 3, 3, 3, 3, 6},
        {"terrain edge south-north", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 0, 5, 0, 5, 8},
        {"terrain code 19", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 7, 8, 7, 8, 19},
        {"terrain code 255", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 0, 0, 0, 0, 255},
        // The checks reach the map's last column and row: a slope whose west
        // edge alone differs from flat ground in the last tile, a slope whose
        // north edge alone differs at the foot of column 0 and in column 29,
        // a bad code in the last tile.
        {"terrain edge west-east in the last column and row", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 29, 29, 29,
         29, 9},
        {"terrain edge south-north in the last row", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 0, 29, 0, 29, 8},
        {"terrain edge south-north in the last column", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 29, 5, 29, 5, 14},
        {"terrain code 19 in the last tile", kit_ring_track, 10, 10, TRACK_SETUP_TERRAIN_MISMATCH, 29, 29, 29, 29, 19},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_case();
        std::vector<uint8_t> map = track_map_from_ascii(r.grid, {}, r.column, r.row);
        if (r.bad_terrain_column >= 0) track_map_terrain(map, r.bad_terrain_column, r.bad_terrain_row) = static_cast<uint8_t>(r.bad_terrain);
        EXPECT_EQ(run(map), r.code);
        EXPECT_EQ(track_validation_column, r.tile_column);
        EXPECT_EQ(track_validation_row, r.tile_row);
    }
}

TEST_F(TrackSetupTest, HillRoadCodesBecomeStraightsEvenWhenTheTrackFails)
{
    std::vector<uint8_t> map = track_map_from_ascii({"r-7", "|.|", "|.|", "L-j"}, {}, 10, 10);
    track_map_element(map, 3, 3) = 182;
    track_map_element(map, 4, 4) = 252;
    track_map_element(map, 5, 5) = 253;
    EXPECT_EQ(run(map), TRACK_SETUP_NO_START);
    EXPECT_EQ(track_element_map[trackrows[3] + 3], 4);
    EXPECT_EQ(track_element_map[trackrows[4] + 4], 4);
    EXPECT_EQ(track_element_map[trackrows[5] + 5], 253);
}

TEST_F(TrackSetupTest, LoopThatNeverReturnsToTheStartIsNotClosed)
{
    // S runs north into a join of its own loop, which comes back into the
    // join from the west and links to a piece after the start.
    EXPECT_EQ(run({"r7", "||", "LM", ".S"}), TRACK_SETUP_NOT_CLOSED);
    EXPECT_EQ(track_validation_column, 11);
    EXPECT_EQ(track_validation_row, 11);
}

TEST_F(TrackSetupTest, SplitRecordsBothBranchesAndLinksThemFromThePieceBefore)
{
    // Y splits north and east; the branches join again at K and run back to S.
    ASSERT_EQ(run({"r-7", "|.|", "Y-K", "S.|", "L-j"}), TRACK_SETUP_OK);
    ASSERT_EQ(track_pieces_counter, 15);
    EXPECT_EQ(word(track_primary_route_links, 0), 1);    // S -> Y, north branch
    EXPECT_EQ(word(track_alternate_route_links, 0), 12); // S -> Y, east branch
    EXPECT_EQ(track_route_traversal_flags[12], 1);
    EXPECT_EQ(track_route_columns[12], 10);
    EXPECT_EQ(track_route_rows[12], 12);
    EXPECT_EQ(track_route_traversal_flags[14], 1);        // K entered from the west
    EXPECT_EQ(word(track_primary_route_links, 14), 8);    // joins the north branch below K
    EXPECT_EQ(word(track_primary_route_links, 11), 0);    // L -> S closes the route
}

TEST_F(TrackSetupTest, JumpsLandTwoOrThreeTilesBeyondTheRamp)
{
    struct row { const char* what; std::vector<std::string> grid; int16_t code; int tile_column, tile_row; };
    const row rows[] = {
        {"one-tile gap", {"r-7", "|.|", "\\.|", "..|", "/.|", "S.|", "L-j"}, TRACK_SETUP_OK, 10, 15},
        {"two-tile gap", {"r-7", "\\.|", "..|", "..|", "/.|", "S.|", "L-j"}, TRACK_SETUP_OK, 10, 15},
        {"three-tile gap", {"\\-7", "..|", "..|", "..|", "/.|", "S.|", "L-j"}, TRACK_SETUP_NOT_CLOSED, 10, 11},
        {"ramp right after a sign byte", {"r-7", "|.|", "\\.|", "..|", "/.|", "!.|", "S.|", "L-j"},
         TRACK_SETUP_SHORT_RAMP, 10, 13},
        {"branch taken up after two failed landings", {"....", "....", "....", "/...", "Y-7.", "S.j."},
         TRACK_SETUP_BRANCH_AFTER_JUMP, 10, 15},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_case();
        EXPECT_EQ(run(r.grid), r.code);
        EXPECT_EQ(track_validation_column, r.tile_column);
        EXPECT_EQ(track_validation_row, r.tile_row);
    }
}

TEST_F(TrackSetupTest, TwoByTwoPieceIsEnteredThroughItsFiller)
{
    ASSERT_EQ(run({"Bw-7", "nx.|", "|..|", "S..|", "L--j"}), TRACK_SETUP_OK);
    EXPECT_EQ(track_pieces_counter, 12);
    EXPECT_EQ(track_route_element_ids[2], kit_piece::BIG_CORNER);
    EXPECT_EQ(track_route_columns[2], 10);  // the main tile
    EXPECT_EQ(track_route_rows[2], 10);
    EXPECT_EQ(track_route_columns[3], 12);  // leaves east of the north row
    EXPECT_EQ(track_route_rows[3], 10);
}

TEST_F(TrackSetupTest, StraightsOnSlopesBecomeHillRoads)
{
    std::vector<uint8_t> map = track_map_from_ascii(kit_ring_track, {}, 10, 10);
    for (int c = 0; c < 30; c++) {
        for (int r = 0; r <= 10; r++) track_map_terrain(map, c, r) = 6;
        track_map_terrain(map, c, 11) = 7;
    }
    ASSERT_EQ(run(map), TRACK_SETUP_OK);
    EXPECT_EQ(route(track_route_element_ids), (std::vector<int>{1, 182, 6, 5, 7, 182, 4, 8, 5, 9}));
}

TEST_F(TrackSetupTest, SignsNeedMoreThanThreePiecesSinceTheLastSignByte)
{
    struct row {
        const char* what;
        std::vector<std::string> grid;
        int signs;
        int column, row;  // tile of the piece the sign stands at
        int16_t x, y, z, heading;
        uint8_t type;
    };
    // The kit's sign vectors: forward (300, 0, 20), reverse (-300, 0, 20);
    // legacy entry i is (i, -i, 1000 + i).
    const row rows[] = {
        {"three pieces before", {"r7", "$|", "||", "||", "S|", "Lj"}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"four pieces before", {"r7", "$|", "||", "||", "||", "S|", "Lj"}, 1, 10, 12, 10752 + 300, 0,
         30208 - 12 * 1024 + 20, 0, 1},
        {"driven in reverse", {"r7", "|!", "||", "||", "||", "S|", "|$", "Lj"}, 1, 11, 15, 11776 - 300, 0,
         30208 - 15 * 1024 + 20, 512, 0},
        {"reverse with legacy vectors", {"r7", "|!", "||", "||", "||", "S~", "|$", "Lj"}, 1, 11, 15, 11776 + 16,
         -16, 30208 - 15 * 1024 + 1016, 512, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_case();
        ASSERT_EQ(run(r.grid), TRACK_SETUP_OK);
        ASSERT_EQ(roadside_sign_count, r.signs);
        if (r.signs == 0) continue;
        EXPECT_EQ(roadside_sign_indices_by_tile[trackrows[r.row] + r.column], 0);
        EXPECT_EQ(word(roadside_sign_positions, 0), r.x);
        EXPECT_EQ(word(roadside_sign_positions, 1), r.y);
        EXPECT_EQ(word(roadside_sign_positions, 2), r.z);
        EXPECT_EQ(word(roadside_sign_headings, 0), r.heading);
        EXPECT_EQ(roadside_sign_shape_indices[0], r.type);
    }
}

TEST_F(TrackSetupTest, TracksideCamerasEveryThirdPieceOncePerCell)
{
    struct camera { int16_t x, y, z; };
    struct row {
        const char* what;
        std::vector<std::string> grid;
        std::vector<camera> cameras;
    };
    // The kit's camera vector (400, 100, 0) turned by each connection's
    // orientation (the east-west straight by 256).
    const row rows[] = {
        // Pieces 0, 3, 6 of ten.
        {"ring", kit_ring_track, {{10752 + 400, 100, 17920}, {11776, 100, 19968 - 400}, {12800 + 400, 100, 17920}}},
        // A figure eight of 20 pieces: the samples 0, 3, 6, 10, 13, 16 meet
        // the crossing at (12, 12) twice (pieces 6 and 16); it gets one camera.
        {"figure eight",
         {"r-7..", "|.|..", "Sr+-7", "Lj|.|", "..|.|", "..L-j"},
         {{10752 + 400, 100, 17920},
          {11776, 100, 19968 - 400},
          {12800 + 400, 100, 17920},
          {13824, 100, 14848 - 400},
          {14848 + 400, 100, 16896}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_case();
        ASSERT_EQ(run(r.grid), TRACK_SETUP_OK);
        ASSERT_EQ(trackside_camera_count, static_cast<int16_t>(r.cameras.size()));
        for (size_t k = 0; k < r.cameras.size(); k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(word(trackside_camera_positions, 3 * k), r.cameras[k].x);
            EXPECT_EQ(word(trackside_camera_positions, 3 * k + 1), r.cameras[k].y);
            EXPECT_EQ(word(trackside_camera_positions, 3 * k + 2), r.cameras[k].z);
            EXPECT_EQ(word(trackside_camera_ground_heights, k), 0);
        }
    }
}

TEST_F(TrackSetupTest, FullGridRouteStaysWithinTheTableLimits)
{
    ASSERT_EQ(run(serpentine(), 0, 0), TRACK_SETUP_OK);
    EXPECT_EQ(track_pieces_counter, 900);
    EXPECT_EQ(roadside_sign_count, ROADSIDE_SIGNS_MAX);
    EXPECT_EQ(trackside_camera_count, TRACKSIDE_CAMERAS_MAX);
    EXPECT_EQ(word(track_primary_route_links, 899), 0);
}

TEST_F(TrackSetupTest, NineHundredFirstPieceIsRefused)
{
    std::vector<std::string> grid = serpentine();
    grid[20][0] = 'D';  // one cell, two route pieces
    EXPECT_EQ(run(grid, 0, 0), TRACK_SETUP_TOO_MANY_PIECES);
    // The 901st piece is the last one before the start.
    EXPECT_EQ(track_validation_column, 0);
    EXPECT_EQ(track_validation_row, 16);
}

TEST_F(TrackSetupTest, DemonstrationRouteDrivesFivePiecesWithTheOpponent)
{
    init_plantrak();
    EXPECT_EQ(state.race_mode, 2);
    EXPECT_EQ(planptr, plan_memres);
    EXPECT_EQ(planptr[0].normal_y, 8192);
    EXPECT_EQ(std::vector<int>(track_route_element_ids, track_route_element_ids + 5), (std::vector<int>{7, 6, 8, 9, 7}));
    EXPECT_EQ(std::vector<int>(track_route_columns, track_route_columns + 5), (std::vector<int>{1, 0, 0, 1, 1}));
    EXPECT_EQ(std::vector<int>(track_route_rows, track_route_rows + 5), (std::vector<int>{28, 28, 29, 29, 28}));
    EXPECT_EQ(word(opponent_route_track_indices, 13), 0);
    EXPECT_EQ(word(opponent_route_track_indices, 16), 3);
    EXPECT_EQ(oppnentSped[0], 200);
    EXPECT_EQ(state.opponent.pos_x, 96000);
    EXPECT_EQ(state.opponent.pos_z, (1024 + 302) * 64);
    EXPECT_EQ(state.opponent.auto_gearbox, 1);
    // The first route point of piece 0 (element 7 at column 1, row 28; the
    // kit turns its points by 256): (-150, -256) becomes (-256, 150).
    EXPECT_EQ(state.opponent.route_point.edge_a[0], 1536 - 256);
    EXPECT_EQ(state.opponent.route_point.edge_a[2], 30208 - 28 * 1024 + 150);
}

TEST(TrackMapCheck, TerrainCodesAndFillersAtTheGridEdge)
{
    struct row { const char* what; int column, row; uint8_t element, terrain; bool sound; };
    const row rows[] = {
        {"terrain 18", 5, 5, 0, 18, true},
        {"terrain 19", 5, 5, 0, 19, false},
        // The map's first and last terrain cells.
        {"terrain 19 in the first cell", 0, 0, 0, 19, false},
        {"terrain 18 in the last cell", 29, 29, 0, 18, true},
        {"terrain 19 in the last cell", 29, 29, 0, 19, false},
        {"west filler in column 1", 1, 0, 255, 0, true},
        {"west filler in column 0", 0, 7, 255, 0, false},
        {"north filler in row 1", 0, 1, 254, 0, true},
        {"north filler in row 0", 9, 0, 254, 0, false},
        {"corner filler in row 0", 9, 0, 253, 0, false},
        {"corner filler in column 0", 0, 9, 253, 0, false},
        {"corner filler inside", 1, 1, 253, 0, true},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
        track_map_element(map, r.column, r.row) = r.element;
        track_map_terrain(map, r.column, r.row) = r.terrain;
        EXPECT_EQ(track_map_check(map.data()) == nullptr, r.sound) << r.what;
    }
}

TEST(TrackMapCheck, OnlySceneriesWithASky)
{
    std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
    for (uint8_t scenery : {0, 4, 5, 255}) {
        map[TRACK_SCENERY_BYTE] = scenery;
        if (scenery < TRACK_SCENERIES) {
            EXPECT_EQ(track_map_check(map.data()), nullptr) << int{scenery};
        } else {
            EXPECT_STREQ(track_map_check(map.data()), "no such scenery") << int{scenery};
        }
    }
}
