// SPDX-License-Identifier: GPL-2.0-or-later
// The built frame-dump tool on the build's sample data: the replay name's
// ".rpl" forms, the hash file of a whole replay and of a replay of 0 ticks,
// picture mode at the last tick and past it, a target without an opponent,
// "--licenses", "--data-dir", and the names it refuses.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "simulation/replay_header.h"
#include "shell/licence_notice.h"

namespace {

constexpr uint16_t SHORT_TICKS = 40;

class QuorvaneRun : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(tool_run::link_sample_data(kit_sample_data_dir(), dir())) << kit_sample_data_dir();
        // "race": the first 40 ticks of the sample race against an opponent;
        // "solo": the first 40 of a race alone.
        write_file("race.rpl", cut(read_file("opp20.rpl"), SHORT_TICKS));
        // Both replays keep ticks 0 to 40, so a hash run writes 41 lines.
        write_file("solo.rpl", cut(read_file("lap20.rpl"), SHORT_TICKS));
    }
    static std::vector<uint8_t> cut(std::vector<uint8_t> replay, uint16_t ticks)
    {
        // Too short a sample gives an empty vector, and so an empty replay file that later runs
        // will fail on.
        if (replay.size() < REPLAY_FILE_OVERHEAD + size_t{ticks}) return {};
        // The tick count is stored little-endian. For 40, the bytes are 0x28 and 0x00.
        replay[RH_OFS_LENGTH] = static_cast<uint8_t>(ticks & 0xFF);
        replay[RH_OFS_LENGTH + 1] = static_cast<uint8_t>(ticks >> 8);
        replay.resize(REPLAY_FILE_OVERHEAD + size_t{ticks});
        return replay;
    }
    tool_run::result quorvane(const std::vector<std::string>& args)
    {
        return tool_run::run(kit_quorvane_path(), dir(), args);
    }
    // The hash file's lines after its header; empty when it is not well-formed.
    std::vector<std::string> hash_lines(const std::string& name)
    {
        const std::vector<uint8_t> bytes = read_file(name);
        const std::string text(bytes.begin(), bytes.end());
        // "QUORVANE 2\r\n" is exactly 12 bytes, which is why the scan below starts at 12.
        if (text.compare(0, 12, "QUORVANE 2\r\n") != 0) return {};
        std::vector<std::string> lines;
        // A tick of 1 to 5 decimal digits, one blank, eight lower-case hex digits and CRLF; the
        // CRLF is part of each matched string.
        const std::regex line("^([0-9]{1,5}) ([0-9a-f]{8})\r\n");
        for (size_t at = 12; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            // Bytes left after the last CRLF, or any line that fails the pattern, reject the whole
            // file, so size checks on it fail.
            if (end == std::string::npos) return {};
            const std::string l = text.substr(at, end + 2 - at);
            if (!std::regex_match(l, line)) return {};
            lines.push_back(l);
            at = end + 2;
        }
        return lines;
    }
};

TEST_F(QuorvaneRun, HashModeWritesOneLinePerTickFromTick0)
{
    // Camera 2, the player as target and hash mode; a successful run prints nothing.
    const tool_run::result r = quorvane({"race", "2", "0"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    const std::vector<std::string> lines = hash_lines("race.QVD");
    ASSERT_EQ(lines.size(), SHORT_TICKS + 1u);
    // The tick field of line i must be i, so no tick is skipped or repeated.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i));
    // Only the " hash\r\n" parts of ticks 0 and 40 are compared.
    EXPECT_NE(lines[0].substr(lines[0].find(' ')), lines[SHORT_TICKS].substr(lines[SHORT_TICKS].find(' ')))
        << "the picture changes during the race";
}

TEST_F(QuorvaneRun, DotRplAndDotRPLBothReadTheRplFile)
{
    for (const char* name : {"race.rpl", "race.RPL"}) {
        // Removed on each pass so the second name cannot pass on the first run's file.
        std::filesystem::remove(dir() + "/race.QVD");
        const tool_run::result r = quorvane({name, "1", "0"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.output;
        EXPECT_EQ(hash_lines("race.QVD").size(), SHORT_TICKS + 1u) << name;
    }
    // Any other case is part of the name: race.Rpl.rpl does not exist.
    const tool_run::result r = quorvane({"race.Rpl", "1", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("race.Rpl.rpl"), std::string::npos) << r.output;
    EXPECT_FALSE(exists("race.Rpl.QVD"));
}

TEST_F(QuorvaneRun, AReplayOf0TicksGivesTheHeaderAndTheLineOfTick0)
{
    // A length of 0 leaves only the header bytes, yet tick 0 is still written.
    write_file("zero.rpl", cut(read_file("opp20.rpl"), 0));
    const tool_run::result r = quorvane({"zero", "1", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = hash_lines("zero.QVD");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), "0 ");
}

TEST_F(QuorvaneRun, PictureModeAcceptsTheLastTickAndRefusesTheNext)
{
    // Ticks run 0 to 40, so 40 is the last frame accepted. The bitmap name carries camera, target
    // and tick.
    const tool_run::result r = quorvane({"race", "3", "1", std::to_string(SHORT_TICKS)});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint8_t> bmp = read_file("race.3.1.40.QVD.bmp");
    // 65078 = 14-byte file header + 40-byte info header + 256 × 4 palette bytes + 320 × 200
    // pixels.
    ASSERT_EQ(bmp.size(), 65078u);
    EXPECT_EQ(bmp[0], 'B');
    const tool_run::result past = quorvane({"race", "3", "1", std::to_string(SHORT_TICKS + 1)});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.output, "Requested frame is outside the replay.\r\n");
    EXPECT_FALSE(exists("race.3.1.41.QVD.bmp"));
}

TEST_F(QuorvaneRun, TargetOpponentNeedsAnOpponent)
{
    // A target of 1 on a replay without an opponent is refused before any hash file is made, while
    // target 0 on the same replay runs.
    const tool_run::result r = quorvane({"solo", "1", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Replay does not contain an opponent.\r\n");
    EXPECT_FALSE(exists("solo.QVD"));
    EXPECT_EQ(quorvane({"solo", "1", "0"}).status, 0);
}

TEST_F(QuorvaneRun, LicencesAloneIsPrintedWithStatus0)
{
    const tool_run::result r = quorvane({"--licenses"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, synth_licence_notice()) << "the same notice as the game's";
    const tool_run::result among = quorvane({"--licenses", "race"});
    // "--licenses" is special only as the sole argument.
    EXPECT_EQ(among.status, 1) << "with other arguments it is a replay name";
}

TEST_F(QuorvaneRun, DataDirMustNameADirectory)
{
    make_dir("other");
    // Both a bare "--data-dir" and a directory that does not exist give the same message and
    // status 1.
    for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--data-dir"}, 1}, {{"--data-dir", "missing", "race", "1", "0"}, 1}}) {
        // Run from "other", which holds no sample data, so only the data-dir option can point the
        // tool at the data.
        const tool_run::result r = tool_run::run(kit_quorvane_path(), dir() + "/other", args);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.output, "Cannot open --data-dir directory\n");
    }
    // ".." from "other" is the test directory with the linked data, and race.QVD must appear there
    // rather than in "other".
    const tool_run::result r = tool_run::run(kit_quorvane_path(), dir() + "/other", {"--data-dir", "..", "race", "1", "0"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(exists("race.QVD")) << "the output goes to the data directory";
}

TEST_F(QuorvaneRun, NamesWithADirectoryOrTooLongAreRefusedBeforeAnythingIsWritten)
{
    // Comparing directory snapshots before and after shows that no refused name left any file
    // behind.
    const auto before = tool_run::snapshot(dir());
    // 124 characters plus ".QVD" make 128, one more than the 127 allowed, while 123 would fit.
    const std::string long_name(124, 'n');
    const std::pair<std::string, std::string> cases[] = {
        {"../race", "The replay name must be a plain file name (use --data-dir).\r\n"},
        {"sub/race", "The replay name must be a plain file name (use --data-dir).\r\n"},
        {long_name, "Output path is too long.\r\n"},
    };
    for (const auto& [name, message] : cases) {
        const tool_run::result r = quorvane({name, "1", "0"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.output, message) << name;
    }
    EXPECT_TRUE(before == tool_run::snapshot(dir()));
}

} // namespace
