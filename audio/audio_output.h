// SPDX-License-Identifier: GPL-2.0-or-later
// Audio output: the emulated chip and the SDL3 stream it renders into, 10 ms
// per timer tick with the queue kept between a 50 ms lead and a 100 ms limit,
// and on SDL's device thread when a late main thread lets the queue run dry;
// the start and shut-down of the driver's back end, and the mute of FM music
// under Ogg music.
#pragma once

#include <cstdint>

struct SDL_AudioStream;

constexpr uint32_t AUDIO_OUTPUT_RATE = 44100;
constexpr uint32_t AUDIO_BLOCK_SAMPLES = 441;                  // 10 ms, mono
constexpr int32_t AUDIO_BLOCK_BYTES = AUDIO_BLOCK_SAMPLES * 2;  // 16-bit mono
constexpr int32_t AUDIO_QUEUE_LIMIT_BYTES = 8820;              // 100 ms of 16-bit mono
// The sound kept queued ahead of the device after every update: 50 ms, five
// blocks. SDL's device thread takes a period at a time (1024 frames, 23.2 ms,
// at this rate), so the lead lasts two periods: a main thread that pumps at
// least every 46 ms never lets the queue run dry. The lead plus a period and a
// block stays under the limit, so steady running never clears; the sound
// comes about 50 ms later than with an empty queue.
constexpr int32_t AUDIO_DEVICE_PERIOD_BYTES = 2048;            // 1024 frames
constexpr int32_t AUDIO_QUEUE_LEAD_BYTES = 4410;
constexpr int AUDIO_DRIVER_CONTEXT_COUNT = 10;

extern SDL_AudioStream* adlib_stream;

// -> 10 (the note slots), whether or not any output could be opened.
int dos_audio_driver_initialize();
void sdl3_audio_update();
void sdl3_audio_set_music_muted(int muted);
// Also the exit handler and the platform's process-exit hook.
void dos_audio_shutdown();

// The chip is shared with SDL's device thread, which renders from it when
// the queue runs dry: every call on the chip outside the stream's callback
// holds this lock (the stream's own; nothing while there is no stream).
void adlib_chip_lock();
void adlib_chip_unlock();
// Frames the device thread rendered itself since the driver started.
uint64_t audio_output_device_rendered_frames();

// Frees what the output holds without writing to the chip (layer reset).
void audio_output_reset();
