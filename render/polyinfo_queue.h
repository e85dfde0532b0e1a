// SPDX-License-Identifier: GPL-2.0-or-later
// The classic 3D primitive queue: packed screen-space records in the data
// buffer, their offsets, the draw-order list with its head, the limits of the
// classic queue (400 records, 10354 bytes) and the extended-visibility queue
// that grows instead of filling up, and the depth-sorted insertion.
#pragma once

#include <array>
#include <cstdint>

// Record layout: i16 depth key, u8 paint, u8 point count, u8 kind (bit 7:
// ghost), a byte that is never written, then count x (i16 x, i16 y).
constexpr uint32_t POLYINFO_KEY = 0;
constexpr uint32_t POLYINFO_PAINT = 2;
constexpr uint32_t POLYINFO_COUNT = 3;
constexpr uint32_t POLYINFO_KIND = 4;
constexpr uint32_t POLYINFO_HEADER_BYTES = 6;
constexpr uint32_t POLYINFO_POINT_BYTES = 4;
constexpr uint8_t POLYINFO_GHOST = 0x80;
// The most points a record holds: a 10-vertex polygon whose vertices lie
// alternately in front of and behind the near plane keeps its 5 in-front
// vertices and gains 10 crossings.
constexpr int POLYINFO_MAX_POINTS = 15;
constexpr uint32_t POLYINFO_MAX_RECORD_BYTES = POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * POLYINFO_MAX_POINTS;
static_assert(POLYINFO_MAX_RECORD_BYTES == 66);

constexpr uint32_t POLYINFO_BUFFER_BYTES = 0x3400;
constexpr int32_t POLYINFO_CLASSIC_CAPACITY = 400;
constexpr uint32_t POLYINFO_CLASSIC_LAST_OFFSET = 10354;
constexpr int32_t POLYINFO_NATIVE_INITIAL_CAPACITY = 592;
constexpr uint32_t POLYINFO_NATIVE_LAST_OFFSET = POLYINFO_BUFFER_BYTES - POLYINFO_MAX_RECORD_BYTES; // 13246
// A record started at the last valid offset still ends inside the buffer.
static_assert(POLYINFO_CLASSIC_LAST_OFFSET + POLYINFO_MAX_RECORD_BYTES <= POLYINFO_BUFFER_BYTES);
constexpr int32_t POLYINFO_NATIVE_MAX_GROWABLE = 0x3FFFFFFF;
constexpr uint32_t POLYINFO_NATIVE_MAX_USED = 0xFFFFFFBDu;

extern uint8_t* polyinfoptr;       // the data buffer
extern uint32_t polyinfoptrnext;   // bytes used
extern int32_t polyinfonumpolys;   // records queued
extern int32_t* polygon_record_offsets; // byte offset of record i
extern int32_t* polygon_next_index;     // record drawn after record i; -1 ends
extern int32_t polygon_list_tail;
extern int32_t polygon_insertion_cursor;
extern int32_t shape_polygon_predecessor;
extern int32_t shape_polygon_count;
extern uint16_t polygon_buffer_full;
extern int32_t queued_ghost_primitives;
extern int32_t polyinfo_primitive_capacity; // also the index of the list head
extern uint32_t polyinfo_last_valid_offset;
extern uint16_t polyinfo_keenscan_enabled;
extern int32_t native_primitive_capacity;
extern uint32_t native_data_capacity;
extern uint8_t* native_polyinfo;
extern int32_t* native_polygon_offsets;
extern int32_t* native_polygon_links;
extern int32_t initial_polygon_record_offsets[POLYINFO_NATIVE_INITIAL_CAPACITY];
extern std::array<int32_t, POLYINFO_NATIVE_INITIAL_CAPACITY + 1> initial_polygon_next_index;

// The "polyinfo" chunk of the memory manager (once at start-up).
void polyinfo_alloc_buffer();
// Empties the queue (and the high-resolution scene).
void polyinfo_empty();
void polyinfo_reset();
// Switches between the classic and the extended-visibility limits; empties
// the queue only when the capacity changes.
void polyinfo_set_keenscan(uint16_t on);
// While the extended-visibility queue is on: room for one more record of
// the largest size, growing the arrays and the buffer (fatal when it cannot).
void polyinfo_reserve();
// The next record's bytes (at polyinfoptr + polyinfoptrnext).
inline uint8_t* polyinfo_next_record() { return polyinfoptr + polyinfoptrnext; }
// Links record polyinfonumpolys of `point_count` points into the draw
// order (by its key when sorted, else after the insertion cursor) and counts
// it: 1 when the classic queue is now full, else 0.
uint16_t polygon_insert_newest(int16_t key, uint16_t sorted, uint8_t point_count);

// Records queued (high-resolution scene entries while that mode is on).
int32_t shape3d_queued_primitive_count();

// Frees the extended-visibility storage and puts every queue global back.
void polyinfo_queue_reset();
