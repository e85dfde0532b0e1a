// SPDX-License-Identifier: GPL-2.0-or-later
// Interpolation between two ticks: the ends of the fraction, the angles the
// shorter way round, what is blended only when both ticks agree, and that
// the inputs are never changed.
#include "render/frame_interpolate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/fresh_program.h"
#include "simulation/game_state.h"

namespace {

// Serialises a state into GAME_STATE_SIZE bytes so that two states can be compared byte for byte,
// fields no test names included.
std::vector<uint8_t> image_of(const game_state& g)
{
    std::vector<uint8_t> out(GAME_STATE_SIZE);
    gamestate_serialize(out.data(), &g);
    return out;
}

// Two ticks of a race with both cars moving and a piece of debris flying.
void two_ticks(game_state* older, game_state* newer)
{
    *older = game_state{};
    // Angles wrap at 1024 here: yaw goes 1020 to 4, roll 1000 to 8 and particle heading 10 to
    // 1000, so each angle must be blended the shorter way round, through 0.
    older->frame = 100;
    older->player.pos_x = 1000 * 64;
    older->player.pos_y = 0;
    older->player.pos_z = 2000 * 64;
    older->player.yaw = 1020;
    older->player.pitch = 10;
    older->player.roll = 1000;
    older->player.steering = -40;
    older->player.suspension[0] = 100;
    older->player.speed = 1234;
    // The opponent starts as a copy of the player and differs only in pos_x, so its blend can be
    // checked apart from the player's.
    older->opponent = older->player;
    older->opponent.pos_x = 5000 * 64;
    older->player_camera[0] = 900;
    older->player_camera[1] = 60;
    older->player_camera[2] = 1800;
    older->opponent_camera[0] = -100;
    // Particle slot 3 is alive with a speed, kind and shape that the newer tick keeps; the debris
    // test changes each of these in turn.
    older->particles_alive = 1;
    older->particle_speed[3] = 20;
    older->particle_kind[3] = 0;
    older->particle_shape[3] = 5;
    older->particle_x[3] = 640;
    older->particle_heading[3] = 10;
    *newer = *older;
    newer->frame = 101;
    newer->player.pos_x = 1100 * 64;
    // The extra 1 makes the difference odd: 6401 / 2 truncates to 3200 at half way.
    newer->player.pos_z = 2100 * 64 + 1;
    newer->player.yaw = 4;
    newer->player.pitch = 20;
    newer->player.roll = 8;
    newer->player.steering = 40;
    newer->player.suspension[0] = 300;
    newer->player.speed = 2000;
    newer->opponent.pos_x = 4900 * 64;
    newer->player_camera[0] = 1000;
    newer->player_camera[2] = 1900;
    newer->opponent_camera[0] = 100;
    newer->particle_x[3] = 1280;
    newer->particle_heading[3] = 1000;
}

class Interpolation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so every test starts from the same pair of ticks.
        kit_fresh_program();
        two_ticks(&older, &newer);
    }
    // The arguments are passed as (out, newer, older, fraction), and out is a separate state.
    game_state older{}, newer{}, out{};
};

TEST_F(Interpolation, AFullFractionOrMoreGivesTheNewerStateExactly)
{
    // 0x8000 is half way, so 0x10000 is one whole fraction. Any value from there up, the largest
    // included, must give the newer tick exactly.
    for (uint32_t f : {0x10000u, 0x10001u, 0xFFFFFFFFu}) {
        // Filling with 0x5A makes any field the call leaves unwritten differ from newer.
        std::memset(&out, 0x5A, sizeof out);
        frame_interpolate_state(&out, &newer, &older, f);
        EXPECT_EQ(image_of(out), image_of(newer)) << f;
    }
}

TEST_F(Interpolation, FractionZeroGivesTheOlderPoseButTheNewerRest)
{
    frame_interpolate_state(&out, &newer, &older, 0);
    EXPECT_EQ(out.player.pos_x, older.player.pos_x);
    EXPECT_EQ(out.player.pos_z, older.player.pos_z);
    EXPECT_EQ(out.player.yaw, 1020);
    EXPECT_EQ(out.player.roll, 1000);
    EXPECT_EQ(out.player.steering, -40);
    EXPECT_EQ(out.player.suspension[0], 100);
    EXPECT_EQ(out.opponent.pos_x, older.opponent.pos_x);
    EXPECT_EQ(out.player_camera[0], 900);
    EXPECT_EQ(out.particle_x[3], 640);
    EXPECT_EQ(out.particle_heading[3], 10);
    // Not blended: from the newer tick.
    EXPECT_EQ(out.frame, 101);
    EXPECT_EQ(out.player.speed, 2000);
}

TEST_F(Interpolation, HalfWayBlendsLinearlyAndAnglesTheShorterWay)
{
    // pos_x is 1000*64 + (100*64)/2 = 1050*64. Steering goes -40 to 40 and gives 0. Suspension
    // goes 100 to 300 and gives 200.
    frame_interpolate_state(&out, &newer, &older, 0x8000);
    EXPECT_EQ(out.player.pos_x, 1050 * 64);
    // (2100 * 64 + 1 - 2000 * 64) / 2 truncates toward zero.
    EXPECT_EQ(out.player.pos_z, 2000 * 64 + 3200);
    // 1020 -> 4 goes through 0, not through 512.
    EXPECT_EQ(out.player.yaw, 0);
    EXPECT_EQ(out.player.pitch, 15);
    // Roll 1000 to 8 is 32 units forward through 0, so half way is 1000 + 16 = 1016.
    EXPECT_EQ(out.player.roll, 1016);
    EXPECT_EQ(out.player.steering, 0);
    EXPECT_EQ(out.player.suspension[0], 200);
    EXPECT_EQ(out.opponent.pos_x, 4950 * 64);
    EXPECT_EQ(out.player_camera[0], 950);
    EXPECT_EQ(out.player_camera[2], 1850);
    // -100 to 100 blends to 0.
    EXPECT_EQ(out.opponent_camera[0], 0);
    EXPECT_EQ(out.particle_x[3], 960);
    // 10 -> 1000 is 34 units backwards through 0: half way is 10 - 17 = 1017.
    EXPECT_EQ(out.particle_heading[3], 1017);
}

TEST_F(Interpolation, NegativeDifferencesTruncateTowardZero)
{
    int16_t o[3];
    const int16_t a[3] = {0, -3, 5}, b[3] = {3, 0, -5};
    // a plays the newer value and b the older one: o = b + (a - b) * fraction, truncated.
    frame_interpolate_vector(o, a, b, 0x8000);
    EXPECT_EQ(o[0], 2);   // 3 + (-1.5 truncated to -1)
    EXPECT_EQ(o[1], -1);  // 0 + (-1.5 truncated to -1)
    EXPECT_EQ(o[2], 0);   // -5 + 5
}

TEST_F(Interpolation, AVectorFractionIsCappedAtOne)
{
    int16_t o[3];
    const int16_t a[3] = {100, 200, 300}, b[3] = {0, 0, 0};
    // 0x30000 is three wholes, capped at one, so the result is a.
    frame_interpolate_vector(o, a, b, 0x30000);
    EXPECT_EQ(o[0], 100);
    EXPECT_EQ(o[1], 200);
    EXPECT_EQ(o[2], 300);
}

TEST_F(Interpolation, ACarThatCrashedBetweenTheTicksIsWhereTheNewerTickHasIt)
{
    // With crash_state set only in the newer tick, the player's pose comes from the newer tick at
    // a quarter fraction. The opponent blends 5000 to 4900 a quarter of the way, giving 4975.
    newer.player.crash_state = 1;
    frame_interpolate_state(&out, &newer, &older, 0x4000);
    EXPECT_EQ(out.player.pos_x, newer.player.pos_x);
    EXPECT_EQ(out.player.yaw, newer.player.yaw);
    // Its follow camera is not blended either.
    EXPECT_EQ(out.player_camera[0], newer.player_camera[0]);
    // The other car still is.
    EXPECT_EQ(out.opponent.pos_x, 4975 * 64);
}

TEST_F(Interpolation, TheCameraJumpsWhenTheTracksideCameraChanges)
{
    // A changed trackside_camera_index[0] stops player_camera from blending, while opponent_camera
    // still blends: -100 + 200/4 = -50.
    newer.trackside_camera_index[0] = 3;
    frame_interpolate_state(&out, &newer, &older, 0x4000);
    EXPECT_EQ(out.player_camera[0], newer.player_camera[0]);
    EXPECT_EQ(out.opponent_camera[0], -50);
}

TEST_F(Interpolation, DebrisThrownBetweenTheTicksIsAtItsNewerPosition)
{
    // Each case changes one thing in the older tick only. Without the change, half way would give
    // particle_x 960.
    struct {
        const char* what;
        void (*change)(game_state& older);
    } cases[] = {
        {"speed 0 in the older tick", [](game_state& g) { g.particle_speed[3] = 0; }},
        {"another speed", [](game_state& g) { g.particle_speed[3] = 19; }},
        {"another kind", [](game_state& g) { g.particle_kind[3] = 1; }},
        {"another shape", [](game_state& g) { g.particle_shape[3] = 4; }},
        {"no debris in the older tick", [](game_state& g) { g.particles_alive = 0; }},
    };
    for (const auto& c : cases) {
        // Both ticks are rebuilt for each case so that the changes do not add up.
        two_ticks(&older, &newer);
        c.change(older);
        frame_interpolate_state(&out, &newer, &older, 0x8000);
        EXPECT_EQ(out.particle_x[3], newer.particle_x[3]) << c.what;
        EXPECT_EQ(out.particle_heading[3], newer.particle_heading[3]) << c.what;
    }
}

TEST_F(Interpolation, TheInputsAreNotChanged)
{
    const auto a = image_of(older), b = image_of(newer);
    // These fractions are all below one whole, where blending actually happens.
    for (uint32_t f : {0u, 1u, 0x8000u, 0xFFFFu}) {
        frame_interpolate_state(&out, &newer, &older, f);
        EXPECT_EQ(image_of(older), a);
        EXPECT_EQ(image_of(newer), b);
    }
}

}  // namespace
