// SPDX-License-Identifier: GPL-2.0-or-later
// The sample replays: recorded with the scripted driver on the real game step,
// saved by the game's replay writer, and stepped again from their files at
// their own tick rate they do what their plans say: the laps finish without a
// crash at 20 and at 10 ticks a second (the opponent with its starting speed
// table too), the crash sinks in the pond, the long one fills the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/generated_data.h"
#include "kit/temp_dir.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"

namespace {

constexpr uint8_t CRASHED = 1, IN_WATER = 2, FINISHED = 3;

class SampleReplays : public TempDirTest {
protected:
    // The files a race loads.
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(kit_write_race_files(dir(), &error)) << error;
    }
};

// What happened to both cars over a run.
struct race_watch {
    bool player_crashed = false, opponent_crashed = false;
    static void tick(void* user)
    {
        auto* w = static_cast<race_watch*>(user);
        w->player_crashed |= state.player.crash_state == CRASHED || state.player.crash_state == IN_WATER;
        w->opponent_crashed |= state.opponent.crash_state == CRASHED || state.opponent.crash_state == IN_WATER;
    }
};

TEST_F(SampleReplays, EachDoesWhatItsPlanSaysWhenSteppedFromItsFile)
{
    for (const replay_plan& plan : sample_replay_plans()) {
        SCOPED_TRACE(plan.name);
        const recorded_replay recorded = record_replay(plan, kit_sample_tracks(), dir());
        ASSERT_EQ(recorded.error, "");
        EXPECT_TRUE(recorded.ended);

        const std::vector<uint8_t> file = read_file(plan.name + ".rpl");
        ASSERT_EQ(file.size(), static_cast<size_t>(REPLAY_FILE_OVERHEAD + recorded.ticks));
        EXPECT_EQ(file[RH_OFS_FRAMES_PER_SECOND], plan.frames_per_second);
        EXPECT_EQ(file[RH_OFS_LENGTH] | file[RH_OFS_LENGTH + 1] << 8, recorded.ticks);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[RH_OFS_PLAYER_CAR_ID]), 4), plan.player_car);
        EXPECT_EQ(file[RH_OFS_OPPONENT_NUMBER], plan.opponent);

        race_watch watch;
        const recorded_replay stepped = step_replay_file(dir(), plan.name, race_watch::tick, &watch);
        ASSERT_EQ(stepped.error, "");
        EXPECT_EQ(stepped.ticks, recorded.ticks);
        EXPECT_EQ(stepped.player_crash_state, recorded.player_crash_state);
        EXPECT_EQ(stepped.opponent_crash_state, recorded.opponent_crash_state);
        switch (plan.end) {
        case replay_end::finished:
        case replay_end::race_over:
        case replay_end::full_length:
            EXPECT_EQ(stepped.player_crash_state, FINISHED);
            EXPECT_FALSE(watch.player_crashed);
            break;
        case replay_end::crashed:
            EXPECT_EQ(stepped.player_crash_state, IN_WATER);
            break;
        }
        if (plan.opponent != 0 && plan.end != replay_end::race_over) {
            EXPECT_EQ(stepped.opponent_crash_state, FINISHED);
            EXPECT_FALSE(watch.opponent_crashed);
        }
        if (plan.end == replay_end::full_length) {
            EXPECT_EQ(stepped.ticks, REPLAY_MAX_TICKS);
        }
    }
}

TEST_F(SampleReplays, RecordingTwiceGivesTheSameFile)
{
    const replay_plan plan = sample_replay_plans()[0];
    ASSERT_EQ(record_replay(plan, kit_sample_tracks(), dir()).error, "");
    const std::vector<uint8_t> first = read_file(plan.name + ".rpl");
    ASSERT_EQ(record_replay(plan, kit_sample_tracks(), dir()).error, "");
    EXPECT_EQ(read_file(plan.name + ".rpl"), first);
}

}  // namespace
