// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the replay-dump tool's front end (header only): its entry run in
// this process with a command line, for death tests, whose child it ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/replaydump/zembrit.h"

// Runs the front end with the given arguments (argv[0] included).
[[noreturn]] inline void kit_run_zembrit(std::vector<std::string> words)
{
    static std::vector<std::string> storage;
    static std::vector<char*> argv;
    storage = std::move(words);
    argv.clear();
    for (auto& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    zembrit_sdl_main(static_cast<int>(storage.size()), argv.data());
}
