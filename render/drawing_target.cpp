// SPDX-License-Identifier: GPL-2.0-or-later
// The screen record, the current target, selection, clearing and the target
// context. The window pool that hands out the other records is window_pool.
#include "render/drawing_target.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/render_hooks.h"
#include "render/window_pool.h"

// Holds the screen record and drawing_sprite, the record every drawing routine reads. Selecting a
// target copies the whole record into drawing_sprite, so later edits to a window record are not
// seen until it is selected again. full_data_initialize must run first: it builds the screen row
// table and gives both drawing_sprite and screen_sprite the screen record. Clearing walks the clip
// rows of drawing_sprite through sprite_row and fills each with page_fill_run.
sprite drawing_sprite;
sprite screen_sprite;
uint16_t full_screen_line_offsets[SCREEN_HEIGHT];
sprite* render_window_sprite;
namespace {
// Built at compile time, so sprite_palette_map needs no start-up code; the reset puts the same
// table back.
constexpr std::array<uint8_t, 256> identity_map()
{
    std::array<uint8_t, 256> m{};
    for (int i = 0; i < 256; ++i) m[i] = static_cast<uint8_t>(i);
    return m;
}
} // namespace

constinit std::array<uint8_t, 256> sprite_palette_map = identity_map();
uint32_t sprite_row_misses;

page_ref render_page_ref(const uint8_t* pointer)
{
    const uint16_t segment = dos_memory_pointer_segment(pointer);
    return {render_page(segment), dos_memory_pointer_offset(pointer)};
}

// The hook receives the whole run before it is split. Example: offset 0xFFF0 and count 32 give
// first = 16 bytes at the page end, then 16 bytes from offset 0.
void page_fill_run(uint8_t* page, uint16_t offset, uint16_t count, uint8_t colour)
{
    if (count == 0) return;
    render_hooks.hires_write_run(page, offset, count, colour);
    const uint32_t first = std::min<uint32_t>(count, 0x10000u - offset);
    std::memset(page + offset, colour, first);
    if (first < count) std::memset(page, colour, count - first);
}

void full_data_initialize()
{
    // Row y starts at y * 320. Row 199 starts at 63680, so the last pixel at 63999 still fits a
    // 16-bit offset.
    for (int16_t y = 0; y < SCREEN_HEIGHT; ++y) full_screen_line_offsets[y] = static_cast<uint16_t>(y * SCREEN_WIDTH);
    window_pool_clear();
    // The value initialisation leaves the reserved fields zero, as the screen records need.
    sprite s{};
    s.bitmap = {DOS_VIDEO_SEGMENT, 0};
    s.row_offsets = full_screen_line_offsets;
    s.row_count = SCREEN_HEIGHT;
    s.clip_left = 0;
    s.clip_right = SCREEN_WIDTH;
    s.clip_top = 0;
    s.clip_bottom = SCREEN_HEIGHT;
    s.pitch = SCREEN_WIDTH;
    s.width = SCREEN_WIDTH;
    s.clip3d_left = 0;
    s.clip3d_right = SCREEN_WIDTH;
    drawing_sprite = s;
    screen_sprite = s;
}

void sprite_select_target(const sprite* target) { drawing_sprite = *target; }
void sprite_select_screen() { drawing_sprite = screen_sprite; }
void sprite_select_screen_compat() { drawing_sprite = screen_sprite; }

void sprite_select_render_window()
{
    // When no render window is set, the current target stays, and the _and_clear variant then
    // clears that target instead.
    if (render_window_sprite != nullptr) drawing_sprite = *render_window_sprite;
}

void sprite_clear_target(uint8_t colour)
{
    const sprite& s = drawing_sprite;
    // Sizes are taken in 32 bits, so an empty or inverted clip rectangle returns before anything
    // is filled.
    const int32_t rows = static_cast<int32_t>(s.clip_bottom) - s.clip_top;
    const int32_t columns = static_cast<int32_t>(s.clip_right) - s.clip_left;
    if (rows < 1 || columns < 1) return;
    uint8_t* page = sprite_page(s);
    for (int32_t y = s.clip_top; y < s.clip_bottom; ++y) {
        const int32_t row = sprite_row(s, y);
        // Rows outside the table are skipped here and counted by sprite_row.
        if (row < 0) continue;
        // For the screen record this gives 200 runs of 320 bytes, row y starting at y * 320.
        page_fill_run(page, as_u16(row + s.clip_left), static_cast<uint16_t>(columns), colour);
    }
}

void sprite_select_screen_and_clear()
{
    sprite_select_screen();
    sprite_clear_target(0);
}

void sprite_select_render_window_and_clear()
{
    sprite_select_render_window();
    sprite_clear_target(0);
}

void sprite_save_context(sprite_context* out)
{
    out->drawing = drawing_sprite;
    out->screen = screen_sprite;
}

void sprite_restore_context(const sprite_context* saved)
{
    drawing_sprite = saved->drawing;
    screen_sprite = saved->screen;
}

void drawing_target_reset()
{
    drawing_sprite = sprite{};
    screen_sprite = sprite{};
    std::memset(full_screen_line_offsets, 0, sizeof full_screen_line_offsets);
    render_window_sprite = nullptr;
    sprite_palette_map = identity_map();
    sprite_row_misses = 0;
}
