// SPDX-License-Identifier: GPL-2.0-or-later
// Audio resources: the song, effect and voice file names with their prefix and
// packed fallbacks, the loaders of resource types 4, 5 and 6 (checked where
// they load), the linking of a sound's header to its instruments and tracks,
// the start of a song on the music channels and the start of the driver.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

constexpr int AUDIO_FILENAME_CHARS = 36; // 35 characters and the NUL
constexpr int AUDIO_PADDED_ID_CHARS = 5;
constexpr uint32_t AUDIO_HEADER_ENTRY_OFFSET_BASE = 8;

extern char audio_driver_prefix[3];
extern char audio_filename_buffer[AUDIO_FILENAME_CHARS];
extern char audio_padded_id[AUDIO_PADDED_ID_CHARS];
extern uint8_t audio_missing_file_fatal;
extern legacy_far_address audio_bass_drum_resource;
extern legacy_far_address audio_snare_resource;
extern legacy_far_address audio_tom_resource;
extern legacy_far_address audio_ride_resource;
extern legacy_far_address audio_crash_resource;
extern legacy_far_address audio_closed_hihat_resource;
extern legacy_far_address audio_open_hihat_resource;

// 0 the driver started, 2 it failed.
int audio_load_dos_driver();
uint8_t* load_song_file(const char* path);
uint8_t* load_voice_file(const char* path);
uint8_t* load_sfx_file(const char* path);
// The whole search for any extension; null when nothing loads.
uint8_t* load_sfx_ge(const char* path, const char* extension, const char* kind);
// The built name in audio_filename_buffer, or null when it does not fit.
const char* audio_make_filename(const char* path, const char* extension, const char* prefix);
uint8_t* init_audio_resources(uint8_t* sound_file, uint8_t* voice_file, const char* name);
void load_audio_finalize(uint8_t* header);
void audio_map_percussion_instruments(uint8_t* voice_file);
void audio_map_song_instruments(uint8_t* sound, uint8_t* voice_file);
void audio_map_song_tracks(uint8_t* sound);
const char* pad_id(const char* name);
void audio_set_missing_file_fatal(uint8_t flag);
void audioresource_copy_4_bytes(uint8_t* destination, const uint8_t* source);
void audioresource_copy_n_bytes(const uint8_t* source, uint8_t* destination, uint32_t length);

void audio_resources_reset();
