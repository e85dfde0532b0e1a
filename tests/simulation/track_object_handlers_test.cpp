// SPDX-License-Identifier: GPL-2.0-or-later
// Track-object handlers called directly with element-local probes: surfaces,
// planes, walls and the raised flag at the edges of each piece's ranges.
#include "simulation/track_object_handlers.h"

#include <gtest/gtest.h>

#include "runtime/fixed_math.h"
#include "simulation/game_state.h"
#include "simulation/ground_query_state.h"

namespace {

// Handlers that put the probe on road copy this surface into current_surf_type, which run presets
// to 4. So ROAD in an outcome means on road and 4 means off it.
constexpr int16_t ROAD = 2;  // the probe surface used below

// What a handler left in the ground-query globals. An outcome equal to run's presets means the
// handler changed nothing.
struct outcome {
    int16_t plane;
    uint8_t surface;  // 4 when the handler set none
    int16_t wall;
    int16_t wall_height;
    uint8_t raised;   // 1 when the handler cleared track_wall_collision_enabled
};

// One table row: the probe's position, previous position and height, and the outcome expected.
struct handler_case {
    const char* name;
    int16_t physics_id;
    int16_t x, z, prev_x, prev_z, height;
    outcome want;
};

// Runs the handler of the id on the state a fresh ground query starts from.
outcome run(int16_t id, int16_t x, int16_t z, int16_t prev_x, int16_t prev_z, int16_t height,
            int16_t* wall_angle = nullptr)
{
    // These presets are what NO, DH and surface 4 in the table stand for. Every global the
    // handlers touch is reset here, so no earlier case leaks into the next.
    wallindex = -1;
    wallHeight = -12;
    elRdWallRelated = -1000;
    planindex = 0;
    current_surf_type = 4;
    track_wall_collision_enabled = 1;
    // The probe starts zeroed, so fields not set below, wall_angle among them, read 0.
    track_object_probe p{};
    p.x = x, p.z = z, p.prev_x = prev_x, p.prev_z = prev_z;
    // The previous height equals the current one, so only horizontal movement differs between
    // current and previous.
    p.height = height, p.prev_height = height;
    p.physics_id = id;
    p.surface = ROAD;
    p.abs_x = absolute_word(x), p.abs_z = absolute_word(z);
    // An id without a handler leaves every preset as it was.
    const track_object_handler h = track_object_handler_for(id);
    if (h != nullptr) h(&p);
    if (wall_angle != nullptr) *wall_angle = p.wall_angle;
    // raised reports the collision flag cleared, since run sets it to 1 first.
    return {planindex, current_surf_type, wallindex, wallHeight, static_cast<uint8_t>(track_wall_collision_enabled == 0)};
}

// NO and DH equal the wallindex and wallHeight presets in run.
constexpr int16_t NO = -1;
constexpr int16_t DH = -12;  // default wall height

class HandlerTable : public ::testing::TestWithParam<handler_case> {};

TEST_P(HandlerTable, SelectsPlaneSurfaceAndWall)
{
    const handler_case& c = GetParam();
    // Race mode 1 is after the first input, where the start piece gets no start planes.
    state.race_mode = 1;
    const outcome got = run(c.physics_id, c.x, c.z, c.prev_x, c.prev_z, c.height);
    EXPECT_EQ(got.plane, c.want.plane);
    EXPECT_EQ(got.surface, c.want.surface);
    EXPECT_EQ(got.wall, c.want.wall);
    EXPECT_EQ(got.wall_height, c.want.wall_height);
    EXPECT_EQ(got.raised, c.want.raised);
}

// Points with a chosen radius from the ring centre (-1024, -1024) lie on the
// line z = -1024, where the polar radius is the distance itself.
constexpr int16_t at_ring_radius(int16_t r) { return static_cast<int16_t>(r - 1024); }

// Rows sit either side of a bound, one unit apart: straight road to x 119 and grass at 120, the
// large corner's road from radius 1417 to 1655, the elevated deck from height 391, the loop's
// rising end from 100. Walls depend on the approach: the highway middle gives 188 from x -120, 186
// from 120, and none from 119, still on road; the tunnel block gives 151 from the road and 149
// from outside. Ids 64 and 74 change nothing.
const handler_case handler_cases[] = {
    {"straight_edge_of_road", 1, 119, 0, 119, 0, 0, {0, ROAD, NO, DH, 0}},
    {"straight_first_grass", 1, 120, 0, 120, 0, 0, {0, 4, NO, DH, 0}},
    {"straight_negative_edge", 1, -119, 0, -119, 0, 0, {0, ROAD, NO, DH, 0}},
    {"start_after_first_input_no_plane", 0, 10, -390, 10, -390, 0, {0, ROAD, NO, DH, 0}},
    {"crossroad_cross_arm", 12, 400, 119, 400, 119, 0, {0, ROAD, NO, DH, 0}},
    {"crossroad_corner_grass", 12, 400, 120, 400, 120, 0, {0, 4, NO, DH, 0}},
    {"large_corner_inside_ring", 3, at_ring_radius(1416), -1024, 0, 0, 0, {0, 4, NO, DH, 0}},
    {"large_corner_inner_edge", 3, at_ring_radius(1417), -1024, 0, 0, 0, {0, ROAD, NO, DH, 0}},
    {"large_corner_outer_edge", 3, at_ring_radius(1655), -1024, 0, 0, 0, {0, ROAD, NO, DH, 0}},
    {"large_corner_outside_ring", 3, at_ring_radius(1656), -1024, 0, 0, 0, {0, 4, NO, DH, 0}},
    {"chicane_far_from_road", 5, 500, -500, 500, -500, 0, {0, ROAD, NO, DH, 0}},
    {"sharp_corner_ring", 2, 0, -512, 0, -512, 0, {0, ROAD, NO, DH, 0}},
    {"sharp_corner_centre_grass", 2, 0, 0, 0, 0, 0, {0, 4, NO, DH, 0}},
    {"sharp_corner_6_straight_part", 6, 100, 300, 100, 300, 0, {0, ROAD, NO, DH, 0}},
    {"sharp_corner_7_mirrored_ring", 7, 0, -512, 0, -512, 0, {0, ROAD, NO, DH, 0}},
    {"large_split_8_straight_arm", 8, 392, 0, 392, 0, 0, {0, ROAD, NO, DH, 0}},
    {"large_split_9_straight_arm", 9, -392, 0, -392, 0, 0, {0, ROAD, NO, DH, 0}},
    {"large_split_9_not_mirror_side", 9, 392, 0, 392, 0, 0, {0, 4, NO, DH, 0}},
    {"highway_beyond_road", 11, 361, 0, 361, 0, 0, {0, 4, NO, DH, 0}},
    {"highway_lane", 11, -121, 0, -121, 0, 0, {0, ROAD, NO, DH, 0}},
    {"highway_middle_from_west", 11, 0, 0, -120, 0, 0, {1, 4, 188, DH, 0}},
    {"highway_middle_from_east", 11, 0, 0, 120, 0, 0, {1, 4, 186, DH, 0}},
    {"highway_middle_from_inside", 11, 0, 0, 119, 0, 0, {1, 4, NO, DH, 0}},
    {"highway_entrance_narrow_end", 10, 100, -500, 100, -500, 0, {0, ROAD, NO, DH, 0}},
    {"highway_entrance_widening", 10, 300, 250, 300, 250, 0, {0, ROAD, NO, DH, 0}},
    {"highway_entrance_middle_low", 10, 10, 300, -5, 300, 0, {1, 4, 189, DH, 0}},
    {"highway_entrance_middle_high", 10, 10, 400, 130, 400, 0, {1, 4, 186, DH, 0}},
    {"highway_entrance_south_middle_is_road", 10, 10, -100, 10, -100, 0, {0, ROAD, NO, DH, 0}},
    // Points past the last z bound (pieces two tiles long in a damaged
    // catalogue) stay in the last segment.
    {"highway_entrance_beyond_last_bound", 10, 200, 1023, 200, 1023, 0, {0, ROAD, NO, DH, 0}},
    {"loop_base_beyond_last_bound", 27, 0, 3000, 0, 3000, 0, {0, ROAD, NO, DH, 0}},
    {"ramp_up_north_half_raised", 16, 0, 10, 0, 10, 0, {3, ROAD, NO, DH, 1}},
    {"ramp_up_from_north_wall", 16, 0, -10, 0, 5, 0, {3, ROAD, 102, DH, 0}},
    {"ramp_up_rail", 16, 130, 10, 100, 10, 0, {3, ROAD, 101, 42, 1}},
    {"ramp_down_from_far_north", 17, 0, 400, 0, 476, 0, {3, ROAD, 103, DH, 0}},
    {"ramp_down_side_approach", 17, 110, -10, 200, -10, 0, {3, 4, 101, DH, 0}},
    {"elevated_below_deck", 18, 0, 0, 120, 0, 390, {0, 4, NO, DH, 0}},
    {"elevated_on_deck", 18, 0, 0, 120, 0, 391, {2, ROAD, NO, DH, 1}},
    {"elevated_from_beside", 18, 0, 0, 121, 0, 391, {0, 4, NO, DH, 1}},
    {"elevated_deck_edge_wall", 19, -120, 0, 0, 0, 400, {2, ROAD, 100, 42, 1}},
    {"elevated_22_below_deck_road", 22, 300, 120, 300, 120, 0, {0, ROAD, NO, DH, 0}},
    {"elevated_20_end_wall", 20, 0, 400, 0, 476, 0, {2, ROAD, 103, DH, 0}},
    {"elevated_20_side_replaces_end", 20, 125, 400, 0, -476, 0, {2, ROAD, 101, 42, 0}},
    {"elevated_20_from_beside", 20, 100, 0, -200, 0, 0, {2, 4, 100, 42, 0}},
    {"elevated_corner_low", 21, at_ring_radius(1536), -1024, 0, 0, 390, {0, 4, NO, DH, 0}},
    {"elevated_corner_middle", 21, at_ring_radius(1536), -1024, 0, 0, 391, {2, ROAD, NO, DH, 1}},
    {"elevated_corner_outer_rail", 21, at_ring_radius(1650), -1024, 0, 0, 391, {2, ROAD, 140, 42, 1}},
    {"elevated_corner_inner_rail", 21, at_ring_radius(1400), -1024, 0, 0, 391, {2, ROAD, 122, 42, 1}},
    {"banked_entrance_first_segment", 23, 0, -334, 0, -334, 0, {26, ROAD, NO, DH, 0}},
    {"banked_entrance_before", 23, 0, -335, 0, -335, 0, {25, ROAD, NO, DH, 0}},
    {"banked_entrance_after", 23, 0, 334, 0, 334, 0, {34, ROAD, NO, DH, 0}},
    {"banked_entrance_wide", 23, 121, 0, 121, 0, 0, {0, 4, NO, DH, 0}},
    {"banked_entrance_24_wall", 24, -100, 400, -120, 400, 0, {44, ROAD, 100, DH, 0}},
    {"banked_road_wall", 25, 100, 0, 120, 0, 0, {6, ROAD, 101, DH, 0}},
    {"banked_corner_low", 26, at_ring_radius(1536), -1024, 0, 0, 0, {24, ROAD, NO, DH, 0}},
    {"banked_corner_top_edge", 26, at_ring_radius(1639), -1024, 0, 0, 0, {24, ROAD, 140, DH, 1}},
    {"banked_corner_outside", 26, at_ring_radius(1662), -1024, 0, 0, 0, {0, 4, NO, DH, 0}},
    {"loop_upper_half_segment_4", 27, 0, 300, 0, 300, 600, {49, ROAD, NO, DH, 1}},
    {"loop_mirrored_side", 27, 100, -300, 100, -300, 0, {52, ROAD, NO, DH, 1}},
    {"loop_base_road", 27, 100, 700, 100, 700, 0, {0, ROAD, NO, DH, 0}},
    {"loop_base_beyond_outer", 27, 300, 700, 300, 700, 0, {0, 4, NO, DH, 0}},
    {"loop_low_rising_end_goes_to_base", 27, 0, 420, 0, 420, 99, {0, ROAD, NO, DH, 0}},
    {"loop_rising_end", 27, 0, 420, 0, 420, 100, {47, ROAD, NO, DH, 1}},
    {"tunnel_roof", 28, 269, 0, 269, 0, 144, {133, ROAD, NO, DH, 0}},
    {"tunnel_road", 28, 119, 0, 119, 0, 0, {0, ROAD, NO, DH, 0}},
    {"tunnel_block_from_road", 28, -125, 0, -110, 0, 0, {0, 4, 151, 144, 0}},
    {"tunnel_block_from_outside", 28, -125, 0, -280, 0, 0, {0, 4, 149, 144, 0}},
    {"tunnel_block_inside", 28, 200, 0, 200, 0, 0, {0, 4, NO, 144, 0}},
    {"tunnel_block_from_south", 28, 200, 0, 200, -512, 0, {0, 4, 154, 144, 0}},
    {"tunnel_east_block_from_road", 28, 125, 0, 110, 0, 0, {0, 4, 152, 144, 0}},
    {"pipe_entrance_side_wall", 29, 100, 0, 115, 0, 0, {0, 4, 159, 151, 0}},
    {"pipe_entrance_middle", 29, 30, 0, 30, 0, 0, {70, ROAD, NO, DH, 0}},
    {"pipe_entrance_too_high", 29, 30, 0, 30, 0, 171, {0, 4, NO, DH, 0}},
    {"pipe_lower_left", 30, -100, 0, 0, 0, 0, {59, ROAD, NO, DH, 0}},
    {"pipe_wall_from_outside", 30, -100, 0, -164, 0, 0, {0, 4, 156, 151, 0}},
    {"pipe_floor", 30, 0, 0, 0, 0, 0, {57, ROAD, NO, DH, 0}},
    {"pipe_upper_wall_right", 30, 100, 0, 100, 0, 120, {66, ROAD, NO, DH, 0}},
    {"pipe_ceiling", 30, 0, 0, 0, 0, 200, {63, ROAD, NO, DH, 0}},
    {"pipe_beyond_road_plane_only", 30, 140, 0, 140, 0, 0, {67, 4, NO, DH, 0}},
    {"pipe_31_block", 31, 0, 0, 0, -75, 0, {69, ROAD, 157, DH, 0}},
    {"corkscrew_lr_plane", 35, 0, 0, 0, 0, 0, {0, ROAD, 185, 117, 0}},
    {"corkscrew_lr_segment", 35, -50, 0, -50, 0, 0, {58, ROAD, NO, DH, 0}},
    {"corkscrew_ud_outer_wall", 33, 0, 690, 0, 690, 0, {112, ROAD, 6, 42, 1}},
    {"corkscrew_ud_low_start", 33, 500, -10, 500, -10, 0, {105, ROAD, NO, DH, 0}},
    {"corkscrew_ud_low_start_mirrored", 32, -500, -10, -500, -10, 0, {79, ROAD, NO, DH, 0}},
    {"corkscrew_ud_top", 33, 400, 10, 400, 10, 351, {130, ROAD, 49, 42, 1}},
    {"slalom_road", 34, 119, 0, 119, 0, 0, {0, ROAD, NO, DH, 0}},
    {"slalom_block_from_north", 34, -50, 260, -50, 272, 0, {0, ROAD, 141, 42, 0}},
    {"slalom_block_from_east", 34, -50, 260, -22, 260, 0, {0, ROAD, 143, 42, 0}},
    {"slalom_other_block_from_east", 34, 50, -260, 98, -260, 0, {0, ROAD, 147, 42, 0}},
    {"office_from_east", 68, 150, 0, 250, 0, 0, {0, 4, 176, 550, 0}},
    {"office_outside", 68, 201, 0, 250, 0, 0, {0, 4, NO, DH, 0}},
    {"gas_station_from_east", 66, 250, 0, 260, 0, 0, {0, 4, 167, 230, 0}},
    {"gas_station_from_inside", 66, 250, 0, 259, 0, 0, {0, 4, NO, 230, 0}},
    {"barn_from_south", 65, 0, 0, 0, -150, 0, {0, 4, 161, 425, 0}},
    {"dorvik_from_west", 67, 0, 0, -180, 0, 0, {0, 4, 171, 248, 0}},
    {"windmill_from_north", 69, 0, 0, 0, 114, 0, {0, 4, 178, 495, 0}},
    {"ship_from_east", 70, 0, 0, 260, 0, 0, {0, 4, 182, 230, 0}},
    {"no_object_id", 64, 0, 0, 0, 0, 0, {0, 4, NO, DH, 0}},
    {"small_scenery_id", 74, 0, 0, 0, 0, 0, {0, 4, NO, DH, 0}},
};

// Each row becomes a test named after its name field.
INSTANTIATE_TEST_SUITE_P(Pieces, HandlerTable, ::testing::ValuesIn(handler_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// In race mode 0 the start piece gives plane 131 at z -390 and 132 from -380 to -350. It gives
// none at -300, and none where x is 0 or -10.
TEST(TrackObjectHandlers, StartPlanesOnlyBeforeTheFirstInput)
{
    struct {
        int16_t x, z;
        int16_t plane;
    } cases[] = {{10, -390, 131}, {10, -380, 132}, {10, -350, 132}, {10, -300, 0}, {-10, -390, 0}, {0, -390, 0}};
    state.race_mode = 0;
    // Each probe stands still: its previous position equals its current one.
    for (const auto& c : cases) EXPECT_EQ(run(0, c.x, c.z, c.x, c.z, 0).plane, c.plane) << c.x << "," << c.z;
    // Start pieces of the other physics id never get the start planes.
    EXPECT_EQ(run(1, 10, -390, 10, -390, 0).plane, 0);
}

// A reversed wall sets the probe's wall angle to 512 when the previous x lies beyond the wall, as
// for id 25 moving from 120 to 100. From 119, or at id 16's rail, the angle stays 0.
TEST(TrackObjectHandlers, ReversedWallsSetTheAngle)
{
    struct {
        int16_t id, x, z, prev_x;
        int16_t angle;
    } cases[] = {{25, 100, 0, 120, 512}, {25, 100, 0, 119, 0}, {23, 100, 0, 120, 512}, {24, -100, 0, -120, 512},
                 {17, 110, -10, 200, 512}, {20, 100, 0, -200, 512}, {16, 130, 10, 100, 0}};
    state.race_mode = 1;
    for (const auto& c : cases) {
        // The -1 is always replaced, because run copies p.wall_angle, which starts at 0.
        int16_t angle = -1;
        // prev_z equals z, so only the x approach differs between cases.
        run(c.id, c.x, c.z, c.prev_x, c.z, 0, &angle);
        EXPECT_EQ(angle, c.angle) << "id " << c.id << " prev_x " << c.prev_x;
    }
}

}  // namespace
