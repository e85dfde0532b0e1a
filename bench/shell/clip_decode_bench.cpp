// SPDX-License-Identifier: GPL-2.0-or-later
// Clip decoding rate in frames per second: a clip of the sample data's size
// (128 x 160) and a larger one (640 x 480), made in process by libvpx's
// encoder, each decoded from its start to its end (demuxing, VP8 decoding and
// the conversion to ARGB), and the same through the playback clock.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "shell/opponent_animation.h"
#include "tests/kit/webm_kit.h"

namespace {

constexpr int FRAMES = 60;

// A moving two-tone picture: the edge walks across, the tones change.
webm_kit_bytes clip(int width, int height)
{
    std::vector<webm_kit_picture> pictures;
    for (int i = 0; i < FRAMES; ++i)
        pictures.push_back({static_cast<uint8_t>(40 + i * 2), static_cast<uint8_t>(220 - i), (i * width / FRAMES) & ~15});
    return webm_kit_file(webm_kit_clip(width, height, webm_kit_encode(width, height, pictures, 30), 33));
}

bool open(const webm_kit_bytes& file)
{
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(file.size()));
    std::memcpy(copy, file.data(), file.size());
    return animation_open_image(copy, static_cast<uint32_t>(file.size()), "bench.webm") != 0;
}

void decode_all(benchmark::State& state)
{
    const webm_kit_bytes file = clip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int64_t frames = 0;
    for (auto _ : state) {
        if (!open(file)) {
            state.SkipWithError("the clip does not open");
            break;
        }
        ++frames;
        while (!animation.end_of_stream && animation_decode_frame() != 0) ++frames;
    }
    opponent_animation_unload();
    state.SetItemsProcessed(frames);
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(decode_all)->Args({128, 160})->Args({640, 480})->Unit(benchmark::kMillisecond);

// Playback as the results screen drives it: the clock moves a frame's time
// per call (one decoded frame each), looping at the end.
void play(benchmark::State& state)
{
    const webm_kit_bytes file = clip(128, 160);
    clock_use_virtual(0);
    open(file);
    uint64_t now = 0;
    for (auto _ : state) {
        now += 33'000'000;
        benchmark::DoNotOptimize(animation_advance(now));
    }
    opponent_animation_unload();
    clock_use_platform();
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(play)->Unit(benchmark::kMicrosecond);

} // namespace
