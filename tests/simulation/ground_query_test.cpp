// SPDX-License-Identifier: GPL-2.0-or-later
// Ground queries on small synthetic tracks: terrain, pieces, plane numbering,
// reference points, walls, the surface and sweep helpers, the wall crossing
// and the slalom-block slab test.
#include "simulation/ground_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "simulation/game_state.h"
#include "simulation/track_tables.h"
#include "kit/fresh_program.h"
#include "kit/track_kit.h"

namespace {

// Free codes of the synthetic catalogue used for the pieces below.
constexpr uint8_t CODE_A = 100;
constexpr uint8_t CODE_B = 101;

// Physics ids given to kit_set_piece; the id picks which ground handler, if any, the query runs
// for the piece.
constexpr uint8_t PHYS_ELEVATED = 18;
constexpr uint8_t PHYS_BANKED_ROAD = 25;
constexpr uint8_t PHYS_SLALOM = 34;
constexpr uint8_t PHYS_NO_OBJECT = 64;
constexpr uint8_t PHYS_OFFICE = 68;

// Tiles are 1024 units wide, so tile 5 has its centre at 5632.
int16_t centre(int tile) { return static_cast<int16_t>(1024 * tile + 512); }
// Bit 8 of x xor z, the 0 or 1 the tests expect on top of the ground height. For example x 5888
// and z 5632 differ in bit 8 and give 1.
uint8_t parity(int x, int z) { return static_cast<uint8_t>(((x ^ z) >> 8) & 1); }

class GroundQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        // Every cell starts with element 0 and terrain 0 until put changes it.
        map_.assign(TRACK_MAP_SIZE, 0);
        // The queries select planes as offsets from planptr, so tests compare current_planptr with
        // planptr + planindex.
        wallptr = decoded_walls;
        planptr = decoded_planes;
        state.race_mode = 1;
    }
    // Places an element and a terrain code at (column, z tile t).
    void put(int column, int t, uint8_t code, uint8_t terrain = 0)
    {
        // A z tile t is stored in map row 29 - t. The whole map is reloaded after each change so
        // that the next query sees it.
        track_map_element(map_, column, 29 - t) = code;
        track_map_terrain(map_, column, 29 - t) = terrain;
        kit_load_track(map_);
    }
    static void query(int x, int y, int z) { query(x, y, z, x, y, z); }
    // Coordinates are truncated to int16_t. build_track_object then sets the shared globals
    // (planindex, surface, terrain height, element centre, wall) that the tests read.
    static void query(int x, int y, int z, int px, int py, int pz)
    {
        const vector3 p{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
        const vector3 q{static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(pz)};
        build_track_object(&p, &q);
    }
    std::vector<uint8_t> map_;
};

// Compares two captured states field by field, so a helper that alters any listed global and fails
// to restore it shows up. Fields not listed here are not checked.
bool same_state(const track_collision_state& a, const track_collision_state& b)
{
    return a.planindex == b.planindex && a.plane == b.plane && a.wallindex == b.wallindex &&
           a.wallHeight == b.wallHeight && a.elRdWallRelated == b.elRdWallRelated &&
           a.current_surf_type == b.current_surf_type &&
           a.track_wall_collision_enabled == b.track_wall_collision_enabled && a.terrainHeight == b.terrainHeight &&
           a.elem_xCenter == b.elem_xCenter && a.elem_zCenter == b.elem_zCenter && a.wallStartX == b.wallStartX &&
           a.wallStartZ == b.wallStartZ && a.wallOrientation == b.wallOrientation;
}

TEST_F(GroundQuery, OffTheMapIsFlatGrassWithParityHeight)
{
    // Terrain 6 would raise the corner tile to 450, so an off-map point that wrongly read this
    // tile would not give the 0 or 1 expected.
    put(0, 0, CODE_A, 6);
    kit_set_piece(CODE_A, PHYS_NO_OBJECT, 0);
    const struct {
        int x, z;
    } points[] = {{-1, 0}, {-1, 300}, {0, -1}, {500, 30720}, {256, 30720}, {30720, 0}, {-32768, -32768}};
    // An x or z of -1 or 30720 (30 tiles of 1024) lies one unit past an edge. These points must
    // give plane 0, surface 4, no wall, and height equal to the parity bit alone.
    for (const auto& p : points) {
        query(p.x, 1000, p.z);
        EXPECT_EQ(planindex, 0) << p.x << "," << p.z;
        EXPECT_EQ(current_planptr, planptr);
        EXPECT_EQ(current_surf_type, 4);
        EXPECT_EQ(terrainHeight, parity(p.x, p.z)) << p.x << "," << p.z;
        EXPECT_EQ(wallindex, -1);
        EXPECT_EQ(track_wall_collision_enabled, 1);
    }
}

TEST_F(GroundQuery, TerrainWithoutAPiece)
{
    const int16_t cx = centre(5), cz = centre(5);
    const struct {
        uint8_t terrain;
        int dx, dz;
        uint8_t surface;
        int16_t height;
    } cases[] = {
        {0, 0, 0, 4, 0},          {0, 256, 0, 4, 1},        {6, 0, 0, 4, 450},   {6, 256, 0, 4, 451},
        {1, 256, 0, 5, 2},        {2, 100, 100, 4, 0},      {2, -100, -100, 5, 2}, {2, 0, 0, 4, 0},
        {5, -100, 100, 5, 2},     {5, 100, -100, 4, 1},     {19, 0, 0, 4, 0},
    };
    // With no piece only the terrain matters. Terrain 6 lifts the ground to 450 plus parity, and
    // terrains 2 and 5 give different surface and height at opposite diagonal offsets in one tile,
    // so both sides are probed.
    for (const auto& c : cases) {
        put(5, 5, 0, c.terrain);
        query(cx + c.dx, 0, cz + c.dz);
        EXPECT_EQ(current_surf_type, c.surface) << "terrain " << int(c.terrain) << " at " << c.dx << "," << c.dz;
        EXPECT_EQ(terrainHeight, c.height) << "terrain " << int(c.terrain) << " at " << c.dx << "," << c.dz;
        EXPECT_EQ(planindex, 0);
        EXPECT_EQ(elem_xCenter, cx);
        EXPECT_EQ(elem_zCenter, cz);
    }
}

TEST_F(GroundQuery, HandlerPlaneTimesFourPlusOrientationQuarter)
{
    // The banked road lies along the element's z axis; the world offset that
    // reaches it depends on the orientation.
    const struct {
        int16_t orientation;
        int on_dx, on_dz;
        int16_t plane;
    } cases[] = {{0, 0, 500, 24}, {256, 500, 0, 27}, {512, 0, -500, 26}, {768, -500, 0, 25}};
    const int16_t cx = centre(7), cz = centre(8);
    put(7, 8, CODE_A);
    for (const auto& c : cases) {
        kit_set_piece(CODE_A, PHYS_BANKED_ROAD, c.orientation, 1);
        query(cx + c.on_dx, 0, cz + c.on_dz);
        EXPECT_EQ(planindex, c.plane) << "orientation " << c.orientation;
        EXPECT_EQ(current_planptr, planptr + c.plane);
        EXPECT_EQ(current_surf_type, 2);
        EXPECT_EQ(terrainHeight, 2);
        // Across the road direction the point is off the banked road.
        query(cx + c.on_dz, 0, cz + c.on_dx);
        EXPECT_EQ(planindex, 0) << "orientation " << c.orientation;
        EXPECT_EQ(current_surf_type, 4);
    }
}

TEST_F(GroundQuery, SurfaceTypeFromTheSurfaceByte)
{
    const struct {
        uint8_t byte;
        uint8_t surface;
    } cases[] = {{0, 1}, {2, 3}, {126, 127}, {127, 1}, {200, 1}, {255, 1}};
    put(3, 3, CODE_A);
    // The surface type is the byte plus one while the byte is below 127. From 127 up to 255 the
    // type is 1 rather than a larger or wrapped value.
    for (const auto& c : cases) {
        kit_set_piece(CODE_A, PHYS_BANKED_ROAD, 0, c.byte);
        query(centre(3), 0, centre(3));
        EXPECT_EQ(current_surf_type, c.surface) << "byte " << int(c.byte);
    }
}

TEST_F(GroundQuery, PiecesWithoutAHandlerKeepTheResetState)
{
    // These ids run no handler, so the query keeps the same plane 0, surface 4, no wall and wall
    // collision on that an off-map point gets.
    for (uint8_t id : {PHYS_NO_OBJECT, uint8_t{71}, uint8_t{74}, uint8_t{75}, uint8_t{255}}) {
        kit_set_piece(CODE_A, id, 0, 1);
        put(3, 3, CODE_A);
        query(centre(3), 0, centre(3));
        EXPECT_EQ(planindex, 0) << int(id);
        EXPECT_EQ(current_surf_type, 4) << int(id);
        EXPECT_EQ(wallindex, -1) << int(id);
        EXPECT_EQ(track_wall_collision_enabled, 1) << int(id);
    }
}

TEST_F(GroundQuery, SlopeTerrainPlanes)
{
    const int16_t cx = centre(9), cz = centre(9);
    const struct {
        uint8_t terrain;
        int dx, dz;
        int16_t plane;
        int16_t height;
    } cases[] = {
        {7, 0, 0, 12, 0},        {8, 0, 0, 13, 0},       {9, 0, 0, 14, 0},       {10, 0, 0, 15, 0},
        {11, -100, 100, 16, 0},  {11, 100, -100, 0, 0},  {11, 0, 0, 0, 0},       {13, 100, -100, 18, 0},
        {15, 100, -100, 20, 0},  {15, -100, 100, 0, 450}, {15, 0, 0, 0, 450},    {15, 256, 0, 20, 0},
        {16, -100, -100, 0, 450}, {16, 100, 100, 21, 0},
    };
    // Where a slope applies, the plane is the terrain code plus 5 (7 gives 12, 16 gives 21).
    // Terrains 11, 15 and 16 cover only one diagonal half here, and on the other half 15 and 16
    // report the 450 high ground while 11 stays at 0.
    for (const auto& c : cases) {
        put(9, 9, 0, c.terrain);
        query(cx + c.dx, 0, cz + c.dz);
        // Every expected height also carries the parity bit of the point queried.
        const int16_t want = static_cast<int16_t>(c.height + parity(cx + c.dx, cz + c.dz));
        EXPECT_EQ(planindex, c.plane) << "terrain " << int(c.terrain) << " at " << c.dx << "," << c.dz;
        EXPECT_EQ(terrainHeight, want) << "terrain " << int(c.terrain) << " at " << c.dx << "," << c.dz;
    }
}

TEST_F(GroundQuery, HillRoadPieceOnASlopeUsesTheSlopeOrientation)
{
    // Terrain 9 turns the straight (code 4) into hill-road code 184 and turns
    // planes by its own orientation (512).
    kit_set_piece(184, PHYS_BANKED_ROAD, 0, 1);
    put(9, 9, 4, 9);
    query(centre(9), 0, centre(9));
    // Banked road's 24 plus 2 for the slope's orientation 512.
    EXPECT_EQ(planindex, 6 * 4 + 2);
    // A piece that has no hill-road variant becomes code 0 there.
    kit_set_piece(0, PHYS_NO_OBJECT, 0);
    kit_set_piece(CODE_A, PHYS_BANKED_ROAD, 0, 1);
    put(9, 9, CODE_A, 9);
    query(centre(9), 0, centre(9));
    // Code 0 is set to run no handler, so what remains is the slope's own plane, terrain 9 plus 5.
    EXPECT_EQ(planindex, 14);
}

TEST_F(GroundQuery, HandlerHeightIsAboveTheTerrainBase)
{
    kit_set_piece(CODE_A, PHYS_ELEVATED, 0, 0);
    put(4, 4, CODE_A, 6);
    // Over terrain 6 with base 450, y 841 is 391 above the base and selects deck plane 8 with wall
    // collision off. One unit lower, y 840 is 390 above and does not.
    query(centre(4), 841, centre(4));
    EXPECT_EQ(planindex, 8);
    EXPECT_EQ(track_wall_collision_enabled, 0);
    EXPECT_EQ(terrainHeight, 452);
    query(centre(4), 840, centre(4));
    EXPECT_EQ(planindex, 0);
    EXPECT_EQ(track_wall_collision_enabled, 1);
}

TEST_F(GroundQuery, TwoTilePiecesShareOneReferencePoint)
{
    using namespace kit_piece;
    // Big corner with its main tile at column 10, z tile 20 (north-west).
    put(10, 20, BIG_CORNER);
    put(11, 20, FILLER_W);
    put(10, 19, FILLER_N);
    put(11, 19, FILLER_NW);
    // With no handler only the reference point is under test. The flags let the main tile span two
    // rows and two columns.
    kit_set_piece(BIG_CORNER, PHYS_NO_OBJECT, 0, 0, TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS);
    const struct {
        int column, t;
    } tiles[] = {{10, 20}, {11, 20}, {10, 19}, {11, 19}};
    for (const auto& tile : tiles) {
        query(centre(tile.column), 0, centre(tile.t));
        // All four tiles share one reference point, the corner where they meet: x 11264 lies
        // between columns 10 and 11 and z 20480 between z tiles 19 and 20.
        EXPECT_EQ(elem_xCenter, 11 * 1024) << tile.column << "," << tile.t;
        EXPECT_EQ(elem_zCenter, 20 * 1024) << tile.column << "," << tile.t;
    }
    // Two rows only: the column keeps its tile centre.
    kit_set_piece(BIG_CORNER, PHYS_NO_OBJECT, 0, 0, TRACK_PIECE_TWO_ROWS);
    query(centre(11), 0, centre(19));
    EXPECT_EQ(elem_xCenter, centre(11));
    EXPECT_EQ(elem_zCenter, 20 * 1024);
}

// Banked road fills the rest of the map, so a filler that read its main
// piece from beyond an edge would find one.
TEST_F(GroundQuery, FillersPointingOffTheMapStandForNoPiece)
{
    kit_set_piece(CODE_A, PHYS_BANKED_ROAD, 0, 1);
    const struct {
        int column, t;
        uint8_t filler;
    } cases[] = {{5, 29, kit_piece::FILLER_N}, {5, 29, kit_piece::FILLER_NW}, {0, 5, kit_piece::FILLER_W},
                 {0, 5, kit_piece::FILLER_NW}, {0, 29, kit_piece::FILLER_NW}, {0, 29, kit_piece::FILLER_W},
                 {0, 29, kit_piece::FILLER_N}};
    for (const auto& c : cases) {
        // Writing map_ directly before put reloads it puts banked road in every cell, so any
        // neighbour a filler might resolve to has a handler that would select a plane.
        for (int column = 0; column < TRACK_GRID; ++column)
            for (int row = 0; row < TRACK_GRID; ++row) track_map_element(map_, column, row) = CODE_A;
        put(c.column, c.t, c.filler);
        query(centre(c.column), 0, centre(c.t));
        // The filler resolves to nothing, so the query falls back to the reset state and its own
        // tile centre.
        EXPECT_EQ(planindex, 0);
        EXPECT_EQ(current_surf_type, 4);
        EXPECT_EQ(elem_xCenter, centre(c.column));
        EXPECT_EQ(elem_zCenter, centre(c.t));
    }
}

TEST_F(GroundQuery, SelectedWallTurnsIntoTheWorld)
{
    // Office turned by 256: the element's x axis runs along the world's -z.
    kit_set_piece(CODE_A, PHYS_OFFICE, 256);
    put(10, 10, CODE_A);
    // Each wall takes three words at 3 * index. Turned by 256, the second and third words 30 and
    // 40 land at world offsets z -30 and x +40 from the centre, and the first word 100 comes out
    // as orientation 156, which is 256 - 100.
    decoded_walls[3 * 176] = 100;
    decoded_walls[3 * 176 + 1] = 30;
    decoded_walls[3 * 176 + 2] = 40;
    const int16_t cx = centre(10), cz = centre(10);
    // The pair of points just south of the centre selects wall 176 of the turned office.
    query(cx, 0, cz - 150, cx, 0, cz - 250);
    EXPECT_EQ(wallindex, 176);
    EXPECT_EQ(wallHeight, 550);
    EXPECT_EQ(wallOrientation, 156);
    EXPECT_EQ(wallStartX, cx + 40);
    EXPECT_EQ(wallStartZ, cz - 30);
}

// Elevated road deck at column 10, z tile 10.
class GroundQueryDeck : public GroundQuery {
protected:
    void SetUp() override
    {
        GroundQuery::SetUp();
        kit_set_piece(CODE_A, PHYS_ELEVATED, 0, 0);
        put(10, 10, CODE_A);
        // Each test starts with the deck plane 8 already selected by this query at y 400.
        query(cx, 400, cz);
    }
    const int16_t cx = centre(10), cz = centre(10);
};

TEST_F(GroundQueryDeck, SurfaceContainsPointOnlyOnTheSameRaisedPlane)
{
    ASSERT_EQ(planindex, 8);
    const struct {
        int x, y, z;
        int16_t want;
    } cases[] = {
        {cx, 400, cz + 100, 1},  {cx + 119, 500, cz - 400, 1}, {cx, 390, cz, 0},
        {cx + 200, 400, cz, 0},  {cx + 1024, 400, cz, 0},      {-5, 400, cz, 0},
    };
    // Only points on the selected deck count. Y 390 is below it, x +200 is past its width, +1024
    // is the next tile, and x -5 is off the map. Each check must leave the selected state
    // unchanged.
    for (const auto& c : cases) {
        track_collision_state before, after;
        track_collision_capture(&before);
        const vector3 p{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.z)};
        EXPECT_EQ(track_surface_contains_point(&p), c.want) << c.x - cx << "," << c.y << "," << c.z - cz;
        track_collision_capture(&after);
        EXPECT_TRUE(same_state(before, after));
    }
}

// Sweep callback: the result depends on the plane selected at call time.
struct sweep_script {
    int16_t deck_hit, deck_fraction, ground_hit, ground_fraction;
};
// A global, because the callback is a plain function pointer and cannot capture the case being
// run.
sweep_script script;
int16_t scripted_test(const vector3*, const vector3*, int16_t* out)
{
    // Plane 8 means the sweep is trying the deck; any other selected plane counts as the ground. A
    // miss returns 0 without writing out.
    const bool deck = planindex == 8;
    if ((deck ? script.deck_hit : script.ground_hit) == 0) return 0;
    *out = deck ? script.deck_fraction : script.ground_fraction;
    return 1;
}

TEST_F(GroundQueryDeck, SweepTakesTheSmallerFractionOfBothPlanes)
{
    const struct {
        sweep_script s;
        int16_t result, fraction;
    } cases[] = {
        {{1, 100, 1, 50}, 1, 50}, {{1, 30, 1, 70}, 1, 30}, {{1, 100, 0, 0}, 1, 100},
        {{0, 0, 1, 70}, 1, 70},   {{0, 0, 0, 0}, 0, -7},
    };
    // The segment climbs from ground level 300 east of the centre onto the deck, so the sweep has
    // the deck plane and a ground plane to try in turn.
    const vector3 from{static_cast<int16_t>(cx + 300), 0, cz};
    const vector3 to{cx, 400, cz};
    for (const auto& c : cases) {
        script = c.s;
        track_collision_state before, after;
        track_collision_capture(&before);
        // -7 marks out as untouched. With no hit the sweep returns 0 and leaves it, one hit gives
        // that fraction, and two give the smaller, so 100 and 50 give 50.
        int16_t out = -7;
        EXPECT_EQ(sweep_track_surface_candidates(&from, &to, scripted_test, &out), c.result);
        EXPECT_EQ(out, c.fraction);
        track_collision_capture(&after);
        EXPECT_TRUE(same_state(before, after));
    }
}

// Office at column 10, z tile 10, orientation 0; its east face is wall 176,
// a line along z through element x = 200.
class GroundQueryWall : public GroundQuery {
protected:
    void SetUp() override
    {
        GroundQuery::SetUp();
        kit_set_piece(CODE_A, PHYS_OFFICE, 0);
        put(10, 10, CODE_A);
        decoded_walls[3 * 176] = 0;
        decoded_walls[3 * 176 + 1] = 200;
        decoded_walls[3 * 176 + 2] = -200;
    }
    const int16_t cx = centre(10), cz = centre(10);
};

TEST_F(GroundQueryWall, SegmentCrossesTheSelectedWallWithinItsHeightSpan)
{
    const struct {
        int ax, bx, y;
        int16_t want;
    } cases[] = {
        {250, 150, 100, 1}, {250, 150, 549, 1}, {250, 150, 550, 0},   {250, 150, -999, 1},
        {250, 150, -1000, 0}, {250, 200, 100, 0}, {210, 205, 100, 0},
    };
    // The wall spans heights -999 to 549, and -1000 and 550 themselves miss. A segment that ends
    // exactly on x 200, or stops at 205 short of it, does not cross.
    for (const auto& c : cases) {
        const vector3 a{static_cast<int16_t>(cx + c.ax), static_cast<int16_t>(c.y), cz};
        const vector3 b{static_cast<int16_t>(cx + c.bx), static_cast<int16_t>(c.y), cz};
        build_track_object(&b, &a);
        // The query at b selects wall 176 only when b is at or west of element x 200. Cases where
        // b stays east are run with no wall selected.
        ASSERT_EQ(wallindex, c.bx <= 200 ? 176 : -1);
        track_collision_state before, after;
        track_collision_capture(&before);
        EXPECT_EQ(selected_wall_intersects_segment(&a, &b), c.want) << c.ax << "->" << c.bx << " at " << c.y;
        track_collision_capture(&after);
        EXPECT_TRUE(same_state(before, after));
    }
}

TEST_F(GroundQueryWall, WallTestQueriesBothEndsAndRestoresTheState)
{
    const struct {
        int ax, bx;
        int16_t want;
    } cases[] = {{250, 150, 1}, {150, 250, 1}, {150, 100, 0}, {300, 250, 0}};
    const vector3 elsewhere{centre(3), 0, centre(3)};
    for (const auto& c : cases) {
        // The last query is on another tile, so the test has to find the office wall from the
        // segment's ends by itself. It crosses in either direction, and afterwards the state of
        // the other tile's query must be back.
        build_track_object(&elsewhere, &elsewhere);
        track_collision_state before, after;
        track_collision_capture(&before);
        const vector3 a{static_cast<int16_t>(cx + c.ax), 100, cz};
        const vector3 b{static_cast<int16_t>(cx + c.bx), 100, cz};
        EXPECT_EQ(track_wall_intersects_segment(&a, &b), c.want) << c.ax << "->" << c.bx;
        track_collision_capture(&after);
        EXPECT_TRUE(same_state(before, after));
    }
}

// Slalom at column 12, z tile 12: block 0 spans x 23..97, y 0..44,
// z -271..-241 around the tile centre at orientation 0.
class GroundQuerySlalom : public GroundQuery {
protected:
    void SetUp() override
    {
        GroundQuery::SetUp();
        kit_set_piece(CODE_B, PHYS_SLALOM, 0);
        put(12, 12, CODE_B);
    }
    // X and z are offsets from the tile centre while y is absolute. The fraction pointer is passed
    // through unchanged.
    int16_t contact(int ax, int ay, int az, int bx, int by, int bz, int16_t* fraction)
    {
        const vector3 a{static_cast<int16_t>(cx + ax), static_cast<int16_t>(ay), static_cast<int16_t>(cz + az)};
        const vector3 b{static_cast<int16_t>(cx + bx), static_cast<int16_t>(by), static_cast<int16_t>(cz + bz)};
        return track_solid_obstacle_contact(&a, &b, fraction);
    }
    const int16_t cx = centre(12), cz = centre(12);
};

TEST_F(GroundQuerySlalom, EntryFractionOfTheFirstBlockEntered)
{
    const struct {
        const char* name;
        int16_t orientation;
        uint8_t terrain;
        int ax, ay, az, bx, by, bz;
        int16_t want, fraction;
    } cases[] = {
        {"enters_along_x", 0, 0, -100, 10, -256, 60, 10, -256, 1, 12595},
        {"starts_inside", 0, 0, 50, 10, -256, 200, 10, -256, 1, 0},
        {"passes_above", 0, 0, -100, 45, -256, 60, 45, -256, 0, -7},
        {"on_the_top_face", 0, 0, -100, 44, -256, 60, 44, -256, 0, -7},
        {"hill_raises_blocks", 0, 6, -100, 10, -256, 60, 10, -256, 0, -7},
        {"hill_block_height", 0, 6, -100, 460, -256, 60, 460, -256, 1, 12595},
        {"through_both_blocks", 0, 0, 60, 10, -300, -60, 10, 300, 1, 791},
        {"through_both_reversed", 0, 0, -60, 10, 300, 60, 10, -300, 1, 791},
        {"turned_piece", 256, 0, -300, 10, -50, -200, 10, -50, 1, 4751},
        {"turned_piece_misses_unturned_block", 256, 0, -100, 10, -256, 60, 10, -256, 0, -7},
        {"falls_onto_block", 0, 0, 50, 100, -256, 50, 0, -256, 1, 9175},
        {"vertical_on_boundary", 0, 0, 23, 100, -256, 23, 0, -256, 0, -7},
    };
    // Fractions are of the segment on a 16384 scale, truncated. Entering x 23 from -100 toward 60
    // is 123 / 160 of the way, 16384 * 123 / 160 = 12595, and falling from y 100 to the top at 44
    // gives 16384 * 56 / 100 = 9175. Terrain 6 lifts the blocks by 450, and touching a face counts
    // as no contact.
    for (const auto& c : cases) {
        kit_set_piece(CODE_B, PHYS_SLALOM, c.orientation);
        put(12, 12, CODE_B, c.terrain);
        int16_t fraction = -7;
        EXPECT_EQ(contact(c.ax, c.ay, c.az, c.bx, c.by, c.bz, &fraction), c.want) << c.name;
        EXPECT_EQ(fraction, c.fraction) << c.name;
    }
}

TEST_F(GroundQuerySlalom, SegmentsOffTheMapOrOnOtherPiecesTouchNothing)
{
    const vector3 neg_a{100, 10, -500}, neg_b{30000, 10, -20};
    int16_t fraction = -7;
    // Z stays below 0 along the whole segment, so it never enters the map.
    EXPECT_EQ(track_solid_obstacle_contact(&neg_a, &neg_b, &fraction), 0);
    // A long segment over the whole map still finds the block.
    const vector3 long_a{-30000, 10, static_cast<int16_t>(cz - 256)};
    const vector3 long_b{32767, 10, static_cast<int16_t>(cz - 256)};
    // The fraction pointer is null here, and the test still expects the hit to be reported.
    EXPECT_EQ(track_solid_obstacle_contact(&long_a, &long_b, nullptr), 1);
    // Only slalom pieces have blocks.
    kit_set_piece(CODE_B, PHYS_OFFICE, 0);
    EXPECT_EQ(contact(-100, 10, -256, 60, 10, -256, &fraction), 0);
}

TEST_F(GroundQuerySlalom, WallTestFallsBackToTheBlocks)
{
    const vector3 a{static_cast<int16_t>(cx - 100), 10, static_cast<int16_t>(cz - 256)};
    const vector3 b{static_cast<int16_t>(cx + 60), 10, static_cast<int16_t>(cz - 256)};
    // The slalom piece has no wall selected, yet this segment through block 0 counts as a wall
    // crossing.
    EXPECT_EQ(track_wall_intersects_segment(&a, &b), 1);
}

TEST(ClipSolidAxis, ExactFractionSlabTest)
{
    const struct {
        const char* name;
        int32_t a, b, lo, hi;
        solid_clip before;
        int16_t want;
        solid_clip after;
    } cases[] = {
        {"still_inside", 50, 50, 0, 100, {0, 1, 1, 1}, 1, {0, 1, 1, 1}},
        {"still_on_boundary", 0, 0, 0, 100, {0, 1, 1, 1}, 0, {0, 1, 1, 1}},
        {"ends_before", -100, -10, 0, 100, {0, 1, 1, 1}, 0, {0, 1, 1, 1}},
        {"ends_on_face", -100, 0, 0, 100, {0, 1, 1, 1}, 0, {0, 1, 1, 1}},
        {"starts_on_far_face", 100, 200, 0, 100, {0, 1, 1, 1}, 0, {0, 1, 1, 1}},
        {"crosses", -50, 150, 0, 100, {0, 1, 1, 1}, 1, {50, 200, 150, 200}},
        {"crosses_backwards", 150, -50, 0, 100, {0, 1, 1, 1}, 1, {50, 200, 150, 200}},
        {"later_entry_kept", -50, 150, 0, 100, {100, 200, 1, 1}, 1, {100, 200, 150, 200}},
        {"disjoint_spans", -50, 150, 0, 100, {160, 200, 1, 1}, 0, {160, 200, 150, 200}},
    };
    // solid_clip keeps entry and exit as fractions entry_num / entry_den and exit_num / exit_den,
    // starting at 0/1 and 1/1. Crossing 0..100 from -50 to 150 gives entry 50/200 and exit
    // 150/200, and an axis only ever raises the entry or lowers the exit.
    for (const auto& c : cases) {
        solid_clip clip = c.before;
        // The result is 0 once the entry passes the exit, as 160/200 against 150/200 in the
        // disjoint case, though the exit is already tightened by then. A segment that only touches
        // a face, or lies on a boundary, also gives 0.
        EXPECT_EQ(clip_solid_axis(c.a, c.b, c.lo, c.hi, &clip), c.want) << c.name;
        EXPECT_EQ(clip.entry_num, c.after.entry_num) << c.name;
        EXPECT_EQ(clip.entry_den, c.after.entry_den) << c.name;
        EXPECT_EQ(clip.exit_num, c.after.exit_num) << c.name;
        EXPECT_EQ(clip.exit_den, c.after.exit_den) << c.name;
    }
}

}  // namespace
