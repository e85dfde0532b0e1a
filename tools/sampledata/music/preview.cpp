// SPDX-License-Identifier: GPL-2.0-or-later
// WAV previews: the driver started on SDL's dummy audio device with the timer
// on a virtual clock, each song loaded by the game's loaders and played tick
// by tick, 10 ms of the output stream taken after every tick and saved as WAV.
#include "tools/sampledata/music/preview.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "audio/adlib_voice.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "audio/ogg_music.h"
#include "audio/sound_driver.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "platform/timer_interrupt.h"
#include "runtime/legacy_data_words.h"
#include "runtime/mmgr.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/music/sound_files.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint32_t RING_TICKS = 50; // after a jingle's end
constexpr uint32_t TICK_MS = 10;

// Appends 10 ms of the stream's output, as a device playing it would take it,
// as 16-bit samples: the first channel of each frame of its output side (the
// device's format; every channel holds the same mono signal). The output
// keeps its lead queued (the rest of the stream), as it does for a device.
void drain(SDL_AudioStream* stream, std::vector<int16_t>& out, uint32_t* rate)
{
    SDL_AudioSpec src{}, dst{};
    if (!SDL_GetAudioStreamFormat(stream, &src, &dst)) return;
    *rate = static_cast<uint32_t>(dst.freq);
    const int frame = SDL_AUDIO_FRAMESIZE(dst);
    uint8_t buffer[16384];
    int left = dst.freq / 100 * frame;
    while (left > 0) {
        const int want = std::min(left, static_cast<int>(sizeof buffer) / frame * frame);
        const int got = SDL_GetAudioStreamData(stream, buffer, want);
        if (got <= 0) return;
        left -= got;
        for (int at = 0; at + frame <= got; at += frame) {
            if (dst.format == SDL_AUDIO_S16) {
                int16_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(v);
            } else if (dst.format == SDL_AUDIO_F32) {
                float v;
                std::memcpy(&v, buffer + at, sizeof v);
                const float scaled = v * 32768.0f;
                out.push_back(static_cast<int16_t>(scaled >= 32767.0f ? 32767 : scaled <= -32768.0f ? -32768 : scaled));
            } else if (dst.format == SDL_AUDIO_S32) {
                int32_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(static_cast<int16_t>(v >> 16));
            }
        }
    }
}

// Plays one song from the working directory; false with a message when it
// does not load.
bool render_song(const song_entry& song, std::vector<int16_t>& samples, uint32_t* rate, std::string* error)
{
    uint8_t* voices = load_voice_file(MUSIC_VOICES_NAME);
    uint8_t* file = voices == nullptr ? nullptr : load_song_file(song.file.c_str());
    uint8_t* header = file == nullptr ? nullptr : init_audio_resources(file, voices, song.music.name.c_str());
    if (header != nullptr) {
        // Nothing of the previous song.
        SDL_ClearAudioStream(adlib_stream);
        load_audio_finalize(header);
        const uint32_t ticks = score_timer_ticks(song.music) + (song.music.loops ? 0 : RING_TICKS);
        for (uint32_t t = 0; t < ticks; ++t) {
            clock_virtual_advance_ms(TICK_MS);
            sdl3_timer_pump();
            drain(adlib_stream, samples, rate);
        }
        audio_stop_music();
        sdl3_music_register(header, nullptr);
    } else {
        *error = "the preview cannot load " + song.file;
    }
    if (file != nullptr) mmgr_release(file);
    if (voices != nullptr) mmgr_release(voices);
    return header != nullptr;
}

} // namespace

std::vector<uint8_t> wav_file_bytes(const std::vector<int16_t>& samples, uint32_t rate)
{
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(WAV_HEADER_BYTES + data_bytes);
    uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    le_write_u32(p + 4, 36 + data_bytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    le_write_u32(p + 16, 16); // format chunk size
    le_write_u16(p + 20, 1);  // PCM
    le_write_u16(p + 22, 1);  // mono
    le_write_u32(p + 24, rate);
    le_write_u32(p + 28, rate * 2); // bytes a second
    le_write_u16(p + 32, 2);        // bytes a frame
    le_write_u16(p + 34, 16);       // bits a sample
    std::memcpy(p + 36, "data", 4);
    le_write_u32(p + 40, data_bytes);
    for (size_t i = 0; i < samples.size(); ++i)
        le_write_u16(p + WAV_HEADER_BYTES + 2 * i, static_cast<uint16_t>(samples[i]));
    return out;
}

bool write_song_previews(const std::vector<song_entry>& songs, const fs::path& data, const fs::path& previews,
                         std::string* error)
{
    std::error_code ec;
    fs::create_directories(previews, ec);
    const fs::path saved_directory = fs::current_path(ec);
    if (!ec) fs::current_path(data, ec);
    if (ec) {
        *error = "cannot enter " + data.string();
        return false;
    }

    const int32_t saved_batch_mode = sdl3_batch_mode;
    const uint16_t saved_hihat_word = legacy_closed_hihat_offset;
    sdl3_batch_mode = 0;
    // Never a real device: the previews must not be heard while they are made.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    if (mmgr_arena_end_segment == 0) mmgr_init_conventional_arena();
    clock_use_virtual(0);
    dos_timer_setup_interrupt();
    audio_install_hooks();
    bool ok = audio_load_dos_driver() == 0 && adlib_stream != nullptr;
    if (!ok) {
        *error = "no audio output for the previews";
    } else {
        // Paused, the device never takes from the stream; the previews drain it.
        SDL_PauseAudioStreamDevice(adlib_stream);
    }
    for (size_t i = 0; ok && i < songs.size(); ++i) {
        std::vector<int16_t> samples;
        uint32_t rate = 0;
        ok = render_song(songs[i], samples, &rate, error) &&
             write_file_safely(previews / (songs[i].file + ".wav"), wav_file_bytes(samples, rate), error);
    }
    dos_audio_shutdown();
    dos_timer_shutdown();
    clock_use_platform();
    legacy_closed_hihat_offset = saved_hihat_word;
    sdl3_batch_mode = saved_batch_mode;
    fs::current_path(saved_directory, ec);
    return ok;
}
