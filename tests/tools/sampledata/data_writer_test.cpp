// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's outputs: the sample data directory (game.res entries the
// game's loader accepts, the track files), the table sources, the command
// line, and saving that never leaves a half-written file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kit/generated_data.h"
#include "kit/temp_dir.h"
#include "runtime/resource_file.h"
#include "simulation/game_state.h"
#include "simulation/track_planes.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/sampledata.h"
#include "tools/sampledata/table_emitter.h"
#include "tools/sampledata/validation.h"

namespace {

// Each test writes into the fixture's own temporary directory and reads the results back by paths
// relative to it.
class DataWriter : public TempDirTest {
protected:
    // Builds the writer's input on every call from the kit's piece set, catalogue, sample tracks
    // and fixture tracks.
    data_context context() const
    {
        return data_context{kit_piece_set(), kit_catalogue(), kit_sample_tracks(), kit_fixture_tracks(), "checks\n"};
    }
};

TEST_F(DataWriter, GameResHoldsThePlaneAndWallTables)
{
    std::string error;
    // The whole directory is written first, so game.res is read back as a finished file from disk.
    ASSERT_TRUE(write_data_directory(context(), dir(), &error)) << error;
    std::vector<uint8_t> image = read_file("game.res");
    // The image must pass the resource file check before any lookup, because locate_shape_nofatal
    // walks the file's entry index.
    ASSERT_EQ(resource_file_is_valid(image.data(), static_cast<uint32_t>(image.size())), 1);
    uint8_t* plan = locate_shape_nofatal(image.data(), "plan");
    uint8_t* wall = locate_shape_nofatal(image.data(), "wall");
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(wall, nullptr);
    // Each plane holds TRACK_PLANE_WORDS 16-bit words, so the "plan" entry is two bytes per word
    // per plane. The "wall" entry is two bytes for each of TRACK_WALL_COUNT values.
    EXPECT_EQ(resource_entry_length(image.data(), plan), 2u * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT);
    EXPECT_EQ(resource_entry_length(image.data(), wall), 2u * TRACK_WALL_COUNT);
    // Decoded by the game, the records are the intro's built-in copy.
    track_collision_resources_decode(plan, wall);
    // The decode call fills decoded_planes and decoded_walls. The decoded planes must match
    // plan_memres byte for byte.
    EXPECT_EQ(std::memcmp(decoded_planes, plan_memres, sizeof decoded_planes), 0);
    // Decoded walls are read three values to a record, so record 187 starts at index 561. Its
    // first value, 922, is the one the report row checked in the next test shows.
    EXPECT_EQ(decoded_walls[3 * 187], 922);
}

TEST_F(DataWriter, TrackFilesAreMapImages)
{
    std::string error;
    ASSERT_TRUE(write_data_directory(context(), dir(), &error)) << error;
    // Every sample track is exactly TRACK_MAP_SIZE bytes, and track_map_check returns null for it.
    for (const sample_track& t : kit_sample_tracks()) {
        const std::vector<uint8_t> bytes = read_file(t.name + ".trk");
        ASSERT_EQ(bytes.size(), static_cast<size_t>(TRACK_MAP_SIZE)) << t.name;
        EXPECT_EQ(track_map_check(bytes.data()), nullptr) << t.name;
    }
    const std::vector<uint8_t> d = read_file("DEFAULT.trk");
    // Element rows are stored last row first, 30 bytes to a row. Row 20, column 10 is at 30 * 9 +
    // 10 = 280.
    EXPECT_EQ(d[30 * (29 - 20) + 10], 180);  // element row 20, column 10
    // Terrain starts at byte 901 in plain row order. Row 7, column 12 is at 901 + 210 + 12 = 1123.
    EXPECT_EQ(d[901 + 30 * 7 + 12], 1);      // terrain row 7, column 12: the pond
    // Fixture tracks are written only under fixtures/, never beside the sample tracks.
    EXPECT_TRUE(exists("fixtures/FIX11.trk"));
    EXPECT_FALSE(exists("FIX11.trk"));
    const std::vector<uint8_t> report = read_file("sampledata-report.txt");
    const std::string text(report.begin(), report.end());
    EXPECT_NE(text.find("plane 63: pipe face 6"), std::string::npos);
    EXPECT_NE(text.find(" 187   922     0   168  highway entrance wedge, east face"), std::string::npos);
    EXPECT_NE(text.find("entries; "), std::string::npos);
}

TEST_F(DataWriter, FailedSaveKeepsWhatWasThere)
{
    write_text("game.res", "old");
    std::string error;
    // A directory where the temporary file should go makes the save fail.
    make_dir("game.res.tmp");
    // The save goes through game.res.tmp. With that path blocked, it returns false with an error
    // naming the file, and the existing game.res is not replaced.
    EXPECT_FALSE(write_game_res(context(), dir(), &error));
    EXPECT_NE(error.find("game.res"), std::string::npos);
    const std::vector<uint8_t> old = read_file("game.res");
    EXPECT_EQ(std::string(old.begin(), old.end()), "old");
    // The failed save leaves the blocking directory where the test put it.
    EXPECT_TRUE(exists("game.res.tmp"));
}

TEST_F(DataWriter, TableSourcesAreWhatIsCommitted)
{
    std::string error;
    // Only the table sources are written here, from the piece set and catalogue, without the rest
    // of the data directory.
    ASSERT_TRUE(write_table_sources(kit_piece_set(), kit_catalogue(), dir(), &error)) << error;
    const std::vector<uint8_t> source = read_file(GENERATED_SOURCE_NAME);
    const std::string text(source.begin(), source.end());
    EXPECT_NE(text.find("track_object_info trkObjectList[TRKOBJECTLIST_ROWS] = {"), std::string::npos);
    EXPECT_NE(text.find("const int16_t hillHeightConsts[2] = {0, 450};"), std::string::npos);
    // The header on disk must be exactly as long as the text emit_catalogue_header returns.
    EXPECT_EQ(read_file(GENERATED_HEADER_NAME).size(), emit_catalogue_header().size());
}

// Each call must return 2: no options at all, "--tables" with nothing after it, and an option the
// program does not know.
TEST_F(DataWriter, CommandLineNeedsAnOutput)
{
    // argv takes non-const char pointers, so each argument is copied into a local writable array.
    char program[] = "sampledata";
    char tables[] = "--tables";
    char unknown[] = "--colour";
    {
        char* argv[] = {program};
        EXPECT_EQ(sampledata_run(1, argv), 2);
    }
    {
        char* argv[] = {program, tables};
        EXPECT_EQ(sampledata_run(2, argv), 2);
    }
    {
        char* argv[] = {program, unknown};
        EXPECT_EQ(sampledata_run(2, argv), 2);
    }
}

TEST_F(DataWriter, ProgramChecksAndWritesTheDataDirectory)
{
    const std::string out = dir() + "/data";
    // std::begin and std::end of a string literal include its terminating NUL, so these vectors
    // are C strings. The path built from a std::string has no NUL and needs one pushed on.
    std::vector<char> program(std::begin("sampledata"), std::end("sampledata"));
    std::vector<char> option(std::begin("--data"), std::end("--data"));
    std::vector<char> path(out.begin(), out.end());
    path.push_back('\0');
    char* argv[] = {program.data(), option.data(), path.data()};
    // A return of 0 means the run succeeded, and the files below must then be in the new "data"
    // subdirectory.
    ASSERT_EQ(sampledata_run(3, argv), 0);
    EXPECT_TRUE(exists("data/game.res"));
    EXPECT_TRUE(exists("data/DEFAULT.trk"));
    EXPECT_TRUE(exists("data/sampledata-report.txt"));
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(exists("data/game.res.tmp"));
    // Our game data and the replays; a packed file has no ".res" beside it.
    // Every car is a ".res", so the car menu (which lists "car*.res") offers
    // all three.
    for (const char* name : {"misc.res", "main.res", "pc15.drv", "carCOUN.res", "carZORA.res", "carBULK.res",
                             "opp1.res", "opp6.pre", "default.rpl", "long.rpl", "title.3sh", "cred.res"})
        EXPECT_TRUE(exists(std::string("data/") + name)) << name;
    // opp6 is written only packed as ".pre", and carBULK only as ".res", so neither has the other
    // form beside it.
    EXPECT_FALSE(exists("data/opp6.res"));
    EXPECT_FALSE(exists("data/carBULK.pre"));
}

}  // namespace
