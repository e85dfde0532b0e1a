// Audio output: the emulated chip and the SDL3 stream it renders into, 10 ms
// per timer tick with the queue kept at about 100 ms, the start and shut-down
// of the driver's back end, and the mute of FM music under Ogg music.
#pragma once

#include <cstdint>

struct SDL_AudioStream;

constexpr uint32_t AUDIO_OUTPUT_RATE = 44100;
constexpr uint32_t AUDIO_BLOCK_SAMPLES = 441;                  // 10 ms, mono
constexpr int32_t AUDIO_QUEUE_LIMIT_BYTES = 8820;              // 100 ms of 16-bit mono
constexpr int AUDIO_DRIVER_CONTEXT_COUNT = 10;

extern SDL_AudioStream* adlib_stream;

// -> 10 (the note slots), whether or not any output could be opened.
int dos_audio_driver_initialize();
void sdl3_audio_update();
void sdl3_audio_set_music_muted(int muted);
// Also the exit handler and the platform's process-exit hook.
void dos_audio_shutdown();

// Frees what the output holds without writing to the chip (layer reset).
void audio_output_reset();
