// The replay-dump tool's front end: command line, replay name and verdict file.
#include "tools/replaydump/zembrit.h"

#include "kit/temp_dir.h"
#include "platform/dos_runtime.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "simulation/owoot_rule.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zembrit = TempDirTest;

namespace {
// Runs the front end with the given arguments (argv[0] included).
[[noreturn]] void run(std::vector<std::string> words)
{
    static std::vector<std::string> storage;
    static std::vector<char*> argv;
    storage = std::move(words);
    argv.clear();
    for (auto& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    zembrit_sdl_main(static_cast<int>(storage.size()), argv.data());
}
} // namespace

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
        zembrit_strip_rpl(name.data());
        EXPECT_EQ(std::string(name.c_str()), c.out) << c.in;
    }
}

TEST_F(Zembrit, VerdictFileHoldsPassOrFail)
{
    owoot_enabled = 1;
    EXPECT_EQ(zembrit_write_owoot_result("race", 0), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'f', 'a', 'i', 'l'}));
    EXPECT_EQ(zembrit_write_owoot_result("race", 7), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'p', 'a', 's', 's'}));
    EXPECT_EQ(zembrit_write_owoot_result("", 1), 0);
    EXPECT_EQ(zembrit_write_owoot_result(std::string(124, 'n').c_str(), 1), 0);
    EXPECT_FALSE(exists(std::string(124, 'n') + ".owo"));
}

TEST_F(Zembrit, VerdictFileUntouchedWithTheRuleOff)
{
    owoot_enabled = 0;
    write_text("race.owo", "keep");
    EXPECT_EQ(zembrit_write_owoot_result("race", 1), 1);
    EXPECT_EQ(read_file("race.owo"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(Zembrit, VerdictFileThatCannotBeCreatedFails)
{
    owoot_enabled = 1;
    EXPECT_EQ(zembrit_write_owoot_result("missing/dir/race", 1), 0);
}

TEST_F(Zembrit, DataDirWithoutDirectory)
{
    EXPECT_EXIT(run({"zembrit", "--data-dir"}), ::testing::ExitedWithCode(1), "^Cannot open --data-dir directory\n$");
    EXPECT_EXIT(run({"zembrit", "--data-dir", "nowhere", "race"}), ::testing::ExitedWithCode(1),
                "^Cannot open --data-dir directory\n$");
}

TEST_F(Zembrit, NoReplayNameEndsWithOne)
{
    make_dir("data");
    EXPECT_EXIT(run({"zembrit"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(run({"zembrit", "--data-dir", "data"}), ::testing::ExitedWithCode(1), "^$");
}

TEST_F(Zembrit, PlaceholderVerdictIsWrittenInTheDataDirectory)
{
    make_dir("data");
    EXPECT_EXIT(run({"zembrit", "--data-dir", "data", "race.RPL", "--OWOOT"}), ::testing::ExitedWithCode(1),
                "not yet able to replay");
    EXPECT_EQ(read_file("data/race.owo"), (std::vector<uint8_t>{'f', 'a', 'i', 'l'}));
}

TEST_F(Zembrit, NameOfOnlyTheExtensionEndsWithOne)
{
    EXPECT_EXIT(run({"zembrit", ".rpl"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(run({"zembrit", ".rpl", "--owoot"}), ::testing::ExitedWithCode(1), "^$");
    EXPECT_FALSE(exists(".owo"));
}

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
