// SPDX-License-Identifier: GPL-2.0-or-later
// The replay-dump tool's front end: command line, replay name and verdict file.
#include "tools/replaydump/zembrit.h"

#include "tools/datakit/car_data_builder.h"
#include "kit/replay_kit.h"
#include "tools/datakit/resource_builder.h"
#include "kit/temp_dir.h"
#include "kit/track_kit.h"
#include "kit/zembrit_run.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "simulation/game_state.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_planes.h"
#include "simulation/track_tables.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Zembrit = TempDirTest;

// The cases show that zembrit_strip_rpl removes one trailing ".rpl" in any letter case, and only
// when it follows a dot. ".rpl" becomes empty, "a.rpl.rpl" loses only its last extension, and
// "rpl", "race.rp" and "x.rplx" stay as they are.
TEST(ZembritName, FinalRplIsStrippedInAnyCase)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"race.rpl", "race"}, {"race.RpL", "race"}, {"race", "race"},   {".rpl", ""},
        {"rpl", "rpl"},       {"a.rpl.rpl", "a.rpl"}, {"race.rp", "race.rp"}, {"x.rplx", "x.rplx"},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        // The name is cut in place by writing a terminator, so the std::string keeps its old size.
        // Rebuilding it from c_str() reads only up to the first NUL.
        zembrit_strip_rpl(name.data());
        EXPECT_EQ(std::string(name.c_str()), c.out) << c.in;
    }
}

// A result of 0 writes "fail" and any other value, such as 7, writes "pass". The call returns 1
// once the file is written. An empty name, or one of 124 characters, returns 0 and creates no
// file.
TEST_F(Zembrit, VerdictFileHoldsPassOrFail)
{
    // The global is set directly because no command line is parsed in this test.
    owoot_enabled = 1;
    EXPECT_EQ(zembrit_write_owoot_result("race", 0), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'f', 'a', 'i', 'l'}));
    EXPECT_EQ(zembrit_write_owoot_result("race", 7), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'p', 'a', 's', 's'}));
    EXPECT_EQ(zembrit_write_owoot_result("", 1), 0);
    EXPECT_EQ(zembrit_write_owoot_result(std::string(124, 'n').c_str(), 1), 0);
    std::string long_output(124, 'n');
    EXPECT_FALSE(exists(long_output.append(".owo")));
}

// With the rule off, the call still reports success but leaves an existing verdict file byte for
// byte as it was.
TEST_F(Zembrit, VerdictFileUntouchedWithTheRuleOff)
{
    owoot_enabled = 0;
    write_text("race.owo", "keep");
    EXPECT_EQ(zembrit_write_owoot_result("race", 1), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// The directory part does not exist, so the file cannot be opened and the call returns 0.
TEST_F(Zembrit, VerdictFileThatCannotBeCreatedFails)
{
    owoot_enabled = 1;
    EXPECT_EQ(zembrit_write_owoot_result("missing/dir/race", 1), 0);
}

// A missing directory argument and a directory that does not exist both exit with 1 and print this
// line on standard error, which is the stream the death test matches.
TEST_F(Zembrit, DataDirWithoutDirectory)
{
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "--data-dir"}), ::testing::ExitedWithCode(1), "^Cannot open --data-dir directory\n$");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "--data-dir", "nowhere", "race"}), ::testing::ExitedWithCode(1),
                "^Cannot open --data-dir directory\n$");
}

// Without a replay name the run exits with 1 and prints nothing, whether or not a valid data
// directory was given.
TEST_F(Zembrit, NoReplayNameEndsWithOne)
{
    make_dir("data");
    EXPECT_EXIT(kit_run_zembrit({"zembrit"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "--data-dir", "data"}), ::testing::ExitedWithCode(1), "^$");
}

// Both the ".RPL" extension and the "--OWOOT" switch are matched in any case. The "fail"
// placeholder goes into the data directory under the stripped name, before the missing replay
// stops the run.
TEST_F(Zembrit, PlaceholderVerdictIsWrittenInTheDataDirectory)
{
    // The replay is missing: the run dies after the placeholder was written.
    make_dir("data");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "--data-dir", "data", "race.RPL", "--OWOOT"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EQ(read_file("data/race.owo"), (std::vector<uint8_t>{'f', 'a', 'i', 'l'}));
}

// A name that strips to nothing exits with 1, and no ".owo" file is made, even with the switch
// given.
TEST_F(Zembrit, NameOfOnlyTheExtensionEndsWithOne)
{
    EXPECT_EXIT(kit_run_zembrit({"zembrit", ".rpl"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", ".rpl", "--owoot"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_FALSE(exists(".owo"));
}

// Each call sets owoot_enabled afresh. With argc 2 the switch in argv[2] lies outside the count,
// so the value falls back to 0. With argc 3 the mixed-case switch after the name turns the rule
// on.
TEST_F(Zembrit, SwitchesAreOnlyReadAfterTheName)
{
    configure_owoot(1, nullptr);
    EXPECT_EQ(owoot_enabled, 0);
    char w0[] = "zembrit", w1[] = "race", w2[] = "--OwOoT";
    char* argv[] = {w0, w1, w2, nullptr};
    configure_owoot(3, argv);
    EXPECT_EQ(owoot_enabled, 1);
    configure_owoot(2, argv);
    EXPECT_EQ(owoot_enabled, 0);
}

// dup2 sends standard output to standard error so the death test can match it. Only the "File
// error: %s" format is followed by a space and the path. The others are printed literally, without
// the path, and each gets "\r\n" added. The anchored patterns allow no other text, so the exit
// handler's "handler ran" must not appear.
TEST(ZembritFatal, PrintsTheFormatAndThePathOnStandardOutput)
{
    struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"File error: %s", "^File error: %s carABCD\r\n$"},
        {"locateshape - %-4.4s SHAPE NOT FOUND\r\n", "^locateshape - %-4.4s SHAPE NOT FOUND\r\n\r\n$"},
        {"%d of %s", "^%d of %s\r\n$"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                dup2(2, 1);
                zembrit_install_hooks();
                add_exit_handler([] { std::fputs("handler ran", stdout); });
                fatal_error(c.format, "carABCD");
            },
            ::testing::ExitedWithCode(1), c.expected)
            << c.format;
    }
}

// A file that cannot be read ends the process with the tool's own error line, which names the file
// as it was passed, with its extension.
TEST_F(Zembrit, MissingFileEndsWithTheToolsOwnText)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            zembrit_install_hooks();
            file_read_fatal("carXYZW.res", nullptr, 0);
        },
        ::testing::ExitedWithCode(1), "^File error: %s carXYZW.res\r\n$");
}

namespace {
// A data directory for whole runs: the player's car "TEST", the "game" file
// with its plane and wall tables, and replays on a small closed loop of the
// synthetic piece catalogue.
class ZembritRun : public TempDirTest {
protected:
    // The plane and wall tables hold 16-bit words, hence two bytes per entry. Here they are all
    // zero.
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_install_catalogue();
        write_file("game.res",
                   build_resource_file({{"plan", std::vector<uint8_t>(2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT, 0)},
                                        {"wall", std::vector<uint8_t>(2 * TRACK_WALL_COUNT, 0)}}));
    }
    // The error cases below show that runs look for the car under the name "TEST", so its file is
    // carTEST.res.
    void write_car() { write_file("carTEST.res", car_kit::car_resource(car_kit::car_fields{}, "Kit car")); }
    void write_replay(const std::string& file, const std::string& inputs, game_config config = kit_default_config())
    {
        // This is the same four-row closed loop used by the end-to-end tests, placed at column 10,
        // row 10.
        const auto track = track_map_from_ascii({"r-7", "|.|", "S.|", "L-j"}, {}, 10, 10);
        write_file(file, replay_build(config, track, inputs));
    }
};
} // namespace

// The dump is a two-byte little-endian tick count followed by one GAME_STATE_SIZE image per tick.
// For example, "aaaa.pq" gives 7 ticks and 2 + 7 * GAME_STATE_SIZE bytes. An empty replay gives
// only the 2-byte count.
TEST_F(ZembritRun, WritesOneStateImagePerTick)
{
    struct {
        const char* inputs;
    } cases[] = {{""}, {"aaaa.pq"}, {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}};
    write_car();
    for (const auto& c : cases) {
        const size_t ticks = std::strlen(c.inputs);
        write_replay("race.rpl", c.inputs);
        EXPECT_EXIT(kit_run_zembrit({"zembrit", "race"}), ::testing::ExitedWithCode(0), "^$") << c.inputs;
        const std::vector<uint8_t> dump = read_file("race.BNI");
        ASSERT_EQ(dump.size(), 2 + ticks * GAME_STATE_SIZE) << c.inputs;
        EXPECT_EQ(le_read_u16(dump.data()), ticks);
        for (size_t i = 0; i < ticks; ++i)
            EXPECT_EQ(le_read_u16(&dump[2 + i * GAME_STATE_SIZE + GS_OFS_FRAME]), i + 1) << c.inputs << " tick " << i;
        EXPECT_FALSE(exists("race.owo"));
        // A long enough run with the throttle down moves the player's car.
        constexpr size_t player_position = 338;
        if (ticks > 20) {
            // Twelve bytes at offset 338 of the first and last images must differ, which is
            // checked only for the long throttle run.
            EXPECT_NE(std::memcmp(&dump[2 + player_position], &dump[2 + (ticks - 1) * GAME_STATE_SIZE + player_position], 12), 0);
        }
    }
}

TEST_F(ZembritRun, CapitalExtensionNamesTheSameReplay)
{
    write_car();
    write_replay("race.rpl", "aaqqaapp");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "race"}), ::testing::ExitedWithCode(0), "^$");
    const std::vector<uint8_t> plain = read_file("race.BNI");
    std::remove("race.BNI");
    // The run given "race.RPL" must produce exactly the same dump as the one given "race".
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "race.RPL"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file("race.BNI"), plain);
}

TEST_F(ZembritRun, UnreadableInputEndsWithTheToolsFileError)
{
    struct {
        bool car;
        bool valid_header;
        const char* expected;
    } cases[] = {
        {false, true, "^File error: %s carTEST\r\n$"},
        {true, false, "^File error: %s race.rpl\r\n$"},
    };
    // The order of the cases matters: the car is absent only in the first case. Once written in
    // the second case, it stays on disk.
    for (const auto& c : cases) {
        if (c.car) write_car();
        game_config config = kit_default_config();
        // Any other frame rate makes the replay header invalid, so the error names the replay file
        // instead of the car.
        if (!c.valid_header) config.frames_per_second = 7;
        write_replay("race.rpl", "aaa", config);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                kit_run_zembrit({"zembrit", "race"});
            },
            ::testing::ExitedWithCode(1), c.expected)
            << c.expected;
        // A failed load leaves no partial dump behind.
        EXPECT_FALSE(exists("race.BNI"));
    }
}

TEST_F(ZembritRun, NamesWithADirectoryPartAreRefusedBeforeAnyFileIsTouched)
{
    write_car();
    make_dir("sub");
    write_replay("sub/race.rpl", "aaa");
    write_replay("race.rpl", "aaa");
    // Slashes, backslashes, "..", a drive prefix and an absolute path are all refused. The checks
    // afterwards show that no dump and no placeholder verdict appear, either in the subdirectory
    // or in the current directory.
    for (const char* name : {"sub/race", "sub\\race", "../race", "C:race", "/tmp/race"}) {
        EXPECT_EXIT(
            {
                owoot_enabled = 1;
                kit_run_zembrit({"zembrit", name, "--owoot"});
            },
            ::testing::ExitedWithCode(1), "must not hold a directory")
            << name;
    }
    EXPECT_FALSE(exists("sub/race.BNI"));
    EXPECT_FALSE(exists("sub/race.owo"));
    EXPECT_FALSE(exists("race.BNI"));
}

TEST_F(ZembritRun, RunsWithoutAPieceCatalogue)
{
    // With no catalogue set, the run still completes and writes all 8 images.
    track_catalogue_ptr = nullptr;
    write_car();
    write_replay("race.rpl", "aaaqqqbb");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "race"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file("race.BNI").size(), 2 + 8u * GAME_STATE_SIZE);
}
