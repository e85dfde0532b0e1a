// SPDX-License-Identifier: GPL-2.0-or-later
// The chip shared between the main thread and the device: a thread of the
// test takes periods from the real output stream as SDL's device thread
// does, while the main thread writes registers, renders its ticks, catches
// up, switches the music mute and stalls. Run by the ThreadSanitizer build.
#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_container.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sequencer.h"
#include "kit/audio/audio_kit.h"
#include "platform/clock.h"

namespace {

constexpr int THREADS_PERIOD_FRAMES = 1024;

// What the test's device thread took: every period after the first sound
// must come whole.
struct threads_device {
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> periods{0};
    std::vector<float> output;
    uint32_t short_periods = 0;
    int rate = 0;
};

void threads_device_run(threads_device* device)
{
    SDL_AudioSpec src{}, dst{};
    if (!SDL_GetAudioStreamFormat(adlib_stream, &src, &dst)) return;
    const int frame = SDL_AUDIO_FRAMESIZE(dst);
    device->rate = dst.freq;
    std::vector<uint8_t> buffer(static_cast<size_t>(THREADS_PERIOD_FRAMES * frame));
    bool sounding = false;
    while (!device->stop.load()) {
        const int got = SDL_GetAudioStreamData(adlib_stream, buffer.data(), static_cast<int>(buffer.size()));
        device->periods.fetch_add(1);
        if (got <= 0 && !sounding) continue;
        sounding = true;
        if (got < static_cast<int>(buffer.size())) ++device->short_periods;
        for (int at = 0; at + frame <= got; at += frame) {
            float v = 0;
            if (dst.format == SDL_AUDIO_F32) {
                std::memcpy(&v, buffer.data() + at, sizeof v);
            } else if (dst.format == SDL_AUDIO_S16) {
                int16_t s;
                std::memcpy(&s, buffer.data() + at, sizeof s);
                v = static_cast<float>(s) / 32768.0f;
            }
            device->output.push_back(v);
        }
    }
}

class AudioThreads : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver(); // SDL's own device paused: the test's thread is the device
        ASSERT_NE(adlib_stream, nullptr) << "SDL's dummy audio driver";
    }

    void start_engine_and_song()
    {
        kit_start_engine_and_song(kit_chunk("voice", kit_voice_file({{"PIAN", kit_sine_instrument()}})));
    }
};

// The main thread runs 20 s of ticks in steps and catch-ups, switches the
// music mute, and every 2 s stalls until the device has taken ten periods
// (232 ms, beyond the lead). The device thread finds the queue dry then and
// plays the chip on: every period it takes after the first sound is whole,
// and no 5 ms of it are silent.
TEST_F(AudioThreads, TheDeviceThreadPlaysOnWhileTheMainThreadWritesAndStalls)
{
    start_engine_and_song();
    threads_device device;
    std::thread thread(threads_device_run, &device);
    bool muted = false;
    for (int tick = 0; tick < 2000;) {
        const uint32_t step = tick % 300 == 150 ? 25 : 1; // a catch-up now and then
        kit_run_ticks(step);
        tick += static_cast<int>(step);
        if (tick % 200 == 0) {
            const uint32_t until = device.periods.load() + 10;
            while (device.periods.load() < until) std::this_thread::yield();
        }
        if (tick % 70 == 0) {
            muted = !muted;
            sdl3_audio_set_music_muted(muted ? 1 : 0);
        }
    }
    device.stop.store(true);
    thread.join();

    EXPECT_GT(audio_output_device_rendered_frames(), 0u) << "the device thread played the chip on";
    EXPECT_EQ(device.short_periods, 0u) << "periods the stream could not fill";
    ASSERT_GT(device.output.size(), static_cast<size_t>(THREADS_PERIOD_FRAMES) * 20);
    const kit_silence silence = kit_silent_stretches(device.output, device.rate, 5.0);
    EXPECT_EQ(silence.stretches, 0) << "the longest " << silence.longest_ms << " ms";
    EXPECT_GT(kit_peak(device.output), 0.05f);
    audio_remove_driver_timer();
}

// The device thread counts what it renders in the register-write trace while
// the main thread writes registers (a trace line each) and renders its ticks:
// the trace's clock and file are shared under the stream's lock. The main
// thread waits for a period after every two ticks, so the queue stays under
// its limit, and now and then for ten, so the device thread renders; at the
// end the trace's clock stands at what the device took plus what is still
// queued.
class AudioThreadsTrace : public AudioThreads {
protected:
    void SetUp() override
    {
        path = kit_trace_start();
        ASSERT_FALSE(path.empty());
        AudioThreads::SetUp();
    }
    void TearDown() override
    {
        AudioThreads::TearDown();
        kit_trace_stop(path);
    }
    std::string path;
};

TEST_F(AudioThreadsTrace, TheDeviceThreadCountsItsSamplesInTheTrace)
{
    start_engine_and_song();
    threads_device device;
    std::thread thread(threads_device_run, &device);
    for (int tick = 0; tick < 600; ++tick) {
        kit_run_ticks(1);
        // A stall of ten periods now and then (beyond the lead: the device
        // thread renders), else a period after every two ticks.
        const uint32_t periods = tick % 100 == 50 ? 10 : tick % 2;
        const uint32_t until = device.periods.load() + periods;
        while (device.periods.load() < until) std::this_thread::yield();
    }
    device.stop.store(true);
    thread.join();
    const uint64_t queued = static_cast<uint64_t>(SDL_GetAudioStreamQueued(adlib_stream)) / 2;
    EXPECT_GT(audio_output_device_rendered_frames(), 0u) << "the device thread rendered";
    audio_remove_driver_timer();
    dos_audio_shutdown();

    const kit_trace trace = kit_trace_read(path);
    ASSERT_TRUE(trace.ended);
    EXPECT_GT(trace.writes, 258 + 100) << "the start-up's writes and the sound's";
    ASSERT_EQ(trace.cleared, 0) << "nothing dropped";
    EXPECT_EQ(trace.end_frames, device.output.size() + queued);
}

} // namespace
