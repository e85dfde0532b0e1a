// SPDX-License-Identifier: GPL-2.0-or-later
// The player's tick: the steering wheel at 20 and 10 ticks per second, a car
// that has ended its race, and the route bookkeeping along a route line
// (progress, skipped pieces and their penalty, laps, driving backward) up to
// the finish line.
#include "simulation/player_tick.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "kit/route_line.h"
#include "simulation/car_data.h"
#include "simulation/engine.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {

void use_frame_rate(uint16_t fps)
{
    // Sets the frame rate and the response table together; any rate other than 10 gets the 20 per
    // second table.
    framespersec = fps;
    steerWhlRespTable_ptr = fps == 10 ? steerWhlRespTable_10fps : steerWhlRespTable_20fps;
}

// One steering check: frame rate, speed, wheel before the tick, steer bits (1 right, 2 left, 0 or
// 3 recentre) and the expected wheel after.
struct steering_case {
    const char* what;
    uint16_t fps;
    uint16_t speed;
    int16_t steering;
    uint8_t steer;
    int16_t expected;
};

TEST(Steering, WheelMovesByTheResponseTableOfTheFrameRate)
{
    // The band is the speed's top nibble, so 0x5000 and 0x5FFF are both band 5. At 20 per second a
    // band 0 press moves the wheel 8, and at 10 per second 16; countersteering moves it 32 or 64
    // instead. Releasing recentres by a step that depends on band and rate (100 to 86, or to 72 at
    // 10 per second) and snaps to 0 when the result falls in the dead zone, as 20 to 6 does.
    const steering_case cases[] = {
        {"20/s band 0 right", 20, 0, 0, 1, 8},
        {"20/s band 0 left", 20, 0, 0, 2, -8},
        {"10/s band 0 right", 10, 0, 0, 1, 16},
        {"20/s band 5 right", 20, 0x5000, 0, 1, 4},
        {"10/s band 5 left", 10, 0x5FFF, 0, 2, -8},
        {"20/s band 15 left from the right", 20, 0xF000, 30, 2, 26},
        {"10/s band 15 left is no steering: recentre by 2", 10, 0xF000, 30, 2, 28},
        {"10/s band 15 right", 10, 0xF000, 30, 1, 31},
        {"20/s countersteer from the left", 20, 0, -100, 1, -68},
        {"10/s countersteer from the left", 10, 0, -100, 1, -36},
        {"20/s countersteer from the right", 20, 0, 100, 2, 68},
        {"just left of centre is no countersteer", 20, 0, -1, 1, 7},
        {"clamped at 240", 20, 0, 236, 1, 240},
        {"clamped at -240", 10, 0, -230, 2, -240},
        {"both bits recentre", 20, 0x1000, 100, 3, 86},
        {"recentre from the right", 20, 0x1000, 100, 0, 86},
        {"recentre from the left", 20, 0x1000, -100, 0, -86},
        {"recentre within one step snaps to 0", 20, 0x1000, 14, 0, 0},
        {"recentre into the dead zone", 20, 0x1000, 20, 0, 0},
        {"10/s recentre", 10, 0x1000, 100, 0, 72},
        {"standing car keeps the wheel", 20, 0, 100, 0, 100},
        {"standing car: dead zone", 20, 0, 5, 0, 0},
        {"countersteer from just left of the dead zone", 20, 0, -3, 1, 29},
        {"no dead zone while steering", 20, 0xF000, 0, 1, 1},
    };
    for (const steering_case& c : cases) {
        use_frame_rate(c.fps);
        // Each case starts from a fresh state, so only speed and steering carry in. -1 counts as
        // centre but -3 lies left of the dead zone, so only -3 countersteers (-3 + 32 = 29).
        state = game_state{};
        state.player.speed = c.speed;
        state.player.steering = c.steering;
        update_player_steering_input(c.steer);
        EXPECT_EQ(state.player.steering, c.expected) << c.what;
    }
}

TEST(Steering, WheelNeverPassesTheLimitsWhenHeld)
{
    // Holding either direction for 100 ticks at both rates stops exactly on 240 or -240, so no
    // step jumps past the limit.
    for (uint16_t fps : {uint16_t{20}, uint16_t{10}}) {
        use_frame_rate(fps);
        state = game_state{};
        for (int i = 0; i < 100; ++i) update_player_steering_input(1);
        EXPECT_EQ(state.player.steering, 240) << fps;
        for (int i = 0; i < 100; ++i) update_player_steering_input(2);
        EXPECT_EQ(state.player.steering, -240) << fps;
    }
}

class PlayerTickTest : public RouteLineTest {
protected:
    void fresh_case() override
    {
        // The car data is built from default fields, decoded into simd_player and copied to the
        // opponent. The player then idles in first gear with the automatic gearbox, all four
        // wheels in contact and yaw 768, facing east along the route.
        RouteLineTest::fresh_case();
        use_frame_rate(20);
        car_kit::car_fields f;
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        simd_decode(&simd_player, simd.data());
        simd_opponent = simd_player;
        car_state& car = state.player;
        car.gear = 1;
        car.rpm = car.prev_rpm = simd_player.idle_rpm;
        car.auto_gearbox = 1;
        car.front_contact = car.rear_contact = 2;
        car.contact_total = 4;
        for (uint8_t& s : car.wheel_surface) s = 1;
        car.yaw = 768; // facing east, along the route (yaw 0 faces +z, 256 faces -x)
        // Both penalty counters are globals, cleared so each case starts with no pending penalty.
        show_penalty_counter = 0;
        penalty_time = 0;
    }
    // The car stands on piece `piece` after the tick before.
    void on_piece(int piece)
    {
        // Moves the car to the piece's column, then runs one tick with no input and 80 as the
        // legacy SI value.
        place(column_of(piece));
        update_player_tick_with_legacy_si(0, 80);
    }
    void start_at(int piece)
    {
        // Setting both indices and calling matched makes the piece the confirmed one before any
        // tick.
        state.player_route_index = state.player_prev_route_index = static_cast<int16_t>(piece);
        matched(piece);
        place(column_of(piece));
    }
};

TEST_F(PlayerTickTest, ProgressAlongTheRouteWithoutPenalty)
{
    start_at(0);
    on_piece(1);
    EXPECT_EQ(state.player_route_index, 1);
    EXPECT_EQ(state.player_prev_route_index, 1);
    // Going from 1 to 3 skips two pieces and is accepted at once, with no penalty and no route
    // mode change.
    on_piece(3); // two pieces skipped: still no penalty
    EXPECT_EQ(state.player_route_index, 3);
    EXPECT_EQ(state.penalty, 0);
    EXPECT_EQ(state.player_route_mode, 0);
}

TEST_F(PlayerTickTest, SkippingThreePiecesNeitherPenalisesNorAdvances)
{
    start_at(0);
    // Three skipped pieces are only noted in the previous index; the confirmed index and the
    // penalty stay as they were.
    on_piece(4);
    EXPECT_EQ(state.player_route_index, 0);
    EXPECT_EQ(state.player_prev_route_index, 4);
    EXPECT_EQ(state.penalty, 0);
}

TEST_F(PlayerTickTest, LongShortcutCostsThreeSecondsPerPieceOnceConfirmed)
{
    struct sighting {
        int piece;
        uint8_t retry;
        int16_t route_index;
        uint16_t penalty;
    };
    // From piece 0 to piece 5 (four skipped), then on along 6 and 7: the third
    // sighting accepts, with the six pieces skipped by then (6 x 20 x 3 ticks).
    const sighting sightings[] = {{5, 1, 0, 0}, {6, 2, 0, 0}, {7, 0, 7, 360}};
    start_at(0);
    for (const sighting& s : sightings) {
        on_piece(s.piece);
        EXPECT_EQ(state.route_retry, s.retry) << "piece " << s.piece;
        EXPECT_EQ(state.player_route_index, s.route_index) << "piece " << s.piece;
        EXPECT_EQ(state.penalty, s.penalty) << "piece " << s.piece;
    }
    EXPECT_EQ(penalty_time, 360);
    EXPECT_EQ(show_penalty_counter, 80);
    // A tick on the already confirmed tile adds nothing and only counts the notice down, from 80
    // to 79.
    on_piece(7); // same tile: nothing changes, the notice counts down
    EXPECT_EQ(state.penalty, 360);
    EXPECT_EQ(show_penalty_counter, 79);
}

TEST_F(PlayerTickTest, PenaltyScalesWithTheFrameRate)
{
    // At 10 per second the same shortcut costs 6 x 10 x 3 = 180 ticks and the notice lasts 40
    // ticks, the same time in seconds.
    use_frame_rate(10);
    start_at(0);
    on_piece(5);
    on_piece(6);
    on_piece(7);
    EXPECT_EQ(state.penalty, 180);
    EXPECT_EQ(show_penalty_counter, 40);
}

TEST_F(PlayerTickTest, ReachingTheStartPieceCountsALap)
{
    // Moving from the last piece onto piece 0 is one step forward: a lap, not a skip, so it
    // carries no penalty.
    start_at(PIECES - 1);
    on_piece(0);
    EXPECT_EQ(state.player.lap_flag, 1);
    EXPECT_EQ(state.player_route_index, 0);
    EXPECT_EQ(state.penalty, 0);
}

TEST_F(PlayerTickTest, DrivingBackwardSetsTheBackwardModeAndHint)
{
    start_at(5);
    // yaw 256 faces west. Stepping back from 5 to 4 sets route mode 2 and hint 3, records 4 only
    // as the previous index and raises route_retry to 1, while 5 stays confirmed.
    state.player.yaw = 256; // facing west, against the route
    on_piece(4);
    EXPECT_EQ(state.player_route_mode, 2);
    EXPECT_EQ(state.direction_indicator, 3);
    EXPECT_EQ(state.player_prev_route_index, 4);
    EXPECT_EQ(state.player_route_index, 5);
    EXPECT_EQ(state.route_retry, 1);
}

TEST_F(PlayerTickTest, TurningAroundEndsTheBackwardMode)
{
    struct turn_case {
        int16_t yaw;
        uint8_t mode;
    };
    // The route runs east: along it means a yaw within 127 of 768 (yaw 0 faces
    // +z, 256 faces -x), whichever way round the difference is taken.
    const turn_case cases[] = {{768 + 100, 0}, {768 + 127, 0}, {768 - 127, 0}, {768 + 128, 2}, {768 - 128, 2}, {256, 2}};
    // Each case first enters backward mode from 5 to 4, then turns and moves on to 3; leaving the
    // mode also puts 3 in the car's own route_index, with route_retry 1.
    for (const turn_case& c : cases) {
        fresh_case();
        start_at(5);
        state.player.yaw = 256;
        on_piece(4);
        ASSERT_EQ(state.player_route_mode, 2);
        state.player.yaw = c.yaw;
        on_piece(3);
        EXPECT_EQ(state.player_route_mode, c.mode) << c.yaw;
        if (c.mode == 0) {
            EXPECT_EQ(state.route_retry, 1) << c.yaw;
            EXPECT_EQ(state.player.route_index, 3) << c.yaw;
        } else {
            EXPECT_EQ(state.direction_indicator, 3) << c.yaw;
        }
    }
}

TEST_F(PlayerTickTest, RouteTargetFollowsThePointsAcrossPieces)
{
    // Piece 0's points lie at x 256 and 768, piece 1's at 2304 and 2816 (the
    // car stands at x 512, facing east).
    start_at(0);
    // route_index -1 forces a point search on the first tick. The later steps trace the target
    // moving from piece 0's last point to piece 1's first, where it stays because 2304 - 512 =
    // 1792 is more than 274.
    state.player.route_index = -1;
    struct target_step {
        int16_t route_index;
        uint8_t point_index;
        int16_t target_x;
        int16_t route_angle;
    };
    const target_step steps[] = {
        {0, 1, 256, 512},   // point search: point 0 is kept although behind
        {1, 0, 768, 0},     // the last point of piece 0: the target moves on
        {1, 1, 2304, 0},    // the first point of piece 1
        {1, 1, 2304, 0},    // more than 274 ahead: kept
    };
    for (const target_step& e : steps) {
        update_player_tick_with_legacy_si(0, 80);
        EXPECT_EQ(state.player.route_index, e.route_index);
        EXPECT_EQ(state.player.route_point_index, e.point_index);
        EXPECT_EQ(state.player.route_point.middle[0], e.target_x);
        EXPECT_EQ(state.player.route_point.middle[2], track_row_centers[ROW]);
        EXPECT_EQ(state.player.route_angle, e.route_angle);
        EXPECT_EQ(state.direction_indicator, 0);
    }
}

TEST_F(PlayerTickTest, DirectionHintPointsTowardTheTarget)
{
    struct hint_case {
        int16_t yaw;
        uint8_t hint;
    };
    // The target lies 1792 units east of the car.
    const hint_case cases[] = {{768, 0}, {0, 2}, {512, 1}, {256, 0}};
    for (const hint_case& c : cases) {
        // Each case rebuilds the route state and aims at piece 1's first point, so only the yaw
        // differs; facing straight away (yaw 256) gives the same hint 0 as facing the target.
        fresh_case();
        start_at(0);
        state.player.route_index = 1;
        state.player.route_point_index = 1;
        state.player.route_point.middle[0] = 2304;
        state.player.route_point.middle[2] = static_cast<int16_t>(track_row_centers[ROW]);
        state.player.yaw = c.yaw;
        update_player_tick_with_legacy_si(0, 80);
        EXPECT_EQ(state.direction_indicator, c.hint) << c.yaw;
    }
}

TEST_F(PlayerTickTest, LeavingTheRouteAndComingBack)
{
    start_at(2);
    // Column 5 lies on no route piece, so the tick sets route mode 1 without raising route_retry
    // or showing a hint; reaching piece 3 returns to mode 0 and confirms it.
    place(5); // between pieces 2 and 3
    update_player_tick_with_legacy_si(0, 80);
    EXPECT_EQ(state.player_route_mode, 1);
    EXPECT_EQ(state.route_retry, 0);
    EXPECT_EQ(state.direction_indicator, 0);
    on_piece(3);
    EXPECT_EQ(state.player_route_mode, 0);
    EXPECT_EQ(state.player_route_index, 3);
}

TEST_F(PlayerTickTest, CrashedCarAtRestIsLeftUntouched)
{
    start_at(0);
    // With crash_state 1 and acceleration held, the tick leaves rpm and event flags alone, clears
    // the hint and skips the route search even though the car stands on piece 3, but still counts
    // the penalty notice down.
    state.player.crash_state = 1;
    state.player.rpm = 1234;
    state.direction_indicator = 2;
    show_penalty_counter = 3;
    const car_state before = state.player;
    place(column_of(3));
    update_player_tick_with_legacy_si(CAR_INPUT_ACCELERATE, 80);
    EXPECT_EQ(state.player.rpm, before.rpm);
    EXPECT_EQ(state.player.event_flags, 0);
    EXPECT_EQ(state.direction_indicator, 0);
    EXPECT_EQ(state.player_route_index, 0) << "no penalty search";
    EXPECT_EQ(show_penalty_counter, 2);
}

TEST_F(PlayerTickTest, FinishedCarKeepsBrakingWhileItRolls)
{
    start_at(0);
    // With crash_state 3, even with accelerate and right held, the car brakes, does not
    // accelerate, loses speed and recentres its wheel, and travDist takes the new speed.
    state.player.crash_state = 3;
    state.player.drive_speed = state.player.speed = 3000;
    state.player.steering = 100;
    update_player_tick_with_legacy_si(CAR_INPUT_ACCELERATE | CAR_INPUT_RIGHT, 80);
    EXPECT_EQ(state.player.braking, 1);
    EXPECT_EQ(state.player.accelerating, 0);
    EXPECT_LT(state.player.speed, 3000);
    EXPECT_LT(state.player.steering, 100) << "no steering input: the wheel recentres";
    EXPECT_EQ(state.travDist, state.player.speed);
}

struct race_end_request {
    int16_t type;
    int16_t car;
};
std::vector<race_end_request> race_end_requests;
// Takes the place of the crash state observer in the finish test and records each request as type
// and car.
void record_race_end(int16_t type, int16_t car) { race_end_requests.push_back({type, car}); }

TEST_F(PlayerTickTest, PassingTheLineAfterALapAsksForTheFinish)
{
    struct finish_case {
        const char* what;
        int16_t from_piece;   // piece confirmed before the tick
        int past_line;        // units east of the line, which runs north-south through piece 0
        bool finish;
    };
    const finish_case cases[] = {
        {"closing the lap one unit past the line", PIECES - 1, 1, true},
        {"closing the lap on the line itself", PIECES - 1, 0, false},
        {"closing the lap before the line", PIECES - 1, -1, false},
        {"past the line without a lap", 0, 1, false},
    };
    for (const finish_case& c : cases) {
        fresh_case();
        track_angle = 256; // the route runs east: yaw -256 faces along it
        start_finish_column = 0;
        start_finish_row = ROW;
        race_end_requests.clear();
        update_crash_state_observer = record_race_end;
        start_at(c.from_piece);
        place(0);
        // Each unit of c.past_line is 64 in pos_x, so the car ends up that many units east or west
        // of the north-south line through piece 0.
        state.player.pos_x += c.past_line * 64;
        update_player_tick_with_legacy_si(0, 80);
        // A finish request, type 3 for car 0, comes only when the tick closes a lap and the car is
        // strictly east of the line; on the line, before it, or past it without a lap, nothing is
        // asked.
        EXPECT_EQ(state.player.lap_flag, c.from_piece == 0 ? 0 : 1) << c.what;
        ASSERT_EQ(race_end_requests.size(), c.finish ? 1u : 0u) << c.what;
        if (c.finish) {
            EXPECT_EQ(race_end_requests[0].type, 3) << c.what;
            EXPECT_EQ(race_end_requests[0].car, 0) << c.what;
        }
    }
}

TEST_F(PlayerTickTest, ResidueWordsOfTheTick)
{
    start_at(0);
    state.player.drive_speed = state.player.speed = 0x2000;
    // The SI value given to the tick, here 77, ends up in word 11 of legacy_execution_residue.
    update_player_tick_with_legacy_si(0, 77);
    EXPECT_EQ(legacy_execution_residue[11], 77);
}

} // namespace
