// SPDX-License-Identifier: GPL-2.0-or-later
// 3D shape banks as files: the byte layout of one shape entry (header, vertices,
// the two mask arrays, the primitive stream) and the check every bank passes
// once where it loads, before any shape in it is used.
#pragma once

#include <cstdint>

// Entry layout: u8 vertex count V, u8 primitive count P, u8 paint count M, a
// reserved byte, V x (i16 x, y, z), P x u32 visibility masks, P x u32 facing
// masks, then the primitive stream.
constexpr uint32_t SHAPE3D_HEADER_BYTES = 4;
constexpr uint32_t SHAPE3D_VERTEX_BYTES = 6;
constexpr uint32_t SHAPE3D_MASK_BYTES = 4;
// A stream record: u8 type, u8 flags, M paint bytes, then the vertex indexes
// its type asks for. Type 0 ends the stream; types above 15 do not exist.
constexpr uint32_t SHAPE3D_PRIMITIVE_HEAD_BYTES = 2;
constexpr uint8_t SHAPE3D_TYPE_END = 0;
constexpr uint8_t SHAPE3D_TYPE_LAST = 15;
constexpr int SHAPE3D_TYPE_COUNT = 16;

// Vertex indexes per primitive type (0 for the end mark and types 14, 15).
extern const uint8_t primidxcounttab[SHAPE3D_TYPE_COUNT];

// Shapes whose vertices are rewritten in place after loading: the wheels of a
// car at vertices 8..31 of "car1", the finish flag's cloth at 8..11 of "truk".
constexpr uint16_t SHAPE3D_CAR_MIN_VERTICES = 32;
constexpr uint16_t SHAPE3D_TRUCK_MIN_VERTICES = 12;
constexpr const char* SHAPE3D_SHORT_CAR_MESSAGE = "OWOOT: invalid player wheel shape";

enum shape3d_bank_status : int16_t {
    SHAPE3D_BANK_OK = 0,
    SHAPE3D_BANK_BAD_HEADER,      // resource header, count or offsets outside the bank
    SHAPE3D_BANK_SHORT_ENTRY,     // header, vertices and masks longer than the entry
    SHAPE3D_BANK_BAD_TYPE,        // a type byte above 15
    SHAPE3D_BANK_NO_END,          // the stream runs to the entry's end without a 0
    SHAPE3D_BANK_BAD_INDEX,       // a vertex index not below V
    SHAPE3D_BANK_SHORT_TRUCK,     // "truk" with fewer than 12 vertices
    SHAPE3D_BANK_SHORT_CAR,       // "car1" with fewer than 32 vertices
};

// What the check found: the status, and for a faulty entry its index in the
// bank and the byte offset (inside the entry) of the faulty field.
struct shape3d_bank_report {
    shape3d_bank_status status;
    int32_t entry;
    uint32_t offset;
};

// Checks one entry of `length` bytes.
shape3d_bank_report shape3d_entry_check(const uint8_t* entry, uint32_t length);
// Checks a whole bank lying in `capacity` bytes: the resource header, every
// entry, and the vertex counts of "car1" and "truk" where the bank has them.
shape3d_bank_report shape3d_bank_check(const uint8_t* bank, uint32_t capacity);
