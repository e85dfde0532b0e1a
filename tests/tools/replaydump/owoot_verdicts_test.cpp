// SPDX-License-Identifier: GPL-2.0-or-later
// The sample replays whose "One Wheel On/Over Track" verdicts are planned,
// through zembrit with "--owoot": the verdict file holds exactly the planned
// "pass" or "fail", the crash comes at the tick the plan names (read from the
// same replay run without the rule), and up to it the rule changes no state
// image. Without the switch zembrit writes no verdict.
#include "tools/replaydump/zembrit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/generated_data.h"
#include "kit/state_image_fields.h"
#include "kit/temp_dir.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "simulation/game_state.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"
#include "tools/sampledata/shape_files.h"

namespace {

constexpr int PLAYER_CAR = GS_OFS_PLAYER;
constexpr int CS_OFS_WHEEL_SURFACE_FIRST = CS_OFS_WHEEL_SURFACE;
constexpr int CS_OFS_OWOOT_GATE = 186;
// The rule's own progress fields of the player's car: direction and the
// three jump fields, then the held piece and its gate count.
constexpr int CS_OFS_OWOOT_JUMP_STATE_END = 100;
constexpr int CS_OFS_OWOOT_PROGRESS_END = 188;
constexpr uint8_t CRASH_STATE_RACING = 0, CRASH_STATE_CRASHED = 1, CRASH_STATE_FINISHED = 3;
constexpr uint8_t SURFACE_GRASS = 4, SURFACE_WATER = 5;
// The footprints reach a little past the wheels' contact points, so a car
// running off the road crashes a tick or a few after all four contact points
// stand on grass.
constexpr uint32_t OFF_ROAD_TICKS_MAX = 3;
// The barrel roll's element code.
constexpr uint8_t BARREL_ROLL = 129;

std::vector<std::string> planned_names()
{
    std::vector<std::string> names;
    for (const replay_plan& p : sample_replay_plans()) {
        // The sanitizer build leaves out the 12000-tick replay: the laps
        // cover the same road.
        if (kit_sanitized() && p.end == replay_end::full_length) continue;
        if (!p.owoot_verdict.empty()) names.push_back(p.name);
    }
    return names;
}

class OwootVerdict : public TempDirTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The files a race loads, the car banks (the rule reads the wheels of
    // "car1") and the recorded replay.
    void record(const replay_plan& plan)
    {
        const data_context context = kit_data_context();
        std::string error;
        ASSERT_TRUE(kit_write_race_files(dir(), &error)) << error;
        ASSERT_TRUE(write_car_banks(context, dir(), &error)) << error;
        const recorded_replay r = record_replay(plan, kit_sample_tracks(), dir());
        ASSERT_EQ(r.error, "");
        ASSERT_TRUE(r.ended);
    }
    // zembrit's main routine, in this process, from program start.
    int run_zembrit(const std::string& name, bool owoot)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        zembrit_install_hooks();
        std::string program = "zembrit", replay = name, rule = "--owoot";
        char* argv[] = {program.data(), replay.data(), rule.data(), nullptr};
        return vrombomain(owoot ? 3 : 2, argv);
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
    // The images without the rule's own progress fields.
    static std::vector<uint8_t> without_progress(std::vector<uint8_t> dump)
    {
        for (uint32_t t = 1; t <= ticks(dump); ++t) {
            uint8_t* car = dump.data() + 2 + static_cast<size_t>(t - 1) * GAME_STATE_SIZE + PLAYER_CAR;
            for (int o = CS_OFS_OWOOT_DIRECTION; o < CS_OFS_OWOOT_JUMP_STATE_END; ++o) car[o] = 0;
            for (int o = CS_OFS_OWOOT_ROUTE_PIECE; o < CS_OFS_OWOOT_PROGRESS_END; ++o) car[o] = 0;
        }
        return dump;
    }
    static bool every_wheel_on(const std::vector<uint8_t>& dump, uint32_t tick, uint8_t surface)
    {
        for (int w = 0; w < 4; ++w)
            if (field(dump, tick, PLAYER_CAR + CS_OFS_WHEEL_SURFACE_FIRST + w) != surface) return false;
        return true;
    }
    static bool a_wheel_on(const std::vector<uint8_t>& dump, uint32_t tick, uint8_t surface)
    {
        for (int w = 0; w < 4; ++w)
            if (field(dump, tick, PLAYER_CAR + CS_OFS_WHEEL_SURFACE_FIRST + w) == surface) return true;
        return false;
    }
    // The first tick (1-based) at which `holds` is true, or 0.
    template <typename F>
    static uint32_t first_tick(const std::vector<uint8_t>& dump, F holds)
    {
        for (uint32_t t = 1; t <= ticks(dump); ++t)
            if (holds(t)) return t;
        return 0;
    }
    const sample_track& track_of(const replay_plan& plan)
    {
        for (const sample_track& t : kit_sample_tracks())
            if (t.name == plan.track) return t;
        return kit_sample_tracks().front();
    }
};

TEST_P(OwootVerdict, ZembritWritesThePlannedVerdictAndCrashesWhereThePlanSays)
{
    const replay_plan* planned = kit_replay_plan(GetParam());
    ASSERT_NE(planned, nullptr) << GetParam();
    const replay_plan& plan = *planned;
    record(plan);
    ASSERT_FALSE(HasFatalFailure());

    // Without the rule: the plain race, no verdict file.
    ASSERT_EQ(run_zembrit(plan.name, false), 0);
    EXPECT_FALSE(exists(plan.name + ".owo"));
    const std::vector<uint8_t> plain = read_file(plan.name + ".BNI");
    ASSERT_EQ(plain.size(), 2 + static_cast<size_t>(ticks(plain)) * GAME_STATE_SIZE);

    ASSERT_EQ(run_zembrit(plan.name, true), 0);
    const std::vector<uint8_t> verdict = read_file(plan.name + ".owo");
    EXPECT_EQ(std::string(verdict.begin(), verdict.end()), plan.owoot_verdict);
    const std::vector<uint8_t> ruled = read_file(plan.name + ".BNI");
    ASSERT_EQ(ruled.size(), plain.size());
    const uint32_t n = ticks(ruled);

    const uint32_t crash = first_tick(ruled, [&](uint32_t t) {
        const int64_t s = field(ruled, t, PLAYER_CAR + CS_OFS_CRASH_STATE);
        return s != CRASH_STATE_RACING && s != CRASH_STATE_FINISHED;
    });
    if (plan.owoot_crash_at == owoot_crash::none) {
        EXPECT_EQ(plan.owoot_verdict, "pass");
        EXPECT_EQ(crash, 0u) << "the rule crashed the car at tick " << crash;
        EXPECT_EQ(field(ruled, n, PLAYER_CAR + CS_OFS_CRASH_STATE), CRASH_STATE_FINISHED);
        EXPECT_EQ(without_progress(ruled), plain) << "a race kept to the road is the same with the rule";
        return;
    }
    EXPECT_EQ(plan.owoot_verdict, "fail");
    ASSERT_NE(crash, 0u) << "the rule never crashed the car";
    EXPECT_EQ(field(ruled, crash, PLAYER_CAR + CS_OFS_CRASH_STATE), CRASH_STATE_CRASHED);
    // Up to the crash the rule changes nothing but its own fields.
    const std::vector<uint8_t> bare = without_progress(ruled);
    for (uint32_t t = 1; t < crash; ++t)
        ASSERT_EQ(state_image_differences(image(plain, t), image(bare, t), 4), "") << "tick " << t;

    switch (plan.owoot_crash_at) {
    case owoot_crash::off_road: {
        const uint32_t grass = first_tick(plain, [&](uint32_t t) { return every_wheel_on(plain, t, SURFACE_GRASS); });
        ASSERT_NE(grass, 0u) << "the car never stands with every wheel on grass";
        EXPECT_GT(crash, grass);
        EXPECT_LE(crash, grass + OFF_ROAD_TICKS_MAX);
        break;
    }
    case owoot_crash::into_gap: {
        // Over the gap the jump holds; the tick a wheel touches the water
        // below, the car is neither jumping nor on the road.
        const uint32_t water = first_tick(plain, [&](uint32_t t) { return a_wheel_on(plain, t, SURFACE_WATER); });
        ASSERT_NE(water, 0u);
        EXPECT_EQ(crash, water);
        EXPECT_EQ(field(ruled, crash - 1, PLAYER_CAR + CS_OFS_CONTACT_TOTAL), 0) << "in the air the tick before";
        break;
    }
    case owoot_crash::leaves_special_piece: {
        // The barrel roll is driven north; the crash is the first tick the
        // car's centre is past its northern edge, with ring gates left.
        const sample_track& track = track_of(plan);
        int row = -1;
        for (int r = 0; r < 30 && row < 0; ++r)
            for (int c = 0; c < 30; ++c)
                if (track.map.element(c, r) == BARREL_ROLL) row = r;
        ASSERT_GE(row, 0);
        const int64_t north_edge = (30 - row) * 1024;
        const uint32_t out =
            first_tick(plain, [&](uint32_t t) { return (field(plain, t, PLAYER_CAR + CS_OFS_POS + 8) >> 6) >= north_edge; });
        EXPECT_EQ(crash, out);
        EXPECT_NE(field(ruled, crash, PLAYER_CAR + CS_OFS_OWOOT_ROUTE_PIECE), 0) << "the piece is still held";
        EXPECT_GT(field(ruled, crash, PLAYER_CAR + CS_OFS_OWOOT_GATE), 0);
        EXPECT_LT(field(ruled, crash, PLAYER_CAR + CS_OFS_OWOOT_GATE), 5) << "the barrel roll's five gates not all passed";
        EXPECT_EQ(field(plain, n, PLAYER_CAR + CS_OFS_CRASH_STATE), CRASH_STATE_FINISHED) << "without the rule the lap is finished";
        break;
    }
    case owoot_crash::none: break;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleReplays, OwootVerdict, ::testing::ValuesIn(planned_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
