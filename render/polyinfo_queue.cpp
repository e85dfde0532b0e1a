// SPDX-License-Identifier: GPL-2.0-or-later
// The primitive queue's storage, emptying, draw-order insertion and the growth
// of the extended-visibility queue.
#include "render/polyinfo_queue.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/le_access.h"
#include "render/ampliview_scene.h"
#include "render/render_hooks.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"

// Starts as the memory manager's chunk; once the extended-visibility queue needs room, it points
// at native_polyinfo instead.
uint8_t* polyinfoptr;
uint32_t polyinfoptrnext;
int32_t polyinfonumpolys;
int32_t initial_polygon_record_offsets[POLYINFO_NATIVE_INITIAL_CAPACITY];
// At program start the classic list is empty: its head's link is -1.
constinit std::array<int32_t, POLYINFO_NATIVE_INITIAL_CAPACITY + 1> initial_polygon_next_index = [] {
    // The array has one slot past the largest record index, so the list head fits at index
    // POLYINFO_CLASSIC_CAPACITY (400) or, with the extended queue, at 592.
    std::array<int32_t, POLYINFO_NATIVE_INITIAL_CAPACITY + 1> links{};
    links[POLYINFO_CLASSIC_CAPACITY] = -1;
    return links;
}();
// Both pointers use the static arrays until grow_record_arrays switches them to heap arrays of
// twice the size.
int32_t* polygon_record_offsets = initial_polygon_record_offsets;
int32_t* polygon_next_index = initial_polygon_next_index.data();
// A tail equal to the head index means the list is empty.
int32_t polygon_list_tail = POLYINFO_CLASSIC_CAPACITY;
int32_t polygon_insertion_cursor;
int32_t shape_polygon_predecessor;
int32_t shape_polygon_count;
uint16_t polygon_buffer_full;
int32_t queued_ghost_primitives;
int32_t polyinfo_primitive_capacity = POLYINFO_CLASSIC_CAPACITY;
uint32_t polyinfo_last_valid_offset = POLYINFO_CLASSIC_LAST_OFFSET;
uint16_t polyinfo_keenscan_enabled;
int32_t native_primitive_capacity = POLYINFO_NATIVE_INITIAL_CAPACITY;
uint32_t native_data_capacity;
uint8_t* native_polyinfo;
int32_t* native_polygon_offsets;
int32_t* native_polygon_links;

namespace {

constexpr int32_t LIST_END = -1;

// Grows the offset and link arrays to twice the capacity; the list head moves
// from index capacity to index 2 x capacity.
void grow_record_arrays()
{
    const int32_t c = native_primitive_capacity;
    // Above 0x3FFFFFFF, doubling would overflow int32_t; at the limit, 2 x c + 1 is still
    // 0x7FFFFFFF.
    if (c > POLYINFO_NATIVE_MAX_GROWABLE) fatal_error("Keenscan scene has too many primitives");
    const int32_t grown = 2 * c;
    auto* links = static_cast<int32_t*>(std::calloc(static_cast<size_t>(grown) + 1, sizeof(int32_t)));
    auto* offsets = static_cast<int32_t*>(std::calloc(static_cast<size_t>(grown), sizeof(int32_t)));
    if (links == nullptr || offsets == nullptr) fatal_error("Cannot allocate Keenscan scene queue");
    // Copies c + 1 links so the old head at index c comes along; its stale copy there is
    // overwritten when record c is linked in.
    std::memcpy(links, polygon_next_index, (static_cast<size_t>(c) + 1) * sizeof(int32_t));
    std::memcpy(offsets, polygon_record_offsets, static_cast<size_t>(c) * sizeof(int32_t));
    links[grown] = links[c];
    // Anything that pointed at the old head must follow it to index grown, or the next insertion
    // would link after a record slot.
    if (shape_polygon_predecessor == c) shape_polygon_predecessor = grown;
    if (polygon_insertion_cursor == c) polygon_insertion_cursor = grown;
    if (polygon_list_tail == c) polygon_list_tail = grown;
    // The first growth frees null pointers, so the static initial arrays are never freed.
    std::free(native_polygon_links);
    std::free(native_polygon_offsets);
    native_polygon_links = polygon_next_index = links;
    native_polygon_offsets = polygon_record_offsets = offsets;
    native_primitive_capacity = polyinfo_primitive_capacity = grown;
}

// Room for the largest record after the bytes used, in the heap buffer.
void ensure_data_room()
{
    // The limit keeps polyinfoptrnext + 66 within uint32_t (0xFFFFFFBD + 0x42 = 0xFFFFFFFF).
    if (polyinfoptrnext > POLYINFO_NATIVE_MAX_USED) fatal_error("Keenscan scene data exceeds addressable memory");
    const uint32_t needed = polyinfoptrnext + POLYINFO_MAX_RECORD_BYTES;
    if (native_data_capacity < needed) {
        uint32_t size = native_data_capacity != 0 ? native_data_capacity : POLYINFO_BUFFER_BYTES;
        while (size < needed) size = size > UINT32_MAX / 2 ? needed : 2 * size;
        auto* buffer = static_cast<uint8_t*>(std::calloc(size, 1));
        if (buffer == nullptr) fatal_error("Cannot allocate Keenscan scene queue");
        // Carries the records written so far over from the chunk or the previous heap buffer.
        if (polyinfoptr != nullptr) std::memcpy(buffer, polyinfoptr, polyinfoptrnext);
        std::free(native_polyinfo);
        native_polyinfo = polyinfoptr = buffer;
        native_data_capacity = size;
        polyinfo_last_valid_offset = size - POLYINFO_MAX_RECORD_BYTES;
        return;
    }
    // The heap buffer is large enough, but writing may still be going to the chunk, so the used
    // bytes move over before the next record.
    if (polyinfoptr != native_polyinfo) {
        if (polyinfoptr != nullptr) std::memcpy(native_polyinfo, polyinfoptr, polyinfoptrnext);
        polyinfoptr = native_polyinfo;
    }
    polyinfo_last_valid_offset = native_data_capacity - POLYINFO_MAX_RECORD_BYTES;
}

int16_t record_key(int32_t index)
{
    // The key is the record's first two bytes, little-endian, at the offset stored for that index.
    return le_read_i16(polyinfoptr + static_cast<uint32_t>(polygon_record_offsets[index]) + POLYINFO_KEY);
}

} // namespace

void polyinfo_alloc_buffer()
{
    polyinfoptr = mmgr_alloc_resbytes("polyinfo", static_cast<int32_t>(POLYINFO_BUFFER_BYTES));
}

void polyinfo_empty()
{
    // The high-resolution scene is emptied along with the classic queue, so both start each frame
    // with nothing queued.
    ampliview_scene_count = 0;
    render_hooks.shape3d_hires_reset();
    queued_ghost_primitives = 0;
    polyinfonumpolys = 0;
    polyinfoptrnext = 0;
    polygon_buffer_full = 0;
    // Only the head's link is reset; stale links of other records are overwritten as records are
    // inserted again.
    polygon_next_index[polyinfo_primitive_capacity] = LIST_END;
    polygon_list_tail = polyinfo_primitive_capacity;
}

void polyinfo_reset() { polyinfo_empty(); }

void polyinfo_set_keenscan(uint16_t on)
{
    const int32_t capacity = on != 0 ? native_primitive_capacity : POLYINFO_CLASSIC_CAPACITY;
    polyinfo_keenscan_enabled = on != 0 ? 1 : 0;
    // This takes effect before the capacity check, so a repeated call still resets the byte limit,
    // which ensure_data_room later adjusts to the real buffer size.
    polyinfo_last_valid_offset = on != 0 ? POLYINFO_NATIVE_LAST_OFFSET : POLYINFO_CLASSIC_LAST_OFFSET;
    if (capacity == polyinfo_primitive_capacity) return;
    polyinfo_primitive_capacity = capacity;
    // The head index is the capacity, so a change leaves the old list unreachable and it must be
    // emptied.
    polyinfo_empty();
}

void polyinfo_reserve()
{
    // The new record takes index polyinfonumpolys, which must stay below the head index.
    if (polyinfonumpolys >= polyinfo_primitive_capacity) grow_record_arrays();
    ensure_data_room();
}

uint16_t polygon_insert_newest(int16_t key, uint16_t sorted, uint8_t point_count)
{
    const int32_t index = polyinfonumpolys;
    int32_t after;
    if (sorted != 0) {
        // Far first: the new record goes behind every record of its object
        // whose key is larger or equal, so equal keys keep queue order.
        after = shape_polygon_predecessor;
        // Walks at most this object's records, which keep descending keys: after keys 50, 30, 30 a
        // key of 40 goes between 50 and 30, and a key of 30 goes after the last 30.
        for (int32_t k = 0; k < shape_polygon_count; ++k) {
            const int32_t next = polygon_next_index[after];
            if (next == LIST_END || record_key(next) < key) break;
            after = next;
        }
    } else {
        after = polygon_insertion_cursor;
    }
    polygon_next_index[index] = polygon_next_index[after];
    polygon_next_index[after] = index;
    ++shape_polygon_count;
    if (polygon_next_index[index] == LIST_END) polygon_list_tail = index;
    ++polyinfonumpolys;
    // Unsorted records then follow one another in the order they are queued.
    polygon_insertion_cursor = index;
    // A 4-point record takes 6 + 4 x 4 = 22 bytes.
    polyinfoptrnext += POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * point_count;
    // The extended queue never reports full; polyinfo_reserve grows it instead.
    if (polyinfo_keenscan_enabled != 0) return 0;
    return (polyinfonumpolys == polyinfo_primitive_capacity || polyinfoptrnext > polyinfo_last_valid_offset) ? 1 : 0;
}

int32_t shape3d_queued_primitive_count()
{
    if (render_hooks.hires_enabled() != 0) return static_cast<int32_t>(ampliview_scene_count);
    return polyinfonumpolys;
}

void polyinfo_queue_reset()
{
    std::free(native_polyinfo);
    std::free(native_polygon_offsets);
    std::free(native_polygon_links);
    native_polyinfo = nullptr;
    native_polygon_offsets = nullptr;
    native_polygon_links = nullptr;
    native_data_capacity = 0;
    native_primitive_capacity = POLYINFO_NATIVE_INITIAL_CAPACITY;
    // The heap arrays are freed above, so the pointers go back to the zeroed static arrays, with
    // the classic head at index 400.
    std::memset(initial_polygon_record_offsets, 0, sizeof initial_polygon_record_offsets);
    initial_polygon_next_index.fill(0);
    polygon_record_offsets = initial_polygon_record_offsets;
    polygon_next_index = initial_polygon_next_index.data();
    polyinfoptr = nullptr;
    polyinfoptrnext = 0;
    polyinfonumpolys = 0;
    polyinfo_primitive_capacity = POLYINFO_CLASSIC_CAPACITY;
    polyinfo_last_valid_offset = POLYINFO_CLASSIC_LAST_OFFSET;
    polyinfo_keenscan_enabled = 0;
    polygon_next_index[POLYINFO_CLASSIC_CAPACITY] = LIST_END;
    polygon_list_tail = POLYINFO_CLASSIC_CAPACITY;
    polygon_insertion_cursor = 0;
    shape_polygon_predecessor = 0;
    shape_polygon_count = 0;
    polygon_buffer_full = 0;
    queued_ghost_primitives = 0;
}
