// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for the sound layer: the fixture, chunks, the recorder, the timer
// steps, the playback device on the virtual clock and the measures of what it
// played.
#include "kit/audio/audio_kit.h"

#include <SDL3/SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "audio/audio_hooks.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sequencer.h"
#include "kit/fresh_program.h"
#include "platform/clock.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "runtime/mmgr.h"

// Each entry is stamped with the timer's realtime counter at the moment of the write, so a test
// can tell which tick wrote what. Only kit_record_registers empties it.
std::vector<kit_register_write> kit_register_log;

namespace {

// The signature matches the register_written hook. The third argument is ignored.
void record(uint8_t reg, uint8_t value, int)
{
    kit_register_log.push_back({dos_timer.realtime_counter, reg, value});
}

// Set by kit_device_start from the stream's output frequency. kit_device_stop leaves it alone, so
// kit_capture_rate still reports it after a stop; before any start it is 0.
int capture_rate;

// Takes up to `frames` frames of the stream's output side, as mono floats;
// returns the frames taken.
uint64_t take(SDL_AudioStream* stream, uint64_t frames, std::vector<float>& out)
{
    SDL_AudioSpec src{}, dst{};
    // Only the output side (dst) matters, because the samples are read from the stream's output.
    if (stream == nullptr || !SDL_GetAudioStreamFormat(stream, &src, &dst)) return 0;
    const int frame = SDL_AUDIO_FRAMESIZE(dst);
    uint8_t buffer[16384];
    uint64_t taken = 0;
    while (taken < frames) {
        // Clamps each read to what the buffer holds: 16384 bytes at 4-byte mono F32 frames is 4096
        // frames per call.
        const uint64_t want = std::min<uint64_t>(frames - taken, sizeof buffer / static_cast<size_t>(frame));
        const int got = SDL_GetAudioStreamData(stream, buffer, static_cast<int>(want) * frame);
        // An empty stream or an error ends the loop early, and the caller sees the shortfall in
        // the returned count.
        if (got <= 0) break;
        // A trailing partial frame is skipped. For a multi-channel format only the first channel
        // of each frame is read.
        for (int at = 0; at + frame <= got; at += frame) {
            if (dst.format == SDL_AUDIO_F32) {
                float v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(v);
            } else if (dst.format == SDL_AUDIO_S16) {
                int16_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                out.push_back(static_cast<float>(v) / 32768.0f);
            } else if (dst.format == SDL_AUDIO_S32) {
                int32_t v;
                std::memcpy(&v, buffer + at, sizeof v);
                out.push_back(static_cast<float>(v) / 2147483648.0f);
            } else {
                // Any other format still gives one sample per frame, so output stays in step with
                // the frames taken.
                out.push_back(0.0f);
            }
        }
        taken += static_cast<uint64_t>(got / frame);
    }
    return taken;
}

constexpr uint64_t NS_PER_SECOND = 1000000000;
constexpr uint64_t NS_PER_MS = 1000000;

// periods_taken counts the periods consumed since the start, short_frames totals the zeros padded
// in, and output holds every taken sample including that padding.
struct virtual_device {
    bool running;
    SDL_AudioStream* stream;
    uint64_t start_ns;
    uint32_t period_frames;
    kit_device_pace pace;
    uint64_t periods_taken;
    uint64_t short_frames;
    std::vector<float> output;
    void (*audio_update)(); // the update it runs in front of
};
// The one device. A value-initialised instance is not running.
virtual_device device;

// Installed in place of platform_hooks.audio_update, it takes the due periods before the saved
// update runs, so they read the queue as the previous pump left it.
void device_update()
{
    kit_device_catch_up();
    device.audio_update();
}

} // namespace

void kit_device_start(uint32_t period_frames, kit_device_pace pace)
{
    // Stopping first restores the hook. Without it, a second start would save device_update as the
    // update it runs in front of, and that would call itself.
    kit_device_stop();
    SDL_AudioSpec src{}, dst{};
    if (adlib_stream == nullptr || !SDL_GetAudioStreamFormat(adlib_stream, &src, &dst)) return;
    capture_rate = dst.freq;
    // Period 0 asks SDL for the device's frame count. If SDL reports none, or the call fails and
    // frames stays 0, it uses 1024.
    if (period_frames == 0) {
        SDL_AudioSpec spec{};
        int frames = 0;
        SDL_GetAudioDeviceFormat(SDL_GetAudioStreamDevice(adlib_stream), &spec, &frames);
        period_frames = frames > 0 ? static_cast<uint32_t>(frames) : 1024;
    }
    // Pausing SDL's own device keeps its thread from draining the stream alongside the kit's
    // takes.
    SDL_PauseAudioStreamDevice(adlib_stream);
    device = virtual_device{true, adlib_stream, clock_nanoseconds(), period_frames, pace, 0, 0, {},
                            platform_hooks.audio_update};
    platform_hooks.audio_update = device_update;
}

void kit_device_catch_up()
{
    // If the driver's stream has been replaced since the start, the device takes nothing more.
    if (!device.running || device.stream != adlib_stream) return;
    const uint64_t now = clock_nanoseconds();
    if (now < device.start_ns) return;
    const uint64_t elapsed = now - device.start_ns;
    const uint64_t frames = device.period_frames;
    const uint64_t rate = static_cast<uint64_t>(capture_rate);
    if (rate == 0) return;
    // The first period falls due at the start itself, hence the +1. Example at 44100 Hz with
    // 441-frame periods after 25 ms: 25e6·44100 / (441·1e9) = 2.5, truncated to 2, plus 1 gives 3
    // periods, due at 0, 10 and 20 ms.
    uint64_t due = elapsed * rate / (frames * NS_PER_SECOND) + 1;
    if (device.pace == kit_device_pace::whole_milliseconds) {
        // 1024 frames at 44100 Hz gives 1024000/44100 = 23 ms. After 100 ms, 100/23 = 4, plus 1
        // gives 5 periods. A period under 1 ms is paced at one per ms.
        const uint64_t period_ms = frames * 1000 / rate;
        due = period_ms == 0 ? elapsed / NS_PER_MS + 1 : elapsed / (period_ms * NS_PER_MS) + 1;
    }
    // Each due period takes a whole period. Any frames the stream could not supply are counted and
    // padded with zeros, so output keeps real time.
    for (; device.periods_taken < due; ++device.periods_taken) {
        const uint64_t got = take(device.stream, device.period_frames, device.output);
        device.short_frames += device.period_frames - got;
        device.output.resize(device.output.size() + (device.period_frames - got), 0.0f);
    }
}

void kit_device_stop()
{
    // The hook is restored only while it is still device_update, so a hook installed by someone
    // else since the start is left in place.
    if (device.running && platform_hooks.audio_update == device_update)
        platform_hooks.audio_update = device.audio_update;
    // The reset discards output and the counters, so read them before stopping.
    device = virtual_device{};
}

bool kit_device_running() { return device.running; }
const std::vector<float>& kit_device_output() { return device.output; }
uint64_t kit_device_short_frames() { return device.short_frames; }
uint32_t kit_device_period_frames() { return device.period_frames; }

// The loop runs one step past the end so that a trailing run of zeros is closed too. Example at
// rate 1000 with min_ms 5: runs of 7 and 3 zeros give one stretch, longest 7 ms. The run > 0 test
// keeps min_ms 0 from counting empty runs.
kit_silence kit_silent_stretches(const std::vector<float>& samples, int rate, double min_ms)
{
    kit_silence found{0, 0.0};
    const double min_frames = min_ms * rate / 1000.0;
    size_t run = 0;
    for (size_t i = 0; i <= samples.size(); ++i) {
        if (i < samples.size() && samples[i] == 0.0f) {
            ++run;
            continue;
        }
        if (run > 0 && static_cast<double>(run) >= min_frames) {
            ++found.stretches;
            found.longest_ms = std::max(found.longest_ms, run * 1000.0 / rate);
        }
        run = 0;
    }
    return found;
}

void kit_record_registers()
{
    kit_register_log.clear();
    // Every write that reaches the hook from now on is appended to the cleared log.
    audio_hooks.register_written = record;
}

uint8_t* kit_chunk(const char* name, const sound_bytes& bytes)
{
    // The size is narrowed to int32_t for the arena's allocator.
    uint8_t* chunk = mmgr_alloc_resbytes(name, static_cast<int32_t>(bytes.size()));
    std::memcpy(chunk, bytes.data(), bytes.size());
    return chunk;
}

void kit_run_ticks(uint32_t ticks)
{
    // Advances whole ticks of 10 ms, then pumps once. For n > 1 that single pump faces all n
    // ticks, which is why kit_capture_ticks calls it one tick at a time.
    clock_virtual_advance_ms(10ull * ticks);
    sdl3_timer_pump();
}

std::vector<float> kit_capture_ticks(uint32_t ticks)
{
    if (!kit_device_running() && adlib_stream != nullptr) {
        SDL_AudioSpec src{}, dst{};
        // Starts the device with a period of one tick: dst.freq/100 frames, e.g. 441 at 44100 Hz.
        // A device that is already running keeps its own period.
        if (SDL_GetAudioStreamFormat(adlib_stream, &src, &dst)) kit_device_start(static_cast<uint32_t>(dst.freq) / 100);
    }
    // Only the samples appended during this call are returned. Without a stream the output stays
    // empty, and so does the result.
    const size_t from = device.output.size();
    for (uint32_t i = 0; i < ticks; ++i) kit_run_ticks(1);
    return std::vector<float>(device.output.begin() + static_cast<std::ptrdiff_t>(from), device.output.end());
}

int kit_capture_rate() { return capture_rate; }

double kit_zero_crossing_frequency(const std::vector<float>& samples, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Linear interpolation between the two samples: with -0.5 at i-1 = 4 and 0.5 at i = 5,
            // t = 4 + (-0.5)/(-1.0) = 4.5.
            const double t = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // Uses whole cycles between the first and last crossing. Crossings at 10, 30 and 50 at rate
    // 8000 give 2·8000/40 = 400 Hz. Fewer than two crossings give 0.
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

double kit_goertzel(const std::vector<float>& samples, int rate, double f)
{
    // w is the filter's phase step per sample at frequency f.
    const double w = 2.0 * M_PI * f / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // fabs absorbs a slightly negative power from rounding. Dividing by the length makes a sine of
    // amplitude A at f over whole cycles come out near A/2. Empty input returns 0 rather than
    // dividing by zero.
    return samples.empty() ? 0 : std::sqrt(std::fabs(power)) / samples.size();
}

float kit_peak(const std::vector<float>& samples)
{
    float peak = 0;
    // The largest absolute sample; 0 for empty input.
    for (float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

std::string kit_trace_start()
{
    std::string path = ::testing::TempDir() + "moltavex-trace-XXXXXX";
    // mkstemp fills in the XXXXXX and creates the file. Only the path is needed, so the descriptor
    // is closed. On failure the path is empty and the variable is not set.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    setenv("MOLTAVEX_AUDIO_TRACE", path.c_str(), 1);
    return path;
}

kit_trace kit_trace_read(const std::string& path)
{
    kit_trace trace{0, 0, false, 0};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long frames = 0;
        char kind = 0;
        // Each line is "<frames> <kind>"; a line where either field fails to parse is skipped. If
        // several E lines are present, the last one's frame count wins. A missing file yields all
        // zeros.
        if (std::sscanf(line.c_str(), "%llu %c", &frames, &kind) != 2) continue;
        if (kind == 'W') ++trace.writes;
        if (kind == 'C') ++trace.cleared;
        if (kind == 'E') {
            trace.ended = true;
            trace.end_frames = frames;
        }
    }
    return trace;
}

void kit_trace_stop(const std::string& path)
{
    unsetenv("MOLTAVEX_AUDIO_TRACE");
    // The empty path from a failed start removes nothing.
    if (!path.empty()) std::remove(path.c_str());
}

instrument_spec kit_sine_instrument() { return instrument_spec{}; }

sound_bytes kit_voice_file(const std::vector<std::pair<std::string, instrument_spec>>& instruments)
{
    std::vector<resource_entry_spec> entries;
    // The instruments are built in the given order.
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
    // The recorder's hook is assigned after audio_install_hooks, so it is the one in place when a
    // test begins.
    kit_record_registers();
}

void AudioTest::TearDown()
{
    // Stops the device first so the platform hook is back before the driver shuts down. The clock
    // goes back to the platform's last.
    kit_device_stop();
    dos_audio_shutdown();
    audio_reset();
    dos_timer_shutdown();
    clock_use_platform();
}

void AudioTest::start_driver()
{
    // On failure the assertion returns from start_driver before the pause.
    ASSERT_EQ(audio_load_dos_driver(), 0);
    if (adlib_stream != nullptr) SDL_PauseAudioStreamDevice(adlib_stream);
}

void kit_start_engine_and_song(uint8_t* voice)
{
    instrument_spec engine;
    engine.rpm_divisor = 4;
    engine.base_pitch = 200;
    engine.modulator = {15, 0, 0, 15, 63, 0, 2, 0, 1, 0, 0, 0};
    engine.carrier = {15, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 0};
    uint8_t* engine_voice = kit_chunk("engvoice", kit_voice_file({{"ENGI", engine}}));
    uint8_t* no_effects = kit_chunk("engfx", build_sound_file({}));
    // The driver timer is added before the engine is initialised.
    audio_add_driver_timer();
    const int16_t handle =
        audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, engine_voice, no_effects);
    audio_start_engine(handle);
    audio_update_engine_spatial(handle, 2500, 100, 0, 0, 100, 0, 0, 5);

    sound_spec spec;
    spec.instruments = {"PIAN"};
    sound_bytes melody, drone;
    track_byte_command(melody, 0, SEQ_INSTRUMENT, 0);
    // Four notes of 25 each fill 100, and the drone's single note is also 100. Both tracks restart
    // at 100, so each loop's notes join the next with no gap. "engfx" is an empty sound file,
    // which gives the engine no effects.
    for (uint8_t note : {60, 64, 67, 64}) track_note(melody, 0, note, 25);
    track_command(melody, 100, SEQ_RESTART);
    track_byte_command(drone, 0, SEQ_INSTRUMENT, 0);
    track_note(drone, 0, 48, 100);
    track_command(drone, 100, SEQ_RESTART);
    spec.tracks = {"mel", "dro"};
    spec.chunks = {{"mel", melody}, {"dro", drone}};
    uint8_t* file = kit_chunk("song", build_sound_file({{"song", build_sound(spec)}}));
    load_audio_finalize(init_audio_resources(file, voice, "song"));
}
