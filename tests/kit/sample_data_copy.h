// SPDX-License-Identifier: GPL-2.0-or-later
// Copying the build's sample data into a test's working directory (header
// only): every data file the keep rule accepts, without the PNG previews and
// the generator's report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The ticks of the sample replay "lap20".
constexpr uint16_t KIT_LAP20_TICKS = 1667;

// false when the sample data directory is missing.
inline bool kit_copy_sample_data(const std::string& from, const std::string& to,
                                 const std::function<bool(const std::string& name)>& keep)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(from)) return false;
    for (const auto& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        const std::string name = entry.path().filename().string();
        if (ext == ".png" || ext == ".txt" || !keep(name)) continue;
        fs::copy_file(entry.path(), fs::path(to) / name);
    }
    return true;
}

// The rule of most shell tests: everything but the replays.
inline bool kit_sample_file_not_replay(const std::string& name)
{
    return std::filesystem::path(name).extension() != ".rpl";
}
