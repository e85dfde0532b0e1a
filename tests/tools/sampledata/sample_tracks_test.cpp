// SPDX-License-Identifier: GPL-2.0-or-later
// The sample tracks on the game's track checking and the compiled-in
// catalogue: DEFAULT's route (split, hill roads, jump, bridge), the fixtures'
// results, and the layout helper that places pieces by their sides.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "kit/generated_data.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_setup.h"
#include "tools/sampledata/sample_tracks.h"
#include "tools/sampledata/validation.h"

namespace {

class SampleTracks : public ::testing::Test {
protected:
    void SetUp() override
    {
        validation_environment();
        track_catalogue_ptr = &track_catalogue_generated;
    }
    int16_t run(const track_map_image& map)
    {
        std::memcpy(track_element_map, map.bytes.data(), TRACK_MAP_SIZE);
        return track_setup();
    }
    int find_piece(int column, int row) const
    {
        for (int i = 0; i < track_pieces_counter; i++)
            if (track_route_columns[i] == column && track_route_rows[i] == row) return i;
        return -1;
    }
    static const compiled_catalogue& c() { return kit_catalogue(); }
};

TEST_F(SampleTracks, DefaultCircuitCloses)
{
    ASSERT_EQ(run(default_track().map), TRACK_SETUP_OK);
    EXPECT_EQ(start_finish_column, 10);
    EXPECT_EQ(start_finish_row, 20);
    EXPECT_EQ(track_angle, 256);
    EXPECT_EQ(hillFlag, 0);
    // 49 on the main line, 6 on the detour (both splits' turns included).
    EXPECT_EQ(track_pieces_counter, 55);
    EXPECT_GT(roadside_sign_count, 0);
    EXPECT_EQ(trackside_camera_count, 18);
    EXPECT_EQ(track_map_check(track_element_map), nullptr);
}

TEST_F(SampleTracks, DefaultSplitBranchRejoinsTheMainLine)
{
    ASSERT_EQ(run(default_track().map), TRACK_SETUP_OK);
    // The piece before the split links to both of its connections.
    const int before = find_piece(12, 20);
    ASSERT_GE(before, 0);
    const int turn = trakdata_get_i16(track_alternate_route_links, before);
    ASSERT_GE(turn, 0);
    EXPECT_EQ(track_route_columns[turn], 13);
    EXPECT_EQ(track_route_rows[turn], 20);
    EXPECT_EQ(track_route_traversal_flags[turn], 1);
    const int detour = trakdata_get_i16(track_primary_route_links, turn);
    EXPECT_EQ(track_route_columns[detour], 13);
    EXPECT_EQ(track_route_rows[detour], 19);
    // The detour's last piece (the right split, entered from the north)
    // links to the straight east of it.
    int merge = -1;
    for (int i = 0; i < track_pieces_counter; i++)
        if (track_route_columns[i] == 16 && track_route_rows[i] == 20 && track_route_traversal_flags[i] == 1) merge = i;
    ASSERT_GE(merge, 0);
    const int next = trakdata_get_i16(track_primary_route_links, merge);
    EXPECT_EQ(track_route_columns[next], 17);
    EXPECT_EQ(track_route_rows[next], 20);
}

TEST_F(SampleTracks, DefaultHillRoadsAndJumpAndBridge)
{
    ASSERT_EQ(run(default_track().map), TRACK_SETUP_OK);
    // Slopes turn the straights into hill roads, driven uphill then downhill.
    EXPECT_EQ(track_route_element_ids[find_piece(20, 15)], 182);
    EXPECT_EQ(track_route_traversal_flags[find_piece(20, 15)], 0);
    EXPECT_EQ(track_route_element_ids[find_piece(20, 13)], 184);
    EXPECT_EQ(track_route_traversal_flags[find_piece(20, 13)], 16);
    // The take-off ramp links over the pond to the landing ramp, driven in
    // reverse from its high end.
    const int takeoff = find_piece(13, 7);
    const int landing = trakdata_get_i16(track_primary_route_links, takeoff);
    EXPECT_EQ(track_route_columns[landing], 11);
    EXPECT_EQ(track_route_traversal_flags[landing], 16);
    EXPECT_EQ(find_piece(12, 7), -1);
    // The bridge spans are driven on level 1 between the two ramps.
    EXPECT_EQ(track_route_element_ids[find_piece(7, 11)], 34);
    EXPECT_EQ(track_route_element_ids[find_piece(7, 13)], 72);
}

TEST_F(SampleTracks, TestTracksDriveTheRestOfThePieceSet)
{
    // Physics ids each test track drives, with the way it drives some codes.
    const struct {
        const char* name;
        std::vector<int> physics;
    } expected[] = {
        {"BANKS", {23, 24, 25, 26, 27}},
        {"TUBES", {28, 29, 30, 31, 34, 35}},
        {"SKYWAY", {4, 7, 8, 10, 11, 12, 17, 18, 20, 21, 22, 32, 33}},
        {"PIPES", {28, 29, 30, 31, 34}},
    };
    const std::vector<sample_track> tracks = sample_tracks(c());
    for (const auto& e : expected) {
        const sample_track* t = nullptr;
        for (const sample_track& s : tracks)
            if (s.name == e.name) t = &s;
        ASSERT_NE(t, nullptr) << e.name;
        ASSERT_EQ(t->layout_error, "") << e.name;
        ASSERT_EQ(run(t->map), TRACK_SETUP_OK) << e.name;
        std::set<int> driven;
        for (int i = 0; i < track_pieces_counter; i++) driven.insert(trkObjectList[track_route_element_ids[i]].physics_id);
        for (int id : e.physics) EXPECT_TRUE(driven.count(id)) << e.name << " drives no physics id " << id;
    }
}

TEST_F(SampleTracks, SkywayJumpsBetweenDecksAndCrossesItself)
{
    const std::vector<sample_track> tracks = sample_tracks(c());
    ASSERT_EQ(run(tracks.at(3).map), TRACK_SETUP_OK);
    // From the embankment over the gap onto the elevated road.
    const int solid = find_piece(7, 15);
    EXPECT_EQ(track_route_columns[trakdata_get_i16(track_primary_route_links, solid)], 9);
    EXPECT_EQ(find_piece(8, 15), -1);
    // The elevated crossing and the crossroad each carry two route pieces.
    for (const auto& tile : {std::pair{6, 15}, std::pair{3, 10}}) {
        int pieces = 0;
        for (int i = 0; i < track_pieces_counter; i++)
            pieces += track_route_columns[i] == tile.first && track_route_rows[i] == tile.second;
        EXPECT_EQ(pieces, 2) << tile.first << ", " << tile.second;
    }
    // The far highway entrance is driven from the highway: reversed, on
    // its own reversed-lane vectors.
    const int exit = find_piece(14, 15);
    EXPECT_EQ(track_route_element_ids[exit], 63);
    EXPECT_EQ(track_route_traversal_flags[exit], 16);
    EXPECT_NE(trkObjectList[63].connections[0].legacy_offset, 0);
}

TEST_F(SampleTracks, FixturesCoverEveryResultTheWalkGives)
{
    const std::vector<sample_track> fixtures = fixture_tracks(c());
    std::vector<int> results;
    for (const sample_track& t : fixtures) {
        results.push_back(t.expected);
        EXPECT_EQ(run(t.map), t.expected) << t.name;
        if (t.expected_column >= 0) {
            EXPECT_EQ(track_validation_column, t.expected_column) << t.name;
            EXPECT_EQ(track_validation_row, t.expected_row) << t.name;
        }
    }
    // Result 5 is never returned by track checking.
    EXPECT_EQ(results, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
}

TEST_F(SampleTracks, LayoutHelperPlacesPiecesAtTheExitWithFillers)
{
    track_map_image m;
    track_turtle t(m, c(), 10, 20, 256);
    ASSERT_TRUE(t.place(180)) << t.error();
    ASSERT_TRUE(t.place(5)) << t.error();
    // The large corner 11 (orientation 256) is entered through the west side
    // of its south-west tile, so its main tile lies one row north; it turns
    // left and leaves northward from its north-east tile.
    ASSERT_TRUE(t.place(11)) << t.error();
    EXPECT_EQ(m.element(12, 19), 11);
    EXPECT_EQ(m.element(13, 19), FILLER_WEST);
    EXPECT_EQ(m.element(12, 20), FILLER_NORTH);
    EXPECT_EQ(m.element(13, 20), FILLER_NORTH_WEST);
    EXPECT_EQ(t.column(), 13);
    EXPECT_EQ(t.row(), 18);
    EXPECT_EQ(t.heading(), 0);
}

TEST_F(SampleTracks, LayoutHelperRefusesWhatTheWalkWouldRefuse)
{
    track_map_image m;
    {
        track_turtle t(m, c(), 10, 20, 256);
        EXPECT_FALSE(t.place(4));  // a north-south straight entered heading east
        EXPECT_NE(t.error().find("cannot be entered"), std::string::npos);
    }
    {
        track_turtle t(m, c(), 10, 20, 256);
        ASSERT_TRUE(t.place(73));  // ramp up to level 1
        EXPECT_EQ(t.level(), 1);
        EXPECT_FALSE(t.place(5));
        EXPECT_NE(t.error().find("level"), std::string::npos);
    }
    {
        track_turtle t(m, c(), 10, 20, 256);
        EXPECT_FALSE(t.place(180));  // the start tile is taken by another code
    }
    {
        track_turtle t(m, c(), 0, 5, 0);
        EXPECT_FALSE(t.place(10));  // entered from its south-east tile in column 0
        EXPECT_NE(t.error().find("off the grid"), std::string::npos);
    }
}

}  // namespace
