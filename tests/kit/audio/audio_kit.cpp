// Test kit for the sound layer: the fixture, chunks, the recorder, the timer
// steps and the capture and measurement of the output stream.
#include "kit/audio/audio_kit.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <cstring>

#include "audio/audio_hooks.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "kit/fresh_program.h"
#include "platform/clock.h"
#include "platform/timer_interrupt.h"
#include "runtime/mmgr.h"

std::vector<kit_register_write> kit_register_log;

namespace {

void record(uint8_t reg, uint8_t value, int)
{
    kit_register_log.push_back({dos_timer.realtime_counter, reg, value});
}

int capture_rate;

// Appends what the stream has produced, as mono floats.
void drain(SDL_AudioStream* stream, std::vector<float>& out)
{
    SDL_AudioSpec src{}, dst{};
    if (!SDL_GetAudioStreamFormat(stream, &src, &dst)) return;
    capture_rate = dst.freq;
    const int frame = SDL_AUDIO_FRAMESIZE(dst);
    uint8_t buffer[16384];
    for (;;) {
        const int got = SDL_GetAudioStreamData(stream, buffer, static_cast<int>(sizeof buffer) / frame * frame);
        if (got <= 0) return;
        for (int at = 0; at + frame <= got; at += frame) {
            if (dst.format == SDL_AUDIO_F32) {
                float v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(v);
            } else if (dst.format == SDL_AUDIO_S16) {
                int16_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(static_cast<float>(v) / 32768.0f);
            } else if (dst.format == SDL_AUDIO_S32) {
                int32_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(static_cast<float>(v) / 2147483648.0f);
            }
        }
    }
}

} // namespace

void kit_record_registers()
{
    kit_register_log.clear();
    audio_hooks.register_written = record;
}

uint8_t* kit_chunk(const char* name, const sound_bytes& bytes)
{
    uint8_t* chunk = mmgr_alloc_resbytes(name, static_cast<int32_t>(bytes.size()));
    std::memcpy(chunk, bytes.data(), bytes.size());
    return chunk;
}

void kit_run_ticks(uint32_t ticks)
{
    clock_virtual_advance_ms(10ull * ticks);
    sdl3_timer_pump();
}

std::vector<float> kit_capture_ticks(uint32_t ticks)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < ticks; ++i) {
        kit_run_ticks(1);
        if (adlib_stream != nullptr) drain(adlib_stream, out);
    }
    return out;
}

int kit_capture_rate() { return capture_rate; }

double kit_zero_crossing_frequency(const std::vector<float>& samples, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double t = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

double kit_goertzel(const std::vector<float>& samples, int rate, double f)
{
    const double w = 2.0 * M_PI * f / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return samples.empty() ? 0 : std::sqrt(std::fabs(power)) / samples.size();
}

float kit_peak(const std::vector<float>& samples)
{
    float peak = 0;
    for (float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

instrument_spec kit_sine_instrument() { return instrument_spec{}; }

sound_bytes kit_voice_file(const std::vector<std::pair<std::string, instrument_spec>>& instruments)
{
    std::vector<resource_entry_spec> entries;
    for (const auto& [name, spec] : instruments) entries.push_back({name, build_instrument(spec)});
    return build_voice_file(entries);
}

void AudioTest::SetUp()
{
    kit_fresh_program();
    audio_reset();
    mmgr_init_conventional_arena();
    clock_use_virtual(0);
    dos_timer_setup_interrupt();
    audio_install_hooks();
    kit_record_registers();
}

void AudioTest::TearDown()
{
    dos_audio_shutdown();
    audio_reset();
    dos_timer_shutdown();
    clock_use_platform();
}

void AudioTest::start_driver()
{
    ASSERT_EQ(audio_load_dos_driver(), 0);
    if (adlib_stream != nullptr) SDL_PauseAudioStreamDevice(adlib_stream);
}
