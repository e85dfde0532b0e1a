// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the synthesizer tests: a chip on the heap, voices set up through
// register writes, and measurements on generated samples (pitch, peaks, onsets).
#pragma once

#include "velto_opl2.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace opl2_probe {

// A small linear congruential generator for random register programs.
struct lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

inline std::unique_ptr<opl2_chip> make_chip(uint32_t host_rate = 44100) {
    auto chip = std::make_unique<opl2_chip>();
    OPL2_Reset(chip.get(), host_rate);
    return chip;
}

// Register offset of an operator slot (slots 0..5, 6..11, 12..17 sit at 0..5, 8..13, 16..21).
inline uint8_t slot_offset(uint32_t slot) {
    return static_cast<uint8_t>((slot / 6) * 8 + slot % 6);
}
inline uint32_t modulator_slot(uint32_t channel) {
    return (channel / 3) * 6 + channel % 3;
}
inline uint32_t carrier_slot(uint32_t channel) {
    return modulator_slot(channel) + 3;
}

struct operator_params {
    uint8_t multiplier = 1;
    uint8_t total_level = 0;
    uint8_t ksl = 0;
    uint8_t attack_rate = 15;
    uint8_t decay_rate = 0;
    uint8_t sustain_level = 0;
    uint8_t release_rate = 0;
    bool sustain_hold = true;
    bool tremolo = false;
    bool vibrato = false;
    uint8_t waveform = 0;
};

inline void write_operator(opl2_chip* chip, uint32_t slot, const operator_params& op) {
    const uint8_t off = slot_offset(slot);
    OPL2_WriteReg(chip, 0x20 + off,
                  static_cast<uint8_t>((op.tremolo ? 0x80 : 0) | (op.vibrato ? 0x40 : 0) |
                                       (op.sustain_hold ? 0x20 : 0) | (op.multiplier & 15)));
    OPL2_WriteReg(chip, 0x40 + off, static_cast<uint8_t>((op.ksl << 6) | (op.total_level & 63)));
    OPL2_WriteReg(chip, 0x60 + off, static_cast<uint8_t>((op.attack_rate << 4) | (op.decay_rate & 15)));
    OPL2_WriteReg(chip, 0x80 + off, static_cast<uint8_t>((op.sustain_level << 4) | (op.release_rate & 15)));
    OPL2_WriteReg(chip, 0xE0 + off, op.waveform);
}

// A modulator that never sounds: stuck at full attenuation, and the half-sine
// waveform (when waveform select is on) so that its output is exactly 0.
inline operator_params silent_operator() {
    operator_params op;
    op.total_level = 63;
    op.attack_rate = 0;
    op.waveform = 1;
    return op;
}

inline void write_frequency(opl2_chip* chip, uint32_t channel, uint16_t fnum, uint8_t block, bool key_on) {
    OPL2_WriteReg(chip, static_cast<uint16_t>(0xA0 + channel), static_cast<uint8_t>(fnum & 0xFF));
    OPL2_WriteReg(chip, static_cast<uint16_t>(0xB0 + channel),
                  static_cast<uint8_t>((key_on ? 0x20 : 0) | ((block & 7) << 2) | ((fnum >> 8) & 3)));
}

// One melodic voice whose carrier alone is heard (frequency modulation wiring
// with a silent modulator, no feedback), keyed on.
inline void play_carrier(opl2_chip* chip, uint32_t channel, uint16_t fnum, uint8_t block,
                         const operator_params& carrier) {
    write_operator(chip, modulator_slot(channel), silent_operator());
    write_operator(chip, carrier_slot(channel), carrier);
    OPL2_WriteReg(chip, static_cast<uint16_t>(0xC0 + channel), 0x00);
    write_frequency(chip, channel, fnum, block, true);
}

inline std::vector<int16_t> generate(opl2_chip* chip, size_t count) {
    std::vector<int16_t> out(count);
    for (auto& s : out) {
        OPL2_Generate(chip, &s);
    }
    return out;
}

inline std::vector<int16_t> stream(opl2_chip* chip, uint32_t count) {
    std::vector<int16_t> out(count);
    OPL2_GenerateStream(chip, out.data(), count);
    return out;
}

// Frequency of a periodic signal from its rising zero crossings (interpolated).
inline double measure_frequency(const std::vector<int16_t>& s, double rate) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (crossings == 0) {
                first = t;
            }
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    return (crossings - 1) * rate / (last - first);
}

inline int32_t peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int32_t p = 0;
    for (size_t i = from; i < s.size() && i < to; ++i) {
        const int32_t v = std::abs(static_cast<int32_t>(s[i]));
        if (v > p) {
            p = v;
        }
    }
    return p;
}

// The frequency an F-number, block and multiplier register value stand for.
inline double expected_frequency(uint16_t fnum, uint8_t block, uint8_t multiplier) {
    static const double mult_times_two[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    return fnum * static_cast<double>(1u << block) * (mult_times_two[multiplier] / 2.0) * OPL2_NATIVE_RATE /
           static_cast<double>(1u << 20);
}

} // namespace opl2_probe
