// SPDX-License-Identifier: GPL-2.0-or-later
// Game state: the serialised layout, start-line set-up with and without an
// opponent, the frame-rate settings, new cars at rest, and seeking through the
// snapshots of "cvx".
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "kit/replay_kit.h"
#include "kit/track_kit.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_setup.h"

namespace {

using image = std::array<uint8_t, GAME_STATE_SIZE>;

// Writes the state into a zeroed image and expects the writer to report exactly GAME_STATE_SIZE
// bytes. The check is non-fatal, so the image is still returned and the caller's comparison still
// runs.
image serialise(const game_state& gs)
{
    image out{};
    EXPECT_EQ(gamestate_serialize(out.data(), &gs), GAME_STATE_SIZE);
    return out;
}

// A ten-piece ring; the start 'S' (or the given start piece) at grid column 10 + 0, row 10 + 2.
std::vector<std::string> ring(char start = 'S')
{
    // The south-facing start replaces the right edge of the second row instead, which puts it at
    // grid column 10 + 2, row 10 + 1. Every other start character replaces the left edge of the
    // third row.
    if (start == 'v') return {"r-7", "|.v", "|.|", "L-j"};
    return {"r-7", "|.|", std::string(1, start) + ".|", "L-j"};
}

// Each test gets the track environment, then a snapshot area of SNAPSHOT_AREA_SIZE bytes for
// "cvx", then a separate 64-byte "guard" allocation filled with 0xAB. Tests that write snapshots
// check afterward that all 64 guard bytes still read 0xAB.
class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_track_environment();
        cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
        guard = mmgr_alloc_resbytes("guard", 64);
        std::memset(guard, 0xAB, 64);
        gameconfig = kit_default_config();
        // The two cars get different idle rpm, gear-one ratio and knob values, so each expectation
        // shows which car's data was copied into which record.
        simd_player.idle_rpm = 900;
        simd_player.gear_ratio[1] = 0x1234;
        simd_player.knob_x[1] = 11;
        simd_player.knob_y[1] = 22;
        simd_opponent.idle_rpm = 700;
        simd_opponent.gear_ratio[1] = 0x0456;
        simd_opponent.knob_x[1] = 33;
        simd_opponent.knob_y[1] = 44;
    }
    void load(const std::vector<std::string>& grid, const std::vector<std::string>& terrain = {})
    {
        // The ASCII grid is placed with its top-left at column 10, row 10. An ASSERT in this
        // helper returns only from the helper, so the calling test goes on even if set-up fails.
        kit_load_track(track_map_from_ascii(grid, terrain, 10, 10));
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);
    }
    uint8_t* guard = nullptr;
};

}  // namespace

// A fixed seed (7) keeps the three random images reproducible. Each must come back byte for byte
// after deserialise then serialise, so every byte of the layout belongs to some field and none is
// dropped or replaced with a default.
TEST(GameStateImage, RoundTripCoversEveryByte)
{
    std::mt19937 rng(7);
    for (int pass = 0; pass < 3; pass++) {
        image in;
        for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
        game_state gs{};
        gamestate_deserialize(&gs, in.data());
        EXPECT_EQ(serialise(gs), in);
    }
}

TEST(GameStateImage, ChosenFieldsLieAtTheirLayoutOffsets)
{
    game_state gs{};
    gs.particle_x[23] = 0x01020304;
    gs.player_camera[2] = -2;
    gs.travDist = -0x10203040;
    gs.frame = 0xBEEF;
    gs.jumpCount = 0x0A0B;
    gs.player.pos_x = 0x11223344;
    gs.player.steering = -240;
    gs.player.route_point.legacy_reversed = 1;
    gs.player.owoot_gate = 0x3344;
    gs.opponent.gear = 5;
    gs.opponent.event_flags = 0x81;
    gs.player_route_index = -7;
    gs.last_matched_tile[3] = 29;
    gs.particle_vertical_speed[47] = 0xC3;
    gs.random_state[5] = 0x66;
    gs.snapshot_valid = 1;
    gs.sign_knocked_down[47] = 1;
    gs.opponent_proximity = 2;
    // Every field set above holds a distinct value, so a field written at the wrong offset shows
    // up as a mismatch in its own row.
    const image img = serialise(gs);
    struct row { const char* field; int offset; int width; uint32_t value; };
    // Negative values are listed in their two's-complement little-endian form, e.g. steering -240
    // as 0xFF10 and player_camera[2] -2 as 0xFFFE. The player's car record starts at 338 and the
    // opponent's at 546, one CAR_STATE_SIZE of 208 bytes later. The route_point word lies 164 + 18
    // bytes into the player's record.
    const row rows[] = {
        {"particle_x[23]", 92, 4, 0x01020304},
        {"player_camera.z", 292, 2, 0xFFFE},
        {"travDist", 316, 4, static_cast<uint32_t>(-0x10203040)},
        {"frame", 320, 2, 0xBEEF},
        {"jumpCount", 336, 2, 0x0A0B},
        {"player.pos_x", 338, 4, 0x11223344},
        {"player.steering", 338 + 32, 2, 0xFF10},
        {"player.route_point word", 338 + 164 + 18, 2, 1},
        {"player.owoot_gate", 338 + 186, 2, 0x3344},
        {"opponent.gear", 546 + 190, 1, 5},
        {"opponent.event_flags", 546 + 207, 1, 0x81},
        {"player_route_index", 754, 2, 0xFFF9},
        {"last_matched_tile[3]", 764, 2, 29},
        {"particle_vertical_speed[47]", 1005, 1, 0xC3},
        {"random_state[5]", 1011, 1, 0x66},
        {"snapshot_valid", 1012, 1, 1},
        {"sign_knocked_down[47]", 1065, 1, 1},
        {"opponent_proximity", 1118, 1, 2},
    };
    for (const row& r : rows) {
        // A width of 4 or 2 selects a little-endian read of that size; any other width reads the
        // single byte.
        uint32_t v = r.width == 4 ? le_read_u32(&img[r.offset]) : r.width == 2 ? le_read_u16(&img[r.offset]) : img[r.offset];
        EXPECT_EQ(v, r.value) << r.field;
    }
}

TEST(GameStateImage, CarStateWriterAdvancesBy208)
{
    car_state car{};
    car.event_flags = 9;
    // The buffer holds two records, so a writer that moves the cursor past one record still writes
    // inside it, and the cursor difference reports the true advance.
    uint8_t buf[2 * CAR_STATE_SIZE] = {};
    uint8_t* cursor = buf;
    gamestate_write_carstate(&cursor, &car);
    EXPECT_EQ(cursor - buf, CAR_STATE_SIZE);
    EXPECT_EQ(buf[CS_OFS_EVENT_FLAGS], 9);
}

TEST_F(GameStateTest, NewCarPointsTruncatePositionTowardZero)
{
    struct row { int32_t pos; int16_t point; };
    // Positions are in 1/64 units, and each point is the position divided by 64, truncated toward
    // zero and kept as 16 bits. So -65 × 64 - 1 = -4161 gives -65 rather than -66, -64 gives -1,
    // -63 gives 0 and 100 × 64 + 63 gives 100. INT32_MAX / 64 = 0x1FFFFFF keeps only its low 16
    // bits, 0xFFFF, read as -1.
    const row rows[] = {{-65 * 64 - 1, -65}, {-64, -1}, {-63, 0}, {100 * 64 + 63, 100}, {INT32_MAX, -1}};
    for (const row& r : rows) {
        car_state car{};
        // Passing the same position on all three axes means every one of the 12 wheel and body
        // points has to take the same truncated value.
        init_carstate_from_simd(&car, &simd_player, 0, r.pos, r.pos, r.pos, 5);
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(car.wheel_positions[i], r.point) << r.pos;
            EXPECT_EQ(car.body_points[i], r.point) << r.pos;
        }
    }
}

TEST_F(GameStateTest, NewCarRestsEightUnitsAboveItsPositionWithGearOne)
{
    car_state car{};
    // Filling the record with 0x5C first shows which fields the set-up writes and which keep their
    // earlier bytes.
    std::memset(&car, 0x5C, sizeof car);
    init_carstate_from_simd(&car, &simd_player, 0, 6400, 640, -6400, -256);
    // 512 is 8 × 64, so the car is placed eight units above the given height while prev_y keeps
    // the height itself.
    EXPECT_EQ(car.pos_y, 640 + 512);
    EXPECT_EQ(car.prev_y, 640);
    EXPECT_EQ(car.yaw, -256);
    EXPECT_EQ(car.gear, 1);
    EXPECT_EQ(car.rpm, 900);
    EXPECT_EQ(car.rpm_target, 900);
    EXPECT_EQ(car.gear_ratio, 0x1234);
    // gear_ratio_hi is the high byte of the gear-one ratio: 0x1234 gives 0x12.
    EXPECT_EQ(car.gear_ratio_hi, 0x12);
    EXPECT_EQ(car.knob_target_x, 11);
    EXPECT_EQ(car.knob_y, 22);
    EXPECT_EQ(car.grip_available, 1000);
    EXPECT_EQ(car.contact_total, 4);
    EXPECT_EQ(car.auto_gearbox, 0);
    EXPECT_EQ(car.event_flags, 1);
    // Left as they were: the route target, and the OWOOT words with the rule off.
    EXPECT_EQ(car.route_point.legacy_reversed, 0x5C5C);
    EXPECT_EQ(car.owoot_gate, 0x5C5C);
    // With owoot_enabled set, a second call clears the two OWOOT words that the first call left at
    // 0x5C5C.
    owoot_enabled = 1;
    init_carstate_from_simd(&car, &simd_player, 1, 0, 0, 0, 0);
    EXPECT_EQ(car.owoot_gate, 0);
    EXPECT_EQ(car.owoot_route_piece, 0);
}

// Each row builds a small ring whose start piece faces one heading; the hill row sets terrain 6 on
// every cell and expects heights to rise by h = 450. Cars stand side by side 210 units behind the
// tile centre and 36 units to either side: north puts the player at +36 x and the opponent at -36
// x, both at -210 z.
TEST_F(GameStateTest, StartLinePlacesCarsAndCamerasByHeading)
{
    struct row {
        const char* what;
        std::vector<std::string> grid;
        int column;
        uint8_t terrain;
        int16_t h;
        int cam_dx, cam_dz, px, pz, ox, oz;
    };
    // Offsets from the start tile: camera from 1024 c and the row position,
    // cars from the tile centre. Heading 0 faces north (+z).
    const row rows[] = {
        {"north", ring('S'), 10, 0, 0, -512, -4096, 36, -210, -36, -210},
        {"south", ring('v'), 10, 0, 0, 512, 4096, -36, 210, 36, 210},
        {"north on a hill", ring('S'), 10, 6, 450, -512, -4096, 36, -210, -36, -210},
        {"east", {"r-7", "|.|", "L>j"}, 10, 0, 0, -4096, 512, -210, -36, -210, 36},
        // 1024 x 28 + 4096 wraps to -32768.
        {"west in column 28", {"r-7", "|.|", "L<j"}, 27, 0, 0, 4096, -512, 210, 36, 210, -36},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> map = track_map_from_ascii(r.grid, {}, r.column, 10);
        // Cells are walked row by row, 30 wide: i % 30 is the column and i / 30 the row.
        for (int i = 0; i < TRACK_CELLS; i++) track_map_terrain(map, i % 30, i / 30) = r.terrain;
        kit_load_track(map);
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);
        // Mode -1 is the full start-line set-up including route targets, as the mode tests below
        // contrast.
        init_game_state(-1);
        const int c = start_finish_column, rr = start_finish_row;
        EXPECT_EQ(state.player_camera[0], static_cast<int16_t>(1024 * c + r.cam_dx));
        // The camera sits 960 above the terrain height, and the opponent's previous camera starts
        // as a copy of the player's.
        EXPECT_EQ(state.player_camera[1], r.h + 960);
        EXPECT_EQ(state.player_camera[2], static_cast<int16_t>(track_row_positions[rr] + r.cam_dz));
        EXPECT_EQ(0, std::memcmp(state.opponent_camera_previous, state.player_camera, sizeof state.player_camera));
        EXPECT_EQ(state.player.pos_x, (track_column_centers[c] + r.px) * 64);
        EXPECT_EQ(state.player.pos_z, (track_row_centers[rr] + r.pz) * 64);
        // Car positions are in 1/64 units, so tile-centre offsets are multiplied by 64, and the
        // height gets the same 512 lift as a new car.
        EXPECT_EQ(state.player.pos_y, r.h * 64 + 512);
        EXPECT_EQ(state.opponent.pos_x, (track_column_centers[c] + r.ox) * 64);
        EXPECT_EQ(state.opponent.pos_z, (track_row_centers[rr] + r.oz) * 64);
        // The car's yaw is the negated track_angle.
        EXPECT_EQ(state.player.yaw, -track_angle);
        EXPECT_EQ(state.last_matched_tile[0], c);
        EXPECT_EQ(state.last_matched_tile[2], rr);
        // The player's first route target: point 0 of the start piece.
        EXPECT_EQ(state.player.route_point_index, 1);
        // The target point's height matches the start tile's terrain height h.
        EXPECT_EQ(state.player.route_point.middle[1], r.h);
    }
}

// The loop runs once without (0) and once with (1) an opponent. Only with an opponent is the speed
// class taken from oppnentSped[0] and a first route target set. In both runs the opponent record
// is reset to rest with its own idle rpm of 700, and the spare byte is never touched.
TEST_F(GameStateTest, WithoutOpponentTheSpeedClassKeepsItsValue)
{
    load(ring());
    oppnentSped[0] = 42;
    for (uint8_t opponent : {0, 1}) {
        SCOPED_TRACE(opponent);
        gameconfig.opponent_number = opponent;
        state.opponent_speed_class = 77;
        state.spare = 0x99;
        trakdata_set_i16(opponent_route_track_indices, 0, 0);
        init_game_state(-1);
        EXPECT_EQ(state.opponent_speed_class, opponent ? 42 : 77);
        EXPECT_EQ(state.opponent.route_point_index, opponent ? 1 : 0);
        EXPECT_EQ(state.opponent.auto_gearbox, 1);
        EXPECT_EQ(state.opponent.speed, 0);
        EXPECT_EQ(state.opponent.rpm, 700);
        EXPECT_EQ(state.spare, 0x99);
        EXPECT_EQ(state.snapshot_valid, 1);
    }
}

// Mode -3 changes only settings and keeps the frame count. Mode -2 resets the state, frame
// included, but leaves both route point indices at 0 even with an opponent.
TEST_F(GameStateTest, ModesTwoAndThree)
{
    load(ring());
    gameconfig.opponent_number = 1;
    state.frame = 123;
    init_game_state(-3);  // settings only
    EXPECT_EQ(state.frame, 123);
    init_game_state(-2);  // no route targets
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(state.player.route_point_index, 0);
    EXPECT_EQ(state.opponent.route_point_index, 0);
}

TEST_F(GameStateTest, FrameRateVariants)
{
    load(ring());
    // The word setter zeroes byte23 while the byte setter keeps it. 20 fps gives a 600-tick
    // checkpoint interval and 5 timer ticks per frame; 10 fps gives 300 and 10. That is 30 seconds
    // per checkpoint and 100 timer ticks per second either way.
    struct row { bool word; uint16_t fps; uint16_t interval, ticks; const int8_t* table; uint8_t byte23_after; };
    const row rows[] = {
        {true, 20, 600, 5, steerWhlRespTable_20fps, 0},
        {true, 10, 300, 10, steerWhlRespTable_10fps, 0},
        {false, 20, 600, 5, steerWhlRespTable_20fps, 0xAA},
        {false, 10, 300, 10, steerWhlRespTable_10fps, 0xAA},
    };
    for (const row& r : rows) {
        gameconfig.byte23 = 0xAA;
        elapsed_time1 = 5;
        // Marking slot 3 valid shows that a frame-rate change clears that slot's valid byte.
        gamestate_snapshot_image(3)[GS_OFS_SNAPSHOT_VALID] = 1;
        if (r.word) init_game_state_with_frame_rate(r.fps);
        else init_game_state_with_frame_rate_byte(static_cast<uint8_t>(r.fps));
        EXPECT_EQ(gameconfig.frames_per_second, r.fps);
        EXPECT_EQ(gameconfig.byte23, r.byte23_after);
        EXPECT_EQ(checkpoint_frame_interval, r.interval);
        EXPECT_EQ(timer_ticks_per_frame, r.ticks);
        EXPECT_EQ(steerWhlRespTable_ptr, r.table);
        EXPECT_EQ(elapsed_time1, 0);
        EXPECT_EQ(gamestate_snapshot_image(3)[GS_OFS_SNAPSHOT_VALID], 0);
    }
}

TEST_F(GameStateTest, SnapshotSlots)
{
    framespersec = 20;
    init_game_state(-3);
    // At 20 fps the slot is frame / 600: 599 gives 0 and 11999 gives 19, while 12000 / 600 = 20 is
    // still reported as 19.
    EXPECT_EQ(gamestate_snapshot_slot(12000), 19);  // 20 is read as 19
    EXPECT_EQ(gamestate_snapshot_slot(11999), 19);
    EXPECT_EQ(gamestate_snapshot_slot(599), 0);
    framespersec = 10;
    init_game_state(-3);
    EXPECT_EQ(gamestate_snapshot_slot(6000), 19);
    // At 10 fps the slot is frame / 300: 6000 gives 20, again reported as 19, while 6300 gives 21
    // and is returned as is.
    EXPECT_EQ(gamestate_snapshot_slot(6300), 21);
    // Slots past the area hold nothing and take nothing.
    EXPECT_EQ(gamestate_snapshot_image(20), nullptr);
    EXPECT_EQ(gamestate_take_snapshot(21), 0);
    // Taking slot 19, the last one with an image, succeeds, and the guard check after it shows the
    // guard's bytes were not written.
    EXPECT_EQ(gamestate_take_snapshot(19), 1);
    for (int i = 0; i < 64; i++) ASSERT_EQ(guard[i], 0xAB);
}

TEST_F(GameStateTest, SeekToZeroWithoutSnapshotsIsAFreshStartLine)
{
    load(ring());
    gameconfig.opponent_number = 1;
    oppnentSped[0] = 3;
    init_game_state(-1);
    // Clearing every slot's valid byte leaves no snapshot to take, so the seek must rebuild a
    // fresh start.
    for (uint16_t k = 0; k < SNAPSHOT_SLOTS; k++) gamestate_snapshot_image(k)[GS_OFS_SNAPSHOT_VALID] = 0;
    init_game_state(0);
    // The reference is the image right after mode 0 set-up; the seek must undo all three changes
    // below.
    const image fresh = serialise(state);
    state.frame = 77;
    state.player.pos_x = 1;
    state.opponent.route_point_index = 9;
    restore_gamestate(0);
    EXPECT_EQ(serialise(state), fresh);
}

namespace {

// A stand-in for the game step: it takes snapshots exactly as the game step
// does and changes the state from the input byte and the byte generator.
void toy_step()
{
    // A snapshot is due on every multiple of the checkpoint interval, or on every tick when the
    // interval is 0.
    const uint16_t f = state.frame;
    if (checkpoint_frame_interval == 0 || f % checkpoint_frame_interval == 0) {
        // The generator's state is copied into random_state before the snapshot, so a restored
        // slot carries the generator position of its own tick.
        get_tobalrandom_seed(state.random_state);
        gamestate_take_snapshot(static_cast<uint16_t>(f / checkpoint_frame_interval));
    }
    const uint8_t input = replay_input_buffer[f];
    // Each tick draws two numbers and folds in that tick's input, and speed × 3 + input carries
    // every earlier input forward. A seek that restores the wrong frame, input position or
    // generator state therefore leaves a lasting difference.
    state.player.pos_x += input * 64 + get_tobalrandom();
    state.travDist += get_tobalrandom();
    state.opponent.speed = static_cast<uint16_t>(state.opponent.speed * 3 + input);
    state.frame = static_cast<uint16_t>(f + 1);
}

// Steps until frame reaches t; if the state is already at or past t it does nothing.
void step_to(uint16_t t)
{
    while (state.frame < t) toy_step();
}

// The state image with the generator's live state in place of the saved copy
// (which is only refreshed on snapshot ticks): what the next tick starts from.
image run_image()
{
    image out = serialise(state);
    // Overwrites the saved bytes at GS_OFS_RANDOM_STATE with the live generator state.
    get_tobalrandom_seed(&out[GS_OFS_RANDOM_STATE]);
    return out;
}

}  // namespace

// A straight run records one image per tick, from 0 through REPLAY_MAX_TICKS. Every ordered pair
// of targets is then tried: seek to `from`, step there and compare, then seek to `to` and compare
// again.
TEST_F(GameStateTest, SeekingForwardAndBackwardPlaysBackIdentically)
{
    load(ring());
    std::mt19937 rng(11);
    // Masking with 0x3F keeps every input within 0..63.
    for (int i = 0; i < REPLAY_MAX_TICKS; i++) replay_input_buffer[i] = static_cast<uint8_t>(rng() & 0x3F);
    const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', 0};
    // Targets sit on and next to the snapshot ticks of both rates (300, 6000 and 12000 with their
    // neighbours) and at the start and end of the window.
    const uint16_t targets[] = {0, 1, 299, 300, 301, 5700, 5999, 6000, 6001, 9000, 11999, 12000};
    for (uint16_t fps : {20, 10}) {
        SCOPED_TRACE(fps);
        framespersec = fps;
        // Re-seeding for each rate makes both straight runs start from the same generator state.
        init_tobalrandom(seed);
        init_game_state(-1);
        std::vector<image> reference;
        reference.push_back(run_image());
        for (int t = 0; t < REPLAY_MAX_TICKS; t++) {
            toy_step();
            reference.push_back(run_image());
        }
        for (uint16_t from : targets) {
            for (uint16_t to : targets) {
                restore_gamestate(from);
                step_to(from);
                ASSERT_EQ(run_image(), reference[from]) << "at " << from;
                restore_gamestate(to);
                // A seek never lands beyond its target; stepping covers the rest.
                EXPECT_LE(state.frame, to);
                step_to(to);
                ASSERT_EQ(run_image(), reference[to]) << from << " -> " << to;
            }
        }
        // The guard is checked once all seeks at each rate are done.
        for (int i = 0; i < 64; i++) ASSERT_EQ(guard[i], 0xAB);
    }
}

TEST_F(GameStateTest, SeekForwardBeforeTheNextSnapshotChangesNothingAndBackwardCopiesEvenAnEmptySlot)
{
    load(ring());
    framespersec = 20;
    init_game_state(-1);
    state.frame = 700;
    state.player.pos_x = 4242;
    const image live = serialise(state);
    restore_gamestate(1100);  // slot 1 (tick 600) is behind the live state
    EXPECT_EQ(serialise(state), live);
    restore_gamestate(1300);  // slot 2 (tick 1200) is empty: nothing newer to take
    EXPECT_EQ(serialise(state), live);

    // The marker differs from the live state in frame and pos_x so the copy is visible. Its valid
    // byte is 0, so the backward path is shown to copy without checking it.
    game_state marker{};
    marker.frame = 600;
    marker.player.pos_x = -5;
    marker.snapshot_valid = 0;
    gamestate_serialize(gamestate_snapshot_image(1), &marker);
    restore_gamestate(650);  // backward: slot 1 is copied although it is empty
    EXPECT_EQ(state.frame, 600);
    EXPECT_EQ(state.player.pos_x, -5);
    // The seek also sets elapsed_time2 to the slot's frame, 600.
    EXPECT_EQ(elapsed_time2, 600);
}

TEST_F(GameStateTest, RealRaceAtTenTicksPerSecondSeeksIdentically)
{
    // At 10 ticks per second slots 20..39 do not exist in "cvx"; seeking
    // there starts from slot 19 and steps on, and must meet the straight run.
    load(ring());
    // The default car fields go through the same encode and decode path as real car data, so
    // update_gamestate drives an actual car.
    const std::vector<uint8_t> simd = car_kit::encode_simd(car_kit::car_fields{});
    simd_decode(&simd_player, simd.data());
    fill_aero_table(player_aero_resistance_table, simd_player.aero_coefficient);
    simd_player.aero_table = player_aero_resistance_table;
    // The opponent copies the player's data but gets its own aero table, filled from its own
    // coefficient.
    simd_opponent = simd_player;
    simd_opponent.aero_table = opponent_aero_resistance_table;
    fill_aero_table(opponent_aero_resistance_table, simd_opponent.aero_coefficient);
    std::mt19937 rng(5);
    // Every input byte has bit 0 set plus two random bits at bits 2 and 3, so only the values 1,
    // 5, 9 and 13 occur.
    for (int i = 0; i < REPLAY_MAX_TICKS; i++) replay_input_buffer[i] = static_cast<uint8_t>(1 | ((rng() & 3) << 2));
    game_replay_mode = 2;
    race_exit_request = 1;
    framespersec = 10;
    const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', 0};
    init_tobalrandom(seed);
    init_game_state(-1);

    // At 10 fps the last slot, 19, holds tick 5700. 6000, 8999 and 12000 lie past it, so seeks
    // there step on from slot 19.
    const uint16_t checks[] = {5700, 6000, 8999, 12000};
    std::vector<image> reference;
    uint16_t next = 0;
    // One straight run through the whole window records the run image each time the frame reaches
    // the next check tick, in order.
    while (state.frame < REPLAY_MAX_TICKS) {
        update_gamestate();
        if (next < 4 && state.frame == checks[next]) {
            reference.push_back(run_image());
            next++;
        }
    }
    ASSERT_EQ(reference.size(), 4u);
    EXPECT_GT(state.topSpeed, 0) << "the car must actually drive";
    struct row { uint16_t from, to; };
    // The seeks go backward from the end, forward from an early tick, forward to the very end, and
    // backward between checks.
    const row seeks[] = {{12000, 8999}, {12000, 6000}, {100, 8999}, {5700, 12000}, {8999, 5700}};
    // Returns the position of t in checks, or -1 if it is absent; every `to` in seeks appears in
    // checks.
    auto index = [&](uint16_t t) { for (int i = 0; i < 4; i++) if (checks[i] == t) return i; return -1; };
    for (const row& r : seeks) {
        restore_gamestate(r.from);
        while (state.frame < r.from) update_gamestate();
        restore_gamestate(r.to);
        while (state.frame < r.to) update_gamestate();
        ASSERT_EQ(run_image(), reference[index(r.to)]) << r.from << " -> " << r.to;
    }
    for (int i = 0; i < 64; i++) ASSERT_EQ(guard[i], 0xAB);
}
