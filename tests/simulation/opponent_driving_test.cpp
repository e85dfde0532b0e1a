// SPDX-License-Identifier: GPL-2.0-or-later
// The computer car along a route line: reaching a target, advancing through
// its route list and closing the lap, the swerve around the player's car,
// rate-limited steering, looking further on when the target lies off to the
// side or behind, throttle and brake, a crashed car, and the finish line.
#include "simulation/opponent_driving.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "kit/route_line.h"
#include "runtime/runtime_hooks.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {

// The route line's pieces lie along the row centre z = 19968; point k of
// piece i has its middle at x = 2048 i + 256 + 512 k.
constexpr int16_t LINE_Z = 30208 - 1024 * 10;
// Gives the x of a route point's middle from its piece and point number; for example, piece 3,
// point 1 gives 2048 * 3 + 256 + 512 = 6912, and piece 0 has its two points at 256 and 768.
int16_t point_x(int piece, int k) { return static_cast<int16_t>(2048 * piece + 256 + 512 * k); }

// Each case and each table row starts from fresh_case, so a row can move the route, the pose or
// the rate without leaking into the next.
class OpponentDrivingTest : public RouteLineTest {
protected:
    void fresh_case() override
    {
        // The base reset runs first so the car data, route and game state below are laid over a
        // clean route line environment.
        RouteLineTest::fresh_case();
        // 20 ticks per second is the baseline; the steering and pedal rows switch to 10 to show
        // that each per-tick step doubles.
        framespersec = 20;
        // Default car fields are encoded once and decoded into both specs, so the player and the
        // opponent start from the same bytes.
        const std::vector<uint8_t> simd = car_kit::encode_simd(car_kit::car_fields{});
        for (car_spec* spec : {&simd_player, &simd_opponent}) {
            simd_decode(spec, simd.data());
            fill_aero_table(aero, spec->aero_coefficient);
            // Both specs point at the fixture's one aero buffer, refilled for each spec from a
            // coefficient decoded from the same bytes.
            spec->aero_table = aero;
        }
        // A ten-piece default route, so the list does not close within the few points the cases
        // use.
        route({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        init_carstate_from_simd(&state.opponent, &simd_opponent, 1, 0, 0, 0, 0);
        init_carstate_from_simd(&state.player, &simd_player, 1, 0, 0, 0, 0);
        state.race_mode = 1;
        // The route indices are zeroed so the advance below takes the first entry; afterwards the
        // target is point 0 of piece 0, the route index is 0 and the point index is 1.
        state.opponent.route_index = 0;
        state.opponent.route_point_index = 0;
        opponent_advance_route();  // point 0 of piece 0, as at the start
        // The player is parked at the origin, away from the opponent's positions, so it does not
        // trigger a swerve.
        put(state.player, 0, 0, 0);
    }

    // The opponent's route list, closed by 0.
    void route(const std::vector<int16_t>& pieces)
    {
        // Pieces go at indices 0 to n-1 and a 0 follows them; the lap test shows that after the
        // last piece's last point the route index returns to 0 and the lap flag is set.
        int i = 0;
        for (int16_t p : pieces) trakdata_set_i16(opponent_route_track_indices, i++, p);
        trakdata_set_i16(opponent_route_track_indices, i, 0);
    }

    // Positions are given in world units and stored times 64; the code under test reads them back
    // with >> 6.
    static void put(car_state& car, int32_t x, int32_t y, int32_t z, int16_t yaw = 0)
    {
        car.pos_x = x * 64;
        car.pos_y = y * 64;
        car.pos_z = z * 64;
        car.yaw = yaw;
    }

    // A target (dx, dz) from the opponent with its road edges 150 to either
    // side in x.
    static void target(int16_t dx, int16_t dz, int16_t y = 0)
    {
        // The target is written straight into the opponent's route point, so the aim can be set
        // without going through the route list.
        route_point& rp = state.opponent.route_point;
        const int16_t x = static_cast<int16_t>((state.opponent.pos_x >> 6) + dx);
        const int16_t z = static_cast<int16_t>((state.opponent.pos_z >> 6) + dz);
        // The fields are the middle, edge A at x - 150 and edge B at x + 150, all at the same y
        // and z, followed by a 0.
        rp = route_point{{x, y, z}, {static_cast<int16_t>(x - 150), y, z}, {static_cast<int16_t>(x + 150), y, z}, 0};
    }

    // Backing store for both specs' aero tables, two halves of CAR_AERO_ENTRIES each.
    uint8_t aero[2 * CAR_AERO_ENTRIES]{};
};

TEST_F(OpponentDrivingTest, RouteListAdvancesPointByPointAndClosesTheLap)
{
    // Every piece here has two points, so each entry gives two advances: one returning 0 for point
    // 0 and one returning 1 for the piece's last point.
    route({0, 3, 7});
    state.opponent.route_index = 0;
    state.opponent.route_point_index = 0;
    struct step { int16_t x; uint16_t last; int16_t route_index; uint8_t point_index; uint8_t lap; };
    // The sixth step takes point 1 of piece 7 and reaches the closing 0: the route index wraps to
    // 0 and lap_flag becomes 1; it stays 1 when the seventh step starts the next lap.
    const step steps[] = {
        {point_x(0, 0), 0, 0, 1, 0}, {point_x(0, 1), 1, 1, 0, 0}, {point_x(3, 0), 0, 1, 1, 0},
        {point_x(3, 1), 1, 2, 0, 0}, {point_x(7, 0), 0, 2, 1, 0}, {point_x(7, 1), 1, 0, 0, 1},
        {point_x(0, 0), 0, 0, 1, 1},
    };
    for (const step& s : steps) {
        EXPECT_EQ(opponent_advance_route(), s.last);
        EXPECT_EQ(state.opponent.route_point.middle[0], s.x);
        // All pieces lie on one row, so every target's middle z is the row centre.
        EXPECT_EQ(state.opponent.route_point.middle[2], LINE_Z);
        EXPECT_EQ(state.opponent.route_index, s.route_index);
        EXPECT_EQ(state.opponent.route_point_index, s.point_index);
        EXPECT_EQ(state.opponent.lap_flag, s.lap);
    }
}

TEST_F(OpponentDrivingTest, RouteAdvanceTakesTheSpeedClassOfThePiece)
{
    // The rows expect the speed class at index 5 of oppnentSped, the sum of the piece's surface 3
    // and its speed class offset 2.
    oppnentSped[5] = 77;
    objects[STRAIGHT].surface = 3;
    straight[0].speed_class_offset = 2;
    opponent_advance_route();
    EXPECT_EQ(state.opponent_speed_class, 77);
}

TEST_F(OpponentDrivingTest, TargetWithin199IsPassed)
{
    // Facing east (yaw 768), the target (point 0 of piece 0) straight ahead.
    struct row { const char* what; int32_t distance; int32_t height; int16_t target_y; bool passed; };
    // A target is passed only below 200. A target y of -1 marks a target on the ground, and the
    // car's height is then ignored. With target y 0, the height enters the distance: 150 across
    // and 150 up give about 212, so the target is not passed.
    const row rows[] = {
        {"199 ahead", 199, 0, 0, true},
        {"200 ahead", 200, 0, 0, false},
        {"on the ground: height ignored", 199, 1000, -1, true},
        {"on the ground at 200", 200, 1000, -1, false},
        {"above the ground: height counts", 150, 150, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The fixture is reset for each row because a passed row has already moved the route on.
        fresh_case();
        // The car faces east (yaw 768) and is placed r.distance west of the target's middle, at
        // height r.height.
        put(state.opponent, point_x(0, 0) - r.distance, r.height, LINE_Z, 768);
        state.opponent.route_point.middle[1] = r.target_y;
        update_opponent_tick();
        // Passed: point 1 (the piece's last) is the target, the route is on piece 1.
        EXPECT_EQ(state.opponent.route_index, r.passed ? 1 : 0);
        EXPECT_EQ(state.opponent.route_point_index, r.passed ? 0 : 1);
        EXPECT_EQ(state.opponent.route_point.middle[0], r.passed ? point_x(0, 1) : point_x(0, 0));
        // Whether or not the target was passed, the aim lies straight ahead, so no steering is
        // applied.
        EXPECT_EQ(state.opponent.steering, 0);
    }
}

struct swerve_case {
    const char* what;
    // Offsets in world units along the opponent's axes at yaw 0: x to the side, z ahead, y up.
    int16_t side, ahead, above;  // the player's car from the opponent (yaw 0: x, z, y)
    uint8_t player_crash;
    uint8_t race_mode;
    uint8_t proximity;
    // A swerve always turns fully to one edge: 8 steering units in either direction.
    int16_t steering;  // -8 toward edge A (x - 150), 8 toward edge B, 0 straight on
};

TEST_F(OpponentDrivingTest, SwerveAroundThePlayersCar)
{
    // The rows bound the box: at most 180 to either side, 600 ahead, 180 behind and 90 above, with
    // no limit below. Proximity is 1 for a car on the right (including dead ahead) and 2 for one
    // on the left. The hint is only given from 77 behind and only for a player who has not
    // crashed. Race mode 2 disables both the swerve and the hint.
    const swerve_case cases[] = {
        {"right and ahead: edge A", 100, 300, 0, 0, 1, 1, -8},
        {"left and ahead: edge B", -100, 300, 0, 0, 1, 2, 8},
        {"straight ahead counts as right", 0, 300, 0, 0, 1, 1, -8},
        {"box corners are inside", 180, 600, 90, 0, 1, 1, -8},
        {"too far to the side", 181, 300, 0, 0, 1, 0, 0},
        {"too far ahead", 100, 601, 0, 0, 1, 0, 0},
        {"too high above", 100, 300, 91, 0, 1, 0, 0},
        {"far below still counts", -100, 300, -500, 0, 1, 2, 8},
        {"just behind: swerve, no hint", 100, -180, 0, 0, 1, 0, -8},
        {"hint from 77 behind", 100, -77, 0, 0, 1, 1, -8},
        {"too far behind", 100, -181, 0, 0, 1, 0, 0},
        {"crashed player: swerve, no hint", 100, 300, 0, 1, 1, 0, -8},
        {"demonstration drive never swerves", 100, 300, 0, 0, 2, 0, 0},
    };
    for (const swerve_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        put(state.opponent, 5000, 0, 5000);
        // The target lies 1000 straight ahead, so any steering in these rows comes from the swerve
        // alone.
        target(0, 1000);
        put(state.player, 5000 + c.side, c.above, 5000 + c.ahead);
        state.player.crash_state = c.player_crash;
        state.race_mode = c.race_mode;
        state.opponent_proximity = 2;  // last tick's hint is cleared
        update_opponent_tick();
        EXPECT_EQ(state.opponent_proximity, c.proximity);
        EXPECT_EQ(state.opponent.steering, c.steering);
    }
}

struct steer_case {
    const char* what;
    uint16_t fps;
    uint8_t front_contact;
    int16_t steering;
    int16_t dx, dz;  // target from the car (yaw 0)
    int16_t expected;
    int16_t route_angle;
};

TEST_F(OpponentDrivingTest, SteeringMovesAtALimitedRate)
{
    // Angles to the aim: 300 right of 1000 ahead reads arctangent entry 77
    // (300 * 65536 / 1000 = 19660, rounded to 256ths), 48 units; 5 right
    // reads entry 1, one unit. The route angle is measured the other way
    // round: -48 and -1 as 10-bit angles, 976 and 1023.
    const steer_case cases[] = {
        {"toward the aim", 20, 2, 0, 300, 1000, 8, 976},
        {"toward the aim at 10 ticks/s", 10, 2, 0, 300, 1000, 16, 976},
        {"back toward straight", 20, 2, 50, 0, 1000, 42, 0},
        {"within one step: the aim itself", 20, 2, 0, 5, 1000, 1, 1023},
        {"within one step from the left", 20, 2, -5, 0, 1000, 0, 0},
        {"front wheels in the air: toward 0", 20, 0, 50, 300, 1000, 42, 976},
        {"front wheels in the air at 10 ticks/s", 10, 0, 50, 300, 1000, 34, 976},
        {"front wheels in the air: snap to 0", 20, 0, -5, 300, 1000, 0, 976},
    };
    for (const steer_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        // Set after fresh_case, which restores 20.
        framespersec = c.fps;
        put(state.opponent, 5000, 0, 5000);
        // In these rows a front_contact of 2 counts as grounded and 0 as airborne.
        state.opponent.front_contact = c.front_contact;
        state.opponent.steering = c.steering;
        target(c.dx, c.dz);
        update_opponent_tick();
        EXPECT_EQ(state.opponent.steering, c.expected);
        // The route angle is measured to the aim target.
        EXPECT_EQ(state.opponent.route_angle, c.route_angle);
    }
}

struct look_case {
    const char* what;
    int16_t dx, dz;  // the target from the car
    int16_t collision_yaw;
    uint8_t sliding;
    uint8_t race_mode;
    int16_t route_index;
    uint8_t point_index;
    int16_t steering;
};

// Row "behind" expects route index 1 and point index 1 after starting at index 0 and point index
// 1. That is two advances, so the target becomes point 0 of piece 1 and steering goes to 8. When
// sliding, only one advance is taken, to point 1 of piece 0, and steering goes to -8, toward the
// left. After an impact or in the demonstration, the side target is not replaced.
TEST_F(OpponentDrivingTest, TargetOffToTheSideOrBehindLooksFurtherOn)
{
    // From (1000, 18968) facing north: point 1 of piece 0 lies 37 units left
    // of straight ahead, point 0 of piece 1 149 units right.
    const look_case cases[] = {
        {"at 256: the next point, aimed at", 1000, 0, 0, 0, 1, 1, 0, -8},
        {"at 256 after an impact: held at 65", 1000, 0, 100, 0, 1, 0, 1, 8},
        {"demonstration drive: held at 65", 1000, 0, 0, 0, 2, 0, 1, 8},
        {"behind: two points on, then held", 0, -1000, 0, 0, 1, 1, 1, 8},
        {"behind while sliding: one point on", 0, -1000, 0, 1, 1, 1, 0, -8},
        {"behind in the demonstration: one point on, held", 0, -1000, 0, 0, 2, 1, 0, 8},
    };
    for (const look_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        // The car is placed 1000 short of the route row at x 1000, so the route points lie ahead
        // of it along z.
        put(state.opponent, 1000, 0, LINE_Z - 1000);
        // (1000, 0) puts the target square to the side and (0, -1000) directly behind; both
        // replace the fixture's own target.
        target(c.dx, c.dz);
        state.opponent.collision_yaw = c.collision_yaw;
        state.opponent.sliding = c.sliding;
        state.race_mode = c.race_mode;
        update_opponent_tick();
        EXPECT_EQ(state.opponent.route_index, c.route_index);
        EXPECT_EQ(state.opponent.route_point_index, c.point_index);
        EXPECT_EQ(state.opponent.steering, c.steering);
    }
}

struct pedal_case {
    const char* what;
    uint16_t fps;
    uint8_t rear_contact;
    int16_t collision_yaw;
    uint16_t speed;
    int16_t grip_required;
    uint8_t race_mode;
    uint8_t speed_class;
    uint16_t drive_speed;
    uint8_t braking, accelerating;
    uint16_t speed_after_pedal;
};

TEST_F(OpponentDrivingTest, ThrottleAndBrakeBySpeedClass)
{
    // The rows put the class-10 band at 2304..3328 inclusive, that is (class - 1) * 256 to (class
    // + 3) * 256 in 16 bits. For class 0 the bottom wraps to 65280, so even 65279 accelerates. For
    // class 255 the top wraps to 512, so 65024 brakes. In the demonstration the bottom is 16128
    // whatever the class. After an impact the speed drops by 512 per tick at 20 ticks/s (3000
    // becomes 2488), or 1024 at 10, and neither pedal is used.
    const pedal_case cases[] = {
        {"driven wheels in the air", 20, 0, 0, 1000, 0, 1, 10, 0, 0, 0, 1000},
        {"after an impact: speed drops 512", 20, 2, 100, 3000, 0, 1, 10, 0, 0, 0, 2488},
        {"after an impact at 10 ticks/s: 1024", 10, 2, 100, 3000, 0, 1, 10, 0, 0, 0, 1976},
        {"grip exceeded: brake", 20, 2, 0, 1000, 1001, 1, 10, 0, 1, 0, 1000},
        {"below the band: accelerate", 20, 2, 0, 1000, 0, 1, 10, 2303, 0, 1, 1000},
        {"band bottom: no pedal", 20, 2, 0, 1000, 0, 1, 10, 2304, 0, 0, 1000},
        {"band top: no pedal", 20, 2, 0, 1000, 0, 1, 10, 3328, 0, 0, 1000},
        {"above the band: brake", 20, 2, 0, 1000, 0, 1, 10, 3329, 1, 0, 1000},
        {"class 0: the band wraps, always accelerate", 20, 2, 0, 1000, 0, 1, 0, 65279, 0, 1, 1000},
        {"class 255: the top wraps, no band", 20, 2, 0, 1000, 0, 1, 255, 65024, 1, 0, 1000},
        {"demonstration: fixed speed", 20, 2, 0, 1000, 0, 2, 0, 16127, 0, 1, 1000},
        {"demonstration: in the band", 20, 2, 0, 1000, 0, 2, 0, 16128, 0, 0, 1000},
    };
    for (const pedal_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        framespersec = c.fps;
        put(state.opponent, 5000, 0, 5000);
        target(0, 1000);
        state.opponent.rear_contact = c.rear_contact;
        state.opponent.collision_yaw = c.collision_yaw;
        state.opponent.speed = c.speed;
        state.opponent.drive_speed = c.drive_speed;
        state.opponent.grip_required = c.grip_required;
        // The grip available is fixed at 1000, so the grip-required row of 1001 is the only one
        // that exceeds it.
        state.opponent.grip_available = 1000;
        state.race_mode = c.race_mode;
        state.opponent_speed_class = c.speed_class;
        update_opponent_tick();
        EXPECT_EQ(state.opponent.braking, c.braking);
        EXPECT_EQ(state.opponent.accelerating, c.accelerating);
        // The engine step keeps the speed it found as the previous speed.
        EXPECT_EQ(state.opponent.prev_speed, c.speed_after_pedal);
    }
}

TEST_F(OpponentDrivingTest, ImpactBelowOneBrakingStepStopsTheCarAndEndsTheImpact)
{
    put(state.opponent, 5000, 0, 5000);
    target(0, 1000);
    state.opponent.collision_yaw = 100;
    // 511 is below the 512 that one braking step takes at 20 ticks/s, so the speed clamps to 0 and
    // the impact yaw clears.
    state.opponent.speed = 511;
    update_opponent_tick();
    EXPECT_EQ(state.opponent.prev_speed, 0);
    EXPECT_EQ(state.opponent.collision_yaw, 0);
}

TEST_F(OpponentDrivingTest, CrashedCarOnlyBrakes)
{
    struct row { uint16_t speed; uint8_t rear_contact; uint8_t event_flags; uint8_t braking; };
    // The rows show that a crashed car brakes only when its rear wheels touch the ground, and that
    // event flag 1 appears in the moving row (speed 700) but not at speed 0.
    for (const row r : {row{0, 2, 0, 1}, row{0, 0, 0, 0}, row{700, 2, 1, 1}}) {
        fresh_case();
        // The target is 100 ahead of the east-facing car, close enough to be passed if the crashed
        // car still followed its route.
        put(state.opponent, point_x(0, 0) - 100, 0, LINE_Z, 768);
        state.opponent.crash_state = 1;
        state.opponent.speed = r.speed;
        state.opponent.rear_contact = r.rear_contact;
        // Nonzero values, so that their being unchanged shows the tick neither steers nor measures
        // a crashed car.
        state.opponent.steering = 40;
        state.opponent.route_angle = 77;
        update_opponent_tick();
        EXPECT_EQ(state.opponent.event_flags, r.event_flags);
        EXPECT_EQ(state.opponent.braking, r.braking);
        EXPECT_EQ(state.opponent.accelerating, 0);
        // The target 100 ahead is not taken, nothing is steered or measured.
        EXPECT_EQ(state.opponent.route_point_index, 1);
        EXPECT_EQ(state.opponent.steering, 40);
        EXPECT_EQ(state.opponent.route_angle, 77);
    }
}

TEST_F(OpponentDrivingTest, FinishLineAfterALap)
{
    struct row { uint8_t lap; int16_t z; bool finished; };
    // The opponent finishes only when it is past the start row's z (LINE_Z + 1, not LINE_Z) and
    // its lap flag is set.
    for (const row r : {row{1, LINE_Z + 1, true}, row{1, LINE_Z, false}, row{0, LINE_Z + 1, false}}) {
        fresh_case();
        track_angle = 0;
        start_finish_row = 10;
        start_finish_column = 0;
        elapsed_time1 = 300;
        state.frame = 40;
        put(state.opponent, 5000, 0, r.z);
        target(0, 1000);
        state.opponent.lap_flag = r.lap;
        update_opponent_tick();
        EXPECT_EQ(state.opponent.crash_state, r.finished ? 3 : 0);
        // The finish time is elapsed_time1 plus the frame: 300 + 40 = 340.
        EXPECT_EQ(state.opponent_finish_time, r.finished ? 340 : 0);
        EXPECT_EQ(state.oEndFrame, r.finished ? 40 : 0);
        EXPECT_EQ(state.end_reason, 0);
    }
}

}  // namespace
