// SPDX-License-Identifier: GPL-2.0-or-later
// The check of 3D shape banks where they load: every entry's header, vertices,
// masks and primitive stream inside the entry, the type bytes and vertex
// indexes, and the vertex counts that later in-place rewrites rely on.
#include "runtime/shape3d_bank.h"

#include "platform/le_access.h"
#include "runtime/resource_file.h"

const uint8_t primidxcounttab[SHAPE3D_TYPE_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 6, 3, 0, 0};

namespace {

shape3d_bank_report report(shape3d_bank_status status, int32_t entry = -1, uint32_t offset = 0)
{
    return shape3d_bank_report{status, entry, offset};
}

// Byte length of entry i: up to the next larger offset of any entry, or to the
// end of the image (the rule of the resource lookup).
uint32_t entry_length(const uint8_t* bank, uint16_t count, uint16_t i)
{
    const uint32_t data_start = resource_file_data_start(count);
    const uint32_t total = le_read_u32(bank);
    const uint32_t own = le_read_u32(bank + RESOURCE_HEADER_BYTES + 4u * count + 4u * i);
    uint32_t end = total - data_start;
    for (uint16_t k = 0; k < count; ++k) {
        const uint32_t offset = le_read_u32(bank + RESOURCE_HEADER_BYTES + 4u * count + 4u * k);
        if (offset > own && offset < end) end = offset;
    }
    return end - own;
}

// The vertex count of a named shape, or -1 when the bank has no such entry.
int32_t named_vertex_count(const uint8_t* bank, const char* id)
{
    const uint8_t* entry = locate_shape_nofatal(const_cast<uint8_t*>(bank), id);
    return entry == nullptr ? -1 : entry[0];
}

} // namespace

shape3d_bank_report shape3d_entry_check(const uint8_t* entry, uint32_t length)
{
    if (length < SHAPE3D_HEADER_BYTES) return report(SHAPE3D_BANK_SHORT_ENTRY);
    const uint32_t vertices = entry[0];
    const uint32_t primitives = entry[1];
    const uint32_t paints = entry[2];
    uint32_t at = SHAPE3D_HEADER_BYTES + SHAPE3D_VERTEX_BYTES * vertices + 2 * SHAPE3D_MASK_BYTES * primitives;
    if (at > length) return report(SHAPE3D_BANK_SHORT_ENTRY, -1, 0);
    for (;;) {
        if (at >= length) return report(SHAPE3D_BANK_NO_END, -1, at);
        const uint8_t type = entry[at];
        if (type == SHAPE3D_TYPE_END) return report(SHAPE3D_BANK_OK);
        if (type > SHAPE3D_TYPE_LAST) return report(SHAPE3D_BANK_BAD_TYPE, -1, at);
        const uint32_t indexes = at + SHAPE3D_PRIMITIVE_HEAD_BYTES + paints;
        const uint32_t next = indexes + primidxcounttab[type];
        if (next > length) return report(SHAPE3D_BANK_NO_END, -1, at);
        for (uint32_t k = indexes; k < next; ++k) {
            if (entry[k] >= vertices) return report(SHAPE3D_BANK_BAD_INDEX, -1, k);
        }
        at = next;
    }
}

shape3d_bank_report shape3d_bank_check(const uint8_t* bank, uint32_t capacity)
{
    if (resource_file_is_valid(bank, capacity) == 0) return report(SHAPE3D_BANK_BAD_HEADER);
    const uint16_t count = resource_file_count(bank);
    const uint32_t data_start = resource_file_data_start(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t own = le_read_u32(bank + RESOURCE_HEADER_BYTES + 4u * count + 4u * i);
        shape3d_bank_report r = shape3d_entry_check(bank + data_start + own, entry_length(bank, count, i));
        if (r.status != SHAPE3D_BANK_OK) {
            r.entry = i;
            return r;
        }
    }
    const int32_t truck = named_vertex_count(bank, "truk");
    if (truck >= 0 && truck < SHAPE3D_TRUCK_MIN_VERTICES) return report(SHAPE3D_BANK_SHORT_TRUCK, -1, 0);
    const int32_t car = named_vertex_count(bank, "car1");
    if (car >= 0 && car < SHAPE3D_CAR_MIN_VERTICES) return report(SHAPE3D_BANK_SHORT_CAR, -1, 0);
    return report(SHAPE3D_BANK_OK);
}
