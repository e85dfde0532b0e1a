// SPDX-License-Identifier: GPL-2.0-or-later
// Ghost racing on the sample data: the checks a ghost replay must pass, the
// temporary file's name, contents and removal (by a new selection, a track
// that no longer matches, the clear, and the exit handlers of a fatal error),
// the silent race that writes the poses, and, on hand-made pose records, the
// pose of each race tick at 10 and 20 ticks per second, the poses between
// ticks with the crash-state rule, and the listener's motion.
#include "shell/ghost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/audio_hooks.h"
#include "audio/audio_reset.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/hook_stand_ins.h"
#include "kit/sample_data_copy.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "render/drawing_target.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/runtime_hooks.h"
#include "shell/shell_install.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"
#include "simulation/game_step.h"
#include "simulation/replay_header.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

namespace fs = std::filesystem;

namespace {

// The temporary files in the working directory.
std::vector<std::string> temp_files()
{
    std::vector<std::string> names;
    // Only names whose extension is exactly ".TMP" are kept, so "gh000001.tmp" in the naming test
    // is not listed. Sorting lets the result be compared with an expected vector whatever order
    // the directory yields.
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() == ".TMP") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts from a freshly initialised program with the ghost's replays under "replays". It
// ends by clearing the ghost, so a temporary file or ghost state from one test cannot leak into
// the next.
class GhostTest : public TempDirTest {
protected:
    // A copy of the sample data without its replays, "lap20" and "lap10" in
    // "replays"; the program started as far as the main menu's set-up, with
    // DEFAULT.trk as the current track.
    void SetUp() override
    {
        TempDirTest::SetUp();
        const fs::path source = kit_sample_data_dir();
        // The filter leaves every replay out of the copy, so the only replays the tests can select
        // are the three copied into "replays" just below.
        ASSERT_TRUE(kit_copy_sample_data(source, dir(), kit_sample_file_not_replay)) << source;
        make_dir("replays");
        for (const char* name : {"lap20.rpl", "lap10.rpl", "opp20.rpl"})
            fs::copy_file(source / name, fs::path(dir()) / "replays" / name);
        kit_fresh_program();
        full_data_initialize();
        audio_reset();
        shell_reset();
        sdl3_batch_mode = 1;
        clock_use_virtual(0);
        shell_install_hooks();
        // Fatal errors are routed to the kit's stderr hook here;
        // AFatalErrorDeletesTheTemporaryFile puts the default hook back inside its child process
        // to see the real exit path.
        runtime_hooks.fatal_error_v = kit_fatal_to_stderr;
        // argc is 3: the program name and two switches, with the array ended by a null pointer.
        char* argv[] = {const_cast<char*>("moltavex"), const_cast<char*>("/ns"), const_cast<char*>("--nointro"), nullptr};
        init_main(3, argv);
        init_row_tables();
        init_trackdata();
        reset_race_loop_state();
        cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
        // The selection tests compare the replay's track with track_element_map, so the current
        // track must be DEFAULT.trk as read and set up.
        ASSERT_EQ(track_file_read("DEFAULT.trk", track_element_map), 0);
        ASSERT_EQ(track_setup(), TRACK_SETUP_OK);
        // Eight bytes copy "DEFAULT" with its terminating NUL; the car id below is four bytes with
        // no NUL.
        std::memcpy(gameconfig.track_name, "DEFAULT", 8);
        std::memcpy(gameconfig.player_car_id, "COUN", 4);
        // The race runs at 20 ticks per second; the silent-race test checks that preparing a ghost
        // leaves this value at 20.
        framespersec = 20;
        init_game_state(-1);
    }
    void TearDown() override
    {
        // The ghost is cleared before the file layer is reset, so its temporary file is deleted
        // while the layer still holds its handle.
        ghost_clear();
        dos_file_reset();
        TempDirTest::TearDown();
    }

    // A copy of the whole map, terrain bytes included, for comparing before and after or with the
    // track section of a ghost file.
    std::vector<uint8_t> track() const { return {track_element_map, track_element_map + TRACK_MAP_SIZE}; }
};

// The ghost's file replaced, under the same handle variable, by a copy of its
// first `bytes` bytes (as if the rest could no longer be read).
void cut_ghost_file(long bytes)
{
    // The original GH000000.TMP stays on disk; only the handle the ghost reads from now points at
    // the shortened copy.
    dos_file_close(ghost_file);
    fs::copy_file("GH000000.TMP", "cut.tmp");
    ASSERT_EQ(truncate("cut.tmp", bytes), 0);
    // Mode 0 is the same mode make_ghost opens the ghost's file with.
    ghost_file = dos_file_open("cut.tmp", 0);
    ASSERT_NE(ghost_file, 0);
}

// --- selection ----------------------------------------------------------------

TEST_F(GhostTest, ASelectedReplayIsCopiedAndItsTrackBecomesCurrent)
{
    const std::vector<uint8_t> replay = read_file("replays/lap20.rpl");
    ASSERT_EQ(ghost_select_replay("replays", "lap20"), 0);
    EXPECT_EQ(ghost_is_selected(), 1);
    EXPECT_EQ(ghost_is_active(), 0) << "selected, not yet racing";
    EXPECT_STREQ(ghost_temp_name, "GH000000.TMP");
    // The copy is laid out as the header (GAME_CONFIG_SIZE bytes), then the track up to
    // REPLAY_FILE_OVERHEAD, then the inputs; each part is checked separately.
    const std::vector<uint8_t> copy = read_file("GH000000.TMP");
    ASSERT_EQ(copy.size(), replay.size());
    EXPECT_TRUE(std::equal(replay.begin(), replay.begin() + GAME_CONFIG_SIZE, copy.begin())) << "the header";
    EXPECT_TRUE(std::equal(replay.begin() + REPLAY_FILE_OVERHEAD, replay.end(), copy.begin() + REPLAY_FILE_OVERHEAD))
        << "the inputs";
    // The track as the set-up normalised it, which is now the current track.
    EXPECT_TRUE(std::equal(copy.begin() + GAME_CONFIG_SIZE, copy.begin() + REPLAY_FILE_OVERHEAD, track().begin()));
    // Nine bytes cover the track name field, including its terminator, now copied into the race
    // configuration.
    EXPECT_EQ(std::memcmp(gameconfig.track_name, replay.data() + RH_OFS_TRACK_NAME, 9), 0);
    EXPECT_EQ(ghost_config.replay_length, KIT_LAP20_TICKS);
    // The ghost's car id is read from the first four bytes of the replay.
    EXPECT_EQ(std::memcmp(ghost_car_id(), replay.data(), 4), 0);
    EXPECT_EQ(ghost_car_material(), replay[RH_OFS_PLAYER_CAR_COLOUR]);
    // A second selection must not register ghost_cleanup again; the count over all exit handler
    // slots is exactly one.
    ASSERT_EQ(ghost_select_replay("replays", "lap10"), 0);
    EXPECT_EQ(std::count(exitlistfuncs, exitlistfuncs + EXIT_HANDLER_SLOTS, ghost_cleanup), 1)
        << "the exit handler, once";
}

// Every refused replay leaves no temporary file, no ghost, and the current
// track and race configuration as they were.
TEST_F(GhostTest, DamagedReplaysAreRefused)
{
    const std::vector<uint8_t> good = read_file("replays/lap20.rpl");
    const struct {
        const char* what;
        void (*edit)(std::vector<uint8_t>&);
    } cases[] = {
        {"0 ticks per second", [](std::vector<uint8_t>& f) { f[RH_OFS_FRAMES_PER_SECOND] = 0; }},
        {"30 ticks per second", [](std::vector<uint8_t>& f) { f[RH_OFS_FRAMES_PER_SECOND] = 30; }},
        {"12001 ticks", [](std::vector<uint8_t>& f) {
             // The length is set to 12001 and the file is grown to match, so only the tick count
             // is out of range, not the file size.
             le_write_u16(f.data() + RH_OFS_LENGTH, 12001);
             f.resize(REPLAY_FILE_OVERHEAD + 12001, 0);
         }},
        {"opponent 7", [](std::vector<uint8_t>& f) { f[RH_OFS_OPPONENT_NUMBER] = 7; }},
        {"transmission 2", [](std::vector<uint8_t>& f) { f[RH_OFS_PLAYER_TRANSMISSION] = 2; }},
        {"\"?\" in the car id", [](std::vector<uint8_t>& f) { f[RH_OFS_PLAYER_CAR_ID + 2] = '?'; }},
        {"a blank in the car id", [](std::vector<uint8_t>& f) { f[RH_OFS_PLAYER_CAR_ID + 3] = ' '; }},
        {"a blank in the opponent's car id", [](std::vector<uint8_t>& f) {
             // The opponent number is set to 1 so that the opponent's car id is checked at all.
             f[RH_OFS_OPPONENT_NUMBER] = 1;
             std::memcpy(f.data() + RH_OFS_OPPONENT_CAR_ID, "ZO A", 4);
         }},
        {"a car that is not there", [](std::vector<uint8_t>& f) { std::memcpy(f.data(), "QQQQ", 4); }},
        {"a track name without NUL", [](std::vector<uint8_t>& f) { std::memset(f.data() + RH_OFS_TRACK_NAME, 'A', 9); }},
        {"a track name with a path", [](std::vector<uint8_t>& f) { std::memcpy(f.data() + RH_OFS_TRACK_NAME, "..\\x", 5); }},
        {"scenery 5", [](std::vector<uint8_t>& f) { f[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 5; }},
        {"a track without a start", [](std::vector<uint8_t>& f) { std::memset(f.data() + GAME_CONFIG_SIZE, 0, TRACK_CELLS); }},
        {"a file shorter than its length says", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }},
        {"a file shorter than header and track", [](std::vector<uint8_t>& f) { f.resize(1000); }},
        {"an empty file", [](std::vector<uint8_t>& f) { f.clear(); }},
    };
    // The track and configuration are captured once; every refused case must leave both exactly as
    // they were here.
    const std::vector<uint8_t> track_before = track();
    const game_config config_before = gameconfig;
    for (const auto& c : cases) {
        // Each case edits a fresh copy of the good replay, so exactly one defect is tested at a
        // time.
        std::vector<uint8_t> bad = good;
        c.edit(bad);
        write_file("replays/bad.rpl", bad);
        EXPECT_EQ(ghost_select_replay("replays", "bad"), 1) << c.what;
        EXPECT_EQ(ghost_is_selected(), 0) << c.what;
        EXPECT_TRUE(temp_files().empty()) << c.what;
        EXPECT_EQ(track(), track_before) << c.what;
        EXPECT_EQ(std::memcmp(&gameconfig, &config_before, sizeof gameconfig), 0) << c.what;
    }
    EXPECT_EQ(ghost_select_replay("replays", "missing"), 1);
    // A 100-character directory name is too long for the path the selection builds.
    EXPECT_EQ(ghost_select_replay(std::string(100, 'd').c_str(), "lap20"), 1) << "a path that does not fit";
    EXPECT_TRUE(temp_files().empty());
    // Both rates a race can have are taken.
    EXPECT_EQ(ghost_select_replay("replays", "lap10"), 0);
    EXPECT_EQ(ghost_config.frames_per_second, 10);
}

// A refused replay keeps the ghost chosen before it.
TEST_F(GhostTest, ARefusedReplayKeepsThePreviousGhost)
{
    ASSERT_EQ(ghost_select_replay("replays", "lap20"), 0);
    std::vector<uint8_t> bad = read_file("replays/lap10.rpl");
    bad[RH_OFS_FRAMES_PER_SECOND] = 30;
    write_file("replays/bad.rpl", bad);
    EXPECT_EQ(ghost_select_replay("replays", "bad"), 1);
    EXPECT_EQ(ghost_is_selected(), 1);
    // The old ghost's file is still the only temporary file; the refused replay created none.
    EXPECT_EQ(temp_files(), std::vector<std::string>{"GH000000.TMP"});
    EXPECT_EQ(ghost_config.replay_length, KIT_LAP20_TICKS);
}

TEST_F(GhostTest, TheFirstFreeNameIsTakenAndANewSelectionDeletesTheOld)
{
    write_text("GH000000.TMP", "someone else's");
    write_text("gh000001.tmp", "in lower case");
    // GH000003.TMP is a directory: the selection will pick its number and then fail to create the
    // file.
    make_dir("GH000003.TMP"); // a directory is no file: the name is free, but cannot be created
    write_text("GH000004.TMP", "x");
    EXPECT_EQ(ghost_select_replay("replays", "lap20"), 0);
    // Number 1 is skipped, so the lower-case "gh000001.tmp" also occupies its number.
    EXPECT_STREQ(ghost_temp_name, "GH000002.TMP");
    // The next free number is 3, the directory; the selection fails rather than moving on to
    // number 4.
    EXPECT_EQ(ghost_select_replay("replays", "lap10"), 1) << "GH000003.TMP is a directory";
    EXPECT_STREQ(ghost_temp_name, "GH000002.TMP") << "the ghost before stays";
    fs::remove("GH000003.TMP");
    EXPECT_EQ(ghost_select_replay("replays", "lap10"), 0);
    EXPECT_STREQ(ghost_temp_name, "GH000003.TMP");
    EXPECT_FALSE(exists("GH000002.TMP")) << "the previous ghost's file is deleted";
    // 14 is the length of "someone else's", so that file is unchanged.
    EXPECT_EQ(read_file("GH000000.TMP").size(), 14u) << "other files are left alone";
    EXPECT_TRUE(exists("gh000001.tmp"));
    EXPECT_TRUE(exists("GH000004.TMP"));
}

// --- the track check and clean-up ----------------------------------------------

TEST_F(GhostTest, AnotherTrackDeletesTheGhost)
{
    const struct {
        const char* what;
        void (*change)();
        bool kept;
    } cases[] = {
        {"the same track", [] {}, true},
        {"another name", [] { std::memcpy(gameconfig.track_name, "PIPES", 6); }, false},
        {"one piece changed", [] { track_element_map[TRACK_CELLS - 1] ^= 1; }, false},
        {"the last terrain byte changed", [] { track_element_map[TRACK_MAP_SIZE - 1] ^= 1; }, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ghost_select_replay("replays", "lap20"), 0) << c.what;
        c.change();
        ghost_check_track();
        EXPECT_EQ(ghost_is_selected(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(exists("GH000000.TMP"), c.kept) << c.what;
        // Each case restores the ghost, the map and the name, so the next case starts from a
        // matching track.
        ghost_clear();
        EXPECT_TRUE(temp_files().empty()) << c.what;
        ASSERT_EQ(track_file_read("DEFAULT.trk", track_element_map), 0);
        std::memcpy(gameconfig.track_name, "DEFAULT", 8);
    }
    // A ghost file that can no longer be read is dropped too.
    ASSERT_EQ(ghost_select_replay("replays", "lap20"), 0);
    // 100 bytes are shorter than header and track, so the check cannot read the ghost's track.
    cut_ghost_file(100);
    ghost_check_track();
    EXPECT_EQ(ghost_is_selected(), 0);
    EXPECT_TRUE(temp_files().empty());
}

// A fatal error runs the exit handlers, which delete the ghost's file.
TEST_F(GhostTest, AFatalErrorDeletesTheTemporaryFile)
{
    // The body runs in a child process. Exit code 7 marks a selection that failed before the
    // error, and code 1 with "stop;" on stderr is the fatal error itself.
    EXPECT_EXIT(
        {
            runtime_hooks.fatal_error_v = runtime_hook_defaults.fatal_error_v;
            if (ghost_select_replay("replays", "lap20") != 0 || !exists("GH000000.TMP")) std::_Exit(7);
            fatal_error("stop;");
        },
        ::testing::ExitedWithCode(1), "stop;");
    // This check runs in the parent after the child exited: the child's exit handlers removed the
    // file from the shared directory.
    EXPECT_TRUE(temp_files().empty());
}

// --- the silent race ----------------------------------------------------------

TEST_F(GhostTest, PreparingARaceWritesEveryPoseAndLeavesTheRaceAsItWas)
{
    ASSERT_EQ(ghost_select_replay("replays", "lap20"), 0);
    // The position, colour and random seed are changed before preparing, so restoring them shows
    // the silent race put back what it touched.
    state.player.pos_x = 12345;
    gameconfig.player_car_colour = 3;
    static const uint8_t seed[6] = {1, 2, 3, 4, 5, 6};
    init_tobalrandom(seed);
    std::vector<uint8_t> state_before(GAME_STATE_SIZE);
    gamestate_serialize(state_before.data(), &state);
    const game_config config_before = gameconfig;

    ASSERT_EQ(ghost_prepare_race(), 0);
    EXPECT_EQ(ghost_is_active(), 1);
    // One input byte per tick and one pose per tick plus the start: a replay of N ticks has poses
    // 0 to N.
    EXPECT_EQ(read_file("GH000000.TMP").size(),
              static_cast<size_t>(REPLAY_FILE_OVERHEAD + KIT_LAP20_TICKS + (KIT_LAP20_TICKS + 1) * GHOST_POSE_SIZE));
    std::vector<uint8_t> state_after(GAME_STATE_SIZE);
    gamestate_serialize(state_after.data(), &state);
    EXPECT_EQ(state_after, state_before);
    EXPECT_EQ(std::memcmp(&gameconfig, &config_before, sizeof gameconfig), 0);
    uint8_t seed_after[6];
    get_tobalrandom_seed(seed_after);
    EXPECT_EQ(std::memcmp(seed_after, seed, 6), 0);
    EXPECT_EQ(framespersec, 20);
    EXPECT_EQ(game_replay_mode, 0);
    EXPECT_EQ(is_in_replay, 0);

    // Pose 0 is the start; the ghost drives away and its tick word counts.
    ASSERT_NE(ghost_car_state(), nullptr);
    EXPECT_EQ(ghost_pose_frame, 0);
    const int32_t start_z = ghost_car_state()->pos_z, start_x = ghost_car_state()->pos_x;
    // The race is moved to tick 400 at 20 ticks per second, the ghost's own rate.
    ghost_update(400, 20);
    EXPECT_EQ(ghost_camera_state()->tick, 400);
    EXPECT_NE(std::make_pair(ghost_car_state()->pos_x, ghost_car_state()->pos_z), std::make_pair(start_x, start_z));
    EXPECT_EQ(ghost_car_state()->event_flags, 0) << "the ghost makes no sound";
    ASSERT_NE(ghost_car_simd(), nullptr);
    EXPECT_GT(ghost_car_simd()->gear_count, 0) << "the ghost car's data";

    // With an opponent the ghost sits out: every query says none, the file stays.
    ghost_end_race();
    gameconfig.opponent_number = 1;
    // With an opponent the preparation still succeeds, but the ghost does not race.
    EXPECT_EQ(ghost_prepare_race(), 0);
    EXPECT_EQ(ghost_is_active(), 0);
    EXPECT_EQ(ghost_car_state(), nullptr);
    EXPECT_EQ(ghost_camera_state(), nullptr);
    EXPECT_EQ(ghost_car_simd(), nullptr);
    EXPECT_EQ(ghost_is_selected(), 1);
    gameconfig.opponent_number = 0;

    ghost_clear();
    EXPECT_TRUE(temp_files().empty());
    // With no ghost selected, preparing is a success with nothing to do.
    EXPECT_EQ(ghost_prepare_race(), 0) << "no ghost: ready";
    EXPECT_EQ(ghost_is_active(), 0);
}

// A ghost recorded against an opponent is raced with that opponent in its own
// silent race.
TEST_F(GhostTest, AGhostThatRacedAnOpponent)
{
    ASSERT_EQ(ghost_select_replay("replays", "opp20"), 0);
    ASSERT_NE(ghost_config.opponent_number, 0);
    ASSERT_EQ(ghost_prepare_race(), 0);
    // The ghost's recorded opponent lives only in its silent race; the live configuration keeps
    // opponent 0.
    EXPECT_EQ(gameconfig.opponent_number, 0) << "the race itself has none";
    ghost_update(200, 20);
    ASSERT_NE(ghost_car_state(), nullptr);
    // At equal rates the ghost tick equals the race tick.
    EXPECT_EQ(ghost_pose_frame, 200);
}

// --- poses on hand-made records --------------------------------------------------

// A ghost of `length` ticks at `rate` whose pose g has pos_x = step_x g, its
// tick word g, crash states from `crashed_from` on and trackside camera 1
// from `camera_from` on; active in the race.
void make_ghost(uint16_t length, uint8_t rate, uint16_t crashed_from = 0xFFFF, uint16_t camera_from = 0xFFFF,
                int32_t step_x = 1000)
{
    // Zeroed header, track and one input byte per tick, followed by poses 0 to length inclusive.
    std::vector<uint8_t> bytes(REPLAY_FILE_OVERHEAD + length, 0);
    for (uint16_t g = 0; g <= length; ++g) {
        ghost_pose_record p{};
        p.car.pos_x = step_x * g;
        // Every field that can be blended grows linearly with g, so a blended value shows the
        // fraction: at 9.75, pos_x is 9750 and chase[0] is 975.
        p.car.pos_z = -64 * g;
        p.car.prev_x = 1000 * g - 500;
        p.car.yaw = static_cast<int16_t>(10 * g);
        p.car.steering = static_cast<int16_t>(-4 * g);
        p.car.suspension[2] = static_cast<int16_t>(8 * g);
        p.car.rpm = static_cast<uint16_t>(100 + g);
        // The event byte is set in every pose so tests can see that the ghost's shown pose has it
        // cleared.
        p.car.event_flags = 1;
        p.car.crash_state = g >= crashed_from ? 1 : 0;
        p.camera.chase[0] = static_cast<int16_t>(100 * g);
        p.camera.previous[1] = static_cast<int16_t>(-10 * g);
        p.camera.trackside_index = g >= camera_from ? 1 : 0;
        p.camera.tick = g;
        p.camera.end_tick = static_cast<int16_t>(g >= crashed_from ? crashed_from : 0);
        uint8_t record[GHOST_POSE_SIZE];
        ghost_pose_encode(record, &p);
        bytes.insert(bytes.end(), record, record + GHOST_POSE_SIZE);
    }
    // Unlike ghost_select_replay, this writes the file and sets the ghost's globals directly, with
    // no track check.
    std::FILE* f = std::fopen("GH000000.TMP", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ghost_file = dos_file_open("GH000000.TMP", 0);
    std::strcpy(ghost_temp_name, "GH000000.TMP");
    ghost_config.frames_per_second = rate;
    ghost_config.replay_length = length;
    ghost_active = 1;
}

TEST_F(GhostTest, PoseRecordsRoundTrip)
{
    ghost_pose_record p{};
    p.car.pos_x = -123456;
    p.car.crash_state = 2;
    p.car.event_flags = 0x31;
    p.camera = {{1, -2, 3}, {-4, 5, -6}, 63, 11999, -7};
    uint8_t bytes[GHOST_POSE_SIZE];
    ghost_pose_encode(bytes, &p);
    // Bytes 220 to 225 hold the camera's tail as little-endian 16-bit words: trackside index,
    // tick, then end tick.
    EXPECT_EQ(le_read_u16(bytes + 220), 63) << "the trackside camera in the low half";
    EXPECT_EQ(le_read_u16(bytes + 222), 11999) << "the tick in the high half";
    EXPECT_EQ(le_read_i16(bytes + 224), -7);
    EXPECT_EQ(bytes[CS_OFS_CRASH_STATE], 2);
    ghost_pose_record back{};
    ghost_pose_decode(&back, bytes);
    // Encoding the decoded record gives identical bytes, so decoding loses nothing the encoder
    // writes.
    uint8_t again[GHOST_POSE_SIZE];
    ghost_pose_encode(again, &back);
    EXPECT_EQ(std::memcmp(bytes, again, GHOST_POSE_SIZE), 0);
}

TEST_F(GhostTest, TheGhostTickFollowsBothRatesAndStopsAtItsEnd)
{
    const struct {
        uint8_t ghost_rate;
        uint16_t race_rate;
        uint16_t race_tick;
        uint16_t ghost_tick;
    } cases[] = {
        {20, 20, 0, 0},    {20, 20, 37, 37},   {20, 20, 50, 50},  {20, 20, 51, 50},  {20, 20, 65535, 50},
        {10, 20, 1, 0},    {10, 20, 2, 1},     {10, 20, 3, 1},    {10, 20, 99, 49},  {10, 20, 101, 50},
        {10, 20, 400, 50}, {20, 10, 1, 2},     {20, 10, 24, 48},  {20, 10, 25, 50},  {20, 10, 26, 50},
        {10, 10, 33, 33},  {20, 10, 65535, 50},
    };
    for (const auto& c : cases) {
        make_ghost(50, c.ghost_rate);
        ghost_update(c.race_tick, c.race_rate);
        ASSERT_NE(ghost_car_state(), nullptr) << c.race_tick;
        EXPECT_EQ(ghost_pose_frame, c.ghost_tick) << int(c.ghost_rate) << " " << c.race_rate << " " << c.race_tick;
        EXPECT_EQ(ghost_car_state()->pos_x, 1000 * c.ghost_tick);
        EXPECT_EQ(ghost_camera_state()->tick, c.ghost_tick);
        // The live frame keeps the race tick as given, not the clamped ghost tick.
        EXPECT_EQ(ghost_live_frame, c.race_tick);
        ghost_clear();
    }
    // No rate: nothing moves.
    make_ghost(50, 20);
    ghost_update(10, 20);
    // A race rate of 0 leaves the ghost at the pose of tick 10.
    ghost_update(30, 0);
    EXPECT_EQ(ghost_pose_frame, 10);
    ghost_clear();
}

TEST_F(GhostTest, APoseThatCannotBeReadEndsTheGhostsRace)
{
    make_ghost(50, 20);
    // Losing the ghost must also stop the camera from following it.
    followOpponentFlag = 1; // the camera follows the ghost
    ghost_update(10, 20);
    ASSERT_NE(ghost_car_state(), nullptr);
    // Poses 0 to 19 are whole, and pose 20 keeps only 100 bytes; a pose is at least 226 bytes,
    // since byte 224 is read as a 16-bit word.
    cut_ghost_file(REPLAY_FILE_OVERHEAD + 50 + 20 * GHOST_POSE_SIZE + 100);
    ghost_update(19, 20);
    EXPECT_NE(ghost_car_state(), nullptr) << "pose 19 is whole";
    ghost_update(20, 20);
    EXPECT_EQ(ghost_car_state(), nullptr) << "pose 20 is cut short";
    EXPECT_EQ(ghost_is_active(), 0);
    EXPECT_EQ(followOpponentFlag, 0);
    // Going back to a whole pose does not bring the ghost back, yet it stays selected for later
    // races.
    ghost_update(10, 20);
    EXPECT_EQ(ghost_car_state(), nullptr) << "gone for the rest of the race";
    EXPECT_EQ(ghost_is_selected(), 1);
}

TEST_F(GhostTest, PosesBetweenTicksAreBlendedWhileTheCrashStatesAgree)
{
    const struct {
        const char* what;
        uint8_t ghost_rate;
        uint16_t race_tick;
        uint32_t back;          // 16.16 ticks before the race tick
        uint16_t crashed_from;  // first crashed pose
        uint16_t camera_from;   // first pose at trackside camera 1
        int32_t pos_x;
        int16_t chase_x;
        uint8_t crash_state;
    } cases[] = {
        {"on a tick", 20, 10, 0, 0xFFFF, 0xFFFF, 10000, 1000, 0},
        {"a quarter before", 20, 10, 0x4000, 0xFFFF, 0xFFFF, 9750, 975, 0},
        {"half a race tick at 20 of a ghost at 10", 10, 21, 0x8000, 0xFFFF, 0xFFFF, 10250, 1025, 0},
        {"before the start", 20, 0, 0x8000, 0xFFFF, 0xFFFF, 0, 0, 0},
        {"past the end", 20, 70, 0x4000, 0xFFFF, 0xFFFF, 50000, 5000, 0},
        {"the later pose crashed: the current pose", 20, 10, 0x8000, 10, 0xFFFF, 10000, 1000, 1},
        {"another trackside camera: the car blended, the camera not", 20, 10, 0x8000, 0xFFFF, 10, 9500, 1000, 0},
    };
    for (const auto& c : cases) {
        make_ghost(50, c.ghost_rate, c.crashed_from, c.camera_from);
        const uint16_t race_rate = 20;
        ghost_update(c.race_tick, race_rate);
        car_state car{};
        ghost_camera_record camera{};
        ASSERT_EQ(ghost_sample_render_pose(c.race_tick, race_rate, c.back, &car, &camera), 1) << c.what;
        EXPECT_EQ(car.pos_x, c.pos_x) << c.what;
        EXPECT_EQ(camera.chase[0], c.chase_x) << c.what;
        EXPECT_EQ(car.crash_state, c.crash_state) << c.what;
        // Fields outside the blend, the tick words and the event byte come
        // from the current pose.
        EXPECT_EQ(car.rpm, ghost_pose.car.rpm) << c.what;
        EXPECT_EQ(car.prev_x, ghost_pose.car.prev_x) << c.what;
        EXPECT_EQ(camera.tick, ghost_pose.camera.tick) << c.what;
        EXPECT_EQ(camera.end_tick, ghost_pose.camera.end_tick) << c.what;
        EXPECT_EQ(car.event_flags, 0) << c.what;
        EXPECT_EQ(ghost_render_cache.valid, 1) << c.what;
        ghost_clear();
    }
    // Without a valid pose, a rate or outputs: nothing.
    make_ghost(50, 20);
    car_state car{};
    ghost_camera_record camera{};
    // ghost_update has not run yet, so there is no current pose to sample.
    EXPECT_EQ(ghost_sample_render_pose(10, 20, 0, &car, &camera), 0) << "no pose loaded yet";
    ghost_update(10, 20);
    EXPECT_EQ(ghost_sample_render_pose(10, 0, 0, &car, &camera), 0);
    EXPECT_EQ(ghost_sample_render_pose(10, 20, 0, nullptr, &camera), 0);
    gameconfig.opponent_number = 2;
    // While an opponent races, the ghost gives no render pose.
    EXPECT_EQ(ghost_sample_render_pose(10, 20, 0, &car, &camera), 0);
    gameconfig.opponent_number = 0;
}

TEST_F(GhostTest, RenderPosesComeFromThePoseTheCacheOrTheFile)
{
    make_ghost(50, 20);
    ghost_update(10, 20);
    car_state car{};
    ghost_camera_record camera{};
    // The blend point is 11.5, so poses 11 and 12 are read and kept in the render cache.
    ASSERT_EQ(ghost_sample_render_pose(12, 20, 0x8000, &car, &camera), 1); // caches 11 and 12
    // Only header, track and inputs are left, so any pose still readable must come from memory.
    cut_ghost_file(REPLAY_FILE_OVERHEAD + 50); // no pose left in the file
    ghost_pose_record p{};
    for (uint16_t g : {10, 11, 12}) {
        ASSERT_EQ(ghost_read_render_pose(g, &p), 1) << g;
        EXPECT_EQ(p.car.pos_x, 1000 * g);
    }
    // Pose 13 is neither the current pose nor in the cache, and the file no longer holds it.
    EXPECT_EQ(ghost_read_render_pose(13, &p), 0);
}

// The poses a picture of one race kept are not drawn in the next: a ghost
// raced, its race ended, another ghost selected and raced: the picture
// between the same ticks shows the new ghost.
TEST_F(GhostTest, TheNextRaceDrawsItsOwnGhostNotThePosesThePreviousRaceKept)
{
    make_ghost(50, 20);
    ghost_update(10, 20);
    car_state car{};
    ghost_camera_record camera{};
    ASSERT_EQ(ghost_sample_render_pose(12, 20, 0x8000, &car, &camera), 1); // keeps poses 11 and 12
    // 11500 is halfway between poses 11 (11000) and 12 (12000) of the first ghost.
    EXPECT_EQ(car.pos_x, 11500);
    ghost_end_race();
    ghost_clear();

    // The second ghost steps 3000 per pose, so any value from the first ghost's cache would
    // differ.
    make_ghost(50, 20, 0xFFFF, 0xFFFF, 3000);
    ghost_update(10, 20);
    ghost_pose_record p{};
    ASSERT_EQ(ghost_read_render_pose(11, &p), 1);
    EXPECT_EQ(p.car.pos_x, 33000) << "pose 11 of the ghost now raced";
    ASSERT_EQ(ghost_sample_render_pose(12, 20, 0x8000, &car, &camera), 1);
    // Halfway between 33000 and 36000 is 34500.
    EXPECT_EQ(car.pos_x, 34500) << "halfway between its poses 11 and 12";
}

TEST_F(GhostTest, TheListenersMotionIsScaledToARaceTick)
{
    const struct {
        const char* what;
        uint8_t ghost_rate;
        uint16_t race_tick;
        int16_t previous_in;
        int16_t previous_out;
    } cases[] = {
        {"the same rate", 20, 10, 90, 90},
        {"a ghost at 10 in a race at 20: half the motion", 10, 10, 90, 95},
        {"a ghost at 20 in a race at 10: twice", 20, 5, 90, 80},
        {"negative motion", 10, 10, 110, 105},
        {"at its start: none", 20, 0, 90, 100},
        {"after its end: none", 20, 60, 90, 100},
    };
    for (const auto& c : cases) {
        make_ghost(50, c.ghost_rate);
        // Only the "twice" case runs the race at 10; there, race tick 5 is ghost tick 10 at 20
        // ticks per second.
        const uint16_t race_rate = c.ghost_rate == 20 && c.race_tick == 5 ? 10 : 20;
        ghost_update(c.race_tick, race_rate);
        // The x motion is current minus previous: 100 − 90 = 10 at the same rate. A ghost at 10 in
        // a race at 20 halves it to 5, giving 95. A ghost at 20 in a race at 10 doubles it to 20,
        // giving 80.
        int16_t previous[3] = {c.previous_in, 0, -30000};
        const int16_t current[3] = {100, 0, 30000};
        // The call goes through the audio hook table that shell_install_hooks filled in the
        // fixture's SetUp.
        audio_hooks.ghost_adjust_camera_motion(previous, current); // as the installer wired it
        EXPECT_EQ(previous[0], c.previous_out) << c.what;
        ghost_clear();
    }
}

} // namespace
