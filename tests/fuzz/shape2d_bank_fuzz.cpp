// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: 2D shape banks of every kind as the loader converts them after
// reading (checks, transpositions, planar expansion), every entry blitted
// clipped, then the run-length bank made from the result (in a new chunk or
// in place) and every entry drawn from it, clipped. The image below the arena
// and above the last page an arena segment can reach is poisoned, so a read
// or write there is reported; the video memory between (which shapes not
// checked for their pixels may read through their page, as the DOS program
// did) must come out unchanged.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_fatal.h"
#include "platform/dos_memory.h"
#include "platform/platform_reset.h"
#include "render/drawing_target.h"
#include "render/raster_2d.h"
#include "render/raster_effects.h"
#include "render/render_reset.h"
#include "render/rle_blit.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"

namespace {

constexpr size_t INPUT_LIMIT = 0x6000;
constexpr uint16_t ENTRY_LIMIT = 48;
// The end of the 64 KiB page of the last arena segment.
constexpr size_t PAGE_REACH = 0xB0000;
constexpr size_t VIDEO_START = 0xA0000;
const char* const paths[] = {"fuzz.PVS", "fuzz.XVS", "fuzz.VSH", "fuzz.PES", "fuzz.ESH", "fuzz.BIN"};

struct arena_poison {
    arena_poison()
    {
        ASAN_POISON_MEMORY_REGION(memory, static_cast<size_t>(mmgr_arena_start_segment) * 16);
        ASAN_POISON_MEMORY_REGION(memory + PAGE_REACH, DOS_MEMORY_SIZE - PAGE_REACH);
    }
    ~arena_poison() { ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE); }
};

void draw_entries(uint8_t* bank, bool run_length, const uint8_t* data, size_t size)
{
    const uint16_t count = file_get_res_shape_count(bank);
    for (uint16_t i = 0; i < count && i < ENTRY_LIMIT; ++i) {
        const uint8_t* shape = file_get_shape2d(bank, i);
        if (shape == nullptr) continue;
        const int16_t x = static_cast<int16_t>(static_cast<int8_t>(data[(2 + i) % size]));
        const int16_t y = static_cast<int16_t>(static_cast<int8_t>(data[(3 + i) % size]));
        if (run_length) {
            shape2d_render_rle_clipped(shape, x, y, static_cast<uint16_t>(i % 3));
        } else {
            sprite_putimage_at(shape, x, y, static_cast<uint16_t>(i % 4));
            shape2d_draw_scaled_transparent_clipped(static_cast<uint16_t>(64 + data[i % size]), shape, x, y);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > INPUT_LIMIT) return 0;
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    fuzz_catch_fatal_errors();
    mmgr_init_conventional_arena();
    full_data_initialize();
    const int kind = data[0] % 6;
    const bool crowded = (data[1] & 1) != 0;
    data += 2;
    size -= 2;

    arena_poison poison;
    const std::vector<uint8_t> video(memory + VIDEO_START, memory + PAGE_REACH);
    struct video_check {
        const std::vector<uint8_t>& before;
        ~video_check()
        {
            if (std::memcmp(before.data(), memory + VIDEO_START, before.size()) != 0) std::abort();
        }
    } unchanged{video};
    if (setjmp(fuzz_fatal_jump) != 0) return 0;
    sprite* target = sprite_make_wnd(96, 64);
    sprite_select_target(target);
    sprite_set_target_clip_bounds(8, 88, 6, 58);
    const uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16 + 1);
    uint8_t* chunk = mmgr_alloc_pages(paths[kind], paragraphs);
    std::memset(chunk, 0, static_cast<size_t>(paragraphs) * 16);
    std::memcpy(chunk, data, size);
    uint8_t* bank = shape2d_bank_convert(chunk, static_cast<shape2d_kind>(kind), paths[kind], 0);
    if (bank == nullptr) return 0;
    draw_entries(bank, false, data, size);
    // Crowded: a copy of the bank on top of a filler that leaves so little
    // memory above it that the encoder works in place (or falls back).
    if (crowded) {
        const uint16_t bank_paragraphs = mmgr_get_chunk_size(bank);
        const uint32_t want = bank_paragraphs / 2u + data[0] % (bank_paragraphs / 2u + 2u);
        const uint32_t free = mmgr_get_ofs_diff();
        if (free > want + 2u * bank_paragraphs + 1u) {
            mmgr_alloc_pages("filler", static_cast<uint16_t>(free - want - bank_paragraphs));
            uint8_t* top = mmgr_alloc_pages("fuzzcopy", bank_paragraphs);
            std::memcpy(top, bank, static_cast<size_t>(bank_paragraphs) * 16);
            bank = top;
        }
    }
    uint8_t* encoded = shape2d_bank_encode(bank, "fuzz", 0);
    if (encoded == nullptr) return 0;
    draw_entries(encoded, true, data, size);
    return 0;
}
