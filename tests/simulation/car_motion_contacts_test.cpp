// SPDX-License-Identifier: GPL-2.0-or-later
// Car motion against track planes: the wheel offsets of a car lying on its
// roof, wheels below a raised surface (passing under it, caught beneath it,
// lifted onto it), the surface a wheel reports after a fall, a wheel below the
// ground after a wall's bounce, the swept stops of the exact collision rule,
// and angles of magnitude 1.
#include "simulation/car_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/car_data_builder.h"
#include "kit/fresh_program.h"
#include "kit/track_kit.h"
#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/collision.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

std::vector<int16_t> player_crash_types;
void record_player_crash(int16_t type, int16_t car)
{
    if (car == 0) player_crash_types.push_back(type);
}

constexpr uint8_t FREE_PIECE = 100;  // a free code of the kit catalogue
// Tile (5, 5) and a point of it where the grass-height parity bit of every
// wheel is 0 (x and z 128 past a multiple of 256).
constexpr int TILE = 5;
constexpr int16_t CENTRE_X = TILE * 1024 + 512;
constexpr int16_t CENTRE_Z = (29 - TILE) * 1024 + 512;
constexpr int16_t GRASS_X = CENTRE_X + 128;
constexpr int16_t GRASS_Z = CENTRE_Z + 128;

// A flat, level plane record at a height above the terrain.
track_plane level_plane_at(int16_t height)
{
    track_plane p{};
    p.origin_y = height;
    p.normal_y = 8192;
    p.rotation.m[0][0] = p.rotation.m[1][1] = p.rotation.m[2][2] = 16384;
    return p;
}

class WheelContactTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start, a bare track with level flat ground and
    // a standing car; table cases call it again for each row.
    void fresh_case(const car_kit::car_fields& fields = car_kit::car_fields{})
    {
        kit_fresh_program();
        kit_track_environment();
        kit_load_track(track_map_from_ascii({}));
        for (int i = 0; i < TRACK_FLAT_PLANE_COUNT; ++i) decoded_planes[i] = level_plane_at(0);
        planptr = decoded_planes;
        const std::vector<uint8_t> simd = car_kit::encode_simd(fields);
        simd_decode(&simd_player, simd.data());
        simd_opponent = simd_player;
        state = game_state{};
        gameconfig = game_config{};
        framespersec = 20;
        state.race_mode = 1;
        start_finish_column = 0;
        start_finish_row = 0;
        player_crash_types.clear();
        update_crash_state_observer = record_player_crash;
        car_state& car = state.player;
        car.contact_total = 4;
        for (uint8_t& s : car.wheel_surface) s = 1;
    }

    // A piece on tile (TILE, TILE).
    static void place_piece(uint8_t physics_id, int16_t orientation = 0)
    {
        kit_set_piece(FREE_PIECE, physics_id, orientation);
        std::vector<uint8_t> map = track_map_from_ascii({});
        track_map_element(map, TILE, TILE) = FREE_PIECE;
        kit_load_track(map);
    }

    // The car's centre at (x, z); its unsprung wheels `wheel_y` world units
    // high; the wheels stood there at the tick before.
    static void put_car(int16_t x, int32_t wheel_y, int16_t z, int16_t yaw = 0)
    {
        car_state& car = state.player;
        car.pos_x = x * KIT_POSITION_UNIT;
        car.pos_y = wheel_y * KIT_POSITION_UNIT + 384;
        car.pos_z = z * KIT_POSITION_UNIT;
        car.yaw = yaw;
        remember_wheels();
    }
    // Stores the wheel positions of the car's present pose as those of the
    // tick before (upright cars only).
    static void remember_wheels()
    {
        car_state& car = state.player;
        const matrix3 m = *mat_rot_zxy(0, 0, as_u16(-car.yaw), 0);
        for (int w = 0; w < 4; ++w) {
            const vector3 b{simd_player.wheel_points[w][0], -384, simd_player.wheel_points[w][2]};
            vector3 r;
            mat_mul_vector(&b, &m, &r);
            car.wheel_positions[w * 3] = static_cast<int16_t>((car.pos_x + r.x) >> 6);
            car.wheel_positions[w * 3 + 1] = static_cast<int16_t>((car.pos_y + r.y) >> 6);
            car.wheel_positions[w * 3 + 2] = static_cast<int16_t>((car.pos_z + r.z) >> 6);
        }
    }
    static int16_t wheel_y(int w) { return state.player.wheel_positions[w * 3 + 1]; }
    static void step() { update_player_state(&state.player, &simd_player, &state.opponent, &simd_opponent, 0); }
};

TEST_F(WheelContactTest, WheelOffsetsOfACarOnItsRoof)
{
    // Upright the wheels hang 384 (1/64 unit) below the body. On its roof on
    // the ground a slow car has them 192 nearer, pointing up; a fast one keeps
    // the full offset and, within 23 units of the ground, is pushed off it by
    // 192 instead of falling.
    struct roof_case {
        const char* what;
        int16_t roll;
        uint8_t contact_total;
        uint16_t speed;
        int32_t body_y;        // 1/64 unit
        int32_t wheel_offset;  // of the wheels from the body, 1/64 unit
        bool falls;
    };
    const roof_case cases[] = {
        {"upright", 0, 4, 0, 200 * KIT_POSITION_UNIT, -384, true},
        {"on its roof, slow", 512, 4, 0, 200 * KIT_POSITION_UNIT, 192, true},
        {"on its roof, at 7680 still slow", 512, 4, 7680, 200 * KIT_POSITION_UNIT, 192, true},
        {"on its roof in the air", 512, 0, 0, 200 * KIT_POSITION_UNIT, 384, true},
        {"on its roof, fast, high above the ground", 512, 4, 7681, 200 * KIT_POSITION_UNIT, 384, true},
        {"on its roof, fast, 10 above the ground: pushed up", 512, 4, 7681, 10 * KIT_POSITION_UNIT - 384, 384 + 192, false},
    };
    for (const roof_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        car_state& car = state.player;
        car.pos_x = GRASS_X * KIT_POSITION_UNIT;
        car.pos_y = c.body_y;
        car.pos_z = GRASS_Z * KIT_POSITION_UNIT;
        car.roll = c.roll;
        car.contact_total = c.contact_total;
        car.speed = c.speed;
        step();
        for (int w = 0; w < 4; ++w) {
            const int16_t fall = c.falls ? wheel_gravity_steps[w] : 0;
            EXPECT_EQ(car.wheel_vertical_speed[w], fall) << "wheel " << w;
            EXPECT_EQ(wheel_y(w), (c.body_y + c.wheel_offset - fall) >> 6) << "wheel " << w;
        }
    }
}

// An elevated road (physics id 18) on the tile; above 390 its deck, plane 2
// of orientation 0 (index 8), is selected and may be passed beneath.
class RaisedSurfaceTest : public WheelContactTest {
protected:
    static constexpr int DECK = 8;
    void deck_at(int16_t height)
    {
        place_piece(18);
        decoded_planes[DECK] = level_plane_at(height);
    }
};

TEST_F(RaisedSurfaceTest, WheelBelowTheDeck)
{
    // The deck's surface lies at its plane height + 2 (the road's terrain
    // height). Wheels less than 13 below it are lifted onto it. Wheels 13 to
    // 23 below are caught (the car stops dead) and pushed down by 6 more than
    // their depth. Wheels deeper down pass under it: they are handled again
    // against the ground from the fall on, and the fall's new ground query
    // selects the deck again while they are above 390, so they fall again and
    // again within the tick (5 or 7 gravity steps for the front wheels, 6 or 9
    // for the rear ones) down to 390.
    struct deck_case {
        const char* what;
        int16_t deck;
        int32_t wheel_y;
        int16_t front_speed, rear_speed;  // vertical speeds after the tick
        int32_t front_y, rear_y;          // wheel heights after the tick
        bool stopped_dead;
    };
    const deck_case cases[] = {
        {"12 below: lifted onto the deck", 405, 395, 0, 0, 407, 407, false},
        {"13 below: caught and pushed down", 406, 395, 0, 0, 395 - 19, 395 - 19, true},
        {"23 below: caught and pushed down", 416, 395, 0, 0, 395 - 29, 395 - 29, true},
        {"24 below: passes under", 417, 395, 5 * 21, 6 * 15, (395 * KIT_POSITION_UNIT - 21 * 15) >> 6,
         (395 * KIT_POSITION_UNIT - 15 * 21) >> 6, false},
        {"52 below: passes under", 450, 400, 7 * 21, 9 * 15, (400 * KIT_POSITION_UNIT - 21 * 28) >> 6,
         (400 * KIT_POSITION_UNIT - 15 * 45) >> 6, false},
    };
    for (const deck_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        deck_at(c.deck);
        put_car(CENTRE_X, c.wheel_y, CENTRE_Z);
        step();
        car_state& car = state.player;
        for (int w = 0; w < 4; ++w) {
            const bool front = w < 2;
            EXPECT_EQ(car.wheel_vertical_speed[w], front ? c.front_speed : c.rear_speed) << "wheel " << w;
            EXPECT_EQ(wheel_y(w), front ? c.front_y : c.rear_y) << "wheel " << w;
        }
        const std::vector<int16_t> none;
        EXPECT_EQ(player_crash_types, c.stopped_dead ? std::vector<int16_t>(4, CRASH_TYPE_STOPPED_DEAD) : none);
    }
}

TEST_F(WheelContactTest, SurfaceAfterAFallIsTheOneBeforeItUnlessTheWheelIsInTheAir)
{
    // A pipe entrance (physics id 29): up to a height of 170 its middle is
    // road on plane 70 (index 280, here 165 above the terrain), above it
    // nothing is selected. The height after a fall comes from a new ground
    // query, but the wheel keeps the surface of its first query unless it is
    // more than 12 above the new plane.
    struct fall_case {
        const char* what;
        int32_t wheel_y;
        uint8_t surface;
    };
    const fall_case cases[] = {
        {"from 171 onto the pipe's road, 2 above it: still grass", 171, 4},
        {"from 200, still high above the ground: in the air", 200, 0},
        {"from 169, above the pipe's road all along: road", 169, 1},
    };
    for (const fall_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        place_piece(29);
        decoded_planes[70 * 4] = level_plane_at(165);
        put_car(CENTRE_X, c.wheel_y, CENTRE_Z);
        car_state& car = state.player;
        for (int16_t& v : car.wheel_vertical_speed) v = 100;
        step();
        for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheel_surface[w], c.surface) << "wheel " << w;
    }
}

TEST_F(WheelContactTest, AnglesOfMagnitudeOneCountAsNone)
{
    // On the demonstration route's flat ground, a car in the air keeps its
    // pitch and roll; those that come out as 1 or -1 are stored as 0.
    struct angle_case {
        int16_t pitch, roll;
        int16_t pitch_after, roll_after;
    };
    const angle_case cases[] = {
        {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 2, 0, 2}, {0, -2, 0, -2},
        {1, 0, 0, 0}, {-1, 0, 0, 0}, {2, 0, 2, 0}, {-2, 0, -2, 0},
    };
    for (const angle_case& c : cases) {
        fresh_case();
        state.race_mode = 2;
        car_state& car = state.player;
        car.pos_x = GRASS_X * KIT_POSITION_UNIT;
        car.pos_y = 300 * KIT_POSITION_UNIT;
        car.pos_z = GRASS_Z * KIT_POSITION_UNIT;
        car.pitch = c.pitch;
        car.roll = c.roll;
        // The wheels do not fall: only the pose sets the angles.
        for (int w = 0; w < 4; ++w) car.wheel_vertical_speed[w] = static_cast<int16_t>(-wheel_gravity_steps[w]);
        step();
        EXPECT_EQ(car.pitch, c.pitch_after) << c.pitch << "/" << c.roll;
        EXPECT_EQ(car.roll, c.roll_after) << c.pitch << "/" << c.roll;
    }
}

TEST_F(WheelContactTest, WheelBelowTheGroundAfterABounceGetsItsWholeTravelBack)
{
    // An office block (physics id 68) on the tile; its east face, wall 176,
    // runs along z at element x = 200. The car faces west 230 east of the
    // centre and moves 11 units at the square-hit limit: its front wheels
    // cross the face and bounce back east of it. A wheel resting on the
    // ground stays there; one a unit below the ground is put back at its
    // start plus the whole travel in the next pass, through the face again,
    // and no wall test follows in that pass.
    struct bounce_case {
        const char* what;
        int32_t wheel_y;
        bool inside;
    };
    for (const bounce_case& c : {bounce_case{"on the ground", 0, false}, bounce_case{"a unit below it", -1, true}}) {
        SCOPED_TRACE(c.what);
        fresh_case();
        place_piece(68);
        const int16_t wall[3] = {0, 200, -200};
        for (int i = 0; i < 3; ++i) decoded_walls[3 * 176 + i] = wall[i];
        wallptr = decoded_walls;
        put_car(CENTRE_X + 230, c.wheel_y, CENTRE_Z + 128, 256);
        car_state& car = state.player;
        car.speed = 7680;
        step();
        EXPECT_EQ(car.event_flags & 0x10, 0x10) << "the wall was hit";
        EXPECT_TRUE(player_crash_types.empty());
        for (int w = 0; w < 2; ++w) {
            const int16_t x = static_cast<int16_t>(car.wheel_positions[w * 3] - CENTRE_X);
            if (c.inside) {
                EXPECT_LT(x, 200) << "front wheel " << w;
            } else {
                EXPECT_GT(x, 200) << "front wheel " << w;
            }
        }
    }
}

// Swept stops: a wheel that crosses a whole slalom block within one tick,
// and a wheel that rises into a sloped deck from beneath. Only the exact
// collision rule ("--lc:off") finds them; it stops the car dead.
class SweptStopTest : public WheelContactTest {
protected:
    // A car small enough to pass between the slalom's obstacle points, with
    // no body height (its body points stay with its wheels).
    static car_kit::car_fields small_car()
    {
        car_kit::car_fields f;
        const int16_t points[4][3] = {{-256, 0, 512}, {256, 0, 512}, {256, 0, -512}, {-256, 0, -512}};
        for (int w = 0; w < 4; ++w)
            for (int a = 0; a < 3; ++a) f.wheel_points[w][a] = points[w][a];
        f.collision_box[0] = 4;
        f.collision_box[1] = 0;
        f.collision_box[2] = 8;
        f.collision_box[3] = 9;
        return f;
    }
    static void rule(const char* argument)
    {
        char program[] = "moltavex";
        char arg[16] = {};
        for (int i = 0; argument[i] != '\0' && i < 15; ++i) arg[i] = argument[i];
        char* argv[] = {program, arg, nullptr};
        configure_legacy_collision(2, argv);
    }
};

TEST_F(SweptStopTest, OnlyTheExactRuleStopsAWheelAtAThinObstacle)
{
    struct sweep_case {
        const char* what;
        const char* argument;
        bool deck;  // else the slalom block
        bool stopped;
    };
    const sweep_case cases[] = {
        {"slalom block, default rule: passes through", "--lc:on", false, false},
        {"slalom block, exact rule: stopped", "--lc:off", false, true},
        {"deck from beneath, default rule: lifted onto it", "--lc:on", true, false},
        {"deck from beneath, exact rule: stopped", "--lc:off", true, true},
    };
    for (const sweep_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case(small_car());
        rule(c.argument);
        car_state& car = state.player;
        int16_t ahead = 0;  // the direction of travel along z: 1 north, -1 south
        if (c.deck) {
            // Deck plane 8 tilted 45 degrees, descending toward +z: a wheel
            // going north at one height rises against it by 0.7 of its travel.
            // The front wheels go from 26 below it to 2 above, the rear ones
            // from 37 below to 9 below (40 units north).
            place_piece(18);
            track_plane deck = level_plane_at(450);
            deck.normal_y = deck.normal_z = 5793;
            deck.rotation = matrix3{{{16384, 0, 0}, {0, 11585, 11585}, {0, -11585, 11585}}};
            decoded_planes[8] = deck;
            put_car(CENTRE_X, 400, CENTRE_Z + 7);
            car.speed = 28000;  // 2566 (1/64 unit) a tick
            ahead = 1;
        } else {
            // The block north of the centre spans x -97..-23, y 0..44 and
            // z 242..270; the car drives south through it, 80 units a tick.
            place_piece(34);
            put_car(CENTRE_X - 60, 2, CENTRE_Z + 290, 512);
            car.speed = 55855;
            ahead = -1;
        }
        const int32_t z_before = car.pos_z;
        step();
        if (c.stopped) {
            ASSERT_FALSE(player_crash_types.empty());
            EXPECT_EQ(player_crash_types[0], CRASH_TYPE_STOPPED_DEAD);
            EXPECT_EQ(car.speed, 0);
            EXPECT_EQ(car.crash_state, 1);
        } else {
            EXPECT_TRUE(player_crash_types.empty());
            EXPECT_EQ(car.crash_state, 0);
        }
        // A stopped car got only part of the way.
        const int32_t moved = (car.pos_z - z_before) * ahead;
        EXPECT_GT(moved, 0);
        if (c.stopped) {
            EXPECT_LT(moved, (c.deck ? 20 : 40) * KIT_POSITION_UNIT);
        } else {
            EXPECT_GT(moved, (c.deck ? 25 : 75) * KIT_POSITION_UNIT);
        }
    }
}

}  // namespace
