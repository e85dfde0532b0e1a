// SPDX-License-Identifier: GPL-2.0-or-later
// Checks of the library interface: reset, the timed write queue, resampling to the
// host rate (pitch kept, interpolation, host-rate clamping) and independent chips.
#include "opl2_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace opl2_probe;

namespace {

struct ratio_case {
    uint32_t host_rate;
    int32_t ratio;
};

void PrintTo(const ratio_case& c, std::ostream* os) {
    *os << c.host_rate << "Hz";
}

class VeltoRatio : public ::testing::TestWithParam<ratio_case> {};

TEST_P(VeltoRatio, ResetDerivesTheResampleRatioFromTheHostRate) {
    const ratio_case c = GetParam();
    auto chip = make_chip(c.host_rate);
    EXPECT_EQ(chip->resample_ratio, c.ratio);
}

// Rates below 49 Hz would give a ratio of 0 (endless resampling) and rates above
// 4194303 Hz wrap the ratio: both are clamped to the nearest supported rate.
INSTANTIATE_TEST_SUITE_P(Rates, VeltoRatio,
                         ::testing::Values(ratio_case{44100, 908}, ratio_case{48000, 988},
                                           ratio_case{49716, 1024}, ratio_case{22050, 454},
                                           ratio_case{49, 1}, ratio_case{48, 1}, ratio_case{0, 1},
                                           ratio_case{4194303, 86390}, ratio_case{4194304, 86390},
                                           ratio_case{0xFFFFFFFFu, 86390}));

TEST(VeltoResample, FirstOutputRunsNoNativeSampleAndTheSecondRunsOne) {
    auto chip = make_chip(44100);
    int16_t s = 1;
    OPL2_GenerateResampled(chip.get(), &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(chip->sample_counter, 0u);
    OPL2_GenerateResampled(chip.get(), &s);
    EXPECT_EQ(chip->sample_counter, 1u);
    // One 10 ms block at 44100 Hz runs 497 or 498 native samples.
    for (int block = 0; block < 20; ++block) {
        const uint64_t before = chip->sample_counter;
        stream(chip.get(), 441);
        const uint64_t ran = chip->sample_counter - before;
        EXPECT_TRUE(ran == 497 || ran == 498) << ran;
    }
}

TEST(VeltoResample, InterpolationTruncatesTowardZero) {
    auto chip = make_chip(44100);
    chip->previous_native_sample = -3;
    chip->current_native_sample = 0;
    chip->resample_position = chip->resample_ratio / 2;
    int16_t s = 0;
    OPL2_GenerateResampled(chip.get(), &s);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(chip->sample_counter, 0u);
}

class VeltoStreamCount : public ::testing::TestWithParam<uint32_t> {};

TEST_P(VeltoStreamCount, WritesExactlyCountSamples) {
    const uint32_t count = GetParam();
    auto chip = make_chip(44100);
    operator_params carrier;
    play_carrier(chip.get(), 0, 0x244, 4, carrier);
    std::vector<int16_t> buffer(count + 8, 0x5A5A);
    OPL2_GenerateStream(chip.get(), buffer.data(), count);
    for (uint32_t i = count; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0x5A5A) << "sample " << i;
    }
    if (count == 0) {
        EXPECT_EQ(chip->sample_counter, 0u);
        EXPECT_EQ(chip->resample_position, 0);
    } else {
        EXPECT_NE(buffer[count - 1], 0x5A5A);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, VeltoStreamCount, ::testing::Values(0u, 1u, 441u, 4096u));

// Stream and one-by-one resampled output are the same sample sequence.
TEST(VeltoResample, StreamMatchesSingleResampledCalls) {
    auto a = make_chip(48000);
    auto b = make_chip(48000);
    operator_params carrier;
    carrier.vibrato = true;
    play_carrier(a.get(), 2, 0x1C8, 4, carrier);
    play_carrier(b.get(), 2, 0x1C8, 4, carrier);
    const auto streamed = stream(a.get(), 2000);
    for (uint32_t i = 0; i < streamed.size(); ++i) {
        int16_t s = 0;
        OPL2_GenerateResampled(b.get(), &s);
        ASSERT_EQ(s, streamed[i]) << "sample " << i;
    }
}

class VeltoHostPitch : public ::testing::TestWithParam<uint32_t> {};

TEST_P(VeltoHostPitch, OutputAtTheHostRateKeepsThePitch) {
    const uint32_t rate = GetParam();
    auto chip = make_chip(rate);
    OPL2_WriteReg(chip.get(), 0x01, 0x20);
    operator_params carrier;
    play_carrier(chip.get(), 1, 0x158, 5, carrier); // about 1044 Hz
    const auto samples = stream(chip.get(), rate);  // one second
    const double expected = expected_frequency(0x158, 5, 1);
    // The ratio is rounded down to 1/1024: the pitch may rise by up to that step.
    const double ratio = static_cast<double>(chip->resample_ratio) / 1024.0;
    const double nominal = static_cast<double>(rate) / OPL2_NATIVE_RATE;
    EXPECT_NEAR(measure_frequency(samples, rate), expected * nominal / ratio, expected * 0.002);
    EXPECT_NEAR(nominal / ratio, 1.0, 1024.0 / (rate * 1024.0 / OPL2_NATIVE_RATE) + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, VeltoHostPitch, ::testing::Values(22050u, 44100u, 48000u, 96000u));

struct extreme_rate_case {
    uint32_t host_rate;
    uint32_t outputs;
    uint64_t native_samples; // run by that many outputs: (outputs - 1) * 1024 / ratio
};

void PrintTo(const extreme_rate_case& c, std::ostream* os) {
    *os << c.host_rate << "Hz";
}

class VeltoExtremeRate : public ::testing::TestWithParam<extreme_rate_case> {};

TEST_P(VeltoExtremeRate, ClampedRatesFinishEveryOutputSample) {
    const extreme_rate_case c = GetParam();
    auto chip = make_chip(c.host_rate);
    operator_params carrier;
    play_carrier(chip.get(), 0, 0x3FF, 7, carrier);
    OPL2_WriteReg(chip.get(), 0xC0, 0x0E); // strong feedback: a loud, busy signal
    const auto samples = stream(chip.get(), c.outputs);
    EXPECT_EQ(chip->sample_counter, c.native_samples);
    EXPECT_GT(peak(samples), 0);
}

// At the lowest ratio every output after the first runs 1024 native samples; at
// the highest, about one native sample per 84 outputs.
INSTANTIATE_TEST_SUITE_P(Rates, VeltoExtremeRate,
                         ::testing::Values(extreme_rate_case{0, 20, 19 * 1024},
                                           extreme_rate_case{1, 20, 19 * 1024},
                                           extreme_rate_case{0xFFFFFFFFu, 3000, 35}));

// ---- Timed write queue ------------------------------------------------------

// Timer 1's reload register shows when a queued write has been applied.
uint8_t applied_value(const opl2_chip* chip) {
    return chip->timer1.reload;
}

TEST(VeltoQueue, FirstQueuedWriteIsAppliedAtTheEndOfTheThirdSample) {
    auto chip = make_chip();
    OPL2_WriteRegBuffered(chip.get(), 0x02, 0x55);
    EXPECT_EQ(chip->write_queue[0].due_time, 2u);
    generate(chip.get(), 2);
    EXPECT_EQ(applied_value(chip.get()), 0);
    generate(chip.get(), 1);
    EXPECT_EQ(applied_value(chip.get()), 0x55);
}

TEST(VeltoQueue, BurstIsSpreadTwoSamplesApart) {
    auto chip = make_chip();
    for (uint8_t i = 1; i <= 10; ++i) {
        OPL2_WriteRegBuffered(chip.get(), 0x02, i);
    }
    std::vector<uint64_t> applied_at;
    uint8_t seen = 0;
    for (int n = 0; n < 30; ++n) {
        const uint64_t counter = chip->sample_counter;
        generate(chip.get(), 1);
        if (applied_value(chip.get()) != seen) {
            seen = applied_value(chip.get());
            EXPECT_EQ(seen, applied_at.size() + 1);
            applied_at.push_back(counter);
        }
    }
    EXPECT_EQ(applied_at, (std::vector<uint64_t>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
}

TEST(VeltoQueue, WriteAfterAPauseIsDueAtOnce) {
    auto chip = make_chip();
    generate(chip.get(), 100);
    OPL2_WriteRegBuffered(chip.get(), 0x02, 0x77);
    OPL2_WriteRegBuffered(chip.get(), 0x03, 0x66);
    EXPECT_EQ(chip->write_queue[0].due_time, 100u);
    EXPECT_EQ(chip->write_queue[1].due_time, 102u);
    generate(chip.get(), 1);
    EXPECT_EQ(chip->timer1.reload, 0x77);
    EXPECT_EQ(chip->timer2.reload, 0);
}

TEST(VeltoQueue, FullRingAppliesTheOldestWriteAtOnce) {
    auto chip = make_chip();
    for (uint32_t i = 0; i < OPL2_WRITE_QUEUE_SIZE; ++i) {
        OPL2_WriteRegBuffered(chip.get(), 0x02, static_cast<uint8_t>(i + 1));
    }
    EXPECT_EQ(applied_value(chip.get()), 0);
    EXPECT_EQ(chip->sample_counter, 0u);
    OPL2_WriteRegBuffered(chip.get(), 0x03, 0x99); // the 1025th
    EXPECT_EQ(applied_value(chip.get()), 1);
    EXPECT_EQ(chip->sample_counter, 2u);
    EXPECT_EQ(chip->read_index, 1u);
    EXPECT_EQ(chip->write_queue[0].due_time, 2050u);
    // The rest drains in order, two samples apart; the newest comes last.
    generate(chip.get(), 2048);
    EXPECT_EQ(applied_value(chip.get()), static_cast<uint8_t>(OPL2_WRITE_QUEUE_SIZE));
    EXPECT_EQ(chip->timer2.reload, 0);
    generate(chip.get(), 2);
    EXPECT_EQ(chip->timer2.reload, 0x99);
}

TEST(VeltoQueue, ImmediateWriteOvertakesPendingQueuedWrites) {
    auto chip = make_chip();
    OPL2_WriteRegBuffered(chip.get(), 0x02, 0x11);
    OPL2_WriteReg(chip.get(), 0x02, 0x22);
    EXPECT_EQ(applied_value(chip.get()), 0x22);
    generate(chip.get(), 3);
    EXPECT_EQ(applied_value(chip.get()), 0x11);
}

TEST(VeltoQueue, RegisterNumbersLoseTheirHighBits) {
    auto chip = make_chip();
    OPL2_WriteRegBuffered(chip.get(), 0x302, 0x44);
    EXPECT_EQ(chip->write_queue[0].reg, 0x102);
    generate(chip.get(), 3);
    EXPECT_EQ(applied_value(chip.get()), 0x44);
}

// A voice programmed through the queue in the middle of a buffer sounds from the
// sample its last write (the key-on) allows: applied at the end of sample d,
// latched into the channel during sample d + 1 (whose waveform still uses the
// level before the attack), mixed in sample d + 2, out of the DAC in sample d + 3.
TEST(VeltoQueue, QueuedKeyOnSoundsAtItsSamplePosition) {
    for (const uint64_t lead_in : {0u, 37u, 300u}) {
        auto chip = make_chip();
        std::vector<int16_t> out = generate(chip.get(), lead_in);
        const uint8_t mod = slot_offset(modulator_slot(0));
        const uint8_t car = slot_offset(carrier_slot(0));
        const std::pair<uint8_t, uint8_t> writes[] = {
            {0x01, 0x20},      {uint8_t(0x40 + mod), 0x3F}, {uint8_t(0x60 + mod), 0x00},
            {uint8_t(0xE0 + mod), 0x01}, {uint8_t(0x20 + car), 0x21}, {uint8_t(0x40 + car), 0x00},
            {uint8_t(0x60 + car), 0xF0}, {0xA0, 0x44},                {0xB0, 0x32}};
        for (const auto& [reg, value] : writes) {
            OPL2_WriteRegBuffered(chip.get(), reg, value);
        }
        // The first write after reset is due no earlier than sample 2.
        const uint64_t key_on_due = std::max<uint64_t>(2, lead_in) + 2 * (std::size(writes) - 1);
        const auto rest = generate(chip.get(), 200);
        out.insert(out.end(), rest.begin(), rest.end());
        for (uint64_t i = 0; i < key_on_due + 3; ++i) {
            ASSERT_EQ(out[i], 0) << "lead-in " << lead_in << " sample " << i;
        }
        EXPECT_NE(out[key_on_due + 3], 0) << "lead-in " << lead_in;
    }
}

// ---- Chips and reset --------------------------------------------------------

TEST(VeltoChips, ChipsAreIndependentAndResetSilences) {
    auto a = make_chip();
    auto b = make_chip();
    operator_params carrier;
    play_carrier(a.get(), 0, 0x244, 4, carrier);
    OPL2_WriteReg(a.get(), 0x02, 0xFF);
    OPL2_WriteReg(a.get(), 0x04, 0x01);
    EXPECT_GT(peak(stream(a.get(), 2000)), 3000);
    EXPECT_EQ(peak(stream(b.get(), 2000)), 0);
    EXPECT_EQ(OPL2_ReadStatus(a.get()), 0xC6);
    EXPECT_EQ(OPL2_ReadStatus(b.get()), 0x06);
    OPL2_Reset(a.get(), 44100);
    EXPECT_EQ(OPL2_ReadStatus(a.get()), 0x06);
    EXPECT_EQ(peak(stream(a.get(), 2000)), 0);
}

TEST(VeltoChips, NullArgumentsAreIgnored) {
    auto chip = make_chip();
    OPL2_Reset(nullptr, 44100);
    OPL2_WriteReg(nullptr, 0xB0, 0x20);
    OPL2_WriteRegBuffered(nullptr, 0xB0, 0x20);
    OPL2_Generate(nullptr, nullptr);
    OPL2_GenerateResampled(nullptr, nullptr);
    OPL2_GenerateStream(nullptr, nullptr, 10);
    OPL2_GenerateStream(chip.get(), nullptr, 10);
    EXPECT_EQ(OPL2_ReadStatus(nullptr), 0x06);
    OPL2_Generate(chip.get(), nullptr);
    EXPECT_EQ(chip->sample_counter, 1u);
}

} // namespace
