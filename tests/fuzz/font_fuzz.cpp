// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: font files as the font loader checks them; a font that passes
// is made active and every glyph is drawn (transparent and opaque) and
// measured. Everything past the font's bytes and outside the arena is
// poisoned, so any read of a glyph outside the font is reported.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>

#include "fuzz_fatal.h"
#include "platform/dos_memory.h"
#include "platform/platform_reset.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/render_reset.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"

namespace {

constexpr size_t INPUT_LIMIT = 0x8000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INPUT_LIMIT) return 0;
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    fuzz_catch_fatal_errors();
    mmgr_init_conventional_arena();
    full_data_initialize();
    if (setjmp(fuzz_fatal_jump) != 0) return 0;
    sprite* target = sprite_make_wnd(96, 96);
    sprite_select_target(target);
    const uint16_t paragraphs = static_cast<uint16_t>(size / 16 + 1);
    uint8_t* font = mmgr_alloc_pages("fuzz.fnt", paragraphs);
    std::memcpy(font, data, size);
    if (font_check(font, static_cast<uint32_t>(size)) != nullptr) return 0;
    // Nothing may be read past the font's own bytes.
    ASAN_POISON_MEMORY_REGION(font + size, DOS_MEMORY_SIZE - static_cast<size_t>(font + size - memory));
    ASAN_POISON_MEMORY_REGION(memory, static_cast<size_t>(mmgr_arena_start_segment) * 16);
    font_set_fontdef2(font);
    char text[2] = {0, 0};
    char all[256];
    for (int c = 1; c < 256; ++c) {
        text[0] = static_cast<char>(c);
        all[c - 1] = static_cast<char>(c);
        // The font's own colours, margin and spacing stay as the file has them.
        font_draw_text(text, 8, 8);
        font_draw_text_opaque(text, 8, 8);
    }
    all[255] = '\0';
    volatile int16_t sink = static_cast<int16_t>(font_text_width(all) + font_prefix_width(all, 100) + font_centered_text_x(all));
    (void)sink;
    ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE);
    return 0;
}
