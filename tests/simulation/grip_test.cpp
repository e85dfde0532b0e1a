// SPDX-License-Identifier: GPL-2.0-or-later
// Grip: the "--lcb" rounding, grass, sliding and drift of the player's car, the
// computer car that never slides, banked pieces, the residue words, and the
// shortcut search over a route laid out in the track data block.
#include "simulation/grip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/fresh_program.h"
#include "tools/datakit/car_data_builder.h"
#include "kit/route_line.h"
#include "platform/le_access.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"

namespace {

struct corner_case {
    int16_t value;
    int shift;
    int16_t on;
    int16_t off;
};

TEST(CorneringAngle, LeftCornerBiasRoundsNegativeValuesDown)
{
    const corner_case cases[] = {
        {-5, 1, -3, -2}, {5, 1, 2, 2},         {-5, 0, -5, -5},  {-5, 33, -3, -2}, // only 5 bits of the shift count
        {-5, 16, -1, 0}, {5, 16, 0, 0},        {-1, 4, -1, 0},   {-32768, 1, -16384, -16384},
        {-350, 2, -88, -87}, {32767, 15, 0, 0}, {-32768, 15, -1, -1},
    };
    for (const corner_case& c : cases) {
        left_corner_bias_enabled = 1;
        EXPECT_EQ(scale_cornering_angle(c.value, c.shift), c.on) << c.value << " >> " << c.shift;
        left_corner_bias_enabled = 0;
        EXPECT_EQ(scale_cornering_angle(c.value, c.shift), c.off) << c.value << " >> " << c.shift;
    }
}

TEST(CorneringAngle, SwitchFromTheCommandLine)
{
    struct switch_case {
        std::vector<const char*> args;
        int16_t expected;
    };
    const switch_case cases[] = {
        {{"zembrit"}, 1},
        {{"zembrit", "--lcb:off"}, 0},
        {{"zembrit", "--LCB:OFF"}, 0},
        {{"zembrit", "--lcb:off", "--lcb:on"}, 1},
        {{"zembrit", "--lcb:off", "--pg:on"}, 0},
        {{"--lcb:off"}, 1},
    };
    for (const switch_case& c : cases) {
        left_corner_bias_enabled = 5;
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        configure_left_corner_bias(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(left_corner_bias_enabled, c.expected) << c.args.back();
    }
}

// Grip on a car with a base grip of 100 and a road grip of 256 per wheel:
// grip_available = (200 * 1024) >> 10 = 200.
class GripTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start, then this fixture's car; table cases call
    // it again for each row.
    void fresh_case()
    {
        kit_fresh_program();
        car_kit::car_fields f;
        f.base_grip = 100;
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        simd_decode(&spec, simd.data());
        car = car_state{};
        for (uint8_t& s : car.wheel_surface) s = 1;
        car.front_contact = car.rear_contact = 2;
        car.contact_total = 4;
        left_corner_bias_enabled = 1;
    }
    void drive(uint16_t speed, int16_t steering)
    {
        car.drive_speed = car.speed = speed;
        car.steering = steering;
    }
    car_spec spec{};
    car_state car{};
};

TEST_F(GripTest, GrassTakesAShareOfTheSpeedPerWheel)
{
    struct grass_case {
        int wheels;
        uint16_t expected;
    };
    // 25600: one wheel 1/256, two 1/192, three 1/128, four 1/64.
    const grass_case cases[] = {{0, 25600}, {1, 25500}, {2, 25467}, {3, 25400}, {4, 25200}};
    for (const grass_case& c : cases) {
        fresh_case();
        for (int w = 0; w < c.wheels; ++w) car.wheel_surface[w] = 4;
        drive(25600, 0);
        update_grip(&car, &spec, 1);
        EXPECT_EQ(car.speed, c.expected) << c.wheels << " wheels on grass";
        EXPECT_EQ(car.drive_speed, c.expected);
    }
}

TEST_F(GripTest, NoWheelOnTheGroundStopsTurning)
{
    drive(0x4000, 200);
    car.contact_total = 0;
    car.sliding = 1;
    car.yaw_rate = 33;
    update_grip(&car, &spec, 1);
    EXPECT_EQ(car.sliding, 0);
    EXPECT_EQ(car.yaw_rate, 0);
    EXPECT_EQ(car.speed, 0x4000);
}

TEST_F(GripTest, PlayerSlidesWhenTheTurnNeedsMoreGripThanOffered)
{
    struct slide_case {
        int16_t lcb;
        int16_t steering;
        int16_t yaw_rate;
        uint16_t speed;
    };
    // h = 32: need (200 >> 3) * (1024 >> 6) = 400 > 200; Q = 51200 / 1024 = 50;
    // T = (D + 3Q) / 4: 350 / 4 = 87 right; -350 / 4 = -88 (bias) or -87 left.
    // The speed loses twice the slip: 2 * (200 - 87) = 226, 2 * 112, 2 * 113.
    const slide_case cases[] = {
        {1, 200, 87, 8192 - 226},
        {0, 200, 87, 8192 - 226},
        {1, -200, -88, 8192 - 224},
        {0, -200, -87, 8192 - 226},
    };
    for (const slide_case& c : cases) {
        fresh_case();
        left_corner_bias_enabled = c.lcb;
        drive(0x2000, c.steering);
        update_grip(&car, &spec, 1);
        EXPECT_EQ(car.grip_required, 400);
        EXPECT_EQ(car.grip_available, 200);
        EXPECT_EQ(car.sliding, 1);
        EXPECT_EQ(car.yaw_rate, c.yaw_rate) << "lcb " << c.lcb << " steering " << c.steering;
        EXPECT_EQ(car.speed, c.speed) << "lcb " << c.lcb << " steering " << c.steering;
        EXPECT_EQ(car.drive_speed, c.speed);
        EXPECT_EQ(car.slip_accum, 0) << "used only within the tick";
        EXPECT_EQ(car.event_flags & 2, 2) << "squeal on a road surface";
        EXPECT_EQ(car.drift_angle, 0);
    }
}

TEST_F(GripTest, SlidingOnLooseGroundSetsTheSkidEventAndHugeSlipStopsTheCar)
{
    for (uint8_t& s : car.wheel_surface) s = 3;
    drive(0x2000, 200);
    update_grip(&car, &spec, 1);
    EXPECT_EQ(car.event_flags, 4);

    fresh_case();
    spec.base_grip = 0; // nothing offered: the whole demand slips
    car.drive_speed = 0x0800;
    car.speed = 200;
    car.steering = 200;
    update_grip(&car, &spec, 1);
    EXPECT_EQ(car.sliding, 1);
    EXPECT_EQ(car.speed, 0);
    EXPECT_EQ(car.drive_speed, 0);
}

TEST_F(GripTest, ComputerCarNeverSlides)
{
    drive(0x4000, 100);
    update_grip(&car, &spec, 0);
    EXPECT_GT(car.grip_required, car.grip_available);
    EXPECT_EQ(car.sliding, 0);
    EXPECT_EQ(car.yaw_rate, 400);
    EXPECT_EQ(car.speed, 0x4000);
}

TEST_F(GripTest, TurnFarBeyondTheGripStartsADrift)
{
    // h = 64: need 25 * 64 = 1600 > 200 + 1000. Q = 51200 / 4096 = 12,
    // T = 236 / 4 = 59, k = (59 - 200) / 14 = -10, drift = -10 / 2 = -5,
    // then the impact yaw takes the drift: 0 - (-5) = 5.
    drive(0x4000, 200);
    update_grip(&car, &spec, 1);
    EXPECT_EQ(car.drift_angle, -5);
    EXPECT_EQ(car.collision_yaw, 5);
    EXPECT_EQ(car.yaw_rate, 59);
    EXPECT_EQ(car.speed, 16384 - 2 * 141);
}

TEST_F(GripTest, DriftThatEndsKeepsTheSpeedShareAlongTheImpactYaw)
{
    struct drift_end_case {
        int16_t collision_yaw;
        uint16_t expected_speed;
    };
    // cos(100) = 13395: 2048 * 13395 / 16384 = 1674; cos(300) < 0 gives 0.
    const drift_end_case cases[] = {{100, 1674}, {300, 0}, {0, 2048}};
    for (const drift_end_case& c : cases) {
        fresh_case();
        drive(0x0800, 0);
        car.drift_angle = 1;
        car.collision_yaw = c.collision_yaw;
        update_grip(&car, &spec, 1);
        EXPECT_EQ(car.drift_angle, 0);
        EXPECT_EQ(car.collision_yaw, 0);
        EXPECT_EQ(car.speed, c.expected_speed) << "impact yaw " << c.collision_yaw;
        EXPECT_EQ(car.yaw_rate, 0) << "no turn while drifting";
    }
}

TEST_F(GripTest, HeadingCreepsBackToTheAxesWithoutSteering)
{
    struct creep_case {
        int16_t yaw;
        int16_t steering;
        int16_t expected;
    };
    const creep_case cases[] = {
        {261, 0, 260}, {251, 0, 252}, {7, 0, 6}, {-7, 0, -6}, {8, 0, 8}, {248, 0, 248}, {261, 8, 261},
    };
    for (const creep_case& c : cases) {
        fresh_case();
        drive(0, c.steering);
        car.yaw = c.yaw;
        update_grip(&car, &spec, 1);
        EXPECT_EQ(car.yaw, c.expected) << c.yaw;
    }
}

TEST_F(GripTest, ResidueWordsAfterGrip)
{
    drive(0x2000, 200);
    const uint16_t drive_before = car.drive_speed;
    const uint16_t speed_before = car.speed;
    update_grip(&car, &spec, 1);
    update_legacy_grip_stack_words(&car, &spec, drive_before, speed_before, 80);
    EXPECT_EQ(legacy_execution_residue[11], 80);
    EXPECT_EQ(legacy_execution_residue[8], 0);   // 200 >> 8
    EXPECT_EQ(legacy_execution_residue[9], 1024); // (0x2000 >> 8) squared
    EXPECT_EQ(legacy_execution_residue[10], 0);

    fresh_case();
    spec.base_grip = -3;
    spec.surface_grip[1] = -256; // both negative: 6 offered, nothing needed
    drive(0, 0);
    update_grip(&car, &spec, 1);
    update_legacy_grip_stack_words(&car, &spec, 0, 0, 5);
    EXPECT_EQ(legacy_execution_residue[9], -6);
    EXPECT_EQ(legacy_execution_residue[10], -1);
    EXPECT_EQ(legacy_execution_residue[8], -1);
    EXPECT_EQ(legacy_execution_residue[11], 5);
}

struct search_case {
    const char* what;
    int16_t from;
    int car_column;
    int car_row;
    uint16_t result;
    int16_t count;
    int16_t piece;
};

TEST_F(RouteLineTest, ShortcutSearchCountsTheSkippedPieces)
{
    // Piece i lies at column 2 i.
    const search_case cases[] = {
        {"the next piece", 2, 6, ROW, 1, 0, 3},
        {"three pieces skipped", 0, 8, ROW, 1, 3, 4},
        {"from the last piece past the start", 9, 2, ROW, 1, -1, 1},
        {"the start piece itself", 9, 0, ROW, 1, 0, 0},
        {"not on the route", 2, 5, ROW, 1, -2, 2},
        {"west of the grid", 2, -1, ROW, 1, -2, 2},
        {"north of the grid", 2, 6, -1, 1, -2, 2},
        {"still on the matched tile", 2, 4, ROW, 0, 0, 2},
    };
    for (const search_case& c : cases) {
        matched(2);
        place(c.car_column, c.car_row);
        int16_t piece = c.from;
        int16_t count = 99;
        EXPECT_EQ(detect_penalty(&piece, &count), c.result) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(piece, c.piece) << c.what;
    }
}

TEST_F(RouteLineTest, OffRouteSearchRemembersTheCarsTileButOffGridDoesNot)
{
    matched(2);
    place(5, ROW);
    int16_t piece = 2, count = 0;
    detect_penalty(&piece, &count);
    EXPECT_EQ(state.last_matched_tile[0], 5);
    EXPECT_EQ(state.last_matched_tile[1], 5);
    EXPECT_EQ(state.last_matched_tile[2], ROW);
    EXPECT_EQ(state.last_matched_tile[3], ROW);

    matched(2);
    place(30, ROW);
    detect_penalty(&piece, &count);
    EXPECT_EQ(count, -2);
    EXPECT_EQ(state.last_matched_tile[0], 4);
}

TEST_F(RouteLineTest, ATwoColumnPieceAnswersZeroOnBothColumns)
{
    track_route_element_ids[5] = WIDE;
    matched(4);
    place(11, ROW); // the east column of piece 5 (column 10)
    int16_t piece = 4, count = 9;
    EXPECT_EQ(detect_penalty(&piece, &count), 1);
    EXPECT_EQ(piece, 5);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(state.last_matched_tile[0], 10);
    EXPECT_EQ(state.last_matched_tile[1], 11);
    place(10, ROW);
    EXPECT_EQ(detect_penalty(&piece, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(RouteLineTest, BranchPointIsTheAnswerForThePieceAfterIt)
{
    trakdata_set_i16(track_alternate_route_links, 2, 7);
    matched(2);
    place(6, ROW);
    int16_t piece = 2, count = 9;
    detect_penalty(&piece, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(piece, 2);
}

TEST_F(RouteLineTest, InvalidStartContinuesWithTheLegacyRouteWord)
{
    struct word_case {
        int16_t word;
        int16_t count;
        int16_t piece;
    };
    // Piece -1 is examined first (its tile comes from the bytes before the
    // route tables: column 0, row 0), then the search goes on at the word.
    const word_case cases[] = {{3, 1, 3}, {-1, -2, -1}, {0x7FFF, -2, -1}};
    for (const word_case& c : cases) {
        legacy_execution_residue[12] = c.word;
        matched(2);
        place(6, ROW);
        int16_t piece = -1, count = 9;
        EXPECT_EQ(detect_penalty(&piece, &count), 1);
        EXPECT_EQ(count, c.count) << c.word;
        EXPECT_EQ(piece, c.piece) << c.word;
    }
}

TEST_F(RouteLineTest, BankedPieceUnderTheCarAddsAFifthOfTheRoll)
{
    struct bank_case {
        uint8_t element;
        uint8_t north_element;
        int16_t roll;
        int16_t expected;
        int column = 3;        // of the car's tile
        int t = 4;             // the car's z tile (row 25); one tile north is z tile 5
        uint8_t elsewhere = 0; // the piece in every other cell of the map
    };
    const bank_case cases[] = {
        {53, 0, 10, 2}, {55, 0, -10, -2}, {56, 0, 10, 0}, {53, 0, 4, 0},
        {254, 52, 12, 2}, // a filler resolves to the piece one tile north
        // Off the map the car stands on no piece, though banked pieces fill
        // the map up to its edges.
        {53, 53, 10, 0, -1, 4, 53},  // just west of column 0
        {53, 53, 10, 0, 30, 4, 53},  // just east of the last column
        {53, 53, 10, 0, 3, 30, 53},  // just north of the last row
        {53, 53, 10, 0, 3, -1, 53},  // just south of row 0
        {53, 53, 10, 0, -1, 30, 53}, // off the north-west corner
        // A west filler at column 0 points off the map: no piece.
        {255, 53, 10, 0, 0, 4, 53},
    };
    const auto on_map = [](int column, int t) { return column >= 0 && column < 30 && t >= 0 && t < 30; };
    for (const bank_case& c : cases) {
        car_kit::car_fields f;
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        car_spec spec{};
        simd_decode(&spec, simd.data());
        std::memset(track_element_map, c.elsewhere, 900);
        if (on_map(c.column, c.t)) track_element_map[c.t * 30 + c.column] = c.element;
        if (on_map(c.column, c.t + 1)) track_element_map[(c.t + 1) * 30 + c.column] = c.north_element;
        car_state car{};
        for (uint8_t& s : car.wheel_surface) s = 1;
        car.contact_total = 4;
        car.pos_x = (c.column * 1024 + 512) * 64;
        car.pos_z = (c.t * 1024 + 512) * 64;
        car.roll = c.roll;
        update_grip(&car, &spec, 1);
        EXPECT_EQ(car.yaw_rate, c.expected)
            << int(c.element) << " roll " << c.roll << " at column " << c.column << ", z tile " << c.t;
    }
}

} // namespace
