// SPDX-License-Identifier: GPL-2.0-or-later
// Ogg replacement music: registration of the songs by name, the search for a
// recording, its stream resampled by SDL, the seek to the FM song's elapsed
// time, the feed of about 100 ms ahead (decoded on by SDL's device thread
// when a late main thread lets it run dry), and the switching that follows
// the FM music's state. Failures only bring the FM music back.
#include "audio/ogg_music.h"

#include <SDL3/SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio_output.h"
#include "audio/ogg_check.h"
#include "audio/sound_driver.h"
#include "platform/dos_runtime.h"
#include "platform/timer_interrupt.h"

const char* const music_names[MUSIC_TRACK_COUNT] = {"titl", "slct", "over", "vict"};
uint8_t* music_resources[MUSIC_TRACK_COUNT];
uint8_t music_failed[MUSIC_TRACK_COUNT];
int32_t music_track = -1;
uint8_t* music_resource;
uint64_t music_elapsed_ticks;
int32_t music_enabled;
SDL_AudioStream* music_stream;
stb_vorbis* music_decoder;
int32_t music_channels;
int32_t music_queue_bytes;
int32_t music_paused;
int32_t music_audio_initialized;
int32_t music_loading;

namespace {

constexpr int MAX_VOLUME = 127;

// The memory of the one open decoder: stb_vorbis takes all it needs from
// here, so none of its paths can leak. oggenc's set-ups take 90..220 KB of
// it, the comments their own length.
alignas(16) uint8_t music_decoder_memory[MUSIC_DECODER_MEMORY_BYTES];

// What decoding takes from that memory on top of the set-up: the residue's
// class lists (8 bytes per channel and per partition, at most one partition
// per sample of the longest block) or the transform's half block.
constexpr uint32_t MUSIC_DECODE_TEMP_BYTES = 2 * (8 + 8 * (1u << VORBIS_MAX_BLOCK_LOG));

stb_vorbis_alloc decoder_memory()
{
    return {reinterpret_cast<char*>(music_decoder_memory), MUSIC_DECODER_MEMORY_BYTES};
}

// 1 or 2 channels at 8000..192000 Hz, and a set-up that leaves the decoder
// the memory it takes while decoding (stb_vorbis reserves less than that
// for type-2 residues and would then write through a null pointer).
bool info_fits(const stb_vorbis_info& info)
{
    return info.channels >= 1 && info.channels <= 2 && info.sample_rate >= static_cast<unsigned>(MUSIC_MIN_RATE) &&
           info.sample_rate <= static_cast<unsigned>(MUSIC_MAX_RATE) &&
           info.setup_memory_required <= MUSIC_DECODER_MEMORY_BYTES - MUSIC_DECODE_TEMP_BYTES;
}

// The facts of the checked headers in `head`, read by a decoder that stops
// after them; false when it refuses them.
bool probe_headers(const std::vector<uint8_t>& head, stb_vorbis_info& info)
{
    const stb_vorbis_alloc memory = decoder_memory();
    int used = 0;
    int error = 0;
    stb_vorbis* probe = stb_vorbis_open_pushdata(head.data(), static_cast<int>(head.size()), &used, &error, &memory);
    if (probe == nullptr) return false;
    info = stb_vorbis_get_info(probe);
    stb_vorbis_close(probe);
    return true;
}

void music_close()
{
    if (music_stream != nullptr) SDL_DestroyAudioStream(music_stream);
    music_stream = nullptr;
    if (music_decoder != nullptr) stb_vorbis_close(music_decoder);
    music_decoder = nullptr;
    if (music_audio_initialized) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music_audio_initialized = 0;
    sdl3_audio_set_music_muted(0);
}

void mark_failed()
{
    if (music_track >= 0 && music_track < MUSIC_TRACK_COUNT) music_failed[music_track] = 1;
    music_close();
}

bool should_play()
{
    return audio_music_active != 0 && audio_music_enabled != 0 && audio_suspended != 1 && !sdl3_timer_callbacks_suspended();
}

// Pauses or resumes the device as the FM music's state asks; false when
// SDL refuses.
bool follow_state()
{
    const bool play = should_play();
    if (play && music_paused) {
        if (!SDL_ResumeAudioStreamDevice(music_stream)) return false;
        music_paused = 0;
    } else if (!play && !music_paused) {
        if (!SDL_PauseAudioStreamDevice(music_stream)) return false;
        music_paused = 1;
    }
    return true;
}

float gain_for(int32_t volume)
{
    if (volume < 0) return 0.0f;
    if (volume > MAX_VOLUME) return 1.0f;
    return static_cast<float>(volume) / static_cast<float>(MAX_VOLUME);
}

stb_vorbis* search_recording()
{
    const struct {
        asset_place place;
        const char* folder;
    } places[] = {{ASSET_PLACE_WORKING_DIR, "assets/music/"},
                  {ASSET_PLACE_PROGRAM_DIR, "assets/music/"},
                  {ASSET_PLACE_WORKING_DIR, "music/"},
                  {ASSET_PLACE_PROGRAM_DIR, "music/"},
                  {ASSET_PLACE_SOURCE_ASSETS, "music/"}};
    for (const auto& place : places) {
        const char* base = asset_place_folder(place.place);
        if (base == nullptr) continue;
        stb_vorbis* decoder = music_open(base, place.folder, music_track);
        if (decoder != nullptr) return decoder;
    }
    return nullptr;
}

} // namespace

stb_vorbis* music_open(const char* base, const char* folder, int track)
{
    if (track < 0 || track >= MUSIC_TRACK_COUNT) return nullptr;
    // The decoder memory belongs to the playing recording.
    if (music_decoder != nullptr) return nullptr;
    char path[MUSIC_PATH_CHARS];
    const int n = std::snprintf(path, sizeof path, "%s%s%s.ogg", base, folder, music_names[track]);
    if (n < 0 || n >= MUSIC_PATH_CHARS) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    // Mend: a file whose headers fail the check (framing, counts, sizes,
    // values the decoder would convert out of range), or whose decoder would
    // not fit its memory, counts as missing instead of reaching the decoder.
    // The decoder then reads the very file that was checked.
    std::vector<uint8_t> head;
    stb_vorbis_info info = {};
    if (!ogg_read_head(file, head) || ogg_check_bytes(head.data(), head.size()).what != nullptr ||
        !probe_headers(head, info) || !info_fits(info)) {
        std::fclose(file);
        return nullptr;
    }
    int error = 0;
    const stb_vorbis_alloc memory = decoder_memory();
    stb_vorbis* decoder = stb_vorbis_open_file(file, 1, &error, &memory); // closes the file in every case
    if (decoder == nullptr) return nullptr;
    if (!info_fits(stb_vorbis_get_info(decoder))) {
        stb_vorbis_close(decoder);
        return nullptr;
    }
    return decoder;
}

int16_t music_sample_from_float(float x)
{
    // stb_vorbis's own rounding: x + 384 as a float holds round(x * 32768)
    // in the low bits of its mantissa. Its integer step overflows int on loud
    // negative samples of a damaged file, so it is taken in 64 bits here.
    constexpr float ROUNDING_BIAS = 1.5f * (1 << 8) + 0.5f / (1 << 15);
    constexpr int64_t BIAS_BITS = ((150 - 15) << 23) + (1 << 22);
    const float biased = x + ROUNDING_BIAS;
    uint32_t bits = 0;
    std::memcpy(&bits, &biased, sizeof bits);
    const int64_t v = static_cast<int64_t>(static_cast<int32_t>(bits)) - BIAS_BITS;
    if (v < INT16_MIN) return INT16_MIN;
    if (v > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(v);
}

int music_decode(stb_vorbis* decoder, int channels, short* samples, int frames)
{
    float decoded[MUSIC_DECODE_SAMPLES];
    if (channels < 1 || frames < 0 || frames * channels > MUSIC_DECODE_SAMPLES) return 0;
    const int got = stb_vorbis_get_samples_float_interleaved(decoder, channels, decoded, frames * channels);
    if (got <= 0) return 0;
    for (int i = 0; i < got * channels; ++i) samples[i] = music_sample_from_float(decoded[i]);
    return got;
}

int music_seek(stb_vorbis* decoder, int channels, uint32_t sample)
{
    // Mend: the decoder's own seek trusts the pages' granule positions and
    // lengths; on damaged ones it fails its own assertions and then hands out
    // a negative sample count, and its next read writes past the caller's
    // buffer. The recording is decoded from its start up to the sample
    // instead (about 80 ms per minute of stereo at 44.1 kHz).
    float skipped[MUSIC_DECODE_SAMPLES];
    if (channels < 1 || channels > 2 || !stb_vorbis_seek_start(decoder)) return 0;
    uint32_t at = 0;
    while (at < sample) {
        const uint32_t left = sample - at;
        const int frames = left < static_cast<uint32_t>(MUSIC_DECODE_FRAMES) ? static_cast<int>(left) : MUSIC_DECODE_FRAMES;
        const int got = stb_vorbis_get_samples_float_interleaved(decoder, channels, skipped, frames * channels);
        // Shorter than its length says: it plays from the start.
        if (got <= 0) return stb_vorbis_seek_start(decoder) != 0 ? 1 : 0;
        at += static_cast<uint32_t>(got);
    }
    return 1;
}

namespace {

// Set by the device thread when its decoding failed; read and written under
// the stream's lock.
bool music_device_failed;

// The next piece of the recording into the stream: the bytes put, 0 on a
// failure. The caller holds the stream's lock.
int put_piece()
{
    short samples[MUSIC_DECODE_SAMPLES];
    int frames = music_decode(music_decoder, music_channels, samples, MUSIC_DECODE_FRAMES);
    if (stb_vorbis_get_error(music_decoder) != VORBIS__no_error) return 0;
    if (frames == 0) {
        // The recording loops without a gap.
        if (!stb_vorbis_seek_start(music_decoder)) return 0;
        frames = music_decode(music_decoder, music_channels, samples, MUSIC_DECODE_FRAMES);
        if (frames == 0) return 0;
    }
    const int bytes = frames * music_channels * static_cast<int>(sizeof(short));
    return SDL_PutAudioStreamData(music_stream, samples, bytes) ? bytes : 0;
}

// SDL's device thread asks for sound, holding the stream's lock. The main
// thread keeps 100 ms queued; when it is late the queue runs dry and the
// recording is decoded on here rather than the device making up silence. A
// failure is left for the main thread's next update, which closes the
// recording.
void SDLCALL decode_when_dry(void*, SDL_AudioStream*, int additional_bytes, int)
{
    if (additional_bytes <= 0 || music_decoder == nullptr || music_device_failed) return;
    for (int put = 0; put < additional_bytes;) {
        const int bytes = put_piece();
        if (bytes == 0) {
            music_device_failed = true;
            return;
        }
        put += bytes;
    }
}

} // namespace

int music_fill()
{
    // The decoder is shared with the device thread: it is used under the
    // stream's lock.
    SDL_LockAudioStream(music_stream);
    int result = music_device_failed ? 0 : 1;
    while (result != 0) {
        int queued = SDL_GetAudioStreamQueued(music_stream);
        if (queued < 0) queued = 0;
        if (queued >= music_queue_bytes) break;
        if (put_piece() == 0) result = 0;
    }
    SDL_UnlockAudioStream(music_stream);
    return result;
}

int music_open_current()
{
    if (music_track < 0 || music_track >= MUSIC_TRACK_COUNT || music_failed[music_track]) return 0;
    // The decoder's memory is the module's one block: an open recording
    // goes before the search.
    if (music_decoder != nullptr) music_close();
    music_loading = 1;
    stb_vorbis* decoder = search_recording();
    if (decoder == nullptr) {
        music_close();
        music_loading = 0;
        return 0;
    }
    music_decoder = decoder;
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (ok) music_audio_initialized = 1;
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    const unsigned length = stb_vorbis_stream_length_in_samples(decoder);
    ok = ok && length != 0 && stb_vorbis_get_error(decoder) == VORBIS__no_error;
    if (ok) {
        music_channels = info.channels;
        music_queue_bytes = music_channels * (static_cast<int32_t>(info.sample_rate) * 100 / 1000) * 2;
        const SDL_AudioSpec device = {SDL_AUDIO_S16, music_channels, static_cast<int>(AUDIO_OUTPUT_RATE)};
        music_device_failed = false;
        music_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, decode_when_dry, nullptr);
        const SDL_AudioSpec input = {SDL_AUDIO_S16, music_channels, static_cast<int>(info.sample_rate)};
        ok = music_stream != nullptr && SDL_SetAudioStreamFormat(music_stream, &input, nullptr);
    }
    if (ok) {
        sdl3_timer_pump();
        const uint64_t position = (static_cast<uint64_t>(info.sample_rate) * music_elapsed_ticks / 100) % length;
        ok = music_seek(music_decoder, music_channels, static_cast<uint32_t>(position)) != 0;
    }
    if (ok) ok = music_fill() != 0;
    if (!ok) {
        // A decoder, stream or device failure: the FM music plays this song.
        mark_failed();
        music_loading = 0;
        return 0;
    }
    SDL_SetAudioStreamGain(music_stream, gain_for(audio_music_rate < MAX_VOLUME ? audio_music_rate : MAX_VOLUME));
    music_paused = 1;
    sdl3_audio_set_music_muted(1);
    music_loading = 0;
    sdl3_music_sync();
    return music_stream != nullptr ? 1 : 0;
}

void sdl3_music_register(uint8_t* header, const char* name)
{
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (music_resources[i] == header) music_resources[i] = nullptr;
    }
    if (name == nullptr) return;
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (SDL_strcasecmp(name, music_names[i]) == 0) {
            music_resources[i] = header;
            music_failed[i] = 0;
            return;
        }
    }
}

int sdl3_music_start(uint8_t* header)
{
    music_close();
    music_track = -1;
    music_resource = nullptr;
    music_elapsed_ticks = 0;
    if (sdl3_batch_mode || header == nullptr) return 0;
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (music_resources[i] != header) continue;
        music_track = i;
        music_resource = header;
        return music_enabled ? music_open_current() : 0;
    }
    return 0;
}

void sdl3_music_stop()
{
    music_close();
    music_track = -1;
    music_resource = nullptr;
    music_elapsed_ticks = 0;
}

void sdl3_music_tick()
{
    if (music_resource != nullptr) music_elapsed_ticks++;
}

void sdl3_music_set_volume(int32_t volume)
{
    if (music_stream != nullptr) SDL_SetAudioStreamGain(music_stream, gain_for(volume));
}

void sdl3_music_sync()
{
    if (music_stream == nullptr || music_loading) return;
    if (!follow_state()) mark_failed();
}

void sdl3_music_update()
{
    if (music_stream == nullptr || music_loading) return;
    if (!follow_state()) {
        mark_failed();
        return;
    }
    if (!music_paused && !music_fill()) mark_failed();
}

void sdl3_music_set_enabled(int enabled)
{
    if ((enabled != 0) == (music_enabled != 0)) return;
    sdl3_timer_pump();
    music_enabled = enabled != 0 ? 1 : 0;
    if (music_enabled && music_resource != nullptr && !sdl3_batch_mode) {
        music_open_current();
    } else {
        music_close();
    }
}

int sdl3_music_toggle()
{
    if (sdl3_batch_mode || music_resource == nullptr) return 0;
    sdl3_timer_pump();
    music_enabled = music_enabled ? 0 : 1;
    if (music_enabled) {
        music_open_current();
    } else {
        music_close();
    }
    return 1;
}

void sdl3_music_shutdown()
{
    music_close();
    music_track = -1;
    music_resource = nullptr;
    music_elapsed_ticks = 0;
    music_enabled = 0;
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        music_failed[i] = 0;
        music_resources[i] = nullptr;
    }
}

void ogg_music_reset()
{
    if (music_stream != nullptr) SDL_DestroyAudioStream(music_stream);
    if (music_decoder != nullptr) stb_vorbis_close(music_decoder);
    if (music_audio_initialized) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        music_resources[i] = nullptr;
        music_failed[i] = 0;
    }
    music_track = -1;
    music_resource = nullptr;
    music_elapsed_ticks = 0;
    music_enabled = 0;
    music_stream = nullptr;
    music_decoder = nullptr;
    music_channels = 0;
    music_queue_bytes = 0;
    music_paused = 0;
    music_audio_initialized = 0;
    music_loading = 0;
    music_device_failed = false;
    std::memset(music_decoder_memory, 0, sizeof music_decoder_memory);
}
