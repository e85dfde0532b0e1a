// SPDX-License-Identifier: GPL-2.0-or-later
// The game's start-up with the intro skipped, from the process entry to the
// main menu on the screen: each run is a child process on the platform clock
// with SDL's dummy drivers (no window to open), in a copy of the sample data.
// Reported: the wall time of a run and the child's peak resident memory.
// Goal: under 0.5 s and 64 MiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform_hooks.h"
#include "shell/game_entry.h"
#include "shell/main_menu.h"

namespace {

namespace fs = std::filesystem;

int report_fd = -1;

// Once the main menu counts idle ticks it is on the screen: report the peak
// memory and leave.
void menu_reached()
{
    if (menu_idle_counter <= 0) return;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peak_kib = usage.ru_maxrss;
    if (write(report_fd, &peak_kib, sizeof peak_kib) != static_cast<ssize_t>(sizeof peak_kib)) _exit(2);
    _exit(0);
}

std::string data_copy()
{
    static std::string dir;
    if (!dir.empty()) return dir;
    std::string tmpl = (fs::temp_directory_path() / "moltavex-startup-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
    for (const auto& entry : fs::directory_iterator(MOLTAVEX_SAMPLE_DATA_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && ext != ".png" && ext != ".txt")
            fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
    }
    return dir;
}

void BM_StartupToMainMenu(benchmark::State& s)
{
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    setenv("MOLTAVEX_VSYNC", "0", 1);
    const std::string dir = data_copy();
    long peak_kib = 0;
    for (auto _ : s) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            report_fd = fds[1];
            platform_hooks.input_script_step = menu_reached;
            std::string a0 = "moltavex", a1 = "--data-dir", a2 = dir, a3 = "--nointro";
            char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
            moltavex_sdl_main(4, argv);
            _exit(3);
        }
        close(fds[1]);
        long reported = 0;
        const bool got = read(fds[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported);
        int status = 0;
        waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            s.SkipWithError("the game did not reach its main menu");
            break;
        }
        if (reported > peak_kib) peak_kib = reported;
        s.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    s.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
BENCHMARK(BM_StartupToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
