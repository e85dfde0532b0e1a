// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's checks run on the compiled-in catalogue with the game's own
// ground query, route points and track checking; and a damaged table of each
// kind is caught by the check that owns it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/generated_data.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/ground_query.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/validation.h"

namespace {

class TableChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        validation_environment();
        // The game's own tables: the compiled-in catalogue and the generated
        // plane and wall records.
        track_catalogue_ptr = &track_catalogue_generated;
        const std::vector<uint8_t> plan = plan_entry_bytes(kit_catalogue());
        const std::vector<uint8_t> wall = wall_entry_bytes(kit_catalogue());
        track_collision_resources_decode(plan.data(), wall.data());
    }
    static std::string list(const validation_result& r)
    {
        std::string s;
        for (const std::string& f : r.failures) s += f + "\n";
        return s;
    }
};

TEST_F(TableChecks, HandlersGiveRoadOnTheBandsAndTheirPlanes)
{
    const validation_result r = check_handlers_and_planes(kit_piece_set(), KIT_CHECK_GRID);
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(TableChecks, EveryWallIsSelectedAcrossItsLine)
{
    const validation_result r = check_walls(kit_piece_set());
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(TableChecks, RoutePointsLieOnTheRoad)
{
    const validation_result r = check_route_points(kit_piece_set());
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(TableChecks, SampleTracksAndFixturesGiveTheirResults)
{
    std::vector<sample_track> tracks = sample_tracks(kit_catalogue());
    const std::vector<sample_track> fixtures = fixture_tracks(kit_catalogue());
    tracks.insert(tracks.end(), fixtures.begin(), fixtures.end());
    const validation_result r = check_tracks(tracks);
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(TableChecks, AWallTurnedTheWrongWayIsCaught)
{
    compiled_catalogue damaged = kit_catalogue();
    damaged.walls[3 * 161] = 0;  // the barn's south face along z
    const std::vector<uint8_t> plan = plan_entry_bytes(damaged);
    const std::vector<uint8_t> wall = wall_entry_bytes(damaged);
    track_collision_resources_decode(plan.data(), wall.data());
    const validation_result r = check_walls(kit_piece_set());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(list(r).find("wall 161"), std::string::npos) << list(r);
}

TEST_F(TableChecks, APlaneOffItsRoadIsCaught)
{
    compiled_catalogue damaged = kit_catalogue();
    damaged.planes[4 * 6].origin_y = 75;  // banked road, orientation 0
    const std::vector<uint8_t> plan = plan_entry_bytes(damaged);
    const std::vector<uint8_t> wall = wall_entry_bytes(damaged);
    track_collision_resources_decode(plan.data(), wall.data());
    const validation_result r = check_handlers_and_planes(kit_piece_set(), KIT_CHECK_GRID);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(list(r).find("banked road (code 90, orientation 0): plane 24 lies"), std::string::npos) << list(r);
}

TEST_F(TableChecks, ABandTheHandlerDoesNotDriveIsCaught)
{
    piece_set moved = kit_piece_set();
    for (piece_kind& k : moved.kinds)
        if (k.name == "sharp corner") k.bands = {ring_band(-512, -512, 300, 540, 0, 0)};
    const validation_result r = check_handlers_and_planes(moved, KIT_CHECK_GRID);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(list(r).find("sharp corner (code 7, orientation 0): no road"), std::string::npos) << list(r);
}

TEST_F(TableChecks, ARoutePointOffTheRoadIsCaught)
{
    // Route points of the crossroad read from the sharp corner's table.
    track_object_info rows[CATALOGUE_ROWS];
    for (int i = 0; i < CATALOGUE_ROWS; i++) rows[i] = trkObjectList[i];
    rows[26].connections = trkObjectList[7].connections;
    track_catalogue swapped{rows, CATALOGUE_ROWS, legacy_track_vectors, ROUTE_VECTOR_POOL};
    track_catalogue_ptr = &swapped;
    const validation_result r = check_route_points(kit_piece_set());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(list(r).find("crossroad (code 26, orientation 0)"), std::string::npos) << list(r);
}

TEST_F(TableChecks, ATrackWithAnotherResultIsCaught)
{
    sample_track t = default_track();
    t.map.element(20, 20) = 7;  // the south-east corner turns the wrong way
    const validation_result r = check_tracks({t});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(list(r).find("track DEFAULT: track checking gives"), std::string::npos) << list(r);
}

// DOS quirk: on the banked corner's south edge the polar angle is exactly
// 256, whose low byte 0 names the segment at the far end; the data cannot
// change that. Kept on purpose: the handler is the DOS program's.
TEST_F(TableChecks, BankedCornerTakesTheFarSegmentOnItsSouthEdge)
{
    std::memset(track_element_map, 0, TRACK_MAP_SIZE);
    track_element_map[trackrows[10] + 10] = 52;
    track_element_map[trackrows[10] + 11] = 255;
    track_element_map[trackrows[11] + 10] = 254;
    track_element_map[trackrows[11] + 11] = 253;
    const int16_t x = static_cast<int16_t>(track_column_positions[11] + 500);
    const int16_t south_edge = static_cast<int16_t>(track_row_positions[10] - 1024);
    const vector3 on_edge{x, 0, south_edge};
    build_track_object(&on_edge, &on_edge);
    EXPECT_EQ(planindex, 4 * 24);  // segment 0, the far end's plane
    const vector3 inside{x, 0, static_cast<int16_t>(south_edge + 14)};
    build_track_object(&inside, &inside);
    EXPECT_EQ(planindex, 4 * 7);  // segment 17, where the corner starts
}

}  // namespace
