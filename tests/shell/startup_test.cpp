// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up: the option scan (table of argument vectors and the options that
// stop the program), the benchmark's readings to detail level and tick rate,
// the random warm-up's poll count, and the small helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "platform/dos_runtime.h"
#include "runtime/random.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"

namespace {

// Each test starts from a fresh program with the shell's globals put back, so options, generators
// and config left by one test never reach the next.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        shell_reset();
        sdl3_batch_mode = 1;
    }
    // Builds an argument vector the way main receives it, with the program name first and a null
    // pointer last; argc counts only the real entries. The strings live in the by-value copy
    // `args` until the call returns, which keeps the `char*` pointers valid.
    static void scan(std::vector<std::string> args)
    {
        args.insert(args.begin(), "moltavex");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        startup_scan_options(static_cast<int>(args.size()), argv.data());
    }
};

TEST_F(StartupTest, OptionScan)
{
    // Each case gives the arguments, the option set expected after the scan, and the audio driver
    // string expected afterwards.
    const struct {
        std::vector<std::string> args;
        startup_option_set expected;
        const char* driver;
    } cases[] = {
        {{}, {}, "ad15"},
        {{"--ZV:High"}, {0, 0, 0, 0, 2, 1, 0, 0}, "ad15"},
        {{"--zv:low", "--ogg:ON"}, {0, 0, 0, 0, 4, 1, 1, 1}, "ad15"},
        {{"--ogg:off"}, {0, 0, 0, 0, 0, 0, 0, 1}, "ad15"},
        {{"--nointro", "/nd", "/h"}, {4, 0, 1, 1, 0, 0, 0, 0}, "ad15"},
        // Capitals are other switches; a longer switch counts as its prefix.
        {{"/NS", "--NOINTRO", "/nsx"}, {0, 1, 0, 0, 0, 0, 0, 0}, "ad15"},
        {{"/ssb"}, {}, "ad15"},
        {{"/sSb"}, {}, "ad15"},
        {{"/smt"}, {}, "mt15"},
        {{"/s"}, {}, "ad15"},
        {{"/sx"}, {}, "ad15"},
        {{"", "unknown", "--licenses"}, {}, "ad15"},
    };
    for (const auto& c : cases) {
        // Each case starts from "ad15", so a case that rewrites the driver string, such as "/smt"
        // giving "mt15", does not carry over into the next.
        std::memcpy(audiodriverstring, "ad15", AUDIO_DRIVER_STRING_CHARS);
        scan(c.args);
        // Failures are labelled by the first argument, or "(none)" for the empty vector.
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(startup_options.video_mode, c.expected.video_mode) << label;
        EXPECT_EQ(startup_options.no_sound, c.expected.no_sound) << label;
        EXPECT_EQ(startup_options.nd_given, c.expected.nd_given) << label;
        EXPECT_EQ(startup_options.skip_intro, c.expected.skip_intro) << label;
        EXPECT_EQ(startup_options.preset, c.expected.preset) << label;
        EXPECT_EQ(startup_options.preset_given, c.expected.preset_given) << label;
        EXPECT_EQ(startup_options.ogg_enabled, c.expected.ogg_enabled) << label;
        EXPECT_EQ(startup_options.ogg_given, c.expected.ogg_given) << label;
        EXPECT_STREQ(audiodriverstring, c.driver) << label;
    }
}

TEST_F(StartupTest, OptionsThatStopTheProgram)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--zv:low", "--zv:high"}, "Only one Ampliview preset may be specified \\(--zv:\\)\\."},
        {{"--zv:"}, "Invalid Ampliview preset '--zv:'; use --zv:auto"},
        {{"--zv:ultra"}, "Invalid Ampliview preset '--zv:ultra'"},
        {{"--ogg:on", "--ogg:on"}, "Only one Ogg music option may be specified \\(--ogg:\\)\\."},
        {{"--ogg:yes"}, "Invalid Ogg music option '--ogg:yes'; use --ogg:on or --ogg:off\\."},
    };
    // Each case runs in a death-test child that must exit with status 1. The message is a regular
    // expression, which is why the parentheses and dots are escaped.
    for (const auto& c : cases) EXPECT_EXIT(scan(c.args), ::testing::ExitedWithCode(1), c.message);
}

TEST_F(StartupTest, BenchmarkReadingsToDetailAndRate)
{
    const struct {
        // As the table has it, `d` alone picks the detail level while `a` is 5: below 35 gives 0,
        // 35 to 54 gives 1, 55 to 74 gives 2, and 75 or more gives 3 with the rate dropping from
        // 20 to 10. With `a` at 9 the video counts as slow; then d = 100 gives detail 4, while d =
        // 0 still gives detail 0 at rate 20.
        uint32_t a, b, d;
        uint8_t detail;
        uint16_t rate, slow;
    } cases[] = {
        {5, 9, 34, 0, 20, 0}, {5, 9, 35, 1, 20, 0}, {5, 9, 54, 1, 20, 0}, {5, 9, 55, 2, 20, 0},
        {5, 9, 74, 2, 20, 0}, {5, 9, 75, 3, 10, 0}, {5, 9, 99, 3, 10, 0}, {5, 9, 100, 3, 10, 0},
        {9, 9, 100, 4, 10, 1}, {9, 5, 100, 4, 10, 1}, {9, 5, 0, 0, 20, 1},
    };
    for (const auto& c : cases) {
        const startup_benchmark_result r = startup_benchmark_choice(c.a, c.b, c.d);
        EXPECT_EQ(r.detail_level, c.detail) << c.d;
        EXPECT_EQ(r.ticks_per_second, c.rate) << c.d;
        EXPECT_EQ(r.slow_video, c.slow) << c.a << " " << c.b;
    }
}

// A status that changes after exactly `polls` polls.
uint16_t polls_left;
// Answers 0 for the first `polls_left` calls and 1 from then on. For example, polls_left = 2
// yields 0, 0, 1.
uint8_t fake_status()
{
    if (polls_left == 0) return 1;
    --polls_left;
    return 0;
}

// The generators after n rounds of the warm-up from a fixed seed.
std::pair<uint32_t, uint8_t> generators_after(uint16_t rounds)
{
    // Uses the same seeds the test sets before `random_wait`, so both sides start the generators
    // from equal states.
    legacy_rand_seed = 1;
    static const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', 0};
    init_tobalrandom(seed);
    // One round advances each generator once; the 255 further steps after the rounds belong to the
    // expected end state too.
    for (uint16_t i = 0; i < rounds; ++i) {
        legacy_rand();
        get_tobalrandom();
    }
    for (int i = 0; i < 255; ++i) {
        get_tobalrandom();
        legacy_rand();
    }
    return {legacy_rand_seed, get_tobalrandom()};
}

TEST_F(StartupTest, RandomWarmUpRunsOneRoundPerPoll)
{
    // Replaces the video status poll, so the number of polls before the change is set exactly by
    // `polls_left`.
    startup_video_status = fake_status;
    for (uint16_t polls : {uint16_t{1}, uint16_t{500}, uint16_t{1024}, uint16_t{1025}, uint16_t{13000}}) {
        // Expected rounds are the poll count, capped at 12000, except that 1024 polls expect 109.
        // For example, 500 polls give 500 rounds and 13000 polls give 12000.
        const uint16_t rounds = polls == 1024 ? 109 : (polls > 12000 ? 12000 : polls);
        const auto expected = generators_after(rounds);
        legacy_rand_seed = 1;
        static const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', 0};
        init_tobalrandom(seed);
        // The first read, then the polls up to the one that sees the change.
        polls_left = polls;
        EXPECT_EQ(random_wait(), 0);
        EXPECT_EQ(legacy_rand_seed, expected.first) << polls;
        EXPECT_EQ(get_tobalrandom(), expected.second) << polls;
    }
}

TEST_F(StartupTest, DefaultCarAndMaterialCopies)
{
    // Filling with 0x55 shows which bytes `set_default_car` leaves alone. `opponent_car_id[1]` and
    // `track_name[0]` keep 0x55, while `opponent_car_id[0]` becomes 0xFF.
    std::memset(&gameconfig, 0x55, sizeof gameconfig);
    set_default_car();
    EXPECT_EQ(std::memcmp(gameconfig.player_car_id, "COUN", 4), 0);
    EXPECT_EQ(gameconfig.player_car_colour, 0);
    EXPECT_EQ(gameconfig.player_transmission, 1);
    EXPECT_EQ(gameconfig.opponent_number, 0);
    EXPECT_EQ(static_cast<uint8_t>(gameconfig.opponent_car_id[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(gameconfig.opponent_car_id[1]), 0x55);
    EXPECT_EQ(gameconfig.opponent_car_colour, 0);
    EXPECT_EQ(gameconfig.track_name[0], 0x55);
    EXPECT_EQ(video_backbuffer_copy_required(), 0);
}

} // namespace
