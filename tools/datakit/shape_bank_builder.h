// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: writes 3D shape entries (header, vertices, the two mask arrays,
// primitive stream) and shape banks (a resource file of named shapes), for the
// sample-data generator and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct shape_vertex_spec {
    int16_t x, y, z;
};

// One record of the primitive stream: its type, flags, one paint byte per
// material variant, then its vertex indexes. The writer stores what it is
// given, so a test can write what the loader must refuse.
struct shape_primitive_spec {
    uint8_t type;
    uint8_t flags;
    std::vector<uint8_t> paints;
    std::vector<uint8_t> indexes;
    uint32_t visibility_mask = 0xFFFFFFFFu;  // drawn from every view sector
    uint32_t facing_mask = 0;                // always back-face tested
};

struct shape_spec {
    std::vector<shape_vertex_spec> vertices;
    uint8_t paint_count = 1;
    std::vector<shape_primitive_spec> primitives;
};

struct named_shape_spec {
    std::string id;  // up to 4 characters
    shape_spec shape;
};

// One entry: V, P, M, a reserved 0, the vertices, the visibility masks, the
// facing masks, the stream and its end mark 0. Empty when V or P exceed 255.
std::vector<uint8_t> build_shape_entry(const shape_spec& shape);
// A bank: the resource file of the entries in the given order. Empty when an
// entry cannot be written.
std::vector<uint8_t> build_shape_bank(const std::vector<named_shape_spec>& shapes);

// The byte offset, inside an entry written for `shape`, of its primitive
// stream (4 + 6V + 8P).
uint32_t shape_stream_offset(const shape_spec& shape);
