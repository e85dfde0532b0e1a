// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for 2D shape banks and fonts (header only): pictures made from a
// seed, bank files of every kind written through the data kit, and the pixels
// of loaded entries read back.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "runtime/resource_file.h"
#include "tools/datakit/shape2d_writer.h"

// A picture whose pixels mix runs and noise: values from 1 to colours - 1
// (never 0 or 255, so every blit mode changes a canary of 0xEE).
inline shape2d_picture kit_picture(const std::string& id, uint16_t w, uint16_t h, uint32_t seed, int colours = 200)
{
    shape2d_picture p;
    p.id = id;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    std::mt19937 rng(seed);
    uint8_t value = 1;
    for (auto& px : p.pixels) {
        if (rng() % 4 == 0) value = static_cast<uint8_t>(1 + rng() % static_cast<uint32_t>(colours - 1));
        px = value;
    }
    return p;
}

// A 16-colour picture (pixels 0..15) for planar banks; width a multiple of 8.
inline shape2d_picture kit_planar_picture(const std::string& id, uint16_t w, uint16_t h, uint32_t seed)
{
    shape2d_picture p;
    p.id = id;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    std::mt19937 rng(seed);
    for (auto& px : p.pixels) px = static_cast<uint8_t>(rng() % 16);
    return p;
}

// The file of a bank of pictures in a kind: .VSH plain, .XVS packed, .PVS
// packed with entry i in layout layouts[i % size] (1, 2, 3 or 0), .ESH planar,
// .PES packed planar with the planes of plane_flags stored column-major.
// extra entries (a palette, a colour map) come first.
inline std::vector<uint8_t> kit_bank_file(const std::vector<shape2d_picture>& pictures, shape2d_kind kind,
                                          const std::vector<shape2d_entry>& extra = {},
                                          const std::vector<uint8_t>& layouts = {1, 2, 3, 0}, uint8_t plane_flags = 0x5)
{
    std::vector<shape2d_entry> entries = extra;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const shape2d_picture& p = pictures[i];
        switch (kind) {
        case SHAPE2D_PVS: entries.push_back(shape2d_pvs_entry(p, layouts[i % layouts.size()])); break;
        case SHAPE2D_PES: entries.push_back(shape2d_planar_entry(p, plane_flags)); break;
        case SHAPE2D_ESH: entries.push_back(shape2d_planar_entry(p)); break;
        default: entries.push_back(shape2d_plain_entry(p)); break;
        }
    }
    const std::vector<uint8_t> bank = build_shape2d_bank(entries);
    const bool packed = kind == SHAPE2D_PVS || kind == SHAPE2D_XVS || kind == SHAPE2D_PES;
    return packed ? pack_shape2d_bank(bank) : bank;
}

// The width x height pixels of a loaded plain entry.
inline std::vector<uint8_t> kit_entry_pixels(const uint8_t* shape)
{
    const uint32_t n = static_cast<uint32_t>(shape2d_get_width(shape)) * shape2d_get_height(shape);
    return std::vector<uint8_t>(shape + 16, shape + 16 + n);
}

inline uint8_t* kit_locate(uint8_t* bank, const std::string& id) { return locate_shape_nofatal(bank, id.c_str()); }
