// SPDX-License-Identifier: GPL-2.0-or-later
// Car motion: falling and landing wheels at both frame rates, the position
// limits, the demonstration route's flat ground, leaving the ground, the
// sound events, cars stuck together and the pull-back of the wheels.
#include "simulation/car_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/fresh_program.h"
#include "tools/datakit/car_data_builder.h"
#include "kit/track_kit.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

// One call to the crash observer, kept so a test can check which crash type reached which car
// index.
struct crash_call {
    int16_t type, car;
};
// Filled by record_crash; fresh_case empties it, and the StopWheelsAtContact test clears it by
// hand because it has no fixture.
std::vector<crash_call> crash_calls;
// Installed as update_crash_state_observer in fresh_case, so every crash the step reports is
// appended here in order.
void record_crash(int16_t type, int16_t car) { crash_calls.push_back({type, car}); }

struct sound_call {
    uint8_t flags;
    int16_t car;
};
// Every audio_play_car_events call made during a step, with the event flags as passed; an empty
// vector means the step stayed silent.
std::vector<sound_call> sound_calls;
void record_sound_call(uint8_t flags, int16_t car) { sound_calls.push_back({flags, car}); }

// Middle of tile (5, 5), away from the start line, as a car position.
constexpr int32_t TILE_POS_X = (5 * 1024 + 512) * KIT_POSITION_UNIT;
// Rows are mirrored as 29 - row, so tile row 5 sits at element z 24 * 1024 + 512 = 25088, while
// tile column 5 is 5 * 1024 + 512 = 5632 on x.
constexpr int32_t TILE_POS_Z = ((29 - 5) * 1024 + 512) * KIT_POSITION_UNIT;

// Each test gets one car standing on flat ground at 20 frames per second in race mode 1, and the
// opponent uses a copy of the player's decoded car data.
class CarMotionTest : public ::testing::Test {
protected:
    // fresh_case is virtual, so the wall fixture's override also runs here before every test.
    void SetUp() override { fresh_case(); }
    // The program's state from start, then this fixture's car and track; table
    // cases call it again for each row.
    virtual void fresh_case()
    {
        // The program's state returns to its start before the track is loaded, so nothing from an
        // earlier row or test carries over.
        kit_fresh_program();
        kit_track_environment();
        kit_load_track(track_map_from_ascii({}));
        // Default car fields are encoded and decoded once, and the opponent gets a copy so both
        // cars handle alike.
        const std::vector<uint8_t> simd = car_kit::encode_simd(car_kit::car_fields{});
        simd_decode(&simd_player, simd.data());
        simd_opponent = simd_player;
        state = game_state{};
        gameconfig = game_config{};
        framespersec = 20;
        // Race mode 1 is the normal race; the tests below use race mode 2 for the demonstration
        // route and its flat ground.
        state.race_mode = 1;
        start_finish_column = 0;
        start_finish_row = 0;
        crash_calls.clear();
        sound_calls.clear();
        // The two recorders replace the real crash and sound handlers, so tests read the calls
        // rather than their effects.
        update_crash_state_observer = record_crash;
        simulation_hooks.audio_play_car_events = record_sound_call;
        car_state& car = state.player;
        car.pos_x = TILE_POS_X;
        car.pos_z = TILE_POS_Z;
        // The car starts as standing, with all four wheels on surface 1, so lifting it makes the
        // first step a departure from the ground.
        car.contact_total = 4;
        for (uint8_t& s : car.wheel_surface) s = 1;
    }
    // The car's wheels `height` world units above the ground.
    void wheels_above_ground(car_state& car, int32_t height) { car.pos_y = 384 + height * KIT_POSITION_UNIT; }
    // Moves car k (0 the player, 1 the opponent) by one tick, passing the other car and its data
    // as the car it can meet.
    void step(int16_t k = 0)
    {
        car_state& car = k == 0 ? state.player : state.opponent;
        car_state& other = k == 0 ? state.opponent : state.player;
        update_player_state(&car, k == 0 ? &simd_player : &simd_opponent, &other,
                            k == 0 ? &simd_opponent : &simd_player, k);
    }
};

TEST_F(CarMotionTest, StandingCarFallsByTheGravityStepsOfItsWheels)
{
    struct fall_case {
        uint16_t fps;
        int16_t speeds[4];
        // At 20 fps the drop is (21 + 21 + 15 + 15) / 4 = 18; at 10 fps it is (63 + 63 + 45 + 45)
        // / 4 = 54.
        int32_t drop;  // 1/64 unit: the mean fall of the four wheels
    };
    const fall_case cases[] = {
        {20, {21, 21, 15, 15}, 18},
        {10, {42, 42, 30, 30}, 54},  // twice per tick: 21 + 42 and 15 + 30
    };
    // Each row needs a fresh program, because the step changes both the car and the global state.
    for (const fall_case& c : cases) {
        fresh_case();
        framespersec = c.fps;
        car_state& car = state.player;
        wheels_above_ground(car, 500);
        const int32_t y = car.pos_y;
        // These recognisable residue words prove the step left them alone: a car with no travel
        // writes no heading.
        for (int i = 0; i < 8; ++i) legacy_execution_residue[i] = static_cast<int16_t>(100 + i);
        step();
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(car.wheel_vertical_speed[w], c.speeds[w]) << c.fps << "/s wheel " << w;
            EXPECT_EQ(car.wheel_surface[w], 0) << "in the air";
        }
        // Only the height changes, and prev_y keeps the height from before the tick.
        EXPECT_EQ(car.pos_y, y - c.drop) << c.fps;
        EXPECT_EQ(car.prev_y, y);
        EXPECT_EQ(car.pos_x, TILE_POS_X);
        EXPECT_EQ(car.pos_z, TILE_POS_Z);
        EXPECT_EQ(car.yaw, 0);
        EXPECT_EQ(car.pitch, 0) << "the front wheels fall faster, but a pitch of 1 counts as none";
        EXPECT_EQ(car.roll, 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(legacy_execution_residue[i], 100 + i) << "no headings without travel";
        EXPECT_TRUE(crash_calls.empty());
    }
}

TEST_F(CarMotionTest, LandingSpeedDecidesEventAndCrash)
{
    struct landing_case {
        int16_t speed;  // vertical speed at the landing
        uint8_t flags;
        bool crash;
    };
    // The 0x20 event starts above 250 and the crash starts above 23275; each threshold is tested
    // on both sides.
    const landing_case cases[] = {
        {250, 0x00, false},
        {251, 0x20, false},
        {23275, 0x20, false},
        {23276, 0x20, true},
    };
    for (const landing_case& c : cases) {
        fresh_case();
        car_state& car = state.player;
        wheels_above_ground(car, 1);
        // Each wheel starts one gravity step short, so after this tick's gravity it meets the
        // ground at exactly c.speed.
        for (int w = 0; w < 4; ++w) car.wheel_vertical_speed[w] = static_cast<int16_t>(c.speed - wheel_gravity_steps[w]);
        step();
        EXPECT_EQ(car.event_flags & 0x20, c.flags) << c.speed;
        // A landed wheel keeps no vertical speed, whether or not the car crashed.
        for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheel_vertical_speed[w], 0) << c.speed;
        bool crashed = false;
        // Only a CRASH_TYPE_CRASH report for car 0 counts; this check ignores any other report.
        for (const crash_call& call : crash_calls) crashed = crashed || (call.type == CRASH_TYPE_CRASH && call.car == 0);
        EXPECT_EQ(crashed, c.crash) << c.speed;
    }
}

TEST_F(CarMotionTest, PositionKeptInsideTheWorld)
{
    struct limit_case {
        int32_t in, out;
    };
    // A value below the low limit is raised to 3840. A value above the high limit comes back to
    // 1962239, one below 1962240, and 1962240 itself passes unchanged.
    const limit_case cases[] = {
        {3839, 3840},
        {3840, 3840},
        {1962239, 1962239},
        {1962240, 1962240},  // the limit itself stays
        {1962241, 1962239},
    };
    for (const limit_case& c : cases) {
        fresh_case();
        // Race mode 2 keeps the ground flat, so only the clamp moves x and z.
        state.race_mode = 2;
        car_state& car = state.player;
        wheels_above_ground(car, 500);
        car.pos_x = c.in;
        car.pos_z = c.in;
        step();
        EXPECT_EQ(car.pos_x, c.out) << c.in;
        EXPECT_EQ(car.pos_z, c.out) << c.in;
    }
    fresh_case();
    state.race_mode = 2;
    state.player.pos_y = -64;
    step();
    EXPECT_EQ(state.player.pos_y, 0) << "never below 0";
}

// In race mode 2 the track is ignored: every wheel reads surface 1, contact stays at 4, and no
// jump or sound is counted, though the car is 5 units up.
TEST_F(CarMotionTest, DemonstrationRouteSeesOnlyFlatGround)
{
    state.race_mode = 2;
    car_state& car = state.player;
    wheels_above_ground(car, 5);
    car.contact_total = 4;
    state.jumpCount = 7;
    // At yaw 0 this speed carries the car toward +z.
    car.speed = 3000;
    step();
    for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheel_surface[w], 1) << "flat ground of surface 1, height 5";
    EXPECT_EQ(car.contact_total, 4) << "left unchanged";
    EXPECT_EQ(state.jumpCount, 7);
    EXPECT_TRUE(sound_calls.empty());
    EXPECT_GT(car.pos_z, TILE_POS_Z) << "the car moved ahead along +z";
}

TEST_F(CarMotionTest, LeavingTheGroundCountsAJumpForThePlayerOnly)
{
    for (int16_t k : {int16_t{0}, int16_t{1}}) {
        fresh_case();
        car_state& car = k == 0 ? state.player : state.opponent;
        // Copies the player's set-up into the car under test; for k 0 this copies the player onto
        // itself.
        car = state.player;
        wheels_above_ground(car, 500);
        step(k);
        EXPECT_EQ(car.contact_total, 0) << k;
        EXPECT_EQ(car.front_contact, 0) << k;
        // Only the player's departure adds to jumpCount.
        EXPECT_EQ(state.jumpCount, k == 0 ? 1 : 0) << k;
        // A second tick in the air must not count the jump again.
        step(k);
        EXPECT_EQ(state.jumpCount, k == 0 ? 1 : 0) << "counted once, when the car leaves the ground";
    }
}

TEST_F(CarMotionTest, SoundEventsOutsideReplaysAndTheDemonstration)
{
    struct sound_case {
        uint8_t race_mode;
        int16_t replay;
        int16_t k;
        bool heard;
    };
    // Sound plays for either car in a normal race, but not in a replay and not in race mode 2.
    const sound_case cases[] = {
        {1, 0, 0, true},
        {1, 0, 1, true},
        {1, 1, 0, false},
        {2, 0, 0, false},
    };
    for (const sound_case& c : cases) {
        fresh_case();
        state.race_mode = c.race_mode;
        is_in_replay = c.replay;
        car_state& car = c.k == 0 ? state.player : state.opponent;
        car = state.player;
        wheels_above_ground(car, 500);
        // Flags 0x30 are set before the step and must reach the hook unchanged, together with the
        // car index.
        car.event_flags = 0x30;
        step(c.k);
        // ASSERT, so sound_calls[0] is read only when exactly one call exists.
        ASSERT_EQ(sound_calls.size(), c.heard ? 1u : 0u) << int(c.race_mode) << c.replay << c.k;
        if (c.heard) {
            EXPECT_EQ(sound_calls[0].flags, 0x30);
            EXPECT_EQ(sound_calls[0].car, c.k);
        }
    }
}

TEST_F(CarMotionTest, CarsAlreadyTogetherStayWhereTheyWere)
{
    // With opponent_number 1 the opponent takes part; the residue test below uses 0 for a race
    // without one.
    gameconfig.opponent_number = 1;
    car_state& car = state.player;
    wheels_above_ground(car, 500);
    car.speed = 2000;
    // The mark says the cars already touch, and an identical opponent keeps them together, so the
    // step returns early.
    car.collided = 1;
    state.opponent = car;
    const car_state before = car;
    step();
    EXPECT_EQ(car.pos_x, before.pos_x);
    EXPECT_EQ(car.pos_y, before.pos_y);
    EXPECT_EQ(car.pos_z, before.pos_z);
    // Even on the early return, prev_z takes the current z.
    EXPECT_EQ(car.prev_z, before.pos_z);
    EXPECT_EQ(car.collided, 1) << "not cleared on the early return";

    car.collided = 0;
    // Moving the opponent 300 world units east puts the cars apart.
    state.opponent.pos_x += 300 * KIT_POSITION_UNIT;  // apart: the step completes and clears the mark
    step();
    EXPECT_NE(car.pos_z, before.pos_z);
    EXPECT_EQ(car.collided, 0);
}

// An office block on tile (10, 10) whose east face is a wall along z at
// element x = 200; the car stands east of it facing west (yaw 256).
class CarMotionWallTest : public CarMotionTest {
protected:
    static constexpr uint8_t OFFICE_CODE = 70;
    static constexpr uint8_t PHYS_OFFICE = 68;
    // Centre of tile column 10 in world units: 10 * 1024 + 512 = 10752.
    static constexpr int32_t CENTRE = 10 * 1024 + 512;
    void fresh_case() override
    {
        CarMotionTest::fresh_case();
        // The wall and plane pointers go back to the start of their decoded tables before the
        // office track is loaded.
        wallptr = decoded_walls;
        planptr = decoded_planes;
        // Map code OFFICE_CODE gets the physics piece PHYS_OFFICE before it is placed on the map.
        kit_set_piece(OFFICE_CODE, PHYS_OFFICE, 0);
        std::vector<uint8_t> map = track_map_from_ascii({});
        // Tile (10, 10) uses the mirrored row order, as in TILE_POS_Z.
        track_map_element(map, 10, 29 - 10) = OFFICE_CODE;
        kit_load_track(map);
        // These three words at wall record 176 are written after kit_load_track, so they replace
        // whatever loading put there.
        decoded_walls[3 * 176] = 0;
        decoded_walls[3 * 176 + 1] = 200;
        decoded_walls[3 * 176 + 2] = -200;
        car_state& car = state.player;
        car.yaw = 256;
        // The car stands 230 units east of the centre, 30 units outside the wall line at 200;
        // pos_y 384 is the ground height with no lift.
        car.pos_x = (CENTRE + 230) * KIT_POSITION_UNIT;
        car.pos_y = 384;
        car.pos_z = CENTRE * KIT_POSITION_UNIT;
        // The wheels stood where the car stands now at the tick before.
        const int16_t stored[4][2] = {{230 - 25, 15}, {230 - 25, -15}, {230 + 25, -15}, {230 + 25, 15}};
        for (int w = 0; w < 4; ++w) {
            // Stored as element coordinates around CENTRE, three words per wheel, with y 0.
            car.wheel_positions[w * 3] = static_cast<int16_t>(CENTRE + stored[w][0]);
            car.wheel_positions[w * 3 + 1] = 0;
            car.wheel_positions[w * 3 + 2] = static_cast<int16_t>(CENTRE + stored[w][1]);
        }
    }
};

TEST_F(CarMotionWallTest, HitSpeedLimitFollowsTheAngleToTheWall)
{
    struct wall_case {
        const char* what;
        int16_t yaw;
        int32_t x;  // car centre east of the element centre, world units
        uint16_t speed;
        bool crash;
        int16_t collision_yaw;
    };
    // Head-on at yaw 256, the car crashes above 7680. At yaw 56 or 456, 200 off square on either
    // side, it takes more than 21760. collision_yaw is 512 head-on and -112 or 112 when glancing.
    const wall_case cases[] = {
        {"square at the limit", 256, 230, 7680, false, 0},
        {"square above the limit", 256, 230, 7681, true, 512},
        {"glancing from the south at the limit", 56, 212, 21760, false, 0},
        {"glancing from the south above it", 56, 212, 21761, true, -112},
        {"glancing from the north at the limit", 456, 212, 21760, false, 0},
        {"glancing from the north above it", 456, 212, 21761, true, 112},
    };
    for (const wall_case& c : cases) {
        fresh_case();
        car_state& car = state.player;
        car.yaw = c.yaw;
        car.pos_x = (CENTRE + c.x) * KIT_POSITION_UNIT;
        step();  // stores the wheel positions of this pose (a touch of the wall is harmless)
        ASSERT_TRUE(crash_calls.empty()) << c.what;
        // Cleared, so the 0x10 hit flag read below can only come from the second step.
        car.event_flags = 0;
        // Speed is set only now, so the first step keeps the pose and the hit happens in the
        // second step.
        car.speed = c.speed;
        step();
        EXPECT_EQ(car.event_flags, 0x10) << c.what;
        EXPECT_EQ(car.collision_yaw, c.collision_yaw) << c.what;
        ASSERT_EQ(crash_calls.size(), c.crash ? 1u : 0u) << c.what;
        if (c.crash) {
            EXPECT_EQ(crash_calls[0].type, CRASH_TYPE_CRASH) << c.what;
        }
        // After any hit the car ends more than 20 units east of the wall line at 200.
        EXPECT_GT(car.pos_x, (CENTRE + 200 + 20) * KIT_POSITION_UNIT) << c.what << ": bounced back off the wall";
    }
}

TEST_F(CarMotionTest, AllFourWheelsInWaterEndTheRace)
{
    for (int wet_columns : {1, 0}) {
        fresh_case();
        std::vector<uint8_t> map = track_map_from_ascii({});
        // The car's tile (5, 5) is water; with wet_columns 0 only the tile west of it.
        track_map_terrain(map, 4 + wet_columns, 5) = 1;
        kit_load_track(map);
        car_state& car = state.player;
        car.pos_y = 384;  // resting on the bottom
        step();
        bool water = false;
        for (const crash_call& call : crash_calls) water = water || (call.type == CRASH_TYPE_WATER && call.car == 0);
        // Only water under the car reports CRASH_TYPE_WATER for car 0. All four wheels then read
        // surface 5, and they read 4 when only the western tile is water.
        EXPECT_EQ(water, wet_columns == 1);
        for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheel_surface[w], wet_columns == 1 ? 5 : 4) << w;
    }
}

TEST_F(CarMotionTest, RoadsideSignIsKnockedDownOnce)
{
    struct sign_case {
        const char* what;
        uint8_t index;      // in the tile table
        int16_t offset_x;   // sign position east of the car, world units
        bool knocked;
    };
    // Index 3 selects words 9 to 11 of roadside_sign_positions, three words per sign; 255 stands
    // for no sign on the tile, and 100 lies past the table.
    const sign_case cases[] = {
        {"sign under the car", 3, 0, true},
        {"sign far to the east", 3, 400, false},
        {"no sign on the tile", 255, 0, false},
        {"sign number past the table", 100, 0, false},
    };
    for (const sign_case& c : cases) {
        fresh_case();
        car_state& car = state.player;
        car.pos_y = 384;
        car.speed = 512;
        // The tile lookup is trackrows[5] plus column 5, which is the car's tile.
        roadside_sign_indices_by_tile[trackrows[5] + 5] = c.index;
        // Sign positions are in world units, so the car's position is divided by
        // KIT_POSITION_UNIT.
        trakdata_set_i16(roadside_sign_positions, 9, static_cast<int16_t>(TILE_POS_X / KIT_POSITION_UNIT + c.offset_x));
        trakdata_set_i16(roadside_sign_positions, 10, 0);
        trakdata_set_i16(roadside_sign_positions, 11, static_cast<int16_t>(TILE_POS_Z / KIT_POSITION_UNIT));
        step();
        EXPECT_EQ(state.sign_knocked_down[3], c.knocked ? 1 : 0) << c.what;
        // Knocking a sign down also leaves particles alive.
        EXPECT_EQ(state.particles_alive != 0, c.knocked) << c.what;
        EXPECT_TRUE(crash_calls.empty()) << c.what << ": the car goes on";
        EXPECT_NE(car.pos_z, TILE_POS_Z) << c.what;
    }
}

TEST_F(CarMotionTest, StartFinishPolesStopTheCarOnTheirTile)
{
    struct pole_case {
        int8_t column, row;
        int16_t offset_x;  // car east of the tile centre, world units
        bool crash;
    };
    // The poles stand 126 units either side of the tile centre at a track_angle of 0; only the
    // start-finish tile has them.
    const pole_case cases[] = {
        {5, 5, -126, true},   // the pole at track_angle + 768
        {5, 5, 126, true},    // the pole at track_angle + 256
        {5, 5, 0, false},     // between the poles
        {6, 5, -126, false},  // another tile
    };
    for (const pole_case& c : cases) {
        fresh_case();
        start_finish_column = c.column;
        start_finish_row = c.row;
        track_angle = 0;
        hillFlag = 0;
        car_state& car = state.player;
        car.pos_y = 384;
        car.pos_x = TILE_POS_X + c.offset_x * KIT_POSITION_UNIT;
        const int32_t x = car.pos_x;
        step();
        ASSERT_EQ(crash_calls.size(), c.crash ? 1u : 0u) << c.offset_x;
        if (c.crash) {
            EXPECT_EQ(crash_calls[0].type, CRASH_TYPE_CRASH);
            // A pole crash leaves pos_x as it was before the step.
            EXPECT_EQ(car.pos_x, x) << "not stored";
        }
    }
}

TEST_F(CarMotionTest, CrashedPlayerStandingStillTakesResidueWordsFromTheOpponent)
{
    struct residue_case {
        const char* what;
        uint16_t speed;
        uint16_t prev_speed;
        uint8_t crash_state;
        uint8_t opponent;
        int16_t renderer_active;
        bool written;
    };
    // The opponent's words are copied only when every condition holds: the player crashed, its
    // speed is 0 after a nonzero prev_speed, an opponent is present and the renderer is inactive.
    const residue_case cases[] = {
        {"crashed, standing, was moving", 0, 300, 1, 1, 0, true},
        {"still moving", 100, 300, 1, 1, 0, false},
        {"had stood before", 0, 0, 1, 1, 0, false},
        {"not crashed", 0, 300, 0, 1, 0, false},
        {"no opponent", 0, 300, 1, 0, 0, false},
        {"the renderer supplies the words", 0, 300, 1, 1, 1, false},
    };
    for (const residue_case& c : cases) {
        fresh_case();
        gameconfig.opponent_number = c.opponent;
        legacy_render_player_headings_active = c.renderer_active;
        car_state& car = state.player;
        wheels_above_ground(car, 500);
        car.speed = c.speed;
        car.prev_speed = c.prev_speed;
        car.crash_state = c.crash_state;
        car_state& o = state.opponent;
        // Distinct values let each expected word show its source; word 0 is 0x1234, the upper half
        // of pos_z.
        o.pos_x = 0x00020000;
        o.pos_y = 5000;
        o.pos_z = 0x12345678;
        // The value 7 marks words the step did not write.
        for (int i = 0; i < 4; ++i) legacy_execution_residue[i] = 7;
        step();
        // Rear wheels of the opponent: (960, -384, -1600) and (-960, -384, -1600).
        const int16_t expected[4] = {0x1234, -960, 1, 4616};
        for (int i = 0; i < 4; ++i)
            // A moving car writes its own headings: collision_yaw 0, no cornering.
            EXPECT_EQ(legacy_execution_residue[i], c.written ? expected[i] : (c.speed != 0 ? 0 : 7))
                << c.what << " word " << i;
    }
}

TEST_F(CarMotionWallTest, WallInEveryPassCrashesTheCar)
{
    // The standing car's front wheels are inside the block; the wheels stood
    // east of the wall line (230) or already inside (150) at the tick before.
    // Each pass puts the wheels back where they stood, so a crossing is found
    // again in all four passes, though the car is too slow for a crash by the hit.
    struct pass_case {
        int16_t stored_x;
        uint8_t flags;
        int16_t collision_yaw;
        size_t crashes;
    };
    // A stored x of 230 is east of the wall line, so each pass finds a crossing. A stored x of 150
    // is already inside the block and finds none, so there is no flag, yaw or crash.
    for (const pass_case& c : {pass_case{230, 0x10, 512, 1}, pass_case{150, 0, 0, 0}}) {
        fresh_case();
        car_state& car = state.player;
        // At 190 the car sits inside the wall line at 200, and its west-facing front wheels at 165
        // are deeper inside the block.
        car.pos_x = (CENTRE + 190) * KIT_POSITION_UNIT;
        // Only x is overwritten; y and z keep the values from fresh_case.
        for (int w = 0; w < 4; ++w) car.wheel_positions[w * 3] = static_cast<int16_t>(CENTRE + c.stored_x);
        step();
        EXPECT_EQ(car.event_flags, c.flags) << c.stored_x;
        EXPECT_EQ(car.collision_yaw, c.collision_yaw) << c.stored_x;
        // One crash even at speed 0: a wall in every pass crashes the car on its own.
        ASSERT_EQ(crash_calls.size(), c.crashes) << c.stored_x;
        if (c.crashes != 0) {
            EXPECT_EQ(crash_calls[0].type, CRASH_TYPE_CRASH);
        }
    }
}

TEST_F(CarMotionWallTest, WheelsNoPassReachedHandTheSuspensionTheirResidueWords)
{
    // A wall in every pass (the front wheels inside the block, as above): the
    // wheels after the one that hits it never get a height of their own and
    // hand the suspension words 8..11 of the residue (here 40, 50, 60, 70;
    // from rest a push raises the suspension by it). When wheel 0 stood
    // inside the block already it selects no wall and lands in each pass;
    // then wheel 1 hits.
    struct residue_case {
        const char* what;
        int16_t wheel0_stored_x;
        bool wheel0_lands;
    };
    for (const residue_case& c : {residue_case{"wheel 0 hits", 230, false}, residue_case{"wheel 1 hits", 150, true}}) {
        SCOPED_TRACE(c.what);
        fresh_case();
        car_state& car = state.player;
        car.pos_x = (CENTRE + 190) * KIT_POSITION_UNIT;
        // All wheels stood east of the wall; then only wheel 0 is moved to the row's value.
        for (int w = 0; w < 4; ++w) car.wheel_positions[w * 3] = static_cast<int16_t>(CENTRE + 230);
        car.wheel_positions[0] = static_cast<int16_t>(CENTRE + c.wheel0_stored_x);
        // Residue words 8 to 11 get 40, 50, 60 and 70, one per wheel, so each suspension shows
        // which word it took.
        for (int i = 0; i < 4; ++i) legacy_execution_residue[8 + i] = static_cast<int16_t>(40 + 10 * i);
        step();
        // ASSERT, because the checks below hold only when all four passes met the wall.
        ASSERT_EQ(car.collision_yaw, 512) << "all four passes ended at the wall";
        for (int w = 0; w < 4; ++w) {
            if (w == 0 && c.wheel0_lands) {
                EXPECT_LE(car.suspension[0], 0) << "its own height: on the ground";
            } else {
                EXPECT_EQ(car.suspension[w], 40 + 10 * w) << "wheel " << w;
            }
        }
    }
}

TEST(StopWheelsAtContact, PullsBackToTheFractionAndStopsTheCar)
{
    // There is no fixture here, so the recorder is installed and emptied by hand.
    crash_calls.clear();
    update_crash_state_observer = record_crash;
    struct stop_case {
        int16_t fraction;
        int16_t travel, travel_after;
        int32_t moved_after[3];
    };
    // Fraction 0x2000 is half of 0x4000. The moved offset (6400, -640, 100) halves to (3200, -320,
    // 50), travel 100 becomes 50 and -101 becomes -50. A fraction of 0 keeps nothing and 0x4000
    // keeps all.
    const stop_case cases[] = {
        {0x2000, 100, 50, {3200, -320, 50}},
        {0x2000, -101, -50, {3200, -320, 50}},  // truncated toward zero
        {0, 77, 0, {0, 0, 0}},
        {0x4000, 77, 77, {6400, -640, 100}},
    };
    for (const stop_case& c : cases) {
        crash_calls.clear();
        car_motion_wheels w{};
        for (int i = 0; i < 4; ++i) {
            // Starts differ from wheel to wheel, so only the offset from each start is compared.
            w.start[i][0] = 1000 * i;
            w.start[i][1] = 2000;
            w.start[i][2] = -3000;
            w.moved[i][0] = w.start[i][0] + 6400;
            w.moved[i][1] = w.start[i][1] - 640;
            w.moved[i][2] = w.start[i][2] + 100;
        }
        w.travel = c.travel;
        // The last argument is the car index that reaches the crash observer.
        stop_wheels_at_contact(&w, c.fraction, 1);
        EXPECT_EQ(w.travel, c.travel_after) << c.fraction << " " << c.travel;
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(w.moved[i][a] - w.start[i][a], c.moved_after[a]) << c.fraction;
        // Each call reports CRASH_TYPE_STOPPED_DEAD exactly once, whatever the fraction.
        ASSERT_EQ(crash_calls.size(), 1u);
        EXPECT_EQ(crash_calls[0].type, CRASH_TYPE_STOPPED_DEAD);
        EXPECT_EQ(crash_calls[0].car, 1);
    }
}

}  // namespace
