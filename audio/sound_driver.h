// SPDX-License-Identifier: GPL-2.0-or-later
// The sound driver: 24 logical channels (0..15 music, 16..23 effects), the
// note slots ("contexts") that drive the FM voices with their software
// envelope, vibrato and arpeggio, effect-channel choice by priority, music and
// effects on and off, suspend and resume, fade-out and stop.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

constexpr int AUDIO_CHANNEL_COUNT = 24;
constexpr int AUDIO_MUSIC_CHANNEL_COUNT = 16;
constexpr int AUDIO_FIRST_EFFECT_CHANNEL = 16;
constexpr int AUDIO_LAST_EFFECT_CHANNEL = 23;
constexpr int AUDIO_CONTEXT_SLOTS = 16;
constexpr int AUDIO_RETURN_POINTS = 4; // the track start and three nested calls
constexpr int AUDIO_LOOP_LEVELS = 4;
constexpr int AUDIO_CONTROLLER_VALUES = 4;
constexpr uint8_t AUDIO_START_VOICE_LIMIT = 15;
constexpr uint8_t AUDIO_START_VELOCITY = 127;
constexpr uint8_t AUDIO_FULL_VOLUME = 127;
constexpr uint8_t AUDIO_NO_OWNER = 255;
constexpr uint8_t AUDIO_NO_DRIVER_VOICE = 255;
constexpr uint8_t AUDIO_FREQUENCY_NOTE = 255; // a note in frequency mode
constexpr uint8_t AUDIO_MUSIC_PRIORITY = 32;
constexpr uint8_t AUDIO_DEFAULT_EFFECT_PRIORITY = 64;

// Slot states and envelope phases.
constexpr uint8_t AUDIO_SLOT_FREE = 0;
constexpr uint8_t AUDIO_SLOT_HELD = 1;
constexpr uint8_t AUDIO_SLOT_RELEASED = 2;
constexpr uint8_t AUDIO_ENV_OFF = 0;
constexpr uint8_t AUDIO_ENV_ATTACK = 1;
constexpr uint8_t AUDIO_ENV_DECAY = 2;
constexpr uint8_t AUDIO_ENV_SUSTAIN = 3;
constexpr uint8_t AUDIO_ENV_RELEASE = 4;
constexpr uint8_t AUDIO_VIBRATO_DOWN = 2;

using audio_finish_routine = void (*)(int channel);

struct audio_channel {
    legacy_far_address position; // next event; {0,0} while idle
    uint8_t call_depth;          // 0: the track itself
    legacy_far_address return_points[AUDIO_RETURN_POINTS];
    uint8_t voices_held;
    uint8_t voice_limit;
    int32_t delay;               // ticks until the next event
    legacy_far_address instrument;
    uint8_t default_velocity;
    uint8_t channel_number;
    uint8_t priority;
    uint8_t sustain;             // controller 64
    int16_t pitch_bend;          // -8192..8191
    uint8_t volume;
    uint8_t controller_values[AUDIO_CONTROLLER_VALUES];
    legacy_far_address instrument_table;
    uint8_t instrument_count;    // entries of that table
    uint8_t loop_depth;
    legacy_far_address loop_starts[AUDIO_LOOP_LEVELS];
    uint8_t loop_counters[AUDIO_LOOP_LEVELS];
    uint8_t driver_voice;
    audio_finish_routine finish_routine; // nothing registers one
};

struct dos_audio_context {
    uint8_t owner;   // channel number, 255 free
    uint8_t state;   // AUDIO_SLOT_*
    uint8_t priority;
    uint32_t age;    // ticks since the note started
    int32_t duration; // ticks until the key is released
    legacy_far_address instrument;
    int16_t envelope_level;
    uint8_t envelope_phase;
    int16_t vibrato_delay;
    int16_t vibrato_duration; // 0x7FFF endless
    int16_t vibrato_offset;
    int16_t arpeggio_delay;
    int16_t arpeggio_duration;
    uint8_t arpeggio_offset;
    uint16_t vibrato_step;
    uint8_t vibrato_direction; // 2 down, other values up
    uint8_t vibrato_counter;
    uint8_t arpeggio_counter;
    uint8_t arpeggio_index;
    uint8_t voice; // the slot number
};

extern audio_channel audio_channels[AUDIO_CHANNEL_COUNT];
extern dos_audio_context dos_audio_contexts[AUDIO_CONTEXT_SLOTS];
extern uint8_t dos_audio_context_count;

extern uint8_t audio_music_enabled;
extern uint8_t audio_effects_enabled;
extern uint8_t audio_music_active;
extern uint8_t audio_suspended;
extern uint16_t audio_update_lock;
extern uint8_t audio_music_channel_count;
extern uint8_t audio_music_rate;
extern uint8_t audio_effect_rate;
extern uint8_t audio_channel_reserved[AUDIO_CHANNEL_COUNT];
extern uint8_t audio_effect_channel_volumes[AUDIO_CHANNEL_COUNT];
extern uint8_t audio_saved_channel_volumes[AUDIO_CHANNEL_COUNT];
extern uint8_t audio_channel_values[AUDIO_CHANNEL_COUNT];
extern uint8_t audio_channel_notes[AUDIO_CHANNEL_COUNT];
extern uint8_t dos_audio_uses_direct_channels;
extern uint8_t dos_audio_special_mode;
extern uint8_t dos_audio_master_volume;

// Channels.
void audio_init_channel_range(int first, int last, const uint8_t* header, uint32_t entry_offset, uint8_t volume,
                              uint8_t priority);
void audio_release_channel_range(int first, int last);
void audio_reset_channels();
legacy_far_address audio_read_far_pointer(const uint8_t* address);
void audio_write_far_pointer(uint8_t* address, legacy_far_address pointer);
uint8_t audio_get_channel_value(int channel);
uint8_t audio_get_channel_note(int channel);
void audio_set_finish_callback(int channel, audio_finish_routine routine);

// Notes.
int audio_start_note(int channel, uint16_t pitch, int32_t length, uint8_t note, uint8_t velocity, int number);
int audio_start_sample(uint16_t pitch, int channel);
void audio_update_driver_contexts();
void audio_advance_driver_context(int slot);
void audio_request_context_fade(int slot);

// Effects.
int audio_play_effect(const uint8_t* header, int channel, uint8_t priority);
int audio_play_effect_at_rate(const uint8_t* header, int channel, uint8_t priority, int32_t volume);
int audio_play_default_effect(const uint8_t* header);
// The first idle, unreserved effect channel, else the unreserved one of lowest
// priority (stopped first) when `priority` is at least that; -1 otherwise.
int audio_choose_effect_channel(uint8_t priority);
// Effect volume on the 0..127 scale of audio_effect_rate: (v * 128 as u16) /
// rate - 1 as a byte, 0 when the rate is 0.
uint8_t audio_effect_volume(int32_t volume);
int audio_reserve_effect_channel(int channel, uint8_t priority);
void audio_release_effect_channel(int channel);
void audio_stop_effect_channel(int channel);
int audio_effect_channel_idle(int channel);
int audio_effect_range_idle();
int audio_enable_effects();
int audio_disable_effects();
int audio_toggle_effects();

// Music.
int audio_enable_music();
int audio_disable_music();
int audio_toggle_music();
void audio_stop_music();
void audio_fade_out(int16_t step);
void audio_unload();
void audio_set_music_volume(uint8_t volume);
void audio_set_music_channel_volume(uint8_t volume);
int audio_suspend();
void audio_resume();

// Program-start values of the driver's state.
void sound_driver_reset();
