// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz helper: places input in a fresh chunk of the arena and poisons the image
// around it, so AddressSanitizer reports any read or write outside the chunk.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>

#include "platform/dos_memory.h"
#include "runtime/mmgr.h"

struct fuzz_chunk_guard {
    uint8_t* chunk;
    uint32_t bytes;

    fuzz_chunk_guard(uint16_t paragraphs)
    {
        mmgr_init_conventional_arena();
        chunk = mmgr_alloc_pages("fuzz", paragraphs);
        bytes = static_cast<uint32_t>(paragraphs) * MMGR_PARAGRAPH_BYTES;
        ASAN_POISON_MEMORY_REGION(memory, static_cast<size_t>(chunk - memory));
        ASAN_POISON_MEMORY_REGION(chunk + bytes, static_cast<size_t>(memory + DOS_MEMORY_SIZE - (chunk + bytes)));
    }
    ~fuzz_chunk_guard() { ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE); }
};
