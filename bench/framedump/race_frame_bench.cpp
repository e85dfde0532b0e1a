// Speed of whole classic race pictures: update_frame plus frame_present into
// the memory image, one picture per simulated tick of the sample replay
// "opp20" (both cars racing), the simulation tick itself not timed. The goal
// is at least 5000 pictures a second on one core. Also the same pictures
// presented whole instead of by dirty rectangles, and the frame-dump tool's
// whole loop (tick, picture, hash).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "shell/shell_install.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"
#include "tools/framedump/qvd_output.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* REPLAY = "opp20";

// The sample data linked into a temporary working directory, the start-up
// done and the race set up, once per program.
void set_up_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "moltavex-frame-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    for (const auto& e : fs::directory_iterator(MOLTAVEX_SAMPLE_DATA_DIR))
        if (e.is_regular_file()) fs::create_symlink(e.path(), fs::path(tmpl) / e.path().filename());
    fs::current_path(tmpl);
    std::atexit([] {
        const fs::path dir = fs::current_path();
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir, ec);
    });
    sdl3_batch_mode = 1;
    shell_install_hooks();
    full_data_initialize();
    static std::string program = "quorvane", name = REPLAY, camera = "2", target = "0";
    static char* argv[] = {program.data(), name.data(), camera.data(), target.data(), nullptr};
    quorvane_arguments args{};
    if (quorvane_parse_arguments(4, argv, &args) != 0) std::abort();
    quorvane_start_up(4, argv);
    if (quorvane_load_replay(args) != 0 || quorvane_set_up_race(args) != 0) {
        std::fprintf(stderr, "race_frame_bench: cannot set up the sample race %s\n", REPLAY);
        std::abort();
    }
}

// The next tick of the race, back to its start after the last one.
void next_tick()
{
    if (state.frame >= gameconfig.replay_length) restore_gamestate(0);
    quorvane_simulate_tick();
}

void pictures(benchmark::State& st, uint16_t dirty_rectangles)
{
    set_up_once();
    slow_video_mgmt_copy = dirty_rectangles;
    for (auto _ : st) {
        quorvane_render_picture();
        st.PauseTiming();
        next_tick();
        st.ResumeTiming();
    }
    st.counters["pictures_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_RaceFrameDirtyRectangles(benchmark::State& st) { pictures(st, 1); }
void BM_RaceFrameWholeCopy(benchmark::State& st) { pictures(st, 0); }

// The frame-dump tool's loop: one tick, one picture and its hash.
void BM_FrameDumpTick(benchmark::State& st)
{
    set_up_once();
    slow_video_mgmt_copy = 1;
    const uint8_t* video = memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u;
    uint32_t sum = 0;
    for (auto _ : st) {
        next_tick();
        quorvane_render_picture();
        sum += quorvane_murmur3(video, QUORVANE_PICTURE_BYTES);
    }
    benchmark::DoNotOptimize(sum);
    st.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_RaceFrameDirtyRectangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrameWholeCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDumpTick)->Unit(benchmark::kMicrosecond);
