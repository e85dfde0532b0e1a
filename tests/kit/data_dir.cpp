// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the data directory fixture.
#include "kit/data_dir.h"

#include <algorithm>
#include <filesystem>

#include "runtime/file_load.h"

#include "tools/datakit/resource_builder.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"

std::vector<uint8_t> misc_resource_image(const std::string& version_text)
{
    // A 40-byte filler entry follows the name and "gver".
    return build_resource_file({
        {"enam", text_entry("Tarvendal Vrombo")},
        {"gver", text_entry(version_text)},
        {"pad", std::vector<uint8_t>(40, 0x20)},
    });
}

void DataDirTest::SetUp()
{
    TempDirTest::SetUp();
    runtime_hooks_reset();
    // The base class makes the temporary directory first. Then the hooks are reset, batch mode is
    // set, and the arena is rebuilt after an mmgr_reset.
    sdl3_batch_mode = 1;
    mmgr_reset();
    mmgr_init_conventional_arena();
}

namespace {
// Shared by write_that_fails, so only one failing budget exists at a time.
uint32_t bytes_before_failure;
uint16_t write_that_fails(dos_file_handle handle, const void* data, uint16_t length)
{
    // Example with a budget of 100 and writes of 64 and 64: the first passes (36 left), and the
    // second writes 36 and returns 36, short of its length.
    if (length <= bytes_before_failure) {
        bytes_before_failure -= length;
        return dos_file_write(handle, data, length);
    }
    return static_cast<uint16_t>(dos_file_write(handle, data, static_cast<uint16_t>(bytes_before_failure)));
}
} // namespace

void DataDirTest::fail_writes_after(uint32_t bytes)
{
    bytes_before_failure = bytes;
    // Only the save's write piece is swapped; TearDown puts dos_file_write back.
    file_save_write_piece = write_that_fails;
}

bool DataDirTest::only_files(std::vector<std::string> expected) const
{
    std::vector<std::string> found;
    // Directories themselves are not listed, only the regular files beneath them, as relative
    // paths.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir())) {
        if (entry.is_regular_file()) found.push_back(std::filesystem::relative(entry.path(), dir()).string());
    }
    // Sorting both makes the order irrelevant. A duplicate in expected can never match.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    return found == expected;
}

void DataDirTest::TearDown()
{
    // The real write is restored before the file layer is reset and the directory removed.
    file_save_write_piece = dos_file_write;
    dos_file_reset();
    TempDirTest::TearDown();
}

void DataDirTest::write_misc_res(const std::string& version_text) { write_file("misc.res", misc_resource_image(version_text)); }

void DataDirTest::write_misc_pre(const std::string& version_text, const std::vector<pack_method>& passes)
{
    write_packed("misc.pre", misc_resource_image(version_text), passes);
}

void DataDirTest::write_packed(const std::string& relative, const std::vector<uint8_t>& data, const std::vector<pack_method>& passes)
{
    // More than one pass asks for the multi-pass head. An empty result fails the assertion with
    // the path and returns without writing.
    const std::vector<uint8_t> file = pack_file(data, passes, passes.size() > 1);
    ASSERT_FALSE(file.empty()) << relative;
    write_file(relative, file);
}
