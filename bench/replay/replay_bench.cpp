// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the game step and of zembrit's dump: ticks per second of the game
// step with both cars racing on DEFAULT (the sample replay "opp20"), and the
// whole 12000-tick dump of the sample replay "long" against writing the same
// number of bytes to a file in the same run (the goal: the dump within three
// times the plain write). The sample data is written once, at start-up, into
// a temporary directory that is also the working directory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_runtime.h"
#include "platform/platform_reset.h"
#include "runtime/runtime_reset.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/simulation_reset.h"
#include "tools/replaydump/zembrit.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t RACING_TICKS = 1500;  // both cars still race in "opp20"
constexpr size_t DUMP_BYTES = 2 + size_t{REPLAY_MAX_TICKS} * GAME_STATE_SIZE;

// The data files and the two replays, in a directory that lives as long as
// the program.
const std::string& sample_dir()
{
    static const std::string dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "moltavex-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        const piece_set set = build_piece_set();
        const compiled_catalogue catalogue = compile_catalogue(set);
        const std::vector<sample_track> tracks = sample_tracks(catalogue);
        const std::vector<sample_track> fixtures;
        const data_context context{set, catalogue, tracks, fixtures, ""};
        std::string error;
        bool ok = write_game_res(context, tmpl, &error) && write_car_files(context, tmpl, &error) &&
                  write_opponent_files(context, tmpl, &error);
        for (const replay_plan& plan : sample_replay_plans())
            if (ok && (plan.name == "opp20" || plan.name == "long"))
                ok = record_replay(plan, tracks, tmpl).error.empty();
        if (!ok) {
            std::fprintf(stderr, "replay_bench: cannot write the sample data: %s\n", error.c_str());
            std::abort();
        }
        fs::current_path(tmpl);
        std::atexit([] {
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
        });
        return tmpl;
    }();
    return dir;
}

void BM_GameStepBothCars(benchmark::State& st)
{
    sample_dir();
    int64_t ticks = 0;
    for (auto _ : st) {
        st.PauseTiming();
        replay_race_set_up("opp20", 20);
        st.ResumeTiming();
        for (uint32_t t = 0; t < RACING_TICKS; ++t) update_gamestate();
        benchmark::DoNotOptimize(state.frame);
        ticks += RACING_TICKS;
    }
    st.SetItemsProcessed(ticks);
    st.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameStepBothCars)->Unit(benchmark::kMillisecond);

// zembrit's main routine on the 12000-tick replay, from program start.
void BM_Dump12000Ticks(benchmark::State& st)
{
    sample_dir();
    for (auto _ : st) {
        st.PauseTiming();
        platform_reset();
        runtime_reset();
        simulation_reset();
        sdl3_batch_mode = 1;
        zembrit_install_hooks();
        std::string program = "zembrit", name = "long";
        char* argv[] = {program.data(), name.data(), nullptr};
        st.ResumeTiming();
        if (vrombomain(2, argv) != 0) st.SkipWithError("zembrit failed");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(DUMP_BYTES));
}
BENCHMARK(BM_Dump12000Ticks)->Unit(benchmark::kMillisecond);

// The same number of bytes written to a file in pieces of one image, through
// the C library as the file layer writes.
void BM_PlainWriteOfTheDumpSize(benchmark::State& st)
{
    sample_dir();
    std::vector<uint8_t> image(GAME_STATE_SIZE, 0x5A);
    for (auto _ : st) {
        std::FILE* f = std::fopen("plain.bin", "wb");
        if (f == nullptr) {
            st.SkipWithError("cannot create plain.bin");
            break;
        }
        size_t written = std::fwrite(image.data(), 1, 2, f);
        for (int t = 0; t < REPLAY_MAX_TICKS; ++t) written += std::fwrite(image.data(), 1, image.size(), f);
        if (std::fclose(f) != 0 || written != DUMP_BYTES) st.SkipWithError("short write");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(DUMP_BYTES));
}
BENCHMARK(BM_PlainWriteOfTheDumpSize)->Unit(benchmark::kMillisecond);

}  // namespace
