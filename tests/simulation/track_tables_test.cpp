// SPDX-License-Identifier: GPL-2.0-or-later
// Track tables: row and column helpers with their reads one past the tables,
// the map's cells off the grid, piece reference points, hill-road
// substitution, legacy route-vector offsets, plane and wall decoding, the grid
// tables and the "trakdata" layout.
#include <gtest/gtest.h>

#include <vector>

#include "tools/datakit/resource_builder.h"
#include "kit/temp_dir.h"
#include "kit/track_kit.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

class TrackTablesTest : public ::testing::Test {
protected:
    void SetUp() override { kit_track_environment(); }
};

}  // namespace

TEST_F(TrackTablesTest, RowAndColumnThirtyFollowTheWordsBehindTheTables)
{
    EXPECT_EQ(track_row_position(0), 29696);
    EXPECT_EQ(track_row_position(29), 0);
    EXPECT_EQ(track_column_position(29), 29696);
    for (uint16_t v : {0, 0x1234, 0xFFFF}) {
        legacy_closed_hihat_offset = v;
        elapsed_time2 = static_cast<uint16_t>(v ^ 0x5555);
        EXPECT_EQ(track_row_position(30), v);
        EXPECT_EQ(track_column_position(30), static_cast<uint16_t>(v ^ 0x5555));
    }
}

// A cell off the grid holds no piece and terrain 0, however near the edge,
// while every cell of the map holds one: a read that strayed into the map
// from beyond an edge would find it.
TEST_F(TrackTablesTest, CellsOffTheGridHoldNothing)
{
    constexpr uint8_t TERRAIN_HILL = 6;
    std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
    for (int column = 0; column < TRACK_GRID; ++column) {
        for (int row = 0; row < TRACK_GRID; ++row) {
            track_map_element(map, column, row) = kit_piece::STRAIGHT_NS;
            track_map_terrain(map, column, row) = TERRAIN_HILL;
        }
    }
    kit_load_track(map);
    const struct {
        int t, column;
    } off[] = {{5, -1}, {29, -1}, {0, -1}, {5, 30}, {0, 30}, {30, 5}, {30, 0}, {30, 29}, {-1, 5},
               {-1, 29}, {30, -1}, {30, 30}, {-1, -1}, {-1, 30}, {5, -30}, {5, 60}, {-32768, 5}, {5, 32767}};
    for (const auto& c : off) {
        EXPECT_EQ(track_element_at(c.t, c.column), 0) << "z tile " << c.t << ", column " << c.column;
        EXPECT_EQ(track_terrain_at(c.t, c.column), 0) << "z tile " << c.t << ", column " << c.column;
    }
    const struct {
        int t, column;
    } edges[] = {{0, 0}, {0, 29}, {29, 0}, {29, 29}};
    for (const auto& c : edges) {
        EXPECT_EQ(track_element_at(c.t, c.column), kit_piece::STRAIGHT_NS) << "z tile " << c.t << ", column " << c.column;
        EXPECT_EQ(track_terrain_at(c.t, c.column), TERRAIN_HILL) << "z tile " << c.t << ", column " << c.column;
    }
}

TEST_F(TrackTablesTest, PieceReferencePointsBySize)
{
    elapsed_time2 = 777;
    legacy_closed_hihat_offset = 999;
    track_object_info info{};
    struct row { uint8_t size; uint8_t column, row; uint16_t x, z; };
    const row rows[] = {
        {0, 3, 4, 3 * 1024 + 512, 30208 - 4 * 1024},
        {TRACK_PIECE_TWO_COLUMNS, 3, 4, 4 * 1024, 30208 - 4 * 1024},
        {TRACK_PIECE_TWO_COLUMNS, 29, 4, 777, 30208 - 4 * 1024},  // column 30 reads elapsed_time2
        {TRACK_PIECE_TWO_ROWS, 3, 4, 3 * 1024 + 512, 29696 - 4 * 1024},
        {TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS, 0, 29, 1024, 0},
    };
    for (const row& r : rows) {
        info.size_flags = r.size;
        EXPECT_EQ(track_object_base_x(&info, r.column), r.x) << int(r.size) << " " << int(r.column);
        EXPECT_EQ(track_object_base_z(&info, r.row), r.z) << int(r.size) << " " << int(r.row);
    }
}

TEST_F(TrackTablesTest, HillRoadSubstitution)
{
    struct row { uint8_t terrain, element, variant; };
    const row rows[] = {
        {7, 98, 194}, {7, 4, 182}, {7, 39, 194}, {8, 15, 187}, {9, 24, 192}, {10, 57, 197},
        {8, 4, 0},    {6, 4, 0},   {11, 4, 0},   {7, 0, 0},    {10, 255, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(subst_hillroad_track(r.terrain, r.element), r.variant) << int(r.terrain) << "/" << int(r.element);
}

TEST_F(TrackTablesTest, LegacyVectorOffsets)
{
    struct row { uint16_t offset; int entry; };  // -1: null
    const row rows[] = {{3220, 0}, {3226, 1}, {6658, 573}, {6664, -1}, {3221, -1}, {3214, -1}, {0, -1}, {65534, -1}};
    for (const row& r : rows) {
        const int16_t* v = headless_track_vector_from_legacy_offset(r.offset);
        if (r.entry < 0) {
            EXPECT_EQ(v, nullptr) << r.offset;
        } else {
            ASSERT_NE(v, nullptr) << r.offset;
            EXPECT_EQ(v[0], r.entry);
            EXPECT_EQ(v[2], 1000 + r.entry);
        }
    }
    // A catalogue with fewer legacy vectors answers null past its end.
    track_catalogue small = *track_catalogue_ptr;
    small.legacy_vector_count = 2;
    track_catalogue_ptr = &small;
    EXPECT_NE(headless_track_vector_from_legacy_offset(3226), nullptr);
    EXPECT_EQ(headless_track_vector_from_legacy_offset(3232), nullptr);
}

TEST_F(TrackTablesTest, PlanesAndWallsDecodeLittleEndian)
{
    std::vector<uint8_t> plan(2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT);
    for (size_t w = 0; w < plan.size() / 2; w++) le_write_u16(&plan[2 * w], static_cast<uint16_t>(w * 7 + 0x8000));
    std::vector<uint8_t> wall(2 * TRACK_WALL_COUNT);
    for (size_t w = 0; w < wall.size() / 2; w++) le_write_i16(&wall[2 * w], static_cast<int16_t>(-static_cast<int>(w)));
    planptr = nullptr;
    track_collision_resources_decode(plan.data(), wall.data());
    auto word = [](size_t w) { return static_cast<int16_t>(static_cast<uint16_t>(w * 7 + 0x8000)); };
    const track_plane& last = decoded_planes[TRACK_PLANE_COUNT - 1];
    const size_t base = TRACK_PLANE_WORDS * (TRACK_PLANE_COUNT - 1);
    EXPECT_EQ(last.plane_roll, word(base));
    EXPECT_EQ(last.origin_z, word(base + 4));
    EXPECT_EQ(last.normal_x, word(base + 5));
    EXPECT_EQ(last.rotation.m[0][1], word(base + 9));
    EXPECT_EQ(last.rotation.m[2][2], word(base + 16));
    EXPECT_EQ(decoded_walls[572], -572);
    EXPECT_EQ(planptr, decoded_planes);
    EXPECT_EQ(wallptr, decoded_walls);
}

TEST_F(TrackTablesTest, GridAndTrackDataLayout)
{
    EXPECT_EQ(track_column_centers[29], 29 * 1024 + 512);
    EXPECT_EQ(terraincenterpos[0], 512);
    EXPECT_EQ(track_row_centers[0], 30208);
    EXPECT_EQ(trackrows[0], 870);
    EXPECT_EQ(trackrows[29], 0);
    EXPECT_EQ(terrainrows[29], 870);
    // The replay image lies back to back: header, track map, inputs.
    EXPECT_EQ(track_element_map, replay_header_buffer + GAME_CONFIG_SIZE);
    EXPECT_EQ(track_terrain_map, track_element_map + 901);
    EXPECT_EQ(replay_input_buffer, replay_header_buffer + GAME_CONFIG_SIZE + TRACK_MAP_SIZE);
    EXPECT_EQ(roadside_sign_shape_indices + 48, trakdata_ptr + TRAKDATA_SIZE);
    // Word reads before or past a table see its neighbours in the block, and
    // nothing outside the block.
    trakdata_set_i16(track_alternate_route_links, 0, 0x1357);
    EXPECT_EQ(trakdata_get_i16(track_primary_route_links, 901), 0x1357);
    EXPECT_EQ(trakdata_get_i16(track_primary_route_links, -1), 0);
    EXPECT_EQ(trakdata_get_i16(roadside_sign_shape_indices, 24), 0);
}

TEST_F(TrackTablesTest, MapCellsByRowFromTheNorthAndOffTheGrid)
{
    // The element map keeps its rows from the south, the terrain map from the
    // north: the corners by raw offset, and bytes next to the grid's edges
    // that a reader without its bounds would reach.
    track_element_map[870] = 11;  // north-west
    track_element_map[899] = 12;  // north-east
    track_element_map[0] = 13;    // south-west
    track_element_map[29] = 14;   // south-east
    track_element_map[TRACK_SCENERY_BYTE] = 3;
    track_terrain_map[0] = 1;
    track_terrain_map[29] = 2;
    track_terrain_map[870] = 3;
    track_terrain_map[899] = 4;
    track_terrain_map[30] = 5;  // (0, 1), one past (29, 0)
    track_terrain_map[TRACK_CELLS] = 6;
    struct cell {
        const char* where;
        int column, row;
        uint8_t element, terrain;
    };
    const cell cells[] = {
        {"north-west corner", 0, 0, 11, 1},
        {"north-east corner", 29, 0, 12, 2},
        {"south-west corner", 0, 29, 13, 3},
        {"south-east corner", 29, 29, 14, 4},
        {"west of the grid", -1, 1, 0, 0},
        {"east of the grid", 30, 0, 0, 0},
        {"east of the grid, south row", 30, 29, 0, 0},
        {"north of the grid", 0, -1, 0, 0},
        {"south of the grid", 0, 30, 0, 0},
    };
    for (const cell& c : cells) {
        EXPECT_EQ(track_element_cell(c.column, c.row), c.element) << c.where;
        EXPECT_EQ(track_terrain_cell(c.column, c.row), c.terrain) << c.where;
        // The same cell by tile from the south.
        EXPECT_EQ(track_element_at(TRACK_GRID - 1 - c.row, c.column), c.element) << c.where;
        EXPECT_EQ(track_terrain_at(TRACK_GRID - 1 - c.row, c.column), c.terrain) << c.where;
    }
    track_element_map = nullptr;
    track_terrain_map = nullptr;
    EXPECT_EQ(track_element_cell(0, 0), 0) << "no track data block";
    EXPECT_EQ(track_terrain_cell(0, 0), 0) << "no track data block";
}

TEST_F(TrackTablesTest, RoutePointOfAPiece)
{
    // The ring with its straight at (12, 12) replaced by one with legacy
    // reversed vectors (entry i is (i, -i, 1000 + i); the piece names entry 10).
    kit_load_track(track_map_from_ascii({"r-7", "|.|", "S.~", "L-j"}, {}, 10, 10));
    ASSERT_EQ(track_setup(), 0);
    struct row { int16_t piece; int8_t k; uint16_t last; int16_t ax, az, bx, bz, my; uint16_t legacy; };
    const row rows[] = {
        // S at (10, 12), forward, orientation 0.
        {0, 0, 0, 10752 - 150, 17920 - 256, 10752 + 150, 17920 - 256, 0, 0},
        {0, 1, 1, 10752 - 150, 17920 + 256, 10752 + 150, 17920 + 256, 0, 0},
        // The east-west straight at (11, 10), orientation 256: (x, z) -> (z, -x).
        {3, 0, 0, 11776 - 256, 19968 + 150, 11776 - 256, 19968 - 150, 0, 0},
        // The straight at (12, 11) driven in reverse: edges swapped, points from the far end.
        {5, 0, 0, 12800 + 150, 18944 + 256, 12800 - 150, 18944 + 256, 0, 0},
        // In reverse with legacy vectors: entries 12 and 13 in order, not
        // swapped; the middle y (-12 - 13) >> 1 rounds down.
        {6, 0, 0, 12800 + 12, 17920 + 1012, 12800 + 13, 17920 + 1013, -13, 1},
        {6, 1, 1, 12800 + 10, 17920 + 1010, 12800 + 11, 17920 + 1011, -11, 1},
        // Points past the piece's table (k counted from a stale index) read
        // nothing beyond it: both edges sit on the reference point.
        {0, 5, 0, 10752, 17920, 10752, 17920, 0, 0},
        {0, -1, 0, 10752, 17920, 10752, 17920, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.piece << "/" << int(r.k));
        route_point p{};
        EXPECT_EQ(get_track_route_point(r.piece, &p, r.k, nullptr), r.last);
        EXPECT_EQ(p.edge_a[0], r.ax);
        EXPECT_EQ(p.edge_a[2], r.az);
        EXPECT_EQ(p.edge_b[0], r.bx);
        EXPECT_EQ(p.edge_b[2], r.bz);
        EXPECT_EQ(p.middle[0], (r.ax + r.bx) >> 1);
        EXPECT_EQ(p.middle[1], r.my);
        EXPECT_EQ(p.legacy_reversed, r.legacy);
    }
}

TEST_F(TrackTablesTest, RoutePointSpeedClassFromTheOpponentTable)
{
    kit_load_track(track_map_from_ascii({"r-7", "|.|", "S.|", "L-j"}, {}, 10, 10));
    ASSERT_EQ(track_setup(), 0);
    for (int i = 0; i < OPPONENT_SPEED_ENTRIES; i++) oppnentSped[i] = static_cast<uint8_t>(100 + i);
    // Piece 0 is the start piece; its connection adds 0 to the row's surface byte.
    track_object_info* info = trkObjectList_row(kit_piece::START_N);
    struct row { uint8_t surface; uint8_t speed_class; };
    const row rows[] = {{0, 100}, {15, 115}, {16, 0}, {255, 0}};
    for (const row& r : rows) {
        info->surface = r.surface;
        route_point p{};
        uint8_t speed_class = 77;
        get_track_route_point(0, &p, 0, &speed_class);
        EXPECT_EQ(speed_class, r.speed_class) << int(r.surface);
    }
}

namespace {
class CollisionResourcesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_track_environment();
        sdl3_batch_mode = 1;
    }
    void write_game(size_t plan_bytes, size_t wall_bytes)
    {
        std::vector<uint8_t> plan(plan_bytes, 0);
        if (plan_bytes >= 2) le_write_i16(plan.data(), -3);
        std::vector<uint8_t> wall(wall_bytes, 0);
        if (wall_bytes >= 2) le_write_i16(&wall[wall_bytes - 2], 77);
        write_file("game.res", build_resource_file({{"plan", plan}, {"wall", wall}}));
    }
};
}  // namespace

TEST_F(CollisionResourcesTest, LoadsPlanesAndWallsFromTheGameFile)
{
    write_game(2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT, 2 * TRACK_WALL_COUNT);
    load_track_collision_resources();
    EXPECT_EQ(decoded_planes[0].plane_roll, -3);
    EXPECT_EQ(decoded_walls[TRACK_WALL_COUNT - 1], 77);
}

TEST_F(CollisionResourcesTest, ShortEntriesAreAFileError)
{
    struct row { size_t plan, wall; };
    const row rows[] = {{2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT - 2, 2 * TRACK_WALL_COUNT},
                        {2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT, 2 * TRACK_WALL_COUNT - 1}};
    for (const row& r : rows) {
        write_game(r.plan, r.wall);
        EXPECT_EXIT(load_track_collision_resources(), ::testing::ExitedWithCode(1), "game.res FILE ERROR");
    }
}
