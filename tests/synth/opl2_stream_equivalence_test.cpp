// Rendering a stream in one call leaves the chip exactly as rendering it one
// host sample at a time does: the same samples, and the same record, field for
// field, after every call. Random register programs (immediate and queued writes,
// keys, rhythm mode, timers, CSM, vibrato and tremolo) drive two chips side by side.
#include "opl2_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

using namespace opl2_probe;

namespace {

struct lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// The record as bytes, with every link turned into its offset inside the record
// so that two chips at different addresses compare equal when their states are.
std::vector<uint8_t> record_bytes(const opl2_chip* chip) {
    opl2_chip copy;
    std::memcpy(static_cast<void*>(&copy), chip, sizeof(copy));
    const auto base = reinterpret_cast<uintptr_t>(chip);
    const auto relative = [base](auto*& p) {
        using T = std::remove_reference_t<decltype(p)>;
        p = reinterpret_cast<T>(reinterpret_cast<uintptr_t>(p) - base);
    };
    for (opl2_channel& ch : copy.channels) {
        relative(ch.modulator);
        relative(ch.carrier);
        relative(ch.chip);
    }
    for (opl2_slot& slot : copy.slots) {
        relative(slot.channel);
        relative(slot.chip);
        relative(slot.modulation_input);
        relative(slot.tremolo_input);
    }
    // Padding bytes are zero in both: OPL2_Reset fills the record with zeros and
    // field stores never write padding.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&copy);
    return std::vector<uint8_t>(bytes, bytes + sizeof(copy));
}

size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return a.size();
}

// Instruments and notes rather than uniformly random registers, so that notes
// sound, sustain, decay and release the way music uses the chip.
void random_write(lcg& rng, opl2_chip* a, opl2_chip* b, bool rhythm_allowed) {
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
    if (rng.next() % 3 != 0) {
        OPL2_WriteRegBuffered(a, reg, value);
        OPL2_WriteRegBuffered(b, reg, value);
    } else {
        OPL2_WriteReg(a, reg, value);
        OPL2_WriteReg(b, reg, value);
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

TEST_P(Opl2StreamEquivalence, OneCallEqualsOneSampleAtATime) {
    const program_case c = GetParam();
    auto streamed = make_chip(c.host_rate);
    auto stepped = make_chip(c.host_rate);
    lcg rng{c.seed};
    std::vector<int16_t> block(2000);
    for (int step = 0; step < 1500; ++step) {
        const uint32_t writes = rng.next() % 4 == 0 ? rng.next() % 40 : rng.next() % 3;
        for (uint32_t w = 0; w < writes; ++w) {
            random_write(rng, streamed.get(), stepped.get(), c.rhythm_allowed);
        }
        const uint32_t r = rng.next();
        const uint32_t count = r % 5 == 0 ? rng.next() % 2000 : rng.next() % 300;
        OPL2_GenerateStream(streamed.get(), block.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t s = 0;
            OPL2_GenerateResampled(stepped.get(), &s);
            ASSERT_EQ(block[i], s) << "step " << step << " sample " << i;
        }
        const auto a = record_bytes(streamed.get());
        const auto b = record_bytes(stepped.get());
        ASSERT_EQ(first_difference(a, b), a.size()) << "step " << step << ": records differ at byte offset "
                                                    << first_difference(a, b);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Opl2StreamEquivalence,
                         ::testing::Values(program_case{11, 44100, false}, program_case{12, 44100, false},
                                           program_case{13, 48000, false}, program_case{14, 49716, false},
                                           program_case{15, 22050, false}, program_case{16, 44100, true},
                                           program_case{17, 96000, true}));

} // namespace
