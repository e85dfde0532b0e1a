// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: the 2D shape bank writers (headers, the .PVS layouts, planes and
// the bank image), with packing through the packer's in-place check.
#include "tools/datakit/shape2d_writer.h"

#include "tools/datakit/packer.h"
#include "tools/datakit/resource_builder.h"

namespace {

// Low byte first (little-endian). The buffer must already hold at + 2 bytes.
void put_u16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

constexpr int PLANES = 4;

} // namespace

// Width comes from the argument rather than p.width, so planar entries can store bytes per row.
// Signed anchors keep their two's-complement bits. Offsets 0 to 11 hold the six words and 12 to 15
// the format bytes, so all 16 header bytes are set.
std::vector<uint8_t> shape2d_header_bytes(const shape2d_picture& p, uint16_t width, const uint8_t format[4])
{
    std::vector<uint8_t> h(SHAPE2D_WRITER_HEADER_BYTES, 0);
    put_u16(h, 0, width);
    put_u16(h, 2, p.height);
    put_u16(h, 4, static_cast<uint16_t>(p.anchor_x));
    put_u16(h, 6, static_cast<uint16_t>(p.anchor_y));
    put_u16(h, 8, p.pos_x);
    put_u16(h, 10, p.pos_y);
    for (int k = 0; k < 4; ++k) h[12 + k] = format[k];
    return h;
}

// Layout 0 makes format byte 2 zero and copies the pixels row-major.
shape2d_entry shape2d_plain_entry(const shape2d_picture& p) { return shape2d_pvs_entry(p, 0); }

// Any layout other than 1, 2 or 3 keeps row-major order. Layout 1 stores each column's h bytes in
// turn. Layout 2 stores each column with its even rows first, then its odd rows. Layout 3 stores
// all even rows column by column, then all odd rows. For example, with w=2 and h=3 (even_rows 2,
// odd_rows 1), layout 3 puts pixel (x=1, row 2) at 1*2+1 = 3 and (x=1, row 1) at 2*2+1*1+0 = 5.
std::vector<uint8_t> shape2d_layout_pixels(const shape2d_picture& p, uint8_t layout)
{
    const uint32_t w = p.width, h = p.height;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    const uint32_t even_rows = (h + 1) / 2, odd_rows = h / 2;
    for (uint32_t k = 0; k < h; ++k)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t v = p.pixels[static_cast<size_t>(k) * w + x];
            size_t at = static_cast<size_t>(k) * w + x;
            if (layout == 1) at = static_cast<size_t>(x) * h + k;
            if (layout == 2) at = static_cast<size_t>(x) * h + (k % 2 == 0 ? k / 2 : even_rows + k / 2);
            if (layout == 3) at = k % 2 == 0 ? static_cast<size_t>(x) * even_rows + k / 2 : static_cast<size_t>(w) * even_rows + x * odd_rows + k / 2;
            out[at] = v;
        }
    return out;
}

shape2d_entry shape2d_pvs_entry(const shape2d_picture& p, uint8_t layout)
{
    // The layout goes in the high nibble of format byte 2, so layout 3 gives 0x30.
    const uint8_t format[4] = {0, 0, static_cast<uint8_t>(layout << 4), 0};
    shape2d_entry e{p.id, shape2d_header_bytes(p, p.width, format)};
    const std::vector<uint8_t> px = shape2d_layout_pixels(p, layout);
    e.bytes.insert(e.bytes.end(), px.begin(), px.end());
    return e;
}

shape2d_entry shape2d_planar_entry(const shape2d_picture& p, uint8_t column_major_planes)
{
    // Width / 8 truncates. The header's width word holds bytes per row, and each plane is
    // bytes_per_row * h bytes.
    const uint32_t bytes_per_row = p.width / 8, h = p.height, c = bytes_per_row * h;
    uint8_t used = 0;
    // OR of every pixel. The plane count is the position of its highest set bit, capped at 4.
    // Pixels {1, 4} give used = 5 and three planes. An all-zero picture gets no planes and no data
    // after the header.
    for (uint8_t v : p.pixels) used |= v;
    int planes = 0;
    while (planes < PLANES && (used >> planes) != 0) ++planes;
    uint8_t format[4] = {0, 0, 0, 0};
    for (int n = 0; n < planes; ++n) format[n] = static_cast<uint8_t>(1 << n);
    // Only bits for planes actually written are kept, shifted into the high nibble of byte 2. With
    // three or four planes, that byte also carries plane 2's colour bit 4.
    format[2] = static_cast<uint8_t>(format[2] | (column_major_planes & ((1 << planes) - 1)) << 4);
    shape2d_entry e{p.id, shape2d_header_bytes(p, static_cast<uint16_t>(bytes_per_row), format)};
    for (int n = 0; n < planes; ++n) {
        std::vector<uint8_t> plane(c, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                if ((p.pixels[static_cast<size_t>(y) * p.width + x] >> n) & 1)
                    plane[y * bytes_per_row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        if ((column_major_planes >> n) & 1) {
            std::vector<uint8_t> columns(c);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < bytes_per_row; ++x) columns[x * h + y] = plane[y * bytes_per_row + x];
            plane = columns;
        }
        e.bytes.insert(e.bytes.end(), plane.begin(), plane.end());
    }
    return e;
}

shape2d_entry shape2d_raw_entry(const std::string& id, uint16_t width, uint16_t height, const uint8_t format[4],
                                const std::vector<uint8_t>& data)
{
    // Only the height is taken into the header. Anchors and positions stay at their zero defaults.
    shape2d_picture p;
    p.height = height;
    shape2d_entry e{id, shape2d_header_bytes(p, width, format)};
    e.bytes.insert(e.bytes.end(), data.begin(), data.end());
    return e;
}

shape2d_entry shape2d_palette_entry(const std::vector<uint8_t>& palette)
{
    const uint8_t format[4] = {0, 0, 0, 0};
    // Stored as a picture palette.size() wide and 1 high.
    return shape2d_raw_entry("!pal", static_cast<uint16_t>(palette.size()), 1, format, palette);
}

shape2d_entry shape2d_palette_map_entry(const uint8_t map[16])
{
    // No pixels (0 x 0), so the expansion leaves the entry empty; the map
    // follows the header. Format byte 3 above 15: never converted.
    const uint8_t format[4] = {0, 0, 0, 0xFF};
    return shape2d_raw_entry("!MGA", 0, 0, format, std::vector<uint8_t>(map, map + 16));
}

std::vector<uint8_t> build_shape2d_bank(const std::vector<shape2d_entry>& entries)
{
    std::vector<resource_entry_spec> specs;
    // Ids and bytes are copied unchanged into the resource entries, in the given order.
    for (const shape2d_entry& e : entries) specs.push_back({e.id, e.bytes});
    return build_resource_file(specs);
}

std::vector<uint8_t> pack_shape2d_bank(const std::vector<uint8_t>& bank)
{
    // Choices are tried in this order, so the run-length plus prefix-code pair wins whenever it
    // works. The delta prefix code is the last resort.
    const std::vector<std::vector<pack_method>> choices = {
        {pack_method::run_length, pack_method::prefix_code},
        {pack_method::prefix_code},
        {pack_method::run_length},
        {pack_method::prefix_code_delta},
    };
    for (const auto& passes : choices) {
        std::vector<uint8_t> file = pack_file(bank, passes);
        // An empty result from pack_file counts as a failed choice and moves on to the next.
        if (!file.empty()) return file;
    }
    return {};
}
