// SPDX-License-Identifier: GPL-2.0-or-later
// Engine handles and car sounds: per car an engine note whose pitch follows
// the rpm and whose volume and pitch follow distance and closing speed to the
// listener, smoothed every 10 ms by the engine timer, plus the one-shot sounds
// (start, stop, failure, crash, bump, scrape) and the looping skids.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

constexpr int AUDIO_ENGINE_HANDLES = 25;
constexpr int AUDIO_ENGINE_SOUNDS = 10;
constexpr int16_t AUDIO_ENGINE_DISTANCE_LIMIT = 6000;
constexpr uint8_t AUDIO_ENGINE_CHANNEL_PRIORITY = 127;
constexpr int32_t AUDIO_ENGINE_NOTE_LENGTH = -32; // a note that never ends
constexpr int16_t AUDIO_ENGINE_TAG_PLAYER = 33;
constexpr int16_t AUDIO_ENGINE_TAG_OPPONENT = 32;

// Sound table entries.
constexpr int ENGINE_SOUND_ENGINE = 0;
constexpr int ENGINE_SOUND_START = 2;
constexpr int ENGINE_SOUND_STOP = 3;
constexpr int ENGINE_SOUND_FAILURE = 4;
constexpr int ENGINE_SOUND_CRASH = 5;
constexpr int ENGINE_SOUND_SKID = 6;
constexpr int ENGINE_SOUND_OFFROAD_SKID = 7;
constexpr int ENGINE_SOUND_BUMP = 8;
constexpr int ENGINE_SOUND_SCRAPE = 9;

struct audio_engine_definition {
    int16_t base_rpm;
    int16_t words[2];
    uint8_t resolved;
    const char* names[AUDIO_ENGINE_SOUNDS];
};

struct audio_engine_handle {
    uint8_t in_use;
    uint8_t running;
    int16_t engine_channel;   // -1: no effect channel was free
    uint16_t smoothed_volume; // volume x 16
    int32_t smoothed_pitch;   // pitch x 16
    uint8_t target_volume;    // 0..127
    uint16_t target_pitch;    // 1/16 Hz
    uint8_t last_volume;      // 255 at start
    int16_t last_pitch;       // -1 at start
    int16_t engine_context;   // note slot of the engine note, -1 none
    int16_t oneshot_channel;
    int16_t skid_channel;
    int16_t base_rpm_copy;
    uint8_t refresh;
    uint8_t start_pending;
    int16_t base_rpm;
    int16_t words[2];
    uint8_t resolved;
    legacy_far_address sounds[AUDIO_ENGINE_SOUNDS];
};

extern const audio_engine_definition player_engine_definition;
extern const audio_engine_definition opponent_engine_definition;
extern audio_engine_handle audio_timers[AUDIO_ENGINE_HANDLES];
extern int16_t audio_player_engine_channel;
extern int16_t audio_opponent_engine_channel;
extern int16_t audio_driver_timer_divider;

void audio_add_driver_timer();
void audio_remove_driver_timer();
int16_t audio_init_engine(int16_t tag, const audio_engine_definition* definition, uint8_t* voice_file, uint8_t* effect_file);
void audio_update_engine_spatial(int handle, uint16_t rpm, int16_t previous_dx, int16_t previous_dy, int16_t previous_dz,
                                 int16_t current_dx, int16_t current_dy, int16_t current_dz, int16_t interval);
void audio_driver_timer();
void audio_start_engine(int handle);
void audio_stop_engine(int handle);
void audio_play_engine_start(int handle);
void audio_play_engine_stop(int handle);
void audio_play_engine_failure(int handle);
void audio_play_crash_and_stop_engine(int handle);
void audio_play_bump(int handle);
void audio_play_scrape(int handle);
void audio_play_paved_skid(int handle);
void audio_play_offroad_skid(int handle);
void audio_stop_skid_sound(int handle);
void audio_play_car_events(uint8_t flags, int handle);
int audio_timer_effect_idle(int handle);
// 1 while a note of the handle's engine channel holds a note slot: a stopped
// engine's note until its key is released and its release has run; 0 for a
// handle out of range or not in use.
int audio_engine_note_sounding(int handle);

void engine_sounds_reset();
