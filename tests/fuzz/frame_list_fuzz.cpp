// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: an opponent's resource file as the results screen reads it:
// the comment texts, copied bounded by their entries, and the frame lists
// "lose" and "winn" read within theirs. The image around the file's chunk is
// poisoned; the frame list is also read straight from the fuzzer's buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz_arena.h"
#include "runtime/resource_file.h"
#include "shell/results_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x8000) return 0;
    char frames[OPPONENT_FRAME_LIST_MAX];
    // The whole input as one entry: its exact size is the bound.
    int16_t n = opponent_frame_list_read(data, static_cast<uint32_t>(size), frames, OPPONENT_FRAME_LIST_MAX);
    if (n < 1 || n > OPPONENT_FRAME_LIST_MAX) std::abort();
    for (int16_t i = 0; i < n; ++i)
        if (frames[i] < '1' || frames[i] > '9') std::abort();

    const uint16_t paragraphs = static_cast<uint16_t>(size / 16 + 1);
    fuzz_chunk_guard guard(paragraphs);
    std::memcpy(guard.chunk, data, size);
    std::memset(guard.chunk + size, 0, guard.bytes - size);
    for (const char* id : {"lose", "winn"}) {
        const uint8_t* list = locate_resource(guard.chunk, id, RESOURCE_MODE_NOFATAL);
        n = opponent_frame_list_read(list, resource_entry_length(guard.chunk, list), frames, OPPONENT_FRAME_LIST_MAX);
        if (n < 1 || n > OPPONENT_FRAME_LIST_MAX) std::abort();
    }
    char text[RESULT_LINE_CHARS];
    for (const char* id : {"d1a", "d2d", "v3c", "d4a", "nam"}) {
        resource_text_copy(guard.chunk, id, text, sizeof text);
        if (std::memchr(text, 0, sizeof text) == nullptr) std::abort();
    }
    return 0;
}
