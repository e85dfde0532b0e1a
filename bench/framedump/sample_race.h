// SPDX-License-Identifier: GPL-2.0-or-later
// The sample race of the frame benchmarks: the build's sample data (its files
// and the folders of the true-colour art) linked into a temporary working
// directory that goes at exit, and the frame-dump tool's start-up and race
// set-up of a replay with the chosen camera and car, once per program.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "shell/shell_install.h"
#include "tools/framedump/quorvane.h"

// The race of `replay` (chase camera, the player's car) with `option` after
// the arguments when not null; a failed set-up ends the program.
inline void bench_set_up_sample_race(const char* program_name, const char* replay, const char* option)
{
    namespace fs = std::filesystem;
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "moltavex-frame-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    for (const auto& e : fs::directory_iterator(MOLTAVEX_SAMPLE_DATA_DIR))
        if (e.is_regular_file() || e.is_directory()) fs::create_symlink(e.path(), fs::path(tmpl) / e.path().filename());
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
    static std::string program = "quorvane", name = replay, camera = "2", target = "0", extra = option ? option : "";
    static char* argv[] = {program.data(), name.data(), camera.data(), target.data(), extra.data(), nullptr};
    const int argc = option ? 5 : 4;
    quorvane_arguments args{};
    if (quorvane_parse_arguments(4, argv, &args) != 0) std::abort();
    quorvane_start_up(argc, argv);
    if (quorvane_load_replay(args) != 0 || quorvane_set_up_race(args) != 0) {
        std::fprintf(stderr, "%s: cannot set up the sample race %s\n", program_name, replay);
        std::abort();
    }
}
