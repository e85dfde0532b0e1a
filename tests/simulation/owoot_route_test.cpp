// SPDX-License-Identifier: GPL-2.0-or-later
// Route gates of the "One Wheel On/Over Track" rule: gate planes of each kind
// of special piece, swept crossings within a tick, and entering, passing,
// giving back, leaving and breaking the rule on special pieces.
#include "simulation/owoot_route.h"

#include <gtest/gtest.h>

#include "kit/fresh_program.h"
#include "kit/owoot_kit.h"
#include "kit/track_kit.h"
#include "simulation/game_state.h"
#include "simulation/owoot_piece.h"

namespace {

// The special piece is placed at this tile, with straights at ROW + 1 and ROW - 1, so BZ - 1024
// lies on the straight before it.
constexpr int COLUMN = 10;
constexpr int ROW = 20;
const int32_t BX = kit_tile_x(COLUMN);  // 10752
const int32_t BZ = kit_tile_z(ROW);     // 9728

class OwootRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        kit_track_environment();
        kit_owoot_install_wheels();
    }
    // A straight before (south of) the special piece and one after it.
    void special_between_straights(uint8_t physics, uint8_t n = 3, int16_t y = -1)
    {
        // Registers the special kind with the given physics value, n route points and height y. It
        // then lays a three-piece route in which index 1 is the special piece, so a car coming
        // from the south meets gate 0 first.
        kit_owoot_special(kit_owoot::SPECIAL, physics, n, y);
        kit_owoot_route({{kit_piece::STRAIGHT_NS, COLUMN, ROW + 1, 0, 1},
                         {kit_owoot::SPECIAL, COLUMN, ROW, 0, 2},
                         {kit_piece::STRAIGHT_NS, COLUMN, ROW - 1, 0, -1}});
    }
    // The piece field stores index + 1 so that 0 means no piece is held, which is what the tests
    // read back after a release.
    static void hold(car_state& car, int16_t piece, int16_t direction, int16_t gate)
    {
        car.owoot_route_piece = static_cast<int16_t>(piece + 1);
        car.owoot_direction = direction;
        car.owoot_gate = gate;
    }
};

// Holds expected values for every field of a route_gate_plane; expect_gate compares them one by
// one, so a failure names the field and the case.
struct gate_expect {
    owoot_vec3 point, dir, lateral, normal;
    int32_t half_width, height_extent;
    int16_t kind;
};

void expect_gate(const route_gate_plane& g, const gate_expect& e, const char* what)
{
    EXPECT_EQ(g.point.x, e.point.x) << what;
    EXPECT_EQ(g.point.y, e.point.y) << what;
    EXPECT_EQ(g.point.z, e.point.z) << what;
    EXPECT_EQ(g.dir.x, e.dir.x) << what;
    EXPECT_EQ(g.dir.y, e.dir.y) << what;
    EXPECT_EQ(g.dir.z, e.dir.z) << what;
    EXPECT_EQ(g.lateral.x, e.lateral.x) << what;
    EXPECT_EQ(g.lateral.y, e.lateral.y) << what;
    EXPECT_EQ(g.lateral.z, e.lateral.z) << what;
    EXPECT_EQ(g.normal.x, e.normal.x) << what;
    EXPECT_EQ(g.normal.y, e.normal.y) << what;
    EXPECT_EQ(g.normal.z, e.normal.z) << what;
    EXPECT_EQ(g.half_width, e.half_width) << what;
    EXPECT_EQ(g.height_extent, e.height_extent) << what;
    EXPECT_EQ(g.kind, e.kind) << what;
}

} // namespace

// route_gate(piece, gate, out) builds one gate's plane. Directions have length 256 and extents are
// scaled by 256: the raised gate's 30720 is the 120 below its point that
// RaisedGatesAndTheWheelsBelowThem relies on. Tunnel gates 0 and 2 sit on the piece's edges at BZ
// +- 512. The pipe entrance gets no height extent and is typed raised, and a slalom's gate 1 is
// its last point.
TEST_F(OwootRoute, GatePlanesOfEachKind)
{
    // Three route points at z -342, 0, 341 from the tile centre.
    struct {
        const char* what;
        uint8_t physics;
        int16_t y;
        int16_t gate;
        gate_expect e;
    } cases[] = {
        {"ground, entry", 25, -1, 0,
         {{BX, -1, BZ - 342}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 30720, ROUTE_GATE_GROUND}},
        {"ground, exit", 25, -1, 2,
         {{BX, -1, BZ + 341}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 30720, ROUTE_GATE_GROUND}},
        {"raised", 27, 200, 1, {{BX, 200, BZ}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 30720, ROUTE_GATE_RAISED}},
        {"tunnel, entry on the piece's edge", 28, -1, 0,
         {{BX, 72, BZ - 512}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 18432, ROUTE_GATE_TUNNEL}},
        {"tunnel, middle", 28, -1, 1, {{BX, 72, BZ}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 18432, ROUTE_GATE_TUNNEL}},
        {"tunnel, exit on the piece's edge", 28, -1, 2,
         {{BX, 72, BZ + 512}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 18432, ROUTE_GATE_TUNNEL}},
        {"pipe, exit", 30, -1, 2, {{BX, 0, BZ + 512}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 29440, 29952, ROUTE_GATE_PIPE}},
        {"pipe entrance: no edge gates", 29, -1, 0,
         {{BX, 0, BZ - 342}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 29440, 0, ROUTE_GATE_RAISED}},
        {"slalom, gate 1 at the last point", 34, -1, 1,
         {{BX, -1, BZ + 341}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 30720, ROUTE_GATE_GROUND}},
    };
    for (const auto& c : cases) {
        special_between_straights(c.physics, 3, c.y);
        route_gate_plane g;
        ASSERT_EQ(route_gate(1, c.gate, &g), 1) << c.what;
        expect_gate(g, c.e, c.what);
    }
    // Ordinary pieces have no gates.
    route_gate_plane g;
    // The straight at index 0 has no gates, and the plane's direction is still expected to be
    // written as zero.
    EXPECT_EQ(route_gate(0, 0, &g), 0);
    EXPECT_EQ(g.dir.z, 0);
}

TEST_F(OwootRoute, CorkscrewRingAndEndGates)
{
    // Five points rolling round an axis 117 up: ground, side, top, side, ground.
    kit_owoot_special_path(kit_owoot::SPECIAL, 35, {0, -117, 0, 117, 0}, {-1, 117, 235, 117, -1});
    kit_owoot_route({{kit_owoot::SPECIAL, COLUMN, ROW}});
    route_gate_plane g;
    // Gate 2 sits at point (4 x 2) / 4 = 2, the top; the axis centre is
    // ((F + L) / 2, (235 + -1) / 2) with F, L the first and last points.
    ASSERT_EQ(route_gate(0, 2, &g), 1);
    // With BZ = 9728 the axis centre's z is (2 x 9728 - 1) / 2, which integer division makes 9727.
    // The ring gate faces along x, with its lateral axis along z.
    expect_gate(g, {{BX, 117, (BZ - 410 + BZ + 409) / 2}, {256, 0, 0}, {0, 0, 256}, {0, 256, 0}, 262144, 0, ROUTE_GATE_RING},
                "ring gate at the top");
    ASSERT_EQ(route_gate(0, 0, &g), 1);
    expect_gate(g, {{BX, -1, BZ - 410}, {0, 0, 256}, {256, 0, 0}, {0, 256, 0}, 30720, 30720, ROUTE_GATE_GROUND},
                "end gate");
}

namespace {

// One wheel: four points at (x +- 10, y, z), the other wheels empty.
owoot_footprints square_wheel(int32_t x, int32_t y, int32_t z)
{
    // Points with odd k sit at x + 10 and even ones at x - 10, all at one y and z, so the wheel is
    // a 20-unit segment across the gate.
    owoot_footprints f{};
    for (int k = 0; k < 4; ++k)
        f.points[0][k] = vector3{static_cast<int16_t>(x + (k & 1 ? 10 : -10)), static_cast<int16_t>(y), static_cast<int16_t>(z)};
    f.counts[0] = 4;
    return f;
}

} // namespace

// route_swept_gate gives the time, in 1024ths of the tick, at which the first wheel point crosses
// the gate moving in direction dirsign, or -1. Only cur - prev matters, and the wheel is given
// where it ends. Worked: ending at gz + 10 after moving 20 means starting at gz - 10, so the
// crossing is halfway, 512. A crossing earlier than min_time is dropped, one equal to it counts,
// and a wheel at BX + 200 lies outside the gate's half width.
TEST_F(OwootRoute, SweptCrossingTimes)
{
    special_between_straights(25);
    route_gate_plane g;
    route_gate(1, 0, &g);  // z = BZ - 342, facing +z
    const int32_t gz = BZ - 342;
    struct {
        const char* what;
        int32_t x, z;      // the wheel now
        owoot_vec3 move;   // cur - prev
        int16_t dirsign, min_time;
        int16_t expected;
    } cases[] = {
        {"halfway through the tick", BX, gz + 10, {0, 0, 20}, 1, 0, 512},
        {"ending exactly on the plane", BX, gz, {0, 0, 20}, 1, 0, 1024},
        {"starting on the plane", BX, gz + 20, {0, 0, 20}, 1, 0, 0},
        {"not reaching the plane", BX, gz - 1, {0, 0, 20}, 1, 0, -1},
        {"the car moving against the direction asked", BX, gz + 10, {0, 0, 20}, -1, 0, -1},
        {"the car moving parallel to the plane", BX, gz + 10, {20, 0, 0}, 1, 0, -1},
        {"before the earliest time allowed", BX, gz + 10, {0, 0, 20}, 1, 600, -1},
        {"at the earliest time allowed", BX, gz + 10, {0, 0, 20}, 1, 512, 512},
        {"beside the gate", BX + 200, gz + 10, {0, 0, 20}, 1, 0, -1},
        {"backward through the plane", BX, gz - 10, {0, 0, -20}, -1, 0, 512},
    };
    for (const auto& c : cases) {
        const owoot_footprints f = square_wheel(c.x, 0, c.z);
        const owoot_vec3 cur{BX, 0, 5000 + c.move.z};
        const owoot_vec3 prev{BX - c.move.x, 0, cur.z - c.move.z};
        EXPECT_EQ(route_swept_gate(&g, &f, &prev, &cur, c.dirsign, c.min_time), c.expected) << c.what;
    }
    // The earliest counting point wins.
    owoot_footprints two = square_wheel(BX, 0, gz + 10);
    // Wheel 1's single point ends at gz + 5, so it crosses after 15 of its 20 units, 1024 x 15 /
    // 20 = 768. While wheel 0 crosses at 512 the earlier time wins; with wheel 0's count at zero,
    // 768 is returned.
    two.points[1][0] = vector3{static_cast<int16_t>(BX), 0, static_cast<int16_t>(gz + 5)};
    two.counts[1] = 1;
    const owoot_vec3 prev{BX, 0, 0}, cur{BX, 0, 20};
    EXPECT_EQ(route_swept_gate(&g, &two, &prev, &cur, 1, 0), 512);
    two.counts[0] = 0;
    EXPECT_EQ(route_swept_gate(&g, &two, &prev, &cur, 1, 0), 768);
}

// The gate sits at y 200 and reaches 120 below it, down to 80. A wheel at y 79 passes under it and
// does not count; one at 80 does.
TEST_F(OwootRoute, RaisedGatesAndTheWheelsBelowThem)
{
    special_between_straights(27, 3, 200);
    route_gate_plane g;
    route_gate(1, 0, &g);  // height extent 120 below the gate point
    const owoot_vec3 prev{BX, 0, 0}, cur{BX, 0, 20};
    const owoot_footprints low = square_wheel(BX, 79, g.point.z + 10);
    const owoot_footprints reaching = square_wheel(BX, 80, g.point.z + 10);
    EXPECT_EQ(route_swept_gate(&g, &low, &prev, &cur, 1, 0), -1);
    EXPECT_EQ(route_swept_gate(&g, &reaching, &prev, &cur, 1, 0), 512);
}

TEST_F(OwootRoute, TubeGatesTestTheWheelsSection)
{
    const owoot_vec3 prev{BX, 0, 0}, cur{BX, 0, 20};
    for (uint8_t physics : {uint8_t{28}, uint8_t{30}}) {
        special_between_straights(physics);
        route_gate_plane g;
        route_gate(1, 0, &g);
        // A wheel as a box: rings of four at x and x + 16, y 0..20, z -10..10
        // about the plane; at the crossing time half of it has passed.
        auto box = [&](int32_t x) {
            owoot_footprints f{};
            const int16_t ys[4] = {0, 20, 20, 0}, zs[4] = {-10, -10, 10, 10};
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 4; ++k)
                    f.points[0][4 * side + k] = vector3{static_cast<int16_t>(x + 16 * side), ys[k],
                                                        static_cast<int16_t>(g.point.z + zs[k])};
            f.counts[0] = 8;
            return f;
        };
        // At time 512 the box straddles the plane, so its section is checked against the tube's
        // aperture. At BX + 130 the box lies beyond the aperture's side, and an odd ring count of
        // 7 is refused with -1.
        const owoot_footprints inside = box(BX), outside = box(BX + 130);
        EXPECT_EQ(route_swept_gate(&g, &inside, &prev, &cur, 1, 0), 512) << int(physics);
        EXPECT_EQ(route_swept_gate(&g, &outside, &prev, &cur, 1, 0), -1) << int(physics);
        owoot_footprints odd = box(BX);
        odd.counts[0] = 7;
        EXPECT_EQ(route_swept_gate(&g, &odd, &prev, &cur, 1, 0), -1) << int(physics);
    }
}

// route_tires_occupy_piece(piece, wheels) says whether a wheel lies on the piece's tiles. The
// wheel at BZ is on the special piece and the one at BZ - 1024 is on the straight before it. A
// wheel at x -100, or a piece index past the route, gives 0.
TEST_F(OwootRoute, TyresOccupyThePiecesTiles)
{
    special_between_straights(28);
    const owoot_footprints on = square_wheel(BX, 0, BZ), before = square_wheel(BX, 0, BZ - 1024);
    const owoot_footprints off_map = square_wheel(-100, 0, BZ);
    EXPECT_EQ(route_tires_occupy_piece(1, &on), 1u);
    EXPECT_EQ(route_tires_occupy_piece(1, &before), 0u);
    EXPECT_EQ(route_tires_occupy_piece(0, &before), 1u);
    EXPECT_EQ(route_tires_occupy_piece(1, &off_map), 0u);
    EXPECT_EQ(route_tires_occupy_piece(7, &on), 0u);
}

TEST_F(OwootRoute, OrdinaryPiecesHaveNoGates)
{
    special_between_straights(25);
    car_state car = kit_owoot_car(BX, 0, BZ - 1024, BX, 0, BZ - 1044);
    // On an ordinary piece the rule holds and no piece is taken hold of.
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 0);
    EXPECT_EQ(car.owoot_gate, 0);
    EXPECT_EQ(car.owoot_direction, 0);
}

TEST_F(OwootRoute, DrivingThroughASpecialPiece)
{
    // Moving north, the car is taken hold of once its wheels reach the piece's south edge at BZ -
    // 512, before any gate. The gate count rises by one per gate crossed in the held direction, so
    // moving from BZ - 50 to BZ + 300 passes the gates at BZ and BZ + 341, and reaching 3 means
    // all are done. Leaving then clears all three fields.
    special_between_straights(25);  // gates at z BZ - 342, BZ, BZ + 341
    car_state car = kit_owoot_car(BX, 0, BZ - 478, BX, 0, BZ - 528);
    // Entering from the front: held, direction 1, no gate yet.
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 2);
    EXPECT_EQ(car.owoot_direction, 1);
    EXPECT_EQ(car.owoot_gate, 0);
    // The front wheels pass gate 0.
    car = kit_owoot_car(BX, 0, BZ - 400, BX, 0, BZ - 450);
    hold(car, 1, 1, 0);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_gate, 1);
    // Gates 1 and 2 in one tick.
    car = kit_owoot_car(BX, 0, BZ + 300, BX, 0, BZ - 50);
    hold(car, 1, 1, 1);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_gate, 3);
    EXPECT_EQ(car.owoot_route_piece, 2);
    // All gates passed: leaving through the far end releases the piece.
    car = kit_owoot_car(BX, 0, BZ + 560, BX, 0, BZ + 500);
    hold(car, 1, 1, 3);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 0);
    EXPECT_EQ(car.owoot_gate, 0);
    EXPECT_EQ(car.owoot_direction, 0);
}

TEST_F(OwootRoute, GatesCrossedBackwardAreGivenBack)
{
    special_between_straights(25);
    // Moving back from BZ - 300 to BZ - 400 recrosses gate 0 at BZ - 342 against the held
    // direction. The count drops from 1 to 0, while the piece stays held and the rule holds.
    car_state car = kit_owoot_car(BX, 0, BZ - 400, BX, 0, BZ - 300);
    hold(car, 1, 1, 1);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_gate, 0);
    EXPECT_EQ(car.owoot_route_piece, 2);
}

TEST_F(OwootRoute, BackingOutBeforeTheFirstGateReleases)
{
    special_between_straights(25);
    // Backing from BZ - 490 to BZ - 520, out over the south edge with no gate passed, lets the
    // piece go without breaking the rule.
    car_state car = kit_owoot_car(BX, 0, BZ - 520, BX, 0, BZ - 490);
    hold(car, 1, 1, 0);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 0);
    EXPECT_EQ(car.owoot_direction, 0);
}

TEST_F(OwootRoute, LeavingThroughTheSideBreaksTheRule)
{
    special_between_straights(25);
    // Driving out sideways while holding the piece, from BX + 470 to BX + 520, breaks the rule.
    car_state car = kit_owoot_car(BX + 520, 0, BZ, BX + 470, 0, BZ);
    hold(car, 1, 1, 1);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 0);
    // Driven in from the side: the centre was between the entry and exit
    // gates one tick earlier.
    car = kit_owoot_car(BX + 500, 0, BZ, BX + 530, 0, BZ);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 0);
}

TEST_F(OwootRoute, ATubeEnteredFromTheSideBreaksTheRule)
{
    special_between_straights(28);
    // For a tunnel, wheels reaching its tile from the side break the rule at once. Entering from
    // the front, the edge gate at BZ - 512 counts straight away, so the gate is already 1.
    car_state car = kit_owoot_car(BX + 540, 0, BZ, BX + 600, 0, BZ);  // the left wheels on the tunnel's tile
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 0);
    // From the front, the wheels pass the edge gate through the aperture.
    car = kit_owoot_car(BX, 0, BZ - 560, BX, 0, BZ - 600);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 2);
    EXPECT_EQ(car.owoot_direction, 1);
    EXPECT_EQ(car.owoot_gate, 1);
}

TEST_F(OwootRoute, NoNewPieceIsEnteredDuringAJump)
{
    special_between_straights(25);
    car_state car = kit_owoot_car(BX, 0, BZ - 478, BX, 0, BZ - 528);
    // The second argument marks a jump in progress: the rule holds, but the piece under the car is
    // not taken hold of.
    EXPECT_EQ(owoot_route_is_valid(&car, 1), 1);
    EXPECT_EQ(car.owoot_route_piece, 0);
}

TEST_F(OwootRoute, TouchingASlalomBarrierBreaksTheRule)
{
    special_between_straights(34);
    // The right wheels (x + 30..46) reach barrier 1 at x 23..97, z -271..-241.
    car_state car = kit_owoot_car(BX + 40, 0, BZ - 330, BX + 40, 0, BZ - 340);
    hold(car, 1, 1, 1);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 0);
    car = kit_owoot_car(BX - 40, 0, BZ - 330, BX - 40, 0, BZ - 340);
    hold(car, 1, 1, 1);
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
}

TEST_F(OwootRoute, AHeldPieceThatHasNoGatesIsLetGo)
{
    special_between_straights(25);
    car_state car = kit_owoot_car(BX, 0, BZ - 1024, BX, 0, BZ - 1044);
    // Holding the straight at index 0, which has no gates, releases it at once without breaking
    // the rule.
    hold(car, 0, 1, 2);  // the straight before the special piece
    EXPECT_EQ(owoot_route_is_valid(&car, 0), 1);
    EXPECT_EQ(car.owoot_route_piece, 0);
    EXPECT_EQ(car.owoot_gate, 0);
}
