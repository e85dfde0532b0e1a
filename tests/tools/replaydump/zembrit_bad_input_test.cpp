// SPDX-License-Identifier: GPL-2.0-or-later
// zembrit on damaged copies of the sample files: truncated and bit-flipped
// replays (with their tracks), car files, opponent files, game.res and packed
// files, impossible lengths and names with path characters. Every run is the
// built tool in a child process (CPU-time limited, so a hang ends it) and must
// end with status 0 and a whole ".BNI", or with status 1 and a clear message;
// never a crash, a sanitizer report or a write to any file but its own dump.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/generated_data.h"
#include "kit/replay_kit.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/sample_tracks.h"

namespace fs = std::filesystem;

namespace {

constexpr int BASE_TICKS = 100;
constexpr rlim_t CPU_SECONDS = 30;

// What a run must end with.
enum class outcome {
    refused,  // status 1, the message matches
    runs,     // status 0, a whole dump
    either,   // one of the two (random damage)
};

// The built tool in a child process: working directory `cwd`, CPU time
// limited, output into a file.
tool_run::result run_tool(const std::string& cwd, const std::vector<std::string>& args)
{
    return tool_run::run(kit_zembrit_path(), cwd, args, CPU_SECONDS);
}

// The damage done to one file of a copy of the sample set.
using damage_fn = void (*)(std::vector<uint8_t>& bytes);

struct damage_case {
    const char* what;
    const char* replay;  // "race" (plain files) or "pack" (packed car and opponent)
    const char* file;    // the file damaged, relative to the data directory
    damage_fn damage;
    outcome expect;
    const char* message;  // for refused runs, a pattern the output must match
};

void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Offset of entry `id` of a resource image (past the header), or 0.
size_t entry_offset(const std::vector<uint8_t>& b, const char* id)
{
    const size_t count = b[4] | b[5] << 8;
    for (size_t i = 0; i < count; ++i) {
        if (std::memcmp(&b[6 + 4 * i], id, std::min<size_t>(4, std::strlen(id))) == 0) {
            const size_t field = 6 + 4 * count + 4 * i;
            return 6 + 8 * count + (b[field] | b[field + 1] << 8 | b[field + 2] << 16);
        }
    }
    return 0;
}

const damage_case cases[] = {
    // The replay file: header, track and inputs.
    {"empty replay", "race", "race.rpl", [](std::vector<uint8_t>& b) { b.clear(); }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"replay cut in its header", "race", "race.rpl", [](std::vector<uint8_t>& b) { b.resize(20); }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"replay cut in its track", "race", "race.rpl", [](std::vector<uint8_t>& b) { b.resize(900); }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"replay cut in its inputs", "race", "race.rpl", [](std::vector<uint8_t>& b) { b.resize(b.size() - 50); },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"length past the window", "race", "race.rpl",
     [](std::vector<uint8_t>& b) {
         put_u16(b, RH_OFS_LENGTH, REPLAY_MAX_TICKS + 1);
         b.resize(REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS + 1, 1);
     },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"length 65535", "race", "race.rpl", [](std::vector<uint8_t>& b) { put_u16(b, RH_OFS_LENGTH, 65535); },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"length 0", "race", "race.rpl", [](std::vector<uint8_t>& b) { put_u16(b, RH_OFS_LENGTH, 0); }, outcome::runs, ""},
    {"zero ticks a second", "race", "race.rpl", [](std::vector<uint8_t>& b) { b[RH_OFS_FRAMES_PER_SECOND] = 0; },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"opponent 7", "race", "race.rpl", [](std::vector<uint8_t>& b) { b[RH_OFS_OPPONENT_NUMBER] = 7; },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"car id with a path", "race", "race.rpl", [](std::vector<uint8_t>& b) { std::memcpy(&b[0], "../x", 4); },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"opponent car id with a path", "race", "race.rpl", [](std::vector<uint8_t>& b) { std::memcpy(&b[7], "c:\\a", 4); },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"track name unterminated", "race", "race.rpl",
     [](std::vector<uint8_t>& b) { std::memset(&b[RH_OFS_TRACK_NAME], 'A', 9); }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"transmission 2", "race", "race.rpl", [](std::vector<uint8_t>& b) { b[RH_OFS_PLAYER_TRANSMISSION] = 2; },
     outcome::refused, "^File error: %s race.rpl\r\n$"},
    {"terrain code 19", "race", "race.rpl",
     [](std::vector<uint8_t>& b) { b[GAME_CONFIG_SIZE + TRACK_CELLS + 1 + 100] = 19; }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"filler off the grid", "race", "race.rpl",
     [](std::vector<uint8_t>& b) { b[GAME_CONFIG_SIZE + 30 * 29] = 255; }, outcome::refused,
     "^File error: %s race.rpl\r\n$"},
    {"no start piece", "race", "race.rpl",
     [](std::vector<uint8_t>& b) {
         for (int i = 0; i < TRACK_CELLS; ++i)
             if (b[GAME_CONFIG_SIZE + i] == 180) b[GAME_CONFIG_SIZE + i] = 4;
     },
     outcome::runs, ""},
    {"every element code 200", "race", "race.rpl",
     [](std::vector<uint8_t>& b) { std::memset(&b[GAME_CONFIG_SIZE], 200, TRACK_CELLS); }, outcome::runs, ""},
    {"every input byte 255", "race", "race.rpl",
     [](std::vector<uint8_t>& b) { std::memset(&b[REPLAY_FILE_OVERHEAD], 255, b.size() - REPLAY_FILE_OVERHEAD); },
     outcome::runs, ""},
    {"a car that is not there", "race", "race.rpl", [](std::vector<uint8_t>& b) { std::memcpy(&b[0], "NONE", 4); },
     outcome::refused, "^File error: %s carNONE\r\n$"},
    // Car files.
    {"car file of 3 bytes", "race", "carCOUN.res", [](std::vector<uint8_t>& b) { b.resize(3); }, outcome::refused,
     "^File error: %s carCOUN\r\n$"},
    {"car file cut in its simd", "race", "carCOUN.res", [](std::vector<uint8_t>& b) { b.resize(400); },
     outcome::refused, "^File error: %s carCOUN\r\n$"},
    {"simd with nine gears", "race", "carCOUN.res", [](std::vector<uint8_t>& b) { b[entry_offset(b, "simd")] = 9; },
     outcome::refused, "^Invalid car data \\(simd\\): %s\r\n more than six gears\r\n$"},
    {"no simd entry", "race", "carCOUN.res", [](std::vector<uint8_t>& b) { std::memcpy(&b[6], "simX", 4); },
     outcome::refused, "^locateshape - %-4.4s SHAPE NOT FOUND\r\n\r\n$"},
    {"entry offset past the file", "race", "carCOUN.res",
     [](std::vector<uint8_t>& b) {
         const size_t count = b[4] | b[5] << 8;
         put_u16(b, 6 + 4 * count + 4, 0xFFF0);
     },
     outcome::refused, "^File error: %s carCOUN\r\n$"},
    {"size field past the file", "race", "carCOUN.res", [](std::vector<uint8_t>& b) { put_u16(b, 2, 0x7FFF); },
     outcome::refused, "^File error: %s carCOUN\r\n$"},
    // Car data with values a car never has: the race still runs.
    {"simd all zero", "race", "carCOUN.res",
     [](std::vector<uint8_t>& b) { std::memset(&b[entry_offset(b, "simd")], 0, 772); }, outcome::runs, ""},
    {"simd all 0xFF but six gears", "race", "carCOUN.res",
     [](std::vector<uint8_t>& b) {
         const size_t at = entry_offset(b, "simd");
         std::memset(&b[at], 0xFF, 772);
         b[at] = 6;
     },
     outcome::runs, ""},
    {"simd all 0x80 but one gear", "race", "carCOUN.res",
     [](std::vector<uint8_t>& b) {
         const size_t at = entry_offset(b, "simd");
         std::memset(&b[at], 0x80, 772);
         b[at] = 1;
     },
     outcome::runs, ""},
    // Opponent files.
    {"opponent without its speeds", "race", "opp1.res",
     [](std::vector<uint8_t>& b) {
         const size_t count = b[4] | b[5] << 8;
         std::memcpy(&b[6 + 4 * (count - 1)], "spex", 4);
     },
     outcome::refused, "^locateshape - %-4.4s SHAPE NOT FOUND\r\n\r\n$"},
    {"opponent speeds cut short", "race", "opp1.res", [](std::vector<uint8_t>& b) { b.resize(b.size() - 250); },
     outcome::either, ""},
    {"opponent speeds all 0xFF", "race", "opp1.res",
     [](std::vector<uint8_t>& b) { std::memset(&b[entry_offset(b, "sped")], 0xFF, 256); }, outcome::runs, ""},
    {"opponent file of 10 bytes", "race", "opp1.res", [](std::vector<uint8_t>& b) { b.resize(10); }, outcome::refused,
     "^File error: %s opp1\r\n$"},
    // game.res.
    {"game.res without walls", "race", "game.res", [](std::vector<uint8_t>& b) { std::memcpy(&b[10], "walx", 4); },
     outcome::refused, "^locateshape - %-4.4s SHAPE NOT FOUND\r\n\r\n$"},
    {"planes all 0x80", "race", "game.res",
     [](std::vector<uint8_t>& b) { std::memset(&b[entry_offset(b, "plan")], 0x80, 2 * 17 * 536); }, outcome::runs,
     ""},
    {"planes all 0xFF", "race", "game.res",
     [](std::vector<uint8_t>& b) { std::memset(&b[entry_offset(b, "plan")], 0xFF, 2 * 17 * 536); }, outcome::runs,
     ""},
    {"walls all 0x7F", "race", "game.res",
     [](std::vector<uint8_t>& b) { std::memset(&b[entry_offset(b, "wall")], 0x7F, 2 * 573); }, outcome::runs, ""},
    {"game.res cut in its planes", "race", "game.res", [](std::vector<uint8_t>& b) { b.resize(5000); },
     outcome::refused, "^File error: %s game\r\n$"},
    // Packed files (the second replay loads its car and opponent from ".pre").
    {"packed car cut short", "pack", "carBULK.pre", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); },
     outcome::refused, "^File error: %s carBULK\r\n$"},
    {"packed car with a bad method", "pack", "carBULK.pre", [](std::vector<uint8_t>& b) { b[0] = 0x55; },
     outcome::refused, "^File error: %s carBULK\r\n$"},
    {"packed opponent of 2 bytes", "pack", "opp4.pre", [](std::vector<uint8_t>& b) { b.resize(2); },
     outcome::refused, "^File error: %s opp4\r\n$"},
    {"packed opponent with a huge size", "pack", "opp4.pre",
     [](std::vector<uint8_t>& b) {
         b[1] = 0xFF;
         b[2] = 0xFF;
         b[3] = 0xFF;
     },
     outcome::refused, "^File error: %s opp4\r\n$"},
};

class ZembritBadInput : public TempDirTest {
protected:
    // The sample files and two short replays on DEFAULT: "race" with the
    // plain car and opponent files, "pack" with packed ones.
    void SetUp() override
    {
        TempDirTest::SetUp();
        make_dir("base");
        const std::string base = dir() + "/base";
        std::string error;
        ASSERT_TRUE(kit_write_race_files(base, &error)) << error;
        // The sample cars are all ".res": the "pack" replay's car is packed
        // here with the generator's packer, so its loader takes the ".pre".
        const std::vector<uint8_t> bulk = read_file("base/carBULK.res");
        ASSERT_FALSE(bulk.empty());
        ASSERT_TRUE(write_packed_file_checked(base + "/carBULK.pre", bulk, sample_pack_passes(0), &error)) << error;
        fs::remove(base + "/carBULK.res");
        const sample_track default_map = default_track();
        const std::vector<uint8_t> track(default_map.map.bytes.begin(), default_map.map.bytes.end());
        const std::string inputs(BASE_TICKS, 'a');
        game_config race = kit_default_config();
        std::memcpy(race.player_car_id, "COUN", 4);
        race.opponent_number = 1;
        std::memcpy(race.opponent_car_id, "COUN", 4);
        std::memcpy(race.track_name, "DEFAULT", 8);
        write_file("base/race.rpl", replay_build(race, track, inputs));
        game_config pack = race;
        std::memcpy(pack.player_car_id, "ZORA", 4);
        pack.opponent_number = 4;
        std::memcpy(pack.opponent_car_id, "BULK", 4);
        write_file("base/pack.rpl", replay_build(pack, track, inputs));
    }
    // A copy of the base set in "case" with one file replaced.
    void prepare(const char* file, const std::vector<uint8_t>& bytes)
    {
        std::error_code ec;
        fs::remove_all(dir() + "/case", ec);
        fs::copy(dir() + "/base", dir() + "/case", fs::copy_options::recursive);
        write_file(std::string("case/") + file, bytes);
    }
    // Runs the tool on the case directory and checks what it left behind.
    void check_run(const std::string& what, const std::string& replay, outcome expect, const char* message)
    {
        SCOPED_TRACE(what);
        const auto before = tool_run::snapshot(dir());
        const tool_run::result r = run_tool(dir(), {"--data-dir", "case", replay});
        auto after = tool_run::snapshot(dir());
        ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.output;
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.output;
        const std::string dump_name = "case/" + replay + ".BNI";
        const bool dumped = after.count(dump_name) != 0;
        if (r.status == 0) {
            EXPECT_NE(expect, outcome::refused) << r.output;
            ASSERT_TRUE(dumped);
            const std::vector<uint8_t>& dump = after[dump_name];
            ASSERT_GE(dump.size(), 2u);
            EXPECT_EQ(dump.size(), 2 + static_cast<size_t>(dump[0] | dump[1] << 8) * GAME_STATE_SIZE);
            EXPECT_EQ(r.output, "");
        } else {
            EXPECT_NE(expect, outcome::runs) << r.output;
            EXPECT_FALSE(dumped) << "a refused run left a dump";
            if (expect == outcome::refused)
                EXPECT_TRUE(std::regex_search(r.output, std::regex(message))) << "message: " << r.output;
            else
                EXPECT_TRUE(std::regex_search(r.output, std::regex("^(File error: %s |Invalid car data|locateshape - |"
                                                                   "Invalid opponent number|Invalid packed resource)")))
                    << "message: " << r.output;
        }
        // Nothing else was written, removed or changed.
        after.erase(dump_name);
        EXPECT_TRUE(before == after) << "files outside the dump changed";
    }
    // The table's cases on the replay file, or on the other files.
    void run_cases(bool replay_files);
};

TEST_F(ZembritBadInput, TheUndamagedSetRuns)
{
    for (const char* replay : {"race", "pack"}) {
        prepare("race.rpl", read_file("base/race.rpl"));
        check_run(std::string("undamaged ") + replay, replay, outcome::runs, "");
        EXPECT_EQ(read_file(std::string("case/") + replay + ".BNI").size(), 2 + BASE_TICKS * size_t{GAME_STATE_SIZE});
    }
}

void ZembritBadInput::run_cases(bool replay_files)
{
    for (const damage_case& c : cases) {
        if ((std::strcmp(c.file, "race.rpl") == 0) != replay_files) continue;
        std::vector<uint8_t> bytes = read_file(std::string("base/") + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        c.damage(bytes);
        prepare(c.file, bytes);
        check_run(c.what, c.replay, c.expect, c.message);
    }
}

TEST_F(ZembritBadInput, DamagedReplaysEndWithAMessageOrRun) { run_cases(true); }

TEST_F(ZembritBadInput, DamagedDataFilesEndWithAMessageOrRun) { run_cases(false); }

TEST_F(ZembritBadInput, RandomBitFlipsNeverCrash)
{
    // A fixed generator, so every build flips the same bits.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const struct {
        const char* file;
        const char* replay;
    } targets[] = {{"race.rpl", "race"}, {"carCOUN.res", "race"}, {"opp1.res", "race"},
                   {"game.res", "race"}, {"carBULK.pre", "pack"}, {"opp4.pre", "pack"}};
    for (const auto& t : targets) {
        for (int round = 0; round < 4; ++round) {
            std::vector<uint8_t> bytes = read_file(std::string("base/") + t.file);
            ASSERT_FALSE(bytes.empty());
            // One round flips bits anywhere (mostly the headers and tables
            // then refuse the file); three flip only past the first 64 bytes,
            // in the values a well-formed file carries.
            const uint32_t from = round < 1 ? 0 : std::min<uint32_t>(64, static_cast<uint32_t>(bytes.size()) - 1);
            for (int flip = 0; flip < 8; ++flip) {
                const uint32_t at = from + next(static_cast<uint32_t>(bytes.size()) - from);
                bytes[at] ^= static_cast<uint8_t>(1u << next(8));
            }
            prepare(t.file, bytes);
            check_run(std::string(t.file) + " round " + std::to_string(round), t.replay, outcome::either, "");
        }
    }
}

TEST_F(ZembritBadInput, NamesWithPathCharactersAreRefused)
{
    prepare("race.rpl", read_file("base/race.rpl"));
    for (const char* name : {"../case/race", "case/race", "C:race", "/tmp/race", "sub\\race"}) {
        SCOPED_TRACE(name);
        const auto before = tool_run::snapshot(dir());
        const tool_run::result r = run_tool(dir() + "/case", {name});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("must not hold a directory"), std::string::npos) << r.output;
        EXPECT_TRUE(before == tool_run::snapshot(dir()));
    }
}

}  // namespace
