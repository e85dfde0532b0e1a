// SPDX-License-Identifier: GPL-2.0-or-later
// Sound data in the memory image: far addresses checked against the live
// chunk they point into, and the byte layout of the instrument record that
// the driver and the voice programming read.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

// Bytes of an instrument record that the voice programming reads.
constexpr uint32_t AUDIO_INSTRUMENT_BYTES = 94;
// A record whose size word is at most this is never programmed.
constexpr uint32_t AUDIO_INSTRUMENT_MIN_SIZE = 93;
constexpr uint8_t AUDIO_INSTRUMENT_DRUM_KIT = 5;

// Byte offsets inside an instrument record.
namespace instrument_ofs {
constexpr int SIZE = 0;
constexpr int TYPE = 5;
constexpr int CONTEXT_MASK = 12;
constexpr int RPM_DIVISOR = 14;
constexpr int BASE_PITCH = 15;
constexpr int TRANSPOSE = 16;
constexpr int DETUNE = 17;
constexpr int BEND_RANGE = 18;
constexpr int VELOCITY_SENSITIVE = 21;
constexpr int CONTROLLER_DESTINATIONS = 22; // controllers 1, 11, 12
constexpr int ENVELOPE_DESTINATION = 25;
constexpr int ENVELOPE_START = 28;
constexpr int ENVELOPE_PEAK = 30;
constexpr int ENVELOPE_ATTACK = 32;
constexpr int ENVELOPE_DECAY = 34;
constexpr int ENVELOPE_SUSTAIN = 36;
constexpr int ENVELOPE_RELEASE = 38;
constexpr int VIBRATO_DESTINATION = 40;
constexpr int VIBRATO_SPEED = 41;
constexpr int VIBRATO_DELAY = 42;
constexpr int VIBRATO_DURATION = 44;
constexpr int VIBRATO_DEPTH = 46;
constexpr int VIBRATO_STEP = 48;
constexpr int VIBRATO_DIRECTION = 52;
constexpr int ARPEGGIO_DESTINATION = 53;
constexpr int ARPEGGIO_DELAY = 54;
constexpr int ARPEGGIO_DURATION = 56;
constexpr int ARPEGGIO_SPEED = 58;
constexpr int ARPEGGIO_OFFSETS = 59; // 8 bytes
constexpr int DRIVER_VOICE = 67;
constexpr int CONNECTION = 68;
constexpr int FEEDBACK = 69;
constexpr int MODULATOR = 70;
constexpr int CARRIER = 82;
} // namespace instrument_ofs

// Byte offsets inside the 12-byte operator description.
namespace operator_ofs {
constexpr int ATTACK = 0;
constexpr int DECAY = 1;
constexpr int SUSTAIN_LEVEL = 2;
constexpr int RELEASE = 3;
constexpr int TOTAL_LEVEL = 4;
constexpr int KEY_SCALE_LEVEL = 5;
constexpr int MULTIPLIER = 6;
constexpr int KEY_SCALE_RATE = 7;
constexpr int SUSTAINING = 8;
constexpr int VIBRATO = 9;
constexpr int TREMOLO = 10;
constexpr int WAVEFORM = 11;
} // namespace operator_ofs

// Destinations of controllers, envelope, vibrato and arpeggio.
constexpr uint8_t AUDIO_DEST_MODULATOR_MULTIPLIER = 129;
constexpr uint8_t AUDIO_DEST_CARRIER_MULTIPLIER = 130;
constexpr uint8_t AUDIO_DEST_MODULATOR_LEVEL = 131;
constexpr uint8_t AUDIO_DEST_CARRIER_LEVEL = 132;
constexpr uint8_t AUDIO_DEST_FEEDBACK = 133;
constexpr uint8_t AUDIO_DEST_PITCH = 144;
constexpr uint8_t AUDIO_DEST_NOTE_OFFSET = 145;

constexpr legacy_far_address AUDIO_FAR_NULL = {0, 0};

inline bool far_is_null(legacy_far_address a) { return a.seg == 0 && a.off == 0; }
inline bool far_equal(legacy_far_address a, legacy_far_address b) { return a.seg == b.seg && a.off == b.off; }

// The far address of a host pointer into the memory image (normalised: the
// offset below 16), {0, 0} for null.
legacy_far_address audio_far_of(const uint8_t* pointer);
// The bytes at a far address inside a live chunk of the memory image, and how
// many of them remain to the end of that chunk; null (available 0) for the null
// address and for any address outside a live chunk.
uint8_t* audio_far_bytes(legacy_far_address address, uint32_t* available);
// The same for a host pointer.
uint32_t audio_bytes_available(const uint8_t* pointer);
// The instrument record at a far address, or null when fewer than the 94
// bytes the driver reads remain in its chunk.
const uint8_t* audio_instrument_bytes(legacy_far_address address);
// The instrument's size word is above 93: the voice can be programmed.
bool audio_instrument_programmable(const uint8_t* instrument);
