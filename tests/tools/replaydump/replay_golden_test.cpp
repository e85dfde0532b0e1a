// SPDX-License-Identifier: GPL-2.0-or-later
// Every sample replay through zembrit to its end: status 0, and the state
// images match the goldens of tests/golden/replays (a hash chain over every
// tick and a few whole images). The goldens guard stability, not fidelity:
// the same replay gives the same images in every build. They are rewritten
// only by scripts/regen_replay_goldens.sh (MOLTAVEX_WRITE_REPLAY_GOLDENS names
// the directory to write them to). The same runs check that the races make
// physical sense, from the images alone.
#include "tools/replaydump/zembrit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/generated_data.h"
#include "kit/replay_golden.h"
#include "kit/state_image_fields.h"
#include "kit/temp_dir.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"

namespace {

// The long replay keeps a chain link every ten ticks; the others every tick.
uint32_t stride_of(const replay_plan& plan) { return plan.end == replay_end::full_length ? 10 : 1; }

std::string golden_path(const std::string& name)
{
    std::string path = MOLTAVEX_GOLDEN_DIR;
    return path.append("/").append(name).append(".golden");
}

std::vector<std::string> replay_names()
{
    std::vector<std::string> names;
    for (const replay_plan& p : sample_replay_plans()) names.push_back(p.name);
    return names;
}

// The images after each tick as the recording made them.
struct recording_chain {
    std::vector<uint32_t> links;
    uint32_t chain = STATE_CHAIN_START;
    static void tick(void* user)
    {
        auto* r = static_cast<recording_chain*>(user);
        uint8_t image[GAME_STATE_SIZE];
        gamestate_serialize(image, &state);
        r->chain = state_chain_step(r->chain, image);
        r->links.push_back(r->chain);
    }
};

// A sample data directory with one replay recorded, then zembrit on it.
class ReplayRun : public TempDirTest {
protected:
    void record(const replay_plan& plan)
    {
        std::string error;
        ASSERT_TRUE(kit_write_race_files(dir(), &error)) << error;
        const recorded_replay r = record_replay(plan, kit_sample_tracks(), dir(), recording_chain::tick, &recorded_);
        ASSERT_EQ(r.error, "");
        ASSERT_TRUE(r.ended);
    }
    // zembrit's main routine, in this process, from program start.
    int run_zembrit(const std::string& name)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        zembrit_install_hooks();
        std::string program = "zembrit", replay = name;
        char* argv[] = {program.data(), replay.data(), nullptr};
        return vrombomain(2, argv);
    }
    // Records the replay and dumps it; the dump's images.
    std::vector<uint8_t> dump_of(const std::string& name)
    {
        const replay_plan* plan = kit_replay_plan(name);
        if (plan == nullptr) {
            ADD_FAILURE() << "no sample replay " << name;
            return {};
        }
        record(*plan);
        if (HasFatalFailure()) return {};
        EXPECT_EQ(run_zembrit(name), 0);
        return read_file(name + ".BNI");
    }
    static const uint8_t* image(const std::vector<uint8_t>& dump, uint32_t tick)
    {
        return dump.data() + 2 + static_cast<size_t>(tick - 1) * GAME_STATE_SIZE;
    }
    static uint32_t ticks(const std::vector<uint8_t>& dump) { return le_read_u16(dump.data()); }
    static int64_t field(const std::vector<uint8_t>& dump, uint32_t tick, int offset)
    {
        return state_image_value(image(dump, tick), offset);
    }
    recording_chain recorded_;
};

class ReplayGolden : public ReplayRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReplayGolden, ZembritMatchesTheGolden)
{
    const replay_plan& plan = *kit_replay_plan(GetParam());
    const std::vector<uint8_t> dump = dump_of(plan.name);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(dump.size(), 2 + static_cast<size_t>(ticks(dump)) * GAME_STATE_SIZE);
    ASSERT_EQ(ticks(dump), recorded_.links.size());
    EXPECT_EQ(field(dump, ticks(dump), GS_OFS_FRAME), ticks(dump));

    // At 20 ticks a second zembrit replays the recorded race exactly; a
    // replay recorded at 10 runs with the tool's fixed 20-tick settings.
    if (plan.frames_per_second == 20) {
        uint32_t chain = STATE_CHAIN_START;
        for (uint32_t t = 1; t <= ticks(dump); ++t) {
            chain = state_chain_step(chain, image(dump, t));
            ASSERT_EQ(chain, recorded_.links[t - 1]) << "zembrit leaves the recorded race after tick " << t - 1;
        }
    }

    const uint32_t n = ticks(dump);
    if (const char* out_dir = std::getenv("MOLTAVEX_WRITE_REPLAY_GOLDENS")) {
        const replay_golden g = golden_from_dump(plan.name, dump, stride_of(plan), {1, (n + 1) / 2, n});
        std::ofstream out(std::string(out_dir) + "/" + plan.name + ".golden", std::ios::binary | std::ios::trunc);
        out << golden_text(g);
        ASSERT_TRUE(out.good());
        return;
    }
    std::ifstream in(golden_path(plan.name), std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden " << golden_path(plan.name) << " (scripts/regen_replay_goldens.sh)";
    std::stringstream text;
    text << in.rdbuf();
    replay_golden golden;
    std::string error;
    ASSERT_TRUE(golden_parse(text.str(), &golden, &error)) << golden_path(plan.name) << ": " << error;
    EXPECT_EQ(golden_compare(golden, dump), "") << plan.name << ".rpl";
}

// The field table that names the differences of two images.
TEST(StateImageFields, NameEveryByteAndWhatTheSerialiserWrites)
{
    for (int offset = 0; offset < GAME_STATE_SIZE; ++offset)
        EXPECT_NE(state_image_field_name(offset).rfind("byte ", 0), 0u) << offset;
    struct {
        void (*change)(game_state& g);
        const char* line;
    } cases[] = {
        {[](game_state& g) { g.player.speed = 0x1234; }, "  player.speed: golden 0, now 4660\n"},
        {[](game_state& g) { g.opponent.wheel_surface[2] = 5; }, "  opponent.wheel_surface[2]: golden 0, now 5\n"},
        {[](game_state& g) { g.particle_speed[3] = -7; }, "  particle_speed[3]: golden 0, now -7\n"},
        {[](game_state& g) { g.player.route_point.edge_b[1] = -3; }, "  player.route_point.edge_b[1]: golden 0, now -3\n"},
        {[](game_state& g) { g.opponent.pos_z = -100000; }, "  opponent.pos_z: golden 0, now -100000\n"},
        {[](game_state& g) { g.random_state[5] = 1; }, "  random_state[5]: golden 0, now 1\n"},
        {[](game_state& g) { g.frame = 65535; }, "  frame: golden 0, now 65535\n"},
        {[](game_state& g) { g.spare = 9; }, "  spare: golden 0, now 9\n"},
    };
    for (const auto& c : cases) {
        game_state a{}, b{};
        c.change(b);
        uint8_t ia[GAME_STATE_SIZE], ib[GAME_STATE_SIZE];
        gamestate_serialize(ia, &a);
        gamestate_serialize(ib, &b);
        EXPECT_EQ(state_image_differences(ia, ib, 12), c.line);
    }
}

// Physical sense, read from zembrit's images alone.
using ReplayPhysics = ReplayRun;

constexpr int P = GS_OFS_PLAYER;
constexpr int O = GS_OFS_OPPONENT;
constexpr int CS_OFS_SLOPE_ACCEL = 30;
constexpr int CS_OFS_SHIFTING = 202;
constexpr uint8_t RACING = 0, IN_WATER = 2, FINISHED = 3;

TEST_F(ReplayPhysics, ThrottleRaisesSpeedAndGearsAndBrakesSlowTheCar)
{
    const std::vector<uint8_t> dump = dump_of("lap20");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> rpl = read_file("lap20.rpl");
    const uint8_t* inputs = rpl.data() + REPLAY_FILE_OVERHEAD;

    // From the start the throttle is held: the speed rises tick by tick
    // (the wheels slip only while the clutch is out) and the gears go up.
    uint32_t t = 1;
    int64_t gear = field(dump, 1, P + CS_OFS_GEAR);
    for (; t < ticks(dump) && (inputs[t] & 3) == 1; ++t) {
        const int64_t next_gear = field(dump, t + 1, P + CS_OFS_GEAR);
        EXPECT_GE(next_gear, gear) << "tick " << t + 1;
        gear = next_gear;
        if (field(dump, t + 1, P + CS_OFS_SHIFTING) == 0 && field(dump, t, P + CS_OFS_SHIFTING) == 0) {
            EXPECT_GT(field(dump, t + 1, P + CS_OFS_SPEED), field(dump, t, P + CS_OFS_SPEED)) << "tick " << t + 1;
        }
    }
    EXPECT_GT(t, 100u);
    EXPECT_GE(gear, 3);

    // Braking on level road slows a moving car, every tick.
    int braked = 0;
    for (t = 2; t <= ticks(dump); ++t) {
        if ((inputs[t - 1] & 3) != 2 || field(dump, t - 1, P + CS_OFS_CRASH_STATE) != RACING) continue;
        if (field(dump, t - 1, P + CS_OFS_SPEED) == 0 || field(dump, t, P + CS_OFS_SLOPE_ACCEL) != 0) continue;
        if (field(dump, t, P + CS_OFS_CONTACT_TOTAL) == 0) continue;
        EXPECT_LT(field(dump, t, P + CS_OFS_SPEED), field(dump, t - 1, P + CS_OFS_SPEED)) << "tick " << t;
        ++braked;
    }
    EXPECT_GT(braked, 20);
}

TEST_F(ReplayPhysics, TheFinishReplayEndsInTheFinishState)
{
    const std::vector<uint8_t> dump = dump_of("finish");
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t n = ticks(dump);
    EXPECT_EQ(field(dump, n, P + CS_OFS_CRASH_STATE), FINISHED);
    EXPECT_EQ(field(dump, n, GS_OFS_END_REASON), FINISHED);
    EXPECT_GE(field(dump, n, GS_OFS_END_COUNTDOWN), field(dump, n, GS_OFS_END_COUNTDOWN_TARGET));
    // The finish time is the tick the car crossed the line; it never crashed.
    const int64_t finished_at = field(dump, n, GS_OFS_PENDFRAME);
    EXPECT_EQ(field(dump, n, GS_OFS_TOTAL_FINISH_TIME), finished_at + field(dump, n, GS_OFS_PENALTY));
    for (uint32_t t = 1; t <= n; ++t)
        ASSERT_EQ(field(dump, t, P + CS_OFS_CRASH_STATE), t < finished_at ? RACING : FINISHED) << "tick " << t;
}

TEST_F(ReplayPhysics, TheCrashReplayEndsInTheWater)
{
    const std::vector<uint8_t> dump = dump_of("crash");
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t n = ticks(dump);
    EXPECT_EQ(field(dump, n, P + CS_OFS_CRASH_STATE), IN_WATER);
    EXPECT_EQ(field(dump, n, GS_OFS_END_REASON), IN_WATER);
    EXPECT_EQ(field(dump, n, P + CS_OFS_SPEED), 0);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(field(dump, n, P + CS_OFS_WHEEL_SURFACE + w), 5) << "wheel " << w;
}

TEST_F(ReplayPhysics, TheOpponentFollowsItsRouteAndFinishes)
{
    const std::vector<uint8_t> dump = dump_of("opp20");
    ASSERT_FALSE(HasFatalFailure());
    // The route zembrit chose is still in the track block.
    int route_length = 0;
    while (route_length < ROUTE_PIECES_MAX && (route_length == 0 || trakdata_get_i16(opponent_route_track_indices, route_length) != 0))
        ++route_length;
    ASSERT_GT(route_length, 40);

    // Its route index walks the whole list in order, then the lap ends.
    const uint32_t n = ticks(dump);
    int64_t index = 0, highest = 0;
    uint32_t t = 1;
    for (; t <= n && field(dump, t, O + CS_OFS_CRASH_STATE) == RACING; ++t) {
        const int64_t now = field(dump, t, O + CS_OFS_ROUTE_INDEX);
        if (now == 0 && index == route_length - 1) break;  // round to the start again
        EXPECT_TRUE(now == index || now == index + 1) << "tick " << t << ": " << index << " to " << now;
        index = now;
        if (now > highest) highest = now;
    }
    EXPECT_EQ(highest, route_length - 1);
    EXPECT_EQ(field(dump, n, O + CS_OFS_CRASH_STATE), FINISHED);
    EXPECT_GT(field(dump, n, GS_OFS_OPPONENT_FINISH_TIME), 0);
}

INSTANTIATE_TEST_SUITE_P(SampleReplays, ReplayGolden, ::testing::ValuesIn(replay_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
