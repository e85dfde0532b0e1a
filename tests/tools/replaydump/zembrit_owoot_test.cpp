// SPDX-License-Identifier: GPL-2.0-or-later
// "--owoot" end to end: a lap driven on the road passes, a car that leaves the
// track fails, and without the switch the run is what it was. The kit's pieces
// get a road surface covering their whole tile.
#include "tools/replaydump/zembrit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/car_data_builder.h"
#include "kit/fresh_program.h"
#include "kit/owoot_kit.h"
#include "kit/replay_kit.h"
#include "kit/shape_kit.h"
#include "kit/temp_dir.h"
#include "kit/track_kit.h"
#include "kit/zembrit_run.h"
#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "runtime/mmgr.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/track_planes.h"
#include "simulation/track_tables.h"
#include "tools/datakit/resource_builder.h"

namespace {

const std::vector<std::string> LOOP = {"r-7", "|.|", "S.|", "L-j"};  // at column 10, row 10
constexpr uint16_t LAP_TICKS_MAX = 4000;
constexpr int AFTER_FINISH = 20;
constexpr int PLAYER = GS_OFS_PLAYER;

// The scripted driver: steers toward the car's route target and holds a
// moderate speed. Inputs are replay characters (replay_kit.h).
char driver_input(const car_state& c)
{
    constexpr uint16_t SPEED = 5000;
    constexpr int DEAD_ZONE = 8;
    const int16_t dx = static_cast<int16_t>(c.route_point.middle[0] - (c.pos_x >> 6));
    const int16_t dz = static_cast<int16_t>(c.route_point.middle[2] - (c.pos_z >> 6));
    const int heading = (-c.yaw) & 1023;  // 0 north, 256 east
    int turn = (polarAngle(dx, dz) - heading) & 1023;
    if (turn >= 512) turn -= 1024;
    const bool slow = c.speed < SPEED;
    if (turn > DEAD_ZONE) return slow ? 'q' : 'r';
    if (turn < -DEAD_ZONE) return slow ? 'p' : 'l';
    if (slow) return 'a';
    return c.speed > SPEED + 1500 ? 'b' : '.';
}

class ZembritOwoot : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fresh();
        write_file("game.res",
                   build_resource_file({{"plan", std::vector<uint8_t>(2 * TRACK_PLANE_WORDS * TRACK_PLANE_COUNT, 0)},
                                        {"wall", std::vector<uint8_t>(2 * TRACK_WALL_COUNT, 0)}}));
        car_kit::car_fields car{};
        car.mass = 130;
        car.torque = 200;
        car.low_speed_torque = 200;
        write_file("carTEST.res", car_kit::car_resource(car, "Kit car"));
        write_file("stTEST.3sh", kit_car_bank(kit_car1_shape(kit_default_wheels())));
    }
    // Program start, with the kit's catalogue and road surface.
    static void fresh()
    {
        kit_fresh_program();
        kit_install_catalogue();
        kit_owoot_install_surface({{0, kit_rectangle(520, 520, 0)}});
    }
    void write_replay(const std::string& inputs)
    {
        write_file("lap.rpl", replay_build(kit_default_config(), track_map_from_ascii(LOOP, {}, 10, 10), inputs));
    }
    // Drives the loop in this process with the rule on until the player
    // finishes or crashes; the inputs, and some ticks after the finish.
    std::string drive_lap()
    {
        write_replay(std::string(LAP_TICKS_MAX, '.'));
        zembrit_install_hooks();
        char a0[] = "zembrit", a1[] = "lap", a2[] = "--owoot";
        char* argv[] = {a0, a1, a2, nullptr};
        zembrit_init_main(3, argv);
        mmgr_alloc_resbytes("gamestate", GAME_STATE_SIZE);
        if (zembrit_set_up_race("lap") != 0) return {};
        std::string inputs;
        while (state.frame < LAP_TICKS_MAX - AFTER_FINISH && state.player.crash_state == 0) {
            const char c = driver_input(state.player);
            replay_input_buffer[state.frame] = replay_inputs(std::string(1, c))[0];
            inputs += c;
            update_gamestate();
        }
        finished_ = state.player.crash_state == 3;
        fresh();
        return inputs + std::string(AFTER_FINISH, '.');
    }
    // The player's crash state and z (whole units) in image i of a dump.
    static uint8_t crash_state(const std::vector<uint8_t>& dump, size_t i)
    {
        return dump[2 + i * GAME_STATE_SIZE + PLAYER + CS_OFS_CRASH_STATE];
    }
    static int32_t z_of(const std::vector<uint8_t>& dump, size_t i)
    {
        return le_read_i32(&dump[2 + i * GAME_STATE_SIZE + PLAYER + CS_OFS_POS + 8]) >> 6;
    }
    bool finished_ = false;
};

const std::vector<uint8_t> PASS = {'p', 'a', 's', 's'};
const std::vector<uint8_t> FAIL = {'f', 'a', 'i', 'l'};

} // namespace

TEST_F(ZembritOwoot, ALapOnTheRoadPasses)
{
    const std::string inputs = drive_lap();
    ASSERT_TRUE(finished_) << "the scripted driver did not finish the lap";
    write_replay(inputs);
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap", "--owoot"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file("lap.owo"), PASS);
    const std::vector<uint8_t> with_rule = read_file("lap.BNI");
    ASSERT_EQ(with_rule.size(), 2 + inputs.size() * GAME_STATE_SIZE);
    EXPECT_EQ(crash_state(with_rule, inputs.size() - 1), 3);
    // Without the switch: no verdict, and every state image is the same.
    std::remove("lap.owo");
    std::remove("lap.BNI");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_FALSE(exists("lap.owo"));
    EXPECT_EQ(read_file("lap.BNI"), with_rule);
}

TEST_F(ZembritOwoot, LeavingTheTrackFails)
{
    // Full throttle north: through the first corner into the grass beyond it.
    const std::string inputs(600, 'a');
    write_replay(inputs);
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap", "--owoot"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file("lap.owo"), FAIL);
    const std::vector<uint8_t> with_rule = read_file("lap.BNI");
    size_t crash = 0;
    while (crash < inputs.size() && crash_state(with_rule, crash) == 0) ++crash;
    ASSERT_LT(crash, inputs.size());
    EXPECT_EQ(crash_state(with_rule, crash), 1);
    // The crash comes once the car has run past the track's northern edge.
    EXPECT_GT(z_of(with_rule, crash), 1024 * 20);
    EXPECT_LT(z_of(with_rule, crash), 1024 * 20 + 300);
    std::remove("lap.owo");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_FALSE(exists("lap.owo"));
    const std::vector<uint8_t> without = read_file("lap.BNI");
    EXPECT_EQ(crash_state(without, inputs.size() - 1), 0);
    EXPECT_EQ(std::memcmp(without.data(), with_rule.data(), 2 + crash * GAME_STATE_SIZE), 0);
}

TEST_F(ZembritOwoot, AnEmptyReplayFails)
{
    write_replay("");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap", "--owoot"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file("lap.owo"), FAIL);
    EXPECT_EQ(read_file("lap.BNI").size(), 2u);
}

TEST_F(ZembritOwoot, TheCarShapeIsNeededOnlyWithTheRule)
{
    std::remove("stTEST.3sh");
    write_replay("aaaa");
    EXPECT_EXIT(kit_run_zembrit({"zembrit", "lap"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            kit_run_zembrit({"zembrit", "lap", "--owoot"});
        },
        ::testing::ExitedWithCode(1), "^File error: %s stTEST\r\n$");
    EXPECT_EQ(read_file("lap.owo"), FAIL);
    // A car whose "car1" lacks the wheel vertices.
    write_file("stTEST.3sh", kit_car_bank(kit_car1_shape(kit_default_wheels(), 30)));
    EXPECT_EXIT(
        {
            dup2(2, 1);
            kit_run_zembrit({"zembrit", "lap", "--owoot"});
        },
        ::testing::ExitedWithCode(1), "^OWOOT: invalid player wheel shape\r\n$");
}
