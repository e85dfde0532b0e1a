// SPDX-License-Identifier: LGPL-2.1-or-later
// velto-opl2 public interface: the caller-owned OPL2 chip record and the seven
// exported C functions (reset, immediate and timed register writes, native and
// host-rate sample output, status read). Everything else in the library is hidden.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#if defined(VELTO_OPL2_BUILD)
#define VELTO_OPL2_API __declspec(dllexport)
#else
#define VELTO_OPL2_API __declspec(dllimport)
#endif
#else
#define VELTO_OPL2_API __attribute__((visibility("default")))
#endif

// The chip's native sample rate in Hz.
inline constexpr uint32_t OPL2_NATIVE_RATE = 49716;
inline constexpr uint32_t OPL2_CHANNEL_COUNT = 9;
inline constexpr uint32_t OPL2_SLOT_COUNT = 18;
inline constexpr uint32_t OPL2_LATCH_COUNT = 12;
inline constexpr uint32_t OPL2_WRITE_QUEUE_SIZE = 1024;
// Host rates accepted by OPL2_Reset; other rates are clamped into this range.
// Below 49 Hz the resample ratio would be 0 (the resampler would never end);
// above 4194303 Hz the ratio computation wraps.
inline constexpr uint32_t OPL2_MIN_HOST_RATE = 49;
inline constexpr uint32_t OPL2_MAX_HOST_RATE = 4194303;

// Envelope phases.
inline constexpr uint8_t OPL2_ENV_ATTACK = 0;
inline constexpr uint8_t OPL2_ENV_DECAY = 1;
inline constexpr uint8_t OPL2_ENV_SUSTAIN = 2;
inline constexpr uint8_t OPL2_ENV_RELEASE = 3;

struct opl2_chip;
struct opl2_channel;

// One operator slot.
struct opl2_slot {
    opl2_channel* channel;
    opl2_chip* chip;
    int16_t output;            // last waveform value
    int16_t feedback_mod;
    int16_t* modulation_input; // own feedback_mod, the modulator's output, or the zero word
    int16_t previous_output;
    uint16_t envelope_level;   // 9 bits, 0 loudest, 0x1FF silent
    uint16_t envelope_output;  // total attenuation handed to the waveform
    uint8_t envelope_phase;    // OPL2_ENV_*
    uint8_t ksl_attenuation;
    uint8_t silenced;          // 1 while the envelope is off: the mix skips the slot
    uint8_t* tremolo_input;    // the chip's tremolo value or the zero word
    uint8_t reg_vibrato;
    uint8_t reg_envelope_type; // 1: sustain holds
    uint8_t reg_ksr;
    uint8_t reg_multiplier;
    uint8_t reg_ksl;
    uint8_t reg_total_level;   // 6 bits
    uint8_t reg_attack_rate;
    uint8_t reg_decay_rate;
    uint8_t reg_sustain_level; // 5 bits: register value 15 is stored as 31
    uint8_t reg_release_rate;
    uint8_t reg_waveform;      // 2 bits
    uint8_t key;               // bit 0 note key (B0), bit 1 rhythm key (BD)
    uint32_t phase_accumulator;
    uint16_t phase_output;
    uint8_t slot_number;
    // Derived from the fields above whenever one of their inputs changes, so that
    // a sample does not recompute them.
    uint16_t envelope_base;    // total level * 4 + scaled key-scale attenuation
    uint32_t phase_increment;  // phase accumulator step, vibrato included
    uint8_t envelope_rates[4]; // by envelope phase: rate_hi * 4 + rate_lo, plus 0x40 when the rate register is 0
};

// One two-operator channel.
struct opl2_channel {
    opl2_slot* modulator;
    opl2_slot* carrier;
    opl2_chip* chip;
    uint8_t type;              // 0 melodic, 1 rhythm
    uint16_t frequency_number; // 10 bits
    uint8_t block;             // 3 bits
    uint8_t feedback;          // 3 bits
    uint8_t connection;        // 0 frequency modulation, 1 additive
    uint8_t key_scale_value;   // 4 bits
    uint8_t channel_number;
};

struct opl2_timer {
    uint8_t started;
    uint8_t masked;
    uint8_t reload;
    uint8_t counter;
    uint8_t flag;
};

// One timed register write; bit 8 of reg is set while the write is pending.
struct opl2_write_queue_entry {
    uint64_t due_time; // in native samples
    uint16_t reg;
    uint8_t value;
};

// The whole state of one chip. The caller allocates it, calls OPL2_Reset before
// any other call and frees it after the last. It links its parts by pointers into
// itself: never copy or move it after the reset.
struct opl2_chip {
    opl2_channel channels[OPL2_CHANNEL_COUNT];
    opl2_slot slots[OPL2_SLOT_COUNT];
    uint16_t lfo_timer_clock;
    uint32_t envelope_counter; // 18 bits used
    uint8_t envelope_carry;
    uint8_t envelope_toggle;
    uint8_t envelope_step_index;
    uint8_t envelope_counter_low;
    uint8_t note_select;
    uint8_t rhythm;            // low 6 bits of register BD; bit 5 rhythm mode on
    uint8_t waveform_select_enable;
    uint8_t vibrato_position;  // 0..7
    uint8_t vibrato_shift;
    uint8_t tremolo_value;
    uint8_t tremolo_position;  // 0..209
    uint8_t tremolo_shift;
    uint32_t noise;            // 23-bit shift register
    int16_t zero_word;         // always 0
    int32_t mix;               // sum of the channel outputs of the last sample
    uint8_t hihat_bit2;
    uint8_t hihat_bit3;
    uint8_t hihat_bit7;
    uint8_t hihat_bit8;
    uint8_t cymbal_bit3;
    uint8_t cymbal_bit5;
    uint16_t pending_a0_mask;
    uint16_t pending_b0_mask;
    uint8_t a0_latch[OPL2_LATCH_COUNT];
    uint8_t b0_latch[OPL2_LATCH_COUNT];
    opl2_timer timer1;
    opl2_timer timer2;
    uint8_t csm_mode;
    uint8_t csm_key_on;
    // Resampler and timed write queue.
    int32_t resample_ratio;    // output-rate step against native samples, in 1/1024
    int32_t resample_position; // same units
    int16_t previous_native_sample;
    int16_t current_native_sample;
    uint64_t sample_counter;   // native samples run: the clock of the write queue
    uint32_t read_index;
    uint32_t write_index;
    uint64_t last_queued_time;
    opl2_write_queue_entry write_queue[OPL2_WRITE_QUEUE_SIZE];
};

extern "C" {

// Clears and initialises the whole record for the given host sample rate (Hz);
// rates outside OPL2_MIN_HOST_RATE .. OPL2_MAX_HOST_RATE are clamped into it.
VELTO_OPL2_API void OPL2_Reset(opl2_chip* chip, uint32_t host_rate);
// Applies one register write at once; only the low 8 bits of reg count.
VELTO_OPL2_API void OPL2_WriteReg(opl2_chip* chip, uint16_t reg, uint8_t value);
// Queues one register write, due at least 2 native samples after the previous one.
VELTO_OPL2_API void OPL2_WriteRegBuffered(opl2_chip* chip, uint16_t reg, uint8_t value);
// Runs one native sample and stores its output.
VELTO_OPL2_API void OPL2_Generate(opl2_chip* chip, int16_t* out);
// Produces one sample at the host rate.
VELTO_OPL2_API void OPL2_GenerateResampled(opl2_chip* chip, int16_t* out);
// Produces count mono samples at the host rate into buffer[0 .. count - 1].
VELTO_OPL2_API void OPL2_GenerateStream(opl2_chip* chip, int16_t* buffer, uint32_t count);
// 0x06 plus 0x40 (timer 1 flag), 0x20 (timer 2 flag) and 0x80 (either flag).
VELTO_OPL2_API uint8_t OPL2_ReadStatus(opl2_chip* chip);

} // extern "C"

// Layout of the record. Fields keep their documented order; the sizes below hold
// wherever pointers are 8 bytes wide.
static_assert(sizeof(opl2_timer) == 5);
static_assert(sizeof(opl2_write_queue_entry) == 16);
static_assert(offsetof(opl2_write_queue_entry, reg) == 8);
static_assert(offsetof(opl2_write_queue_entry, value) == 10);
static_assert(offsetof(opl2_chip, channels) == 0);
static_assert(offsetof(opl2_chip, slots) == sizeof(opl2_channel) * OPL2_CHANNEL_COUNT);
static_assert(offsetof(opl2_chip, lfo_timer_clock) == offsetof(opl2_chip, slots) + sizeof(opl2_slot) * OPL2_SLOT_COUNT);
static_assert(offsetof(opl2_chip, b0_latch) == offsetof(opl2_chip, a0_latch) + OPL2_LATCH_COUNT);
static_assert(offsetof(opl2_chip, timer2) == offsetof(opl2_chip, timer1) + sizeof(opl2_timer));
static_assert(offsetof(opl2_chip, write_queue) % alignof(uint64_t) == 0);
static_assert(sizeof(void*) != 8 || sizeof(opl2_slot) == 88);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, envelope_base) == 76);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, phase_increment) == 80);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, envelope_rates) == 84);
static_assert(sizeof(void*) != 8 || sizeof(opl2_channel) == 40);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, modulation_input) == 24);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, tremolo_input) == 48);
static_assert(sizeof(void*) != 8 || offsetof(opl2_slot, phase_accumulator) == 68);
static_assert(sizeof(void*) != 8 || offsetof(opl2_chip, noise) == 1964);
static_assert(sizeof(void*) != 8 || offsetof(opl2_chip, mix) == 1972);
static_assert(sizeof(void*) != 8 || offsetof(opl2_chip, resample_ratio) == 2024);
static_assert(sizeof(void*) != 8 || offsetof(opl2_chip, sample_counter) == 2040);
static_assert(sizeof(void*) != 8 || offsetof(opl2_chip, write_queue) == 2064);
static_assert(sizeof(void*) != 8 || sizeof(opl2_chip) == 18448);
