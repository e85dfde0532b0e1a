// SPDX-License-Identifier: GPL-2.0-or-later
// Physics checks of the OPL2 chip emulation on generated samples: pitch, levels,
// envelope rates, waveforms, rhythm mode, timers, CSM, latched frequency writes
// and the DAC quantisation.
#include "opl2_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <optional>

using namespace opl2_probe;

namespace {

// Sets register 01 to 0x20, which enables the waveform select bit. Opl2Waveform shows that with
// this bit clear, a waveform write is ignored and the sine shape stays. Tests that need waveform
// writes to take effect build their chip here.
std::unique_ptr<opl2_chip> make_chip_with_waveforms() {
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0x01, 0x20);
    return chip;
}

// A chip straight from make_chip must output only zeros for 4096 samples and report status 0x06,
// the value with no timer flag set. The status tests add 0x80, 0x40 and 0x20 on top of these low
// bits, which are always present.
TEST(Opl2Chip, FreshChipIsSilentAndReportsNoTimer) {
    auto chip = make_chip();
    for (int16_t s : generate(chip.get(), 4096)) {
        ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(OPL2_ReadStatus(chip.get()), 0x06);
}

// ---- Pitch ------------------------------------------------------------------

struct pitch_case {
    uint16_t fnum;
    uint8_t block;
    // The register value for the frequency multiplier. The cases show it does not map one to one:
    // 0 halves the pitch, 11 gives 10 and 15 gives 15.
    uint8_t multiplier;
};

// Gives the parameter a readable name, so a failing case is reported by its register values rather
// than as raw bytes.
void PrintTo(const pitch_case& c, std::ostream* os) {
    *os << "fnum" << c.fnum << "_block" << int(c.block) << "_mult" << int(c.multiplier);
}

class Opl2Pitch : public ::testing::TestWithParam<pitch_case> {};

// Plays the carrier on channel 4 for one second of native-rate samples. The measured pitch must be
// within 0.2 percent of what expected_frequency gives for the same registers.
TEST_P(Opl2Pitch, SustainedNoteHasTheFrequencyOfItsRegisters) {
    const pitch_case c = GetParam();
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.multiplier = c.multiplier;
    play_carrier(chip.get(), 4, c.fnum, c.block, carrier);
    const auto samples = generate(chip.get(), OPL2_NATIVE_RATE);
    const double expected = expected_frequency(c.fnum, c.block, c.multiplier);
    EXPECT_NEAR(measure_frequency(samples, OPL2_NATIVE_RATE), expected, expected * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Registers, Opl2Pitch,
                         ::testing::Values(pitch_case{0x244, 4, 1},    // about 440 Hz
                                           pitch_case{0x200, 7, 1},    // 16 samples per period
                                           pitch_case{0x1C8, 3, 2},    // multiplier 2
                                           pitch_case{0x3FE, 2, 0},    // multiplier 0 halves
                                           pitch_case{0x158, 3, 15},   // multiplier 15 gives 15, not 16
                                           pitch_case{0x0C0, 5, 11},   // 11 gives 10
                                           pitch_case{0x2A0, 0, 8},
                                           pitch_case{0x100, 6, 5}));

// ---- Levels: total level and key-scale level --------------------------------

struct level_case {
    uint8_t total_level;
    uint8_t ksl;
    uint16_t fnum;
    uint8_t block;
    double ratio; // peak against the same note at total level 0 and no key scaling
};

void PrintTo(const level_case& c, std::ostream* os) {
    *os << "tl" << int(c.total_level) << "_ksl" << int(c.ksl) << "_fnum" << c.fnum << "_block" << int(c.block);
}

class Opl2Level : public ::testing::TestWithParam<level_case> {};

// Plays the note on channel 0, varying only total level and key-scale level. It then takes the
// peak of 4000 samples starting at index 100, which leaves out the first samples after key-on.
int32_t held_peak(const level_case& c, uint8_t total_level, uint8_t ksl) {
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.total_level = total_level;
    carrier.ksl = ksl;
    play_carrier(chip.get(), 0, c.fnum, c.block, carrier);
    return peak(generate(chip.get(), 4000), 100);
}

TEST_P(Opl2Level, AttenuationStepsScaleTheAmplitude) {
    const level_case c = GetParam();
    const double loud = held_peak(c, 0, 0);
    const double quiet = held_peak(c, c.total_level, c.ksl);
    // Expected ratios follow 2^(-tl/8) for total level and 2^(-units/32) for key scaling. Total
    // level 4 gives 2^-0.5, about 0.7071. Key-scale value 2 at the top of block 7 gives 224 >> 2 =
    // 56 units, so 2^-1.75, about 0.2973. The tolerance is 3 percent of the expected ratio, not an
    // absolute margin.
    EXPECT_NEAR(quiet / loud, c.ratio, c.ratio * 0.03) << "loud " << loud << " quiet " << quiet;
}

// A total-level step is 0.75 dB: 8 steps halve the amplitude. Key scaling at the
// top of block 7 attenuates by 224 >> shift envelope units of 3/32 dB, with the
// shift 1, 2, 0 for the register values 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(Steps, Opl2Level,
                         ::testing::Values(level_case{1, 0, 0x200, 4, 0.917004},
                                           level_case{4, 0, 0x200, 4, 0.707107},
                                           level_case{8, 0, 0x200, 4, 0.5},
                                           level_case{16, 0, 0x200, 4, 0.25},
                                           level_case{40, 0, 0x200, 4, 1.0 / 32},
                                           level_case{0, 2, 0x3FE, 7, 0.297302},  // 56 units
                                           level_case{0, 1, 0x3FE, 7, 0.088388},  // 112 units
                                           level_case{0, 3, 0x3FE, 7, 0.0078125}, // 224 units
                                           level_case{0, 3, 0x3FE, 0, 1.0}));     // block 0 unscaled

// ---- Envelope rates ---------------------------------------------------------

// A 3107 Hz tone: exactly 16 samples per period, with a sample on every peak.
constexpr uint16_t RATE_FNUM = 0x200;
constexpr uint8_t RATE_BLOCK = 7;
// Peak sample of this tone at full level. attack_time stops at 3/4 of it, which is 3063.
// decay_time starts within 8 of it and stops when a period's peak falls below a quarter, which is
// 1021.
constexpr int32_t FULL_PEAK = 4084;

// Samples from key-on until the amplitude first reaches 3/4 of full scale.
size_t attack_time(uint8_t attack_rate) {
    // Only the attack rate is varied. The loop generates native samples one at a time, and the
    // index of the first sample whose magnitude reaches the threshold is the attack time.
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.attack_rate = attack_rate;
    play_carrier(chip.get(), 0, RATE_FNUM, RATE_BLOCK, carrier);
    for (size_t t = 0; t < 400000; ++t) {
        int16_t s = 0;
        OPL2_Generate(chip.get(), &s);
        if (std::abs(static_cast<int32_t>(s)) >= FULL_PEAK * 3 / 4) {
            return t;
        }
    }
    // 0 means the threshold was never reached within 400000 samples. Callers assert only that the
    // faster rate is nonzero, so a timed-out slower rate shows up as a ratio of 0 and fails the
    // comparison.
    return 0;
}

// Samples from full level until the last period's peak falls below a quarter.
size_t decay_time(uint8_t decay_rate) {
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.decay_rate = decay_rate;
    // Sustain level 15 holds near silence (see SustainLevelFifteenHoldsJustAboveSilence), so the
    // decay phase runs far enough to cross the quarter-peak threshold.
    carrier.sustain_level = 15;
    play_carrier(chip.get(), 0, RATE_FNUM, RATE_BLOCK, carrier);
    // A ring of the last 16 samples, exactly one period of the tone. Since a sample lands on every
    // peak, the ring's maximum is the current period's peak.
    std::vector<int16_t> window(16, 0);
    size_t start = 0;
    bool started = false;
    for (size_t t = 0; t < 400000; ++t) {
        int16_t s = 0;
        OPL2_Generate(chip.get(), &s);
        window[t % 16] = s;
        if (!started) {
            // Timing starts at the first sample within 8 of full scale, which marks the end of the
            // attack.
            if (std::abs(static_cast<int32_t>(s)) >= FULL_PEAK - 8) {
                started = true;
                start = t;
            }
            continue;
        }
        // Waiting 16 samples past the start means every sample in the window was produced after
        // timing began.
        if (t >= start + 16 && peak(window) < FULL_PEAK / 4) {
            return t - start;
        }
    }
    return 0;
}

class Opl2EnvelopeRate : public ::testing::TestWithParam<uint8_t> {};

// Compares each rate with the next one up. One rate step should halve the time, so slow/fast must
// be 2 within 0.15.
TEST_P(Opl2EnvelopeRate, AttackTimeHalvesPerRateStep) {
    const uint8_t rate = GetParam();
    const double slow = static_cast<double>(attack_time(rate));
    const double fast = static_cast<double>(attack_time(rate + 1));
    ASSERT_GT(fast, 0.0);
    EXPECT_NEAR(slow / fast, 2.0, 0.15) << "rate " << int(rate) << ": " << slow << " vs " << fast;
}

// Applies the same doubling rule to the decay phase, timed by decay_time from full level to the
// first period whose peak is below a quarter.
TEST_P(Opl2EnvelopeRate, DecayTimeHalvesPerRateStep) {
    const uint8_t rate = GetParam();
    const double slow = static_cast<double>(decay_time(rate));
    const double fast = static_cast<double>(decay_time(rate + 1));
    ASSERT_GT(fast, 0.0);
    EXPECT_NEAR(slow / fast, 2.0, 0.15) << "rate " << int(rate) << ": " << slow << " vs " << fast;
}

// Faster rates finish within a few periods of the 16-sample tone, too coarse to time.
INSTANTIATE_TEST_SUITE_P(Rates, Opl2EnvelopeRate, ::testing::Values(3, 5, 7, 9));

// Key scaling of the envelope rates: the key-scale value (block * 2 plus the
// F-number bit that register 08 picks) adds to the rate in full with the KSR bit
// set, in quarters without it.
struct key_scale_rate_case {
    bool ksr;
    // Sets bit 0x40 of register 08, which chooses which F-number bit joins block * 2 in the
    // key-scale value.
    bool note_select;
    uint16_t fnum_a;
    uint8_t block_a;
    uint16_t fnum_b;
    uint8_t block_b;
    double speed_ratio; // decay speed of b against a
};

void PrintTo(const key_scale_rate_case& c, std::ostream* os) {
    *os << (c.ksr ? "ksr" : "no_ksr") << (c.note_select ? "_nts" : "") << "_block" << int(c.block_a) << "_to"
        << int(c.block_b) << "_fnum" << c.fnum_a << "_to" << c.fnum_b;
}

// Samples from key-on (instant attack, held at level 0) until the level reaches 256.
size_t level_decay_time(const key_scale_rate_case& c, uint16_t fnum, uint8_t block) {
    // A plain make_chip is enough here, because the envelope level is read from the slot directly
    // and the waveform does not matter. Decay rate 5 with sustain level 15 leaves a long decay to
    // time.
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0x08, c.note_select ? 0x40 : 0x00);
    operator_params carrier;
    carrier.decay_rate = 5;
    carrier.sustain_level = 15;
    play_carrier(chip.get(), 0, fnum, block, carrier);
    // Rewrites the carrier's register 0x20 after play_carrier has set it. The values 0x31 and 0x21
    // differ only in bit 0x10, the KSR bit this test toggles, so every other setting in that
    // register is the same for both runs.
    OPL2_WriteReg(chip.get(), static_cast<uint16_t>(0x20 + slot_offset(carrier_slot(0))), c.ksr ? 0x31 : 0x21);
    // A reference into chip->slots, so it sees the level that each generate call updates.
    const opl2_slot& slot = chip->slots[carrier_slot(0)];
    for (size_t t = 0; t < 400000; ++t) {
        generate(chip.get(), 1);
        // The level counts attenuation upward from 0, so 256 is reached partway through the decay
        // toward 0x1FF.
        if (slot.envelope_level >= 256) {
            return t;
        }
    }
    return 0;
}

class Opl2KeyScaleRate : public ::testing::TestWithParam<key_scale_rate_case> {};

// Decay rate 5 counts as 20 in quarter steps, plus the key-scale value. With KSR set, going from
// block 2 to block 4 adds 4, giving 24 against 20, twice as fast. Going from F-number 0x100 to
// 0x300 at block 0 sets bit 9 and adds 1, a ratio of 1.25. With note select the bit used is bit 8,
// so 0x200 to 0x100 also gives 1.25. Without KSR the value is shifted right by 2. Block 7 with
// 0x300 gives 15 >> 2 = 3, a ratio of 1.75, while block 1 gives 3 >> 2 = 0, a ratio of 1.0.
TEST_P(Opl2KeyScaleRate, KeyScaleValueSpeedsUpTheEnvelope) {
    const key_scale_rate_case c = GetParam();
    const double slow = static_cast<double>(level_decay_time(c, c.fnum_a, c.block_a));
    const double fast = static_cast<double>(level_decay_time(c, c.fnum_b, c.block_b));
    ASSERT_GT(fast, 0.0);
    EXPECT_NEAR(slow / fast, c.speed_ratio, c.speed_ratio * 0.05) << slow << " vs " << fast;
}

// A rate step of 4 doubles the speed; each of the low two steps adds a quarter.
INSTANTIATE_TEST_SUITE_P(Values, Opl2KeyScaleRate,
                         ::testing::Values(key_scale_rate_case{true, false, 0x100, 2, 0x100, 4, 2.0},
                                           key_scale_rate_case{true, false, 0x100, 0, 0x300, 0, 1.25},
                                           key_scale_rate_case{true, true, 0x200, 0, 0x100, 0, 1.25},
                                           key_scale_rate_case{true, true, 0x000, 0, 0x100, 0, 1.25},
                                           key_scale_rate_case{false, false, 0x100, 0, 0x300, 7, 1.75},
                                           key_scale_rate_case{false, false, 0x100, 0, 0x300, 1, 1.0}));

// Expected envelope level and phase after the first and second samples following key-on, for a
// given attack rate.
struct key_on_case {
    uint8_t attack_rate;
    uint16_t level_after_first;
    uint8_t phase_after_first;
    uint8_t phase_after_second;
};

void PrintTo(const key_on_case& c, std::ostream* os) {
    *os << "attack_rate" << int(c.attack_rate);
}

class Opl2KeyOn : public ::testing::TestWithParam<key_on_case> {};

// play_carrier's key-on is latched, and the slot stays in release until the next sample runs. Rate
// 15 reaches level 0 in that first sample and moves on to decay in the second. Rate 0 enters
// attack at the silent level 0x1FF and stays in attack.
TEST_P(Opl2KeyOn, KeyOnFromReleaseStartsTheAttackInTheNextSample) {
    const key_on_case c = GetParam();
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.attack_rate = c.attack_rate;
    play_carrier(chip.get(), 0, 0x200, 4, carrier);
    const opl2_slot& slot = chip->slots[carrier_slot(0)];
    EXPECT_EQ(slot.envelope_phase, OPL2_ENV_RELEASE); // latched, not yet applied
    int16_t s = 0;
    OPL2_Generate(chip.get(), &s);
    EXPECT_EQ(slot.envelope_level, c.level_after_first);
    EXPECT_EQ(slot.envelope_phase, c.phase_after_first);
    OPL2_Generate(chip.get(), &s);
    EXPECT_EQ(slot.envelope_phase, c.phase_after_second);
}

INSTANTIATE_TEST_SUITE_P(AttackRates, Opl2KeyOn,
                         ::testing::Values(key_on_case{15, 0, OPL2_ENV_ATTACK, OPL2_ENV_DECAY},
                                           key_on_case{0, 0x1FF, OPL2_ENV_ATTACK, OPL2_ENV_ATTACK}));

TEST(Opl2Envelope, SustainLevelFifteenHoldsJustAboveSilence) {
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.decay_rate = 12;
    carrier.sustain_level = 15;
    play_carrier(chip.get(), 0, 0x200, 4, carrier);
    generate(chip.get(), 30000);
    const opl2_slot& slot = chip->slots[carrier_slot(0)];
    // Register value 15 is stored as 31, so the sustain point is 31 << 4 = 0x1F0. After 30000
    // samples at decay rate 12, the level must be in sustain at 0x1F0, and the test allows up to 3
    // above it.
    EXPECT_EQ(slot.reg_sustain_level, 31);
    EXPECT_EQ(slot.envelope_phase, OPL2_ENV_SUSTAIN);
    EXPECT_GE(slot.envelope_level, 0x1F0);
    EXPECT_LE(slot.envelope_level, 0x1F3);
}

struct sustain_case {
    bool hold;
    uint8_t release_rate;
    // Whether the tail of a note that is still keyed must be fully silent.
    bool silent_while_keyed;
};

void PrintTo(const sustain_case& c, std::ostream* os) {
    *os << (c.hold ? "hold" : "no_hold") << "_release_rate" << int(c.release_rate);
}

class Opl2Sustain : public ::testing::TestWithParam<sustain_case> {};

// With sustain hold off, a keyed note does not stop at the sustain level but keeps falling at the
// release rate. Release rate 10 silences it before sample 19000, while release rate 0 never lowers
// it. With hold on, the note stays at its sustain level. The key is still 1 at the end, so any
// silence comes from the envelope, not from a key-off.
TEST_P(Opl2Sustain, HeldNoteDecaysAtTheReleaseRateUnlessSustainHolds) {
    const sustain_case c = GetParam();
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.sustain_level = 2;
    carrier.decay_rate = 12;
    carrier.release_rate = c.release_rate;
    carrier.sustain_hold = c.hold;
    play_carrier(chip.get(), 0, 0x200, 4, carrier);
    const auto samples = generate(chip.get(), 20000);
    EXPECT_EQ(peak(samples, 19000) == 0, c.silent_while_keyed);
    EXPECT_EQ(chip->slots[carrier_slot(0)].key, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, Opl2Sustain,
                         ::testing::Values(sustain_case{true, 10, false}, sustain_case{false, 10, true},
                                           sustain_case{false, 0, false}));

// write_frequency with false rewrites the same pitch with the key bit clear. The first 200 samples
// after key-off must still peak above 3000, so the release is gradual. From sample 19000 onward
// the output must be 0, with the slot marked silenced.
TEST(Opl2Envelope, KeyOffReleasesToSilence) {
    auto chip = make_chip_with_waveforms();
    operator_params carrier;
    carrier.release_rate = 10;
    play_carrier(chip.get(), 0, 0x200, 4, carrier);
    EXPECT_GT(peak(generate(chip.get(), 2000)), 4000);
    write_frequency(chip.get(), 0, 0x200, 4, false);
    const auto samples = generate(chip.get(), 20000);
    EXPECT_GT(peak(samples, 0, 200), 3000);
    EXPECT_EQ(peak(samples, 19000), 0);
    EXPECT_EQ(chip->slots[carrier_slot(0)].silenced, 1);
}

// ---- Tremolo and vibrato ----------------------------------------------------

struct tremolo_case {
    uint8_t depth_register; // register BD
    double trough;          // lowest amplitude against the highest
};

void PrintTo(const tremolo_case& c, std::ostream* os) {
    *os << "bd_0x" << std::hex << int(c.depth_register);
}

class Opl2Tremolo : public ::testing::TestWithParam<tremolo_case> {};

// Register BD bit 0x80 selects the deep tremolo. The carrier plays the 16-sample tone with tremolo
// on. Each 16-sample window holds one period's peak, and the lowest peak against the highest over
// a full cycle gives the trough.
TEST_P(Opl2Tremolo, AmplitudeSwingsByTheTremoloDepthOverItsCycle) {
    const tremolo_case c = GetParam();
    auto chip = make_chip_with_waveforms();
    OPL2_WriteReg(chip.get(), 0xBD, c.depth_register);
    operator_params carrier;
    carrier.tremolo = true;
    play_carrier(chip.get(), 0, RATE_FNUM, RATE_BLOCK, carrier); // a sample on every peak
    constexpr size_t cycle = 210 * 64;                           // native samples per tremolo cycle
    // One full tremolo cycle is 210 * 64 = 13440 samples. The extra 64 samples let windows that
    // start at sample 32 still cover the whole cycle.
    const auto samples = generate(chip.get(), cycle + 64);
    int32_t highest = 0;
    int32_t lowest = INT32_MAX;
    // Windows start at sample 32, which leaves the first two periods after key-on out of the
    // comparison.
    for (size_t start = 32; start + 16 <= samples.size(); start += 16) {
        const int32_t p = peak(samples, start, start + 16);
        highest = std::max(highest, p);
        lowest = std::min(lowest, p);
    }
    // Deep tremolo gives 105 >> 2 = 26 units, and 2^(-26/32) is about 0.5694. Shallow gives 105 >>
    // 4 = 6 units, and 2^(-6/32) is about 0.878. The 0.02 tolerance is absolute.
    EXPECT_NEAR(static_cast<double>(lowest) / highest, c.trough, 0.02);
}

// The tremolo value peaks at 105 >> shift envelope units: 26 (4.8 dB) deep, 6 (1.1 dB) shallow.
INSTANTIATE_TEST_SUITE_P(Depths, Opl2Tremolo,
                         ::testing::Values(tremolo_case{0x80, 0.569394}, tremolo_case{0x00, 0.877850}));

struct vibrato_case {
    uint8_t depth_register; // register BD
    uint32_t position;      // vibrato position, 0..7, held for 1024 samples each
    int32_t fnum_offset;    // added to the F-number 0x200
};

void PrintTo(const vibrato_case& c, std::ostream* os) {
    *os << "bd_0x" << std::hex << int(c.depth_register) << "_position" << std::dec << c.position;
}

class Opl2Vibrato : public ::testing::TestWithParam<vibrato_case> {};

// Plays the 16-sample tone with vibrato on for all eight positions. It then measures the pitch
// over the 1023 samples that belong to one position, leaving out the edge samples where two
// positions meet.
TEST_P(Opl2Vibrato, PitchFollowsTheVibratoPosition) {
    const vibrato_case c = GetParam();
    auto chip = make_chip_with_waveforms();
    OPL2_WriteReg(chip.get(), 0xBD, c.depth_register);
    operator_params carrier;
    carrier.vibrato = true;
    play_carrier(chip.get(), 0, RATE_FNUM, RATE_BLOCK, carrier);
    const auto samples = generate(chip.get(), 1024 * 8 + 2);
    // Sample i is the DAC output of sample i - 1's mix: position p covers 1024 p + 1 ...
    const std::vector<int16_t> window(samples.begin() + 1024 * c.position + 2,
                                      samples.begin() + 1024 * (c.position + 1) + 1);
    // The expected pitch is F-number 0x200 plus the offset, at block 7. 0x200 >> 7 = 4 at
    // positions 2 and 6, and 0x200 >> 8 = 2 at the odd positions. With BD bit 0x40 clear these
    // halve to 2 and 1. The tolerance is 0.05 percent.
    const double expected = expected_frequency(static_cast<uint16_t>(0x200 + c.fnum_offset), RATE_BLOCK, 1);
    EXPECT_NEAR(measure_frequency(window, OPL2_NATIVE_RATE), expected, expected * 0.0005);
}

// The range is F-number >> 7 (3 bits) at positions 2 and 6, >> 8 (2 bits) at the
// odd positions, 0 at 0 and 4, halved when shallow, negative at 5..7.
INSTANTIATE_TEST_SUITE_P(Positions, Opl2Vibrato,
                         ::testing::Values(vibrato_case{0x40, 0, 0}, vibrato_case{0x40, 1, 2},
                                           vibrato_case{0x40, 2, 4}, vibrato_case{0x40, 3, 2},
                                           vibrato_case{0x40, 4, 0}, vibrato_case{0x40, 5, -2},
                                           vibrato_case{0x40, 6, -4}, vibrato_case{0x40, 7, -2},
                                           vibrato_case{0x00, 2, 2}, vibrato_case{0x00, 6, -2},
                                           vibrato_case{0x00, 1, 1}));

// ---- Waveforms --------------------------------------------------------------

struct waveform_case {
    bool select_enabled;
    uint8_t waveform;
    bool disable_after_write;
    char quarters[5]; // sign of the samples in each quarter period: + - 0
};

void PrintTo(const waveform_case& c, std::ostream* os) {
    *os << "waveform" << int(c.waveform) << (c.select_enabled ? "" : "_select_off")
        << (c.disable_after_write ? "_select_off_after" : "");
}

class Opl2Waveform : public ::testing::TestWithParam<waveform_case> {};

TEST_P(Opl2Waveform, QuarterPeriodsHaveTheWaveformsShape) {
    const waveform_case c = GetParam();
    // Builds the chip by hand instead of using make_chip_with_waveforms. This lets waveform select
    // be cleared before or after the carrier's waveform write, depending on the case.
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0x01, 0x20);
    // Silences channel 0's modulator, so the carrier phase is unmodulated and its quarter periods
    // line up with the phase counter.
    write_operator(chip.get(), modulator_slot(0), silent_operator());
    if (!c.select_enabled) {
        OPL2_WriteReg(chip.get(), 0x01, 0x00);
    }
    operator_params carrier;
    carrier.waveform = c.waveform;
    play_carrier(chip.get(), 0, 0x200, 5, carrier); // 64 samples per period
    if (c.disable_after_write) {
        OPL2_WriteReg(chip.get(), 0x01, 0x00);
    }
    generate(chip.get(), 2); // key-on and the DAC delay
    const auto samples = generate(chip.get(), 64 * 4);
    // 256 samples are four whole periods at 16 phase units per sample, so the carrier phase read
    // after them matches its phase where the batch starts. (1024 - phase) / 16, taken mod 64, is
    // then the offset to the next period start. Phase 0 gives 64 % 64 = 0, and phase 1008 gives 1.
    const size_t origin = [&] { // phase 0 of the carrier: the first sample of a period
        const uint32_t phase = chip->slots[carrier_slot(0)].phase_output & 0x3FF;
        return static_cast<size_t>(((1024 - phase) / 16) % 64);
    }();
    // Each quarter is 16 samples. Indices stay below origin + 64, which is at most 127, well
    // inside the 256 samples.
    for (size_t q = 0; q < 4; ++q) {
        for (size_t i = 0; i < 16; ++i) {
            const int16_t s = samples[origin + q * 16 + i];
            // Any character other than '+' or '-', such as '0', requires an exact zero.
            switch (c.quarters[q]) {
            case '+':
                EXPECT_GT(s, 0) << "quarter " << q << " sample " << i;
                break;
            case '-':
                EXPECT_LT(s, 0) << "quarter " << q << " sample " << i;
                break;
            default:
                EXPECT_EQ(s, 0) << "quarter " << q << " sample " << i;
                break;
            }
        }
    }
}

// If select is off when the waveform is written, waveform 2 is dropped and the sine's ++-- shape
// remains. Clearing select after the write leaves waveform 3 in effect.
INSTANTIATE_TEST_SUITE_P(Shapes, Opl2Waveform,
                         ::testing::Values(waveform_case{true, 0, false, "++--"},
                                           waveform_case{true, 1, false, "++00"},
                                           waveform_case{true, 2, false, "++++"},
                                           waveform_case{true, 3, false, "+0+0"},
                                           waveform_case{false, 2, false, "++--"}, // write ignored
                                           waveform_case{true, 3, true, "+0+0"})); // kept after disable

// ---- Rhythm mode ------------------------------------------------------------

TEST(Opl2Rhythm, BassDrumModulatorIsNeverHeard) {
    // The test uses slots 12 and 15 as channel 6's modulator and carrier: 12 is loud, 15 is
    // silent, and C6 makes the channel additive. In melodic mode write_frequency keys the channel
    // and the loud modulator is heard. In rhythm mode only BD 0x30 (rhythm 0x20 plus bass drum
    // 0x10) keys it, and the output must then be exactly 0.
    for (const bool rhythm : {false, true}) {
        auto chip = make_chip_with_waveforms();
        operator_params loud;
        write_operator(chip.get(), 12, loud);
        write_operator(chip.get(), 15, silent_operator());
        OPL2_WriteReg(chip.get(), 0xC6, 0x01); // additive: the modulator would be mixed
        write_frequency(chip.get(), 6, 0x200, 4, !rhythm);
        if (rhythm) {
            OPL2_WriteReg(chip.get(), 0xBD, 0x30); // rhythm mode, bass drum
        }
        const int32_t p = peak(generate(chip.get(), 4000));
        if (rhythm) {
            EXPECT_EQ(p, 0);
        } else {
            EXPECT_GT(p, 4000);
        }
    }
}

// Slot 14 plays on channel 8 while slot 17 is silent. BD 0x24 sets rhythm mode and the tom-tom
// key. The rhythm-mode peak must be twice the melodic peak, within 1 percent.
TEST(Opl2Rhythm, TomTomCountsTwiceInTheMix) {
    int32_t peaks[2] = {0, 0};
    for (const bool rhythm : {false, true}) {
        auto chip = make_chip_with_waveforms();
        operator_params tom;
        write_operator(chip.get(), 14, tom);
        write_operator(chip.get(), 17, silent_operator());
        OPL2_WriteReg(chip.get(), 0xC8, 0x01);
        write_frequency(chip.get(), 8, 0x200, 4, !rhythm);
        if (rhythm) {
            OPL2_WriteReg(chip.get(), 0xBD, 0x24); // rhythm mode, tom-tom
        }
        // Indexed by the bool, so peaks[0] holds the melodic run and peaks[1] the rhythm run.
        peaks[rhythm] = peak(generate(chip.get(), 4000));
    }
    EXPECT_GT(peaks[0], 4000);
    EXPECT_NEAR(static_cast<double>(peaks[1]) / peaks[0], 2.0, 0.01);
}

// BD 0x3F enables rhythm mode with every drum key set, and slots 12 to 17 take key value 2, which
// is separate from the key value 1 of a channel key-on. Writing 0 drops those keys without waiting
// for a sample. It also sets channel type back to 0 for channels 6 to 8 and points each carrier's
// modulation input back at its modulator's output.
TEST(Opl2Rhythm, LeavingRhythmModeDropsTheDrumKeys) {
    auto chip = make_chip_with_waveforms();
    OPL2_WriteReg(chip.get(), 0xBD, 0x3F);
    for (uint32_t s = 12; s < 18; ++s) {
        EXPECT_EQ(chip->slots[s].key, 2) << "slot " << s;
    }
    OPL2_WriteReg(chip.get(), 0xBD, 0x00);
    for (uint32_t s = 12; s < 18; ++s) {
        EXPECT_EQ(chip->slots[s].key, 0) << "slot " << s;
    }
    for (uint32_t c = 6; c < 9; ++c) {
        EXPECT_EQ(chip->channels[c].type, 0);
        EXPECT_EQ(chip->slots[carrier_slot(c)].modulation_input, &chip->slots[modulator_slot(c)].output);
    }
}

// ---- Timers and status ------------------------------------------------------

struct timer_case {
    int timer; // 1 or 2
    uint8_t reload;
    // Native samples between overflows: (256 - reload) ticks, at 4 samples per tick for timer 1
    // and 16 for timer 2. For example, reload 0x80 on timer 1 gives 128 * 4 = 512.
    size_t period; // native samples between overflows
};

void PrintTo(const timer_case& c, std::ostream* os) {
    *os << "timer" << c.timer << "_reload" << int(c.reload);
}

class Opl2Timer : public ::testing::TestWithParam<timer_case> {};

// Timer 1 uses reload register 02, start bit 0x01 of register 04 and status flag 0x40. Timer 2
// uses 03, 0x02 and 0x20, and both also set 0x80. The test records the sample index of the first
// three overflows. Writing 0x80 to register 04 after each one clears the flags while the timer
// keeps running.
TEST_P(Opl2Timer, OverflowPeriodFollowsTheReloadValue) {
    const timer_case c = GetParam();
    auto chip = make_chip();
    const uint8_t flag = c.timer == 1 ? 0xC0 : 0xA0;
    OPL2_WriteReg(chip.get(), c.timer == 1 ? 0x02 : 0x03, c.reload);
    OPL2_WriteReg(chip.get(), 0x04, c.timer == 1 ? 0x01 : 0x02);
    std::optional<size_t> overflows[3];
    int16_t s = 0;
    for (size_t t = 0; t < 3 * c.period + 64; ++t) {
        OPL2_Generate(chip.get(), &s);
        const uint8_t status = OPL2_ReadStatus(chip.get());
        if (status != 0x06) {
            ASSERT_EQ(status, 0x06 | flag);
            for (auto& o : overflows) {
                if (!o) {
                    o = t;
                    break;
                }
            }
            OPL2_WriteReg(chip.get(), 0x04, 0x80); // flags cleared, timer runs on
        }
    }
    ASSERT_TRUE(overflows[2].has_value());
    // The first overflow may come up to one tick early, which is 4 samples for timer 1 and 16 for
    // timer 2. Later overflows must be exactly one period apart.
    EXPECT_LE(*overflows[0] + 1, c.period);
    EXPECT_GE(*overflows[0] + 1 + (c.timer == 1 ? 4 : 16), c.period);
    EXPECT_EQ(*overflows[1] - *overflows[0], c.period);
    EXPECT_EQ(*overflows[2] - *overflows[1], c.period);
}

INSTANTIATE_TEST_SUITE_P(Reloads, Opl2Timer,
                         ::testing::Values(timer_case{1, 0xFF, 4}, timer_case{1, 0x80, 512},
                                           timer_case{1, 0x00, 1024}, timer_case{2, 0xFF, 16},
                                           timer_case{2, 0xC0, 1024}, timer_case{2, 0x00, 4096}));

struct status_case {
    uint8_t control;
    uint8_t status_after_both_periods;
};

void PrintTo(const status_case& c, std::ostream* os) {
    *os << "control" << int(c.control);
}

class Opl2Status : public ::testing::TestWithParam<status_case> {};

// Reload 0xF0 gives 16 ticks, which is 64 samples for timer 1 and 256 for timer 2, so 272 samples
// let both overflow. In register 04, bits 0x01 and 0x02 start the timers and bits 0x40 and 0x20
// mask their flags. So 0x43 leaves only timer 2's 0xA6, and 0x63 masks both.
TEST_P(Opl2Status, FlagsShowInTheStatusByte) {
    const status_case c = GetParam();
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0x02, 0xF0);
    OPL2_WriteReg(chip.get(), 0x03, 0xF0);
    OPL2_WriteReg(chip.get(), 0x04, c.control);
    generate(chip.get(), 16 * 16 + 16);
    EXPECT_EQ(OPL2_ReadStatus(chip.get()), c.status_after_both_periods);
}

INSTANTIATE_TEST_SUITE_P(Controls, Opl2Status,
                         ::testing::Values(status_case{0x03, 0xE6}, status_case{0x01, 0xC6},
                                           status_case{0x02, 0xA6}, status_case{0x43, 0xA6},
                                           status_case{0x63, 0x06}, status_case{0x00, 0x06}));

TEST(Opl2Timer, ClearingFlagsLeavesTimersRunningAndStartLoadsOnlyAStoppedTimer) {
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0x02, 0xF0);
    OPL2_WriteReg(chip.get(), 0x04, 0x01);
    generate(chip.get(), 100);
    ASSERT_EQ(OPL2_ReadStatus(chip.get()), 0xC6);
    // The counter is saved before the flag reset, to show that the reset neither reloads nor stops
    // the timer.
    const uint8_t counter = chip->timer1.counter;
    OPL2_WriteReg(chip.get(), 0x04, 0x80);
    EXPECT_EQ(OPL2_ReadStatus(chip.get()), 0x06);
    EXPECT_EQ(chip->timer1.started, 1);
    EXPECT_EQ(chip->timer1.counter, counter);
    // 0x21: timer 1 stays started without a reload, timer 2 masked, timer 1 flag cleared.
    generate(chip.get(), 100);
    ASSERT_EQ(OPL2_ReadStatus(chip.get()), 0xC6);
    // Writes a new reload value while timer 1 runs. The start write that follows must not copy it
    // into the counter.
    OPL2_WriteReg(chip.get(), 0x02, 0x10);
    const uint8_t running = chip->timer1.counter;
    OPL2_WriteReg(chip.get(), 0x04, 0x21);
    EXPECT_EQ(OPL2_ReadStatus(chip.get()), 0x06);
    EXPECT_EQ(chip->timer1.counter, running);
    EXPECT_EQ(chip->timer2.masked, 1);
    // A stopped timer loads its counter from the reload register when started.
    OPL2_WriteReg(chip.get(), 0x04, 0x00);
    OPL2_WriteReg(chip.get(), 0x04, 0x21);
    EXPECT_EQ(chip->timer1.counter, 0x10);
}

// Channel 0 is set up and keyed off, so nothing sounds, and register 08 bit 0x80 turns CSM on.
// Timer 1 with reload 0 overflows after about 1024 samples. The loop waits for the flag while
// asserting silence, and gives up at 2000 samples.
TEST(Opl2Timer, CsmOverflowKeysEverySlotForOneSample) {
    for (const bool csm : {false, true}) {
        auto chip = make_chip_with_waveforms();
        operator_params carrier;
        carrier.release_rate = 8;
        play_carrier(chip.get(), 0, 0x200, 4, carrier);
        write_frequency(chip.get(), 0, 0x200, 4, false); // frequency only, no key
        OPL2_WriteReg(chip.get(), 0x08, csm ? 0x80 : 0x00);
        OPL2_WriteReg(chip.get(), 0x02, 0x00);
        OPL2_WriteReg(chip.get(), 0x04, 0x01);
        size_t overflow = 0;
        int16_t s = 0;
        while (OPL2_ReadStatus(chip.get()) == 0x06 && overflow < 2000) {
            OPL2_Generate(chip.get(), &s);
            ASSERT_EQ(s, 0);
            ++overflow;
        }
        ASSERT_LT(overflow, 2000u);
        // With CSM, the sample after the overflow puts every slot into attack; without CSM, the
        // slots stay in release. One sample later all slots are back in release. With CSM, that
        // one-sample key still produces a burst above 1000 in the next 100 samples.
        OPL2_Generate(chip.get(), &s);
        for (uint32_t i = 0; i < OPL2_SLOT_COUNT; ++i) {
            EXPECT_EQ(chip->slots[i].envelope_phase, csm ? OPL2_ENV_ATTACK : OPL2_ENV_RELEASE) << "slot " << i;
        }
        OPL2_Generate(chip.get(), &s);
        for (uint32_t i = 0; i < OPL2_SLOT_COUNT; ++i) {
            EXPECT_EQ(chip->slots[i].envelope_phase, OPL2_ENV_RELEASE) << "slot " << i;
        }
        const int32_t burst = peak(generate(chip.get(), 100));
        if (csm) {
            EXPECT_GT(burst, 1000);
        } else {
            EXPECT_EQ(burst, 0);
        }
    }
}

// ---- Latched frequency writes and channel registers -------------------------

struct latch_case {
    uint8_t reg;
    int channel;          // -1: no channel changes
    bool modulator_now;   // the new F-number already drives the modulator in the next sample
    bool carrier_now;     // ... and the carrier
};

void PrintTo(const latch_case& c, std::ostream* os) {
    *os << "reg_0x" << std::hex << int(c.reg);
}

class Opl2Latch : public ::testing::TestWithParam<latch_case> {};

// All nine channels get F-number 0 and block 4, so their phases stand still. The write of 0x80
// must then reach only its own channel's frequency_number, after one sample. An operator that
// already uses the new value in that sample advances by ((0x80 << 4) >> 1) * 1 >> 1 = 512 phase
// units. The modulator_now and carrier_now flags say which operators must show that step.
TEST_P(Opl2Latch, FrequencyWriteReachesItsChannelAtItsSlotTime) {
    const latch_case c = GetParam();
    auto chip = make_chip();
    for (uint32_t ch = 0; ch < 9; ++ch) {
        write_frequency(chip.get(), ch, 0, 4, false);
    }
    generate(chip.get(), 1); // blocks applied, F-numbers 0: phases stand still
    OPL2_WriteReg(chip.get(), c.reg, 0x80);
    generate(chip.get(), 1);
    for (uint32_t ch = 0; ch < 9; ++ch) {
        const opl2_channel& channel = chip->channels[ch];
        const bool hit = static_cast<int>(ch) == c.channel;
        EXPECT_EQ(channel.frequency_number, hit ? 0x80 : 0) << "channel " << ch;
        const uint32_t step = (((0x80u << 4) >> 1) * 1) >> 1;
        EXPECT_EQ(channel.modulator->phase_accumulator, hit && c.modulator_now ? step : 0) << "channel " << ch;
        EXPECT_EQ(channel.carrier->phase_accumulator, hit && c.carrier_now ? step : 0) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, Opl2Latch,
                         ::testing::Values(latch_case{0xA0, 0, false, true},   // after slot 0
                                           latch_case{0xA3, 3, true, true},    // after slot 3, before 6
                                           latch_case{0xA8, 8, true, true},    // after slot 8, before 14 and 17
                                           latch_case{0xA9, 0, false, false},  // after slot 9
                                           latch_case{0xAB, 2, false, false},
                                           latch_case{0xAE, 0, false, true},
                                           latch_case{0xAF, 1, false, true},
                                           latch_case{0xAC, -1, false, false},
                                           latch_case{0xAD, -1, false, false}));

struct key_register_case {
    uint8_t reg;
    int channel; // -1: no channel is keyed
};

void PrintTo(const key_register_case& c, std::ostream* os) {
    *os << "reg_0x" << std::hex << int(c.reg);
}

class Opl2KeyRegister : public ::testing::TestWithParam<key_register_case> {};

// Bit 0x20 of a B register keys the channel. Right after the write, the carrier key is still 0.
// Only after one sample must both operators of the target channel show key 1, with every other
// channel at 0. For channel -1, channel 0 is the one probed before the sample.
TEST_P(Opl2KeyRegister, KeyOnReachesItsChannelInTheNextSample) {
    const key_register_case c = GetParam();
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), c.reg, 0x20);
    EXPECT_EQ(chip->channels[c.channel < 0 ? 0 : c.channel].carrier->key, 0);
    generate(chip.get(), 1);
    for (uint32_t ch = 0; ch < 9; ++ch) {
        const uint8_t expected = static_cast<int>(ch) == c.channel ? 1 : 0;
        EXPECT_EQ(chip->channels[ch].modulator->key, expected) << "channel " << ch;
        EXPECT_EQ(chip->channels[ch].carrier->key, expected) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, Opl2KeyRegister,
                         ::testing::Values(key_register_case{0xB0, 0}, key_register_case{0xB5, 5},
                                           key_register_case{0xB8, 8}, key_register_case{0xB9, 0},
                                           key_register_case{0xBA, 1}, key_register_case{0xBB, 2},
                                           key_register_case{0xBC, -1}, key_register_case{0xBE, 0},
                                           key_register_case{0xBF, 1}));

// Writes A2 twice with no sample in between. Neither value shows until a sample runs, and then
// only 0x22 has taken effect.
TEST(Opl2Latch, OnlyTheLastFrequencyWriteBeforeASampleCounts) {
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), 0xA2, 0x11);
    OPL2_WriteReg(chip.get(), 0xA2, 0x22);
    EXPECT_EQ(chip->channels[2].frequency_number, 0);
    generate(chip.get(), 1);
    EXPECT_EQ(chip->channels[2].frequency_number, 0x22);
}

struct connection_case {
    uint16_t reg;
    int channel; // -1: ignored
};

void PrintTo(const connection_case& c, std::ostream* os) {
    *os << "reg_0x" << std::hex << c.reg;
}

class Opl2Connection : public ::testing::TestWithParam<connection_case> {};

// 0x0B sets feedback 5 (bits 1 to 3) and the additive bit 0. The test checks straight after the
// write, with no sample, unlike the A and B registers. An additive carrier reads chip->zero_word
// as its modulation input, while every other channel keeps its modulator's output.
TEST_P(Opl2Connection, FeedbackAndConnectionChangeAtOnce) {
    const connection_case c = GetParam();
    auto chip = make_chip();
    OPL2_WriteReg(chip.get(), c.reg, 0x0B); // feedback 5, additive
    for (uint32_t ch = 0; ch < 9; ++ch) {
        const opl2_channel& channel = chip->channels[ch];
        const bool hit = static_cast<int>(ch) == c.channel;
        EXPECT_EQ(channel.feedback, hit ? 5 : 0) << "channel " << ch;
        EXPECT_EQ(channel.connection, hit ? 1 : 0) << "channel " << ch;
        EXPECT_EQ(channel.carrier->modulation_input, hit ? &chip->zero_word : &channel.modulator->output);
    }
}

// 0x1C0 reaches channel 0 just like 0xC0, so bit 0x100 does not stop this write. CC and CD reach
// no channel.
INSTANTIATE_TEST_SUITE_P(Registers, Opl2Connection,
                         ::testing::Values(connection_case{0xC0, 0}, connection_case{0xC8, 8},
                                           connection_case{0xC9, 0}, connection_case{0xCB, 2},
                                           connection_case{0xCC, -1}, connection_case{0xCD, -1},
                                           connection_case{0xCE, 0}, connection_case{0x1C0, 0}));

// ---- DAC --------------------------------------------------------------------

struct dac_case {
    int32_t mix;
    int16_t out;
};

void PrintTo(const dac_case& c, std::ostream* os) {
    *os << "mix" << c.mix;
}

class Opl2Dac : public ::testing::TestWithParam<dac_case> {};

TEST_P(Opl2Dac, MixIsQuantisedToTenBitsWithAnExponentOneSampleLater) {
    const dac_case c = GetParam();
    auto chip = make_chip();
    // Writes the mix directly and expects the quantised value in the very next generated sample.
    chip->mix = c.mix;
    int16_t s = 0;
    OPL2_Generate(chip.get(), &s);
    EXPECT_EQ(s, c.out);
}

// The cases fit a step size that grows with magnitude. Values up to 511 are exact. From 512 the
// step is 2, so 513 and 1001 round down. Near 4095 the step is 8, giving 4088. At the top the step
// is 64, where 40000 gives 32704. Negative values round down, so -513 gives -514 and -40000 gives
// -32768.
INSTANTIATE_TEST_SUITE_P(Values, Opl2Dac,
                         ::testing::Values(dac_case{40000, 32704}, dac_case{-40000, -32768},
                                           dac_case{-1, -1}, dac_case{511, 511}, dac_case{512, 512},
                                           dac_case{513, 512}, dac_case{1000, 1000}, dac_case{1001, 1000},
                                           dac_case{-513, -514}, dac_case{4095, 4088}));

} // namespace
