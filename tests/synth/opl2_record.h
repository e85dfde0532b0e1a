// SPDX-License-Identifier: GPL-2.0-or-later
// The chip record as bytes with its links turned into offsets inside the record,
// so that two chips at different addresses compare equal exactly when their
// states are equal; and the record's documented state compared field by field.
#pragma once

#include "velto_opl2.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace opl2_record {

inline std::vector<uint8_t> record_bytes(const opl2_chip* chip) {
    // Heap copy: the record is too large to sit comfortably on a fuzzer's stack.
    std::vector<uint8_t> bytes(sizeof(opl2_chip));
    std::memcpy(bytes.data(), static_cast<const void*>(chip), sizeof(opl2_chip));
    auto* copy = reinterpret_cast<opl2_chip*>(bytes.data());
    const auto base = reinterpret_cast<uintptr_t>(chip);
    const auto relative = [base](auto*& p) {
        using T = std::remove_reference_t<decltype(p)>;
        p = reinterpret_cast<T>(reinterpret_cast<uintptr_t>(p) - base);
    };
    for (opl2_channel& ch : copy->channels) {
        relative(ch.modulator);
        relative(ch.carrier);
        relative(ch.chip);
    }
    for (opl2_slot& slot : copy->slots) {
        relative(slot.channel);
        relative(slot.chip);
        relative(slot.modulation_input);
        relative(slot.tremolo_input);
    }
    // Padding bytes are zero in both: OPL2_Reset fills the record with zeros and
    // field stores never write padding.
    return bytes;
}

// The offset of the first byte where two records differ, or the record size.
inline size_t first_difference(const opl2_chip* a, const opl2_chip* b) {
    const auto x = record_bytes(a);
    const auto y = record_bytes(b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) {
            return i;
        }
    }
    return x.size();
}

// The first field of the chip's documented state in which two records differ,
// named ("slots[4].envelope_level"); empty when they agree. Links count by where
// they point inside their own record. The values each slot keeps derived from
// its registers (envelope base, phase increment, envelope rates) are left out:
// they are the library's own (see opl2_reference::derived_difference).
inline std::string first_state_difference(const opl2_chip* a, const opl2_chip* b) {
    std::string difference;
    // The name is put together only for the field that differs.
    const char* group = "";
    int index = -1;
    const auto field = [&](const char* name, auto x, auto y) {
        if (difference.empty() && x != y) {
            // Appended piece by piece: g++ 12 at -O3 warns falsely of an
            // overlapping copy in "[" + std::to_string(index).
            std::string at;
            if (index >= 0) at.append("[").append(std::to_string(index)).append("]").append(*name ? "." : "");
            difference = group + at + name + " (" + std::to_string(x) + " against " + std::to_string(y) + ")";
        }
    };
    const auto offset = [](const opl2_chip* chip, const void* p) {
        return static_cast<long long>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(chip));
    };
    const auto link = [&](const char* name, const void* x, const void* y) {
        field(name, offset(a, x), offset(b, y));
    };
    for (uint32_t c = 0; c < OPL2_CHANNEL_COUNT; ++c) {
        const opl2_channel& x = a->channels[c];
        const opl2_channel& y = b->channels[c];
        group = "channels";
        index = static_cast<int>(c);
        link("modulator", x.modulator, y.modulator);
        link("carrier", x.carrier, y.carrier);
        link("chip", x.chip, y.chip);
        field("type", x.type, y.type);
        field("frequency_number", x.frequency_number, y.frequency_number);
        field("block", x.block, y.block);
        field("feedback", x.feedback, y.feedback);
        field("connection", x.connection, y.connection);
        field("key_scale_value", x.key_scale_value, y.key_scale_value);
        field("channel_number", x.channel_number, y.channel_number);
    }
    for (uint32_t s = 0; s < OPL2_SLOT_COUNT; ++s) {
        const opl2_slot& x = a->slots[s];
        const opl2_slot& y = b->slots[s];
        group = "slots";
        index = static_cast<int>(s);
        link("channel", x.channel, y.channel);
        link("chip", x.chip, y.chip);
        field("output", x.output, y.output);
        field("feedback_mod", x.feedback_mod, y.feedback_mod);
        link("modulation_input", x.modulation_input, y.modulation_input);
        field("previous_output", x.previous_output, y.previous_output);
        field("envelope_level", x.envelope_level, y.envelope_level);
        field("envelope_output", x.envelope_output, y.envelope_output);
        field("envelope_phase", x.envelope_phase, y.envelope_phase);
        field("ksl_attenuation", x.ksl_attenuation, y.ksl_attenuation);
        field("silenced", x.silenced, y.silenced);
        link("tremolo_input", x.tremolo_input, y.tremolo_input);
        field("reg_vibrato", x.reg_vibrato, y.reg_vibrato);
        field("reg_envelope_type", x.reg_envelope_type, y.reg_envelope_type);
        field("reg_ksr", x.reg_ksr, y.reg_ksr);
        field("reg_multiplier", x.reg_multiplier, y.reg_multiplier);
        field("reg_ksl", x.reg_ksl, y.reg_ksl);
        field("reg_total_level", x.reg_total_level, y.reg_total_level);
        field("reg_attack_rate", x.reg_attack_rate, y.reg_attack_rate);
        field("reg_decay_rate", x.reg_decay_rate, y.reg_decay_rate);
        field("reg_sustain_level", x.reg_sustain_level, y.reg_sustain_level);
        field("reg_release_rate", x.reg_release_rate, y.reg_release_rate);
        field("reg_waveform", x.reg_waveform, y.reg_waveform);
        field("key", x.key, y.key);
        field("phase_accumulator", x.phase_accumulator, y.phase_accumulator);
        field("phase_output", x.phase_output, y.phase_output);
        field("slot_number", x.slot_number, y.slot_number);
    }
    group = "";
    index = -1;
    field("lfo_timer_clock", a->lfo_timer_clock, b->lfo_timer_clock);
    field("envelope_counter", a->envelope_counter, b->envelope_counter);
    field("envelope_carry", a->envelope_carry, b->envelope_carry);
    field("envelope_toggle", a->envelope_toggle, b->envelope_toggle);
    field("envelope_step_index", a->envelope_step_index, b->envelope_step_index);
    field("envelope_counter_low", a->envelope_counter_low, b->envelope_counter_low);
    field("note_select", a->note_select, b->note_select);
    field("rhythm", a->rhythm, b->rhythm);
    field("waveform_select_enable", a->waveform_select_enable, b->waveform_select_enable);
    field("vibrato_position", a->vibrato_position, b->vibrato_position);
    field("vibrato_shift", a->vibrato_shift, b->vibrato_shift);
    field("tremolo_value", a->tremolo_value, b->tremolo_value);
    field("tremolo_position", a->tremolo_position, b->tremolo_position);
    field("tremolo_shift", a->tremolo_shift, b->tremolo_shift);
    field("noise", a->noise, b->noise);
    field("zero_word", a->zero_word, b->zero_word);
    field("mix", a->mix, b->mix);
    field("hihat_bit2", a->hihat_bit2, b->hihat_bit2);
    field("hihat_bit3", a->hihat_bit3, b->hihat_bit3);
    field("hihat_bit7", a->hihat_bit7, b->hihat_bit7);
    field("hihat_bit8", a->hihat_bit8, b->hihat_bit8);
    field("cymbal_bit3", a->cymbal_bit3, b->cymbal_bit3);
    field("cymbal_bit5", a->cymbal_bit5, b->cymbal_bit5);
    field("pending_a0_mask", a->pending_a0_mask, b->pending_a0_mask);
    field("pending_b0_mask", a->pending_b0_mask, b->pending_b0_mask);
    for (uint32_t i = 0; i < OPL2_LATCH_COUNT; ++i) {
        index = static_cast<int>(i);
        group = "a0_latch";
        field("", a->a0_latch[i], b->a0_latch[i]);
        group = "b0_latch";
        field("", a->b0_latch[i], b->b0_latch[i]);
    }
    const opl2_timer* timers_a[2] = {&a->timer1, &a->timer2};
    const opl2_timer* timers_b[2] = {&b->timer1, &b->timer2};
    for (uint32_t t = 0; t < 2; ++t) {
        const opl2_timer& x = *timers_a[t];
        const opl2_timer& y = *timers_b[t];
        group = t == 0 ? "timer1." : "timer2.";
        index = -1;
        field("started", x.started, y.started);
        field("masked", x.masked, y.masked);
        field("reload", x.reload, y.reload);
        field("counter", x.counter, y.counter);
        field("flag", x.flag, y.flag);
    }
    group = "";
    index = -1;
    field("csm_mode", a->csm_mode, b->csm_mode);
    field("csm_key_on", a->csm_key_on, b->csm_key_on);
    field("resample_ratio", a->resample_ratio, b->resample_ratio);
    field("resample_position", a->resample_position, b->resample_position);
    field("previous_native_sample", a->previous_native_sample, b->previous_native_sample);
    field("current_native_sample", a->current_native_sample, b->current_native_sample);
    field("sample_counter", a->sample_counter, b->sample_counter);
    field("read_index", a->read_index, b->read_index);
    field("write_index", a->write_index, b->write_index);
    field("last_queued_time", a->last_queued_time, b->last_queued_time);
    for (uint32_t i = 0; i < OPL2_WRITE_QUEUE_SIZE && difference.empty(); ++i) {
        const opl2_write_queue_entry& x = a->write_queue[i];
        const opl2_write_queue_entry& y = b->write_queue[i];
        group = "write_queue";
        index = static_cast<int>(i);
        field("due_time", x.due_time, y.due_time);
        field("reg", x.reg, y.reg);
        field("value", x.value, y.value);
    }
    return difference;
}

} // namespace opl2_record
