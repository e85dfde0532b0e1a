// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the track editor's tables from a "tedit" resource file, as a
// whole image or built from slices of the input under the table ids (so the
// checks of every table are reached); tables that are read are then walked
// with the palette keys on every page and cell. The image outside the file's
// chunk is poisoned, so any read past it is reported.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_arena.h"
#include "fuzz_fatal.h"
#include "platform/platform_reset.h"
#include "runtime/runtime_reset.h"
#include "shell/menu_input.h"
#include "shell/shell_reset.h"
#include "shell/track_editor_model.h"
#include "simulation/simulation_reset.h"
#include "tools/datakit/resource_builder.h"

namespace {

constexpr size_t INPUT_LIMIT = 0x4000;

// The table entries with lengths from the input: the first nine bytes give
// each entry's length as a share of its full size (0..255 of 256ths, 255 and
// above: full), then the entries' bytes in turn, repeated when short.
std::vector<uint8_t> built_image(const uint8_t* data, size_t size)
{
    static const std::pair<const char*, size_t> tables[] = {
        {"pbox", 396}, {"snam", 744}, {"mnam", 744}, {"tnam", 558}, {"ter0", 901},
        {"ter1", 901}, {"ter2", 901}, {"ter3", 901}, {"ter4", 901}};
    std::vector<resource_entry_spec> entries;
    size_t at = 9;
    for (size_t i = 0; i < 9; ++i) {
        const uint8_t share = i < size ? data[i] : 255;
        const size_t length = share == 255 ? tables[i].second : tables[i].second * share / 256;
        std::vector<uint8_t> bytes(length);
        for (size_t k = 0; k < length; ++k) bytes[k] = size > 9 ? data[9 + (at++ - 9) % (size - 9)] : 0;
        entries.push_back({tables[i].first, bytes});
    }
    return build_resource_file(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > INPUT_LIMIT) return 0;
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    platform_reset();
    runtime_reset();
    simulation_reset();
    shell_reset();
    fuzz_catch_fatal_errors();
    if (setjmp(fuzz_fatal_jump) != 0) return 0;
    const std::vector<uint8_t> image =
        (data[0] & 1) != 0 ? built_image(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    if (image.empty()) return 0;
    const uint16_t paragraphs = static_cast<uint16_t>((image.size() + 15) / 16);
    fuzz_chunk_guard guard(paragraphs);
    std::memcpy(guard.chunk, image.data(), image.size());
    std::memset(guard.chunk + image.size(), 0, guard.bytes - image.size());
    if (track_editor_tables_read(guard.chunk) != nullptr) {
        for (int page = 0; page < EDITOR_PAGES; ++page)
            for (int cell = 0; cell < EDITOR_PAGE_CELLS; ++cell)
                if (track_editor_data.pbox[page][cell] != PALETTE_EMPTY) std::abort();
        return 0;
    }
    static const uint16_t keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME};
    for (int16_t page = 0; page < EDITOR_PAGES; ++page)
        for (int16_t row = 0; row < EDITOR_PAGE_ROWS + 4; ++row)
            for (int16_t column = 0; column < EDITOR_PAGE_COLUMNS; ++column)
                for (uint16_t key : keys) {
                    track_editor.page = page;
                    track_editor.palette_column = column;
                    track_editor.palette_row = row;
                    track_editor_palette_to_main();
                    track_editor_palette_key(key);
                    const int16_t c = track_editor.palette_column, r = track_editor.palette_row;
                    if (c < 0 || c >= EDITOR_PAGE_COLUMNS || r < 0 || r > PALETTE_ROW_SAVE_EXIT) std::abort();
                    if (track_editor.page < 0 || track_editor.page >= EDITOR_PAGES) std::abort();
                    // An icon row's cursor rests on an icon's cell, never on a continuation.
                    const uint8_t v = track_editor_palette_cell(track_editor.page, c, r);
                    if (r < EDITOR_PAGE_ROWS && (v == PALETTE_CONTINUES_ABOVE || v == PALETTE_CONTINUES_LEFT))
                        std::abort();
                }
    return 0;
}
