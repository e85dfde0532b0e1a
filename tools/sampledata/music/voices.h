// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's instruments, designed from the OPL2 registers: the music
// voices with the percussion set and the drum kit (voice file "skidms"), and
// the engine with the instruments of the car sounds (voice file "eng1").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/sound_writer.h"

struct voice_design {
    std::string name; // 4 characters
    instrument_spec record;
    std::string what;
};

// Drum notes of the driver's kit (the note minus 24 picks the percussion
// instrument); every note the kit does not map plays the tom, which follows
// the note's pitch.
constexpr uint8_t DRUM_KICK = 24;
constexpr uint8_t DRUM_SNARE = 26;
constexpr uint8_t DRUM_CLOSED_HAT = 30;
constexpr uint8_t DRUM_OPEN_HAT = 32;
constexpr uint8_t DRUM_RIDE = 37;
constexpr uint8_t DRUM_CRASH = 39;
constexpr uint8_t DRUM_TOM_LOW = 25;
constexpr uint8_t DRUM_TOM_MID = 29;
constexpr uint8_t DRUM_TOM_HIGH = 33;

// The music voices, in their order in the file.
const std::vector<voice_design>& music_voices();
// The engine and car-sound voices, in their order in the file.
const std::vector<voice_design>& engine_voices();
// The engine alone (the voice file of the PC-speaker driver's name).
const std::vector<voice_design>& speaker_engine_voices();

// The percussion instrument the driver's kit plays for one of the drum notes
// above ("BASD", "SNAR", ...), or null for another note.
const char* drum_voice_name(uint8_t note);

const voice_design* find_voice(const std::vector<voice_design>& voices, const std::string& name);
// The voice file: a container of the instruments by name, in order.
sound_bytes voice_file_bytes(const std::vector<voice_design>& voices);
