// SPDX-License-Identifier: GPL-2.0-or-later
// Audio output: the emulated chip and the SDL3 stream it renders into, 10 ms
// per timer tick with the queue kept between a lead and a limit sized from
// the device's period when the stream opens, and on SDL's device thread when
// a late main thread lets the queue run dry; the start and shut-down of the
// driver's back end, and the mute of FM music under Ogg music.
#pragma once

#include <cstdint>

struct SDL_AudioStream;

constexpr uint32_t AUDIO_OUTPUT_RATE = 44100;
constexpr uint32_t AUDIO_BLOCK_SAMPLES = 441;                  // 10 ms, mono
constexpr int32_t AUDIO_BLOCK_BYTES = AUDIO_BLOCK_SAMPLES * 2;  // 16-bit mono
// The sound kept queued ahead of the device after every update lasts two of
// the device's periods (SDL's device thread takes a period at a time), in
// whole blocks and never less than 50 ms: a main thread that pumps at least
// once every two periods never lets the queue run dry. The limit lies above
// the lead plus a period and a block (after a period is taken the queue
// climbs a block a tick until the next), so steady running never clears it,
// and never below 100 ms. At SDL's usual 1024 frames (23.2 ms) the lead is
// the least, five blocks, and the limit the least; the sound comes a lead
// later than with an empty queue.
constexpr int32_t AUDIO_QUEUE_LEAST_LEAD_BYTES = 4410;         // 50 ms
constexpr int32_t AUDIO_QUEUE_LEAST_LIMIT_BYTES = 8820;        // 100 ms
// The longest period the lead is sized for (0.37 s); a device with a longer
// one finds the queue short now and then, and its thread renders the rest.
constexpr uint32_t AUDIO_LONGEST_DEVICE_PERIOD = 16384;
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
// The device's period in frames at the output rate as the stream found it when
// it opened (0 without a stream), and the lead and limit sized from it.
uint32_t audio_output_device_period_frames();
int32_t audio_output_lead_bytes();
int32_t audio_output_limit_bytes();

// Frees what the output holds without writing to the chip (layer reset).
void audio_output_reset();
