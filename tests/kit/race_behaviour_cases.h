// SPDX-License-Identifier: GPL-2.0-or-later
// Race behaviour cases shared by the catalogues they run on: the fixture and
// the tests of a car falling, hitting a wall, going into water, meeting the
// other car, finishing and the collision rule, on a ring of ten pieces; and
// the simulation's reset after such a race.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "kit/car_data_builder.h"
#include "kit/fresh_program.h"
#include "kit/reset_check.h"
#include "kit/track_kit.h"
#include "simulation/car_data.h"
#include "simulation/collision.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/simulation_hooks.h"
#include "simulation/simulation_reset.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

// A catalogue to race on: it installs the piece rows and the plane and wall
// tables, and names the element code of each map character used below
// ('S' start heading north, '|' and '-' straights, 'r', '7', 'j', 'L'
// corners as in the kit's maps, 'O' an office block).
struct race_catalogue {
    const char* name;
    void (*install)();
    uint8_t (*code)(char piece);
};

void PrintTo(const race_catalogue& c, std::ostream* os) { *os << c.name; }

// ---------------------------------------------------------------------------

struct sound_event {
    uint8_t flags;
    int16_t car;
};
std::vector<sound_event> race_sound_events;
void record_race_sound(uint8_t flags, int16_t car) { race_sound_events.push_back({flags, car}); }

// The ring of the track kit with the start at (10, 12).
constexpr int RING_COLUMN = 10, RING_ROW = 10;
// The tile north of the start.
constexpr int AHEAD_COLUMN = 10, AHEAD_ROW = 11;

class RaceBehaviour : public ::testing::TestWithParam<race_catalogue> {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start and the catalogue; table cases call it
    // again for each row.
    void fresh_case()
    {
        kit_fresh_program();
        kit_track_environment();
        GetParam().install();
        race_sound_events.clear();
        simulation_hooks.audio_play_car_events = record_race_sound;
        cvxptr = cvx;
        game_replay_mode = 0;
        framespersec = 20;
        car_mass = 50;
    }

    // Lays the ring, checks it and puts the cars on the start line (wheels on
    // the road); with an opponent whose speed class is `opponent_class` on
    // every piece.
    void start_race(bool opponent, uint8_t opponent_class = 40)
    {
        std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
        for (size_t r = 0; r < kit_ring_track.size(); ++r)
            for (size_t c = 0; c < kit_ring_track[r].size(); ++c)
                track_map_element(map, RING_COLUMN + static_cast<int>(c), RING_ROW + static_cast<int>(r)) =
                    GetParam().code(kit_ring_track[r][c]);
        kit_load_track(map);
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);

        car_kit::car_fields f;
        f.mass = car_mass;
        // A box narrower than the 72 units between the two starting cars.
        f.collision_box[0] = 20;
        f.collision_box[2] = 40;
        f.collision_box[3] = 45;
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        simd_decode(&simd_player, simd.data());
        simd_decode(&simd_opponent, simd.data());
        fill_aero_table(player_aero_resistance_table, simd_player.aero_coefficient);
        simd_player.aero_table = player_aero_resistance_table;
        fill_aero_table(opponent_aero_resistance_table, simd_opponent.aero_coefficient);
        simd_opponent.aero_table = opponent_aero_resistance_table;
        gameconfig = game_config{};
        gameconfig.player_transmission = 1;
        if (opponent) {
            gameconfig.opponent_number = 1;
            for (uint8_t& s : oppnentSped) s = opponent_class;
            const std::vector<uint8_t> sped(256, 0);
            choose_opponent_route(sped.data(), static_cast<uint32_t>(sped.size()));
        }
        init_game_state(-1);
    }

    // Replaces the piece (and terrain) of a tile after the track check.
    void change_tile(int column, int row, char piece, uint8_t terrain = 0)
    {
        track_element_map[trackrows[row] + column] = GetParam().code(piece);
        track_terrain_map[terrainrows[row] + column] = terrain;
    }

    void tick(uint8_t input)
    {
        replay_input_buffer[state.frame] = input;
        update_gamestate();
    }
    // Ticks with `input` until `done` or `limit` ticks; returns the ticks run.
    template <typename F>
    int run_until(uint8_t input, int limit, F done)
    {
        for (int n = 0; n < limit; ++n) {
            if (done()) return n;
            tick(input);
        }
        return limit;
    }

    static bool heard(uint8_t flag, int16_t car = 0)
    {
        for (const sound_event& e : race_sound_events)
            if (e.car == car && (e.flags & flag) != 0) return true;
        return false;
    }

    uint8_t cvx[SNAPSHOT_AREA_SIZE]{};
    uint16_t car_mass = 50;
};

TEST_P(RaceBehaviour, CarLetGoAboveTheRoadFallsLandsAndComesToRest)
{
    start_race(false);
    car_state& car = state.player;
    const int32_t x = car.pos_x, z = car.pos_z, y_rest = car.pos_y;
    car.pos_y += 100 * 64;
    // Braking starts the race clock but keeps the car where it is.
    tick(CAR_INPUT_BRAKE);
    EXPECT_EQ(car.contact_total, 0) << "in the air";
    EXPECT_EQ(state.jumpCount, 1) << "it left the ground";
    const int falling = run_until(CAR_INPUT_BRAKE, 200, [&] { return car.contact_total != 0; });
    ASSERT_LT(falling, 200) << "the car lands";
    EXPECT_GT(falling, 10);
    int32_t y = car.pos_y;
    for (int n = 0; n < 60; ++n) {
        tick(CAR_INPUT_BRAKE);
        EXPECT_LE(car.pos_y, y + 64) << "no bounce higher than a unit";
        y = car.pos_y;
    }
    EXPECT_TRUE(heard(0x20)) << "the hard-landing sound";
    // At rest: where it stood, at its resting height, every wheel on the road.
    const car_state rest = car;
    tick(CAR_INPUT_BRAKE);
    EXPECT_EQ(car.pos_x, x);
    EXPECT_EQ(car.pos_z, rest.pos_z);
    EXPECT_NEAR(car.pos_z, z, 4 * 64) << "the nose-down landing (the front wheels fall faster) moved it a little";
    EXPECT_EQ(car.pos_y, rest.pos_y);
    EXPECT_NEAR(car.pos_y, y_rest, 2 * 64);
    EXPECT_EQ(car.pitch, 0);
    EXPECT_EQ(car.roll, 0);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(car.wheel_vertical_speed[w], 0) << w;
        EXPECT_EQ(car.wheel_surface[w], rest.wheel_surface[w]) << w;
        EXPECT_NE(car.wheel_surface[w], 0) << w;
        EXPECT_EQ(car.suspension[w], rest.suspension[w]) << w;
    }
    EXPECT_EQ(car.crash_state, 0);
    EXPECT_EQ(state.end_reason, 0);
    EXPECT_EQ(state.jumpCount, 1);
}

TEST_P(RaceBehaviour, CarDrivenIntoAWallBouncesOffOrCrashes)
{
    // An office block on the tile north of the start: its south face is a
    // wall across the road, 824 north of the start tile's centre. A heavy car
    // reaches it below the crash speed of a square hit (7680): it bounces off,
    // 12 units sideways each time, and under throttle hits again and again
    // until it has slid past one of the block's corners. A light car comes
    // faster and crashes; its race ends once it stands. (A single wheel can
    // end a few units past the face after a bounce, when it lies just below
    // the ground; the car itself never gets through.)
    struct wall_case {
        const char* what;
        uint16_t mass;
        bool crash;
    };
    for (const wall_case& c : {wall_case{"slow: bounces", 50, false}, wall_case{"fast: crashes", 20, true}}) {
        SCOPED_TRACE(c.what);
        fresh_case();
        car_mass = c.mass;
        start_race(false);
        change_tile(AHEAD_COLUMN, AHEAD_ROW, 'O');
        const int16_t block_x = static_cast<int16_t>(track_column_centers[AHEAD_COLUMN]);
        const int16_t wall_z = static_cast<int16_t>(track_row_centers[AHEAD_ROW] - 200);
        car_state& car = state.player;
        int16_t front = 0;  // the furthest north the car came in front of the block
        int hits = 0;
        int16_t crash_yaw = 0;
        for (int n = 0; n < 400 && race_exit_request == 0; ++n) {
            const uint8_t crashed = car.crash_state;
            tick(CAR_INPUT_ACCELERATE);
            const int16_t x = static_cast<int16_t>(car.pos_x >> 6), z = static_cast<int16_t>(car.pos_z >> 6);
            if (x > block_x - 200 && x < block_x + 200) front = std::max(front, z);
            if ((car.event_flags & 0x10) != 0) ++hits;
            if (crashed == 0 && car.crash_state != 0) crash_yaw = car.collision_yaw;
        }
        // The wheels stand 25 before the car's centre.
        EXPECT_LE(front, wall_z - 25) << "never through the wall";
        EXPECT_GE(front, wall_z - 45) << "but up against it";
        if (c.crash) {
            EXPECT_EQ(hits, 1);
            EXPECT_EQ(car.crash_state, 1);
            EXPECT_EQ(state.end_reason, 1);
            EXPECT_EQ(crash_yaw < 0 ? -crash_yaw : crash_yaw, 512) << "a square hit";
            EXPECT_EQ(race_exit_request, 1) << "the race ends once the car stands";
            EXPECT_EQ(car.speed, 0);
        } else {
            EXPECT_GT(hits, 10);
            EXPECT_EQ(car.crash_state, 0);
            EXPECT_EQ(state.end_reason, 0);
            EXPECT_EQ(race_exit_request, 0);
            const int16_t off = static_cast<int16_t>((car.pos_x >> 6) - block_x);
            EXPECT_GT(off < 0 ? -off : off, 200) << "slid past a corner of the block";
        }
        EXPECT_TRUE(heard(0x10)) << "the wall-hit sound";
    }
}

TEST_P(RaceBehaviour, CarDrivenIntoWaterEndsItsRaceThere)
{
    start_race(false);
    change_tile(AHEAD_COLUMN, AHEAD_ROW, '.', 1);
    car_state& car = state.player;
    uint16_t speed_before = 0;
    const int driving = run_until(CAR_INPUT_ACCELERATE, 400, [&] {
        if (car.crash_state == 0) speed_before = car.speed;
        return car.crash_state != 0;
    });
    ASSERT_LT(driving, 400);
    const uint16_t ended = state.frame;
    EXPECT_EQ(car.crash_state, 2);
    EXPECT_EQ(state.end_reason, 2);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheel_surface[w], 5) << w;
    EXPECT_GE(car.pos_z >> 6, track_row_centers[AHEAD_ROW] - 512 + 25) << "all four wheels on the water tile";
    EXPECT_EQ(car.speed, 0);
    EXPECT_EQ(car.drive_speed, 0);
    EXPECT_GE(state.impactSpeed, speed_before) << "the speed it went in with";
    EXPECT_EQ(state.pEndFrame, ended);
    EXPECT_EQ(state.end_countdown_target, 80);
    run_until(CAR_INPUT_ACCELERATE, 200, [&] { return race_exit_request != 0; });
    EXPECT_EQ(state.frame, ended + 80) << "the race ends four seconds later";
    EXPECT_EQ(state.end_reason, 2);
}

TEST_P(RaceBehaviour, CarRunningIntoTheOtherOneCollides)
{
    // The computer car crawls (speed class 1) in the player's lane, ahead of
    // it. Slower than 31 (high speed byte) apart the cars only lose speed;
    // faster both crash. Either way the player's car never overlaps it.
    struct meeting_case {
        const char* what;
        uint16_t mass;
        int16_t gap;
        bool crash;
    };
    const meeting_case cases[] = {
        {"slow: the player's car is held back", 50, 300, false},
        {"fast: both crash", 20, 700, true},
    };
    for (const meeting_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        car_mass = c.mass;
        start_race(true, 1);
        car_state& car = state.player;
        car_state& other = state.opponent;
        other.pos_x = car.pos_x;
        other.pos_z = car.pos_z + c.gap * 64;
        uint16_t before = 0;
        const int driving = run_until(CAR_INPUT_ACCELERATE, 300, [&] {
            if (car.collided == 0) before = car.speed;
            return car.collided != 0;
        });
        ASSERT_LT(driving, 300) << "they meet";
        EXPECT_LT(car.speed, before / 2) << "the hit took speed off the player's car";
        for (int n = 0; n < 100; ++n) {
            tick(CAR_INPUT_ACCELERATE);
            ASSERT_GE((other.pos_z - car.pos_z) >> 6, 80) << "its box stays behind the other's";
        }
        EXPECT_EQ(car.crash_state, c.crash ? 1 : 0);
        EXPECT_EQ(other.crash_state, c.crash ? 1 : 0);
        EXPECT_EQ(state.end_reason, c.crash ? 1 : 0);
    }
}

TEST_P(RaceBehaviour, FinishAfterALapEndsTheRace)
{
    // Both cars start 210 before the line; the one that has done its lap
    // finishes on crossing it. Only the player's finish ends the race, one
    // second later.
    struct finish_case {
        const char* what;
        uint8_t player_lap, opponent_lap;
    };
    const finish_case cases[] = {
        {"no lap yet: nothing happens at the line", 0, 0},
        {"the player has done a lap", 1, 0},
        {"the computer car has done a lap", 0, 1},
    };
    for (const finish_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        start_race(true);
        car_state& car = state.player;
        car_state& other = state.opponent;
        car.lap_flag = c.player_lap;
        other.lap_flag = c.opponent_lap;
        const int16_t line_z = static_cast<int16_t>(track_row_centers[start_finish_row]);
        run_until(CAR_INPUT_ACCELERATE, 300, [&] { return car.crash_state != 0 || (car.pos_z >> 6) > line_z + 200; });
        if (c.player_lap != 0) {
            ASSERT_EQ(car.crash_state, 3);
            const uint16_t finished = state.frame;
            EXPECT_EQ(state.end_reason, 3);
            EXPECT_EQ(state.pEndFrame, finished);
            EXPECT_EQ(state.total_finish_time, finished) << "no penalty, nothing dropped";
            EXPECT_GT(car.pos_z >> 6, line_z - 25) << "the car crossed the line";
            EXPECT_EQ(state.end_countdown_target, 20);
            run_until(CAR_INPUT_ACCELERATE, 100, [&] { return race_exit_request != 0; });
            EXPECT_EQ(state.frame, finished + 20);
            EXPECT_LT(car.speed, 3000) << "the finished car brakes whatever the input";
        } else {
            EXPECT_EQ(car.crash_state, 0);
            EXPECT_EQ(state.end_reason, 0);
            EXPECT_EQ(race_exit_request, 0);
        }
        run_until(CAR_INPUT_ACCELERATE, 300, [&] { return (other.pos_z >> 6) > line_z + 200; });
        EXPECT_EQ(other.crash_state, c.opponent_lap != 0 ? 3 : 0);
        if (c.opponent_lap != 0) {
            EXPECT_NE(state.opponent_finish_time, 0);
            EXPECT_EQ(state.opponent_finish_time, state.oEndFrame);
            EXPECT_EQ(state.end_reason, 0) << "the player's race goes on";
        }
    }
}

TEST_P(RaceBehaviour, AbortIsLeftToTheRaceLoop)
{
    // The abort sets the countdown and its target to 1; the game step counts
    // only while the countdown is below its target, so it never ends the race
    // itself: the race loop does.
    start_race(false);
    for (int n = 0; n < 10; ++n) tick(CAR_INPUT_ACCELERATE);
    update_crash_state(CRASH_TYPE_ABORT, 0);
    EXPECT_EQ(state.end_reason, 4);
    EXPECT_EQ(state.end_countdown, 1);
    EXPECT_EQ(state.end_countdown_target, 1);
    const int32_t z = state.player.pos_z;
    for (int n = 0; n < 200; ++n) tick(CAR_INPUT_ACCELERATE);
    EXPECT_EQ(race_exit_request, 0);
    EXPECT_EQ(state.end_countdown, 1);
    EXPECT_EQ(state.player.crash_state, 0);
    EXPECT_GT(state.player.pos_z, z) << "the car drives on";
}

TEST_P(RaceBehaviour, CollisionRuleDecidesWhetherAnImpactHeadingDiesOut)
{
    // An impact heading decays by 15/16 a tick. The DOS program's 16-bit
    // shift rounds down, so each of -15..-1 maps onto itself and a negative
    // heading never dies out; "--lc:off" rounds toward zero.
    struct rule_case {
        const char* argument;
        int16_t left;
    };
    for (const rule_case& c : {rule_case{"--lc:on", -15}, rule_case{"--lc:off", 0}}) {
        SCOPED_TRACE(c.argument);
        fresh_case();
        char program[] = "moltavex";
        char argument[16] = {};
        std::snprintf(argument, sizeof argument, "%s", c.argument);
        char* argv[] = {program, argument, nullptr};
        configure_legacy_collision(2, argv);
        start_race(false);
        state.player.collision_yaw = -40;
        for (int n = 0; n < 100; ++n) tick(CAR_INPUT_BRAKE);
        EXPECT_EQ(state.player.collision_yaw, c.left);
    }
}

// The simulation's reset after a race with an opponent under "--lc:off":
// every global of the layer is back as at program start.
TEST_P(RaceBehaviour, TheSimulationsResetPutsBackEveryGlobalOfTheLayer)
{
    char program[] = "moltavex";
    char argument[] = "--lc:off";
    char* argv[] = {program, argument, nullptr};
    configure_legacy_collision(2, argv);
    start_race(true);
    for (int n = 0; n < 150; ++n) tick(n % 40 < 30 ? CAR_INPUT_ACCELERATE : CAR_INPUT_ACCELERATE | CAR_INPUT_RIGHT);
    kit_expect_reset_puts_back("simulation", simulation_reset, 20);
}

}  // namespace
