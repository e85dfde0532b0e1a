// SPDX-License-Identifier: GPL-2.0-or-later
// OPL2 voice programming for the sound driver: the register cache with the
// music mute and the trace, operator and pitch programming, controller
// destinations, volume, and the driver entry points that the note slots use.
#include "audio/adlib_voice.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_data.h"
#include "audio/audio_hooks.h"
#include "audio/audio_output.h"
#include "audio/opl_trace.h"
#include "audio/sound_driver.h"
#include "platform/le_access.h"
#include "platform/timer_interrupt.h"
#include "runtime/legacy_int.h"
#include "synth/velto_opl2.h"

// Chip the register writes reach; when it is null, adlib_write still updates the caches, the trace
// and the hook, but nothing is sent.
opl2_chip* adlib_chip;
// While 0, adlib_write drops every write before touching any cache, so the caches only reflect
// writes made after the flag is set.
int32_t adlib_ready;
// Nonzero sends writes with OPL2_WriteReg straight away instead of the buffered call, and reports
// them to the trace and the hook with queued 0.
int32_t adlib_initializing;
// Values as the driver requested them, before the music mute; the read-modify-write helpers
// (key_off, mute_levels, write_multipliers) start from these, so a muted level is not carried into
// later writes.
uint8_t adlib_registers[ADLIB_REGISTER_COUNT];
// Values last sent to the chip after the mute was applied; compared with each new value so a
// repeated write is not sent again.
uint8_t adlib_output_registers[ADLIB_REGISTER_COUNT];
// 0 until a register has been sent once, so the first write goes out even when it equals the
// zeroed output cache.
uint8_t adlib_register_valid[ADLIB_REGISTER_COUNT];
// While nonzero, each level write of a voice owned by a music channel (0..LAST_MUSIC_CHANNEL) is
// sent with all six level bits set, the quietest level, while adlib_registers keeps the requested
// value; the mute acts only on later writes.
int32_t adlib_music_muted;
// Program start (and the reset): every voice free.
constexpr adlib_voice FREE_VOICE = {AUDIO_FAR_NULL, ADLIB_NO_OWNER, 0, 0, 0, 0, 0};
// Keeps the nine initializers below matched to the voice count.
static_assert(ADLIB_VOICE_COUNT == 9);
adlib_voice adlib_voices[ADLIB_VOICE_COUNT] = {FREE_VOICE, FREE_VOICE, FREE_VOICE, FREE_VOICE, FREE_VOICE,
                                               FREE_VOICE, FREE_VOICE, FREE_VOICE, FREE_VOICE};

// Operator offset of each voice's modulator; its carrier is 3 higher, so voice 3 has level
// registers 0x48 and 0x4B.
const uint8_t adlib_slots[ADLIB_VOICE_COUNT] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// Five rows of twelve F-numbers; pitch_word_for_note reads entries 24..35, and the bend in
// suspend_context steps up to BEND_RANGE entries either way from there, clamped to 0..59.
const uint16_t adlib_frequencies[ADLIB_FREQUENCY_ENTRIES] = {
    21,  23,  24,  25,  27,  29,  30,  32,  34,  36,  38,  40,  //
    43,  45,  48,  51,  54,  57,  61,  64,  68,  72,  76,  81,  //
    86,  91,  96,  102, 108, 114, 121, 128, 136, 144, 153, 162, //
    171, 182, 192, 204, 216, 229, 242, 257, 272, 288, 306, 324, //
    343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647,
};

namespace {

// Operator registers add a slot offset to these bases; the F-number, key/block and feedback
// registers add the voice number 0..8.
constexpr int REG_MULTIPLIER = 0x20;
constexpr int REG_LEVEL = 0x40;
constexpr int REG_ATTACK_DECAY = 0x60;
constexpr int REG_SUSTAIN_RELEASE = 0x80;
constexpr int REG_FNUMBER_LOW = 0xA0;
constexpr int REG_KEY_BLOCK = 0xB0;
constexpr int REG_FEEDBACK = 0xC0;
constexpr int REG_WAVEFORM = 0xE0;
constexpr int CARRIER_OFFSET = 3;
constexpr uint8_t KEY_ON_BIT = 0x20;
constexpr uint8_t LEVEL_BITS = 0x3F;
// Thirteen bits: F-number in bits 0..9 and block in bits 10..12.
constexpr uint16_t PITCH_WORD_MASK = 0x1FFF;
constexpr uint16_t BLOCK_UNIT = 0x400;
constexpr uint16_t FNUMBER_MASK = 0x3FF;
constexpr int NOTE_ROW = 24; // the table row of unbent notes
constexpr int TABLE_LAST = ADLIB_FREQUENCY_ENTRIES - 1;
// A bend of ±8192 (2 to the 13th) moves the pitch all the way to its target.
constexpr int BEND_SHIFT = 13;
constexpr int LAST_MUSIC_CHANNEL = AUDIO_MUSIC_CHANNEL_COUNT - 1;

// Multipliers of the doubled mode by modulator multiplier 0..6.
constexpr uint8_t doubled[7] = {0, 2, 4, 6, 8, 10, 12};

// Voice indexes are 0..8; slot_voice maps slots 1..9 to them and any other slot to -1.
bool voice_index_valid(int voice) { return voice >= 0 && voice < ADLIB_VOICE_COUNT; }
int slot_voice(int slot) { return slot >= 1 && slot <= ADLIB_VOICE_COUNT ? slot - 1 : -1; }

// Callers treat a nullptr result as a voice with no instrument and return.
const uint8_t* voice_instrument(int voice) { return audio_instrument_bytes(adlib_voices[voice].instrument); }

// The voice whose level register this is, or -1.
int level_register_voice(int reg)
{
    // Linear scan: each voice owns two level registers, its modulator's and its carrier's.
    for (int v = 0; v < ADLIB_VOICE_COUNT; ++v) {
        if (reg == REG_LEVEL + adlib_slots[v] || reg == REG_LEVEL + adlib_slots[v] + CARRIER_OFFSET) return v;
    }
    return -1;
}

// Upper nibble of a 0x20 register: tremolo in bit 7, vibrato in bit 6, sustaining in bit 5,
// key-scale rate in bit 4, each from the field's lowest bit.
uint8_t flag_bits(const uint8_t* op)
{
    return static_cast<uint8_t>((op[operator_ofs::TREMOLO] & 1) << 7 | (op[operator_ofs::VIBRATO] & 1) << 6 |
                                (op[operator_ofs::SUSTAINING] & 1) << 5 | (op[operator_ofs::KEY_SCALE_RATE] & 1) << 4);
}

// In doubled mode the modulator gets twice its own multiplier (3 becomes 6); doubled_mode_for
// admits only 1..6, which keeps the index inside the table.
uint8_t modulator_multiplier(const uint8_t* instrument, bool doubled_mode)
{
    const uint8_t own = instrument[instrument_ofs::MODULATOR + operator_ofs::MULTIPLIER];
    return doubled_mode ? doubled[own] : own;
}

// Doubled mode requires a carrier multiplier of 0, the OPL2's half ratio; writing 1 while
// write_pitch drops the pitch one block keeps both operators at the frequencies the instrument
// asked for.
uint8_t carrier_multiplier(const uint8_t* instrument, bool doubled_mode)
{
    return doubled_mode ? 1 : instrument[instrument_ofs::CARRIER + operator_ofs::MULTIPLIER];
}

// Decay, total level, waveform and tremolo are not tested; only the seven fields below must hold
// exactly these values.
bool plain_operator(const uint8_t* op)
{
    return op[operator_ofs::ATTACK] == 15 && op[operator_ofs::SUSTAIN_LEVEL] == 0 && op[operator_ofs::RELEASE] == 15 &&
           op[operator_ofs::KEY_SCALE_LEVEL] == 0 && op[operator_ofs::KEY_SCALE_RATE] == 0 &&
           op[operator_ofs::SUSTAINING] == 1 && op[operator_ofs::VIBRATO] == 0;
}

// Doubled mode is chosen only for a frequency-mode note on an FM instrument (connection 0) whose
// modulator multiplier is 1..6, whose carrier multiplier is 0, whose operators are both plain and
// where no controller, envelope, vibrato or arpeggio destination is a multiplier or the note
// offset, since adlib_control writes multipliers without the doubling.
bool doubled_mode_for(const uint8_t* instrument, uint8_t note)
{
    if (instrument == nullptr || note != AUDIO_FREQUENCY_NOTE) return false;
    if (instrument[instrument_ofs::CONNECTION] != 0) return false;
    const uint8_t mod = instrument[instrument_ofs::MODULATOR + operator_ofs::MULTIPLIER];
    if (mod < 1 || mod > 6 || instrument[instrument_ofs::CARRIER + operator_ofs::MULTIPLIER] != 0) return false;
    const int destinations[] = {instrument_ofs::CONTROLLER_DESTINATIONS, instrument_ofs::CONTROLLER_DESTINATIONS + 1,
                                instrument_ofs::CONTROLLER_DESTINATIONS + 2, instrument_ofs::ENVELOPE_DESTINATION,
                                instrument_ofs::VIBRATO_DESTINATION, instrument_ofs::ARPEGGIO_DESTINATION};
    for (int ofs : destinations) {
        const uint8_t d = instrument[ofs];
        if (d == AUDIO_DEST_MODULATOR_MULTIPLIER || d == AUDIO_DEST_CARRIER_MULTIPLIER || d == AUDIO_DEST_NOTE_OFFSET)
            return false;
    }
    return plain_operator(instrument + instrument_ofs::MODULATOR) && plain_operator(instrument + instrument_ofs::CARRIER);
}

// The multipliers of both operators rewritten for the voice's mode, keeping
// the upper four bits of the requested register values.
void write_multipliers(int voice, const uint8_t* instrument, bool doubled_mode)
{
    // Keeps the flag nibble from the requested cache, so flags set earlier by program_operator or
    // adlib_control survive.
    const int mod = REG_MULTIPLIER + adlib_slots[voice];
    const int car = mod + CARRIER_OFFSET;
    adlib_write(mod, static_cast<uint8_t>((adlib_registers[mod] & 0xF0) | modulator_multiplier(instrument, doubled_mode)));
    adlib_write(car, static_cast<uint8_t>((adlib_registers[car] & 0xF0) | carrier_multiplier(instrument, doubled_mode)));
}

// Clears only bit 5 of the key/block register, so the block and high F-number bits stay as they
// were for the release.
void key_off(int voice)
{
    adlib_write(REG_KEY_BLOCK + voice, static_cast<uint8_t>(adlib_registers[REG_KEY_BLOCK + voice] & ~KEY_ON_BIT));
}

// Forces both operators' levels to 63 and keeps their key-scale-level bits.
void mute_levels(int voice)
{
    const int mod = REG_LEVEL + adlib_slots[voice];
    adlib_write(mod, static_cast<uint8_t>(adlib_registers[mod] | LEVEL_BITS));
    adlib_write(mod + CARRIER_OFFSET, static_cast<uint8_t>(adlib_registers[mod + CARRIER_OFFSET] | LEVEL_BITS));
}

// Any owner outside the channel range, including ADLIB_NO_OWNER, plays at AUDIO_FULL_VOLUME.
uint8_t channel_volume(int16_t owner)
{
    return owner >= 0 && owner < AUDIO_CHANNEL_COUNT ? audio_channels[owner].volume : AUDIO_FULL_VOLUME;
}

} // namespace

void adlib_write(int reg, uint8_t value)
{
    // Out-of-range registers and writes before adlib_ready are dropped without a trace.
    if (!adlib_ready || reg < 0 || reg >= ADLIB_REGISTER_COUNT) return;
    adlib_registers[reg] = value;
    if (adlib_music_muted) {
        const int voice = level_register_voice(reg);
        if (voice >= 0 && adlib_voices[voice].owner >= 0 && adlib_voices[voice].owner <= LAST_MUSIC_CHANNEL)
            value = static_cast<uint8_t>(value | LEVEL_BITS);
    }
    // Deduplication compares the muted value, so toggling the mute on a level that was written
    // again does reach the chip.
    if (adlib_register_valid[reg] && adlib_output_registers[reg] == value) return;
    adlib_output_registers[reg] = value;
    adlib_register_valid[reg] = 1;
    // The queued flag the chip call, the trace and the hook all receive.
    const int queued = adlib_initializing ? 0 : 1;
    // The lock keeps the chip write and its trace entry together.
    adlib_chip_lock();
    if (adlib_chip != nullptr) {
        if (queued) {
            OPL2_WriteRegBuffered(adlib_chip, static_cast<uint16_t>(reg), value);
        } else {
            OPL2_WriteReg(adlib_chip, static_cast<uint16_t>(reg), value);
        }
    }
    // The trace's clock is the chip's, which the device thread moves on too.
    opl_trace_write(static_cast<uint8_t>(reg), value, queued);
    adlib_chip_unlock();
    // Runs after the lock is released, and even when no chip is attached.
    audio_hooks.register_written(static_cast<uint8_t>(reg), value, queued);
}

// Writes the five operator registers at one offset; the level comes straight from the instrument's
// total level, and adlib_volume later replaces the carrier's (and, for connection 1, the
// modulator's).
void adlib_program_operator(uint8_t offset, const uint8_t* op, uint8_t multiplier)
{
    adlib_write(REG_MULTIPLIER + offset, static_cast<uint8_t>(flag_bits(op) | (multiplier & 0x0F)));
    adlib_write(REG_LEVEL + offset,
                static_cast<uint8_t>((op[operator_ofs::KEY_SCALE_LEVEL] & 3) << 6 | (op[operator_ofs::TOTAL_LEVEL] & LEVEL_BITS)));
    adlib_write(REG_ATTACK_DECAY + offset,
                static_cast<uint8_t>((op[operator_ofs::ATTACK] & 0x0F) << 4 | (op[operator_ofs::DECAY] & 0x0F)));
    adlib_write(REG_SUSTAIN_RELEASE + offset,
                static_cast<uint8_t>((op[operator_ofs::SUSTAIN_LEVEL] & 0x0F) << 4 | (op[operator_ofs::RELEASE] & 0x0F)));
    adlib_write(REG_WAVEFORM + offset, static_cast<uint8_t>(op[operator_ofs::WAVEFORM] & 3));
}

int adlib_continuous_multiplier(int voice)
{
    // An invalid voice reports 0.
    if (!voice_index_valid(voice)) return 0;
    return doubled_mode_for(voice_instrument(voice), adlib_voices[voice].note) ? 1 : 0;
}

// Stores the caller's word before any doubling, so prepare_context can replay it after a mode
// change; the mode is checked again on every call and the multipliers are rewritten only when it
// flips and an instrument is bound.
void adlib_write_pitch(int voice, uint16_t word, int key_on)
{
    if (!voice_index_valid(voice)) return;
    adlib_voice& v = adlib_voices[voice];
    v.last_pitch_word = word;
    const uint8_t* instrument = voice_instrument(voice);
    const bool doubled_mode = adlib_continuous_multiplier(voice) != 0;
    if (instrument != nullptr && doubled_mode != (v.doubled != 0)) {
        v.doubled = doubled_mode ? 1 : 0;
        write_multipliers(voice, instrument, doubled_mode);
    }
    if (v.doubled) {
        // One block lower; in block 0 the F-number is halved instead.
        if ((word & ~FNUMBER_MASK & PITCH_WORD_MASK) != 0) {
            word = static_cast<uint16_t>((word - BLOCK_UNIT) & PITCH_WORD_MASK);
        } else {
            word = static_cast<uint16_t>((word & FNUMBER_MASK) >> 1);
        }
    }
    // The F-number's low byte goes first, so the key-on write that follows already sounds at the
    // new pitch.
    adlib_write(REG_FNUMBER_LOW + voice, static_cast<uint8_t>(word & 0xFF));
    // Bits 8..12 of the word fill the F-number's top two bits and the block; bit 5 is the key-on.
    adlib_write(REG_KEY_BLOCK + voice, static_cast<uint8_t>(((word >> 8) & 0x1F) | (key_on ? KEY_ON_BIT : 0)));
}

void adlib_control(int voice, uint8_t destination, int32_t value)
{
    if (!voice_index_valid(voice)) return;
    const uint8_t* instrument = voice_instrument(voice);
    // Any destination outside MODULATOR_MULTIPLIER..FEEDBACK returns without a write.
    if (instrument == nullptr || destination < AUDIO_DEST_MODULATOR_MULTIPLIER || destination > AUDIO_DEST_FEEDBACK) return;
    const uint8_t* mod = instrument + instrument_ofs::MODULATOR;
    const uint8_t* car = instrument + instrument_ofs::CARRIER;
    const int offset = adlib_slots[voice];
    switch (destination) {
    case AUDIO_DEST_FEEDBACK:
        // Controller values 0..127 give feedback 0..7 in bits 1..3: 127 gives 14 (feedback 7), 64
        // gives 8 (feedback 4); the connection bit is kept.
        adlib_write(REG_FEEDBACK + voice,
                    static_cast<uint8_t>(((value >> 3) & 0x0E) | (instrument[instrument_ofs::CONNECTION] & 1)));
        break;
    case AUDIO_DEST_MODULATOR_LEVEL:
    case AUDIO_DEST_CARRIER_LEVEL: {
        const uint8_t* op = destination == AUDIO_DEST_MODULATOR_LEVEL ? mod : car;
        const int reg = REG_LEVEL + offset + (destination == AUDIO_DEST_CARRIER_LEVEL ? CARRIER_OFFSET : 0);
        // Inverted so that 127 gives level 0, the loudest, and 0 gives 63; the key-scale-level
        // bits come from the instrument, and the channel volume is not applied here.
        adlib_write(reg, static_cast<uint8_t>((((value >> 1) & LEVEL_BITS) ^ LEVEL_BITS) |
                                              (op[operator_ofs::KEY_SCALE_LEVEL] & 3) << 6));
        break;
    }
    default: { // the multipliers
        const uint8_t* op = destination == AUDIO_DEST_MODULATOR_MULTIPLIER ? mod : car;
        const int reg = REG_MULTIPLIER + offset + (destination == AUDIO_DEST_CARRIER_MULTIPLIER ? CARRIER_OFFSET : 0);
        // Gives a multiplier 0..7 (value 40 gives 5) with the instrument's flag bits, and ignores
        // the doubled mode.
        adlib_write(reg, static_cast<uint8_t>(flag_bits(op) | ((value >> 3) & 7)));
        break;
    }
    }
}

void adlib_volume(int voice, uint8_t volume)
{
    if (!voice_index_valid(voice)) return;
    const uint8_t* instrument = voice_instrument(voice);
    if (instrument == nullptr) return;
    // With velocity 64 and volume 127, x = ((64*127/64)+1)>>1 = 64; a carrier of total level 20
    // then gets 63 - ((((43*64)>>6)+1)>>1) = 41; a velocity of 0 gives x = 0 and level 63.
    const int32_t velocity = adlib_voices[voice].velocity;
    // DOS quirk: the scale reaches 126 of 128, so full volume leaves a
    // carrier of level 0 at level 1.
    const int32_t x = ((velocity * std::min<int32_t>(volume, AUDIO_FULL_VOLUME) / 64) + 1) >> 1;
    const auto level_of = [x](const uint8_t* op) {
        const int32_t tl = op[operator_ofs::TOTAL_LEVEL] & LEVEL_BITS;
        const int32_t level = 63 - ((((63 - tl) * x >> 6) + 1) >> 1);
        return static_cast<uint8_t>((level & LEVEL_BITS) | (op[operator_ofs::KEY_SCALE_LEVEL] & 3) << 6);
    };
    const int offset = adlib_slots[voice];
    // The modulator is scaled only with connection 1, where both operators reach the output; in FM
    // mode its level shapes the timbre and keeps the instrument's value.
    if (instrument[instrument_ofs::CONNECTION] == 1)
        adlib_write(REG_LEVEL + offset, level_of(instrument + instrument_ofs::MODULATOR));
    adlib_write(REG_LEVEL + offset + CARRIER_OFFSET, level_of(instrument + instrument_ofs::CARRIER));
}

uint16_t adlib_pitch_word_for_frequency(uint16_t pitch)
{
    // Mend: the product is taken unsigned; a signed 32-bit product overflows
    // from pitch 32768 on.
    uint32_t c = static_cast<uint32_t>(pitch) << 16;
    uint16_t block = 0;
    if (pitch >= ADLIB_PITCH_BLOCK_ONE) {
        int halvings = 0;
        // Pitch 7040 is halved four times, then once more, giving F-number 288 in block 5; at
        // pitch 65535 the cap stops after six halvings and the result, F-number 671 in block 7,
        // still fits in ten bits.
        while (c > ADLIB_PITCH_HALVING_LIMIT && halvings < ADLIB_PITCH_MAX_HALVINGS) {
            c >>= 1;
            ++halvings;
        }
        c >>= 1;
        block = static_cast<uint16_t>(halvings + 1);
    }
    // DOS quirk: the F-numbers are computed for a 50000 Hz chip (the real one
    // runs at 49716 Hz), so every frequency-mode note sounds 0.57 % flat.
    return static_cast<uint16_t>((c / ADLIB_PITCH_DIVISOR) | static_cast<uint32_t>(block) << 10);
}

uint16_t adlib_pitch_word_for_note(int32_t note)
{
    // DOS quirk: a negative note divides and takes its remainder toward zero,
    // so it reads rows 13..23 of the table and its block bits come from the
    // negative quotient.
    const int32_t block_bits = (note / 12) * 1024 & 0x1C00;
    return static_cast<uint16_t>(block_bits | adlib_frequencies[NOTE_ROW + note % 12]);
}

void dos_audio_driver_prepare_context(int slot, int channel, legacy_far_address instrument_address)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    const uint8_t* instrument = audio_instrument_bytes(instrument_address);
    // On failure the voice keeps its old instrument, which activate_context checks to refuse the
    // note.
    if (!audio_instrument_programmable(instrument)) return;
    adlib_voice& v = adlib_voices[voice];
    // A channel outside the range leaves the voice with no owner, which also skips the controller
    // replay below.
    v.owner = static_cast<int16_t>(channel >= 0 && channel < AUDIO_CHANNEL_COUNT ? channel : ADLIB_NO_OWNER);
    v.instrument = instrument_address;
    const uint8_t was_doubled = v.doubled;
    v.doubled = doubled_mode_for(instrument, v.note) ? 1 : 0;
    // Feedback goes into bits 1..3 and the connection into bit 0.
    adlib_write(REG_FEEDBACK + voice, static_cast<uint8_t>((instrument[instrument_ofs::FEEDBACK] * 2 +
                                                            instrument[instrument_ofs::CONNECTION]) & 0xFF));
    adlib_program_operator(adlib_slots[voice], instrument + instrument_ofs::MODULATOR,
                           modulator_multiplier(instrument, v.doubled != 0));
    adlib_program_operator(static_cast<uint8_t>(adlib_slots[voice] + CARRIER_OFFSET), instrument + instrument_ofs::CARRIER,
                           carrier_multiplier(instrument, v.doubled != 0));
    if (v.doubled != was_doubled) {
        // The last word again, now taken one block lower or no longer; v.doubled
        // already says which, so write_pitch does not switch the multipliers.
        adlib_write_pitch(voice, v.last_pitch_word, adlib_registers[REG_KEY_BLOCK + voice] & KEY_ON_BIT);
    }
    // The three destinations are fed from the channel's controller values 0, 2 and 3 in that
    // order.
    if (v.owner >= 0) {
        const audio_channel& ch = audio_channels[v.owner];
        adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS], ch.controller_values[0]);
        adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS + 1], ch.controller_values[2]);
        adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS + 2], ch.controller_values[3]);
    }
}

// Only stores the word; activate_context uses it when the note is AUDIO_FREQUENCY_NOTE.
void dos_audio_driver_set_context_value(int slot, uint16_t pitch)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    adlib_voices[voice].frequency_word = adlib_pitch_word_for_frequency(pitch);
}

void dos_audio_set_context_pitch(int slot, uint16_t pitch) { dos_audio_driver_set_context_value(slot, pitch); }

void dos_audio_driver_activate_context(int slot, int channel, int16_t note, uint8_t velocity, legacy_far_address instrument_address)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    adlib_voice& v = adlib_voices[voice];
    // A different instrument is programmed first; if it cannot be programmed, the voice keeps its
    // old one and the note is dropped.
    if (!far_equal(v.instrument, instrument_address)) {
        dos_audio_driver_prepare_context(slot, channel, instrument_address);
        if (!far_equal(v.instrument, instrument_address)) return;
    }
    const uint8_t* instrument = audio_instrument_bytes(instrument_address);
    if (instrument == nullptr) return;
    v.owner = static_cast<int16_t>(channel >= 0 && channel < AUDIO_CHANNEL_COUNT ? channel : ADLIB_NO_OWNER);
    // Only the note's low byte is kept; AUDIO_FREQUENCY_NOTE keeps the stored frequency word.
    v.note = as_u8(note);
    // Instruments without velocity sensitivity always play at 127.
    v.velocity = instrument[instrument_ofs::VELOCITY_SENSITIVE] != 0 ? static_cast<uint8_t>(velocity & 0x7F) : 127;
    if (v.note != AUDIO_FREQUENCY_NOTE) v.frequency_word = adlib_pitch_word_for_note(note);
    // Detune is a signed byte added to the word with 16-bit wrap: 0x1060 with detune 0xFE gives
    // 0x105E.
    const uint16_t word = as_u16(v.frequency_word + static_cast<int8_t>(instrument[instrument_ofs::DETUNE]));
    // Key off then key on, so a voice that is already sounding starts its envelope again; the chip
    // starts an envelope on the key bit going from 0 to 1.
    adlib_write_pitch(voice, word, 0);
    adlib_write_pitch(voice, word, 1);
    adlib_volume(voice, channel_volume(v.owner));
}

// Key off alone lets the release run at the current levels.
void dos_audio_driver_start_context(int slot)
{
    const int voice = slot_voice(slot);
    if (voice >= 0) key_off(voice);
}

void dos_audio_driver_end_context(int slot)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    // Key off with both levels forced to 63 silences the voice at once.
    key_off(voice);
    mute_levels(voice);
}

void dos_audio_driver_release_channel(int slot)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    key_off(voice);
    mute_levels(voice);
    // Back to the free record, so the next activate_context sees a different instrument and
    // programs the voice again.
    adlib_voices[voice] = adlib_voice{AUDIO_FAR_NULL, ADLIB_NO_OWNER, 0, 0, 0, 0, 0};
}

void dos_audio_driver_start()
{
    for (int slot = 1; slot <= ADLIB_VOICE_COUNT; ++slot) dos_audio_driver_release_channel(slot);
}

void dos_audio_driver_suspend_context(int slot)
{
    const int voice = slot_voice(slot);
    // The slot must also index a context, and only held or released slots are updated.
    if (voice < 0 || slot >= AUDIO_CONTEXT_SLOTS) return;
    const dos_audio_context& ctx = dos_audio_contexts[slot];
    if (ctx.state != AUDIO_SLOT_HELD && ctx.state != AUDIO_SLOT_RELEASED) return;
    adlib_voice& v = adlib_voices[voice];
    // A voice since given another instrument is left alone.
    if (!far_equal(v.instrument, ctx.instrument)) return;
    const uint8_t* instrument = audio_instrument_bytes(ctx.instrument);
    if (instrument == nullptr) return;
    const uint8_t arpeggio_destination = instrument[instrument_ofs::ARPEGGIO_DESTINATION];
    const uint8_t vibrato_destination = instrument[instrument_ofs::VIBRATO_DESTINATION];
    const uint8_t envelope_destination = instrument[instrument_ofs::ENVELOPE_DESTINATION];
    const int32_t note = v.note;
    int32_t c = v.frequency_word;
    // Arpeggio replaces the base word with the table word for note plus offset; vibrato and
    // envelope then add to whichever word is there.
    if (arpeggio_destination == AUDIO_DEST_NOTE_OFFSET) c = adlib_pitch_word_for_note(note + ctx.arpeggio_offset);
    if (vibrato_destination == AUDIO_DEST_PITCH) c = as_u16(c + ctx.vibrato_offset);
    if (envelope_destination == AUDIO_DEST_PITCH) c = as_u16(c + ctx.envelope_level);
    const int32_t bend = v.owner >= 0 ? audio_channels[v.owner].pitch_bend : 0;
    if (bend != 0) {
        const int32_t range = instrument[instrument_ofs::BEND_RANGE];
        // Example bend 4096, note 50, range 2, word 0x1060: k = 2+2+24 = 28, target 0x1000 | entry
        // 28, d = ((target - c) * 4096) >> 13, half the distance; the target keeps the note's
        // block.
        const int32_t k = std::clamp((bend < 1 ? -range : range) + note % 12 + NOTE_ROW, 0, TABLE_LAST);
        const int32_t target = ((note / 12) * 1024 & 0x1C00) | adlib_frequencies[k];
        const int32_t d = sar32((target - c) * bend, BEND_SHIFT);
        // For a negative bend the product's sign is flipped back, so ±8192 lands exactly on the
        // target below or above.
        c = as_u16(c + (bend < 1 ? -d : d));
    }
    const uint16_t word = as_u16(c + static_cast<int8_t>(instrument[instrument_ofs::DETUNE]));
    // A released slot is written with key off, so it keeps releasing at the new pitch.
    adlib_write_pitch(voice, word, ctx.state == AUDIO_SLOT_HELD ? 1 : 0);
    // adlib_control ignores destinations outside its register range, so the pitch destinations
    // used above cause no second write.
    adlib_control(voice, arpeggio_destination, ctx.arpeggio_offset);
    adlib_control(voice, vibrato_destination, ctx.vibrato_offset);
    adlib_control(voice, envelope_destination, ctx.envelope_level);
}

void dos_audio_set_channel_volume(int channel, uint8_t volume)
{
    if (channel < 0 || channel >= AUDIO_CHANNEL_COUNT) return;
    audio_channels[channel].volume = volume;
    // Ownership is taken from the slot's context, not from the voice record; slot n drives voice
    // n-1.
    for (int slot = 1; slot <= ADLIB_VOICE_COUNT && slot < dos_audio_context_count; ++slot) {
        const dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.state != AUDIO_SLOT_FREE && ctx.owner == channel) adlib_volume(slot - 1, volume);
    }
}

void dos_audio_bind_channel_context(int channel, legacy_far_address instrument)
{
    if (channel < 0 || channel >= AUDIO_CHANNEL_COUNT) return;
    audio_channels[channel].instrument = instrument;
    for (int slot = 1; slot <= ADLIB_VOICE_COUNT && slot < dos_audio_context_count; ++slot) {
        dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.state == AUDIO_SLOT_FREE || ctx.owner != channel) continue;
        // The context takes the new instrument before the voice is reprogrammed, so the two stay
        // matched for suspend_context.
        ctx.instrument = instrument;
        dos_audio_driver_prepare_context(slot, channel, instrument);
    }
}

void dos_audio_driver_set_control(int slot, uint8_t controller, uint8_t value)
{
    const int voice = slot_voice(slot);
    if (voice < 0) return;
    const uint8_t* instrument = voice_instrument(voice);
    if (instrument == nullptr) return;
    switch (controller) {
    // Controllers 1, 11 and 12 feed the instrument's three controller destinations in order; 7
    // rescales the volume without storing it on the channel; all others are ignored.
    case 1: adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS], value); break;
    case 11: adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS + 1], value); break;
    case 12: adlib_control(voice, instrument[instrument_ofs::CONTROLLER_DESTINATIONS + 2], value); break;
    case 7: adlib_volume(voice, value); break;
    default: break;
    }
}

// Only pumps the timer; the voices and caches are cleared by adlib_voice_reset.
void dos_audio_driver_reset() { sdl3_timer_pump(); }
void dos_audio_driver_load_bank() {}
void dos_audio_driver_set_pitch(int) {}
void dos_audio_driver_send_data(int32_t) {}
void dos_audio_driver_suspend_all() {}
void dos_audio_driver_set_master_state() {}

void adlib_voice_reset()
{
    // With adlib_ready 0 every write is dropped until it is set again, and the cleared valid flags
    // make the first write of each register reach the chip.
    adlib_chip = nullptr;
    adlib_ready = 0;
    adlib_initializing = 0;
    std::memset(adlib_registers, 0, sizeof adlib_registers);
    std::memset(adlib_output_registers, 0, sizeof adlib_output_registers);
    std::memset(adlib_register_valid, 0, sizeof adlib_register_valid);
    adlib_music_muted = 0;
    for (adlib_voice& v : adlib_voices) v = FREE_VOICE;
}
