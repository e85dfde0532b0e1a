// SPDX-License-Identifier: GPL-2.0-or-later
// Ogg replacement music: four of the songs ("titl", "slct", "over", "vict")
// can be replaced by looping Ogg Vorbis recordings, decoded by stb_vorbis into
// their own SDL3 stream, started where the FM song is and following its play,
// pause and volume while the FM music voices are muted.
#pragma once

#include <cstdint>

struct SDL_AudioStream;
struct stb_vorbis;

constexpr int MUSIC_TRACK_COUNT = 4;
constexpr int MUSIC_PATH_CHARS = 1024; // 1023 characters and the NUL
constexpr int MUSIC_DECODE_FRAMES = 2048;
constexpr int MUSIC_DECODE_SAMPLES = 4096;
constexpr int MUSIC_MIN_RATE = 8000;
constexpr int MUSIC_MAX_RATE = 192000;
constexpr int MUSIC_DECODER_MEMORY_BYTES = 2 << 20; // all the memory of the open decoder

extern const char* const music_names[MUSIC_TRACK_COUNT];
extern uint8_t* music_resources[MUSIC_TRACK_COUNT];
extern uint8_t music_failed[MUSIC_TRACK_COUNT];
extern int32_t music_track;
extern uint8_t* music_resource;
extern uint64_t music_elapsed_ticks;
extern int32_t music_enabled;
extern SDL_AudioStream* music_stream;
extern stb_vorbis* music_decoder;
extern int32_t music_channels;
extern int32_t music_queue_bytes;
extern int32_t music_paused;
extern int32_t music_audio_initialized;
extern int32_t music_loading;

void sdl3_music_register(uint8_t* header, const char* name);
int sdl3_music_start(uint8_t* header);
void sdl3_music_stop();
void sdl3_music_tick();
void sdl3_music_set_volume(int32_t volume);
void sdl3_music_sync();
void sdl3_music_update();
void sdl3_music_set_enabled(int enabled);
int sdl3_music_toggle();
void sdl3_music_shutdown();
// path = base + folder + name + ".ogg"; an open decoder of a file with 1 or 2
// channels at 8000..192000 Hz whose headers pass ogg_check_bytes, or null. The
// decoder lives in the module's fixed memory: at most one is open at a time
// (stb_vorbis_close releases it; none while music_decoder plays).
stb_vorbis* music_open(const char* base, const char* folder, int track);
// Up to `frames` frames of `channels` (1..2) 16-bit samples, rounded as
// stb_vorbis's own short output rounds them but safe for any float the decoder
// gives; the frames decoded.
int music_decode(stb_vorbis* decoder, int channels, short* samples, int frames);
// Puts the decoder of a recording of `channels` (1..2) at `sample` (at its
// start when the recording ends before it); 0 when the decoder fails.
int music_seek(stb_vorbis* decoder, int channels, uint32_t sample);
int16_t music_sample_from_float(float x);
int music_open_current();
int music_fill();

void ogg_music_reset();
