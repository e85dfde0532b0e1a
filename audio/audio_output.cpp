// SPDX-License-Identifier: GPL-2.0-or-later
// The chip and its SDL3 stream: allocation and start-up with the register
// clear, the 10 ms render of every timer tick with the queue kept between its
// lead and its limit, the device thread's own render when the queue runs dry,
// the music mute and the shut-down. Audio trouble is never fatal.
#include "audio/audio_output.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/adlib_voice.h"
#include "audio/ogg_music.h"
#include "audio/opl_trace.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "platform/dos_runtime.h"
#include "platform/error_text.h"
#include "platform/timer_interrupt.h"
#include "synth/velto_opl2.h"

SDL_AudioStream* adlib_stream;

namespace {

// Frames SDL's device thread rendered itself, and whether the main thread
// has queued its first sound; read and written under the stream's lock.
uint64_t device_rendered_frames;
bool first_sound_queued;

constexpr int REG_WAVEFORM_SELECT = 0x01;
constexpr uint8_t WAVEFORM_SELECT_ON = 0x20;
constexpr int REG_NOTE_SELECT = 0x08;
constexpr uint8_t NOTE_SELECT_ON = 0x40;

bool audio_subsystem_open;

void unavailable(const char* reason) { std::fprintf(stderr, "Audio unavailable: %s; continuing silently.\n", reason); }

void free_chip()
{
    std::free(adlib_chip);
    adlib_chip = nullptr;
}

void close_stream()
{
    if (adlib_stream != nullptr) SDL_DestroyAudioStream(adlib_stream);
    adlib_stream = nullptr;
    if (audio_subsystem_open) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_open = false;
}

constexpr int LEAST_LEAD_BLOCKS = AUDIO_QUEUE_LEAST_LEAD_BYTES / AUDIO_BLOCK_BYTES;
static_assert(LEAST_LEAD_BLOCKS * AUDIO_BLOCK_BYTES == AUDIO_QUEUE_LEAST_LEAD_BYTES, "the lead is whole blocks");

// The queue's lead and limit, sized from the device's period when the stream
// opens; the least sizes while there is no stream.
struct queue_sizes {
    uint32_t period_frames; // at the output rate; 0 unknown
    int lead_blocks;
    int32_t limit_bytes;
};
constexpr queue_sizes LEAST_SIZES = {0, LEAST_LEAD_BLOCKS, AUDIO_QUEUE_LEAST_LIMIT_BYTES};
queue_sizes sizes = LEAST_SIZES;

int32_t lead_bytes() { return sizes.lead_blocks * AUDIO_BLOCK_BYTES; }

// The lead covers two periods and the limit a lead, a period and two blocks,
// each at least its least size.
constexpr queue_sizes sized_for_period(uint32_t period_frames)
{
    queue_sizes q = LEAST_SIZES;
    q.period_frames = period_frames;
    const uint32_t period = period_frames < AUDIO_LONGEST_DEVICE_PERIOD ? period_frames : AUDIO_LONGEST_DEVICE_PERIOD;
    const int two_periods = static_cast<int>((2 * period + AUDIO_BLOCK_SAMPLES - 1) / AUDIO_BLOCK_SAMPLES);
    if (two_periods > q.lead_blocks) q.lead_blocks = two_periods;
    const int32_t above = q.lead_blocks * AUDIO_BLOCK_BYTES + static_cast<int32_t>(period) * 2 + 2 * AUDIO_BLOCK_BYTES;
    if (above > q.limit_bytes) q.limit_bytes = above;
    return q;
}
static_assert(sized_for_period(1024).lead_blocks == LEAST_LEAD_BLOCKS &&
                  sized_for_period(1024).limit_bytes == AUDIO_QUEUE_LEAST_LIMIT_BYTES,
              "SDL's usual period of 1024 frames takes the least sizes");

// The period of the stream's device in frames at the output rate (rounded
// up); 0 when SDL does not say. Asked without the stream's lock: SDL takes
// the device's own lock for it, which its device thread holds while it takes
// the stream's.
uint32_t device_period_frames(SDL_AudioStream* stream)
{
    SDL_AudioSpec spec{};
    int frames = 0;
    if (!SDL_GetAudioDeviceFormat(SDL_GetAudioStreamDevice(stream), &spec, &frames) || frames <= 0) return 0;
    uint64_t at_output_rate = static_cast<uint64_t>(frames);
    if (spec.freq > 0 && static_cast<uint32_t>(spec.freq) != AUDIO_OUTPUT_RATE)
        at_output_rate = (at_output_rate * AUDIO_OUTPUT_RATE + static_cast<uint64_t>(spec.freq) - 1) /
                         static_cast<uint64_t>(spec.freq);
    return at_output_rate < UINT32_MAX ? static_cast<uint32_t>(at_output_rate) : UINT32_MAX;
}

// Blocks to render now: the one of this tick when `tick` is set, and as many
// more as bring a queue of `queued` bytes up to the lead, counting the
// `pending` ticks still to come in this pump, each of which adds its block.
int blocks_to_lead(int32_t queued, bool tick, uint32_t pending)
{
    int blocks = tick ? 1 : 0;
    if (queued < 0) queued = 0;
    const uint32_t lead_blocks = static_cast<uint32_t>(sizes.lead_blocks);
    const uint32_t counted = pending < lead_blocks ? pending : lead_blocks;
    const int32_t coming = static_cast<int32_t>(counted) * AUDIO_BLOCK_BYTES;
    while (queued + coming + blocks * AUDIO_BLOCK_BYTES < lead_bytes()) ++blocks;
    return blocks;
}

// Renders the blocks and queues them, dropping what the stream held first
// when `clear` is set. The caller holds the stream's lock, which keeps the
// device thread off the chip and from finding the queue empty between the
// clear and the put.
void render_and_queue(int blocks, bool clear)
{
    if (clear) SDL_ClearAudioStream(adlib_stream);
    int16_t buffer[AUDIO_BLOCK_SAMPLES];
    for (int b = 0; b < blocks; ++b) {
        OPL2_GenerateStream(adlib_chip, buffer, AUDIO_BLOCK_SAMPLES);
        opl_trace_frames(AUDIO_BLOCK_SAMPLES);
        SDL_PutAudioStreamData(adlib_stream, buffer, static_cast<int>(sizeof buffer));
    }
    first_sound_queued = true;
}

// SDL's device thread asks for sound, holding the stream's lock. While the
// main thread keeps its lead the queue holds enough and nothing is done. When
// the main thread is late (a long picture, a load, the window system holding
// the display) the queue runs dry: the chip plays on here with what it was
// last told, as the sound card of a stalled program does, instead of the
// device making up silence. The main thread's next updates find the queue
// beyond its limit or at its lead and go on as after any late pump. Before
// the main thread's first sound the device waits for it, so the chip's
// timeline starts with the main thread's first block as it always did.
void SDLCALL render_when_dry(void* userdata, SDL_AudioStream* stream, int additional_bytes, int)
{
    opl2_chip* chip = static_cast<opl2_chip*>(userdata);
    if (additional_bytes <= 0 || chip == nullptr || !first_sound_queued) return;
    int16_t buffer[AUDIO_BLOCK_SAMPLES];
    uint32_t left = (static_cast<uint32_t>(additional_bytes) + sizeof buffer[0] - 1) / sizeof buffer[0];
    while (left > 0) {
        const uint32_t samples = left < AUDIO_BLOCK_SAMPLES ? left : AUDIO_BLOCK_SAMPLES;
        OPL2_GenerateStream(chip, buffer, samples);
        // The trace's clock counts these samples too (the file itself is
        // left to the main thread).
        opl_trace_count_frames(samples);
        if (!SDL_PutAudioStreamData(stream, buffer, static_cast<int>(samples * sizeof buffer[0]))) return;
        device_rendered_frames += samples;
        left -= samples;
    }
}

void silence_voices()
{
    for (int slot = 1; slot <= ADLIB_VOICE_COUNT; ++slot) dos_audio_driver_release_channel(slot);
}

} // namespace

int dos_audio_driver_initialize()
{
    std::memset(adlib_register_valid, 0, sizeof adlib_register_valid);
    adlib_music_muted = 0;
    for (adlib_voice& v : adlib_voices) v = adlib_voice{{0, 0}, ADLIB_NO_OWNER, 0, 0, 0, 0, 0};
    if (sdl3_batch_mode) return AUDIO_DRIVER_CONTEXT_COUNT;

    // A stream of an earlier start renders from the chip on its device
    // thread: it goes before the chip.
    close_stream();
    free_chip();
    adlib_chip = static_cast<opl2_chip*>(std::calloc(1, sizeof(opl2_chip)));
    if (adlib_chip == nullptr) {
        unavailable("cannot allocate OPL synthesizer");
        return AUDIO_DRIVER_CONTEXT_COUNT;
    }
    OPL2_Reset(adlib_chip, AUDIO_OUTPUT_RATE);
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        unavailable(sdl3_error_text());
        free_chip();
        return AUDIO_DRIVER_CONTEXT_COUNT;
    }
    audio_subsystem_open = true;
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 1, static_cast<int>(AUDIO_OUTPUT_RATE)};
    device_rendered_frames = 0; // no stream yet: the device thread has none to read
    first_sound_queued = false;
    sizes = LEAST_SIZES;
    adlib_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, render_when_dry, adlib_chip);
    if (adlib_stream == nullptr || !SDL_ResumeAudioStreamDevice(adlib_stream)) {
        unavailable(sdl3_error_text());
        close_stream();
        free_chip();
        return AUDIO_DRIVER_CONTEXT_COUNT;
    }
    // Mend: a lead of 50 ms covered periods up to about 2,200 frames; with a
    // longer one the device thread rendered a share of every period, so the
    // sound's timing depended on which thread rendered it.
    sizes = sized_for_period(device_period_frames(adlib_stream));
    adlib_ready = 1;
    adlib_initializing = 1;
    adlib_chip_lock();
    opl_trace_end();
    opl_trace_start();
    adlib_chip_unlock();
    for (int reg = 0; reg < ADLIB_REGISTER_COUNT; ++reg) adlib_write(reg, 0);
    adlib_write(REG_WAVEFORM_SELECT, WAVEFORM_SELECT_ON);
    adlib_write(REG_NOTE_SELECT, NOTE_SELECT_ON);
    adlib_initializing = 0;
    return AUDIO_DRIVER_CONTEXT_COUNT;
}

void sdl3_audio_update()
{
    sdl3_music_update();
    if (!adlib_ready || adlib_stream == nullptr || adlib_chip == nullptr) return;
    // The queue never holds more than its limit: a timer that catches up
    // after a stall drops the older sound instead of growing the queue.
    SDL_LockAudioStream(adlib_stream);
    int32_t queued = SDL_GetAudioStreamQueued(adlib_stream);
    const bool clear = queued > sizes.limit_bytes;
    if (clear) {
        opl_trace_cleared();
        queued = 0;
    }
    // Mend: the device takes a period at a time on its own thread while the
    // main thread renders only when it pumps, so one 10 ms block per tick
    // left the queue hovering near empty and the device played stretches of
    // silence. The tick's block comes with as many more as leave the lead
    // queued when the pump ends; in steady running that is the tick's block
    // alone.
    render_and_queue(blocks_to_lead(queued, true, dos_timer_pending_ticks()), clear);
    SDL_UnlockAudioStream(adlib_stream);
}

void sdl3_audio_set_music_muted(int muted)
{
    if ((muted != 0) == (adlib_music_muted != 0)) return;
    adlib_music_muted = muted != 0 ? 1 : 0;
    for (int v = 0; v < ADLIB_VOICE_COUNT; ++v) {
        const int mod = 0x40 + adlib_slots[v];
        adlib_write(mod, adlib_registers[mod]);
        adlib_write(mod + 3, adlib_registers[mod + 3]);
    }
    if (adlib_stream != nullptr && adlib_chip != nullptr) {
        // The queued FM sound is dropped and the lead rendered again at once,
        // already with the new levels, so the device never finds it empty.
        SDL_LockAudioStream(adlib_stream);
        opl_trace_cleared();
        render_and_queue(blocks_to_lead(0, false, 0), true);
        SDL_UnlockAudioStream(adlib_stream);
    }
}

void dos_audio_shutdown()
{
    sdl3_music_shutdown();
    audio_update_lock = 1;
    dos_timer_unregister_callback(audio_sequence_timer);
    silence_voices();
    adlib_ready = 0;
    adlib_music_muted = 0;
    // The device thread counts in the trace until the stream is gone.
    adlib_chip_lock();
    opl_trace_end();
    adlib_chip_unlock();
    close_stream();
    free_chip();
    audio_driver_loaded = 0;
    dos_audio_context_count = 0;
    audio_music_enabled = 0;
    audio_effects_enabled = 0;
    audio_update_lock = 0;
}

void adlib_chip_lock()
{
    if (adlib_stream != nullptr) SDL_LockAudioStream(adlib_stream);
}

void adlib_chip_unlock()
{
    if (adlib_stream != nullptr) SDL_UnlockAudioStream(adlib_stream);
}

uint64_t audio_output_device_rendered_frames()
{
    adlib_chip_lock();
    const uint64_t frames = device_rendered_frames;
    adlib_chip_unlock();
    return frames;
}

uint32_t audio_output_device_period_frames() { return sizes.period_frames; }
int32_t audio_output_lead_bytes() { return lead_bytes(); }
int32_t audio_output_limit_bytes() { return sizes.limit_bytes; }

void audio_output_reset()
{
    close_stream();
    free_chip();
    sizes = LEAST_SIZES;
    device_rendered_frames = 0;
    first_sound_queued = false;
    opl_trace_reset();
}
