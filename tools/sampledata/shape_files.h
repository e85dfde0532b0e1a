// SPDX-License-Identifier: GPL-2.0-or-later
// The 3D shape bank files of the sample data: the scenery banks "game1" and
// "game2" and a bank "st" + id for every sample car, some plain (".3sh") and
// some packed (".p3s"), each checked the way the game checks it where it loads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/packer.h"
#include "tools/datakit/shape_bank_builder.h"
#include "tools/sampledata/data_writer.h"

// How a bank is written: plain, or packed with the given passes.
struct shape_bank_form {
    bool packed;
    std::vector<pack_method> passes;
};

// The forms of the sample banks.
shape_bank_form scenery_bank_form(int bank);  // 1 or 2
shape_bank_form car_bank_form(int car);       // index into SAMPLE_CAR_IDS

// The bank's file name: `name` in lower case with ".3sh" or ".p3s".
std::string shape_bank_file_name(const std::string& name, const shape_bank_form& form);

// Writes the bank of `shapes` as dir/file name. A plain bank must pass the
// game's bank check first; a packed one is written to a temporary file, loaded
// back with the game's unpacker into the game's memory manager (which is set
// up afresh), compared with the bank and checked, and only then renamed over
// the target. False, with nothing left behind, when any step fails.
bool write_shape_bank(const std::filesystem::path& dir, const std::string& name, const std::vector<named_shape_spec>& shapes,
                      const shape_bank_form& form, std::string* error);

bool write_scenery_banks(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_car_banks(const data_context& context, const std::filesystem::path& dir, std::string* error);
