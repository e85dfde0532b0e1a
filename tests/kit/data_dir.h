// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: a data directory in a fresh temporary working directory, with the
// memory arena set up and small raw (".res") and packed (".pre") resource files
// made by the kit's builders, including "misc" with its "gver" entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/packer.h"
#include "kit/temp_dir.h"

constexpr const char* KIT_GAME_VERSION_TEXT = "Version 1.1 (Feb 12 1991)";

// A "misc" resource image: a couple of entries and "gver" holding the text.
std::vector<uint8_t> misc_resource_image(const std::string& version_text);

class DataDirTest : public TempDirTest {
protected:
    // The temporary directory, the arena, the game's hooks and batch mode
    // (fatal errors print and end without waiting for a key).
    void SetUp() override;
    // Closes the file layer's handles and listing before the directory goes.
    void TearDown() override;

    // "misc.res" (raw) or "misc.pre" (packed with the given passes).
    void write_misc_res(const std::string& version_text = KIT_GAME_VERSION_TEXT);
    void write_misc_pre(const std::string& version_text = KIT_GAME_VERSION_TEXT,
                        const std::vector<pack_method>& passes = {pack_method::run_length, pack_method::prefix_code});
    // A packed file of the data with the given passes (multi-pass head when more than one).
    void write_packed(const std::string& relative, const std::vector<uint8_t>& data, const std::vector<pack_method>& passes);
    // True when the directory holds exactly these files (relative paths).
    bool only_files(std::vector<std::string> expected) const;
    // Saves fail part way: the save's write call writes only `bytes` more
    // bytes in all, then comes up short. TearDown restores the real write.
    static void fail_writes_after(uint32_t bytes);
};
