// SPDX-License-Identifier: GPL-2.0-or-later
// The packer of our own packed files: it writes only files that the game's
// loader unpacks in place to their input.
#include "tools/datakit/packer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "runtime/mmgr.h"
#include "runtime/packed_file.h"

namespace {

using bytes = std::vector<uint8_t>;

// Data that packs well at first and badly at the end: small values, then
// noise from `noise_at` on.
bytes well_then_badly(size_t size, size_t noise_at)
{
    std::mt19937 random(11);
    bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i < noise_at ? random() % 4 : random());
    return data;
}

using PackerTest = DataDirTest;

TEST_F(PackerTest, AFileThatWouldOverwriteItsOwnStreamIsNotWritten)
{
    // Unpacked in place, the output of the well-packed start overtakes the
    // packed bytes of the noise still to be read (from about byte 47000).
    const bytes data = well_then_badly(70000, 53000);
    for (const auto& passes : std::vector<std::vector<pack_method>>{
             {pack_method::run_length, pack_method::prefix_code},
             {pack_method::prefix_code, pack_method::run_length},
             {pack_method::prefix_code}}) {
        EXPECT_TRUE(pack_file(data, passes, passes.size() > 1).empty()) << passes.size() << " passes";
    }
}

TEST_F(PackerTest, EveryFileItWritesLoadsBackThroughTheGamesLoader)
{
    const std::vector<std::vector<pack_method>> combos = {
        {pack_method::run_length},
        {pack_method::prefix_code},
        {pack_method::prefix_code_delta, pack_method::run_length_sequences},
        {pack_method::run_length, pack_method::prefix_code},
    };
    const std::vector<bytes> inputs = {
        well_then_badly(70000, 53000), well_then_badly(70000, 70000), well_then_badly(3000, 0),
        bytes(40000, 'z'),             well_then_badly(600, 300),
    };
    int written = 0;
    for (size_t d = 0; d < inputs.size(); ++d) {
        for (size_t k = 0; k < combos.size(); ++k) {
            const bytes file = pack_file(inputs[d], combos[k], combos[k].size() > 1);
            if (file.empty()) continue;
            ++written;
            const std::string name = "p" + std::to_string(d) + "_" + std::to_string(k) + ".pre";
            write_file(name, file);
            uint8_t* chunk = file_decomp_internal(name.c_str(), 0, 0);
            ASSERT_NE(chunk, nullptr) << name;
            EXPECT_EQ(bytes(chunk, chunk + inputs[d].size()), inputs[d]) << name;
            mmgr_release(chunk);
        }
    }
    EXPECT_GT(written, 10);
}

} // namespace
