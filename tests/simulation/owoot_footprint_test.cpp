// SPDX-License-Identifier: GPL-2.0-or-later
// Wheel footprints from the wheel outlines and the car's pose, and a footprint
// against the road triangles of the pieces under it (tiles, fillers, terrain,
// heights, the margin of a wheel on a road surface).
#include "simulation/owoot_footprint.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/fresh_program.h"
#include "kit/owoot_kit.h"
#include "kit/track_kit.h"
#include "simulation/game_state.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_catalogue.h"

// Equality and printing for vector3 let EXPECT_EQ compare footprint points and show them on
// failure.
inline bool operator==(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline std::ostream& operator<<(std::ostream& os, const vector3& v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace {

class OwootFootprint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test restarts the program state and installs the wheel outlines that
        // owoot_wheel_footprint reads.
        kit_fresh_program();
        kit_owoot_install_wheels();
    }
};

} // namespace

TEST_F(OwootFootprint, RingsFromTheOutlinesAndThePose)
{
    // Wheel 0's outline: near centre (-46, 14, 62), half-axis ends (-46, 28, 62)
    // and (-46, 14, 76), far centre (-30, 14, 62).
    struct {
        const char* what;
        int32_t pos[3];
        int16_t yaw, steering, suspension;
        int16_t wheel;
        vector3 near0, near2, near4, near8, far0;
    } cases[] = {
        {"neutral", {64000, 0, 128000}, 0, 0, 0, 0,
         {954, 28, 2062}, {954, 23, 2071}, {954, 14, 2076}, {954, 0, 2062}, {970, 28, 2062}},
        {"suspension 640 sinks the rings by 10", {64000, 0, 128000}, 0, 0, 640, 0,
         {954, 18, 2062}, {954, 13, 2071}, {954, 4, 2076}, {954, -10, 2062}, {970, 18, 2062}},
        {"suspension -63 is no travel", {64000, 0, 128000}, 0, 0, -63, 0,
         {954, 28, 2062}, {954, 23, 2071}, {954, 14, 2076}, {954, 0, 2062}, {970, 28, 2062}},
        {"suspension -64 lifts by 1", {64000, 0, 128000}, 0, 0, -64, 0,
         {954, 29, 2062}, {954, 24, 2071}, {954, 15, 2076}, {954, 1, 2062}, {970, 29, 2062}},
        {"position -65 / 64 shifts right by 6 (-2)", {-65, 64, 0}, 0, 0, 0, 0,
         {-48, 29, 62}, {-48, 24, 71}, {-48, 15, 76}, {-48, 1, 62}, {-32, 29, 62}},
        {"yaw 512 turns the outline half round", {0, 0, 0}, 512, 0, 0, 0,
         {46, 28, -62}, {46, 23, -71}, {46, 14, -76}, {46, 0, -62}, {30, 28, -62}},
        {"steering 512 on a front wheel: the pivot formula", {0, 0, 0}, 0, 512, 0, 0,
         {-38, 28, 70}, {-47, 23, 70}, {-52, 14, 70}, {-38, 0, 70}, {-38, 28, 54}},
        {"steering 1 (angle 0) on a front wheel: each vertex through the pivot", {0, 0, 0}, 0, 1, 0, 0,
         {-30, 28, 62}, {-30, 23, 53}, {-30, 14, 48}, {-30, 0, 62}, {-46, 28, 62}},
        {"steering leaves a rear wheel alone", {0, 0, 0}, 0, 512, 0, 3,
         {-46, 28, -58}, {-46, 23, -49}, {-46, 14, -44}, {-46, 0, -58}, {-30, 28, -58}},
    };
    for (const auto& c : cases) {
        // The car is zero-initialised so that only the fields a case sets affect the footprint.
        car_state car{};
        car.pos_x = c.pos[0];
        car.pos_y = c.pos[1];
        car.pos_z = c.pos[2];
        car.yaw = c.yaw;
        car.steering = c.steering;
        car.suspension[c.wheel] = c.suspension;
        vector3 p[32];
        // A footprint is 32 points: the near ring in 0..15 and the far ring in 16..31.
        ASSERT_EQ(owoot_wheel_footprint(&car, c.wheel, p), 32) << c.what;
        EXPECT_EQ(p[0], c.near0) << c.what;
        EXPECT_EQ(p[2], c.near2) << c.what;
        EXPECT_EQ(p[4], c.near4) << c.what;
        EXPECT_EQ(p[8], c.near8) << c.what;
        EXPECT_EQ(p[16], c.far0) << c.what;
    }
}

TEST_F(OwootFootprint, OnlyFourWheels)
{
    car_state car{};
    vector3 p[32]{};
    // Only wheels 0 to 3 give a footprint; out-of-range indices return a count of 0.
    EXPECT_EQ(owoot_wheel_footprint(&car, 4, p), 0);
    EXPECT_EQ(owoot_wheel_footprint(&car, -1, p), 0);
    owoot_footprints all;
    // Building the full set fills one count per wheel, and each of the four is 32 for this car.
    owoot_build_footprints(&car, &all);
    for (uint16_t n : all.counts) EXPECT_EQ(n, 32);
}

namespace {

// Two rings of 16 points: a wheel of radius 14 whose discs stand at x and x +
// 16 (world units), centre height y, at z.
std::vector<vector3> wheel_at(int32_t x, int32_t y, int32_t z)
{
    std::vector<vector3> p(32);
    // Cosines in 16 steps of a turn, scaled by 16384; index (k + 12) % 16 shifts by three quarters
    // of a turn, giving the sine.
    const int16_t c16[16] = {16384, 15137, 11585, 6270, 0, -6270, -11585, -15137, -16384, -15137, -11585, -6270, 0, 6270, 11585, 15137};
    // Point 0 is the top of a ring (y + 14), point 4 reaches z + 14 and point 8 is the bottom; the
    // far ring repeats this 16 further along x. Offsets are truncated, so 14 * 6270 / 16384 gives
    // 5.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 16; ++k)
            p[16 * side + k] = vector3{static_cast<int16_t>(x + 16 * side), static_cast<int16_t>(y + 14 * c16[k] / 16384),
                                       static_cast<int16_t>(z + 14 * c16[(k + 12) % 16] / 16384)};
    return p;
}

class OwootRoad : public OwootFootprint {
protected:
    void SetUp() override
    {
        // The base SetUp runs first; the road test then needs the track environment on top of the
        // wheel outlines.
        OwootFootprint::SetUp();
        kit_track_environment();
        map_.assign(TRACK_MAP_SIZE, 0);
        kit_set_piece(kit_piece::STRAIGHT_NS, 1, 0);
        kit_set_piece(kit_piece::STRAIGHT_EW, 1, 256);
        kit_set_piece(14, 1, 0);
        for (int code = 182; code <= 197; ++code) kit_set_piece(static_cast<uint8_t>(code), 1, 0);
        kit_set_piece(kit_piece::BIG_CORNER, 3, 0, 0, 3);
        // The corner model uses only the first quad of the big corner, two triangles.
        const std::vector<owoot_road_triangle> corner(owoot_large_corner_first_quad, owoot_large_corner_first_quad + 2);
        std::vector<owoot_road_triangle> overpass = kit_rectangle(120, 514, 450);
        for (const auto& t : kit_rectangle(519, 120, 0)) overpass.push_back(t);
        // Surface triangles by physics id: 18 is a deck 450 up; 22 is that deck plus a road at
        // ground level running across it; 36 is a ramp from 0 at z -514 up to 450 at z 514.
        kit_owoot_install_surface({
            {1, std::vector<owoot_road_triangle>(owoot_straight_triangles, owoot_straight_triangles + 2)},
            {3, corner},
            {18, kit_rectangle(120, 514, 450)},
            {22, overpass},
            {36, {owoot_road_triangle{{{-120, 0, -514}, {-120, 450, 514}, {120, 450, 514}}},
                  owoot_road_triangle{{{120, 450, 514}, {120, 0, -514}, {-120, 0, -514}}}}},
        });
    }
    // Places an element and a terrain code at (column, row); row 0 is north.
    void put(int column, int row, uint8_t code, uint8_t terrain = 0)
    {
        // Every call writes one cell and reloads the whole map, so cells placed earlier stay part
        // of the track.
        track_map_element(map_, column, row) = code;
        track_map_terrain(map_, column, row) = terrain;
        kit_load_track(map_);
    }
    static int16_t overlaps(const std::vector<vector3>& w, int16_t on_road = 0)
    {
        // Uses 16 points per ring, the first ring of a wheel_at footprint.
        return track_road_overlaps_wheel(w.data(), 16, on_road);
    }
    std::vector<uint8_t> map_;
};

} // namespace

TEST_F(OwootRoad, AWheelOnTheStraightAndBesideIt)
{
    put(10, 20, kit_piece::STRAIGHT_NS);
    const int32_t x = kit_tile_x(10), z = kit_tile_z(20);
    // The rings at x - 40 and x - 24 reach from x - 54 to x - 10, inside the road's 120
    // half-width.
    EXPECT_EQ(overlaps(wheel_at(x - 40, 14, z)), 1);
    EXPECT_EQ(overlaps(wheel_at(x + 200, 14, z)), 0);
    EXPECT_EQ(overlaps(wheel_at(x + 104, 14, z)), 1);  // the far disc on the road's edge
    EXPECT_EQ(overlaps(wheel_at(x - 40, -24, z), 1), 1);  // 10 below, on a road surface
    EXPECT_EQ(overlaps(wheel_at(x - 40, -24, z), 0), 0);
    // The same piece turned: the road runs east-west.
    put(10, 20, kit_piece::STRAIGHT_EW);
    // Turned east-west, the road runs 519 along x, so x + 200 is on it, while z + 200 is outside
    // its 120 half-width in z.
    EXPECT_EQ(overlaps(wheel_at(x + 200, 14, z)), 1);
    EXPECT_EQ(overlaps(wheel_at(x - 8, 14, z + 200)), 0);
}

TEST_F(OwootRoad, RingCountsOutsideThreeToSixteen)
{
    put(10, 20, kit_piece::STRAIGHT_NS);
    const std::vector<vector3> w = wheel_at(kit_tile_x(10) - 40, 14, kit_tile_z(20));
    // The test name gives the accepted ring sizes as 3 to 16; 2 and 17 return 0 even for a wheel
    // on the road.
    EXPECT_EQ(track_road_overlaps_wheel(w.data(), 2, 0), 0);
    EXPECT_EQ(track_road_overlaps_wheel(w.data(), 17, 0), 0);
    EXPECT_EQ(track_road_overlaps_wheel(w.data(), 16, 0), 1);
}

TEST_F(OwootRoad, NeighbouringTilesWithinEightUnits)
{
    // An east-west straight in column 11 reaches 7 units into column 10.
    put(11, 20, kit_piece::STRAIGHT_EW);
    // The west edge of column 11; the road's 519 half-length is 7 more than the tile's 512, so it
    // reaches edge - 7.
    const int32_t edge = 1024 * 11;
    EXPECT_EQ(overlaps(wheel_at(edge - 20, 14, kit_tile_z(20))), 1);  // the far disc at edge - 4
    EXPECT_EQ(overlaps(wheel_at(edge - 26, 14, kit_tile_z(20))), 0);  // 3 short of the road's end
}

TEST_F(OwootRoad, DecksAndTheRoadBelowThem)
{
    struct {
        const char* what;
        uint8_t physics;
        int32_t y;
        int16_t on_road;
        int16_t expected;
    } cases[] = {
        {"on the deck", 18, 464, 1, 1},
        {"under the deck, more than 12 below", 18, 422, 1, 0},
        {"on the ground under a plain deck", 18, 14, 1, 0},
        {"on the road under the overpass", 22, 14, 1, 1},
        {"on the overpass", 22, 464, 1, 1},
    };
    for (const auto& c : cases) {
        // The physics id changes for every case, and put then reloads the track so the new id
        // takes effect.
        kit_set_piece(kit_piece::STRAIGHT_NS, c.physics, 0);
        put(10, 20, kit_piece::STRAIGHT_NS);
        EXPECT_EQ(overlaps(wheel_at(kit_tile_x(10) - 40, c.y, kit_tile_z(20)), c.on_road), c.expected) << c.what;
    }
}

TEST_F(OwootRoad, HillAndSlopeTerrain)
{
    const int32_t x = kit_tile_x(10) - 40, z = kit_tile_z(20);
    // At terrain 6 the road sits 450 up, so only a wheel at 464 (450 + 14) touches it.
    put(10, 20, kit_piece::STRAIGHT_NS, 6);  // hill: the road lies 450 up
    EXPECT_EQ(overlaps(wheel_at(x, 464, z)), 1);
    EXPECT_EQ(overlaps(wheel_at(x, 14, z)), 0);
    // At the tile centre the ramp is about 225 high, so the ring bottom at 226 is on it and the
    // top at 194 is below it.
    put(10, 20, kit_piece::STRAIGHT_NS, 7);  // slope: the hill-road straight, model 36
    EXPECT_EQ(overlaps(wheel_at(x, 240, z)), 1);
    EXPECT_EQ(overlaps(wheel_at(x, 180, z)), 0);
    put(10, 20, kit_piece::BIG_CORNER, 7);  // no hill-road variant: no road
    EXPECT_EQ(overlaps(wheel_at(x, 14, z)), 0);
}

TEST_F(OwootRoad, FillerTilesNameTheirMainPiece)
{
    // A two-by-two corner: main tile at (10, 20), fillers east, south, south-east.
    put(10, 20, kit_piece::BIG_CORNER);
    put(11, 20, kit_piece::FILLER_W);
    put(10, 21, kit_piece::FILLER_N);
    put(11, 21, kit_piece::FILLER_NW);
    // Reference point: the corner shared by the four tiles; the quad spans x
    // 371..632, z -1026..-741 from it, in the south-east tile.
    const int32_t rx = 1024 * 11, rz = 1024 * (29 - 20);
    EXPECT_EQ(overlaps(wheel_at(rx + 480, 14, rz - 900)), 1);
    EXPECT_EQ(overlaps(wheel_at(rx + 100, 14, rz - 900)), 0);
    // A filler whose main tile would lie off the map is no piece.
    put(0, 5, kit_piece::FILLER_W);
    // A west filler at column 0 would name a main tile in column -1.
    EXPECT_EQ(overlaps(wheel_at(300, 14, kit_tile_z(5))), 0);
}

TEST_F(OwootRoad, PiecesWithoutARoadModel)
{
    put(10, 20, kit_piece::STRAIGHT_NS);
    const std::vector<vector3> w = wheel_at(kit_tile_x(10) - 40, 14, kit_tile_z(20));
    struct {
        const char* what;
        uint8_t physics;
    } cases[] = {{"physics id 36", 36}, {"physics id 64 (an object)", 64}, {"a negative physics id", 255}, {"model 13 (no triangles)", 13}};
    for (const auto& c : cases) {
        kit_set_piece(kit_piece::STRAIGHT_NS, c.physics, 0);
        EXPECT_EQ(overlaps(w), 0) << c.what;
    }
    kit_set_piece(kit_piece::STRAIGHT_NS, 1, 0);
    // The model table with no triangle array gives no road, even for a model that has a count.
    const owoot_road_surface no_triangles{owoot_road_models, OWOOT_ROAD_MODEL_COUNT, nullptr, 0};
    owoot_road_surface_ptr = &no_triangles;  // the models without triangles
    EXPECT_EQ(overlaps(w), 0);
    kit_owoot_install_surface({{1, std::vector<owoot_road_triangle>(owoot_straight_triangles, owoot_straight_triangles + 2)}});
    EXPECT_EQ(overlaps(w), 1);
    // With no track catalogue, no piece under the wheel is found.
    track_catalogue_ptr = nullptr;
    EXPECT_EQ(overlaps(w), 0);
}

TEST(OwootRoadModels, TheTableAndTheQuotedRows)
{
    kit_fresh_program();
    uint32_t next = 0;
    // The models are stored back to back: each one's first triangle equals the sum of the counts
    // before it, and together they use the whole triangle table.
    for (int m = 0; m < OWOOT_ROAD_MODEL_COUNT; ++m) {
        EXPECT_EQ(owoot_road_models[m].first, next) << m;
        next += owoot_road_models[m].count;
    }
    EXPECT_EQ(next, static_cast<uint32_t>(OWOOT_ROAD_TRIANGLE_COUNT));
    const struct {
        int model;
        uint16_t first, count;
    } rows[] = {{0, 0, 2}, {3, 10, 18}, {13, 208, 0}, {15, 208, 0}, {16, 208, 4}, {22, 258, 4}, {27, 324, 48}, {35, 544, 28}, {36, 572, 2}};
    for (const auto& r : rows) {
        EXPECT_EQ(owoot_road_models[r.model].first, r.first) << r.model;
        EXPECT_EQ(owoot_road_models[r.model].count, r.count) << r.model;
    }
    const int16_t straight[2][9] = {{-120, 0, -519, -120, 0, 519, 120, 0, 519}, {120, 0, 519, 120, 0, -519, -120, 0, -519}};
    const int16_t corner[2][9] = {{632, 0, -1026, 392, 0, -1026, 371, 0, -782}, {371, 0, -782, 608, 0, -741, 632, 0, -1026}};
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(owoot_straight_triangles[t].v[v], (vector3{straight[t][3 * v], straight[t][3 * v + 1], straight[t][3 * v + 2]}));
            EXPECT_EQ(owoot_large_corner_first_quad[t].v[v], (vector3{corner[t][3 * v], corner[t][3 * v + 1], corner[t][3 * v + 2]}));
        }
    }
    // The built-in table holds the quoted rows where they belong.
    uint16_t count = 99;
    const owoot_road_triangle* built_straight = owoot_road_model_triangles(0, &count);
    ASSERT_NE(built_straight, nullptr);
    EXPECT_EQ(count, 2);
    const owoot_road_triangle* built_corner = owoot_road_model_triangles(3, &count);
    ASSERT_NE(built_corner, nullptr);
    EXPECT_EQ(count, 18);
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(built_straight[t].v[v], owoot_straight_triangles[t].v[v]);
            EXPECT_EQ(built_corner[t].v[v], owoot_large_corner_first_quad[t].v[v]);
        }
    }
    // A run that leaves the installed triangles is no model.
    const owoot_road_surface short_table{owoot_road_models, OWOOT_ROAD_MODEL_COUNT, owoot_road_surface_builtin.triangles, 573};
    owoot_road_surface_ptr = &short_table;
    count = 99;
    EXPECT_EQ(owoot_road_model_triangles(36, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(owoot_road_model_triangles(35, &count), nullptr);
}
