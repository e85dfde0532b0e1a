// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: builds resource-file images (ids, offset table, data area) from a
// list of entries, so lookups and damaged variants come from code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct resource_entry_spec {
    std::string id; // up to 4 characters; shorter ids are padded with NUL bytes
    std::vector<uint8_t> bytes;
};

// The image: u32 total size, u16 count, the ids, the u32 offsets, the data.
std::vector<uint8_t> build_resource_file(const std::vector<resource_entry_spec>& entries);
// The bytes of a text entry: the characters and the terminating NUL.
std::vector<uint8_t> text_entry(const std::string& text);
// Byte position of entry i's offset field in an image of `count` entries.
size_t resource_offset_field(size_t count, size_t index);
