// SPDX-License-Identifier: GPL-2.0-or-later
// Crash and finish states: result words and countdown per end type, one end
// per car, the results mirror and the crash sound request, debris emission and
// the particles' flight.
#include "kit/fresh_program.h"
#include "simulation/crash_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/random.h"
#include "runtime/runtime_hooks.h"
#include "simulation/game_state.h"
#include "simulation/simulation_hooks.h"

namespace {

// Collects the car argument of every crash sound request, in order. fresh_case clears it, so each
// table row compares only its own sounds.
std::vector<int16_t> sounds;
// Installed as simulation_hooks.crash_sound by fresh_case.
void record_sound(int16_t car) { sounds.push_back(car); }

// A fixed seed, so every case starts from the same random draws. The exact particle values in the
// emission test depend on it.
const uint8_t SEED[TOBALRANDOM_SEED_BYTES] = {'t', 'o', 'b', 'a', 'l', 0};

class CrashStateTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start, then this fixture's; table cases call it
    // again for each row.
    void fresh_case()
    {
        // Runs first, so the hook and globals set below sit on top of the program's reset state.
        kit_fresh_program();
        simulation_hooks.crash_sound = record_sound;
        sounds.clear();
        // Re-seeded for each row, because emission consumes draws and would shift later rows.
        init_tobalrandom(SEED);
        state = game_state{};
        // At 20 ticks/s the crash countdown target is 80 and the finish target is 20. At 10
        // ticks/s they are 40 and 10, so both scale with the tick rate.
        framespersec = 20;
        // Finish times are built from this: the player gets 100 + frame 57 + penalty 40 = 197, and
        // the opponent gets 100 + 57 = 157 with no penalty.
        elapsed_time1 = 100;
        is_in_replay = 0;
        replay_recording_flags = 0;
        state.frame = 57;
        state.penalty = 40;
        // The "not ended" baseline. Rows that start no countdown leave it at 1.
        state.end_countdown_target = 1;
        // travDist, topSpeed and jumpCount are only checked through their gState_ mirrors.
        state.travDist = 123456;
        state.topSpeed = 9000;
        state.jumpCount = 2;
        // Both cars start moving, so stop and water ends can be seen zeroing speed and drive
        // speed.
        for (car_state* c : {&state.player, &state.opponent}) {
            c->speed = 3000;
            c->drive_speed = 3100;
            c->yaw = 100;
        }
    }

    // Each slot's vertical speed is kept as two bytes, low byte first, and read back as signed 16
    // bits. The bytes 139, 0 give 139.
    static int16_t vertical(int slot)
    {
        return static_cast<int16_t>(state.particle_vertical_speed[2 * slot] |
                                    (state.particle_vertical_speed[2 * slot + 1] << 8));
    }
    // The inverse of vertical(). -50 is stored as 0xCE then 0xFF.
    static void set_vertical(int slot, int16_t v)
    {
        state.particle_vertical_speed[2 * slot] = static_cast<uint8_t>(v & 0xFF);
        state.particle_vertical_speed[2 * slot + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    }
    // A slot with speed 0 counts as free, so this is the number of occupied slots.
    static int live_particles()
    {
        int n = 0;
        for (int16_t s : state.particle_speed) n += s != 0;
        return n;
    }
};

struct player_end_case {
    const char* what;
    int16_t type;
    uint16_t fps;
    uint8_t crash_state;
    uint8_t end_reason;
    int16_t countdown;
    int16_t countdown_target;
    uint16_t impact_speed;
    uint16_t speed_after;
    uint16_t drive_speed_after;
    uint16_t finish_time;
    int particles;
    size_t sounds;
};

TEST_F(CrashStateTest, PlayerEndByType)
{
    // Types 1 and 5 are crashes with impact speed 3000 and 18 debris particles; type 5 also zeroes
    // both speeds. Type 2 (water) gives state 2, zero speed, a sound and no debris. Type 3
    // (finish) is silent. Type 4 leaves crash_state 0 but sets end_countdown 1. Types 0 and 7 only
    // record the end reason.
    const player_end_case cases[] = {
        {"crash", 1, 20, 1, 1, 0, 80, 3000, 3000, 3100, 0, 18, 1},
        {"crash at 10 ticks/s", 1, 10, 1, 1, 0, 40, 3000, 3000, 3100, 0, 18, 1},
        {"stopped dead", 5, 20, 1, 1, 0, 80, 3000, 0, 0, 0, 18, 1},
        {"water", 2, 20, 2, 2, 0, 80, 3000, 0, 0, 0, 0, 1},
        {"finish: time with penalty", 3, 20, 3, 3, 0, 20, 0, 3000, 3100, 100 + 57 + 40, 0, 0},
        {"finish at 10 ticks/s", 3, 10, 3, 3, 0, 10, 0, 3000, 3100, 197, 0, 0},
        {"abort", 4, 20, 0, 4, 1, 1, 0, 3000, 3100, 0, 0, 0},
        {"type 0", 0, 20, 0, 0, 0, 1, 0, 3000, 3100, 0, 0, 0},
        {"type above 5", 7, 20, 0, 7, 0, 1, 0, 3000, 3100, 0, 0, 0},
    };
    for (const player_end_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row needs the untouched baseline and seed, since one end changes state for good.
        fresh_case();
        framespersec = c.fps;
        update_crash_state(c.type, 0);
        EXPECT_EQ(state.player.crash_state, c.crash_state);
        EXPECT_EQ(state.end_reason, c.end_reason);
        EXPECT_EQ(state.end_countdown, c.countdown);
        EXPECT_EQ(state.end_countdown_target, c.countdown_target);
        EXPECT_EQ(state.impactSpeed, c.impact_speed);
        EXPECT_EQ(state.player.speed, c.speed_after);
        EXPECT_EQ(state.player.drive_speed, c.drive_speed_after);
        EXPECT_EQ(state.total_finish_time, c.finish_time);
        // The end frame is recorded for every type, including 0 and out-of-range ones; the
        // opponent's end frame stays 0.
        EXPECT_EQ(state.pEndFrame, 57);
        EXPECT_EQ(state.oEndFrame, 0);
        EXPECT_EQ(live_particles(), c.particles);
        // particles_alive is set exactly when debris was emitted.
        EXPECT_EQ(state.particles_alive, c.particles != 0 ? 1 : 0);
        // One request per crash or water end, each with car 0.
        EXPECT_EQ(sounds, std::vector<int16_t>(c.sounds, 0));
        EXPECT_EQ(gState_pEndFrame, 57);
        EXPECT_EQ(gState_total_finish_time, c.finish_time);
        EXPECT_EQ(gState_travDist, 123456);
    }
}

struct opponent_end_case {
    int16_t type;
    uint8_t crash_state;
    uint16_t speed_after;
    uint16_t finish_time;
    int particles;
    size_t sounds;
};

TEST_F(CrashStateTest, OpponentEndSetsOnlyItsOwnFields)
{
    // Crash, stop, water and finish for car 1. The finish time 157 carries no penalty.
    const opponent_end_case cases[] = {
        {1, 1, 3000, 0, 18, 1}, {5, 1, 0, 0, 18, 1}, {2, 2, 0, 0, 0, 1}, {3, 3, 3000, 100 + 57, 0, 0},
    };
    for (const opponent_end_case& c : cases) {
        SCOPED_TRACE(c.type);
        fresh_case();
        update_crash_state(c.type, 1);
        EXPECT_EQ(state.opponent.crash_state, c.crash_state);
        EXPECT_EQ(state.opponent.speed, c.speed_after);
        EXPECT_EQ(state.opponent_finish_time, c.finish_time);
        EXPECT_EQ(state.oEndFrame, 57);
        EXPECT_EQ(live_particles(), c.particles);
        // Kind 1 tags debris from the opponent.
        for (int s = 0; s < c.particles; ++s) EXPECT_EQ(state.particle_kind[s], 1);
        EXPECT_EQ(sounds, std::vector<int16_t>(c.sounds, 1));
        // The player's race goes on.
        EXPECT_EQ(state.end_reason, 0);
        // The countdown target keeps its baseline, so the opponent's end never starts the race's
        // end countdown.
        EXPECT_EQ(state.end_countdown_target, 1);
        EXPECT_EQ(state.impactSpeed, 0);
        EXPECT_EQ(state.pEndFrame, 0);
        EXPECT_EQ(state.player.crash_state, 0);
        EXPECT_EQ(gState_oEndFrame, 57);
        EXPECT_EQ(gState_opponent_finish_time, c.finish_time);
    }
}

TEST_F(CrashStateTest, ACarsRaceEndsOnce)
{
    // A finish sets crash_state 3, and any later end for this car must be a no-op.
    update_crash_state(3, 0);
    const game_state before = state;
    // Poisoned mirror: any copy made by the second call would overwrite 999.
    gState_frame = 999;
    // A new frame, so a second recorded end would show 80 instead of 57.
    state.frame = 80;
    update_crash_state(1, 0);
    EXPECT_EQ(state.player.crash_state, 3);
    EXPECT_EQ(state.pEndFrame, 57);
    EXPECT_EQ(state.end_countdown_target, before.end_countdown_target);
    EXPECT_EQ(state.particles_alive, 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(gState_frame, 999);  // the mirror is not copied either
}

TEST_F(CrashStateTest, AbortKeepsTheCarRacingAndTheFirstEndReason)
{
    // An abort leaves crash_state at 0, so the crash below still ends the car. end_reason keeps
    // the first value, 4, while pEndFrame moves to the crash's frame 60.
    update_crash_state(4, 0);
    state.frame = 60;
    update_crash_state(1, 0);
    EXPECT_EQ(state.player.crash_state, 1);
    EXPECT_EQ(state.end_reason, 4);
    EXPECT_EQ(state.pEndFrame, 60);
}

TEST_F(CrashStateTest, CarsOtherThanPlayerAndOpponentAreIgnored)
{
    // Car 2 and car -1 both fall outside player (0) and opponent (1).
    for (int16_t car : {int16_t{2}, int16_t{-1}}) {
        const game_state before = state;
        update_crash_state(1, car);
        // The whole state is compared byte for byte: the call writes nothing.
        EXPECT_EQ(std::memcmp(&before, &state, sizeof(state)), 0) << car;
        EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(CrashStateTest, ResultsMirrorFollowsTheRecordingFlagAndTheHook)
{
    struct row { uint16_t flags; uint8_t mirror_off; bool copied; };
    // Flags 0 and 1|2 still copy the results, flag 4 blocks the copy, and the result_mirror_off
    // hook blocks it as well.
    const row rows[] = {{0, 0, true}, {1 | 2, 0, true}, {4, 0, false}, {0, 1, false}};
    for (const row& r : rows) {
        fresh_case();
        replay_recording_flags = r.flags;
        simulation_hooks.result_mirror_off = r.mirror_off;
        // The mirror is poisoned, so only a real copy can change these values.
        gState_frame = gState_impactSpeed = gState_topSpeed = gState_jumpCount = gState_penalty = 999;
        update_crash_state(1, 0);
        // The game state itself updates in every row; only the mirror depends on the flag and the
        // hook.
        EXPECT_EQ(state.impactSpeed, 3000);
        EXPECT_EQ(gState_frame, r.copied ? 57 : 999) << r.flags << "/" << int(r.mirror_off);
        EXPECT_EQ(gState_impactSpeed, r.copied ? 3000 : 999);
        EXPECT_EQ(gState_topSpeed, r.copied ? 9000 : 999);
        EXPECT_EQ(gState_jumpCount, r.copied ? 2 : 999);
        EXPECT_EQ(gState_penalty, r.copied ? 40 : 999);
        simulation_hooks.result_mirror_off = 0;
    }
}

TEST_F(CrashStateTest, NoCrashSoundInAPausedReplayButTheSameState)
{
    update_crash_state(2, 0);
    update_crash_state(1, 1);
    // This snapshot comes from the run with sounds on.
    const game_state heard = state;
    EXPECT_EQ(sounds, (std::vector<int16_t>{0, 1}));

    fresh_case();
    // Same two ends again, now with is_in_replay set: no sound requests, yet state stays
    // byte-identical to the run with sounds.
    is_in_replay = 1;
    update_crash_state(2, 0);
    update_crash_state(1, 1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(std::memcmp(&heard, &state, sizeof(state)), 0);
}

struct emission_case {
    const char* what;
    int16_t kind;
    int16_t heading;
    // Used slots get speed 1, so emission must skip them.
    int used_slots;  // the first n slots are taken
    std::vector<int16_t> headings;
    uint8_t shape_base;
};

TEST_F(CrashStateTest, EmissionCountsAndHeadings)
{
    // Cars emit 18 particles spaced i * 1024 / 18, rounded down, from the heading. The opponent
    // case has 5 free slots: 1000 + 204 wraps to 180. Signs emit 8 particles from heading - 96 to
    // + 72 in steps of 24, and kind 7 behaves like 2. Shapes are base + (i & 3), with base 4 for
    // kind 0, 8 for kind 1 and 0 for signs.
    const emission_case cases[] = {
        {"car, 20 free slots", 0, 0, 4,
         {0, 56, 113, 170, 227, 284, 341, 398, 455, 512, 568, 625, 682, 739, 796, 853, 910, 967}, 4},
        {"opponent car, 5 free slots, heading wraps", 1, 1000, 19, {1000, 180, 385, 590, 795}, 8},
        {"sign, 8 free slots", 2 + 5, 300, 16, {204, 228, 252, 276, 300, 324, 348, 372}, 0},
        {"sign, all slots free", 2, 0, 0, {928, 952, 976, 1000, 0, 24, 48, 72}, 0},
        {"no free slot", 0, 0, 24, {}, 4},
    };
    for (const emission_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        for (int s = 0; s < c.used_slots; ++s) state.particle_speed[s] = 1;
        emit_crash_particles(c.kind, c.heading, 0);
        // Set even when no slot was free.
        EXPECT_EQ(state.particles_alive, 1);
        // ASSERT, because the per-particle loop below would index slots that were never filled.
        ASSERT_EQ(live_particles(), c.used_slots + static_cast<int>(c.headings.size()));
        for (size_t i = 0; i < c.headings.size(); ++i) {
            const int s = c.used_slots + static_cast<int>(i);
            // Expected headings are masked to 10 bits, matching the wrap.
            EXPECT_EQ(state.particle_heading[s], c.headings[i] & 1023) << i;
            EXPECT_EQ(state.particle_shape[s], c.shape_base + (i & 3));
            EXPECT_EQ(state.particle_kind[s], c.kind);
        }
    }
}

TEST_F(CrashStateTest, EmissionFillsFreeSlotsInOrderWithThreeDrawsEach)
{
    // Slots 1 and 3 are taken; a sign with extra speed 100 fills 0, 2, 4, ...
    state.particle_speed[1] = state.particle_speed[3] = 7;
    // A stale position in slot 0, to show emission zeroes x, y and z.
    state.particle_x[0] = state.particle_y[0] = state.particle_z[0] = 55;
    emit_crash_particles(2, 0, 100);
    // The generator from "tobal", drawn spin A, spin B, speed per particle:
    // the draws 18, 25, 50 give 72, 100 and 100 + 384 + ((6 * 50) >> 2) = 559,
    // and so on for 24 draws. A sign's debris rises a fourth of its speed.
    struct particle {
        int slot;
        int16_t spin_a, spin_b, speed, vertical;
    };
    // Slots 1 and 3 are skipped. Each vertical speed is speed >> 2, for example 559 >> 2 = 139.
    const particle particles[] = {
        {0, 72, 100, 559, 139},  {2, 480, 496, 595, 148}, {4, 444, 0, 727, 181},   {5, 588, 720, 706, 176},
        {6, 496, 496, 665, 166}, {7, 240, 520, 503, 125}, {8, 728, 512, 742, 185}, {9, 824, 908, 640, 160},
    };
    for (const particle& p : particles) {
        EXPECT_EQ(state.particle_spin_a[p.slot], p.spin_a) << p.slot;
        EXPECT_EQ(state.particle_spin_b[p.slot], p.spin_b) << p.slot;
        EXPECT_EQ(state.particle_speed[p.slot], p.speed) << p.slot;
        EXPECT_EQ(vertical(p.slot), p.vertical) << p.slot;
        EXPECT_EQ(state.particle_x[p.slot] | state.particle_y[p.slot] | state.particle_z[p.slot], 0);
    }
    // Eight signs land in slots 0, 2 and 4 to 9, so slot 10 stays free.
    EXPECT_EQ(state.particle_speed[10], 0);
    // The generator's state after exactly those 24 draws.
    uint8_t after[TOBALRANDOM_SEED_BYTES];
    // The generator's state pins the number of draws: 8 particles times 3 draws each.
    get_tobalrandom_seed(after);
    const uint8_t expected[TOBALRANDOM_SEED_BYTES] = {104, 133, 112, 125, 128, 24};
    EXPECT_EQ(std::memcmp(after, expected, sizeof(after)), 0);
}

TEST_F(CrashStateTest, CarDebrisRisesSixFourthsOfItsSpeed)
{
    // The fastest car particle: 384 + 382, vertical (766 * 6) >> 2; a large
    // extra speed wraps the 16-bit product.
    struct row { int16_t extra; };
    // An extra speed of 5000 makes the top speed 5766. 5766 * 6 = 34596 wraps to -30940 in 16
    // bits, and >> 2 gives -7735.
    for (const row r : {row{0}, row{5000}, row{-2000}}) {
        fresh_case();
        emit_crash_particles(0, 0, r.extra);
        for (int s = 0; s < 18; ++s) {
            const int16_t speed = state.particle_speed[s];
            // The subtraction is done in int16, so the range check still holds when speed plus
            // extra wraps.
            EXPECT_GE(static_cast<int16_t>(speed - r.extra), 384);
            EXPECT_LE(static_cast<int16_t>(speed - r.extra), 384 + 382);
            EXPECT_EQ(vertical(s), static_cast<int16_t>(static_cast<int16_t>(speed * 6) >> 2)) << r.extra;
        }
    }
}

struct flight_case {
    const char* what;
    uint16_t fps;
    int16_t heading;
    int16_t speed;
    int16_t vertical_before;
    int32_t dx, dy, dz;
    int16_t vertical_after;
};

TEST_F(CrashStateTest, ParticleFlightPerTick)
{
    // Each update adds 19 to the fall. North moves z by +speed, east moves x, south moves z by
    // -speed. At 10 ticks/s the fall is applied twice (100 to 81 to 62, so y rises 143), while x
    // moves only once by 500.
    const flight_case cases[] = {
        {"north at 20 ticks/s", 20, 0, 500, 100, 0, 81, 500, 81},
        {"east at 10 ticks/s: fall twice, move once", 10, 256, 500, 100, 500, 81 + 62, 0, 62},
        {"south, falling", 20, 512, 400, -50, 0, -69, -400, -69},
    };
    for (const flight_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        framespersec = c.fps;
        // Kept large, so the particle is not freed during the tick; see the landing test below.
        state.player.pos_y = 64 * 1000;
        state.particle_speed[3] = c.speed;
        state.particle_heading[3] = c.heading;
        state.particle_x[3] = 10;
        state.particle_y[3] = 20;
        state.particle_z[3] = 30;
        // Both spins gain 16 per update: 1016 becomes 1032 and -4 becomes 12.
        state.particle_spin_a[3] = 1016;
        state.particle_spin_b[3] = -4;
        set_vertical(3, c.vertical_before);
        state.particles_alive = 1;
        update_crash_particles();
        EXPECT_EQ(state.particle_x[3], 10 + c.dx);
        EXPECT_EQ(state.particle_y[3], 20 + c.dy);
        EXPECT_EQ(state.particle_z[3], 30 + c.dz);
        EXPECT_EQ(vertical(3), c.vertical_after);
        EXPECT_EQ(state.particle_spin_a[3], 1032);  // no 10-bit wrap
        EXPECT_EQ(state.particle_spin_b[3], 12);
        EXPECT_EQ(state.particles_alive, 1);
    }
}

TEST_F(CrashStateTest, ParticlesLandOnThePlayersGroundLevel)
{
    // An opponent's particle 100 below its source: it is freed against the
    // player's height, whatever the opponent's height.
    struct row { int32_t player_y; bool freed; };
    // The particle ends at -119. Player heights 0 and 118 free it, while 119 and 128 keep it.
    for (const row r : {row{0, true}, row{118, true}, row{119, false}, row{64 * 2, false}}) {
        fresh_case();
        // The opponent sits high above, to show its own height plays no part.
        state.opponent.pos_y = 64 * 5000;
        state.player.pos_y = r.player_y;
        state.particle_kind[0] = 1;
        state.particle_speed[0] = 400;
        // Kind 1 at -100 with no vertical speed falls 19 in one tick.
        state.particle_y[0] = -100;
        set_vertical(0, 0);
        state.particles_alive = 1;
        update_crash_particles();
        // After the fall the particle lies at -119.
        EXPECT_EQ(state.particle_speed[0] == 0, r.freed) << r.player_y;
        EXPECT_EQ(state.particles_alive, r.freed ? 0 : 1);
    }
}

TEST_F(CrashStateTest, NothingEmittedStillMarksAliveUntilTheNextStep)
{
    // Every slot taken by a particle far below the ground.
    for (int s = 0; s < GAME_STATE_PARTICLES; ++s) {
        state.particle_speed[s] = 1;
        state.particle_y[s] = -1000000;
    }
    emit_crash_particles(0, 0, 0);
    EXPECT_EQ(state.particles_alive, 1);
    // Every particle lies below ground, so this step frees them all and clears the alive flag.
    update_crash_particles();
    EXPECT_EQ(state.particles_alive, 0);
    EXPECT_EQ(live_particles(), 0);
}

}  // namespace
