// SPDX-License-Identifier: GPL-2.0-or-later
// The whole sound path for one race second: 100 timer ticks of the song
// sequencer with eight music voices changing notes, an engine whose rpm and
// distance change every record, the engine timer's smoothing, and the chip's
// nine voices rendered and resampled to 44100 Hz into the SDL stream (SDL's
// dummy device, paused; the benchmark takes 10 ms of the stream every tick, as
// the device would). Reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_container.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "platform/clock.h"
#include "platform/platform_reset.h"
#include "platform/timer_interrupt.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"
#include "tools/datakit/sound_writer.h"

namespace {

uint8_t* chunk(const char* name, const sound_bytes& bytes)
{
    uint8_t* c = mmgr_alloc_resbytes(name, static_cast<int32_t>(bytes.size()));
    std::memcpy(c, bytes.data(), bytes.size());
    return c;
}

// Eight tracks of short notes over two octaves, looping for ever.
sound_bytes busy_song()
{
    sound_spec spec;
    spec.instruments = {"PIAN", "ORGN"};
    for (int i = 0; i < 8; ++i) {
        sound_bytes t;
        track_byte_command(t, 0, SEQ_INSTRUMENT, static_cast<uint8_t>(i & 1));
        track_byte_command(t, 0, SEQ_TEMPO, 250);
        for (int n = 0; n < 24; ++n) track_note(t, 3 + (i & 3), static_cast<uint8_t>(36 + (n * 7 + i * 5) % 36), 2 + (n & 3));
        track_command(t, 4, SEQ_RESTART);
        spec.tracks.push_back("trk" + std::to_string(i));
        spec.chunks.push_back({"trk" + std::to_string(i), t});
    }
    return build_sound_file({{"titl", build_sound(spec)}});
}

void BM_RaceSecondOfSound(benchmark::State& st)
{
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    platform_reset();
    runtime_reset();
    simulation_reset();
    audio_reset();
    mmgr_init_conventional_arena();
    clock_use_virtual(0);
    dos_timer_setup_interrupt();
    audio_install_hooks();
    if (audio_load_dos_driver() != 0 || adlib_stream == nullptr) {
        st.SkipWithError("no audio output");
        return;
    }
    SDL_PauseAudioStreamDevice(adlib_stream);

    instrument_spec organ;
    organ.connection = 1;
    organ.modulator = {15, 2, 4, 6, 10, 0, 2, 0, 1, 1, 1, 1};
    organ.vibrato_destination = 144;
    organ.vibrato_speed = 2;
    organ.vibrato_depth = 6;
    organ.vibrato_step = 2;
    organ.vibrato_duration = 0x7FFF;
    organ.vibrato_direction = 3;
    instrument_spec engine;
    engine.rpm_divisor = 8;
    engine.base_pitch = 60;
    engine.modulator = {15, 0, 0, 15, 30, 0, 2, 0, 1, 0, 0, 0};
    engine.carrier = {15, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 0};
    engine.context_mask = 1u << 9; // the engine keeps the ninth voice
    instrument_spec piano;
    piano.context_mask = 0x1FE;
    organ.context_mask = 0x1FE;
    std::vector<resource_entry_spec> instruments = {
        {"PIAN", build_instrument(piano)}, {"ORGN", build_instrument(organ)}, {"ENGI", build_instrument(engine)}};
    uint8_t* voice = chunk("voice", build_voice_file(instruments));
    uint8_t* song = chunk("song", busy_song());
    uint8_t* effects = chunk("effects", build_sound_file({}));
    load_audio_finalize(init_audio_resources(song, voice, "titl"));
    audio_add_driver_timer();
    const int16_t handle = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, voice, effects);
    audio_start_engine(handle);

    SDL_AudioSpec src{}, dst{};
    SDL_GetAudioStreamFormat(adlib_stream, &src, &dst);
    const int tick_bytes = dst.freq / 100 * SDL_AUDIO_FRAMESIZE(dst);
    std::vector<uint8_t> played(static_cast<size_t>(tick_bytes > 0 ? tick_bytes : 0));
    uint32_t record = 0;
    for (auto _ : st) {
        for (int tick = 0; tick < 100; ++tick) {
            if (tick % 5 == 0) {
                // One car-state record per simulation tick (20 per second).
                const uint16_t rpm = static_cast<uint16_t>(1500 + (record * 97) % 5000);
                const int16_t d = static_cast<int16_t>(200 + (record * 31) % 3000);
                audio_update_engine_spatial(handle, rpm, static_cast<int16_t>(d + 20), 0, 0, d, 0, 0, 5);
                ++record;
            }
            clock_virtual_advance_ms(10);
            sdl3_timer_pump();
            SDL_GetAudioStreamData(adlib_stream, played.data(), tick_bytes);
        }
    }
    st.counters["x_realtime"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    audio_remove_driver_timer();
    dos_audio_shutdown();
    audio_reset();
    clock_use_platform();
}

} // namespace

BENCHMARK(BM_RaceSecondOfSound)->Unit(benchmark::kMicrosecond);
