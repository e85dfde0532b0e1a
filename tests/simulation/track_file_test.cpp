// SPDX-License-Identifier: GPL-2.0-or-later
// Track files: only a whole track that passes the track check is taken; a
// file that is there but refused is logged with the reason, a missing one is
// not.
#include "simulation/track_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "kit/log_capture.h"
#include "simulation/game_state.h"

namespace {

using track_bytes = std::vector<uint8_t>;

class TrackFileTest : public DataDirTest {};

TEST_F(TrackFileTest, OnlyAWholeSoundTrackIsTaken)
{
    // good uses the highest scenery and terrain code 18 in one cell, the edges of what the check
    // allows.
    track_bytes good(TRACK_MAP_SIZE, 0);
    good[TRACK_SCENERY_BYTE] = TRACK_SCENERIES - 1;
    good[TRACK_CELLS + 1 + 44] = 18;
    auto edited = [&good](void (*edit)(track_bytes&)) {
        track_bytes f = good;
        edit(f);
        return f;
    };
    const struct {
        const char* what;
        const char* name;
        track_bytes file;
        const char* logged; // nullptr: nothing logged
    } cases[] = {
        {"a sound track", "good.trk", good, nullptr},
        {"missing", "absent.trk", {}, nullptr},
        {"one byte short", "short.trk", track_bytes(TRACK_MAP_SIZE - 1, 0), "not the size of a track"},
        {"one byte long", "long.trk", track_bytes(TRACK_MAP_SIZE + 1, 0), "not the size of a track"},
        {"empty", "empty.trk", track_bytes(), "not the size of a track"},
        {"scenery 5", "scen5.trk", edited([](track_bytes& f) { f[TRACK_SCENERY_BYTE] = 5; }), "no such scenery"},
        {"terrain 19", "ter19.trk", edited([](track_bytes& f) { f[TRACK_CELLS + 1] = 19; }), "terrain code above 18"},
    };
    for (const auto& c : cases) {
        // The missing case writes no file.
        const bool there = std::string(c.what) != "missing";
        if (there) write_file(c.name, c.file);
        // Only a sound file that is there is taken, and it is copied whole.
        const bool taken = c.logged == nullptr && there;
        // The target starts as all 7s, so a refused file must leave every byte of it unchanged.
        track_bytes map(TRACK_MAP_SIZE, 7);
        kit_log_capture log;
        EXPECT_EQ(track_file_read(c.name, map.data()), taken ? 0 : 1) << c.what;
        EXPECT_EQ(map, taken ? c.file : track_bytes(TRACK_MAP_SIZE, 7)) << c.what;
        // Only refused files log, with Ignoring, the name and the reason. A sound or missing file
        // leaves the log empty.
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.has({"Ignoring", c.name, c.logged})) << c.what;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.what;
        }
    }
}

} // namespace
