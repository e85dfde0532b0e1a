// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: writes 2D shape banks in the five file kinds the game reads
// (.VSH plain, .XVS packed, .PVS packed with column-major layouts, .ESH plain
// planar, .PES packed planar with column-major planes), from pictures of
// 8-bit pixels; also the palette entry "!pal" and the planar colour map "!MGA".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SHAPE2D_WRITER_HEADER_BYTES = 16;

// One picture: width x height pixels, row-major.
struct shape2d_picture {
    std::string id;        // up to 4 characters
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t anchor_x = 0;
    int16_t anchor_y = 0;
    uint16_t pos_x = 0;    // default position
    uint16_t pos_y = 0;
    std::vector<uint8_t> pixels;
};

// One entry of a bank: its id and its bytes (the 16-byte header, then data).
struct shape2d_entry {
    std::string id;
    std::vector<uint8_t> bytes;
};

// The 16-byte header of a picture with the given format bytes.
std::vector<uint8_t> shape2d_header_bytes(const shape2d_picture& p, uint16_t width, const uint8_t format[4]);

// Plain row-major entry (format bytes 0).
shape2d_entry shape2d_plain_entry(const shape2d_picture& p);
// A .PVS entry stored in layout 1, 2 or 3 (column-major variants; 0 = row-major).
shape2d_entry shape2d_pvs_entry(const shape2d_picture& p, uint8_t layout);
// The pixels of a picture in a .PVS layout.
std::vector<uint8_t> shape2d_layout_pixels(const shape2d_picture& p, uint8_t layout);
// A planar entry of a 16-colour picture (pixels 0..15, width a multiple of 8):
// four planes, plane n holding bit n with colour bits 1 << n and base colour 0.
// Planes whose bit is set in column_major_planes are stored column-major (the
// .PES transposition undoes it). Planes above the highest bit any pixel uses
// are left out, so pictures of few colours stay small.
shape2d_entry shape2d_planar_entry(const shape2d_picture& p, uint8_t column_major_planes = 0);
// An entry of the given header fields followed by raw data.
shape2d_entry shape2d_raw_entry(const std::string& id, uint16_t width, uint16_t height, const uint8_t format[4],
                                const std::vector<uint8_t>& data);
// "!pal": the 768 palette bytes as a 768 x 1 picture.
shape2d_entry shape2d_palette_entry(const std::vector<uint8_t>& palette);
// "!MGA": the 16-byte colour map of planar banks.
shape2d_entry shape2d_palette_map_entry(const uint8_t map[16]);

// The bank image (resource-file layout).
std::vector<uint8_t> build_shape2d_bank(const std::vector<shape2d_entry>& entries);
// The bank packed for .PVS, .XVS and .PES files: the first pass choice that
// the game's loader unpacks in place; empty when none does.
std::vector<uint8_t> pack_shape2d_bank(const std::vector<uint8_t>& bank);
