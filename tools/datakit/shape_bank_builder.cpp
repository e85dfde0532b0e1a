// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: 3D shape entries and banks in the game's byte layout.
#include "tools/datakit/shape_bank_builder.h"

#include "platform/le_access.h"
#include "tools/datakit/resource_builder.h"

namespace {

// V and P are each stored in one byte, so 255 is the largest count that fits.
constexpr size_t COUNT_LIMIT = 255;

void append_u16(std::vector<uint8_t>& out, uint16_t v)
{
    uint8_t b[2];
    le_write_u16(b, v);
    out.insert(out.end(), b, b + 2);
}

void append_u32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    le_write_u32(b, v);
    out.insert(out.end(), b, b + 4);
}

} // namespace

// 4 header bytes, 6 per vertex, and 4 + 4 per primitive for the two mask arrays. Eight vertices
// and six primitives give 4 + 48 + 48 = 100.
uint32_t shape_stream_offset(const shape_spec& shape)
{
    return static_cast<uint32_t>(4 + 6 * shape.vertices.size() + 8 * shape.primitives.size());
}

std::vector<uint8_t> build_shape_entry(const shape_spec& shape)
{
    // Returning empty here is what build_shape_bank takes as failure.
    if (shape.vertices.size() > COUNT_LIMIT || shape.primitives.size() > COUNT_LIMIT) return {};
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(shape.vertices.size()));
    out.push_back(static_cast<uint8_t>(shape.primitives.size()));
    out.push_back(shape.paint_count);
    out.push_back(0);
    for (const auto& v : shape.vertices) {
        // The cast keeps the two's-complement bits of negative coordinates, written little-endian.
        append_u16(out, static_cast<uint16_t>(v.x));
        append_u16(out, static_cast<uint16_t>(v.y));
        append_u16(out, static_cast<uint16_t>(v.z));
    }
    // All visibility masks come first, then all facing masks, not interleaved per primitive.
    for (const auto& p : shape.primitives) append_u32(out, p.visibility_mask);
    for (const auto& p : shape.primitives) append_u32(out, p.facing_mask);
    for (const auto& p : shape.primitives) {
        out.push_back(p.type);
        out.push_back(p.flags);
        // Record lengths come straight from the vectors, with no check against paint_count.
        out.insert(out.end(), p.paints.begin(), p.paints.end());
        out.insert(out.end(), p.indexes.begin(), p.indexes.end());
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> build_shape_bank(const std::vector<named_shape_spec>& shapes)
{
    std::vector<resource_entry_spec> entries;
    for (const auto& s : shapes) {
        std::vector<uint8_t> bytes = build_shape_entry(s.shape);
        // One entry that cannot be written empties the whole bank; no partial bank is returned.
        if (bytes.empty()) return {};
        entries.push_back({s.id, std::move(bytes)});
    }
    return build_resource_file(entries);
}
