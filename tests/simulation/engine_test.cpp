// SPDX-License-Identifier: GPL-2.0-or-later
// Engine and gearbox: gear choice by rpm and by the shift bits, the knob's
// path and the delayed ratio, the "--pg" division, wheel-speed limits.
#include "simulation/engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/fresh_program.h"
#include "tools/datakit/car_data_builder.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start, then this fixture's; table cases call it
    // again for each row.
    void fresh_case()
    {
        kit_fresh_program();
        framespersec = 20;
        // Aero coefficient 0 keeps an aero term out of the speed arithmetic in these cases.
        car_kit::car_fields f;
        f.aero_coefficient = 0;
        use(f);
        car = car_state{};
        // Gear 2 with its ratio, ratio high byte and knob position all matching, and the knob
        // already at its target, so no shift is in progress.
        car.gear = 2;
        car.gear_ratio = spec.gear_ratio[2];
        car.gear_ratio_hi = spec.gear_ratio[2] >> 8;
        car.knob_x = car.knob_target_x = static_cast<int16_t>(spec.knob_x[2]);
        car.knob_y = car.knob_target_y = static_cast<int16_t>(spec.knob_y[2]);
        car.rpm = 3000;
        // Both axles touch the ground. Rows that set rear_contact to 0 show the rear wheels are
        // the driven ones.
        car.front_contact = car.rear_contact = 2;
        car.contact_total = 4;
    }
    void use(const car_kit::car_fields& f)
    {
        // Encodes the fields into the packed car-data form and decodes them into spec, the same
        // path real car data takes.
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        simd_decode(&spec, simd.data());
        fill_aero_table(aero, spec.aero_coefficient);
        // Points into this fixture's own buffer, so the table lives exactly as long as the
        // fixture.
        spec.aero_table = aero;
    }
    // Two bytes per aero entry.
    uint8_t aero[2 * CAR_AERO_ENTRIES]{};
    car_spec spec{};
    car_state car{};
};

struct gear_case {
    const char* what;
    uint8_t automatic;
    uint16_t fps;
    uint8_t gear;
    uint16_t rpm;
    uint8_t rear_contact;
    uint8_t input;
    uint8_t expected_gear;
    uint8_t expected_shift_timer;
};

// Thresholds are strict: 6001 upshifts, 6000 does not. The shift timer is 30 at 20 ticks/s and 15
// at 10. Automatic shifting needs driven-wheel contact and ignores the shift bits. Manual shifting
// ignores rpm, lets up win over down, and stays between gears 1 and 4.
TEST_F(EngineTest, GearChoiceByRpmAndByShiftBits)
{
    // The default car: 4 gears, downshift below 2500, upshift above 6000.
    const gear_case cases[] = {
        {"auto: above the upshift rpm", 1, 20, 2, 6001, 2, 0, 3, 30},
        {"auto: at the upshift rpm", 1, 20, 2, 6000, 2, 0, 2, 0},
        {"auto: below the downshift rpm", 1, 20, 2, 2499, 2, 0, 1, 30},
        {"auto: 10 ticks/s shift timer", 1, 10, 2, 6001, 2, 0, 3, 15},
        {"auto: top gear stays", 1, 20, 4, 6500, 2, 0, 4, 0},
        {"auto: gear 1 stays", 1, 20, 1, 900, 2, 0, 1, 0},
        {"auto: driven wheels in the air", 1, 20, 2, 6500, 0, 0, 2, 0},
        {"auto: shift bits ignored", 1, 20, 2, 3000, 2, CAR_INPUT_SHIFT_UP, 2, 0},
        {"manual: shift up", 0, 20, 2, 3000, 2, CAR_INPUT_SHIFT_UP, 3, 30},
        {"manual: shift down", 0, 20, 2, 3000, 2, CAR_INPUT_SHIFT_DOWN, 1, 30},
        {"manual: up wins over down", 0, 20, 2, 3000, 2, CAR_INPUT_SHIFT_UP | CAR_INPUT_SHIFT_DOWN, 3, 30},
        {"manual: up in the top gear", 0, 20, 4, 3000, 2, CAR_INPUT_SHIFT_UP, 4, 0},
        {"manual: down in gear 1", 0, 20, 1, 3000, 2, CAR_INPUT_SHIFT_DOWN, 1, 0},
        {"manual: rpm alone never shifts", 0, 20, 2, 6500, 2, 0, 2, 0},
    };
    for (const gear_case& c : cases) {
        fresh_case();
        framespersec = c.fps;
        car.auto_gearbox = c.automatic;
        car.gear = c.gear;
        car.rpm = c.rpm;
        car.rear_contact = c.rear_contact;
        update_car_speed(c.input, 0, &car, &spec);
        EXPECT_EQ(car.gear, c.expected_gear) << c.what;
        EXPECT_EQ(car.shift_timer, c.expected_shift_timer) << c.what;
        // shifting is 1 exactly when the gear changed.
        EXPECT_EQ(car.shifting, c.expected_gear != c.gear ? 1 : 0) << c.what;
    }
}

TEST_F(EngineTest, ShiftMovesTheKnobThroughTheNeutralLaneAndAppliesTheRatioOnArrival)
{
    // Gear 2 sits at (30, 30), gear 3 at (40, 10), the neutral lane at y 20.
    car.auto_gearbox = 0;
    car.rpm = 5000;
    struct knob_step {
        int16_t x, y;
        uint8_t shifting;
        uint16_t rpm;
    };
    // At 20 ticks/s the knob moves 6 per tick along one axis at a time: y to lane 20, then x, then
    // y to the new gear. The clutch is out throughout, so rpm falls 40 per tick even with the
    // throttle held.
    const knob_step expected[] = {
        {30, 24, 1, 4960}, {30, 20, 1, 4920}, {36, 20, 1, 4880}, {40, 20, 1, 4840},
        {40, 14, 1, 4800}, {40, 10, 1, 4760}, {40, 10, 0, 0},
    };
    uint8_t input = CAR_INPUT_SHIFT_UP | CAR_INPUT_ACCELERATE;
    int tick = 0;
    for (const knob_step& e : expected) {
        update_car_speed(input, 0, &car, &spec);
        // The shift bit is sent only on the first tick; the shift completes without it.
        input = CAR_INPUT_ACCELERATE;
        ++tick;
        EXPECT_EQ(car.knob_x, e.x) << "tick " << tick;
        EXPECT_EQ(car.knob_y, e.y) << "tick " << tick;
        EXPECT_EQ(car.shifting, e.shifting) << "tick " << tick;
        if (e.shifting != 0) {
            EXPECT_EQ(car.rpm, e.rpm) << "tick " << tick << ": no engine force while the clutch is out";
            EXPECT_EQ(car.gear_ratio, spec.gear_ratio[2]) << "tick " << tick << ": old ratio until the knob arrives";
        }
    }
    EXPECT_EQ(car.gear, 3);
    EXPECT_EQ(car.gear_ratio, spec.gear_ratio[3]);
    EXPECT_EQ(car.gear_ratio_hi, spec.gear_ratio[3] >> 8);
}

TEST_F(EngineTest, KnobMovesTwelveUnitsPerTickAtTenTicksPerSecond)
{
    // At 10 ticks/s the knob step doubles to 12, so each leg takes one tick.
    framespersec = 10;
    car.auto_gearbox = 0;
    update_car_speed(CAR_INPUT_SHIFT_UP, 0, &car, &spec);
    EXPECT_EQ(car.knob_y, 20); // 30 -> neutral lane 20 (within 12)
    update_car_speed(0, 0, &car, &spec);
    EXPECT_EQ(car.knob_x, 40); // 30 -> 40 (within 12)
    update_car_speed(0, 0, &car, &spec);
    EXPECT_EQ(car.knob_y, 10);
}

struct powergear_case {
    int16_t enabled;
    int16_t is_opponent;
    uint8_t opponent_speed;
    uint16_t expected_speed;
};

// At speed byte 200 the player's unsigned a of 212 gives 10212 and the signed -4 gives 9996. The
// opponent with byte 100 keeps 159 (10159); signed, -4 - 50 * -4 / 200 = -3 (9997).
TEST_F(EngineTest, NegativeDriveForceDividesUnsignedOnlyWithThePowerGearBug)
{
    // Gear 4 at 3000 rpm with a ratio high byte of 0 and a slope of -100:
    // the force is 25 * -100 = -2500, divided by a mass of 302. As an unsigned
    // 32-bit number the quotient is 14221737 (low word 0x01A9 -> a = 212);
    // signed it is -8 (a = -4). The computer car keeps 3/4 of it when its
    // speed byte is 100: 212 - 50 * 212 / 200 = 159.
    const powergear_case cases[] = {
        {1, 0, 200, 10212},
        {0, 0, 200, 9996},
        {1, 1, 100, 10159},
        {0, 1, 100, 9997},
    };
    // No fresh_case between rows, so every field that matters is set again here.
    for (const powergear_case& c : cases) {
        car_kit::car_fields f;
        f.aero_coefficient = 0;
        f.mass = 302;
        use(f);
        car.gear = 4;
        car.rpm = 3000;
        car.gear_ratio = 0;
        car.gear_ratio_hi = 0;
        car.slope_accel = -100;
        car.drive_speed = car.speed = car.prev_speed = 10000;
        car.skid_timer = 0;
        // A global switch, set per row.
        powergear_bug_enabled = c.enabled;
        oppnentSped[0] = c.opponent_speed;
        update_car_speed(CAR_INPUT_ACCELERATE, c.is_opponent, &car, &spec);
        EXPECT_EQ(car.speed, c.expected_speed) << "pg " << c.enabled << " opponent " << c.is_opponent;
        EXPECT_EQ(car.drive_speed, c.expected_speed);
    }
}

TEST(EngineSwitch, PowerGearSwitchFromTheCommandLine)
{
    struct switch_case {
        std::vector<const char*> args;
        int16_t expected;
    };
    // The default is on. Matching ignores case and needs the whole word ("offx" is ignored). The
    // last switch wins, unrelated switches are skipped, and argv[0] is never read.
    const switch_case cases[] = {
        {{"moltavex"}, 1},
        {{"moltavex", "--pg:off"}, 0},
        {{"moltavex", "--PG:Off"}, 0},
        {{"moltavex", "--pg:off", "--pg:on"}, 1},
        {{"moltavex", "--pg:on", "--pg:off", "--lcb:on"}, 0},
        {{"--pg:off"}, 1}, // the program name is never a switch
        {{"moltavex", "--pg:offx"}, 1},
    };
    for (const switch_case& c : cases) {
        // 7 shows the function writes a value in every case, even when no switch is given.
        powergear_bug_enabled = 7;
        std::vector<char*> argv;
        // The function takes char**, so the literals are cast.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        configure_powergear_bug(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(powergear_bug_enabled, c.expected) << c.args.back();
    }
}

struct wheel_case {
    const char* what;
    uint8_t input;
    int16_t is_opponent;
    int16_t slope;
    uint16_t drive_speed;
    uint16_t expected;
};

TEST_F(EngineTest, WheelSpeedStopsAtZeroAndStaysInTheNegativeBand)
{
    // Driven wheels in the air, no engine in the sum: v = drive speed + a.
    const wheel_case cases[] = {
        {"braking below zero stops at 0", CAR_INPUT_BRAKE, 0, 0, 50, 0},
        {"braking lands exactly on the drag", CAR_INPUT_BRAKE, 0, 0, 100, 0},
        {"braking above the drag", CAR_INPUT_BRAKE, 0, 0, 150, 50},
        {"the computer car brakes with twice the drag", CAR_INPUT_BRAKE, 1, 0, 250, 50},
        {"negative band moving up stays", 0, 0, 16, 0xF4F0, 0xF500},
        {"negative band beyond 0xF500 is pinned", 0, 0, 32, 0xF4F0, 0xF500},
        {"negative band wrapping past zero is pinned", 0, 0, 32, 0xFFF0, 0xF500},
        {"negative band moving down", 0, 0, -16, 0x9000, 0x8FF0},
        {"throttle spins the wheels up below 64000", CAR_INPUT_ACCELERATE, 0, -1000, 63999, 63767},
        {"from 64000 throttle no longer spins them up", CAR_INPUT_ACCELERATE, 0, -1000, 64000, 63000},
    };
    for (const wheel_case& c : cases) {
        fresh_case();
        // No contact at all makes the car airborne. A ratio of 0 keeps the engine out of the sum.
        car.rear_contact = 0;
        car.contact_total = 0;
        car.gear_ratio = 0;
        car.slope_accel = c.slope;
        car.drive_speed = c.drive_speed;
        // A sentinel road speed; it must come back unchanged.
        car.speed = 1234;
        update_car_speed(c.input, c.is_opponent, &car, &spec);
        EXPECT_EQ(car.drive_speed, c.expected) << c.what;
        EXPECT_EQ(car.speed, 1234) << c.what << ": road speed untouched in the air";
    }
}

TEST_F(EngineTest, ThrottleInTheAirSpinsTheWheelsUntilTheNegativeBandPinsThem)
{
    // +768 per tick; a wheel speed at or above 0x8000 that would pass 0xF500
    // (62720) is pinned there, so the 64000 limit itself is never reached.
    car.rear_contact = 0;
    car.contact_total = 0;
    car.gear_ratio = 0; // the revs stay at idle
    car.drive_speed = 61000;
    car.speed = 500;
    // 61000 + 768 = 61768, then 62536. The next step, 63304, is past 62720 and is pinned.
    const uint16_t expected[] = {61768, 62536, 62720, 62720};
    for (uint16_t e : expected) {
        update_car_speed(CAR_INPUT_ACCELERATE, 0, &car, &spec);
        EXPECT_EQ(car.drive_speed, e);
        EXPECT_EQ(car.speed, 500);
        EXPECT_EQ(car.accelerating, 1);
    }
}

TEST_F(EngineTest, TorqueByteByGearRevsAndWheelspin)
{
    struct torque_case {
        const char* what;
        uint8_t gear;
        uint16_t rpm;
        uint8_t skid_before;
        uint16_t mass;
        int16_t slope;
        uint16_t expected_speed;
        uint8_t expected_skid;
    };
    // Ratio high byte 0x30; low-speed torque 60, every table entry 80. With a
    // mass of 100: 60 gives (2880 >> 4) * 25 / 100 >> 1 = 22, 80 gives 30 and
    // the blend (80 + 60) >> 1 = 70 gives 26.
    const torque_case cases[] = {
        {"first gear below 2600 rpm: low-speed torque", 1, 2599, 0, 100, 0, 1022, 0},
        {"first gear at 2600 rpm: the table", 1, 2600, 0, 100, 0, 1030, 0},
        {"second gear at low revs: the table", 2, 2000, 0, 100, 0, 1030, 0},
        {"wheelspin up to 4999 rpm blends in the low-speed torque", 2, 4999, 3, 100, 0, 1026, 2},
        {"wheelspin from 5000 rpm: the table alone", 2, 5000, 3, 100, 0, 1030, 2},
        {"first gear below 2600 rpm is not blended", 1, 2599, 3, 100, 0, 1022, 2},
        {"an acceleration of 296 is no wheelspin", 2, 3000, 0, 25, 352, 1296, 0},
        {"above 296 the wheels spin", 2, 3000, 0, 25, 354, 1297, 5},
    };
    // Rows reuse the fixture without fresh_case; the fields used are set again each time.
    for (const torque_case& c : cases) {
        car_kit::car_fields f;
        f.aero_coefficient = 0;
        f.mass = c.mass;
        use(f);
        car.gear = c.gear;
        car.gear_ratio_hi = 0x30;
        car.rpm = c.rpm;
        car.slope_accel = c.slope;
        car.skid_timer = c.skid_before;
        car.drive_speed = car.speed = car.prev_speed = 1000;
        update_car_speed(CAR_INPUT_ACCELERATE, 0, &car, &spec);
        EXPECT_EQ(car.speed, c.expected_speed) << c.what;
        EXPECT_EQ(car.skid_timer, c.expected_skid) << c.what;
    }
}

TEST_F(EngineTest, OverRevCutsTheRevsAndAddsDrag)
{
    // Past 7000 rpm the throttle is cut: drive speed loses 100, and accelerating reads 0.
    car.rpm = 7001;
    car.drive_speed = car.speed = 1000;
    car.braking = 1;
    update_car_speed(CAR_INPUT_ACCELERATE, 0, &car, &spec);
    EXPECT_EQ(car.drive_speed, 900);
    EXPECT_EQ(car.braking, 1) << "pedal flags keep their values";
    EXPECT_EQ(car.accelerating, 0);
}

TEST_F(EngineTest, SuddenRevDropInALowGearLocksTheWheels)
{
    struct overrun_case {
        uint8_t low_speed_torque;
        uint8_t expected_skid;
    };
    // 0x8000 ratio: 5000 speed gives 2500 rpm after 6000; 100 * 128 > 12000,
    // while the signed byte 200 (-56) gives a negative product.
    const overrun_case cases[] = {{100, 30}, {90, 0}, {200, 0}};
    for (const overrun_case& c : cases) {
        car_kit::car_fields f;
        f.aero_coefficient = 0;
        f.low_speed_torque = c.low_speed_torque;
        use(f);
        car.rpm = 6000;
        car.gear_ratio = 0x8000;
        car.gear_ratio_hi = 0x80;
        car.drive_speed = car.speed = car.prev_speed = 5000;
        car.skid_timer = 0;
        update_car_speed(0, 0, &car, &spec);
        // 5000 * 0x8000 >> 16 = 2500.
        EXPECT_EQ(car.rpm, 2500);
        EXPECT_EQ(car.skid_timer, c.expected_skid) << int(c.low_speed_torque);
    }
}

TEST_F(EngineTest, EitherCarRaisesTheTopSpeed)
{
    state.topSpeed = 100;
    car.drive_speed = car.speed = 3000;
    // The opponent's call (is_opponent 1) raises the top speed too; a slower call later never
    // lowers it.
    update_car_speed(0, 1, &car, &spec);
    EXPECT_EQ(state.topSpeed, car.speed);
    const uint16_t top = state.topSpeed;
    car.drive_speed = car.speed = 50;
    update_car_speed(0, 0, &car, &spec);
    EXPECT_EQ(state.topSpeed, top);
}

TEST_F(EngineTest, BigSlipBetweenWheelsAndRoadAveragesBothSpeeds)
{
    // A slip of 10000 sets both speeds to the average, 15000, and starts a skid of 5.
    car.drive_speed = 20000;
    car.speed = 10000;
    car.gear_ratio = 0;
    update_car_speed(0, 0, &car, &spec);
    EXPECT_EQ(car.skid_timer, 5);
    EXPECT_EQ(car.speed, 15000);
    EXPECT_EQ(car.drive_speed, 15000);
}

} // namespace
