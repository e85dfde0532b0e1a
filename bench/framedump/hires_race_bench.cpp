// Speed of whole high-resolution race pictures at the Full preset (1280 x
// 800, the whole track): update_frame and frame_present of the sample race
// "opp20" (both cars racing) set up as the frame-dump tool sets it up with
// "--zv:full", at several moments of the race, with MOLTAVEX_RENDER_WORKERS
// unset (all bands on the calling thread) and set to 1, 2 and 4. The goal is
// at most 4 ms a picture with 4 workers; the adaptive detail controller only
// asks for 15.7 ms. Also the 3D scene alone (the render pass) of the same
// pictures.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "hires/shape3d_hires.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "render/polyinfo_queue.h"
#include "render/raster_2d.h"
#include "render/race_frame.h"
#include "render/shape3d_render.h"
#include "shell/race_state.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* REPLAY = "opp20";
// Ticks of the race whose pictures are drawn: the start, a straight with
// both cars, the far part of the track.
constexpr uint16_t MOMENTS[] = {80, 200, 400};

void set_up_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "moltavex-hires-bench-XXXXXX").string();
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
    static std::string program = "quorvane", name = REPLAY, camera = "2", target = "0", option = "--zv:full";
    static char* argv[] = {program.data(), name.data(), camera.data(), target.data(), option.data(), nullptr};
    quorvane_arguments args{};
    if (quorvane_parse_arguments(4, argv, &args) != 0) std::abort();
    quorvane_start_up(5, argv);
    if (quorvane_load_replay(args) != 0 || quorvane_set_up_race(args) != 0 || hires_enabled() == 0) {
        std::fprintf(stderr, "hires_race_bench: cannot set up the sample race %s\n", REPLAY);
        std::abort();
    }
}

// The pool with this many workers (0: the variable unset), the race at the tick.
void prepare(int workers, uint16_t tick)
{
    set_up_once();
    SDL_Environment* env = SDL_GetEnvironment();
    if (workers == 0) SDL_UnsetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS");
    else SDL_SetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS", std::to_string(workers).c_str(), true);
    render_workers_shutdown();
    render_workers_count();
    if (state.frame > tick) restore_gamestate(0);
    while (state.frame < tick) quorvane_simulate_tick();
    quorvane_render_picture();
}

void BM_HiresRacePicture(benchmark::State& st)
{
    const int workers = static_cast<int>(st.range(0));
    prepare(workers, MOMENTS[st.range(1)]);
    for (auto _ : st) quorvane_render_picture();
    st.counters["workers"] = render_workers_count();
    st.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

// Only the 3D scene of the picture: the render pass that turns the queued
// primitives into commands and draws them (the queue filled untimed).
void BM_HiresRaceScene(benchmark::State& st)
{
    const int workers = static_cast<int>(st.range(0));
    prepare(workers, MOMENTS[st.range(1)]);
    uint32_t primitives_drawn = 0;
    for (auto _ : st) {
        st.PauseTiming();
        sprite_select_render_window();
        update_frame_queue(0, &rect_windshield);
        sprite_set_target_clip_bounds(0, 320, rect_windshield.top, rect_windshield.bottom);
        primitives_drawn = primitive_count;
        st.ResumeTiming();
        shape3d_render_queued_primitives();
    }
    polyinfo_set_keenscan(0);
    st.counters["primitives"] = primitives_drawn;
}

void moments_and_workers(benchmark::internal::Benchmark* b)
{
    for (int64_t m = 0; m < static_cast<int64_t>(std::size(MOMENTS)); ++m)
        for (int64_t w : {0, 1, 2, 4}) b->Args({w, m});
    b->ArgNames({"workers", "moment"});
}

} // namespace

BENCHMARK(BM_HiresRacePicture)->Apply(moments_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HiresRaceScene)->Apply(moments_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
