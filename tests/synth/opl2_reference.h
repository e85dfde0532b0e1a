// SPDX-License-Identifier: GPL-2.0-or-later
// A plain, unoptimised reference of the OPL2 chip for the synthesizer's tests:
// one native sample written straight from the chip's documented behaviour, the
// timed write queue and the resampler, working on a caller's opl2_chip record.
#pragma once

// The library's one-sample path and its run engine are compared with this code,
// so it shares nothing with them but the record and the register writes
// (OPL2_WriteReg): it reads only the documented fields, never the values the
// library keeps derived from them (envelope base, phase increment, envelope
// rates), and leaves those alone. derived_difference() checks a library chip's
// derived values against the same formulas.

#include "velto_opl2.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace opl2_reference {

// ---- Constant data ----------------------------------------------------------

struct rom_tables {
    uint16_t logsin[256]; // -256 * log2(sin((i + 0.5) * pi / 512)), rounded
    uint16_t exp[256];    // 1024 * 2^((255 - i) / 256), rounded
};

inline const rom_tables& roms() {
    static const rom_tables tables = [] {
        rom_tables t{};
        for (int i = 0; i < 256; ++i) {
            t.logsin[i] = static_cast<uint16_t>(
                std::lround(-256.0 * std::log2(std::sin((i + 0.5) * std::numbers::pi / 512.0))));
            t.exp[i] = static_cast<uint16_t>(std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
        }
        return t;
    }();
    return tables;
}

inline constexpr uint8_t kslrom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
inline constexpr uint8_t kslshift[4] = {8, 1, 2, 0};
inline constexpr uint8_t mt[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
inline constexpr uint8_t eg_incstep[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

// ---- Values derived from registers --------------------------------------------

// The rate register an envelope phase uses (a key-on in release uses the attack rate).
inline uint32_t rate_register(const opl2_slot* slot, uint32_t phase) {
    switch (phase) {
    case OPL2_ENV_ATTACK:
        return slot->reg_attack_rate;
    case OPL2_ENV_DECAY:
        return slot->reg_decay_rate;
    case OPL2_ENV_SUSTAIN:
        return slot->reg_envelope_type ? 0 : slot->reg_release_rate;
    default:
        return slot->reg_release_rate;
    }
}

struct envelope_rate {
    uint32_t hi;
    uint32_t lo;
};

inline envelope_rate rate_of(const opl2_slot* slot, uint32_t rate_reg) {
    const uint32_t kv = slot->channel->key_scale_value;
    const uint32_t ks = slot->reg_ksr ? kv : kv >> 2;
    const uint32_t rate = rate_reg * 4 + ks;
    return {rate >> 2 >= 16 ? 15 : rate >> 2, rate & 3};
}

// The phase accumulator's step: the frequency number, moved by vibrato, shifted
// by the block and scaled by the multiplier.
inline uint32_t phase_increment(const opl2_chip* chip, const opl2_slot* slot) {
    const opl2_channel* ch = slot->channel;
    uint32_t f = ch->frequency_number;
    if (slot->reg_vibrato) {
        const uint32_t pos = chip->vibrato_position;
        int32_t range = 0;
        if ((pos & 3) != 0) {
            range = static_cast<int32_t>((pos & 1) ? (f >> 8) & 3 : (f >> 7) & 7);
        }
        range >>= chip->vibrato_shift;
        if (pos & 4) {
            range = -range;
        }
        f = static_cast<uint16_t>(static_cast<int32_t>(f) + range);
    }
    return (((f << ch->block) >> 1) * mt[slot->reg_multiplier]) >> 1;
}

inline uint32_t ksl_part(const opl2_slot* slot) {
    return slot->ksl_attenuation >> kslshift[slot->reg_ksl];
}

// A channel's key-scale value and both slots' key-scale attenuation, after its
// frequency number or block changed.
inline void update_key_scale(const opl2_chip* chip, opl2_channel* ch) {
    const uint32_t bit = (ch->frequency_number >> (9 - chip->note_select)) & 1;
    ch->key_scale_value = static_cast<uint8_t>(ch->block * 2 + bit);
    const int32_t ksl = kslrom[ch->frequency_number >> 6] * 4 - (8 - ch->block) * 32;
    ch->modulator->ksl_attenuation = static_cast<uint8_t>(ksl < 0 ? 0 : ksl);
    ch->carrier->ksl_attenuation = static_cast<uint8_t>(ksl < 0 ? 0 : ksl);
}

// ---- One operator slot ----------------------------------------------------------

// Returns whether a key-on restarted the attack.
inline bool envelope_step(const opl2_chip* chip, opl2_slot* slot) {
    const bool keyed = slot->key != 0 || chip->csm_key_on != 0;
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    const bool reset = keyed && g == OPL2_ENV_RELEASE;
    const uint32_t rate_reg = rate_register(slot, reset ? OPL2_ENV_ATTACK : g);
    const envelope_rate rate = rate_of(slot, rate_reg);

    uint32_t shift = 0;
    if (rate_reg != 0) {
        if (rate.hi < 12) {
            if (chip->envelope_toggle) {
                switch (rate.hi + chip->envelope_step_index) {
                case 12:
                    shift = 1;
                    break;
                case 13:
                    shift = (rate.lo >> 1) & 1;
                    break;
                case 14:
                    shift = rate.lo & 1;
                    break;
                default:
                    break;
                }
            }
        } else {
            shift = (rate.hi & 3) + eg_incstep[rate.lo][chip->envelope_counter_low];
            if (shift == 4) {
                shift = 3;
            } else if (shift == 0) {
                shift = chip->envelope_toggle;
            }
        }
    }

    const uint32_t a = (reset && rate.hi == 15) ? 0 : h;
    const bool off = (h & 0x1F8) == 0x1F8;
    slot->silenced = (off && g != OPL2_ENV_ATTACK && !reset) ? 1 : 0;

    uint32_t level = a;
    uint32_t phase = g;
    if (g == OPL2_ENV_ATTACK) {
        if (h == 0) {
            phase = OPL2_ENV_DECAY;
        } else if (keyed && shift > 0 && rate.hi != 15) {
            const int32_t step = static_cast<int32_t>(~h) >> (4 - shift);
            level = static_cast<uint32_t>(static_cast<int32_t>(a) + step) & 0x1FF;
        }
    } else {
        bool changed = false;
        if (g == OPL2_ENV_DECAY && (h >> 4) == slot->reg_sustain_level) {
            phase = OPL2_ENV_SUSTAIN;
            changed = true;
        }
        if (off && !reset) {
            level = 0x1FF;
        } else {
            if (!changed && !reset && shift > 0) {
                level += 1u << (shift - 1);
            }
            level &= 0x1FF;
        }
    }
    if (reset) {
        phase = OPL2_ENV_ATTACK;
    }
    if (!keyed) {
        phase = OPL2_ENV_RELEASE;
    }
    slot->envelope_level = static_cast<uint16_t>(level);
    slot->envelope_phase = static_cast<uint8_t>(phase);
    return reset;
}

// Waveform output for a 16-bit phase and an envelope output.
inline int16_t waveform(uint32_t w, uint32_t p, uint32_t envelope) {
    const rom_tables& rom = roms();
    const uint32_t mirrored = (p & 0x100) ? rom.logsin[(~p) & 0xFF] : rom.logsin[p & 0xFF];
    uint32_t x = 0;
    bool invert = false;
    switch (w & 3) {
    case 0:
        x = mirrored;
        invert = (p & 0x200) != 0;
        break;
    case 1:
        x = (p & 0x200) ? 4096 : mirrored;
        break;
    case 2:
        x = mirrored;
        break;
    default:
        x = (p & 0x100) ? 4096 : rom.logsin[p & 0xFF];
        break;
    }
    uint32_t level = x + envelope * 8;
    if (level > 8191) {
        level = 8191;
    }
    const uint32_t amplitude = (rom.exp[level & 0xFF] * 2u) >> (level >> 8);
    return static_cast<int16_t>(invert ? static_cast<uint16_t>(~amplitude) : amplitude);
}

// Slot number `index` for one sample: feedback, envelope output, envelope step,
// phase step, rhythm phases, the noise register's step, then the output.
inline void process_slot(opl2_chip* chip, uint32_t index) {
    opl2_slot* slot = &chip->slots[index];
    const opl2_channel* ch = slot->channel;

    if (ch->feedback != 0) {
        const int32_t sum = static_cast<int32_t>(slot->previous_output) + slot->output;
        slot->feedback_mod = static_cast<int16_t>(sum >> (9 - ch->feedback));
    } else {
        slot->feedback_mod = 0;
    }
    slot->previous_output = slot->output;

    slot->envelope_output = static_cast<uint16_t>(*slot->tremolo_input + slot->reg_total_level * 4 +
                                                  slot->envelope_level + ksl_part(slot));

    const bool reset = envelope_step(chip, slot);

    const uint32_t increment = phase_increment(chip, slot);
    slot->phase_output = static_cast<uint16_t>(slot->phase_accumulator >> 9);
    if (reset) {
        slot->phase_accumulator = 0;
    }
    slot->phase_accumulator += increment;

    const uint32_t n = chip->noise;
    const bool rhythm = (chip->rhythm & 0x20) != 0;
    const uint32_t p = slot->phase_output;
    if (index == 13) {
        chip->hihat_bit2 = (p >> 2) & 1;
        chip->hihat_bit3 = (p >> 3) & 1;
        chip->hihat_bit7 = (p >> 7) & 1;
        chip->hihat_bit8 = (p >> 8) & 1;
        if (rhythm) {
            const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                               (chip->cymbal_bit3 ^ chip->cymbal_bit5);
            slot->phase_output = static_cast<uint16_t>((x << 9) | (x == (n & 1) ? 0x34 : 0xD0));
        }
    } else if (index == 16 && rhythm) {
        slot->phase_output = static_cast<uint16_t>((chip->hihat_bit8 << 9) | ((chip->hihat_bit8 ^ (n & 1)) << 8));
    } else if (index == 17 && rhythm) {
        chip->cymbal_bit3 = (p >> 3) & 1;
        chip->cymbal_bit5 = (p >> 5) & 1;
        const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                           (chip->cymbal_bit3 ^ chip->cymbal_bit5);
        slot->phase_output = static_cast<uint16_t>((x << 9) | 0x100);
    }
    chip->noise = (n >> 1) | ((((n >> 14) ^ n) & 1) << 22);

    const uint32_t phase = static_cast<uint16_t>(slot->phase_output + *slot->modulation_input);
    slot->output = waveform(slot->reg_waveform, phase, slot->envelope_output);
}

// ---- One native sample ----------------------------------------------------------

inline int32_t heard(const opl2_slot* slot) {
    return slot->silenced ? 0 : slot->output;
}

// The DAC: the mix clamped to 16 bits, with its low bits dropped as far as its
// exponent says.
inline int16_t dac(int32_t mix) {
    const int32_t a = mix < -32768 ? -32768 : (mix > 32767 ? 32767 : mix);
    const int32_t b = (a >> 31) ^ (a >> 9);
    uint32_t s = 0;
    while ((b >> s) != 0) {
        ++s;
    }
    return static_cast<int16_t>(static_cast<uint32_t>(a >> s) << s);
}

// One native sample, without the write-queue step; returns the output.
inline int16_t sample(opl2_chip* chip) {
    const int16_t out = dac(chip->mix);

    for (uint32_t i = 0; i < 15; ++i) {
        process_slot(chip, i);
        if (i < 12) {
            opl2_channel* ch = &chip->channels[i < 9 ? i : i - 9];
            if (chip->pending_a0_mask & (1u << i)) {
                ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0x300) | chip->a0_latch[i]);
                update_key_scale(chip, ch);
            }
            if (chip->pending_b0_mask & (1u << i)) {
                const uint8_t v = chip->b0_latch[i];
                ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0xFF) | ((v & 3) << 8));
                ch->block = (v >> 2) & 7;
                update_key_scale(chip, ch);
                const uint8_t key_on = (v >> 5) & 1;
                ch->modulator->key = static_cast<uint8_t>((ch->modulator->key & ~1) | key_on);
                ch->carrier->key = static_cast<uint8_t>((ch->carrier->key & ~1) | key_on);
            }
        }
    }

    const bool rhythm = (chip->rhythm & 0x20) != 0;
    int32_t mix = 0;
    for (uint32_t c = 0; c < (rhythm ? 6u : 9u); ++c) {
        const opl2_channel* ch = &chip->channels[c];
        mix += heard(ch->carrier);
        if (ch->connection) {
            mix += heard(ch->modulator);
        }
    }
    if (rhythm) {
        for (uint32_t s = 13; s < 18; ++s) {
            mix += 2 * heard(&chip->slots[s]);
        }
    }
    chip->mix = mix;

    for (uint32_t i = 15; i < 18; ++i) {
        process_slot(chip, i);
    }

    chip->pending_a0_mask = 0;
    chip->pending_b0_mask = 0;
    chip->csm_key_on = 0;

    const uint32_t t = chip->lfo_timer_clock;
    if (chip->timer1.started && (t & 3) == 3) {
        chip->timer1.counter = static_cast<uint8_t>(chip->timer1.counter + 1);
        if (chip->timer1.counter == 0) {
            chip->csm_key_on = chip->csm_mode ? 1 : 0;
            chip->timer1.counter = chip->timer1.reload;
            if (!chip->timer1.masked) {
                chip->timer1.flag = 1;
            }
        }
    }
    if (chip->timer2.started && (t & 15) == 15) {
        chip->timer2.counter = static_cast<uint8_t>(chip->timer2.counter + 1);
        if (chip->timer2.counter == 0) {
            chip->timer2.counter = chip->timer2.reload;
            if (!chip->timer2.masked) {
                chip->timer2.flag = 1;
            }
        }
    }

    if ((t & 63) == 63) {
        chip->tremolo_position = static_cast<uint8_t>((chip->tremolo_position + 1) % 210);
    }
    const uint32_t position = chip->tremolo_position;
    chip->tremolo_value = static_cast<uint8_t>((position > 104 ? 210 - position : position) >> chip->tremolo_shift);
    if ((t & 1023) == 1023) {
        chip->vibrato_position = static_cast<uint8_t>((chip->vibrato_position + 1) & 7);
    }
    chip->lfo_timer_clock = static_cast<uint16_t>(t + 1);

    if (chip->envelope_toggle) {
        const uint32_t counter = chip->envelope_counter;
        uint8_t step = 0;
        for (uint32_t bit = 0; bit < 13; ++bit) {
            if (counter & (1u << bit)) {
                step = static_cast<uint8_t>(bit + 1);
                break;
            }
        }
        chip->envelope_step_index = step;
        chip->envelope_counter_low = static_cast<uint8_t>(counter & 3);
        if (counter == 0x3FFFF) {
            chip->envelope_counter = 0;
            chip->envelope_carry = 1;
        } else {
            chip->envelope_counter = counter + chip->envelope_carry + 1;
            chip->envelope_carry = 0;
        }
    }
    chip->envelope_toggle ^= 1;
    return out;
}

// ---- Write queue and resampler --------------------------------------------------

// One native sample and the queue step after it: the writes due by the sample
// counter go out, then the counter rises.
inline int16_t generate(opl2_chip* chip) {
    const int16_t out = sample(chip);
    for (;;) {
        opl2_write_queue_entry* e = &chip->write_queue[chip->read_index];
        if (!(e->reg & 0x100) || e->due_time > chip->sample_counter) {
            break;
        }
        e->reg = static_cast<uint16_t>(e->reg & 0xFF);
        OPL2_WriteReg(chip, e->reg, e->value);
        chip->read_index = (chip->read_index + 1) % OPL2_WRITE_QUEUE_SIZE;
    }
    chip->sample_counter += 1;
    return out;
}

// One sample at the host rate: linear interpolation between the previous and the
// current native sample, truncated toward zero. The sum is taken in 64 bits, as
// the library does, so that the highest host rates cannot overflow it.
inline int16_t generate_resampled(opl2_chip* chip) {
    const int32_t ratio = chip->resample_ratio;
    while (chip->resample_position >= ratio) {
        chip->previous_native_sample = chip->current_native_sample;
        chip->current_native_sample = generate(chip);
        chip->resample_position -= ratio;
    }
    const int32_t position = chip->resample_position;
    const int64_t sum = static_cast<int64_t>(chip->previous_native_sample) * (ratio - position) +
                        static_cast<int64_t>(chip->current_native_sample) * position;
    chip->resample_position += 1024;
    return static_cast<int16_t>(sum / ratio);
}

// ---- Derived values ---------------------------------------------------------------

// The first value a library chip keeps derived from its registers that differs
// from what the registers give now, named; empty when all agree.
inline std::string derived_difference(const opl2_chip* chip) {
    for (uint32_t s = 0; s < OPL2_SLOT_COUNT; ++s) {
        const opl2_slot* slot = &chip->slots[s];
        const std::string name = "slots[" + std::to_string(s) + "].";
        if (slot->envelope_base != static_cast<uint16_t>(slot->reg_total_level * 4 + ksl_part(slot))) {
            return name + "envelope_base";
        }
        if (slot->phase_increment != phase_increment(chip, slot)) {
            return name + "phase_increment";
        }
        for (uint32_t g = 0; g < 4; ++g) {
            const uint32_t rate_reg = rate_register(slot, g);
            const envelope_rate rate = rate_of(slot, rate_reg);
            const uint32_t code = rate.hi * 4 + rate.lo + (rate_reg == 0 ? 0x40 : 0);
            if (slot->envelope_rates[g] != code) {
                return name + "envelope_rates[" + std::to_string(g) + "]";
            }
        }
    }
    return {};
}

} // namespace opl2_reference
