// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: writers of the sound formats — track events (variable-length
// deltas and every command), track and header chunks, sounds as containers of
// chunks, song and effect files of sounds, 94-byte instrument records and
// voice files — shared by the tests and the sample-data generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/resource_builder.h"

using sound_bytes = std::vector<uint8_t>;

// Track events, appended to `track`.
void track_number(sound_bytes& track, uint32_t value);
// Note 0..128 at the channel's default velocity.
void track_note(sound_bytes& track, uint32_t delta, uint8_t note, uint32_t duration);
// Note 1..88 with its own velocity (command note | 0x80).
void track_note_velocity(sound_bytes& track, uint32_t delta, uint8_t note, uint8_t velocity, uint32_t duration);
// A command without arguments (end, stop, restart, loop end).
void track_command(sound_bytes& track, uint32_t delta, uint8_t command);
// A command with one byte (instrument, tempo, volume, voice limit, priority,
// loop start, velocity, driver voice, reservation).
void track_byte_command(sound_bytes& track, uint32_t delta, uint8_t command, uint8_t value);
void track_controller(sound_bytes& track, uint32_t delta, uint8_t controller, uint8_t value);
void track_bend(sound_bytes& track, uint32_t delta, uint8_t low, uint8_t high);
// A call of the named chunk of the same sound (4 characters, NUL padded).
void track_call(sound_bytes& track, uint32_t delta, const std::string& chunk);
// A skip (231) or data (232) block.
void track_block(sound_bytes& track, uint32_t delta, uint8_t command, const sound_bytes& data);

// A chunk: its u32 length (the length word included), then the bytes.
sound_bytes sound_chunk(const sound_bytes& body);
// The "hdr1" chunk: kind, linked flag 0, instrument names, track names (each
// entry with a spare byte).
sound_bytes sound_header_chunk(uint8_t kind, const std::vector<std::string>& instruments,
                               const std::vector<std::string>& tracks);

struct sound_spec {
    uint8_t kind = 0; // 0: a song for the music channels
    std::vector<std::string> instruments;
    std::vector<std::string> tracks;           // header entries, in channel order
    std::vector<resource_entry_spec> chunks;   // track chunks: name and events
};

// A sound: a container of "hdr1" and the track chunks.
sound_bytes build_sound(const sound_spec& spec);
// A song or effect file: a container of sounds by name.
sound_bytes build_sound_file(const std::vector<resource_entry_spec>& sounds);

struct operator_spec {
    uint8_t attack = 15;
    uint8_t decay = 0;
    uint8_t sustain_level = 0;
    uint8_t release = 15;
    uint8_t total_level = 0;
    uint8_t key_scale_level = 0;
    uint8_t multiplier = 1;
    uint8_t key_scale_rate = 0;
    uint8_t sustaining = 1;
    uint8_t vibrato = 0;
    uint8_t tremolo = 0;
    uint8_t waveform = 0;
};

// An instrument record. The defaults give a plain sine note on slots 1..9
// whose software envelope holds the key until it is released and then ends
// the note at once.
struct instrument_spec {
    uint32_t size = 94;
    uint8_t type = 0;
    uint16_t context_mask = 0x03FE;
    uint8_t rpm_divisor = 0;
    uint8_t base_pitch = 0;
    int8_t transpose = 0;
    int8_t detune = 0;
    uint8_t bend_range = 2;
    uint8_t velocity_sensitive = 0;
    uint8_t controller_destinations[3] = {0, 0, 0};
    uint8_t envelope_destination = 0;
    uint16_t envelope_start = 0;
    uint16_t envelope_peak = 100;
    uint16_t envelope_attack = 100;
    uint16_t envelope_decay = 0;
    uint16_t envelope_sustain = 100;
    uint16_t envelope_release = 100;
    uint8_t vibrato_destination = 0;
    uint8_t vibrato_speed = 0;
    uint16_t vibrato_delay = 0;
    uint16_t vibrato_duration = 0;
    uint16_t vibrato_depth = 0;
    uint16_t vibrato_step = 0;
    uint8_t vibrato_direction = 0;
    uint8_t arpeggio_destination = 0;
    uint16_t arpeggio_delay = 0;
    uint16_t arpeggio_duration = 0;
    uint8_t arpeggio_speed = 0;
    uint8_t arpeggio_offsets[8] = {};
    uint8_t driver_voice = 0;
    uint8_t connection = 0;
    uint8_t feedback = 0;
    operator_spec modulator = {15, 0, 0, 15, 63, 0, 1, 0, 1, 0, 0, 0}; // silent: a pure carrier sine
    operator_spec carrier;
};

sound_bytes build_instrument(const instrument_spec& spec);
// A voice file: a container of instruments by name.
sound_bytes build_voice_file(const std::vector<resource_entry_spec>& instruments);
