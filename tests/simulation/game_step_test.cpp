// SPDX-License-Identifier: GPL-2.0-or-later
// The game step: the tick's input byte, the 30-second snapshots and the legacy
// word, the end countdown in each mode, the start sequence, the silent step,
// and the follow cameras with the nearest trackside camera.
#include "simulation/game_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "kit/route_line.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "simulation/car_data.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"

namespace {

// Counts calls of the audio hook that fresh_case installs, so tests can tell which kinds of step
// feed the sound.
int sound_feeds = 0;
void count_sound_feed() { ++sound_feeds; }

// Each case starts from a fresh route line at 20 fps, with a car of mass 50 for both cars and the
// fixture's own zeroed snapshot area as "cvx". The configuration is default and every mode,
// request and start-sequence global is 0. The start line is on ROW at column 0, there are no
// trackside cameras, and the player is in gear one at idle with four wheel contacts.
class GameStepTest : public RouteLineTest {
protected:
    void fresh_case() override
    {
        RouteLineTest::fresh_case();
        // Setting the rate runs the settings-only mode -3 of init_game_state.
        select_frame_rate(20);
        car_kit::car_fields f;
        f.mass = 50;
        const std::vector<uint8_t> simd = car_kit::encode_simd(f);
        simd_decode(&simd_player, simd.data());
        fill_aero_table(player_aero_resistance_table, simd_player.aero_coefficient);
        simd_player.aero_table = player_aero_resistance_table;
        simd_opponent = simd_player;
        std::memset(cvx, 0, sizeof cvx);
        // Pointing cvx at the fixture's buffer lets slot() read each snapshot directly.
        cvxptr = cvx;
        gameconfig = game_config{};
        game_replay_mode = 0;
        race_exit_request = 0;
        race_start_sequence_state = 0;
        start_flag_animation = 0;
        track_angle = 0;
        start_finish_column = 0;
        start_finish_row = ROW;
        trackside_camera_count = 0;
        sound_feeds = 0;
        simulation_hooks.audio_carstate = count_sound_feed;

        car_state& car = state.player;
        car.gear = 1;
        car.gear_ratio = simd_player.gear_ratio[1];
        // The high ratio byte is the gear-one ratio shifted right by 8.
        car.gear_ratio_hi = simd_player.gear_ratio[1] >> 8;
        car.rpm = car.prev_rpm = simd_player.idle_rpm;
        car.auto_gearbox = 1;
        car.front_contact = car.rear_contact = 2;
        car.contact_total = 4;
        for (uint8_t& s : car.wheel_surface) s = 1;
        car.yaw = 256;
        state.snapshot_valid = 1;
        state.end_countdown_target = 1;
        state.player_route_index = state.player_prev_route_index = 0;
        matched(0);
        place(0);
    }
    void select_frame_rate(uint16_t fps)
    {
        framespersec = fps;
        init_game_state(-3);
    }
    // Fills `count` input bytes starting at tick `from`; by default the whole window.
    void inputs(uint8_t value, int from = 0, int count = REPLAY_MAX_TICKS)
    {
        std::memset(replay_input_buffer + from, value, static_cast<size_t>(count));
    }
    // Slot k starts k × GAME_STATE_SIZE bytes into the area.
    const uint8_t* slot(int k) const { return cvx + k * GAME_STATE_SIZE; }
    // The player's car stands `distance` units before the start line, which
    // runs east-west through the middle of ROW.
    void before_line(int distance)
    {
        // Positions are in 1/64 units; x is fixed at 512 on every call.
        state.player.pos_z = (track_row_centers[ROW] - distance) * 64;
        state.player.pos_x = 512 * 64;
    }
    uint8_t cvx[SNAPSHOT_AREA_SIZE]{};
};

TEST_F(GameStepTest, FirstNonzeroInputStartsTheRace)
{
    // Ticks 0 and 1 get input 0, and tick 2 gets the first nonzero byte.
    inputs(0);
    replay_input_buffer[2] = CAR_INPUT_ACCELERATE;
    state.player.rpm = 1234;
    update_gamestate();
    update_gamestate();
    EXPECT_EQ(state.frame, 2) << "the tick counter runs before the first input";
    EXPECT_EQ(state.race_mode, 0);
    EXPECT_EQ(state.player.rpm, 1234) << "no car moves before the first input";
    update_gamestate();
    EXPECT_EQ(state.race_mode, 1);
    EXPECT_EQ(state.player.accelerating, 1);
    replay_input_buffer[3] = 0;
    update_gamestate();
    // A zero input after the start does not take race_mode back to 0.
    EXPECT_EQ(state.race_mode, 1) << "the race clock keeps running";
}

TEST_F(GameStepTest, TicksPastTheInputWindowReadTheTrackDataBehindIt)
{
    // A tick at or past the 12000-byte window takes its input byte from the
    // tables that follow the window in the track data block (the DOS quirk);
    // past the block's end it reads 0 (the mend), even where the block's chunk
    // goes on with nonzero padding.
    const uint16_t last_in_block = static_cast<uint16_t>(TRAKDATA_SIZE - 1 - TRAKDATA_OFS_REPLAY_INPUT);
    struct window_case {
        const char* what;
        uint16_t tick;
        uint8_t race_mode;
        uint8_t accelerating;
        int16_t steering;
    };
    // last_in_block is the tick whose input byte is the block's last byte, since a tick's byte
    // lies TRAKDATA_OFS_REPLAY_INPUT + tick into the block. Each case steps once from its tick and
    // expects race_mode 1 exactly where a nonzero byte is read.
    const window_case cases[] = {
        {"the window's last byte", REPLAY_MAX_TICKS - 1, 1, 1, 0},
        {"tick 12000: the first route element id, a straight (4), steers right", REPLAY_MAX_TICKS, 1, 0, 8},
        {"the block's last byte, the last sign shape", last_in_block, 1, 1, 0},
        {"one past the block's end: 0", static_cast<uint16_t>(last_in_block + 1), 0, 0, 0},
        {"the last tick a frame counter holds: 0", 65535, 0, 0, 0},
    };
    for (const window_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        inputs(0);
        ASSERT_EQ(track_route_element_ids[0], STRAIGHT);
        // Together the two asserts pin STRAIGHT and CAR_INPUT_RIGHT to the same value. The
        // tick-12000 case relies on this when it expects steering without acceleration.
        ASSERT_EQ(track_route_element_ids[0], CAR_INPUT_RIGHT);
        replay_input_buffer[REPLAY_MAX_TICKS - 1] = CAR_INPUT_ACCELERATE;
        roadside_sign_shape_indices[ROADSIDE_SIGNS_MAX - 1] = CAR_INPUT_ACCELERATE;
        // The chunk's padding behind the block.
        const uint32_t chunk_bytes = mmgr_get_chunk_size_bytes(trakdata_ptr);
        ASSERT_GT(chunk_bytes, static_cast<uint32_t>(TRAKDATA_SIZE));
        // The chunk's bytes past TRAKDATA_SIZE are filled with the accelerate input, so any read
        // beyond the block would show up as accelerating.
        std::memset(trakdata_ptr + TRAKDATA_SIZE, CAR_INPUT_ACCELERATE, chunk_bytes - TRAKDATA_SIZE);
        state.frame = c.tick;
        update_gamestate();
        EXPECT_EQ(state.frame, static_cast<uint16_t>(c.tick + 1));
        EXPECT_EQ(state.race_mode, c.race_mode);
        EXPECT_EQ(state.player.accelerating, c.accelerating);
        EXPECT_EQ(state.player.steering, c.steering);
    }
}

TEST_F(GameStepTest, SnapshotEveryThirtySecondsWithTheSlotAsLegacyWord)
{
    struct snapshot_case {
        uint16_t fps;
        uint16_t frame;
        int slot;       // -1: no snapshot this tick
        int16_t word;
    };
    // At 20 fps snapshots fall on multiples of 600 and at 10 fps on multiples of 300, each writing
    // slot frame / interval. The legacy word is that slot number on a snapshot tick and 80 on any
    // other.
    const snapshot_case cases[] = {
        {20, 0, 0, 0}, {20, 1, -1, 80}, {20, 599, -1, 80}, {20, 600, 1, 1}, {20, 11400, 19, 19},
        {10, 300, 1, 1}, {10, 600, 2, 2}, {10, 301, -1, 80},
    };
    // A known seed lets the test compare the saved generator state byte for byte.
    const uint8_t seed[6] = {1, 2, 3, 4, 5, 6};
    for (const snapshot_case& c : cases) {
        fresh_case();
        select_frame_rate(c.fps);
        inputs(CAR_INPUT_ACCELERATE);
        init_tobalrandom(seed);
        state.frame = c.frame;
        update_gamestate();
        EXPECT_EQ(legacy_execution_residue[11], c.word) << c.fps << "/s tick " << c.frame;
        EXPECT_EQ(state.frame, c.frame + 1);
        for (int k = 0; k < SNAPSHOT_SLOTS; ++k) {
            // Every slot is checked, so the tick must write only its own slot and no other.
            const bool written = slot(k)[GS_OFS_SNAPSHOT_VALID] == 1;
            EXPECT_EQ(written, k == c.slot) << c.fps << "/s tick " << c.frame << " slot " << k;
        }
        if (c.slot >= 0) {
            EXPECT_EQ(le_read_u16(slot(c.slot) + GS_OFS_FRAME), c.frame) << "the state as it was at the start of the tick";
            EXPECT_EQ(0, std::memcmp(slot(c.slot) + GS_OFS_RANDOM_STATE, seed, 6));
            // The live random_state keeps the copy made at the snapshot, not the generator's
            // position after the tick's draws.
            EXPECT_EQ(0, std::memcmp(state.random_state, seed, 6));
        }
    }
}

TEST_F(GameStepTest, CallerWordReplacesEightyOnlyOnTicksWithoutASnapshot)
{
    inputs(CAR_INPUT_ACCELERATE);
    state.frame = 1;
    // On tick 1, with no snapshot, the caller's word 33 is stored; on tick 600 the slot number 1
    // takes its place.
    update_gamestate_with_legacy_si(33);
    EXPECT_EQ(legacy_execution_residue[11], 33);
    state.frame = 600;
    update_gamestate_with_legacy_si(33);
    EXPECT_EQ(legacy_execution_residue[11], 1);
    EXPECT_EQ(slot(1)[GS_OFS_SNAPSHOT_VALID], 1);
}

// One end-countdown case: the replay mode, the player's crash_state and speed, race_exit_request
// before and the expected value after one tick, and the expected end_countdown_target.
struct countdown_case {
    const char* what;
    int16_t replay_mode;
    uint8_t crash_state;
    uint16_t speed;
    int16_t exit_before;
    int16_t exit_after;
    int16_t target_after;
};

TEST_F(GameStepTest, EndCountdownRulesPerMode)
{
    // The race has ended (finish) and the countdown is one tick short.
    const countdown_case cases[] = {
        {"driving: the race asks to end", 0, 3, 0, 0, 1, 5},
        {"replay view: no request, stepping goes on", 2, 3, 0, 0, 0, 5},
        {"start sequence: no request", 1, 3, 0, 0, 0, 5},
        {"crashed car still sliding pushes the end out", 0, 1, 100, 0, 0, 6},
        {"crashed car at rest ends the race", 0, 1, 0, 0, 1, 5},
        {"a pending request is left alone", 0, 1, 100, 2, 2, 5},
    };
    // In each case one tick brings end_countdown from 4 up to its target of 5. Among these cases
    // only mode 0 asks the race to end. There a crash_state of 1 with speed 100 raises the target
    // to 6 instead, and an existing request of 2 is kept.
    for (const countdown_case& c : cases) {
        fresh_case();
        inputs(0);
        game_replay_mode = c.replay_mode;
        race_exit_request = c.exit_before;
        state.race_mode = 1;
        state.end_reason = 3;
        state.end_countdown = 4;
        state.end_countdown_target = 5;
        state.player.crash_state = c.crash_state;
        state.player.speed = c.speed;
        update_gamestate();
        EXPECT_EQ(state.end_countdown, 5) << c.what;
        EXPECT_EQ(race_exit_request, c.exit_after) << c.what;
        EXPECT_EQ(state.end_countdown_target, c.target_after) << c.what;
    }
}

TEST_F(GameStepTest, CountdownStopsAtItsTargetAndRunsOnlyAfterARaceEnd)
{
    inputs(0);
    game_replay_mode = 2;
    state.race_mode = 1;
    state.end_countdown_target = 3;
    update_gamestate();
    EXPECT_EQ(state.end_countdown, 0) << "no end reason yet";
    state.end_reason = 1;
    // Ten more ticks raise it no further than the target of 3, and in replay mode 2 no exit is
    // requested.
    for (int i = 0; i < 10; ++i) update_gamestate();
    EXPECT_EQ(state.end_countdown, 3);
    EXPECT_EQ(race_exit_request, 0);
}

TEST_F(GameStepTest, StartSequenceRollsToTheLineAndBrakes)
{
    inputs(0);
    game_replay_mode = 1;
    race_start_sequence_state = 1;
    start_flag_animation = 0;
    before_line(1000);

    // The flag grows by 8 per tick; rolling starts once it passes 384.
    for (int tick = 1; tick <= 48; ++tick) update_gamestate();
    // 48 ticks of 8 give 384; the car has not started moving, and every tick of the sequence has
    // fed the sound.
    EXPECT_EQ(start_flag_animation, 384);
    EXPECT_EQ(race_start_sequence_state, 1);
    EXPECT_EQ(state.player.drive_speed, 0);
    EXPECT_EQ(sound_feeds, 48);

    // Accelerate while the wheels turn at most 1279, else coast (on the grass
    // of this track the car slows again and picks up speed once more).
    uint16_t top = 0;
    bool passed = false;
    for (int tick = 0; tick < 60; ++tick) {
        const uint16_t before = state.player.drive_speed;
        update_gamestate();
        // The decision uses drive_speed from before the tick: at most 1279 accelerates, anything
        // above coasts.
        EXPECT_EQ(state.player.accelerating, before <= 1279 ? 1 : 0) << "after " << before;
        if (state.player.drive_speed > top) top = state.player.drive_speed;
        if (state.player.drive_speed > 1279) passed = true;
    }
    EXPECT_EQ(race_start_sequence_state, 2);
    EXPECT_TRUE(passed);
    EXPECT_LE(top, 1279 + 45) << "one tick of acceleration past 1279 at most";
    // The start sequence does not start the race clock.
    EXPECT_EQ(state.race_mode, 0);

    // 228 units or less before the line: brake to a stop, then the sequence ends.
    before_line(228);
    // At 228 units before the line the sequence brakes on every tick until drive_speed reaches 0.
    // The limit of 100 ticks ends the loop if it never does.
    int ticks = 0;
    while (state.player.drive_speed != 0 && ticks < 100) {
        update_gamestate();
        EXPECT_EQ(state.player.braking, 1);
        ++ticks;
    }
    EXPECT_EQ(race_start_sequence_state, 2);
    update_gamestate();
    EXPECT_EQ(race_start_sequence_state, 0);
    // The flag keeps growing while it is at most 449: from 384 it runs 392 … 448, then stops at
    // 456 = 384 + 9 × 8.
    EXPECT_EQ(start_flag_animation, 456) << "the flag stops growing above 449";
}

TEST_F(GameStepTest, StartSequenceWaitsOutsideItsMode)
{
    inputs(0);
    game_replay_mode = 0;
    race_start_sequence_state = 1;
    update_gamestate();
    // Outside replay mode 1, a pending sequence neither grows the flag nor feeds sound.
    EXPECT_EQ(start_flag_animation, 0);
    EXPECT_EQ(sound_feeds, 0);
}

TEST_F(GameStepTest, SilentStepGivesTheSameStateWithoutSnapshotsOrSound)
{
    // A race with throttle, steering and braking phases across a snapshot tick.
    inputs(CAR_INPUT_ACCELERATE);
    // The inputs are none for ticks 0–4, accelerate and left for 305–504, brake and right for
    // 505–554, and accelerate elsewhere; 700 ticks cross the snapshot tick 600.
    inputs(0, 0, 5);
    inputs(CAR_INPUT_ACCELERATE | CAR_INPUT_LEFT, 305, 200);
    inputs(CAR_INPUT_BRAKE | CAR_INPUT_RIGHT, 505, 50);
    gameconfig.opponent_number = 1;
    start_finish_row = 0; // keeps the start/finish poles out of the car's way
    const uint8_t seed[6] = {9, 8, 7, 6, 5, 4};
    init_tobalrandom(seed);
    // The starting state is copied so the silent run can begin from the same point.
    const game_state start = state;

    std::vector<uint8_t> normal(GAME_STATE_SIZE), silent(GAME_STATE_SIZE);
    for (int i = 0; i < 700; ++i) update_gamestate();
    gamestate_serialize(normal.data(), &state);
    // 700 ticks less the 5 without input give 695 feeds.
    EXPECT_EQ(sound_feeds, 695) << "no feed before the first input while driving";
    EXPECT_EQ(slot(1)[GS_OFS_SNAPSHOT_VALID], 1);

    state = start;
    // The legacy residue, generator, snapshot area, penalty counter and feed count are reset so
    // that any difference left between the runs comes from the kind of step.
    std::memset(legacy_execution_residue, 0, sizeof legacy_execution_residue);
    init_tobalrandom(seed);
    std::memset(cvx, 0, sizeof cvx);
    show_penalty_counter = 0;
    sound_feeds = 0;
    for (int i = 0; i < 700; ++i) update_gamestate_silent();
    gamestate_serialize(silent.data(), &state);
    EXPECT_EQ(sound_feeds, 0);
    for (uint8_t b : cvx) ASSERT_EQ(b, 0) << "the silent step writes no snapshot";
    EXPECT_EQ(normal, silent);
    // A positive final speed shows the run actually drove.
    EXPECT_GT(state.player.speed, 0);
}

// Camera coordinates are set in plain units and car positions in 1/64 units, so car_at(1000, …)
// puts the car 1000 units along.
class FollowCameraTest : public GameStepTest {
protected:
    void camera_at(int16_t x, int16_t y, int16_t z)
    {
        state.player_camera[0] = x;
        state.player_camera[1] = y;
        state.player_camera[2] = z;
    }
    void car_at(int32_t x, int32_t y, int32_t z)
    {
        state.player.pos_x = x * 64;
        state.player.pos_y = y * 64;
        state.player.pos_z = z * 64;
    }
};

struct camera_case {
    const char* what;
    uint16_t fps;
    int16_t route_index;
    int16_t route_angle;
    uint8_t route_mode;
    int16_t expected[3];
};

TEST_F(FollowCameraTest, CameraClimbsToItsHeightAndTrailsTheCar)
{
    // Camera at (0, 400, 0), car at (1000, 0, 0), route target (1000, 0, 1000).
    const camera_case cases[] = {
        {"toward the car, 120 per tick", 20, -1, 0, 0, {120, 370, 0}},
        {"toward the car, 240 per tick", 10, -1, 0, 0, {240, 370, 0}},
        {"toward the route target", 20, 0, 0, 0, {85, 370, 85}},
        {"target too far off the heading", 20, 0, 200, 0, {120, 370, 0}},
        {"target just inside the heading", 20, 0, 128, 0, {85, 370, 85}},
        {"player off the route", 20, 0, 0, 1, {120, 370, 0}},
    };
    // The camera moves 120 per tick at 20 fps and 240 at 10 fps, the same distance per second.
    // Toward the target at (1000, 0, 1000), the 120 step splits over x and z as about 120 / √2 ≈
    // 85 each. A route_angle of 200 is too far off while 128 is accepted, and route mode 1 falls
    // back to the car. The height goes 400 → 370 in every case.
    for (const camera_case& c : cases) {
        fresh_case();
        select_frame_rate(c.fps);
        camera_at(0, 400, 0);
        car_at(1000, 0, 0);
        state.player.route_index = c.route_index;
        state.player.route_angle = c.route_angle;
        state.player_route_mode = c.route_mode;
        state.player.route_point.middle[0] = 1000;
        state.player.route_point.middle[2] = 1000;
        update_car_follow_camera(&state, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(state.player_camera[i], c.expected[i]) << c.what << " axis " << i;
        // player_camera_previous keeps the camera as it was before the move.
        EXPECT_EQ(state.player_camera_previous[1], 400) << c.what;
    }
}

TEST_F(FollowCameraTest, CameraWithinTrailingDistanceOnlySettlesItsHeight)
{
    camera_at(100, 250, 0);
    car_at(500, 0, 0);
    // With the car 400 units away the camera does not move sideways; only its height changes, 250
    // → 270.
    update_car_follow_camera(&state, 0);
    EXPECT_EQ(state.player_camera[0], 100);
    EXPECT_EQ(state.player_camera[1], 270);
    EXPECT_EQ(state.player_camera[2], 0);
}

TEST_F(FollowCameraTest, NearestTracksideCameraEveryHalfSecond)
{
    struct trackside_case {
        const char* what;
        uint16_t frame;
        int16_t positions[4][3];
        uint8_t expected;
    };
    // The opponent's car at (1000, 0, 0); its index was 7.
    const trackside_case cases[] = {
        {"ties keep the earlier camera", 10, {{5000, 0, 0}, {3000, 0, 0}, {1000, 0, 2000}, {5000, 0, 0}}, 1},
        {"only every framespersec / 2 ticks", 11, {{5000, 0, 0}, {3000, 0, 0}, {1000, 0, 2000}, {5000, 0, 0}}, 7},
        {"nothing within 10000 keeps the index", 20, {{30000, 0, 0}, {1000, 0, 11000}, {-9000, 0, 0}, {12000, 0, 0}}, 7},
        {"the first is nearest", 20, {{1200, 0, 0}, {3000, 0, 0}, {1000, 0, 2000}, {5000, 0, 0}}, 0},
    };
    // At 20 fps the choice runs on multiples of 10, so tick 11 keeps index 7. Measured from the
    // opponent at (1000, 0, 0), cameras 1 and 2 in the first case are both 2000 away and the
    // earlier one, 1, wins. In the third case the camera at -9000 is exactly 10000 away and is
    // still not chosen.
    for (const trackside_case& c : cases) {
        fresh_case();
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a) le_write_i16(trackside_camera_positions + 6 * i + 2 * a, c.positions[i][a]);
        trackside_camera_count = 4;
        state.opponent.pos_x = 1000 * 64;
        state.opponent_camera[1] = 270;
        state.frame = c.frame;
        state.trackside_camera_index[1] = 7;
        update_car_follow_camera(&state, 1);
        EXPECT_EQ(state.trackside_camera_index[1], c.expected) << c.what;
        // The player's trackside index stays 0.
        EXPECT_EQ(state.trackside_camera_index[0], 0) << c.what;
    }
}

TEST_F(GameStepTest, WithoutAnOpponentItsCameraNeverMoves)
{
    // opponent_number is 0 after fresh_case, so these 30 ticks run without an opponent.
    inputs(CAR_INPUT_ACCELERATE);
    state.opponent_camera[0] = 4000;
    state.trackside_camera_index[1] = 9;
    const game_state before = state;
    for (int i = 0; i < 30; ++i) update_gamestate();
    EXPECT_EQ(0, std::memcmp(state.opponent_camera, before.opponent_camera, sizeof state.opponent_camera));
    EXPECT_EQ(0, std::memcmp(state.opponent_camera_previous, before.opponent_camera_previous,
                             sizeof state.opponent_camera_previous));
    EXPECT_EQ(state.trackside_camera_index[1], 9);

    gameconfig.opponent_number = 1;
    update_gamestate();
    // One tick with an opponent copies the old camera x, 4000, into the previous position.
    EXPECT_EQ(state.opponent_camera_previous[0], 4000) << "with an opponent its camera is updated";
}

} // namespace
