// SPDX-License-Identifier: GPL-2.0-or-later
// The "One Wheel On/Over Track" rule: the wheel outlines from "car1", the
// loader of the player's car shape bank, and the per-tick decision that
// crashes the player's car.
#include "simulation/owoot_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/data_dir.h"
#include "kit/fresh_program.h"
#include "kit/owoot_kit.h"
#include "kit/shape_kit.h"
#include "kit/track_kit.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"

namespace {

// Wheels moved by (dx, 0, dz) from the default ones.
std::vector<kit_wheel> shifted_wheels(int16_t dx, int16_t dz)
{
    // Starts from a copy of the default wheels and shifts x and z of all six vertices of each
    // wheel, leaving y as it was; each sum is cast back to int16_t, so it wraps rather than
    // widens.
    std::vector<kit_wheel> wheels = kit_default_wheels();
    for (auto& w : wheels)
        for (shape_vertex_spec* v : {&w.near_centre, &w.axis_p, &w.axis_q, &w.far_centre, &w.spare_a, &w.spare_b}) {
            v->x = static_cast<int16_t>(v->x + dx);
            v->z = static_cast<int16_t>(v->z + dz);
        }
    return wheels;
}

// Reads wheel_controls as four groups of six, wheel w at entries 6*w to 6*w+5 in the order
// near_centre, axis_p, axis_q, far_centre, spare_a, spare_b; for example, wheel 1's axis_q is
// entry 8. The first differing coordinate returns false.
bool controls_match(const std::vector<kit_wheel>& wheels)
{
    for (int w = 0; w < 4; ++w) {
        const kit_wheel& k = wheels[w];
        const shape_vertex_spec v[6] = {k.near_centre, k.axis_p, k.axis_q, k.far_centre, k.spare_a, k.spare_b};
        for (int i = 0; i < 6; ++i) {
            const vector3& c = wheel_controls[6 * w + i];
            if (c.x != v[i].x || c.y != v[i].y || c.z != v[i].z) return false;
        }
    }
    return true;
}

class OwootWheelShape : public DataDirTest {
protected:
    void SetUp() override
    {
        // The program is reset before the data directory is set up. The car id is then set to the
        // four bytes TEST with no terminator, which is why the bank files below are named
        // stTEST.3sh and stTEST.p3s.
        kit_fresh_program();
        DataDirTest::SetUp();
        std::memcpy(gameconfig.player_car_id, "TEST", 4);
    }
};

} // namespace

TEST_F(OwootWheelShape, OutlinesAreVerticesEightToThirtyOne)
{
    const std::vector<kit_wheel> wheels = shifted_wheels(3, -5);
    const std::vector<uint8_t> entry = build_shape_entry(kit_car1_shape(wheels));
    // owoot_enabled is still 0 here, so this read must leave the controls as the fresh program
    // left them, matching neither the defaults nor the shifted wheels.
    owoot_read_wheel_shape(entry.data());
    EXPECT_TRUE(controls_match(kit_default_wheels()) == false);
    EXPECT_EQ(wheel_controls[0].x, 0);  // the rule is off: nothing read
    owoot_enabled = 1;
    owoot_read_wheel_shape(entry.data());
    // With the rule on, the same entry is read again and the controls now hold each wheel moved by
    // (3, 0, -5).
    EXPECT_TRUE(controls_match(wheels));
}

TEST_F(OwootWheelShape, AShortOrMissingShapeIsFatalOnlyWithTheRuleOn)
{
    // The shape is built with 31 as its second argument, which the reader rejects; with the rule
    // off, neither it nor a null entry stops the program.
    const std::vector<uint8_t> short_entry = build_shape_entry(kit_car1_shape(kit_default_wheels(), 31));
    owoot_read_wheel_shape(short_entry.data());
    owoot_read_wheel_shape(nullptr);
    owoot_enabled = 1;
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 leaves this process
    // running for the null case that follows.
    EXPECT_EXIT(owoot_read_wheel_shape(short_entry.data()), ::testing::ExitedWithCode(1), "OWOOT: invalid player wheel shape");
    EXPECT_EXIT(owoot_read_wheel_shape(nullptr), ::testing::ExitedWithCode(1), "OWOOT: invalid player wheel shape");
}

TEST_F(OwootWheelShape, TheLoaderReadsThePlayersBankAndFreesIt)
{
    const std::vector<kit_wheel> wheels = shifted_wheels(-2, 7);
    // At first only the unpacked bank exists, and its wheels are moved by (-2, 0, 7), so a match
    // proves they came from this file.
    write_file("stTEST.3sh", kit_car_bank(kit_car1_shape(wheels)));
    owoot_enabled = 1;
    owoot_load_player_wheels();
    EXPECT_TRUE(controls_match(wheels));
    // No chunk is left live after loading, so the loader frees the bank it read, while the
    // resource stays cached under its file name.
    EXPECT_EQ(mmgr_last_live_chunk, 0);
    EXPECT_EQ(mmgr_has_cached_resource("stTEST.3sh"), 1);
    // The packed bank comes first.
    const std::vector<kit_wheel> packed = shifted_wheels(5, 5);
    write_packed("stTEST.p3s", kit_car_bank(kit_car1_shape(packed)), {pack_method::prefix_code});
    // Resetting the memory manager and its arena drops the cached stTEST.3sh, so the next load
    // goes back to the files, where both banks now exist; getting the (5, 0, 5) wheels shows the
    // packed bank is taken first.
    mmgr_reset();
    mmgr_init_conventional_arena();
    owoot_load_player_wheels();
    EXPECT_TRUE(controls_match(packed));
}

TEST_F(OwootWheelShape, WithTheRuleOffNoBankIsNeeded)
{
    // With the rule off and no bank written, loading allocates nothing and writes no control;
    // entry 8 is wheel 1's axis_q and stays 0.
    owoot_load_player_wheels();
    EXPECT_EQ(mmgr_last_live_chunk, 0);
    EXPECT_EQ(wheel_controls[8].x, 0);
}

TEST_F(OwootWheelShape, ABankWithoutCar1OrWithoutTheFile)
{
    owoot_enabled = 1;
    // A bank holding only car0 loads as a file but lacks the wheel shape, which ends in the same
    // fatal error as a bad shape.
    write_file("stTEST.3sh", build_shape_bank({{"car0", kit_plain_shape(8)}}));
    EXPECT_EXIT(owoot_load_player_wheels(), ::testing::ExitedWithCode(1), "OWOOT: invalid player wheel shape");
    std::remove("stTEST.3sh");
    // With the file gone, no retry and a set format make the missing resource exit with code 1 and
    // a message naming stTEST without its extension.
    runtime_hooks.resource_load_no_retry = 1;
    runtime_hooks.file_read_error_format = "File error: %s";
    EXPECT_EXIT(owoot_load_player_wheels(), ::testing::ExitedWithCode(1), "File error: stTEST");
}

namespace {

// Each request is stored as type*10+car, so {10} below means type 1 for car 0.
std::vector<int> crash_codes;
void record_crash_code(int16_t type, int16_t car) { crash_codes.push_back(type * 10 + car); }

class OwootCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds the environment and wheels, defines piece type 1 as a north-south straight whose
        // road is two triangles, lays one at tile (10, 20) and loads the track; race_mode 1 and
        // owoot_enabled 1 make the rule apply unless a test changes them.
        kit_fresh_program();
        kit_track_environment();
        kit_owoot_install_wheels();
        kit_set_piece(kit_piece::STRAIGHT_NS, 1, 0);
        kit_owoot_install_surface({{1, std::vector<owoot_road_triangle>(owoot_straight_triangles, owoot_straight_triangles + 2)}});
        std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
        track_map_element(map, 10, 20) = kit_piece::STRAIGHT_NS;
        kit_load_track(map);
        owoot_enabled = 1;
        state.race_mode = 1;
        crash_codes.clear();
        update_crash_state_observer = record_crash_code;
    }
    // The player's car facing south at (x, z) from the straight's centre.
    static void place(int32_t dx, int32_t dz, int32_t y = 0)
    {
        // Offsets are from the tile's centre, and the second point lies 10 units further along +z.
        // Every wheel_surface entry is set to 4, so only the position decides the outcome.
        const int32_t x = kit_tile_x(10) + dx, z = kit_tile_z(20) + dz;
        state.player = kit_owoot_car(x, y, z, x, y, z + 10);
        state.player.yaw = 512;
        for (auto& s : state.player.wheel_surface) s = 4;
    }
};

} // namespace

TEST_F(OwootCheck, OneWheelOnTheRoadIsEnough)
{
    struct {
        const char* what;
        int32_t dx, dz;
        bool crash;
    } cases[] = {
        {"all four wheels on the road", 0, 0, false},
        {"only the front right wheel on the road's end", 160, 519 + 45, false},
        {"no wheel on the road", 180, 519 + 45, true},
        {"beside the road", 300, 0, true},
    };
    // Between 160 and 180 units across, the front right wheel leaves the end of the road, so the
    // one-wheel allowance ends between those cases; at 300 across the whole car is beside the
    // road.
    for (const auto& c : cases) {
        crash_codes.clear();
        place(c.dx, c.dz);
        owoot_update_player(&state.player, 0);
        EXPECT_EQ(crash_codes, c.crash ? std::vector<int>{10} : std::vector<int>{}) << c.what;
    }
}

TEST_F(OwootCheck, WhenTheRuleApplies)
{
    struct {
        const char* what;
        int16_t enabled;
        uint8_t race_mode;
        int16_t opponent;
        uint8_t crash_state;
    } cases[] = {
        {"rule off", 0, 1, 0, 0},
        {"before the first input", 1, 0, 0, 0},
        {"demonstration race", 1, 2, 0, 0},
        {"the opponent", 1, 1, 1, 0},
        {"already crashed", 1, 1, 0, 1},
        {"already finished", 1, 1, 0, 3},
    };
    // Every case is off the road, so each condition alone must stop the crash: rule off, race_mode
    // 0 or 2, opponent index 1, or crash_state 1 or 3.
    for (const auto& c : cases) {
        crash_codes.clear();
        place(300, 0);  // off the road
        owoot_enabled = c.enabled;
        state.race_mode = c.race_mode;
        state.player.crash_state = c.crash_state;
        owoot_update_player(&state.player, c.opponent);
        EXPECT_TRUE(crash_codes.empty()) << c.what;
    }
}

TEST_F(OwootCheck, InTheAirOnlyAValidJumpKeepsTheCarRacing)
{
    kit_owoot_jump_pieces();
    kit_owoot_route({{kit_piece::RAMP_UP, 10, 22, 0, 1}, {kit_piece::RAMP_DOWN, 10, 20, 0, -1}});
    const int32_t x = kit_tile_x(10), z = kit_tile_z(21);
    // The car hangs 300 above the tile between the two ramps, with contact_total 0 and no wheel
    // surface; with no jump recorded it crashes as type 1.
    state.player = kit_owoot_car(x, 300, z, x, 300, z - 20);
    state.player.contact_total = 0;
    for (auto& s : state.player.wheel_surface) s = 0;
    owoot_update_player(&state.player, 0);
    EXPECT_EQ(crash_codes, std::vector<int>{10});
    crash_codes.clear();
    state.player = kit_owoot_car(x, 300, z, x, 300, z - 20);
    state.player.contact_total = 0;
    // The same car with jump piece 1, row 2 and jump state 1 counts as inside a valid jump and
    // keeps racing.
    state.player.owoot_jump_piece = 1;
    state.player.owoot_jump_row = 2;
    state.player.owoot_jump_state = 1;
    owoot_update_player(&state.player, 0);
    EXPECT_TRUE(crash_codes.empty());
}

TEST_F(OwootCheck, BreakingTheRouteCrashes)
{
    // A banked road whose surface covers its whole tile.
    kit_owoot_special(kit_owoot::SPECIAL, 25, 3, -1);
    // The special piece is route piece 1 at tile (11, 20), and its surface is a 520 by 520
    // rectangle, so a wheel anywhere in the tile is on the road.
    kit_owoot_route({{kit_owoot::SPECIAL, 11, 20}});
    kit_owoot_install_surface({{25, kit_rectangle(520, 520, 0)}});
    const int32_t x = kit_tile_x(11) - 400, z = kit_tile_z(20);
    // Driven along it from the front: every wheel on the road.
    state.player = kit_owoot_car(x + 400, 0, z - 400, x + 400, 0, z - 430);
    owoot_update_player(&state.player, 0);
    EXPECT_TRUE(crash_codes.empty());
    EXPECT_EQ(state.player.owoot_route_piece, 1);
    // Driven into it through its side: the wheels are on the road, the route
    // is broken.
    state.player = kit_owoot_car(x, 0, z, x - 130, 0, z);
    owoot_update_player(&state.player, 0);
    EXPECT_EQ(crash_codes, std::vector<int>{10});
}
