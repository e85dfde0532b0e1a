// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: resource-file images from id + bytes lists.
#include "tools/datakit/resource_builder.h"

#include "platform/le_access.h"

// The image is a 6-byte head (u32 total size, u16 count), then 4 id bytes and 4 offset bytes per
// entry, then every entry's bytes back to back. With two entries, the data area starts at 6 + 16 =
// 22.
std::vector<uint8_t> build_resource_file(const std::vector<resource_entry_spec>& entries)
{
    const size_t count = entries.size();
    std::vector<uint8_t> image(6 + 8 * count);
    le_write_u16(image.data() + 4, static_cast<uint16_t>(count));
    uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < 4 && c < entries[i].id.size(); ++c) image[6 + 4 * i + c] = static_cast<uint8_t>(entries[i].id[c]);
        // Offsets count from the start of the data area, not the image. Entries of 3 and 5 bytes
        // get offsets 0 and 3.
        le_write_u32(image.data() + resource_offset_field(count, i), offset);
        offset += static_cast<uint32_t>(entries[i].bytes.size());
    }
    for (const auto& entry : entries) image.insert(image.end(), entry.bytes.begin(), entry.bytes.end());
    // The total size is written last, once the data area is appended, and it includes the head.
    le_write_u32(image.data(), static_cast<uint32_t>(image.size()));
    return image;
}

std::vector<uint8_t> text_entry(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Skips the 6-byte head and all `count` ids. With count 2, index 1 lands at 6 + 8 + 4 = 18.
size_t resource_offset_field(size_t count, size_t index) { return 6 + 4 * count + 4 * index; }
