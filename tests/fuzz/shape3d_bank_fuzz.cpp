// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the 3D shape-bank check on arbitrary banks, and everything the
// loaders do with a bank that passes it (shape views, stream walks, vertex
// reads and the wheel-vertex rewrites of "car1" and "truk"), which must stay
// inside each entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_arena.h"
#include "platform/le_access.h"
#include "render/shape3d.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"

namespace {

[[noreturn]] void fail() { std::abort(); }

// Walks one checked entry the way the renderer reads it.
void use_entry(uint8_t* bank, uint8_t* entry, uint32_t length)
{
    if (entry < bank || length < SHAPE3D_HEADER_BYTES) fail();
    shape3d s{};
    shape3d_init_shape(entry, &s);
    const uint8_t* end = entry + length;
    if (s.primitives > end || s.cull2 + SHAPE3D_MASK_BYTES * s.primitive_count > s.primitives) fail();
    volatile uint32_t sink = 0;
    for (uint16_t g = 0; g < s.primitive_count; ++g) sink = sink + (le_read_u32(s.cull1 + 4 * g) ^ le_read_u32(s.cull2 + 4 * g));
    const uint8_t* p = s.primitives;
    for (;;) {
        if (p >= end) fail();
        const uint8_t type = *p;
        if (type == SHAPE3D_TYPE_END) break;
        if (type > SHAPE3D_TYPE_LAST) fail();
        const uint8_t* indexes = p + 2 + s.paint_count;
        p = indexes + primidxcounttab[type];
        if (p > end) fail();
        for (const uint8_t* i = indexes; i < p; ++i) {
            if (*i >= s.vertex_count) fail();
            vector3 v;
            shape3d_vertex_read(&s, *i, &v);
            sink = sink + static_cast<uint16_t>(v.x) + static_cast<uint16_t>(v.y) + static_cast<uint16_t>(v.z);
        }
    }
    // The in-place rewrites, at any index: only real vertices change.
    const vector3 w{1, 2, 3};
    for (uint16_t i = 0; i < 40; ++i) shape3d_vertex_write(&s, i, &w);
    shape3d_vertex_write(&s, 0xFFFF, &w);
}

void check_and_use(uint8_t* bank, uint32_t capacity)
{
    const shape3d_bank_report r = shape3d_bank_check(bank, capacity);
    if (r.status != SHAPE3D_BANK_OK) return;
    const uint16_t count = resource_file_count(bank);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* entry = resource_file_data(bank, i);
        use_entry(bank, entry, resource_entry_length(bank, entry));
    }
    for (const char* id : {"car1", "truk"}) {
        uint8_t* entry = locate_shape_nofatal(bank, id);
        if (entry == nullptr) continue;
        const uint16_t need = id[0] == 'c' ? SHAPE3D_CAR_MIN_VERTICES : SHAPE3D_TRUCK_MIN_VERTICES;
        if (entry[0] < need) fail();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x8000) return 0;
    const uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16);
    fuzz_chunk_guard guard(paragraphs);
    std::memcpy(guard.chunk, data, size);
    std::memset(guard.chunk + size, 0, guard.bytes - size);
    check_and_use(guard.chunk, static_cast<uint32_t>(size));
    return 0;
}
