// Replay files: saved safely and loaded back with their name, impossible
// replays refused with the file error.
#include "simulation/replay_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "simulation/simulation_hooks.h"

namespace {

using bytes = std::vector<uint8_t>;

class ReplayFileTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        image_.assign(static_cast<uint32_t>(REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS), 0);
        replay_header_buffer = image_.data();
        replay_input_buffer = image_.data() + REPLAY_FILE_OVERHEAD;
    }
    // A replay file: header with the given length, track and that many inputs.
    static bytes replay(uint16_t length, uint16_t inputs_held, uint8_t byte23 = 0)
    {
        bytes file(REPLAY_FILE_OVERHEAD + inputs_held);
        std::memcpy(file.data(), "COUN", 4);
        std::memcpy(file.data() + 13, "TRACK", 5);
        file[22] = 20;
        file[23] = byte23;
        le_write_u16(file.data() + 24, length);
        // Track and input bytes: a pattern of codes a track may hold (0..18).
        for (size_t i = GAME_CONFIG_SIZE; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 % 19);
        return file;
    }
    bytes image_;
};

TEST_F(ReplayFileTest, SavedReplayLoadsBackWithItsName)
{
    replay_gameinfo_decode(&gameconfig, replay(3, 0).data());
    gameconfig.byte23 = 0x55;
    image_[23] = 0x77;
    for (uint32_t i = 0; i < TRACK_MAP_SIZE + 3; ++i) image_[GAME_CONFIG_SIZE + i] = static_cast<uint8_t>(i % 19);
    make_dir("replays");
    ASSERT_EQ(file_write_replay("replays/race1.rpl"), 0);
    EXPECT_STREQ(replay_filename, "race1");
    EXPECT_EQ(g_is_busy, 0);
    const bytes saved = read_file("replays/race1.rpl");
    ASSERT_EQ(saved.size(), REPLAY_FILE_OVERHEAD + 3);
    EXPECT_EQ(saved[23], 0x77) << "byte 23 is not carried into the header";

    std::memset(image_.data(), 0, image_.size());
    gameconfig = game_config{};
    gameconfig.byte23 = 0x99;
    EXPECT_EQ(file_load_replay("replays", "race1"), 0);
    EXPECT_STREQ(g_path_buf, "replays\\race1.rpl");
    EXPECT_EQ(gameconfig.replay_length, 3);
    EXPECT_EQ(gameconfig.byte23, 0x99) << "byte 23 of gameconfig keeps its value";
    EXPECT_EQ(std::memcmp(gameconfig.player_car_id, "COUN", 4), 0);
    EXPECT_EQ(replay_input_buffer[2], saved[REPLAY_FILE_OVERHEAD + 2]);
    EXPECT_EQ(g_is_busy, 0);
}

TEST_F(ReplayFileTest, ReplayNamesComeFromTheFileNamePart)
{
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
    gameconfig.replay_length = 9000;
    fail_writes_after(5000);
    EXPECT_EQ(file_write_replay("r.rpl"), 1);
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
    for (const auto& c : cases) {
        write_file("bad.rpl", c.file);
        EXPECT_EXIT(file_load_replay(nullptr, "bad"), ::testing::ExitedWithCode(1), "bad\\.rpl FILE ERROR") << c.what;
    }
    EXPECT_EXIT(file_load_replay("", "absent"), ::testing::ExitedWithCode(1), "absent\\.rpl FILE ERROR");
    write_file("full.rpl", replay(12000, 12000));
    EXPECT_EQ(file_load_replay(nullptr, "full"), 0) << "a replay of 12000 ticks is 13828 bytes";
}

TEST_F(ReplayFileTest, CheckedLoadRefusesBadReplaysAndKeepsTheRaceAsItWas)
{
    const struct {
        const char* what;
        const char* name;
        bytes file;
    } cases[] = {
        {"missing", "absent", {}},
        {"shorter than header and track", "short", bytes(REPLAY_FILE_OVERHEAD - 1, 0)},
        {"length above 12000", "long", replay(12001, 12001)},
        {"more inputs claimed than held", "cut", replay(100, 99)},
        {"longer than the replay image", "huge", replay(12000, 12001)},
    };
    for (const auto& c : cases) {
        if (!c.file.empty()) write_file(std::string(c.name) + ".rpl", c.file);
        std::memset(image_.data(), 0xAB, image_.size());
        gameconfig = game_config{};
        gameconfig.replay_length = 77;
        std::strcpy(replay_filename, "before");
        const char* reason = nullptr;
        EXPECT_EQ(file_load_replay_checked("", c.name, &reason), 1) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_EQ(gameconfig.replay_length, 77) << c.what;
        EXPECT_STREQ(replay_filename, "before") << c.what;
        for (size_t i = 0; i < image_.size(); ++i)
            ASSERT_EQ(image_[i], 0xAB) << c.what << ": the replay image changed at byte " << i;
    }
    write_file("good.rpl", replay(5, 5));
    EXPECT_EQ(file_load_replay_checked("", "good", nullptr), 0);
    EXPECT_EQ(gameconfig.replay_length, 5);
    EXPECT_STREQ(replay_filename, "good");
    EXPECT_EQ(image_[REPLAY_FILE_OVERHEAD + 4], replay(5, 5)[REPLAY_FILE_OVERHEAD + 4]);
}

int only_coun(const char* id) { return std::memcmp(id, "COUN", 4) == 0 ? 1 : 0; }

TEST_F(ReplayFileTest, CheckedLoadRefusesACarThatIsNotThere)
{
    simulation_hooks.car_available = only_coun;
    bytes with_zora = replay(5, 5);
    std::memcpy(with_zora.data(), "ZORA", 4);
    write_file("zora.rpl", with_zora);
    write_file("coun.rpl", replay(5, 5));
    gameconfig = game_config{};
    const char* reason = nullptr;
    EXPECT_EQ(file_load_replay_checked("", "zora", &reason), 1);
    EXPECT_STREQ(reason, "the player's car is not there");
    EXPECT_EQ(gameconfig.replay_length, 0);
    EXPECT_EQ(file_load_replay_checked("", "coun", nullptr), 0);
    simulation_hooks_reset();
}

} // namespace
