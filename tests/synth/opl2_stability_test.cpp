// SPDX-License-Identifier: GPL-2.0-or-later
// Guards the stability of the synthesizer's output, not its fidelity: a fixed
// pseudo-random register program is rendered and hashed. A change that alters the
// output on purpose updates the hash (printed on failure) in the same commit and
// says why the new output is right.
#include "opl2_probe.h"

#include <gtest/gtest.h>

using namespace opl2_probe;

namespace {

struct fnv1a {
    uint64_t value = 0xCBF29CE484222325ull;
    void add(uint8_t byte) {
        value = (value ^ byte) * 0x100000001B3ull;
    }
    void add16(int16_t v) {
        add(static_cast<uint8_t>(v & 0xFF));
        add(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
};

// Registers worth hitting often: rhythm, waveform enable, timers, CSM, keys.
constexpr uint8_t favoured[] = {0xBD, 0x01, 0x02, 0x03, 0x04, 0x08, 0xB0, 0xB3, 0xB6, 0xB7, 0xB8, 0xA9};

uint64_t render_program(uint32_t seed, bool buffered, bool resampled) {
    auto chip = make_chip(44100);
    lcg rng{seed};
    fnv1a hash;
    std::vector<int16_t> block(600);
    for (int step = 0; step < 3000; ++step) {
        const uint32_t r = rng.next();
        uint16_t reg = static_cast<uint16_t>(r & 0x1FF);
        if ((r >> 9) % 4 == 0) {
            reg = favoured[(r >> 11) % std::size(favoured)];
        }
        uint8_t value = static_cast<uint8_t>(rng.next());
        if (reg == 0x04 && (value & 0x80) == 0 && (rng.next() & 1)) {
            value &= 0x03;
        }
        if (buffered && (r >> 20) % 3 != 0) {
            OPL2_WriteRegBuffered(chip.get(), reg, value);
        } else {
            OPL2_WriteReg(chip.get(), reg, value);
        }
        const uint32_t samples = (r >> 22) % 4 == 0 ? rng.next() % 600 : rng.next() % 8;
        if (resampled) {
            OPL2_GenerateStream(chip.get(), block.data(), samples);
        } else {
            for (uint32_t i = 0; i < samples; ++i) {
                OPL2_Generate(chip.get(), &block[i]);
            }
        }
        for (uint32_t i = 0; i < samples; ++i) {
            hash.add16(block[i]);
        }
        hash.add(OPL2_ReadStatus(chip.get()));
    }
    return hash.value;
}

struct stability_case {
    uint32_t seed;
    bool buffered;
    bool resampled;
    uint64_t hash;
};

void PrintTo(const stability_case& c, std::ostream* os) {
    *os << "seed" << c.seed << (c.buffered ? "_buffered" : "") << (c.resampled ? "_resampled" : "");
}

class Opl2Stability : public ::testing::TestWithParam<stability_case> {};

TEST_P(Opl2Stability, RandomProgramRendersTheRecordedOutput) {
    const stability_case c = GetParam();
    EXPECT_EQ(render_program(c.seed, c.buffered, c.resampled), c.hash)
        << std::hex << "0x" << render_program(c.seed, c.buffered, c.resampled);
}

INSTANTIATE_TEST_SUITE_P(Programs, Opl2Stability,
                         ::testing::Values(stability_case{1, false, false, 0x77b72f9bdf346674ull},
                                           stability_case{2, true, false, 0x3401732ee5d2e8aull},
                                           stability_case{3, true, true, 0x7c64a18e050548cfull},
                                           stability_case{4, false, true, 0x5b09fe93686e4a52ull}));

} // namespace
