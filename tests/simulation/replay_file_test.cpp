// SPDX-License-Identifier: GPL-2.0-or-later
// Replay files: saved safely and loaded back with their name, impossible
// replays refused with the file error; the game's checked load refuses a
// replay the race could not run and leaves the race as it was.
#include "simulation/replay_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "kit/log_capture.h"
#include "kit/track_kit.h"
#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"

namespace {

using bytes = std::vector<uint8_t>;

// Each test owns one image_ buffer and the global header and input buffers point into it, so saves
// read from image_ and loads write into it.
class ReplayFileTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        // Header and track come first, then room for the most ticks. image_ must not be resized
        // after this, or the two global pointers set below would point into freed memory.
        image_.assign(static_cast<uint32_t>(REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS), 0);
        replay_header_buffer = image_.data();
        replay_input_buffer = image_.data() + REPLAY_FILE_OVERHEAD;
    }
    // A replay file: header with the given length, track and that many inputs.
    static bytes replay(uint16_t length, uint16_t inputs_held, uint8_t byte23 = 0)
    {
        // The file holds inputs_held input bytes whatever length the header claims, so a case can
        // build a replay that claims more inputs than it carries.
        bytes file(REPLAY_FILE_OVERHEAD + inputs_held);
        // The player car id is at offset 0 and the track name at 13. Offset 22 holds 20 ticks per
        // second, 23 holds byte 23, and 24 holds the replay length as a little-endian word.
        std::memcpy(file.data(), "COUN", 4);
        std::memcpy(file.data() + 13, "TRACK", 5);
        file[22] = 20;
        file[23] = byte23;
        le_write_u16(file.data() + 24, length);
        // Track and input bytes: a pattern of codes a track may hold (0..18),
        // on a scenery that has a sky.
        for (size_t i = GAME_CONFIG_SIZE; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 % 19);
        file[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 2;
        return file;
    }
    bytes image_;
};

TEST_F(ReplayFileTest, SavedReplayLoadsBackWithItsName)
{
    // Decoding replay(3, 0) gives gameconfig car COUN and a length of 3, which is how many input
    // bytes the save writes.
    replay_gameinfo_decode(&gameconfig, replay(3, 0).data());
    // Byte 23 differs between gameconfig (0x55) and the image (0x77). The saved file therefore
    // shows which one the save takes, and the load below shows that gameconfig keeps its own.
    gameconfig.byte23 = 0x55;
    image_[23] = 0x77;
    // Fills the track and the three inputs with codes 0..18, then sets the scenery byte to one a
    // track may hold.
    for (uint32_t i = 0; i < TRACK_MAP_SIZE + 3; ++i) image_[GAME_CONFIG_SIZE + i] = static_cast<uint8_t>(i % 19);
    image_[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 2;
    make_dir("replays");
    ASSERT_EQ(file_write_replay("replays/race1.rpl"), 0);
    EXPECT_STREQ(replay_filename, "race1");
    EXPECT_EQ(g_is_busy, 0);
    const bytes saved = read_file("replays/race1.rpl");
    // Only replay_length inputs are written: 1828 bytes of header and track plus 3, not the whole
    // image.
    ASSERT_EQ(saved.size(), REPLAY_FILE_OVERHEAD + 3);
    EXPECT_EQ(saved[23], 0x77) << "byte 23 is not carried into the header";

    // Clears the image and the configuration, so every value checked after the load must have come
    // from the file.
    std::memset(image_.data(), 0, image_.size());
    gameconfig = game_config{};
    gameconfig.byte23 = 0x99;
    EXPECT_EQ(file_load_replay("replays", "race1"), 0);
    // The load builds its path from the directory, a backslash, the name and .rpl.
    EXPECT_STREQ(g_path_buf, "replays\\race1.rpl");
    EXPECT_EQ(gameconfig.replay_length, 3);
    EXPECT_EQ(gameconfig.byte23, 0x99) << "byte 23 of gameconfig keeps its value";
    EXPECT_EQ(std::memcmp(gameconfig.player_car_id, "COUN", 4), 0);
    EXPECT_EQ(replay_input_buffer[2], saved[REPLAY_FILE_OVERHEAD + 2]);
    EXPECT_EQ(g_is_busy, 0);
}

TEST_F(ReplayFileTest, ReplayNamesComeFromTheFileNamePart)
{
    // The name is what follows the directory or drive part, cut at its last dot. So a.b.rpl gives
    // a.b, a part with no dot is kept whole, and .rpl or a trailing separator gives an empty name.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"replays\\a.b.rpl", "a.b"}, {"C:race1.rpl", "race1"}, {"dir/noext", "noext"}, {"dir/.rpl", ""}, {"dir/", ""},
    };
    for (const auto& c : cases) {
        replay_filename_from_path(c.path);
        EXPECT_STREQ(replay_filename, c.name) << c.path;
    }
    // A 200-character name comes back as its first 127 characters, so replay_filename keeps at
    // most 127 characters of a name.
    const std::string long_name(200, 'n');
    replay_filename_from_path((long_name + ".rpl").c_str());
    EXPECT_EQ(std::string(replay_filename), long_name.substr(0, 127));
}

TEST_F(ReplayFileTest, ReplayNamedWithADotLoadsFromItsDirectory)
{
    make_dir("replays");
    write_file("replays/a.b.rpl", replay(0, 0));
    EXPECT_EQ(file_load_replay("replays", "a.b"), 0);
    EXPECT_STREQ(replay_filename, "a.b");
}

TEST_F(ReplayFileTest, SavingIntoAMissingDirectoryLeavesNoFile)
{
    // A save whose directory does not exist returns 1, clears the busy flag and leaves no file. A
    // length above REPLAY_MAX_TICKS is refused the same way.
    gameconfig.replay_length = 10;
    EXPECT_EQ(file_write_replay("nowhere/race.rpl"), 1);
    EXPECT_EQ(g_is_busy, 0);
    EXPECT_TRUE(only_files({}));
    gameconfig.replay_length = REPLAY_MAX_TICKS + 1;
    EXPECT_EQ(file_write_replay("long.rpl"), 1) << "more ticks than the image holds";
    EXPECT_TRUE(only_files({}));
}

TEST_F(ReplayFileTest, FailedReplaySaveKeepsTheOldReplay)
{
    const bytes old = replay(5, 5);
    write_file("r.rpl", old);
    // A 9000-tick save is far larger than the 5000 given to fail_writes_after, so the save fails
    // partway. The old file must still be whole, with no other file left beside it.
    gameconfig.replay_length = 9000;
    fail_writes_after(5000);
    EXPECT_EQ(file_write_replay("r.rpl"), 1);
    // Puts back the write hook used by saves, so later writes go through normally.
    file_save_write_piece = dos_file_write;
    EXPECT_EQ(read_file("r.rpl"), old);
    EXPECT_TRUE(only_files({"r.rpl"}));
}

TEST_F(ReplayFileTest, ImpossibleReplaysAreFileErrors)
{
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"shorter than header and track", bytes(REPLAY_FILE_OVERHEAD - 1, 0)},
        {"length above 12000", replay(12001, 12001)},
        {"more inputs claimed than held", replay(100, 99)},
        {"longer than the replay image", replay(12000, 12001)},
    };
    // replay(100, 99) claims 100 inputs but holds 99. replay(12000, 12001) claims the maximum but
    // holds one byte more than the image has room for.
    for (const auto& c : cases) {
        write_file("bad.rpl", c.file);
        // Each refusal exits with code 1 and prints the file name with FILE ERROR. EXPECT_EXIT
        // runs each load in a child process, so one case's exit does not end the test.
        EXPECT_EXIT(file_load_replay(nullptr, "bad"), ::testing::ExitedWithCode(1), "bad\\.rpl FILE ERROR") << c.what;
    }
    EXPECT_EXIT(file_load_replay("", "absent"), ::testing::ExitedWithCode(1), "absent\\.rpl FILE ERROR");
    write_file("full.rpl", replay(12000, 12000));
    // The limit itself is accepted, so the refusals above are strictly beyond 12000 ticks.
    EXPECT_EQ(file_load_replay(nullptr, "full"), 0) << "a replay of 12000 ticks is 13828 bytes";
}

// The checked load works on the real track data block, with tracks of the
// kit's small piece catalogue.
class CheckedReplayLoadTest : public DataDirTest {
protected:
    // Every case starts from zeroed track data and the kit catalogue, with a car check that knows
    // only COUN and ZORA. The zeroing matters because now() compares the whole block.
    void SetUp() override
    {
        DataDirTest::SetUp();
        init_row_tables();
        init_trackdata();
        std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
        kit_install_catalogue();
        simulation_hooks.car_available = known_car;
    }
    void TearDown() override
    {
        // Puts the default hooks back so the test's car check does not carry into later tests.
        simulation_hooks_reset();
        DataDirTest::TearDown();
    }
    // Compares only the first four bytes of the id, as car ids here are four bytes long.
    static int known_car(const char* id)
    {
        return std::memcmp(id, "COUN", 4) == 0 || std::memcmp(id, "ZORA", 4) == 0 ? 1 : 0;
    }
    // A replay of `inputs` ticks on a ten-piece ring (start at column 10,
    // row 12), car COUN, no opponent and no second car.
    static bytes ring_replay(uint16_t inputs)
    {
        bytes file(REPLAY_FILE_OVERHEAD + inputs, 0);
        std::memcpy(file.data(), "COUN", 4);
        // Byte 7 starts the second car id. With the opponent number left at 0, 0xFF there names no
        // car.
        file[7] = 0xFF;
        std::memcpy(file.data() + 13, "RING", 4);
        file[22] = 20;
        le_write_u16(file.data() + 24, inputs);
        // The four rows are placed from column 10, row 10, so the ten pieces lie on rows 10..13
        // and S lands at column 10, row 12.
        const bytes map = track_map_from_ascii({"r-7", "|.|", "S.|", "L-j"}, {}, 10, 10);
        std::memcpy(file.data() + GAME_CONFIG_SIZE, map.data(), TRACK_MAP_SIZE);
        for (uint16_t i = 0; i < inputs; ++i) file[REPLAY_FILE_OVERHEAD + i] = static_cast<uint8_t>(i % 64);
        return file;
    }
    // The race as it stands: the whole track data block (replay image, maps,
    // route tables), the configuration, the replay name and the set-up's results.
    struct race {
        bytes block;
        game_config config;
        std::string name;
        std::vector<int> results;
        // The config is compared byte for byte, so a change to any byte of it counts as a change.
        bool operator==(const race& o) const
        {
            return block == o.block && std::memcmp(&config, &o.config, sizeof config) == 0 && name == o.name &&
                   results == o.results;
        }
    };
    static race now()
    {
        // results lists the set-up's outputs in a fixed order, so two snapshots compare position
        // by position.
        return {bytes(trakdata_ptr, trakdata_ptr + TRAKDATA_SIZE), gameconfig, replay_filename,
                {track_angle, start_finish_column, start_finish_row, hillFlag, track_pieces_counter,
                 roadside_sign_count, trackside_camera_count, track_validation_column, track_validation_row}};
    }
};

TEST_F(CheckedReplayLoadTest, AGoodReplayReplacesTheRaceWithItsTrackSetUp)
{
    const bytes file = ring_replay(5);
    write_file("ring.rpl", file);
    // A stale validation column, there to show that the load sets it to the start column.
    track_validation_column = 3;
    ASSERT_EQ(file_load_replay_checked("", "ring"), 0);
    EXPECT_EQ(gameconfig.replay_length, 5);
    EXPECT_STREQ(replay_filename, "ring");
    EXPECT_EQ(bytes(replay_header_buffer, replay_header_buffer + file.size()), file);
    EXPECT_EQ(track_pieces_counter, 10) << "the ring's route is built";
    EXPECT_EQ(start_finish_column, 10);
    EXPECT_EQ(start_finish_row, 12);
    EXPECT_EQ(track_route_columns[0], 10);
    EXPECT_EQ(track_validation_column, 10) << "the validation tile is the start";

    // A second car named without an opponent is loaded when it is a car.
    bytes with_zora = ring_replay(3);
    // ZORA at byte 7 with no opponent number is loaded as the second car because the car check
    // knows it.
    std::memcpy(with_zora.data() + 7, "ZORA", 4);
    write_file("zora.rpl", with_zora);
    EXPECT_EQ(file_load_replay_checked("", "zora"), 0);
    EXPECT_EQ(std::string(gameconfig.opponent_car_id, 4), "ZORA");
}

// Every replay the race could not run is refused where it is read, with the
// reason in the log; the race loaded before stays exactly as it was, route
// tables and start piece included.
TEST_F(CheckedReplayLoadTest, ABadReplayLeavesTheRaceAsItWas)
{
    // Each edited case starts from a good five-tick ring and changes one thing.
    auto edited = [](void (*edit)(bytes&)) {
        bytes f = ring_replay(5);
        edit(f);
        return f;
    };
    // In the open case, offset 30 * (29 - 11) + 10 = 550 is column 10 of row 11, the straight
    // between the start and the corner, so the ring cannot close.
    const struct {
        const char* what;
        const char* name;
        bytes file;
        const char* reason;
    } cases[] = {
        {"missing", "absent", {}, "cannot be read"},
        {"shorter than header and track", "short", bytes(REPLAY_FILE_OVERHEAD - 1, 0), nullptr},
        {"length above 12000", "long", edited([](bytes& f) { le_write_u16(f.data() + 24, 12001); }), nullptr},
        {"more inputs claimed than held", "cut", edited([](bytes& f) { f.pop_back(); }), nullptr},
        {"longer than the replay image", "huge", bytes(REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS + 1, 0), nullptr},
        {"scenery 5", "scen5", edited([](bytes& f) { f[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 5; }),
         "no such scenery"},
        {"scenery 255", "scen255", edited([](bytes& f) { f[GAME_CONFIG_SIZE + TRACK_SCENERY_BYTE] = 255; }),
         "no such scenery"},
        {"the player's car is not there", "qqqq", edited([](bytes& f) { std::memcpy(f.data(), "QQQQ", 4); }),
         "the player's car is not there"},
        {"no opponent, a second car id that is no car id", "slash",
         edited([](bytes& f) { std::memcpy(f.data() + 7, "Z/R.", 4); }), "the opponent's car is not there"},
        {"no opponent, a second car that is not there", "second",
         edited([](bytes& f) { std::memcpy(f.data() + 7, "QQQQ", 4); }), "the opponent's car is not there"},
        {"a track without a start piece", "nostart",
         edited([](bytes& f) { std::memset(f.data() + GAME_CONFIG_SIZE, 0, TRACK_CELLS); }),
         "the track cannot be set up"},
        {"a ring that does not close", "open",
         edited([](bytes& f) { f[GAME_CONFIG_SIZE + 30 * (29 - 11) + 10] = 0; }), "the track cannot be set up"},
    };
    // A real race is loaded first, so each refusal must leave that race in place rather than an
    // empty state.
    write_file("ring.rpl", ring_replay(7));
    ASSERT_EQ(file_load_replay_checked("", "ring"), 0);
    for (const auto& c : cases) {
        // The missing case writes nothing, so its file does not exist.
        if (!c.file.empty()) write_file(std::string(c.name) + ".rpl", c.file);
        const race before = now();
        const std::string path = std::string(c.name) + ".rpl";
        kit_log_capture log;
        // Every refusal returns 1 and logs Ignoring with the file name. Cases with a reason also
        // log the name with that reason.
        EXPECT_EQ(file_load_replay_checked("", c.name), 1) << c.what;
        EXPECT_TRUE(log.has({"Ignoring", path.c_str()})) << c.what;
        if (c.reason != nullptr) {
            EXPECT_TRUE(log.has({path.c_str(), c.reason})) << c.what;
        }
        EXPECT_TRUE(now() == before) << c.what << ": the race changed";
    }
}

} // namespace
