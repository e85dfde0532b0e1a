// SPDX-License-Identifier: GPL-2.0-or-later
// OPL2 voice programming: note slots 1..9 drive the chip's nine melodic
// voices through a 256-register cache; pitch words from notes and from
// frequencies, volume from velocity and channel volume, the doubled-multiplier
// mode of plain engine patches, and the mute of FM music voices.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

struct opl2_chip;

constexpr int ADLIB_VOICE_COUNT = 9;
constexpr int ADLIB_REGISTER_COUNT = 256;
constexpr int ADLIB_FREQUENCY_ENTRIES = 60;
constexpr uint16_t ADLIB_PITCH_BLOCK_ONE = 390; // the first pitch (1/16 Hz) with block 1
constexpr uint32_t ADLIB_PITCH_HALVING_LIMIT = 51100001;
constexpr uint32_t ADLIB_PITCH_DIVISOR = 50000;
constexpr int ADLIB_PITCH_MAX_HALVINGS = 6;
constexpr int16_t ADLIB_NO_OWNER = -1;

struct adlib_voice {
    legacy_far_address instrument; // {0,0}: the voice is free
    int16_t owner;                 // the owning channel, -1 none
    uint16_t frequency_word;       // pitch word of frequency mode
    uint16_t last_pitch_word;
    uint8_t note;                  // 255: frequency mode
    uint8_t velocity;
    uint8_t doubled;               // doubled-multiplier mode
};

extern opl2_chip* adlib_chip;
extern int32_t adlib_ready;
extern int32_t adlib_initializing;
extern uint8_t adlib_registers[ADLIB_REGISTER_COUNT];
extern uint8_t adlib_output_registers[ADLIB_REGISTER_COUNT];
extern uint8_t adlib_register_valid[ADLIB_REGISTER_COUNT];
extern int32_t adlib_music_muted;
extern adlib_voice adlib_voices[ADLIB_VOICE_COUNT];
extern const uint8_t adlib_slots[ADLIB_VOICE_COUNT];
extern const uint16_t adlib_frequencies[ADLIB_FREQUENCY_ENTRIES];

// Register level.
void adlib_write(int reg, uint8_t value);
void adlib_program_operator(uint8_t offset, const uint8_t* op, uint8_t multiplier);
void adlib_write_pitch(int voice, uint16_t word, int key_on);
void adlib_control(int voice, uint8_t destination, int32_t value);
void adlib_volume(int voice, uint8_t volume);
// Pitch words: F-number in bits 0..9, block in bits 10..12.
uint16_t adlib_pitch_word_for_frequency(uint16_t pitch);
uint16_t adlib_pitch_word_for_note(int32_t note);
// 1 when the voice runs in the doubled-multiplier mode with its instrument.
int adlib_continuous_multiplier(int voice);

// Driver entry points; slot numbers 1..9 are voices 0..8, other slots do
// nothing.
void dos_audio_driver_prepare_context(int slot, int channel, legacy_far_address instrument);
void dos_audio_driver_set_context_value(int slot, uint16_t pitch);
void dos_audio_driver_activate_context(int slot, int channel, int16_t note, uint8_t velocity, legacy_far_address instrument);
void dos_audio_driver_start_context(int slot);
void dos_audio_driver_end_context(int slot);
void dos_audio_driver_release_channel(int slot);
void dos_audio_driver_start();
void dos_audio_driver_suspend_context(int slot);
void dos_audio_set_channel_volume(int channel, uint8_t volume);
void dos_audio_bind_channel_context(int channel, legacy_far_address instrument);
void dos_audio_set_context_pitch(int slot, uint16_t pitch);
void dos_audio_driver_set_control(int slot, uint8_t controller, uint8_t value);
void dos_audio_driver_reset();
// Entry points the DOS program's other drivers needed; they do nothing here.
void dos_audio_driver_load_bank();
void dos_audio_driver_set_pitch(int channel);
void dos_audio_driver_send_data(int32_t length);
void dos_audio_driver_suspend_all();
void dos_audio_driver_set_master_state();

// The voice records and the register cache back to program start.
void adlib_voice_reset();
