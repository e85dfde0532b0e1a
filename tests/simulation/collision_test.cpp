// SPDX-License-Identifier: GPL-2.0-or-later
// Collision tests: the "--lc" switch, damping and depth interpolation under
// both rules, sweep positions, obstacle points of track elements, box tests,
// the car-against-car response, the suspension and the motion-step helpers.
#include <gtest/gtest.h>

#include <vector>

#include "kit/fresh_program.h"
#include "kit/track_kit.h"
#include "simulation/collision.h"
#include "simulation/game_state.h"
#include "simulation/ground_query.h"
#include "simulation/track_planes.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_tables.h"

namespace {

// Non-zero picks the legacy collision rule and 0 the exact one; the tables below expect legacy
// results under 1 and exact results under 0.
void set_rule(int16_t legacy) { legacy_collision_enabled = legacy; }

}  // namespace

// The rows show the rules of the switch: with no switch the flag is 1, "--lc:off" in any case
// gives 0, the last "--lc" switch wins, "--lcb:on" and "--lc:offx" are not read as the switch, a
// bare "--lc" changes nothing, and the first argument is passed over even when it looks like a
// switch.
TEST(CollisionRule, SwitchFromTheCommandLine)
{
    struct switch_case {
        std::vector<const char*> args;
        int16_t expected;
    };
    const switch_case cases[] = {
        {{"moltavex"}, 1},
        {{"moltavex", "--lc:off"}, 0},
        {{"moltavex", "--LC:OFF"}, 0},
        {{"moltavex", "--lc:off", "--lc:on"}, 1},
        {{"moltavex", "--lc:on", "--lc:off", "--lcb:on"}, 0},
        {{"moltavex", "--lc:offx"}, 1},
        {{"moltavex", "--lc"}, 1},
        {{"--lc:off"}, 1},
    };
    for (const switch_case& c : cases) {
        // Seeding 7 shows that the call writes the flag on every run, including the default 1,
        // instead of keeping what was there.
        legacy_collision_enabled = 7;
        // The function takes char**, so the literals are cast; argc comes from the vector's size
        // and argv from its data.
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        configure_legacy_collision(static_cast<int>(argv.size()), argv.data());
        // The last argument identifies the failing row, since each row differs in its final
        // switch.
        EXPECT_EQ(legacy_collision_enabled, c.expected) << c.args.back();
    }
}

// Under the legacy rule the three sweeps report no hit even for a 1000-unit move (64000 in 1/64
// units), leave the fraction untouched, and the body crossing test answers 1.
TEST(CollisionRule, LegacyRuleAnswersWithoutTesting)
{
    set_rule(1);
    const int32_t p[3] = {0, 0, 0}, q[3] = {64000, 64000, 64000};
    const vector3 a{0, 0, 0}, b{100, 100, 100};
    // Preset so a write by any sweep would show in the check after them.
    int16_t f = 123;
    EXPECT_EQ(sweep_track_underside(&a, &b, &f), 0);
    EXPECT_EQ(sweep_track_solid_obstacle(p, q, &f), 0);
    EXPECT_EQ(sweep_track_wall_span(p, q, q, p, &f), 0);
    EXPECT_EQ(f, 123);
    EXPECT_EQ(body_plane_crossing_is_collision(&a, &b), 1);
}

// The rows fit both rules as 15/16 of the angle: the legacy rule shifts the 16-bit product right
// by 4, flooring (-17 * 15 = -255 gives -16), while the exact rule divides the full product by 16
// toward zero (-255 / 16 gives -15). For 32767 the legacy product 491505 wraps to 32753, and 32753
// >> 4 is 2047.
TEST(CollisionRule, DampingByRule)
{
    struct damp_case {
        // The input angle and the result expected under each rule.
        int16_t angle, legacy, exact;
    };
    const damp_case cases[] = {
        {0, 0, 0},
        {1, 0, 0},
        {-1, -1, 0},     // the legacy shift floors
        {-15, -15, -14},  // so every angle from -15 to -1 stays as it is
        {-16, -15, -15},
        {-17, -16, -15},
        {160, 150, 150},
        // 32767 * 15 wraps in 16 bits under the legacy rule.
        {32767, 2047, 30719},
        {-32768, -2048, -30720},
    };
    // Each row runs under both rules on the same angle, so every case pins the two rules side by
    // side.
    for (const damp_case& c : cases) {
        set_rule(1);
        EXPECT_EQ(damp_collision_angle(c.angle), c.legacy) << c.angle;
        set_rule(0);
        EXPECT_EQ(damp_collision_angle(c.angle), c.exact) << c.angle;
    }
}

// The result is the point at depth z on the line from b to a: in the first row z 5 is a quarter of
// the way from b's z 0 to a's z 20, giving (25, 10, 5). In the last row the exact midpoint is (0,
// 0, 1), while under the legacy rule the x difference of 60000 wraps to -5536 and its half added
// to -30000 gives -32768.
TEST(CollisionRule, InterpolationAtDepthByRule)
{
    struct interp_case {
        vector3 a, b;
        int16_t z;
        vector3 legacy, exact;
    };
    const interp_case cases[] = {
        // A forward span: both rules agree.
        {{100, 40, 20}, {0, 0, 0}, 5, {25, 10, 5}, {25, 10, 5}},
        // A backward span: the legacy helper halves it as unsigned, the exact
        // rule keeps the sign.
        {{100, 50, -10}, {0, 0, 10}, 0, {100, 50, 0}, {50, 25, 0}},
        // No depth span at all: both give b.
        {{100, 50, 7}, {3, 4, 7}, 7, {3, 4, 7}, {3, 4, 7}},
        // Differences beyond 16 bits wrap under the legacy rule only.
        {{30000, -30000, 2}, {-30000, 30000, 0}, 1, {-32768, -32768, 1}, {0, 0, 1}},
    };
    for (const interp_case& c : cases) {
        // Every row is checked under the legacy rule first and then the exact one.
        for (int16_t rule : {1, 0}) {
            set_rule(rule);
            // Preset to -1 so a component left unwritten fails the check.
            vector3 out{-1, -1, -1};
            interpolate_collision_at_z(&c.a, &c.b, &out, c.z);
            const vector3& want = rule != 0 ? c.legacy : c.exact;
            EXPECT_EQ(out.x, want.x) << "rule " << rule << " z " << c.z;
            EXPECT_EQ(out.y, want.y) << "rule " << rule << " z " << c.z;
            EXPECT_EQ(out.z, want.z) << "rule " << rule << " z " << c.z;
        }
    }
}

// The fraction runs from 0 (start) to 0x4000 (full step); start and end are in 1/64 units and the
// result in world units. In the first row half of a 6400 step is 3200, and 3200 / 64 gives 50. In
// the last row the 32-bit start 1920000 becomes 30000 and adds 640 / 64 = 10.
TEST(CollisionSweep, PositionAlongTheTick)
{
    struct sweep_case {
        int32_t from[3], to[3];
        // Fraction of the tick, where 0x4000 stands for the whole step.
        int16_t fraction;
        vector3 expected;
    };
    const sweep_case cases[] = {
        {{0, 0, 0}, {6400, -6400, 64}, 0x2000, {50, -50, 0}},
        {{640, 640, 640}, {6400, -6400, 64}, 0, {10, 10, 10}},
        {{0, 0, 0}, {6400, -6400, 64}, 0x4000, {100, -100, 1}},
        // The shift to world units rounds toward minus infinity.
        {{0, 0, 0}, {-64, -1, -127}, 0x2000, {-1, 0, -1}},
        // The step is cut to 16 bits: 1000 units of travel wrap.
        {{0, 0, 0}, {64000, 0, 0}, 0x4000, {-24, 0, 0}},
        // Positions far from 0 keep their 32-bit base.
        {{1920000, 0, 0}, {1920640, 0, 0}, 0x4000, {30010, 0, 0}},
    };
    for (const sweep_case& c : cases) {
        vector3 out{};
        sweep_position(&out, c.from, c.to, c.fraction);
        EXPECT_EQ(out.x, c.expected.x) << c.fraction;
        EXPECT_EQ(out.y, c.expected.y) << c.fraction;
        EXPECT_EQ(out.z, c.expected.z) << c.fraction;
    }
}

// ---------------------------------------------------------------------------
// Obstacle points.

namespace {

// Every case rewrites this code's object row, so one map code serves all physics ids.
constexpr uint8_t PIECE = 60;       // a one-tile piece whose physics id varies
constexpr uint8_t BIG = kit_piece::BIG_CORNER;  // two rows, two columns

// Each case starts from a fresh program and track environment, an all-empty map and a zeroed
// object row for PIECE.
class ObstaclePointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        // Code 0 marks an empty tile; the "empty tile" check below expects no points there.
        map.assign(TRACK_MAP_SIZE, 0);
        // Reset so fields set by one test do not reach the next.
        track_object_info* row = trkObjectList_row(PIECE);
        *row = track_object_info{};
    }

    // Orientation turns the point table; the rows below use 256, 512 and 768 as quarter, half and
    // three-quarter turns.
    void piece(uint8_t physics_id, int16_t orientation, uint8_t size_flags = 0, uint8_t code = PIECE)
    {
        track_object_info* row = trkObjectList_row(code);
        row->physics_id = physics_id;
        row->orientation = orientation;
        row->size_flags = size_flags;
    }

    // The map is loaded again on each call, so map and terrain edits made between calls take
    // effect.
    std::vector<vector3> points(int16_t column, int16_t row)
    {
        kit_load_track(map);
        vector3 out[TRACK_COLLISION_POINTS_MAX];
        const int16_t n = get_track_collision_points(column, row, out);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, TRACK_COLLISION_POINTS_MAX);
        // A negative count is clamped to 0 so the vector is never built with a negative length.
        return std::vector<vector3>(out, out + (n < 0 ? 0 : n));
    }

    std::vector<uint8_t> map;
};

// The size is asserted first so the loop never indexes past the points returned.
void expect_points(const std::vector<vector3>& got, const std::vector<vector3>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << what << " point " << i;
        EXPECT_EQ(got[i].y, want[i].y) << what << " point " << i;
        EXPECT_EQ(got[i].z, want[i].z) << what << " point " << i;
    }
}

}  // namespace

// Tile centres follow x = column * 1024 + 512 and z = (29 - row) * 1024 + 512: column 3 gives 3584
// and row 10 gives 19 * 1024 + 512 = 19968. Ids 11 and 74 give the centre whatever the turn; ids
// 0, 19 and 75 give no points.
TEST_F(ObstaclePointsTest, TablesTurnWithThePiece)
{
    // Tile (3, 10): centre x 3584, centre z 19968.
    constexpr int16_t cx = 3584, cz = 19968;
    struct table_case {
        uint8_t physics_id;
        int16_t orientation;
        std::vector<vector3> expected;
    };
    const table_case cases[] = {
        {11, 0, {{cx, 0, cz}}},
        {74, 512, {{cx, 0, cz}}},
        {34, 0, {{cx + 23, 0, cz - 255}, {cx + 97, 0, cz - 255}, {cx - 97, 0, cz + 255}, {cx - 23, 0, cz + 255}}},
        {35, 256, {{cx - 512, 0, cz + 60}, {cx + 512, 0, cz - 60}}},
        {35, 512, {{cx + 60, 0, cz + 512}, {cx - 60, 0, cz - 512}}},
        {35, 768, {{cx + 512, 0, cz - 60}, {cx - 512, 0, cz + 60}}},
        {33, 0, {{cx + 392, 0, cz}, {cx + 632, 0, cz}}},
        {32, 0, {{cx - 392, 0, cz}, {cx - 632, 0, cz}}},
        {18, 0, {{cx - 120, 0, cz - 281}, {cx - 120, 0, cz - 231}, {cx - 120, 0, cz + 281}, {cx - 120, 0, cz + 231},
                 {cx + 120, 0, cz - 281}, {cx + 120, 0, cz - 231}, {cx + 120, 0, cz + 281}, {cx + 120, 0, cz + 231}}},
        {0, 0, {}},
        {19, 0, {}},
        {75, 0, {}},
    };
    for (const table_case& c : cases) {
        piece(c.physics_id, c.orientation);
        // The same tile and object row serve every row of the table; points() reloads the map each
        // time.
        track_map_element(map, 3, 10) = PIECE;
        expect_points(points(3, 10), c.expected, "physics id");
    }
}

// Terrain 6 lifts the point to 450, terrain 7 leaves it at 0, and a tile holding code 0 gives an
// empty list.
TEST_F(ObstaclePointsTest, HillRaisesThePointsAndEmptyTilesHaveNone)
{
    piece(11, 0);
    track_map_element(map, 3, 10) = PIECE;
    track_map_terrain(map, 3, 10) = 6;
    expect_points(points(3, 10), {{3584, 450, 19968}}, "hill");
    track_map_terrain(map, 3, 10) = 7;
    expect_points(points(3, 10), {{3584, 0, 19968}}, "slope");
    expect_points(points(4, 10), {}, "empty tile");
}

TEST_F(ObstaclePointsTest, FillersOfATwoByTwoPiece)
{
    // A corkscrew on the two-by-two piece at columns 5..6, rows 10..11: its
    // reference point is x 6144 (west edge of column 6), z 19456 (south edge
    // of row 10). Fillers in the row below take a reference two rows further
    // south.
    piece(33, 0, TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS, BIG);
    // Each filler tile must resolve to the main piece at (5, 10), so all four tiles share its
    // points: x 6144 is 6 * 1024 and z 19456 is (29 - 10) * 1024.
    track_map_element(map, 5, 10) = BIG;
    track_map_element(map, 6, 10) = kit_piece::FILLER_W;
    track_map_element(map, 5, 11) = kit_piece::FILLER_N;
    track_map_element(map, 6, 11) = kit_piece::FILLER_NW;
    const std::vector<vector3> on_piece = {{6144 + 392, 0, 19456}, {6144 + 632, 0, 19456}};
    const std::vector<vector3> south = {{6144 + 392, 0, 19456 - 2048}, {6144 + 632, 0, 19456 - 2048}};
    expect_points(points(5, 10), on_piece, "main tile");
    expect_points(points(6, 10), on_piece, "east filler");
    expect_points(points(5, 11), south, "south-west filler");
    expect_points(points(6, 11), south, "south-east filler");
}

// The expected points are the slalom table placed around x 5632, z 30208, the centre of tile (5,
// 0).
TEST_F(ObstaclePointsTest, EdgesReadTheWordsBesideTheTables)
{
    // A filler in row 0 finds its piece through the word before the row
    // table; a filler in row 29 and a piece in column 29 take their reference
    // from the words behind the position tables.
    piece(34, 0, 0);
    track_map_element(map, 5, 0) = kit_piece::FILLER_N;
    track_map_element(map, 5, 12) = PIECE;
    // The word names row 12, where column 5 holds the piece, so the row-0 filler finds it.
    replay_overflow_acknowledged_word = trackrows[12];
    expect_points(points(5, 0), {{5632 + 23, 0, 30208 - 255}, {5632 + 97, 0, 30208 - 255},
                                 {5632 - 97, 0, 30208 + 255}, {5632 - 23, 0, 30208 + 255}},
                  "row 0 through the word");
    // Row 13 is empty in column 5, so the filler resolves to nothing.
    replay_overflow_acknowledged_word = trackrows[13];
    expect_points(points(5, 0), {}, "row 0, the word names an empty tile");

    piece(11, 0, TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS, BIG);
    track_map_element(map, 29, 28) = BIG;
    track_map_element(map, 29, 29) = kit_piece::FILLER_N;
    // Both values are placed in words read behind the position tables; the expected points take x
    // from 4321 and, for the row-29 filler, z from 777. Row 28's z of 1024 is (29 - 28) * 1024.
    legacy_closed_hihat_offset = 777;
    elapsed_time2 = 4321;
    expect_points(points(29, 28), {{4321, 0, 1024}}, "column 29");
    expect_points(points(29, 29), {{4321, 0, 777}}, "row 29 filler");
}

// Every tile holds a piece, so a zero count can only come from the bounds check; the rows cover
// each side and the 16-bit extremes.
TEST_F(ObstaclePointsTest, OutsideTheGridHasNoPoints)
{
    piece(11, 0);
    for (int c = 0; c < 30; ++c)
        for (int r = 0; r < 30; ++r) track_map_element(map, c, r) = PIECE;
    kit_load_track(map);
    const int16_t cells[][2] = {{-1, 0}, {0, -1}, {30, 0}, {0, 30}, {-32768, 5}, {5, 32767}};
    for (const auto& cell : cells) {
        vector3 out[TRACK_COLLISION_POINTS_MAX];
        EXPECT_EQ(get_track_collision_points(cell[0], cell[1], out), 0) << cell[0] << "," << cell[1];
    }
}

// ---------------------------------------------------------------------------
// Boxes.

namespace {

// The corner test below shows 20 as the half-width along x and 40 as the half-length along z for
// an unturned car.
const collision_box car_box = {20, 50, 40, 60};

// A car box whose bounding radius is small against its corners.
const collision_box tight_box = {20, 50, 40, 10};

// One overlap query: a car box and pose against another pose and box, with the expected 0 or 1.
struct overlap_case {
    const char* what;
    const collision_box* car_box;
    collision_pose car, other;
    const collision_box* other_box;
    int16_t expected;
};

}  // namespace

// The car sits at (1000, 0, 1000); 256 turns it a quarter. The obstacle at x + 25 lies past the
// half-width 20, while z + 38 lies within the half-length 40. Two tight boxes 20 apart on x touch
// at their radius, but 15 apart on both axes (about 21.2) they do not. Two cars 70 apart nose to
// tail overlap, since 40 + 40 = 80, while 45 apart side by side they do not, since 20 + 20 = 40.
TEST(CollisionBoxes, OverlapOfACarWithObstaclesAndCars)
{
    const collision_pose at_origin = {1000, 0, 1000, 0, 0, 0};
    const overlap_case cases[] = {
        {"obstacle at the car's centre", &car_box, at_origin, {1000, 0, 1000, 0, 0, 0}, &track_auxiliary_obstacle_bounds, 1},
        {"obstacle beside the box", &car_box, at_origin, {1025, 0, 1000, 0, 0, 0}, &track_auxiliary_obstacle_bounds, 0},
        {"obstacle ahead within the box", &car_box, at_origin, {1000, 0, 1038, 0, 0, 0}, &track_auxiliary_obstacle_bounds, 1},
        {"turned car reaches sideways", &car_box, {1000, 0, 1000, 0, 0, 256}, {1038, 0, 1000, 0, 0, 0},
         &track_auxiliary_obstacle_bounds, 1},
        {"turned car is narrow ahead", &car_box, {1000, 0, 1000, 0, 0, 256}, {1000, 0, 1038, 0, 0, 0},
         &track_auxiliary_obstacle_bounds, 0},
        // The box reaches from its base downward: an obstacle 30 below the
        // car counts, one 30 above does not.
        {"obstacle below the base", &car_box, at_origin, {1000, -30, 1000, 0, 0, 0}, &track_auxiliary_obstacle_bounds, 1},
        {"obstacle above the base", &car_box, at_origin, {1000, 30, 1000, 0, 0, 0}, &track_auxiliary_obstacle_bounds, 0},
        // Inside the square pre-test on both axes, outside the radius.
        {"corners overlap beyond the radius", &tight_box, at_origin, {1015, 0, 1015, 0, 0, 0}, &tight_box, 0},
        {"corners overlap at the radius", &tight_box, at_origin, {1020, 0, 1000, 0, 0, 0}, &tight_box, 1},
        {"cars nose to tail", &car_box, at_origin, {1000, 0, 1070, 0, 0, 0}, &car_box, 1},
        {"cars side by side apart", &car_box, at_origin, {1045, 0, 1000, 0, 0, 0}, &car_box, 0},
        {"pole at the corner", &car_box, at_origin, {1024, 0, 1044, 0, 0, 0}, &start_finish_pole_bounds, 1},
        {"sign far above", &car_box, at_origin, {1000, 200, 1000, 0, 0, 0}, &breakable_object_bounds, 0},
    };
    // The case name tags each failure because the rows share most of their values.
    for (const overlap_case& c : cases) {
        EXPECT_EQ(car_collision_boxes_overlap(c.car_box, &c.car, c.other_box, &c.other), c.expected) << c.what;
    }
}

// For an unturned car the order is (-x, +z), (+x, +z), (+x, -z), (-x, -z) around the pose, and
// every corner takes the pose's y.
TEST(CollisionBoxes, CornersInTheirOrder)
{
    const collision_box box = {20, 50, 40, 60};
    vector3 corners[4];
    const collision_pose straight = {100, 7, 200, 0, 0, 0};
    build_collision_corners(&box, &straight, corners);
    const vector3 want[4] = {{80, 7, 240}, {120, 7, 240}, {120, 7, 160}, {80, 7, 160}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, want[i].x) << i;
        EXPECT_EQ(corners[i].y, want[i].y) << i;
        EXPECT_EQ(corners[i].z, want[i].z) << i;
    }
    // A half turn swaps front and back, left and right.
    const collision_pose turned = {100, 7, 200, 0, 0, 512};
    // A half turn is 512, so corner 0 moves to where corner 2 was.
    build_collision_corners(&box, &turned, corners);
    EXPECT_EQ(corners[0].x, 120);
    EXPECT_EQ(corners[0].z, 160);
    EXPECT_EQ(corners[2].x, 80);
    EXPECT_EQ(corners[2].z, 240);
}

// ---------------------------------------------------------------------------
// Car against car.

TEST(CarCollision, SpeedReductionWrapsInSixteenBits)
{
    // Speeds are given in whole units and placed in the high byte of the 16-bit speed.
    struct speed_case {
        uint8_t speed_a;
        int16_t yaw_a;
        uint8_t speed_b;
        int16_t yaw_b;
        // Fills car a's low byte so the last-but-one row shows it survives the subtraction.
        uint16_t low_byte;  // added to car a's speed
        uint16_t expected_speed;
        int16_t expected_result;
    };
    // Shown reductions are 192 per unit of relative speed with 10 as the least (5 gives 1920, 42
    // gives 8064); the result is 1 only for relative speeds above 30. Opposite yaws (512 apart)
    // add the speeds (40 + 2 = 42). A reduction above the speed leaves 0, as 58752 against 7680
    // shows.
    const speed_case cases[] = {
        // Relative speed 5: the reduction uses 10 (1920).
        {100, 0, 105, 0, 0, 25600 - 1920, 0},
        // 42: 8064.
        {40, 0, 2, 512, 0, 10240 - 8064, 1},
        // 30 is not above 30.
        {200, 0, 170, 0, 0, 51200 - 5760, 0},
        // 50: the 16-bit product wraps, the reduction is 58752 and stops the car.
        {30, 0, 20, 512, 0, 0, 1},
        {230, 0, 180, 0, 255, 58880 + 255 - 58752, 1},
        // 100: it wraps back to 2816.
        {60, 0, 40, 512, 0, 15360 - 2816, 1},
    };
    for (const speed_case& c : cases) {
        car_state a{}, b{};
        a.speed = static_cast<uint16_t>((c.speed_a << 8) | c.low_byte);
        a.yaw = c.yaw_a;
        b.speed = static_cast<uint16_t>(c.speed_b << 8);
        b.yaw = c.yaw_b;
        // Car b's speed is kept to check that only car a is slowed.
        const uint16_t b_speed = b.speed;
        EXPECT_EQ(resolve_car_collision_speeds(&a, &b), c.expected_result) << int(c.speed_a) << "/" << int(c.speed_b);
        EXPECT_EQ(a.speed, c.expected_speed) << int(c.speed_a) << "/" << int(c.speed_b);
        // Both drive speeds end equal to their speeds, and both cars are marked as collided.
        EXPECT_EQ(a.drive_speed, a.speed);
        EXPECT_EQ(b.speed, b_speed);
        EXPECT_EQ(b.drive_speed, b_speed);
        EXPECT_EQ(a.collided, 1);
        EXPECT_EQ(b.collided, 1);
    }
}

// Car a gets b's yaw minus a's, folded once into a turn of 1024: 1000 - 10 = 990 becomes -34. Car
// b gets the negation, except that a difference of 512 is given to both as 512.
TEST(CarCollision, HeadingDifferenceFoldedOnce)
{
    struct yaw_case {
        int16_t yaw_a, yaw_b, collision_a, collision_b;
    };
    const yaw_case cases[] = {
        {0, 512, 512, 512},
        {512, 0, 512, 512},
        {10, 1000, -34, 34},
        {1000, 10, 34, -34},
        {100, 611, 511, -511},
        {100, 612, 512, 512},
        {300, 300, 0, 0},
    };
    for (const yaw_case& c : cases) {
        car_state a{}, b{};
        a.yaw = c.yaw_a;
        b.yaw = c.yaw_b;
        resolve_car_collision_speeds(&a, &b);
        EXPECT_EQ(a.collision_yaw, c.collision_a) << c.yaw_a << " vs " << c.yaw_b;
        EXPECT_EQ(b.collision_yaw, c.collision_b) << c.yaw_a << " vs " << c.yaw_b;
    }
}

// ---------------------------------------------------------------------------
// Suspension.

TEST(Suspension, CompressExtendAndRelax)
{
    // s is the wheel's suspension, rest its rest target and push the input; the second half holds
    // the return value and the three fields afterwards.
    struct suspension_case {
        const char* what;
        int16_t s, rest, push;
        int16_t result, new_s, new_rest, new_push;
    };
    // The rows show the limits: one compressing call moves at most 192, compression stops at 384
    // and extension at -384; relaxation moves at most 128 (-200 to -72). A positive push clears
    // wheel_push, other pushes keep 7, and with no push the rest target moves 4 toward 0 (10 to 6,
    // 3 to 0) first.
    const suspension_case cases[] = {
        {"compress, step capped at 192", 0, 0, 300, 0, 192, 0, 0},
        {"compress to the limit", 300, 0, 300, 300, 384, 0, 0},
        {"compress a little", -10, 0, 5, -10, -5, 0, 0},
        {"extend freely", -100, 0, -100, -100, -200, 0, 7},
        {"extend to exactly -287", 0, 0, -287, 0, -287, 0, 7},
        {"extend softened", 0, 0, -300, -75, -225, 0, 7},
        {"extend to the floor", -200, 0, -300, -316, -384, 0, 7},
        {"pull weaker than the suspension relaxes", 200, 0, -100, 328, 72, 0, 7},
        {"relax down toward rest", 50, 0, 0, 100, 0, 0, 7},
        {"relax up toward rest", -200, 0, 0, -200, -72, 0, 7},
        {"at rest", 0, 0, 0, 0, 0, 0, 7},
        {"rest target decays first", 0, 10, 0, 0, 6, 6, 7},
        {"rest target stops at 0", 0, 3, 0, 0, 0, 0, 7},
        {"negative rest decays", 0, -10, 0, 6, -6, -6, 7},
    };
    for (const suspension_case& c : cases) {
        // Every row runs for each of the four wheels, with wheel_push preset to 7 so a clear or a
        // keep shows.
        for (int16_t w = 0; w < 4; ++w) {
            car_state car{};
            car.suspension[w] = c.s;
            car.suspension_rest[w] = c.rest;
            car.wheel_push[w] = 7;
            EXPECT_EQ(update_wheel_suspension(&car, c.push, w), c.result) << c.what;
            EXPECT_EQ(car.suspension[w], c.new_s) << c.what;
            EXPECT_EQ(car.suspension_rest[w], c.new_rest) << c.what;
            EXPECT_EQ(car.wheel_push[w], c.new_push) << c.what;
            // Only the chosen wheel may change; the other wheels stay at their zeroed start.
            for (int16_t other = 0; other < 4; ++other) {
                if (other == w) continue;
                EXPECT_EQ(car.suspension[other], 0) << c.what;
                EXPECT_EQ(car.wheel_push[other], 0) << c.what;
            }
        }
    }
}

// Wheel indices outside 0..3 return 0 and leave every wheel's three fields as they were.
TEST(Suspension, WheelOutsideTheCarChangesNothing)
{
    car_state car{};
    for (int w = 0; w < 4; ++w) car.suspension[w] = car.suspension_rest[w] = car.wheel_push[w] = 100;
    const car_state before = car;
    for (int16_t wheel : {-1, 4, 32767}) EXPECT_EQ(update_wheel_suspension(&car, 300, wheel), 0);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(car.suspension[w], before.suspension[w]);
        EXPECT_EQ(car.suspension_rest[w], before.suspension_rest[w]);
        EXPECT_EQ(car.wheel_push[w], before.wheel_push[w]);
    }
}

// ---------------------------------------------------------------------------
// Motion-step helpers.

TEST(CollisionHelpers, WordAndScaleArithmetic)
{
    // The rows fit the difference of the first two values times the third over the fourth: 6400 *
    // 0x2000 / 0x4000 = 3200, and a zero divisor gives 0.
    EXPECT_EQ(scale_position_delta(6400, 0, 0x2000, 0x4000), 3200);
    EXPECT_EQ(scale_position_delta(0, 6400, 0x2000, 0x4000), -3200);
    EXPECT_EQ(scale_position_delta(6400, 0, 5, 0), 0);
    // The 32-bit product wraps: 2^20 * 2^12 = 2^32.
    EXPECT_EQ(scale_position_delta(1 << 20, 0, 4096, 1), 0);
    // Equal pairs give 1408, a zero second value gives 0, and 65535 over 1 keeps the full 32-bit
    // product before being cut to a word.
    EXPECT_EQ(scale_speed_to_travel(15360, 15360), 1408);
    EXPECT_EQ(scale_speed_to_travel(7680, 7680), 1408);
    EXPECT_EQ(scale_speed_to_travel(1000, 0), 0);
    // 65535 * 1408 keeps all 32 bits; the quotient is used as a word.
    EXPECT_EQ(scale_speed_to_travel(65535, 1), static_cast<uint16_t>(65535u * 1408u));
    // The 16-bit difference -32768 - 1 wraps to 32767.
    EXPECT_EQ(physics_difference_word(-32768, 1), 32767);
    // The rows fit the sum of the first pair minus the sum of the second: (10 + 20) - (5 + 7) =
    // 18, and INT32_MAX + 1 wraps to INT32_MIN.
    EXPECT_EQ(wheel_pair_delta(INT32_MAX, 1, 0, 0), INT32_MIN);
    EXPECT_EQ(wheel_pair_delta(10, 20, 5, 7), 18);
}

// ---------------------------------------------------------------------------
// Exact tests against a synthetic track: a slalom piece and an elevated road
// on tile (3, 10), whose centre is x 3584, z 19968.

namespace {

// The centre of tile (3, 10): 3 * 1024 + 512 and (29 - 10) * 1024 + 512.
constexpr int16_t TILE_X = 3584, TILE_Z = 19968;

// Each test runs under the exact rule with every decoded plane zeroed and planptr on them; only
// plane 0 (ground) and plane 8 (deck) are filled in.
class ExactCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        legacy_collision_enabled = 0;
        for (track_plane& p : decoded_planes) p = track_plane{};
        planptr = decoded_planes;
        // Flat ground and the elevated road's deck (plane 2 of orientation 0,
        // index 8), 403 above the road's base.
        for (int i : {0, 8}) {
            decoded_planes[i].normal_y = 8192;
            decoded_planes[i].rotation.m[0][0] = decoded_planes[i].rotation.m[1][1] =
                decoded_planes[i].rotation.m[2][2] = 16384;
        }
        // With terrain height 2, this puts the deck's surface 405 above the ground, the figure the
        // underside rows count from.
        decoded_planes[8].origin_y = 403;
    }

    // The piece's object row is reset before the physics id is set, and the map is rebuilt empty
    // apart from tile (3, 10).
    void place(uint8_t physics_id)
    {
        track_object_info* row = trkObjectList_row(PIECE);
        *row = track_object_info{};
        row->physics_id = physics_id;
        std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
        track_map_element(map, 3, 10) = PIECE;
        kit_load_track(map);
    }

    // A tile-relative point in 1/64 units.
    static void at(int32_t* out, int x, int y, int z)
    {
        // Positions are in 1/64 units, so each world coordinate is multiplied by 64.
        out[0] = (TILE_X + x) * 64;
        out[1] = y * 64;
        out[2] = (TILE_Z + z) * 64;
    }
};

// The same tile-relative point in world units for the 16-bit vector helpers.
vector3 tile_point(int x, int y, int z)
{
    return vector3{static_cast<int16_t>(TILE_X + x), static_cast<int16_t>(y), static_cast<int16_t>(TILE_Z + z)};
}

// The state built by build_track_object is captured before a call and compared field by field
// afterwards, so a sweep that leaves its own element selected fails here.
void expect_state_kept(const track_collision_state& before, const char* what)
{
    track_collision_state now;
    track_collision_capture(&now);
    EXPECT_EQ(now.planindex, before.planindex) << what;
    EXPECT_EQ(now.plane, before.plane) << what;
    EXPECT_EQ(now.wallindex, before.wallindex) << what;
    EXPECT_EQ(now.terrainHeight, before.terrainHeight) << what;
    EXPECT_EQ(now.elem_xCenter, before.elem_xCenter) << what;
    EXPECT_EQ(now.elem_zCenter, before.elem_zCenter) << what;
    EXPECT_EQ(now.track_wall_collision_enabled, before.track_wall_collision_enabled) << what;
}

}  // namespace

// The block's x range 23..97 matches the slalom table's points at cx + 23 and cx + 97. A hit gives
// the last fraction free of contact; a start inside the block is not a hit.
TEST_F(ExactCollisionTest, WheelSweptIntoASlalomBlock)
{
    // The block south of the centre spans x 23..97, y 0..44, z -271..-241.
    place(34);
    struct solid_case {
        const char* what;
        int from[3], to[3];
        int16_t hits;
    };
    const solid_case cases[] = {
        {"drives into the block", {60, 10, -400}, {60, 10, -100}, 1},
        {"touches it at the very end", {60, 10, -400}, {60, 10, -270}, 1},
        {"comes from the side", {-100, 20, -256}, {200, 20, -256}, 1},
        {"starts inside it", {60, 10, -256}, {60, 10, -100}, 0},
        {"passes beside it", {120, 10, -400}, {120, 10, -100}, 0},
        {"passes above it", {60, 45, -400}, {60, 45, -100}, 0},
    };
    for (const solid_case& c : cases) {
        int32_t from[3], to[3];
        at(from, c.from[0], c.from[1], c.from[2]);
        at(to, c.to[0], c.to[1], c.to[2]);
        // Preset to -1 so a miss can be checked to leave the fraction untouched.
        int16_t f = -1;
        ASSERT_EQ(sweep_track_solid_obstacle(from, to, &f), c.hits) << c.what;
        if (c.hits == 0) {
            EXPECT_EQ(f, -1) << c.what;
            continue;
        }
        // The last fraction free of contact: free at f, touching at f + 1.
        EXPECT_GE(f, 0) << c.what;
        // Capped below 0x4000 so f + 1 is still a fraction within the step.
        EXPECT_LE(f, 0x3FFF) << c.what;
        vector3 p0, pf, pnext;
        sweep_position(&p0, from, to, 0);
        sweep_position(&pf, from, to, f);
        sweep_position(&pnext, from, to, static_cast<int16_t>(f + 1));
        EXPECT_EQ(track_solid_obstacle_contact(&p0, &pf, nullptr), 0) << c.what << " at " << f;
        EXPECT_EQ(track_solid_obstacle_contact(&p0, &pnext, nullptr), 1) << c.what << " at " << f + 1;
    }
}

// Only the segment between the wheels at the end of the tick is tested, so the rows turn on where
// the axle lies when the tick ends.
TEST_F(ExactCollisionTest, SpanBetweenTwoWheelsSweptIntoASlalomBlock)
{
    place(34);
    struct span_case {
        const char* what;
        int a_from[3], b_from[3], a_to[3], b_to[3];
        int16_t hits;
    };
    const span_case cases[] = {
        // The wheels pass either side of the block; the axle between them ends on it.
        {"axle ends across the block", {0, 10, -400}, {120, 10, -400}, {0, 10, -256}, {120, 10, -256}, 1},
        {"axle already across it", {0, 10, -250}, {120, 10, -250}, {0, 10, -256}, {120, 10, -256}, 0},
        {"axle beside it", {100, 10, -400}, {220, 10, -400}, {100, 10, -256}, {220, 10, -256}, 0},
        // Only the end of the tick is tested: an axle that crosses the whole
        // block within one tick is not found.
        {"axle passes over it within the tick", {0, 10, -400}, {120, 10, -400}, {0, 10, -100}, {120, 10, -100}, 0},
    };
    for (const span_case& c : cases) {
        int32_t ap[3], bp[3], ac[3], bc[3];
        at(ap, c.a_from[0], c.a_from[1], c.a_from[2]);
        at(bp, c.b_from[0], c.b_from[1], c.b_from[2]);
        at(ac, c.a_to[0], c.a_to[1], c.a_to[2]);
        at(bc, c.b_to[0], c.b_to[1], c.b_to[2]);
        const vector3 here = tile_point(0, 10, -100);
        // Selects the element at a point on the tile so the captured state has something to
        // compare against after the sweep.
        build_track_object(&here, &here);
        track_collision_state before;
        track_collision_capture(&before);
        int16_t f = -1;
        ASSERT_EQ(sweep_track_wall_span(ap, bp, ac, bc, &f), c.hits) << c.what;
        expect_state_kept(before, c.what);
        if (c.hits == 0) continue;
        EXPECT_LE(f, 0x3FFF) << c.what;
        vector3 a, b;
        sweep_position(&a, ap, ac, f);
        sweep_position(&b, bp, bc, f);
        EXPECT_EQ(track_wall_intersects_segment(&a, &b), 0) << c.what << " at " << f;
        sweep_position(&a, ap, ac, static_cast<int16_t>(f + 1));
        sweep_position(&b, bp, bc, static_cast<int16_t>(f + 1));
        EXPECT_EQ(track_wall_intersects_segment(&a, &b), 1) << c.what << " at " << f + 1;
    }
}

// The rows bracket the depths that count: starting 20 below counts but 12 below does not, and
// ending 10 below counts but 24 below does not. Moving down, standing beside the deck, or physics
// id 20 gives no hit.
TEST_F(ExactCollisionTest, WheelRisingIntoTheUndersideOfADeck)
{
    // Above 390 the elevated road's deck (plane 8) is selected and passable
    // beneath; its surface lies 405 above the ground (terrain height 2 + 403).
    struct underside_case {
        const char* what;
        uint8_t physics_id;
        int16_t normal_x, normal_y;  // of the deck
        int x, from_y, to_y;
        int16_t hits, fraction;
    };
    const underside_case cases[] = {
        {"from 30 to 10 below", 18, 0, 8192, 0, 375, 395, 1, 4915},
        {"from 20 to 5 below", 18, 0, 8192, 0, 385, 400, 1, 0},
        {"not deep enough at the start", 18, 0, 8192, 0, 393, 400, 0, 0},
        {"still too deep at the end", 18, 0, 8192, 0, 350, 381, 0, 0},
        {"moving down", 18, 0, 8192, 0, 395, 375, 0, 0},
        {"beside the deck: flat ground", 18, 0, 8192, 200, 375, 395, 0, 0},
        {"a deck where walls apply", 20, 0, 8192, 0, 375, 395, 0, 0},
        // A deck rising toward +x, near its east edge: from 48 to 22 below.
        // The entry point (118, 409) is moved along the normal to (112, 433),
        // still on the deck.
        {"tilted deck near its edge", 18, -2048, 7937, 118, 385, 412, 1, 15123},
    };
    for (const underside_case& c : cases) {
        place(c.physics_id);
        // The deck's normal is set per row after place(), which leaves the decoded planes alone.
        decoded_planes[8].normal_x = c.normal_x;
        decoded_planes[8].normal_y = c.normal_y;
        const vector3 from = tile_point(c.x, c.from_y, 0), to = tile_point(c.x, c.to_y, 0);
        // Builds the element state at the end point; the sweep must leave it as built.
        build_track_object(&to, &to);
        track_collision_state before;
        track_collision_capture(&before);
        int16_t f = -1;
        EXPECT_EQ(sweep_track_underside(&from, &to, &f), c.hits) << c.what;
        if (c.hits != 0) {
            EXPECT_EQ(f, c.fraction) << c.what;
        }
        expect_state_kept(before, c.what);
    }
}

// Under the exact rule a crossing counts only where the point where the path meets the deck's
// plane lies on the deck.
TEST_F(ExactCollisionTest, BodyPointCrossingTheDeck)
{
    place(18);
    struct crossing_case {
        const char* what;
        vector3 a, b;
        int16_t expected;
    };
    const crossing_case cases[] = {
        {"straight down through the deck", tile_point(0, 420, 0), tile_point(0, 395, 0), 1},
        {"down through the deck onto the ground", tile_point(100, 420, 0), tile_point(100, 380, 0), 1},
        // The crossing of the deck's plane lies beside the deck.
        {"off the side and down", tile_point(100, 420, 0), tile_point(300, 380, 0), 0},
    };
    for (const crossing_case& c : cases) {
        // The element is built from b and a in that order, the reverse of the arguments to the
        // crossing test.
        build_track_object(&c.b, &c.a);
        track_collision_state before;
        track_collision_capture(&before);
        EXPECT_EQ(body_plane_crossing_is_collision(&c.a, &c.b), c.expected) << c.what;
        expect_state_kept(before, c.what);
    }
}
