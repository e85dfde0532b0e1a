// SPDX-License-Identifier: GPL-2.0-or-later
// Rendering a stream in one call leaves the chip exactly as rendering it one
// host sample at a time does: the same samples, and the same record, field for
// field, after every call. Both agree with the plain reference of the chip
// (opl2_reference.h): the one-sample path sample for sample, the stream path
// output for output, and both in the chip's documented state after every call,
// with the values the library derives from the registers up to date. Random
// register programs (immediate and queued writes, keys, rhythm mode, timers, CSM,
// vibrato and tremolo) drive the three chips side by side.
#include "opl2_probe.h"
#include "opl2_record.h"
#include "opl2_reference.h"
#include "kit/build_info.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

using namespace opl2_probe;
using opl2_record::first_difference;
using opl2_record::first_state_difference;

namespace {

// Instruments and notes rather than uniformly random registers, so that notes
// sound, sustain, decay and release the way music uses the chip.
void random_write(lcg& rng, std::initializer_list<opl2_chip*> chips, bool rhythm_allowed) {
    const uint32_t r = rng.next();
    uint16_t reg;
    uint8_t value = static_cast<uint8_t>(rng.next());
    switch (r % 16) {
    case 0:
        reg = static_cast<uint16_t>(0x20 + slot_offset(rng.next() % 18));
        break;
    case 1:
        reg = static_cast<uint16_t>(0x40 + slot_offset(rng.next() % 18));
        break;
    case 2:
        reg = static_cast<uint16_t>(0x60 + slot_offset(rng.next() % 18));
        break;
    case 3:
        reg = static_cast<uint16_t>(0x80 + slot_offset(rng.next() % 18));
        break;
    case 4:
        reg = static_cast<uint16_t>(0xE0 + slot_offset(rng.next() % 18));
        break;
    case 5:
    case 6:
        reg = static_cast<uint16_t>(0xA0 + rng.next() % 16);
        break;
    case 7:
    case 8:
    case 9:
        reg = static_cast<uint16_t>(0xB0 + rng.next() % 16);
        if (reg == 0xBD && !rhythm_allowed) {
            value &= 0xDF;
        }
        break;
    case 10:
        reg = static_cast<uint16_t>(0xC0 + rng.next() % 16);
        break;
    case 11:
        reg = 0xBD;
        if (!rhythm_allowed) {
            value &= 0xDF;
        }
        break;
    case 12: {
        static constexpr uint8_t chip_regs[] = {0x01, 0x02, 0x03, 0x04, 0x08};
        reg = chip_regs[rng.next() % std::size(chip_regs)];
        if (reg == 0x04 && (value & 0x80) == 0 && (rng.next() & 1)) {
            value &= 0x03;
        }
        break;
    }
    default:
        reg = static_cast<uint16_t>(rng.next() & 0x1FF);
        break;
    }
    const bool buffered = rng.next() % 3 != 0;
    for (opl2_chip* chip : chips) {
        if (buffered) {
            OPL2_WriteRegBuffered(chip, reg, value);
        } else {
            OPL2_WriteReg(chip, reg, value);
        }
    }
}

struct program_case {
    uint32_t seed;
    uint32_t host_rate;
    bool rhythm_allowed;
};

void PrintTo(const program_case& c, std::ostream* os) {
    *os << "seed" << c.seed << "_" << c.host_rate << "Hz" << (c.rhythm_allowed ? "_rhythm" : "");
}

class Opl2StreamEquivalence : public ::testing::TestWithParam<program_case> {};

// The three chips agree in the documented state, and the library's chips keep
// their derived values up to date.
void expect_same_state(const opl2_chip* streamed, const opl2_chip* stepped, const opl2_chip* reference) {
    EXPECT_EQ(first_state_difference(stepped, reference), "") << "one-sample path against the reference";
    EXPECT_EQ(first_state_difference(streamed, reference), "") << "stream path against the reference";
    EXPECT_EQ(opl2_reference::derived_difference(stepped), "") << "one-sample path";
    EXPECT_EQ(opl2_reference::derived_difference(streamed), "") << "stream path";
}

// Steps of each random program (fewer in the sanitizer build, whose
// unoptimised reference chip runs many times slower).
const int PROGRAM_STEPS = kit_sanitized() ? 300 : 1500;

TEST_P(Opl2StreamEquivalence, OneCallEqualsOneSampleAtATime) {
    const program_case c = GetParam();
    auto streamed = make_chip(c.host_rate);
    auto stepped = make_chip(c.host_rate);
    auto reference = make_chip(c.host_rate);
    lcg rng{c.seed};
    std::vector<int16_t> block(2000);
    for (int step = 0; step < PROGRAM_STEPS; ++step) {
        const uint32_t writes = rng.next() % 4 == 0 ? rng.next() % 40 : rng.next() % 3;
        for (uint32_t w = 0; w < writes; ++w) {
            random_write(rng, {streamed.get(), stepped.get(), reference.get()}, c.rhythm_allowed);
        }
        const uint32_t r = rng.next();
        const uint32_t count = r % 5 == 0 ? rng.next() % 2000 : rng.next() % 300;
        OPL2_GenerateStream(streamed.get(), block.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t s = 0;
            OPL2_GenerateResampled(stepped.get(), &s);
            const int16_t expected = opl2_reference::generate_resampled(reference.get());
            ASSERT_EQ(s, expected) << "step " << step << " sample " << i << ": one-sample path against the reference";
            ASSERT_EQ(block[i], s) << "step " << step << " sample " << i;
            // Every native sample the one-sample path ran for this output (two at
            // most at rates from 24858 Hz up).
            ASSERT_EQ(stepped->current_native_sample, reference->current_native_sample) << "step " << step;
            ASSERT_EQ(stepped->previous_native_sample, reference->previous_native_sample) << "step " << step;
        }
        const size_t difference = first_difference(streamed.get(), stepped.get());
        ASSERT_EQ(difference, sizeof(opl2_chip)) << "step " << step << ": records differ at byte offset " << difference;
        expect_same_state(streamed.get(), stepped.get(), reference.get());
        ASSERT_FALSE(HasFailure()) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Opl2StreamEquivalence,
                         ::testing::Values(program_case{11, 44100, false}, program_case{12, 44100, false},
                                           program_case{13, 48000, false}, program_case{14, 49716, false},
                                           program_case{15, 22050, false}, program_case{16, 44100, true},
                                           program_case{17, 96000, true}, program_case{18, 4000000, false}));

// One call of count samples on `streamed` gives what count calls of one sample
// give on `stepped`, and leaves the same record; both agree with the reference.
void expect_stream_as_steps(opl2_chip* streamed, opl2_chip* stepped, opl2_chip* reference, uint32_t count) {
    std::vector<int16_t> block(count);
    OPL2_GenerateStream(streamed, block.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t s = 0;
        OPL2_GenerateResampled(stepped, &s);
        ASSERT_EQ(s, opl2_reference::generate_resampled(reference)) << "sample " << i << " against the reference";
        ASSERT_EQ(block[i], s) << "sample " << i;
    }
    EXPECT_EQ(first_difference(streamed, stepped), sizeof(opl2_chip));
    expect_same_state(streamed, stepped, reference);
}

// Timer 1 keying CSM ends a stretch of samples in the middle of a call; the
// sample after it keys every slot. Both timers run while voices sound.
TEST(Opl2StreamEquivalence, TimersAndCsmKeyingInsideOneCall) {
    auto streamed = make_chip(44100);
    auto stepped = make_chip(44100);
    auto reference = make_chip(44100);
    for (opl2_chip* chip : {streamed.get(), stepped.get(), reference.get()}) {
        operator_params carrier;
        carrier.tremolo = true;
        carrier.vibrato = true;
        carrier.sustain_hold = false;
        carrier.decay_rate = 3;
        carrier.release_rate = 5;
        play_carrier(chip, 0, 0x1C8, 4, carrier);
        play_carrier(chip, 7, 0x2A1, 3, carrier);
        OPL2_WriteReg(chip, 0x02, 0xF0);
        OPL2_WriteReg(chip, 0x03, 0x80);
        OPL2_WriteReg(chip, 0x08, 0x80);
        OPL2_WriteReg(chip, 0x04, 0x03);
    }
    expect_stream_as_steps(streamed.get(), stepped.get(), reference.get(), 5000);
    EXPECT_NE(OPL2_ReadStatus(streamed.get()), 0x06);
}

// A record holding modulator outputs no waveform gives (a caller's damaged or
// hand-made record) streams as it does one sample at a time, within the tables.
TEST(Opl2StreamEquivalence, ModulatorOutputsOutsideTheWaveformsStreamTheSame) {
    auto streamed = make_chip(44100);
    auto stepped = make_chip(44100);
    auto reference = make_chip(44100);
    for (opl2_chip* chip : {streamed.get(), stepped.get(), reference.get()}) {
        operator_params modulator;
        modulator.total_level = 8;
        operator_params carrier;
        for (uint32_t ch = 0; ch < 3; ++ch) {
            write_operator(chip, modulator_slot(ch), modulator);
            write_operator(chip, carrier_slot(ch), carrier);
            OPL2_WriteReg(chip, static_cast<uint16_t>(0xC0 + ch), 0x0E); // feedback 7
            write_frequency(chip, ch, static_cast<uint16_t>(0x150 + 0x40 * ch), 4, true);
        }
        chip->slots[modulator_slot(0)].output = 32767;
        chip->slots[modulator_slot(0)].previous_output = 32767;
        chip->slots[modulator_slot(1)].output = -32768;
        chip->slots[modulator_slot(2)].previous_output = 20000;
    }
    expect_stream_as_steps(streamed.get(), stepped.get(), reference.get(), 600);
}

// ---- The envelope counter's wrap --------------------------------------------

// The envelope clock's counter is 18 bits wide: it wraps after 2^18 clock steps,
// more than ten seconds of sound, which no program above reaches. These fixtures
// set the counter a few steps before its wrap (the timers stopped, so that the
// stream goes through the run engine's path for quiet clocks) and run both paths
// through the wrap against the reference. The run engine steps the envelope
// clock in three places: with the LFO's, in the first sample of a run and in each
// sample that moves the tremolo (j % 64 == 63, the LFO clock starting at 0);
// alone, in the first sample of a stretch between those when its toggle is 1;
// and two samples at a time in the rest. The cases put the wrap into each.
struct wrap_case {
    const char* name;
    uint32_t steps_before_wrap; // clock steps before the one that wraps the counter
    uint8_t toggle;             // the envelope toggle at sample 0
};

void PrintTo(const wrap_case& c, std::ostream* os) {
    *os << c.name;
}

// Nine voices whose envelopes move around the wrap: attacks and decays at rates
// below 12 (their steps follow the counter's lowest set bit) and from 12 up
// (they follow its low two bits), some with key-scaled rates, tremolo and vibrato.
void write_wrap_voices(opl2_chip* chip) {
    static constexpr uint8_t attack[9] = {15, 9, 10, 11, 12, 13, 15, 8, 14};
    static constexpr uint8_t decay[9] = {5, 8, 9, 10, 11, 12, 13, 7, 6};
    static constexpr uint16_t fnum[9] = {0x157, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5, 0x202, 0x220};
    OPL2_WriteReg(chip, 0x01, 0x20);
    OPL2_WriteReg(chip, 0xBD, 0xC0);
    for (uint32_t ch = 0; ch < 9; ++ch) {
        const uint8_t m = slot_offset(modulator_slot(ch));
        const uint8_t c = slot_offset(carrier_slot(ch));
        const uint8_t ksr = (ch & 1) ? 0x10 : 0x00;
        OPL2_WriteReg(chip, 0x20 + m, static_cast<uint8_t>(ksr | 0x02));
        OPL2_WriteReg(chip, 0x40 + m, static_cast<uint8_t>(0x14 + ch));
        OPL2_WriteReg(chip, 0x60 + m, static_cast<uint8_t>(0xF0 | decay[8 - ch]));
        OPL2_WriteReg(chip, 0x80 + m, 0x45);
        OPL2_WriteReg(chip, 0xE0 + m, static_cast<uint8_t>(ch % 4));
        const uint8_t lfo = static_cast<uint8_t>((ch % 3 == 0 ? 0x80 : 0) | (ch % 4 == 1 ? 0x40 : 0));
        OPL2_WriteReg(chip, 0x20 + c, static_cast<uint8_t>(lfo | ksr | 0x01));
        OPL2_WriteReg(chip, 0x40 + c, static_cast<uint8_t>(ch & 3));
        OPL2_WriteReg(chip, 0x60 + c, static_cast<uint8_t>((attack[ch] << 4) | decay[ch]));
        OPL2_WriteReg(chip, 0x80 + c, 0xF6);
        const uint8_t connection = ch == 4 ? 1 : 0;
        OPL2_WriteReg(chip, static_cast<uint16_t>(0xC0 + ch), static_cast<uint8_t>(((ch % 7) << 1) | connection));
        write_frequency(chip, ch, fnum[ch], static_cast<uint8_t>(2 + ch % 6), true);
    }
}

// A chip with the wrap voices, its clocks set steps_before_wrap steps short of
// the counter's wrap.
std::unique_ptr<opl2_chip> make_wrap_chip(const wrap_case& c) {
    auto chip = make_chip(OPL2_NATIVE_RATE); // one native sample per output
    write_wrap_voices(chip.get());
    chip->envelope_counter = 0x3FFFF - c.steps_before_wrap;
    chip->envelope_carry = 0;
    chip->envelope_toggle = c.toggle;
    return chip;
}

constexpr uint32_t WRAP_SAMPLES = 700;

class Opl2EnvelopeCounterWrap : public ::testing::TestWithParam<wrap_case> {};

TEST_P(Opl2EnvelopeCounterWrap, OneSamplePathFollowsTheReferenceThroughTheWrap) {
    const wrap_case c = GetParam();
    auto chip = make_wrap_chip(c);
    auto reference = make_wrap_chip(c);
    for (uint32_t j = 0; j < WRAP_SAMPLES; ++j) {
        int16_t s = 0;
        OPL2_Generate(chip.get(), &s);
        ASSERT_EQ(s, opl2_reference::generate(reference.get())) << "sample " << j;
        ASSERT_EQ(first_state_difference(chip.get(), reference.get()), "") << "after sample " << j;
    }
    EXPECT_EQ(opl2_reference::derived_difference(chip.get()), "");
    EXPECT_LT(chip->envelope_counter, 0x400u) << "the counter wrapped";
}

TEST_P(Opl2EnvelopeCounterWrap, StreamPathFollowsTheReferenceThroughTheWrap) {
    const wrap_case c = GetParam();
    auto chip = make_wrap_chip(c);
    auto reference = make_wrap_chip(c);
    // One call through the wrap, so that the runs fall as the case says; then one more.
    for (const uint32_t count : {WRAP_SAMPLES, 300u}) {
        const auto samples = stream(chip.get(), count);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(samples[i], opl2_reference::generate_resampled(reference.get())) << "output " << i;
        }
        EXPECT_GT(peak(samples), 1000) << "the voices sound";
        ASSERT_EQ(first_state_difference(chip.get(), reference.get()), "");
        EXPECT_EQ(opl2_reference::derived_difference(chip.get()), "");
    }
    EXPECT_LT(chip->envelope_counter, 0x400u) << "the counter wrapped";
}

// Sample 0 applies the latched key-ons one sample at a time; the stream's first
// run starts at sample 1. The clock steps in samples whose toggle is 1: the wrap
// comes in sample 2 * steps_before_wrap + 1 - toggle.
INSTANTIATE_TEST_SUITE_P(Places, Opl2EnvelopeCounterWrap,
                         ::testing::Values(wrap_case{"first_sample_of_a_run", 0, 0},          // sample 1
                                           wrap_case{"two_samples_at_a_time", 10, 0},         // sample 21
                                           wrap_case{"sample_that_moves_the_tremolo", 31, 0}, // sample 63
                                           wrap_case{"first_sample_of_a_stretch", 32, 1}));   // sample 64

} // namespace
