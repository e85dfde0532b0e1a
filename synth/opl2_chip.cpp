// SPDX-License-Identifier: LGPL-2.1-or-later
// OPL2 chip emulation inside velto-opl2: register writes (with the values each
// slot keeps derived from its registers) and one native sample: the 18 slots,
// latched frequency writes, rhythm and noise, the mix, its DAC output and the clocks.
#include "opl2_chip.h"

#include <utility>

namespace {

// The part of the envelope output that only register writes change.
void opl2_update_envelope_base(opl2_slot* slot) {
    slot->envelope_base =
        static_cast<uint16_t>(slot->reg_total_level * 4 + (slot->ksl_attenuation >> opl2_kslshift[slot->reg_ksl]));
}

// The key-scale attenuation from the channel's frequency number and block.
void opl2_update_ksl(opl2_slot* slot) {
    const opl2_channel* ch = slot->channel;
    const int32_t ksl = opl2_kslrom[ch->frequency_number >> 6] * 4 - (8 - ch->block) * 32;
    slot->ksl_attenuation = static_cast<uint8_t>(ksl < 0 ? 0 : ksl);
    opl2_update_envelope_base(slot);
}

// The phase accumulator step of a slot: the channel's frequency number, moved by
// vibrato when the slot has it, shifted by the block and scaled by the multiplier.
// Kept up to date on every change of its inputs (frequency, block, multiplier,
// vibrato bit, vibrato position and depth).
void opl2_update_phase_increment(opl2_slot* slot) {
    const opl2_channel* ch = slot->channel;
    const opl2_chip* chip = ch->chip;
    uint32_t f = ch->frequency_number;
    if (slot->reg_vibrato) {
        const uint32_t pos = chip->vibrato_position;
        int32_t range = 0;
        if ((pos & 3) != 0) {
            range = static_cast<int32_t>((pos & 1) ? ((f >> 8) & 3) : ((f >> 7) & 7));
        }
        range >>= chip->vibrato_shift;
        if (pos & 4) {
            range = -range;
        }
        f = static_cast<uint16_t>(static_cast<int32_t>(f) + range);
    }
    const uint32_t base = (f << ch->block) >> 1;
    slot->phase_increment = (base * opl2_mt[slot->reg_multiplier]) >> 1;
}

// A rate code (rate_hi * 4 + rate_lo, plus OPL2_RATE_ZERO when the rate register
// is 0) from a rate register and the key-scale part.
uint8_t opl2_envelope_rate(uint32_t rate_reg, uint32_t ks) {
    const uint32_t rate = rate_reg * 4 + ks;
    uint32_t rate_hi = rate >> 2;
    if (rate_hi >= 16) {
        rate_hi = 15;
    }
    return static_cast<uint8_t>((rate_hi << 2) | (rate & 3) | (rate_reg == 0 ? OPL2_RATE_ZERO : 0));
}

// The envelope rate of each envelope phase (a key-on in release uses the attack
// rate), kept up to date on every change of the rate registers, the envelope type,
// the key-scale rate bit and the channel's key-scale value.
void opl2_update_envelope_rates(opl2_slot* slot) {
    const uint32_t kv = slot->channel->key_scale_value;
    const uint32_t ks = slot->reg_ksr ? kv : (kv >> 2);
    slot->envelope_rates[OPL2_ENV_ATTACK] = opl2_envelope_rate(slot->reg_attack_rate, ks);
    slot->envelope_rates[OPL2_ENV_DECAY] = opl2_envelope_rate(slot->reg_decay_rate, ks);
    slot->envelope_rates[OPL2_ENV_SUSTAIN] =
        opl2_envelope_rate(slot->reg_envelope_type ? 0 : slot->reg_release_rate, ks);
    slot->envelope_rates[OPL2_ENV_RELEASE] = opl2_envelope_rate(slot->reg_release_rate, ks);
}


// A channel's key-scale value from its block and frequency number (the bit that
// register 08 picks), and what both its slots derive from the channel.
void opl2_update_key_scale_value(opl2_channel* ch) {
    const uint8_t bit = (ch->frequency_number >> (9 - ch->chip->note_select)) & 1;
    ch->key_scale_value = static_cast<uint8_t>((ch->block << 1) | bit);
    opl2_update_ksl(ch->modulator);
    opl2_update_ksl(ch->carrier);
    opl2_update_phase_increment(ch->modulator);
    opl2_update_phase_increment(ch->carrier);
    opl2_update_envelope_rates(ch->modulator);
    opl2_update_envelope_rates(ch->carrier);
}

// Wires a channel's two slots.
void opl2_channel_setup_connection(opl2_channel* ch) {
    opl2_chip* chip = ch->chip;
    if (ch->type == 1 && (ch->channel_number == 7 || ch->channel_number == 8)) {
        ch->modulator->modulation_input = &chip->zero_word;
        ch->carrier->modulation_input = &chip->zero_word;
        return;
    }
    ch->modulator->modulation_input = &ch->modulator->feedback_mod;
    ch->carrier->modulation_input = ch->connection ? &chip->zero_word : &ch->modulator->output;
}

// Latched frequency writes reaching their channel inside a sample: A0 the low 8
// bits of the frequency number, B0 its high 2 bits, the block and the note key.
void opl2_apply_a0_latch(opl2_chip* chip, opl2_channel* ch, uint8_t latch) {
    ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0x300) | chip->a0_latch[latch]);
    opl2_update_key_scale_value(ch);
}

void opl2_apply_b0_latch(opl2_chip* chip, opl2_channel* ch, uint8_t latch) {
    const uint8_t v = chip->b0_latch[latch];
    ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0xFF) | ((v & 3) << 8));
    ch->block = (v >> 2) & 7;
    opl2_update_key_scale_value(ch);
    const uint8_t key_on = (v >> 5) & 1;
    ch->modulator->key = static_cast<uint8_t>((ch->modulator->key & ~1) | key_on);
    ch->carrier->key = static_cast<uint8_t>((ch->carrier->key & ~1) | key_on);
}

void opl2_set_rhythm_key(opl2_slot* slot, bool on) {
    slot->key = static_cast<uint8_t>(on ? (slot->key | 2) : (slot->key & ~2));
}

void opl2_write_rhythm(opl2_chip* chip, uint8_t v) {
    chip->tremolo_shift = (v & 0x80) ? 2 : 4;
    chip->vibrato_shift = (v & 0x40) ? 0 : 1;
    opl2_update_vibrato_increments(chip);
    chip->rhythm = v & 0x3F;
    if (!(v & OPL2_RHYTHM_ON)) {
        for (uint32_t c = 6; c < 9; ++c) {
            opl2_channel* ch = &chip->channels[c];
            ch->type = 0;
            opl2_channel_setup_connection(ch);
            opl2_set_rhythm_key(ch->modulator, false);
            opl2_set_rhythm_key(ch->carrier, false);
        }
        return;
    }
    for (uint32_t c = 6; c < 9; ++c) {
        chip->channels[c].type = 1;
        opl2_channel_setup_connection(&chip->channels[c]);
    }
    opl2_set_rhythm_key(&chip->slots[13], v & 0x01);  // hi-hat
    opl2_set_rhythm_key(&chip->slots[17], v & 0x02);  // top cymbal
    opl2_set_rhythm_key(&chip->slots[14], v & 0x04);  // tom-tom
    opl2_set_rhythm_key(&chip->slots[16], v & 0x08);  // snare drum
    opl2_set_rhythm_key(&chip->slots[12], v & 0x10);  // bass drum
    opl2_set_rhythm_key(&chip->slots[15], v & 0x10);
}

void opl2_write_timer_control(opl2_chip* chip, uint8_t v) {
    if (v & 0x80) {
        chip->timer1.flag = 0;
        chip->timer2.flag = 0;
        return;
    }
    if (!chip->timer1.started && (v & 0x01)) {
        chip->timer1.counter = chip->timer1.reload;
    }
    if (!chip->timer2.started && (v & 0x02)) {
        chip->timer2.counter = chip->timer2.reload;
    }
    chip->timer1.started = v & 0x01;
    chip->timer1.masked = (v >> 6) & 1;
    chip->timer2.started = (v >> 1) & 1;
    chip->timer2.masked = (v >> 5) & 1;
    if (!chip->timer1.masked) {
        chip->timer1.flag = 0;
    }
    if (!chip->timer2.masked) {
        chip->timer2.flag = 0;
    }
}

void opl2_write_slot(opl2_chip* chip, uint8_t reg, uint8_t v) {
    const int8_t index = opl2_ad_slot[reg & 0x1F];
    if (index == OPL2_NONE) {
        return;
    }
    opl2_slot* slot = &chip->slots[index];
    switch (reg & 0xE0) {
    case 0x20:
        slot->tremolo_input = (v & 0x80) ? &chip->tremolo_value : reinterpret_cast<uint8_t*>(&chip->zero_word);
        slot->reg_vibrato = (v >> 6) & 1;
        slot->reg_envelope_type = (v >> 5) & 1;
        slot->reg_ksr = (v >> 4) & 1;
        slot->reg_multiplier = v & 0x0F;
        opl2_update_phase_increment(slot);
        opl2_update_envelope_rates(slot);
        break;
    case 0x40:
        slot->reg_ksl = (v >> 6) & 3;
        slot->reg_total_level = v & 0x3F;
        opl2_update_ksl(slot);
        break;
    case 0x60:
        slot->reg_attack_rate = (v >> 4) & 0x0F;
        slot->reg_decay_rate = v & 0x0F;
        opl2_update_envelope_rates(slot);
        break;
    case 0x80:
        slot->reg_sustain_level = (v >> 4) & 0x0F;
        if (slot->reg_sustain_level == 0x0F) {
            slot->reg_sustain_level = 0x1F;
        }
        slot->reg_release_rate = v & 0x0F;
        opl2_update_envelope_rates(slot);
        break;
    case 0xE0:
        if (chip->waveform_select_enable) {
            slot->reg_waveform = v & 3;
        }
        break;
    default:
        break;
    }
}


// Which rhythm phase rule a slot follows.
enum class opl2_slot_kind { plain, hihat, snare, cymbal };

// Rhythm phases of slots 13 (hi-hat), 16 (snare drum) and 17 (top cymbal); n is
// the noise register as it stood before this slot's noise step.
template <opl2_slot_kind Kind>
inline void opl2_rhythm_phase(opl2_chip* chip, const opl2_sample_context& ctx, opl2_slot* slot, uint32_t n) {
    const uint32_t p = slot->phase_output;
    if constexpr (Kind == opl2_slot_kind::hihat) {
        chip->hihat_bit2 = (p >> 2) & 1;
        chip->hihat_bit3 = (p >> 3) & 1;
        chip->hihat_bit7 = (p >> 7) & 1;
        chip->hihat_bit8 = (p >> 8) & 1;
        if (ctx.rhythm_on) {
            const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                               (chip->cymbal_bit3 ^ chip->cymbal_bit5);
            slot->phase_output = static_cast<uint16_t>((x << 9) | (x == (n & 1) ? 0x34 : 0xD0));
        }
    } else if constexpr (Kind == opl2_slot_kind::snare) {
        if (ctx.rhythm_on) {
            slot->phase_output =
                static_cast<uint16_t>((chip->hihat_bit8 << 9) | ((chip->hihat_bit8 ^ (n & 1)) << 8));
        }
    } else if constexpr (Kind == opl2_slot_kind::cymbal) {
        if (ctx.rhythm_on) {
            chip->cymbal_bit3 = (p >> 3) & 1;
            chip->cymbal_bit5 = (p >> 5) & 1;
            const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                               (chip->cymbal_bit3 ^ chip->cymbal_bit5);
            slot->phase_output = static_cast<uint16_t>((x << 9) | 0x100);
        }
    }
}

// One operator slot for one sample. The noise register's per-slot step is done by
// the caller, which hands the rhythm slots the value it had before their step.
// The slot number is a constant so that the slot and its channel sit at fixed
// places in the record.
template <uint32_t Index, opl2_slot_kind Kind = opl2_slot_kind::plain>
inline void opl2_process_slot(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t noise = 0) {
    constexpr uint32_t channel = (Index / 6) * 3 + Index % 3;
    opl2_slot* slot = &chip->slots[Index];
    const uint32_t feedback = chip->channels[channel].feedback;
    const int32_t output = slot->output;
    if (feedback != 0) {
        const int32_t sum = static_cast<int32_t>(slot->previous_output) + output;
        slot->feedback_mod = static_cast<int16_t>(sum >> (9 - feedback));
    } else {
        slot->feedback_mod = 0;
    }
    slot->previous_output = static_cast<int16_t>(output);

    const uint32_t envelope_output =
        static_cast<uint16_t>(*slot->tremolo_input + slot->envelope_base + slot->envelope_level);
    slot->envelope_output = static_cast<uint16_t>(envelope_output);
    const bool reset = opl2_envelope_step(ctx, slot);
    uint32_t phase_output = opl2_phase_step(slot, reset);
    if constexpr (Kind != opl2_slot_kind::plain) {
        opl2_rhythm_phase<Kind>(chip, ctx, slot, noise);
        phase_output = slot->phase_output;
    }
    const uint32_t phase = static_cast<uint32_t>(phase_output + *slot->modulation_input);
    slot->output = opl2_waveform_output(slot->reg_waveform, phase, envelope_output);
}

template <uint32_t... Index>
inline void opl2_process_slots(opl2_chip* chip, const opl2_sample_context& ctx,
                               std::integer_sequence<uint32_t, Index...>) {
    (opl2_process_slot<Index>(chip, ctx), ...);
}

// Slots 0..12 by a run-time number (the rare samples that apply latched writes).
template <uint32_t... Index>
void opl2_process_slot_by_number(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t i,
                                 std::integer_sequence<uint32_t, Index...>) {
    ((i == Index ? opl2_process_slot<Index>(chip, ctx) : void()), ...);
}

void opl2_process_slot_by_number(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t i) {
    opl2_process_slot_by_number(chip, ctx, i, std::make_integer_sequence<uint32_t, 13>{});
}

inline int32_t opl2_slot_mix(const opl2_slot* slot) {
    return slot->silenced ? 0 : slot->output;
}

// The sum of the heard slots' outputs: carriers, and modulators of additive
// channels; in rhythm mode slots 13..17 count twice and slot 12 not at all.
int32_t opl2_mix(const opl2_chip* chip) {
    int32_t mix = 0;
    const uint32_t melodic = (chip->rhythm & OPL2_RHYTHM_ON) ? 6 : 9;
    for (uint32_t c = 0; c < melodic; ++c) {
        const opl2_channel* ch = &chip->channels[c];
        mix += opl2_slot_mix(ch->carrier);
        if (ch->connection) {
            mix += opl2_slot_mix(ch->modulator);
        }
    }
    if (melodic == 6) {
        for (uint32_t s = 13; s < 18; ++s) {
            mix += 2 * opl2_slot_mix(&chip->slots[s]);
        }
    }
    return mix;
}

// The DAC output of a mix.
inline int16_t opl2_dac(int32_t mix) {
    return opl2_dac_quantise(opl2_dac_clamp(mix));
}

// The envelope shifts of the chip's coming sample by rate code.
const uint8_t* opl2_chip_envelope_shifts(const opl2_chip* chip) {
    return opl2_envelope_shifts(chip->envelope_toggle, chip->envelope_step_index, chip->envelope_counter_low);
}

} // namespace

void opl2_update_vibrato_increments(opl2_chip* chip) {
    for (opl2_slot& slot : chip->slots) {
        if (slot.reg_vibrato) {
            opl2_update_phase_increment(&slot);
        }
    }
}

void opl2_chip_refresh_derived(opl2_chip* chip) {
    for (opl2_slot& slot : chip->slots) {
        opl2_update_envelope_base(&slot);
        opl2_update_phase_increment(&slot);
        opl2_update_envelope_rates(&slot);
    }
}

void opl2_chip_write_reg(opl2_chip* chip, uint8_t reg, uint8_t v) {
    switch (reg & 0xF0) {
    case 0x00:
        switch (reg) {
        case 0x01:
            chip->waveform_select_enable = (v >> 5) & 1;
            break;
        case 0x02:
            chip->timer1.reload = v;
            break;
        case 0x03:
            chip->timer2.reload = v;
            break;
        case 0x04:
            opl2_write_timer_control(chip, v);
            break;
        case 0x08:
            chip->csm_mode = (v >> 7) & 1;
            chip->note_select = (v >> 6) & 1;
            break;
        default:
            break;
        }
        break;
    case 0x20:
    case 0x30:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
    case 0x80:
    case 0x90:
    case 0xE0:
    case 0xF0:
        opl2_write_slot(chip, reg, v);
        break;
    case 0xA0: {
        const int8_t e = opl2_ad_ch2[reg & 0x0F];
        if (e != OPL2_NONE) {
            chip->pending_a0_mask = static_cast<uint16_t>(chip->pending_a0_mask | (1u << e));
            chip->a0_latch[e] = v;
        }
        break;
    }
    case 0xB0: {
        if (reg == 0xBD) {
            opl2_write_rhythm(chip, v);
            break;
        }
        const int8_t e = opl2_ad_ch2[reg & 0x0F];
        if (e != OPL2_NONE) {
            chip->pending_b0_mask = static_cast<uint16_t>(chip->pending_b0_mask | (1u << e));
            chip->b0_latch[e] = v;
        }
        break;
    }
    case 0xC0: {
        const int8_t c = opl2_ad_ch[reg & 0x0F];
        if (c != OPL2_NONE) {
            opl2_channel* ch = &chip->channels[c];
            ch->connection = v & 1;
            ch->feedback = (v >> 1) & 7;
            opl2_channel_setup_connection(ch);
        }
        break;
    }
    default:
        break;
    }
}

int16_t opl2_chip_run_sample(opl2_chip* chip) {
    const int16_t out = opl2_dac(chip->mix);

    const opl2_sample_context ctx = {
        opl2_chip_envelope_shifts(chip),
        chip->csm_key_on != 0,
        (chip->rhythm & OPL2_RHYTHM_ON) != 0,
    };
    if ((chip->pending_a0_mask | chip->pending_b0_mask) == 0) {
        opl2_process_slots(chip, ctx, std::make_integer_sequence<uint32_t, 13>{});
    } else {
        // Latched frequency writes reach their channel right after the slot of
        // their latch index (index 9..11: channel index - 9).
        for (uint32_t i = 0; i < 13; ++i) {
            opl2_process_slot_by_number(chip, ctx, i);
            if (i < OPL2_LATCH_COUNT) {
                opl2_channel* ch = &chip->channels[i < 9 ? i : i - 9];
                if (chip->pending_a0_mask & (1u << i)) {
                    opl2_apply_a0_latch(chip, ch, static_cast<uint8_t>(i));
                }
                if (chip->pending_b0_mask & (1u << i)) {
                    opl2_apply_b0_latch(chip, ch, static_cast<uint8_t>(i));
                }
            }
        }
    }
    // The noise register steps once per slot: 13 steps before the hi-hat slot,
    // 16 before the snare drum slot, 18 in all.
    const uint32_t noise_hihat = opl2_noise_steps(opl2_noise_steps(chip->noise, 9), 4);
    opl2_process_slot<13, opl2_slot_kind::hihat>(chip, ctx, noise_hihat);
    opl2_process_slot<14>(chip, ctx);
    chip->mix = opl2_mix(chip);
    opl2_process_slot<15>(chip, ctx);
    const uint32_t noise_snare = opl2_noise_steps(noise_hihat, 3);
    opl2_process_slot<16, opl2_slot_kind::snare>(chip, ctx, noise_snare);
    opl2_process_slot<17, opl2_slot_kind::cymbal>(chip, ctx);
    chip->noise = opl2_noise_steps(noise_snare, 2);

    if (opl2_sample_tail(chip)) {
        opl2_update_vibrato_increments(chip);
    }
    return out;
}
