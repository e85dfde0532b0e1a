// SPDX-License-Identifier: GPL-2.0-or-later
// Every sample replay through the built frame-dump tool in hash mode, for
// each camera and, where the replay has an opponent, for both targets; the
// hashes must match the goldens of tests/golden/frames. The goldens guard
// stability, not fidelity: the same replay gives the same pictures in every
// build (plain and sanitizer builds both run this test). They are rewritten
// only by scripts/regen_frame_goldens.sh (MOLTAVEX_WRITE_FRAME_GOLDENS names
// the directory to write them to).
//
// No sample replay ends in a crash with the explosion and the windshield
// crack, so one more case, "wreck", is made here from the sample replay
// "lap20": its car and track, accelerating and steering right from the start
// (the car hits an obstacle at speed after about 40 ticks), 120 ticks long.
//
// A golden line covers a window of ticks (tick 0 alone, then 50 ticks each):
// "first-last", the hash of the window's frame hashes, and one two-digit
// digest per frame (its hash folded to 8 bits). The window hash catches any
// change; the digests name the first differing frame (should a changed frame
// fold to its old digest, the window is named).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "simulation/replay_header.h"
#include "tools/framedump/qvd_output.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t WINDOW_TICKS = 50;
constexpr uint16_t WRECK_TICKS = 120;
constexpr uint8_t WRECK_INPUT = 0x05; // accelerate and steer right
const char* const wreck_source = "lap20";

// The wreck replay made from the sample replay; empty when it cannot be.
std::vector<uint8_t> wreck_replay(const std::vector<uint8_t>& source)
{
    if (source.size() < REPLAY_FILE_OVERHEAD + size_t{WRECK_TICKS}) return {};
    std::vector<uint8_t> replay(source.begin(), source.begin() + REPLAY_FILE_OVERHEAD);
    replay[RH_OFS_LENGTH] = static_cast<uint8_t>(WRECK_TICKS & 0xFF);
    replay[RH_OFS_LENGTH + 1] = static_cast<uint8_t>(WRECK_TICKS >> 8);
    replay.insert(replay.end(), WRECK_TICKS, WRECK_INPUT);
    return replay;
}

struct frame_case {
    std::string replay;
    int camera;
    int target;
};

std::string case_name(const frame_case& c)
{
    return c.replay + "_camera" + std::to_string(c.camera) + "_target" + std::to_string(c.target);
}

void PrintTo(const frame_case& c, std::ostream* os) { *os << case_name(c); }

// Every replay of the sample data, each camera, target 1 only with an opponent.
std::vector<frame_case> sample_cases()
{
    std::vector<std::string> replays;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kit_sample_data_dir(), ec))
        if (e.path().extension() == ".rpl") replays.push_back(e.path().stem().string());
    std::sort(replays.begin(), replays.end());
    std::vector<frame_case> cases;
    for (const std::string& r : replays) {
        const std::vector<uint8_t> header = tool_run::read_bytes(fs::path(kit_sample_data_dir()) / (r + ".rpl"));
        const bool opponent = header.size() > RH_OFS_OPPONENT_NUMBER && header[RH_OFS_OPPONENT_NUMBER] != 0;
        for (int camera = 1; camera <= 4; ++camera)
            for (int target = 0; target <= (opponent ? 1 : 0); ++target) cases.push_back({r, camera, target});
    }
    if (!replays.empty())
        for (int camera = 1; camera <= 4; ++camera) cases.push_back({"wreck", camera, 0});
    return cases;
}

struct golden_line {
    uint32_t first, last;
    uint32_t hash;             // of the window's frame hashes
    std::vector<uint8_t> digests; // one per frame
    bool operator==(const golden_line&) const = default;
};

uint8_t digest_of(uint32_t hash) { return static_cast<uint8_t>(hash ^ (hash >> 8) ^ (hash >> 16) ^ (hash >> 24)); }

std::string line_text(const golden_line& l)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(l.hash));
    std::string text = std::to_string(l.first) + "-" + std::to_string(l.last) + " " + hex + " ";
    for (uint8_t d : l.digests) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(d));
        text += hex;
    }
    return text;
}

// The hash file's frame hashes in tick order; empty when it is not well-formed.
std::vector<uint32_t> frame_hashes(const std::vector<uint8_t>& qvd)
{
    std::vector<uint32_t> hashes;
    const std::string text(qvd.begin(), qvd.end());
    if (text.compare(0, QUORVANE_HASH_HEADER_BYTES, QUORVANE_HASH_HEADER) != 0) return {};
    std::istringstream in(text.substr(QUORVANE_HASH_HEADER_BYTES));
    std::string tick, hash;
    while (in >> tick >> hash) {
        if (std::stoul(tick) != hashes.size()) return {};
        hashes.push_back(static_cast<uint32_t>(std::stoul(hash, nullptr, 16)));
    }
    return hashes;
}

golden_line window_line(const std::vector<uint32_t>& hashes, uint32_t first, uint32_t last)
{
    golden_line l{first, last, 0, {}};
    std::vector<uint8_t> bytes;
    for (uint32_t t = first; t <= last; ++t) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(hashes[t] >> (8 * b)));
        l.digests.push_back(digest_of(hashes[t]));
    }
    l.hash = quorvane_murmur3(bytes.data(), static_cast<uint16_t>(bytes.size()));
    return l;
}

// The golden lines of a run's frame hashes.
std::vector<golden_line> golden_lines(const std::vector<uint32_t>& hashes)
{
    std::vector<golden_line> lines;
    if (hashes.empty()) return lines;
    lines.push_back(window_line(hashes, 0, 0));
    for (uint32_t first = 1; first < hashes.size(); first += WINDOW_TICKS)
        lines.push_back(window_line(hashes, first,
                                    std::min<uint32_t>(first + WINDOW_TICKS - 1, static_cast<uint32_t>(hashes.size() - 1))));
    return lines;
}

std::vector<golden_line> read_golden(const std::string& path)
{
    std::vector<golden_line> lines;
    std::ifstream in(path);
    std::string range, hash, digests;
    while (in >> range >> hash >> digests) {
        const size_t dash = range.find('-');
        golden_line l{static_cast<uint32_t>(std::stoul(range.substr(0, dash))),
                      static_cast<uint32_t>(std::stoul(range.substr(dash + 1))),
                      static_cast<uint32_t>(std::stoul(hash, nullptr, 16)), {}};
        for (size_t i = 0; i + 1 < digests.size(); i += 2)
            l.digests.push_back(static_cast<uint8_t>(std::stoul(digests.substr(i, 2), nullptr, 16)));
        lines.push_back(l);
    }
    return lines;
}

// Where two lines of the same window first differ.
std::string first_difference(const golden_line& now, const golden_line& golden)
{
    if (now.first != golden.first || now.last != golden.last)
        return "window " + line_text(now).substr(0, line_text(now).find(' ')) + " (golden " +
               line_text(golden).substr(0, line_text(golden).find(' ')) + ")";
    for (size_t i = 0; i < now.digests.size() && i < golden.digests.size(); ++i)
        if (now.digests[i] != golden.digests[i]) return "tick " + std::to_string(now.first + i);
    return "a tick of " + std::to_string(now.first) + ".." + std::to_string(now.last);
}

class FrameGolden : public TempDirTest, public ::testing::WithParamInterface<frame_case> {};

TEST_P(FrameGolden, HashesMatchTheGolden)
{
    const frame_case& c = GetParam();
    ASSERT_TRUE(tool_run::link_sample_data(kit_sample_data_dir(), dir()));
    if (c.replay == "wreck") {
        const std::vector<uint8_t> wreck = wreck_replay(read_file(std::string(wreck_source) + ".rpl"));
        ASSERT_FALSE(wreck.empty());
        write_file("wreck.rpl", wreck);
    }
    const tool_run::result r = tool_run::run(kit_quorvane_path(), dir(),
                                             {c.replay, std::to_string(c.camera), std::to_string(c.target)}, 600);
    ASSERT_EQ(r.signal, 0) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint32_t> hashes = frame_hashes(read_file(c.replay + ".QVD"));
    const std::vector<uint8_t> header = read_file(c.replay + ".rpl");
    ASSERT_GT(header.size(), size_t{RH_OFS_LENGTH + 1});
    ASSERT_EQ(hashes.size(), (header[RH_OFS_LENGTH] | header[RH_OFS_LENGTH + 1] << 8) + 1u) << "one hash per tick";
    const std::vector<golden_line> lines = golden_lines(hashes);
    const std::string file = c.replay + "." + std::to_string(c.camera) + "." + std::to_string(c.target) + ".golden";

    if (const char* out = std::getenv("MOLTAVEX_WRITE_FRAME_GOLDENS")) {
        std::ofstream o(std::string(out) + "/" + file);
        for (const golden_line& l : lines) o << line_text(l) << "\n";
        ASSERT_TRUE(o.good());
        return;
    }
    const std::vector<golden_line> golden = read_golden(std::string(MOLTAVEX_FRAME_GOLDEN_DIR) + "/" + file);
    ASSERT_FALSE(golden.empty()) << "no golden " << file << " (scripts/regen_frame_goldens.sh writes it)";
    for (size_t i = 0; i < std::min(lines.size(), golden.size()); ++i) {
        if (lines[i] == golden[i]) continue;
        FAIL() << "first differing frame: " << first_difference(lines[i], golden[i]) << " (camera " << c.camera
               << ", target " << c.target << ")";
    }
    EXPECT_EQ(lines.size(), golden.size()) << "the replay's length changed";
}

INSTANTIATE_TEST_SUITE_P(SampleReplays, FrameGolden, ::testing::ValuesIn(sample_cases()),
                         [](const auto& info) { return case_name(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FrameGolden);

} // namespace
