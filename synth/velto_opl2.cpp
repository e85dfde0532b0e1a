// SPDX-License-Identifier: LGPL-2.1-or-later
// velto-opl2 exports: chip reset, register writes at once and queued with
// native-sample times, the choice of sample path and processor build, and the
// linear-interpolation resampler from the chip's native rate to the host rate.
#include "opl2_chip.h"
#include "opl2_run.h"

#include <cstring>

namespace {

constexpr uint16_t WRITE_PENDING = 0x100;
constexpr uint32_t QUEUE_MASK = OPL2_WRITE_QUEUE_SIZE - 1;
static_assert((OPL2_WRITE_QUEUE_SIZE & QUEUE_MASK) == 0, "the write ring wraps by masking");

// Host rates outside the supported range are clamped: below it the ratio would be
// 0 and the resampler would never finish a sample; above it the ratio wraps.
uint32_t opl2_clamp_host_rate(uint32_t rate) {
    if (rate < OPL2_MIN_HOST_RATE) {
        return OPL2_MIN_HOST_RATE;
    }
    if (rate > OPL2_MAX_HOST_RATE) {
        return OPL2_MAX_HOST_RATE;
    }
    return rate;
}

void opl2_queue_step(opl2_chip* chip) {
    for (;;) {
        opl2_write_queue_entry* e = &chip->write_queue[chip->read_index];
        if (!(e->reg & WRITE_PENDING) || e->due_time > chip->sample_counter) {
            break;
        }
        e->reg = static_cast<uint16_t>(e->reg & ~WRITE_PENDING);
        opl2_chip_write_reg(chip, static_cast<uint8_t>(e->reg), e->value);
        chip->read_index = (chip->read_index + 1) & QUEUE_MASK;
    }
    chip->sample_counter += 1;
}

// Up to count native samples (at least one when count is not 0): as one run
// where the chip's state allows, in the run engine's build for this processor,
// else one sample; returns how many it ran.
uint32_t opl2_generate_stretch(opl2_chip* chip, int16_t* out, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (count > 1 && opl2_run_possible(chip)) {
#if OPL2_RUN_X86_64_V3
        if (__builtin_cpu_supports("x86-64-v3")) {
            return opl2_run_samples_x86_64_v3(chip, out, count);
        }
#endif
        return opl2_run_samples(chip, out, count);
    }
    out[0] = opl2_chip_run_sample(chip);
    return 1;
}

int16_t opl2_generate_one(opl2_chip* chip) {
    const int16_t out = opl2_chip_run_sample(chip);
    opl2_queue_step(chip);
    return out;
}

// Runs count native samples into out, with the queue step after each: the
// samples up to the next due write go as one stretch.
void opl2_generate_natives(opl2_chip* chip, int16_t* out, uint32_t count) {
    while (count > 0) {
        uint32_t length = count;
        const opl2_write_queue_entry* e = &chip->write_queue[chip->read_index];
        if (e->reg & WRITE_PENDING) {
            // The write goes out at the end of the sample whose counter reaches its due time.
            const uint64_t until = e->due_time > chip->sample_counter ? e->due_time - chip->sample_counter + 1 : 1;
            if (until < length) {
                length = static_cast<uint32_t>(until);
            }
        }
        const uint32_t ran = opl2_generate_stretch(chip, out, length);
        // No write falls due before the last of these samples.
        chip->sample_counter += ran - 1;
        opl2_queue_step(chip);
        out += ran;
        count -= ran;
    }
}

// The output between two native samples at a resample position (0..ratio),
// truncated toward zero. Widened so that no supported rate can overflow; the
// narrower division gives the same quotient wherever the sum fits, as it does at
// every usual host rate.
inline int16_t opl2_interpolate(int32_t previous, int32_t current, int32_t position, int32_t ratio) {
    const int64_t sum = static_cast<int64_t>(previous) * (ratio - position) + static_cast<int64_t>(current) * position;
    if (sum >= INT32_MIN && sum <= INT32_MAX) {
        return static_cast<int16_t>(static_cast<int32_t>(sum) / ratio);
    }
    return static_cast<int16_t>(sum / ratio);
}

int16_t opl2_generate_resampled_one(opl2_chip* chip) {
    const int32_t ratio = chip->resample_ratio;
    while (chip->resample_position >= ratio) {
        chip->previous_native_sample = chip->current_native_sample;
        chip->current_native_sample = opl2_generate_one(chip);
        chip->resample_position -= ratio;
    }
    const int16_t out = opl2_interpolate(chip->previous_native_sample, chip->current_native_sample,
                                         chip->resample_position, ratio);
    chip->resample_position += 1024;
    return out;
}

// `outputs` host-rate samples interpolated from native samples generated ahead:
// natives[0] and natives[1] the previous and the current one, `needed` more
// after them. Returns the index of the current native sample at the end. Narrow:
// the position is not negative and every interpolation sum fits in 32 bits.
template <bool Narrow>
uint32_t opl2_interpolate_outputs(const int16_t* natives, uint32_t needed, int16_t* out, uint32_t outputs,
                                  int32_t* position_io, int32_t ratio) {
    int32_t position = *position_io;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < outputs; ++i) {
        while (position >= ratio) {
            position -= ratio;
            ++taken;
        }
        // Never past the samples generated (the count above is exact).
        taken = taken < needed ? taken : needed;
        const int32_t previous = natives[taken];
        const int32_t current = natives[taken + 1];
        if (Narrow) {
            out[i] = static_cast<int16_t>((previous * (ratio - position) + current * position) / ratio);
        } else {
            out[i] = opl2_interpolate(previous, current, position, ratio);
        }
        position += 1024;
    }
    *position_io = position;
    return taken;
}

// count host-rate samples. The native samples they need are generated ahead in
// stretches (never more than the outputs consume), then interpolated.
void opl2_generate_stream(opl2_chip* chip, int16_t* buffer, uint32_t count) {
    // One output needs at most 1024 native samples (at a ratio of 1).
    constexpr uint32_t AHEAD = 2048;
    int16_t natives[AHEAD + 2];
    const int32_t ratio = chip->resample_ratio;
    // Up to this ratio every interpolation sum fits in 32 bits.
    const bool narrow = ratio <= 65535;
    int32_t position = chip->resample_position;
    int32_t previous = chip->previous_native_sample;
    int32_t current = chip->current_native_sample;
    uint32_t done = 0;
    while (done < count) {
        // The outputs the next stretch of native samples serves: m outputs from
        // here consume (position + 1024 * (m - 1)) / ratio native samples (none
        // while that is negative), generated AHEAD at a time at most.
        const auto natives_for = [position, ratio](uint32_t m) -> uint64_t {
            const int64_t reach = static_cast<int64_t>(position) + 1024 * (static_cast<int64_t>(m) - 1);
            return reach > 0 ? static_cast<uint64_t>(reach / ratio) : 0;
        };
        uint32_t outputs = count - done;
        while (outputs > 1 && natives_for(outputs) > AHEAD) {
            outputs /= 2;
        }
        // natives[0] and natives[1] hold the previous and the current native
        // sample; the ones generated for these outputs follow, exactly as many as
        // they consume.
        const uint64_t wanted = natives_for(outputs);
        if (wanted > AHEAD) {
            // Only a position beyond any the resampler leaves gets here: one
            // output the sample-at-a-time way.
            chip->resample_position = position;
            chip->previous_native_sample = static_cast<int16_t>(previous);
            chip->current_native_sample = static_cast<int16_t>(current);
            buffer[done++] = opl2_generate_resampled_one(chip);
            position = chip->resample_position;
            previous = chip->previous_native_sample;
            current = chip->current_native_sample;
            continue;
        }
        const uint32_t needed = static_cast<uint32_t>(wanted);
        natives[0] = static_cast<int16_t>(previous);
        natives[1] = static_cast<int16_t>(current);
        opl2_generate_natives(chip, natives + 2, needed);
        int16_t* out = buffer + done;
        const uint32_t taken = narrow && position >= 0
                                   ? opl2_interpolate_outputs<true>(natives, needed, out, outputs, &position, ratio)
                                   : opl2_interpolate_outputs<false>(natives, needed, out, outputs, &position, ratio);
        previous = natives[taken];
        current = natives[taken + 1];
        done += outputs;
    }
    chip->resample_position = position;
    chip->previous_native_sample = static_cast<int16_t>(previous);
    chip->current_native_sample = static_cast<int16_t>(current);
}

} // namespace

extern "C" VELTO_OPL2_API void OPL2_Reset(opl2_chip* chip, uint32_t host_rate) {
    if (chip == nullptr) {
        return;
    }
    std::memset(chip, 0, sizeof(*chip));
    for (uint32_t s = 0; s < OPL2_SLOT_COUNT; ++s) {
        opl2_slot* slot = &chip->slots[s];
        slot->chip = chip;
        slot->modulation_input = &chip->zero_word;
        slot->tremolo_input = reinterpret_cast<uint8_t*>(&chip->zero_word);
        slot->envelope_level = 0x1FF;
        slot->envelope_output = 0x1FF;
        slot->envelope_phase = OPL2_ENV_RELEASE;
        slot->slot_number = static_cast<uint8_t>(s);
    }
    for (uint32_t c = 0; c < OPL2_CHANNEL_COUNT; ++c) {
        opl2_channel* ch = &chip->channels[c];
        const uint32_t mod = (c / 3) * 6 + c % 3;
        ch->modulator = &chip->slots[mod];
        ch->carrier = &chip->slots[mod + 3];
        ch->chip = chip;
        ch->channel_number = static_cast<uint8_t>(c);
        ch->modulator->channel = ch;
        ch->carrier->channel = ch;
        ch->modulator->modulation_input = &ch->modulator->feedback_mod;
        ch->carrier->modulation_input = &ch->modulator->output;
    }
    chip->noise = 1;
    chip->tremolo_shift = 4;
    chip->vibrato_shift = 1;
    const uint32_t rate = opl2_clamp_host_rate(host_rate);
    chip->resample_ratio = static_cast<int32_t>((rate << 10) / OPL2_NATIVE_RATE);
    opl2_chip_refresh_derived(chip);
}

extern "C" VELTO_OPL2_API void OPL2_WriteReg(opl2_chip* chip, uint16_t reg, uint8_t value) {
    if (chip == nullptr) {
        return;
    }
    opl2_chip_write_reg(chip, static_cast<uint8_t>(reg), value);
}

extern "C" VELTO_OPL2_API void OPL2_WriteRegBuffered(opl2_chip* chip, uint16_t reg, uint8_t value) {
    if (chip == nullptr) {
        return;
    }
    opl2_write_queue_entry* e = &chip->write_queue[chip->write_index];
    if (e->reg & WRITE_PENDING) {
        // The ring is full: the oldest write goes out now and the queue clock
        // jumps to its due time.
        opl2_chip_write_reg(chip, static_cast<uint8_t>(e->reg), e->value);
        chip->sample_counter = e->due_time;
        chip->read_index = (chip->write_index + 1) & QUEUE_MASK;
    }
    e->value = value;
    e->reg = static_cast<uint16_t>((reg & 0xFF) | WRITE_PENDING);
    uint64_t due = chip->last_queued_time + 2;
    if (due < chip->sample_counter) {
        due = chip->sample_counter;
    }
    e->due_time = due;
    chip->last_queued_time = due;
    chip->write_index = (chip->write_index + 1) & QUEUE_MASK;
}

extern "C" VELTO_OPL2_API void OPL2_Generate(opl2_chip* chip, int16_t* out) {
    if (chip == nullptr) {
        return;
    }
    const int16_t sample = opl2_generate_one(chip);
    if (out != nullptr) {
        *out = sample;
    }
}

extern "C" VELTO_OPL2_API void OPL2_GenerateResampled(opl2_chip* chip, int16_t* out) {
    if (chip == nullptr) {
        return;
    }
    const int16_t sample = opl2_generate_resampled_one(chip);
    if (out != nullptr) {
        *out = sample;
    }
}

extern "C" VELTO_OPL2_API void OPL2_GenerateStream(opl2_chip* chip, int16_t* buffer, uint32_t count) {
    if (chip == nullptr || buffer == nullptr) {
        return;
    }
    opl2_generate_stream(chip, buffer, count);
}

extern "C" VELTO_OPL2_API uint8_t OPL2_ReadStatus(opl2_chip* chip) {
    uint8_t status = 0x06;
    if (chip == nullptr) {
        return status;
    }
    if (chip->timer1.flag) {
        status |= 0x40;
    }
    if (chip->timer2.flag) {
        status |= 0x20;
    }
    if (chip->timer1.flag || chip->timer2.flag) {
        status |= 0x80;
    }
    return status;
}
