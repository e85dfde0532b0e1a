// SPDX-License-Identifier: GPL-2.0-or-later
// The track-piece catalogue: per element code its object row (connection
// list, orientation, shapes, surface, size flags, physics id) and the table of
// legacy route vectors, all reached through the one pointer `track_catalogue_ptr`.
#pragma once

#include <cstdint>

// One route connection of a piece; the first record of a list carries the
// number of connections in `count`. Records are 20 bytes with the point-table
// pointer at offset 8, so lists are packed to 4-byte alignment.
#pragma pack(push, 4)
struct route_connection {
    uint8_t count;        // number of connections (first record only)
    uint8_t side_a;       // edge code 1..12 where the route enters or leaves
    uint8_t side_b;
    uint8_t level_a;      // level at side A
    uint8_t level_b;
    uint8_t point_count;  // number of route points n
    int16_t orientation;  // of the point table: 0, 256, 512, 768
    // i16 x, y, z vectors: pairs 0..n-1, then 2n the trackside camera,
    // 2n + 1 the forward sign, 2n + 2 the reverse sign; a catalogue always
    // gives all 2n + 3.
    const int16_t* vectors;
    int16_t legacy_offset;  // byte offset of the reversed vectors, 0 none
    uint8_t sign_type;      // 0 none, 255 no sign but restarts the spacing count
    uint8_t speed_class_offset;
};
#pragma pack(pop)
static_assert(sizeof(void*) != 8 || sizeof(route_connection) == 20, "route_connection record is 20 bytes");

// One row of the catalogue, indexed by element code.
struct track_object_info {
    const route_connection* connections;  // null: no route through the piece
    int16_t orientation;
    const void* shape;             // full-detail shape (filled by the renderer)
    const void* low_detail_shape;  // may be null
    uint8_t second_element;        // 0 none
    uint8_t surface;               // surface / speed-class base
    uint8_t flags;
    uint8_t size_flags;  // bit 0 two rows tall, bit 1 two columns wide
    uint8_t physics_id;
    uint8_t zero;
};

struct track_catalogue {
    track_object_info* objects;  // trkObjectList
    uint16_t object_count;       // rows; a code at or beyond it has no piece
    const int16_t* legacy_vectors;  // legacy_track_vectors, x, y, z per entry
    uint16_t legacy_vector_count;   // entries; at most 574 are reachable
};

extern track_catalogue* track_catalogue_ptr;

constexpr uint16_t TRACK_VECTOR_LEGACY_BASE = 3220;
constexpr uint16_t TRACK_VECTOR_LEGACY_LAST_ENTRY = 573;
constexpr uint8_t TRACK_PIECE_TWO_ROWS = 1;
constexpr uint8_t TRACK_PIECE_TWO_COLUMNS = 2;

// The row of an element code, or null when the catalogue has no such row.
track_object_info* trkObjectList_row(uint16_t element);
// Connection k of a row's list, or null when the list is missing or shorter.
const route_connection* track_object_connection(const track_object_info* info, uint16_t k);
// Vector j (x, y, z) of a connection's point table, or null past its 2n + 3
// vectors.
const int16_t* route_connection_vector(const route_connection* c, uint16_t j);
