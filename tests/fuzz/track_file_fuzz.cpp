// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: ".trk" files as the track menu and the editor read them (only
// 1802 bytes that pass the track file check are taken), then the editor's work
// on what was read: the pieces under every cell, the removal of broken and
// misplaced pieces, and the track check. The image outside the track data
// block is poisoned, so any read or write past it is reported.
#include <sanitizer/asan_interface.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_fatal.h"
#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/platform_reset.h"
#include "render/render_reset.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "shell/shell_reset.h"
#include "shell/track_editor_model.h"
#include "simulation/game_state.h"
#include "simulation/simulation_reset.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

constexpr size_t INPUT_LIMIT = 4096;

const char* track_path()
{
    static char path[] = "/tmp/track_file_fuzz.XXXXXX";
    static char file[sizeof path + 16];
    static bool made = false;
    if (!made) {
        if (mkdtemp(path) == nullptr) std::abort();
        std::snprintf(file, sizeof file, "%s/FUZZ.trk", path);
        made = true;
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INPUT_LIMIT) return 0;
    const char* path = track_path();
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    shell_reset();
    fuzz_catch_fatal_errors();
    if (setjmp(fuzz_fatal_jump) != 0) return 0;
    mmgr_init_conventional_arena();
    init_row_tables();
    init_trackdata();
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    // The track data block is all the editor may touch; the legacy words it
    // reads stay small (a recording flag, a mouse button count).
    replay_overflow_acknowledged_word = size > 0 ? data[0] & 1 : 0;
    uint8_t* block = trakdata_ptr;
    ASAN_POISON_MEMORY_REGION(memory, static_cast<size_t>(block - memory));
    ASAN_POISON_MEMORY_REGION(block + TRAKDATA_SIZE, DOS_MEMORY_SIZE - static_cast<size_t>(block + TRAKDATA_SIZE - memory));
    const int16_t read = track_file_read(path, track_element_map);
    const bool whole = size == TRACK_MAP_SIZE && track_map_check(data) == nullptr && data[TRACK_SCENERY_BYTE] < TRACK_SCENERIES;
    if ((read == 0) != whole) std::abort();
    if (read == 0) {
        if (std::memcmp(track_element_map, data, TRACK_MAP_SIZE) != 0) std::abort();
        for (int16_t row = 0; row < TRACK_GRID; ++row)
            for (int16_t column = 0; column < TRACK_GRID; ++column) track_editor_map_tile(column, row);
        track_editor_remove_invalid_terrain_tiles();
        for (int i = 0; i < TRACK_CELLS; ++i)
            if (track_terrain_map[i] != data[TRACK_CELLS + 1 + i]) std::abort();
        // What the editor leaves has no filler without its piece.
        for (int16_t row = 0; row < TRACK_GRID; ++row)
            for (int16_t column = 0; column < TRACK_GRID; ++column) {
                const uint8_t code = track_element_map[trackrows[row] + column];
                if (code >= ELEMENT_FILLER_NW && track_editor_map_tile(column, row) >= ELEMENT_FILLER_NW) std::abort();
            }
    }
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    if (read == 0) track_setup();
    dos_file_reset();
    return 0;
}
