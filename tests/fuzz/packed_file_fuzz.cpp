// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: in-place unpacking of arbitrary packed files in a work area laid
// out as the loader lays it out (the file ends at paragraph P + 4).
#include <cstdint>
#include <cstring>

#include "fuzz_arena.h"
#include "runtime/file_load.h"
#include "runtime/packed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 0x10000) return 0;
    const uint32_t final_size = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
                                (static_cast<uint32_t>(data[3]) << 16);
    const uint32_t unpacked = file_size_paragraphs(final_size);
    // Keep runs fast: a work area of at most 256 KiB.
    if (unpacked == 0 || unpacked > 0x4000) return 0;
    const uint32_t work = unpacked + PACKED_WORK_EXTRA_PARAGRAPHS;
    const uint32_t file_paragraphs = file_size_paragraphs(static_cast<uint32_t>(size));
    if (file_paragraphs > work) return 0;
    fuzz_chunk_guard guard(static_cast<uint16_t>(work));
    const uint32_t start = (work - file_paragraphs) * MMGR_PARAGRAPH_BYTES;
    std::memset(guard.chunk, 0xA5, guard.bytes);
    std::memcpy(guard.chunk + start, data, size);
    packed_unpack_work_area(guard.chunk, guard.bytes, work, start);
    return 0;
}
