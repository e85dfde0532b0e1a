// SPDX-License-Identifier: GPL-2.0-or-later
// quorvane on damaged copies of the sample files: replays, car and shape
// banks, fonts, sky banks, the 2D banks of the race and the start-up files.
// Every run is the built tool in a child process (CPU-time limited) and must
// end with status 1 and a message that names what it could not use, or with
// status 0 and a whole hash file; never a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "simulation/replay_header.h"

namespace fs = std::filesystem;

namespace {

// The replay is cut to this many ticks, so a run that succeeds must write a hash file of
// BASE_TICKS + 2 lines: the header, then one line for each of ticks 0 to 30.
constexpr uint16_t BASE_TICKS = 30;

// A refused case must end with status 1 and a run case with status 0; either accepts both
// statuses.
enum class outcome { refused, runs, either };

struct damage_case {
    const char* what;
    const char* file;      // the file damaged (a sample data file, or the test's race.rpl)
    // The value -3 is also handled: prepare keeps the first half of the file. A keep larger than
    // the file leaves the file whole, because prepare takes the smaller of the two sizes.
    int keep;              // bytes kept: -1 remove the file, -2 keep all, else truncate
    // Called on the bytes after any truncation, including for truncated cases, which pass no_edit.
    void (*edit)(std::vector<uint8_t>& bytes);
    outcome expect;
    // Matched as a lower-cased substring of the tool's whole output; it is ignored when the run
    // ends with status 0.
    const char* names;     // refused runs: the output names this (any case)
};

void no_edit(std::vector<uint8_t>&) {}

// One row per child run, each applied to a fresh copy of the data. Offsets come from
// replay_header.h: the "cut in its inputs" row keeps REPLAY_FILE_OVERHEAD + 10 bytes of a replay
// whose header promises 30 ticks. The path row overwrites the first four bytes with "../x" and
// expects the replay itself to be named.
const damage_case damage_cases[] = {
    {"replay removed", "race.rpl", -1, no_edit, outcome::refused, "race.rpl"},
    {"replay cut in its header", "race.rpl", 20, no_edit, outcome::refused, "race.rpl"},
    {"replay cut in its track", "race.rpl", 900, no_edit, outcome::refused, "race.rpl"},
    {"replay cut in its inputs", "race.rpl", REPLAY_FILE_OVERHEAD + 10, no_edit, outcome::refused, "race.rpl"},
    {"replay with a car that is not there", "race.rpl", -2,
     [](std::vector<uint8_t>& b) { std::copy_n("NONE", 4, b.begin()); }, outcome::refused, "NONE"},
    {"replay with a car id holding a path", "race.rpl", -2,
     [](std::vector<uint8_t>& b) { std::copy_n("../x", 4, b.begin()); }, outcome::refused, "race.rpl"},
    {"replay with an opponent car that is not there", "race.rpl", -2,
     [](std::vector<uint8_t>& b) { std::copy_n("NONE", 4, b.begin() + RH_OFS_OPPONENT_CAR_ID); }, outcome::refused,
     "NONE"},
    {"car data truncated", "carCOUN.res", 100, no_edit, outcome::refused, "carCOUN"},
    {"car shape bank removed", "stcoun.3sh", -1, no_edit, outcome::refused, "stcoun"},
    {"car shape bank truncated", "stcoun.3sh", 200, no_edit, outcome::refused, "stcoun"},
    {"car shape bank cut in half", "stcoun.3sh", -3, no_edit, outcome::refused, "stcoun"},
    {"scenery bank truncated", "game1.3sh", 300, no_edit, outcome::refused, "game1"},
    {"packed scenery bank truncated", "game2.p3s", 100, no_edit, outcome::refused, "game2"},
    {"default font removed", "fontdef.fnt", -1, no_edit, outcome::refused, "fontdef"},
    {"default font truncated", "fontdef.fnt", 40, no_edit, outcome::refused, "fontdef"},
    {"small font truncated", "fontn.fnt", 600, no_edit, outcome::refused, "fontn"},
    {"LED font truncated", "fontled.fnt", 300, no_edit, outcome::refused, "fontled"},
    {"sky bank removed", "desert.pvs", -1, no_edit, outcome::refused, "desert"},
    {"sky bank truncated", "desert.pvs", 60, no_edit, outcome::refused, "desert"},
    {"race pictures truncated", "sdgame2.xvs", 50, no_edit, outcome::refused, "sdgame2"},
    {"track resources truncated", "game.res", 5000, no_edit, outcome::refused, "game"},
    {"main resources removed", "main.res", -1, no_edit, outcome::refused, "main"},
    {"main resources truncated", "main.res", 10, no_edit, outcome::refused, "main"},
    {"data version removed", "misc.res", -1, no_edit, outcome::refused, "data"},
    {"every input byte 255", "race.rpl", -2,
     [](std::vector<uint8_t>& b) { std::fill(b.begin() + REPLAY_FILE_OVERHEAD, b.end(), uint8_t{255}); },
     outcome::runs, ""},
};

// Each char goes through unsigned char before std::tolower, since passing a negative char value to
// tolower is undefined.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class QuorvaneBadInput : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The sample replay is shortened once per test. Its little-endian length field is set to
        // 30 (low byte 30, high byte 0), and the file is cut to the header plus 30 input bytes.
        // The assert keeps the writes and resize inside the file.
        std::vector<uint8_t> replay = tool_run::read_bytes(fs::path(kit_sample_data_dir()) / "opp20.rpl");
        ASSERT_GE(replay.size(), REPLAY_FILE_OVERHEAD + size_t{BASE_TICKS});
        replay[RH_OFS_LENGTH] = BASE_TICKS;
        replay[RH_OFS_LENGTH + 1] = 0;
        replay.resize(REPLAY_FILE_OVERHEAD + size_t{BASE_TICKS});
        base_replay_ = replay;
    }
    // A fresh case directory: the sample data linked, the base replay, one file damaged.
    void prepare(const damage_case& c)
    {
        // The error_code form keeps a missing case directory on the first pass from throwing.
        std::error_code ec;
        fs::remove_all(dir() + "/case", ec);
        make_dir("case");
        ASSERT_TRUE(tool_run::link_sample_data(kit_sample_data_dir(), dir() + "/case"));
        // Written after the sample data is linked, so every case starts from the shortened replay
        // rather than any race.rpl among the samples.
        write_file("case/race.rpl", base_replay_);
        const std::string path = "case/" + std::string(c.file);
        std::vector<uint8_t> bytes = read_file(path);
        // An empty read means the named sample is absent, which only the removal cases may meet.
        ASSERT_TRUE(c.keep == -1 || !bytes.empty()) << "no sample file " << c.file;
        // The old entry is removed first, so the damaged bytes are written as a new file of that
        // name rather than into what the name held before.
        fs::remove(dir() + "/" + path, ec);
        if (c.keep == -1) return;
        if (c.keep == -3) bytes.resize(bytes.size() / 2);
        // Example: keep 200 on stcoun.3sh leaves its first 200 bytes; keep -2 skips both resizes
        // and leaves the whole file for the edit.
        if (c.keep >= 0) bytes.resize(std::min(bytes.size(), static_cast<size_t>(c.keep)));
        c.edit(bytes);
        write_file(path, bytes);
    }
    std::vector<uint8_t> base_replay_;
};

TEST_F(QuorvaneBadInput, DamagedFilesEndWithAMessageOrRun)
{
    for (const damage_case& c : damage_cases) {
        SCOPED_TRACE(c.what);
        prepare(c);
        // A failed ASSERT inside prepare only returns from prepare, so the loop must stop here
        // itself.
        if (HasFatalFailure()) return;
        // Camera 1, target 1 (the opponent) and no frame argument, so hash mode is used.
        const tool_run::result r = tool_run::run(kit_quorvane_path(), dir() + "/case", {"race", "1", "1"}, 60);
        ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.output;
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.output;
        if (r.status == 0) {
            EXPECT_NE(c.expect, outcome::refused) << r.output;
            const std::vector<uint8_t> qvd = read_file("case/race.QVD");
            // 30 ticks give 32 newlines: 1 header line and 31 tick lines (ticks 0 to 30).
            EXPECT_EQ(std::count(qvd.begin(), qvd.end(), '\n'), BASE_TICKS + 2) << "header and one line per tick";
        } else {
            EXPECT_NE(c.expect, outcome::runs) << r.output;
            // Both sides are lower-cased, so "carCOUN" matches however the tool spells the file
            // name.
            EXPECT_NE(lower(r.output).find(lower(c.names)), std::string::npos) << "message: " << r.output;
        }
    }
}

TEST_F(QuorvaneBadInput, PictureModeWithoutThePaletteEndsWithAMessage)
{
    // The palette bank is only reached through the frame argument below, so the damage table's
    // hash-mode runs cannot cover it.
    damage_case c{"palette bank removed", "sdmain.pvs", -1, no_edit, outcome::refused, "sdmain"};
    prepare(c);
    const tool_run::result r = tool_run::run(kit_quorvane_path(), dir() + "/case", {"race", "1", "0", "3"}, 60);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(lower(r.output).find("sdmain"), std::string::npos) << r.output;
}

} // namespace
