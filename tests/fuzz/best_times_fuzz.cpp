// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: ".hig" files as the best-time table reads them (only 364
// bytes are taken); a table that is read is shown entry by entry as texts and
// takes a new time and name. The image outside the table is poisoned, so a
// text read past its entry's end into the next table is reported.
#include <sanitizer/asan_interface.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_fatal.h"
#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/le_access.h"
#include "platform/platform_reset.h"
#include "render/race_assets.h"
#include "render/render_reset.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "shell/best_times.h"
#include "shell/race_state.h"
#include "shell/shell_reset.h"
#include "simulation/game_state.h"
#include "simulation/simulation_reset.h"

namespace {

constexpr size_t INPUT_LIMIT = 2048;

// The fuzzer's files go into a directory of its own (the track directory).
const char* work_directory()
{
    static char path[] = "/tmp/best_times_fuzz.XXXXXX";
    static bool made = false;
    if (!made && mkdtemp(path) == nullptr) std::abort();
    made = true;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INPUT_LIMIT) return 0;
    const char* directory = work_directory();
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    shell_reset();
    fuzz_catch_fatal_errors();
    if (setjmp(fuzz_fatal_jump) != 0) return 0;
    mmgr_init_conventional_arena();
    init_trackdata();
    std::memcpy(gameconfig.track_name, "FUZZ\0\0\0\0", 9);
    std::snprintf(track_directory, sizeof track_directory, "%s", directory);
    char path[DIRECTORY_BYTES + 16];
    std::snprintf(path, sizeof path, "%s/FUZZ.hig", directory);
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    // Only the table may be read or written from here on.
    uint8_t* table = track_highscore_table;
    ASAN_POISON_MEMORY_REGION(memory, static_cast<size_t>(table - memory));
    ASAN_POISON_MEMORY_REGION(table + HIGHSCORE_TABLE_BYTES,
                              DOS_MEMORY_SIZE - static_cast<size_t>(table + HIGHSCORE_TABLE_BYTES - memory));
    const int16_t loaded = highscore_load_or_create(0);
    if ((loaded == HIGHSCORE_OK) != (size == HIGHSCORE_TABLE_BYTES)) std::abort();
    if (loaded == HIGHSCORE_OK) {
        int16_t offsets[4];
        for (int16_t rank = 0; rank < HIGHSCORE_ENTRIES; ++rank) {
            print_highscore_entry(rank, offsets);
            for (int16_t o : offsets)
                if (o < 0 || o >= RESID_BUFFER_CHARS || std::memchr(resID_buffer + o, 0, RESID_BUFFER_CHARS - o) == nullptr)
                    std::abort();
        }
        const uint8_t part[HIGHSCORE_OPPONENT_BYTES] = {'F', 'u', '/', 'Z', 0};
        const uint16_t time = le_read_u16(data + 2);
        const int16_t rank = highscore_insert(time, reinterpret_cast<const char*>(data + 100), data[4], part);
        if (rank >= HIGHSCORE_ENTRIES) std::abort();
        if (rank >= 0) {
            char name[HIGHSCORE_NAME_CHARS + 8];
            std::memcpy(name, data + 200, sizeof name - 1);
            name[sizeof name - 1] = '\0';
            highscore_set_name(rank, name);
            print_highscore_entry(rank, offsets);
        }
    }
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    dos_file_reset();
    return 0;
}
