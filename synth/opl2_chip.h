// SPDX-License-Identifier: LGPL-2.1-or-later
// OPL2 chip emulation inside velto-opl2: register writes and one native sample
// (everything of a sample but the timed write queue), and the steps of a sample
// that the run engine repeats, inline here so that both paths compile them in place.
#pragma once

#include "opl2_tables.h"
#include "velto_opl2.h"

#include <bit>
#include <cstdint>

// Applies one register write at once (the low 8 bits of the register number).
void opl2_chip_write_reg(opl2_chip* chip, uint8_t reg, uint8_t value);
// Runs one native sample of the chip without the write-queue step and returns the
// DAC output (which is one sample behind the mix).
int16_t opl2_chip_run_sample(opl2_chip* chip);
// Recomputes the values each slot keeps derived from its registers and its
// channel (after the record was filled in by other means than register writes).
void opl2_chip_refresh_derived(opl2_chip* chip);
// Brings the phase increments of the slots with vibrato up to date after the
// vibrato position or depth changed.
void opl2_update_vibrato_increments(opl2_chip* chip);

// ---- Steps of one sample shared with the run engine --------------------------

// Chip-wide values that every slot of one sample reads.
struct opl2_sample_context {
    const uint8_t* envelope_shifts; // the envelope shift of this sample by rate code
    bool csm_key_on;
    bool rhythm_on;
};

// Envelope step of a slot that is not resting, with the sample's envelope shifts
// by rate code; returns whether a key-on restarted the attack. Kept out of line
// (most slots rest in most samples), but its body is seen by both paths, so that
// the compiler knows what it reads and writes.
inline __attribute__((noinline)) bool opl2_envelope_step_moving(const uint8_t* envelope_shifts, opl2_slot* slot,
                                                                bool keyed) {
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    const bool off = (h & 0x1F8) == 0x1F8;
    const bool reset = keyed && g == OPL2_ENV_RELEASE;
    const uint32_t code = slot->envelope_rates[reset ? OPL2_ENV_ATTACK : g];
    const uint32_t rate_hi = (code >> 2) & 15;
    const uint32_t shift = envelope_shifts[code & (OPL2_RATE_CODES - 1)];

    const uint32_t a = (reset && rate_hi == 15) ? 0 : h;
    slot->silenced = (off && g != OPL2_ENV_ATTACK && !reset) ? 1 : 0;

    uint32_t level = a;
    uint32_t phase = g;
    switch (g) {
    case OPL2_ENV_ATTACK:
        if (h == 0) {
            phase = OPL2_ENV_DECAY;
        } else if (keyed && shift > 0 && rate_hi != 15) {
            const int32_t step = static_cast<int32_t>(~h) >> (4 - shift);
            level = static_cast<uint32_t>(static_cast<int32_t>(a) + step) & 0x1FF;
        }
        break;
    case OPL2_ENV_DECAY: {
        bool changed = false;
        if ((h >> 4) == slot->reg_sustain_level) {
            phase = OPL2_ENV_SUSTAIN;
            changed = true;
        }
        if (off) {
            level = 0x1FF;
        } else if (!changed && shift > 0) {
            level = (level + (1u << (shift - 1))) & 0x1FF;
        }
        break;
    }
    default:
        if (off && !reset) {
            level = 0x1FF;
        } else if (!reset && shift > 0) {
            level = (level + (1u << (shift - 1))) & 0x1FF;
        }
        break;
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

// Envelope step of one slot; returns whether a key-on restarted the attack.
inline bool opl2_envelope_step(const opl2_sample_context& ctx, opl2_slot* slot) {
    const bool keyed = slot->key != 0 || ctx.csm_key_on;
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    // The two resting states, a held note with sustain and a released slot that
    // has gone silent, take the general rules to these results: no level step,
    // and the level pinned to silence once the envelope is off.
    const bool off = (h & 0x1F8) == 0x1F8;
    if (keyed ? (g == OPL2_ENV_SUSTAIN && slot->reg_envelope_type) : (g == OPL2_ENV_RELEASE && off)) {
        slot->silenced = off ? 1 : 0;
        if (off) {
            slot->envelope_level = 0x1FF;
        }
        return false;
    }
    return opl2_envelope_step_moving(ctx.envelope_shifts, slot, keyed);
}

// Phase step of one slot: the phase output from the accumulator before the step,
// which a reset of the envelope zeroes; the increment is kept ready in the slot.
inline uint16_t opl2_phase_step(opl2_slot* slot, bool reset) {
    const uint32_t accumulator = slot->phase_accumulator;
    const uint16_t phase_output = static_cast<uint16_t>(accumulator >> 9);
    slot->phase_output = phase_output;
    slot->phase_accumulator = (reset ? 0 : accumulator) + slot->phase_increment;
    return phase_output;
}

// The mix clamped to 16 bits: the DAC's input.
inline int16_t opl2_dac_clamp(int32_t mix) {
    return static_cast<int16_t>(mix < -32768 ? -32768 : (mix > 32767 ? 32767 : mix));
}

// The chip's floating-point DAC: a 10-bit mantissa with a 3-bit exponent.
// (a >> s) << s clears the low s bits of a, s being the bit length of b; b
// smeared to the right is exactly those bits.
inline int16_t opl2_dac_quantise(int16_t a) {
    int32_t low = (a >> 15) ^ (a >> 9); // 0..63
    low |= low >> 1;
    low |= low >> 2;
    low |= low >> 4;
    return static_cast<int16_t>(a & ~low);
}

// Timers 1 and 2 at the end of a sample, t being the LFO and timer clock before
// the sample's increment.
inline void opl2_timers(opl2_chip* chip, uint16_t t) {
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
}

// The chip's LFO and envelope clocks, in locals while samples run.
struct opl2_clocks {
    uint32_t t; // LFO and timer clock
    uint32_t counter;
    uint32_t carry;
    uint32_t toggle;
    uint32_t step;
    uint32_t low;
    bool stepped; // step and low were set since the clocks were loaded
    uint32_t tremolo_position;
    uint32_t tremolo_value;
    bool tremolo_fresh; // the value was computed from the position since loading
    uint32_t tremolo_shift;
    uint32_t vibrato_position;
};

// The clocks out of the record and back into it.
inline opl2_clocks opl2_clocks_load(const opl2_chip* chip) {
    return {chip->lfo_timer_clock,    chip->envelope_counter,   chip->envelope_carry,
            chip->envelope_toggle,    chip->envelope_step_index, chip->envelope_counter_low,
            false,                    chip->tremolo_position,   chip->tremolo_value,
            false,                    chip->tremolo_shift,      chip->vibrato_position};
}

inline void opl2_clocks_store(opl2_chip* chip, const opl2_clocks& c) {
    chip->lfo_timer_clock = static_cast<uint16_t>(c.t);
    chip->envelope_counter = c.counter;
    chip->envelope_carry = static_cast<uint8_t>(c.carry);
    chip->envelope_toggle = static_cast<uint8_t>(c.toggle);
    if (c.stepped) {
        chip->envelope_step_index = static_cast<uint8_t>(c.step);
        chip->envelope_counter_low = static_cast<uint8_t>(c.low);
    }
    chip->tremolo_position = static_cast<uint8_t>(c.tremolo_position);
    chip->tremolo_value = static_cast<uint8_t>(c.tremolo_value);
    chip->vibrato_position = static_cast<uint8_t>(c.vibrato_position);
}

// Tremolo, vibrato position and the LFO clock at the end of a sample (the timers
// read the LFO clock before this). Returns whether the vibrato position moved.
inline bool opl2_lfo_step(opl2_clocks& c) {
    // The value follows the position every sample: computed again when the
    // position moves, and once after loading (a register write may have changed
    // the depth since the last sample).
    const bool tremolo_moved = (c.t & 63) == 63;
    if (tremolo_moved) {
        c.tremolo_position = (c.tremolo_position + 1) % 210;
    }
    if (tremolo_moved || !c.tremolo_fresh) {
        c.tremolo_value =
            (c.tremolo_position > 104 ? 210 - c.tremolo_position : c.tremolo_position) >> c.tremolo_shift;
        c.tremolo_fresh = true;
    }
    const bool vibrato_moved = (c.t & 1023) == 1023;
    if (vibrato_moved) {
        c.vibrato_position = (c.vibrato_position + 1) & 7;
    }
    c.t = (c.t + 1) & 0xFFFF;
    return vibrato_moved;
}

// The envelope clock at the end of a sample.
inline void opl2_envelope_clock_step(opl2_clocks& c) {
    if (c.toggle) {
        c.stepped = true;
        const uint32_t bits = c.counter & 0x1FFF;
        c.step = bits != 0 ? static_cast<uint32_t>(std::countr_zero(bits)) + 1 : 0;
        c.low = c.counter & 3;
        if (c.counter == 0x3FFFF) {
            c.counter = 0;
            c.carry = 1;
        } else {
            c.counter = c.counter + c.carry + 1;
            c.carry = 0;
        }
    }
    c.toggle ^= 1;
}

inline bool opl2_clocks_advance(opl2_clocks& c) {
    const bool vibrato_moved = opl2_lfo_step(c);
    opl2_envelope_clock_step(c);
    return vibrato_moved;
}

// The end of a sample, after its slots: pending latches and the CSM key-on
// cleared, timers, then the clocks. Returns whether the vibrato position moved;
// the caller then brings the phase increments of the vibrato slots up to date.
inline bool opl2_sample_tail(opl2_chip* chip) {
    chip->pending_a0_mask = 0;
    chip->pending_b0_mask = 0;
    chip->csm_key_on = 0;
    opl2_timers(chip, chip->lfo_timer_clock);
    opl2_clocks clocks = opl2_clocks_load(chip);
    const bool vibrato_moved = opl2_clocks_advance(clocks);
    opl2_clocks_store(chip, clocks);
    return vibrato_moved;
}
