// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: resource-file lookups, entry lengths and the validated text
// comparison on arbitrary images.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_arena.h"
#include "runtime/resource_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x8000) return 0;
    // Straight on the fuzzer's own buffer: its exact size is the bound.
    resource_text_equals(data, static_cast<int32_t>(size), "gver", "Version 1.1 (Feb 12 1991)");

    const uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16);
    fuzz_chunk_guard guard(paragraphs);
    std::memcpy(guard.chunk, data, size);
    std::memset(guard.chunk + size, 0, guard.bytes - size);
    const char* ids[] = {"gver", "ab", "", "full", "e", "scen"};
    for (const char* id : ids) {
        uint8_t* entry = locate_resource(guard.chunk, id, RESOURCE_MODE_NOFATAL);
        if (entry == nullptr) continue;
        const uint32_t length = resource_entry_length(guard.chunk, entry);
        if (entry < guard.chunk || entry + length > guard.chunk + guard.bytes) std::abort();
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < length; ++i) sink = static_cast<uint8_t>(sink + entry[i]);
    }
    if (size >= 8) {
        char id[5] = {static_cast<char>(data[6]), static_cast<char>(data[7]), 0, 0, 0};
        locate_resource(guard.chunk, id, RESOURCE_MODE_NOFATAL);
    }
    return 0;
}
