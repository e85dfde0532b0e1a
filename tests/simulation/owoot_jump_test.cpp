// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps of the "One Wheel On/Over Track" rule: jump edges and their alignment
// (1024 touching, 2048 a one-tile gap, 3072 never a jump), the gap square, the
// take-off search with chains of touching pieces, the air and the landing.
#include "simulation/owoot_jump.h"

#include <gtest/gtest.h>

#include "kit/fresh_program.h"
#include "kit/owoot_kit.h"
#include "kit/track_kit.h"
#include "simulation/game_state.h"

namespace {

// Columns and rows are tile indexes for the kit. RAMP_X is the world x of this column's tile
// centre, and both ramps sit in this column unless a case shifts the landing.
constexpr int RAMP_COLUMN = 10;
const int32_t RAMP_X = kit_tile_x(RAMP_COLUMN);  // 10752

// SetUp runs before every test, so each case builds its route on the state these four kit calls
// leave, made in this order.
class OwootJump : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        kit_owoot_install_wheels();
        kit_owoot_jump_pieces();
    }
    // Ramp up at row `from` (level 1 to the north), ramp down at row `to`.
    static void ramps(int from, int to, int to_column = RAMP_COLUMN)
    {
        // Piece 0 is the ramp up and piece 1 the ramp down. A to_column other than RAMP_COLUMN
        // shifts the landing sideways so the two no longer line up. World z grows toward smaller
        // rows, so row 21 lies north of row 22.
        kit_owoot_route({{kit_piece::RAMP_UP, RAMP_COLUMN, static_cast<uint8_t>(from), 0, 1},
                         {kit_piece::RAMP_DOWN, static_cast<uint8_t>(to_column), static_cast<uint8_t>(to), 0, -1}});
    }
    // In these cases piece and row hold the take-off and landing piece indexes plus one, with 0
    // meaning none; start is compared with owoot_jump_state.
    static void expect_fields(const car_state& car, int16_t piece, int16_t row, int16_t start, const char* what = "")
    {
        EXPECT_EQ(car.owoot_jump_piece, piece) << what;
        EXPECT_EQ(car.owoot_jump_row, row) << what;
        EXPECT_EQ(car.owoot_jump_state, start) << what;
    }
};

} // namespace

TEST_F(OwootJump, EdgesOfTheRamps)
{
    ramps(22, 20);
    owoot_vec3 p, d;
    // jump_endpoint(piece, end) succeeds only for an edge at a raised level. It gives the edge's
    // midpoint, 512 from the tile centre, and the direction out of the piece.
    ASSERT_EQ(jump_endpoint(0, 1, &p, &d), 1);  // the ramp's north edge
    EXPECT_EQ(p.x, RAMP_X);
    EXPECT_EQ(p.z, kit_tile_z(22) + 512);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.z, 1);
    EXPECT_EQ(jump_endpoint(0, 0, &p, &d), 0);  // its south edge is at level 0
    ASSERT_EQ(jump_endpoint(1, 0, &p, &d), 1);  // the landing ramp's south edge
    EXPECT_EQ(p.z, kit_tile_z(20) - 512);
    EXPECT_EQ(d.z, -1);
    // Traversed in reverse, entry and exit trade places.
    kit_owoot_route({{kit_piece::RAMP_UP, RAMP_COLUMN, 22, 16}});
    // After the route is rebuilt, piece 0 is this single ramp traversed the other way.
    EXPECT_EQ(jump_endpoint(0, 0, &p, &d), 1);
    EXPECT_EQ(jump_endpoint(0, 1, &p, &d), 0);
}

TEST_F(OwootJump, AlignmentDistances)
{
    struct {
        const char* what;
        int to_row, to_column;
        int16_t aligned;
        int32_t dist;
    } cases[] = {
        {"touching", 21, RAMP_COLUMN, 1, 1024},
        {"a one-tile gap", 20, RAMP_COLUMN, 1, 2048},
        {"a two-tile gap", 19, RAMP_COLUMN, 1, 3072},
        {"offset sideways", 20, RAMP_COLUMN + 1, 0, 0},
    };
    for (const auto& c : cases) {
        ramps(22, c.to_row, c.to_column);
        owoot_vec3 d{};
        int32_t dist = 0;
        // jump_aligned(a, b) says whether the edges of pieces a and b face each other on one line,
        // giving the direction from a to b and the distance. A two-tile gap still counts as
        // aligned here, and GapsOfTwoTilesAreNoJumps shows that the rule refuses it.
        EXPECT_EQ(jump_aligned(0, 1, &d, &dist), c.aligned) << c.what;
        EXPECT_EQ(dist, c.dist) << c.what;
        if (c.aligned == 0) continue;
        EXPECT_EQ(d.z, 1) << c.what;
        // The other way round the direction still points from a to b.
        EXPECT_EQ(jump_aligned(1, 0, &d, &dist), 1) << c.what;
        EXPECT_EQ(d.z, -1) << c.what;
        // Taken forward from the landing ramp back to the ramp up, the pair is refused, although
        // plain alignment holds both ways.
        EXPECT_EQ(jump_forward_aligned(1, 0, &d, &dist), 0) << c.what;
    }
    owoot_vec3 d;
    int32_t dist;
    // Piece 2 does not exist in a two-piece route and -1 is out of range; both give 0.
    EXPECT_EQ(jump_aligned(0, 2, &d, &dist), 0);
    EXPECT_EQ(jump_aligned(-1, 0, &d, &dist), 0);
}

// jump_source_center returns the tile centre of the piece named first, and fails when the two
// ramps do not line up.
TEST_F(OwootJump, TakeOffTileCentres)
{
    ramps(22, 20);
    owoot_vec3 c;
    ASSERT_EQ(jump_source_center(0, 1, &c), 1);
    EXPECT_EQ(c.x, RAMP_X);
    EXPECT_EQ(c.z, kit_tile_z(22));
    ASSERT_EQ(jump_source_center(1, 0, &c), 1);  // from the landing side
    EXPECT_EQ(c.z, kit_tile_z(20));
    ramps(22, 20, RAMP_COLUMN + 1);
    EXPECT_EQ(jump_source_center(0, 1, &c), 0);
}

TEST_F(OwootJump, TheGapSquareTouchingCounts)
{
    ramps(22, 20);
    const owoot_vec3 c{RAMP_X, 0, kit_tile_z(22)}, d{0, 0, 1};
    // The front wheels reach 76 ahead of the centre; the gap starts 512 ahead
    // of the take-off tile's centre.
    struct {
        int32_t x, z;
        int16_t expected;
    } cases[] = {
        {RAMP_X, kit_tile_z(22) + 512 - 76, 1}, {RAMP_X, kit_tile_z(22) + 512 - 77, 0}, {RAMP_X, kit_tile_z(21), 1},
        {RAMP_X + 512 + 46, kit_tile_z(21), 1},  {RAMP_X + 512 + 47, kit_tile_z(21), 0}, {RAMP_X, kit_tile_z(20) + 100, 0},
    };
    // The gap starts at the ramp's north edge, centre + 512. A car at centre + 436 has its front
    // wheels exactly on that edge, and touching counts; one unit back, none is over it. A car
    // centred at RAMP_X + 558 still has a wheel on the gap's side at RAMP_X + 512, so the wheels
    // reach 46 sideways. A car at z(20) + 100 is already past the gap.
    for (const auto& k : cases) {
        // kit_owoot_car takes the position now and then the position one tick earlier; here the
        // two are equal.
        const car_state car = kit_owoot_car(k.x, 0, k.z, k.x, 0, k.z);
        EXPECT_EQ(jump_wheel_in_gap(&car, &c, &d), k.expected) << k.x << ", " << k.z;
    }
}

// On the ground, owoot_jump_is_valid first clears the fields, including the 7 set below. It
// records a take-off when the car rolls toward an aligned gap, and returns 1 only once a wheel is
// over the gap. Standing still, moving away or having every wheel on surface 4 records nothing.
TEST_F(OwootJump, TakeOffIsFoundOnTheGround)
{
    ramps(22, 20);
    const int32_t z = kit_tile_z(22);
    struct {
        const char* what;
        int32_t z, pz;
        uint8_t surface;
        int16_t answer;
        int16_t piece, row, start;
    } cases[] = {
        {"rolling toward the gap, wheels not over it yet", z, z - 20, 1, 0, 1, 2, 1},
        {"front wheels over the gap", z + 450, z + 430, 1, 1, 1, 2, 1},
        {"standing still on the ramp", z + 450, z + 450, 1, 0, 0, 0, 0},
        {"backing away from the gap", z + 450, z + 470, 1, 0, 0, 0, 0},
        {"all four wheels on grass", z + 450, z + 430, 4, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        car_state car = kit_owoot_car(RAMP_X, 0, c.z, RAMP_X, 0, c.pz);
        for (auto& s : car.wheel_surface) s = c.surface;
        car.owoot_jump_piece = 7;  // cleared first on the ground
        EXPECT_EQ(owoot_jump_is_valid(&car), c.answer) << c.what;
        expect_fields(car, c.piece, c.row, c.start, c.what);
    }
}

TEST_F(OwootJump, GapsOfTwoTilesAreNoJumps)
{
    ramps(22, 19);
    // The ramps are aligned at 3072, yet the take-off is refused and the fields stay clear even
    // with the front wheels over the gap.
    car_state car = kit_owoot_car(RAMP_X, 0, kit_tile_z(22) + 450, RAMP_X, 0, kit_tile_z(22) + 430);
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 0, 0, 0);
}

TEST_F(OwootJump, ChainsOfTouchingJumpPieces)
{
    // Ramp, elevated road, gap, ramp down: the gap lies beyond the second piece.
    kit_owoot_route({{kit_piece::RAMP_UP, RAMP_COLUMN, 23, 0, 1},
                     {kit_owoot::ELEVATED, RAMP_COLUMN, 22, 0, 2},
                     {kit_piece::RAMP_DOWN, RAMP_COLUMN, 20, 0, -1}});
    // Touching pieces in line are followed: from the first ramp, the gap is found beyond the
    // elevated piece. Take-off index 1 and landing index 2 are recorded, with state 1; on the
    // elevated piece itself the state is 2.
    car_state car = kit_owoot_car(RAMP_X, 0, kit_tile_z(23), RAMP_X, 0, kit_tile_z(23) - 20);
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 2, 3, 1);
    // On the elevated piece itself the car must be up at its level.
    car = kit_owoot_car(RAMP_X, 400, kit_tile_z(22), RAMP_X, 400, kit_tile_z(22) - 20);
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 2, 3, 2);
    car = kit_owoot_car(RAMP_X, 380, kit_tile_z(22), RAMP_X, 380, kit_tile_z(22) - 20);
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 0, 0, 0);
    // A chain that turns is not followed.
    kit_owoot_route({{kit_piece::RAMP_UP, RAMP_COLUMN, 23, 0, 1},
                     {kit_owoot::RISE_EAST, RAMP_COLUMN, 22, 0, 2},
                     {kit_owoot::RAMP_EAST, RAMP_COLUMN + 2, 22, 0, -1}});
    // Pieces 1 and 2 face each other across a one-tile gap, but the chain from the first ramp
    // turns east, so no take-off is found from there.
    owoot_vec3 d;
    int32_t dist;
    ASSERT_EQ(jump_aligned(1, 2, &d, &dist), 1);
    EXPECT_EQ(dist, 2048);
    car = kit_owoot_car(RAMP_X, 0, kit_tile_z(23), RAMP_X, 0, kit_tile_z(23) - 20);
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 0, 0, 0);
}

// In the air, with contact_total 0, a held jump stays held while the car moves forward or stands
// still, up to 2560 from the take-off centre: 2048 to the landing centre plus 512 to its far edge.
// One unit beyond, moving backward, or one unit behind the take-off tile's edge at c - 512 clears
// it. The return is 1 only while a wheel is over the gap.
TEST_F(OwootJump, InTheAir)
{
    ramps(22, 20);
    const int32_t c = kit_tile_z(22);  // the take-off tile's centre
    struct {
        const char* what;
        int32_t z, pz;
        int16_t answer;
        bool kept;
    } cases[] = {
        {"over the gap", c + 900, c + 880, 1, true},
        {"over the gap, not moving", c + 900, c + 900, 1, true},
        {"moving backward", c + 900, c + 910, 0, false},
        {"2560 along the jump: held, no wheel over the gap", c + 2560, c + 2540, 0, true},
        {"2561 along the jump", c + 2561, c + 2541, 0, false},
        {"behind the take-off piece", c - 513, c - 533, 0, false},
    };
    for (const auto& k : cases) {
        car_state car = kit_owoot_car(RAMP_X, 600, k.z, RAMP_X, 600, k.pz);
        car.contact_total = 0;
        car.owoot_jump_piece = 1;
        car.owoot_jump_row = 2;
        car.owoot_jump_state = 1;
        EXPECT_EQ(owoot_jump_is_valid(&car), k.answer) << k.what;
        if (k.kept)
            expect_fields(car, 1, 2, 1, k.what);
        else
            expect_fields(car, 0, 0, 0, k.what);
    }
    car_state car = kit_owoot_car(RAMP_X, 600, c + 900, RAMP_X, 600, c + 880);
    car.contact_total = 0;
    car.owoot_jump_piece = 1;
    // A landing index of 3 names a third piece that the two-ramp route does not have, so the hold
    // is dropped.
    car.owoot_jump_row = 3;  // no such piece
    car.owoot_jump_state = 1;
    EXPECT_EQ(owoot_jump_is_valid(&car), 0);
    expect_fields(car, 0, 0, 0);
}

// Back on the ground, the hold is kept, and the return is 1 while the rear wheels are still over
// the gap. Landing with every wheel on surface 4 drops the hold.
TEST_F(OwootJump, Landing)
{
    ramps(22, 20);
    const int32_t z = kit_tile_z(20);
    struct {
        const char* what;
        int32_t z;
        uint8_t surface;
        int16_t answer;
        bool kept;
    } cases[] = {
        {"rear wheels still over the gap", z - 450, 1, 1, true},
        {"all wheels past the gap", z - 380, 1, 0, true},
        {"wheels on the landing piece but on grass", z - 450, 4, 0, false},
    };
    for (const auto& k : cases) {
        car_state car = kit_owoot_car(RAMP_X, 0, k.z, RAMP_X, 0, k.z - 20);
        for (auto& s : car.wheel_surface) s = k.surface;
        car.owoot_jump_piece = 1;
        car.owoot_jump_row = 2;
        car.owoot_jump_state = 1;
        EXPECT_EQ(owoot_jump_is_valid(&car), k.answer) << k.what;
        if (k.kept)
            expect_fields(car, 1, 2, 1, k.what);
        else
            expect_fields(car, 0, 0, 0, k.what);
    }
}
