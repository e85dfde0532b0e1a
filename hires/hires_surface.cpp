// SPDX-License-Identifier: GPL-2.0-or-later
// The surfaces, the render scale, frames and forgetting. Everything here
// belongs to the main thread; nothing here calls into the rest of the layer.
#include "hires/hires_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos_runtime.h"

namespace {

constexpr int32_t START_SCALE = 4;

// The render scale and its derived values, always set together.
constexpr void set_scale(hires_state& s, int32_t scale)
{
    const int32_t shift = scale == 4 ? 2 : scale == 2 ? 1 : 0;
    s.render_scale = scale;
    s.render_shift = shift;
    s.render_mask = scale - 1;
    s.render_cell_pixels = scale * scale;
    s.render_cell_shift = 2 * shift;
    s.render_width = HIRES_LOW_WIDTH * scale;
    s.render_height = HIRES_LOW_HEIGHT * scale;
}

// The state at program start: scale 4, nothing allocated, no frame.
constexpr hires_state start_state()
{
    hires_state s{};
    set_scale(s, START_SCALE);
    s.allocate = hires_allocate_default;
    return s;
}

} // namespace

constinit hires_state hires = start_state();

namespace {

int enabled;
// The change counter; wraps (only compared for a change).
uint32_t generation;
// Surfaces made and freed; wraps.
uint32_t epoch;

const char OUT_OF_MEMORY[] = "Cannot allocate high-resolution framebuffer\n";

// The big blocks given back (a surface's cells, an overlay) are kept, a few
// of them, for the next request of the same size: the windows and overlays
// of the next scene then write to memory the program already has instead of
// fresh pages, whose first touch costs more than the drawing. Given back for
// good when the surfaces go (a mode or scale switch, the reset).
constexpr int SPARE_BLOCKS = 4;
constexpr size_t SPARE_MIN_BYTES = size_t{256} * 1024;
struct spare_block {
    void* block;
    size_t bytes;
};
spare_block spares[SPARE_BLOCKS];

void block_give_back(void* block, size_t bytes)
{
    if (block == nullptr) return;
    if (bytes >= SPARE_MIN_BYTES) {
        for (spare_block& spare : spares) {
            if (spare.block != nullptr) continue;
            spare = {block, bytes};
            return;
        }
    }
    std::free(block);
}

void spares_release()
{
    for (spare_block& spare : spares) {
        std::free(spare.block);
        spare = spare_block{};
    }
}

size_t cells_bytes() { return static_cast<size_t>(HIRES_PAGE_CELLS) * hires.render_cell_pixels; }
size_t overlay_bytes() { return cells_bytes() * sizeof(uint32_t); }

void surface_free(hires_surface* s)
{
    ++epoch;
    block_give_back(s->overlay, overlay_bytes());
    block_give_back(s->cells, cells_bytes());
    std::free(s);
}

void close_frame()
{
    hires.active = nullptr;
    hires.active_sprite = sprite{};
    hires.frame_clip = pixel_box{};
    hires_depth_window_clear();
}

// Frees every surface and closes the open frame.
void release_surfaces()
{
    while (hires.surfaces != nullptr) {
        hires_surface* next = hires.surfaces->next;
        surface_free(hires.surfaces);
        hires.surfaces = next;
    }
    spares_release();
    ++epoch;
    hires_generation_bump();
    close_frame();
}

// Unlinks and frees one surface, closing the frame when it was on it.
void surface_remove(hires_surface* s)
{
    for (hires_surface** link = &hires.surfaces; *link != nullptr; link = &(*link)->next) {
        if (*link != s) continue;
        *link = s->next;
        break;
    }
    if (hires.active == s) close_frame();
    surface_free(s);
}

// The cells of the open frame's clip window may have changed.
void note_frame_clip()
{
    const int32_t first_row = hires.frame_clip.top >> hires.render_shift;
    const int32_t end_row = hires.frame_clip.bottom >> hires.render_shift;
    const int32_t first_column = hires.frame_clip.left >> hires.render_shift;
    const int32_t end_column = hires.frame_clip.right >> hires.render_shift;
    if (end_column <= first_column) return;
    for (int32_t y = first_row; y < end_row; ++y)
        hires_note_change(hires.active, hires.active_sprite.row_offsets[y] + static_cast<uint32_t>(first_column),
                          static_cast<uint32_t>(end_column - first_column));
}

// The frame's clip window in high-resolution pixels.
pixel_box frame_clip_of(const sprite& target)
{
    const int32_t s = hires.render_scale;
    const int32_t rows = target.row_count < HIRES_LOW_HEIGHT ? target.row_count : HIRES_LOW_HEIGHT;
    pixel_box c{};
    c.left = target.clip_left > 0 ? s * target.clip_left : 0;
    c.right = target.clip_right < HIRES_LOW_WIDTH ? s * target.clip_right : hires.render_width;
    c.top = target.clip_top > 0 ? s * target.clip_top : 0;
    c.bottom = target.clip_bottom < rows ? s * target.clip_bottom : s * rows;
    if (pixel_box_empty(c)) c = pixel_box{};
    return c;
}

} // namespace

void* hires_allocate_default(size_t bytes, bool zeroed)
{
    for (spare_block& spare : spares) {
        if (spare.block == nullptr || spare.bytes != bytes) continue;
        void* block = spare.block;
        spare = spare_block{};
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

void hires_out_of_memory()
{
    dos_write_stderr(OUT_OF_MEMORY, sizeof OUT_OF_MEMORY - 1);
    dos_process_exit(1);
}

int hires_enabled() { return enabled; }
int hires_render_scale() { return hires.render_scale; }
int hires_render_width() { return hires.render_width; }
int hires_render_height() { return hires.render_height; }
int hires_generation() { return static_cast<int32_t>(generation); }
void hires_generation_bump() { ++generation; }

void hires_surfaces_switch(int on, int32_t scale)
{
    release_surfaces();
    enabled = on != 0 ? 1 : 0;
    set_scale(hires, scale);
}

hires_surface* hires_surface_find(const uint8_t* page)
{
    for (hires_surface* s = hires.surfaces; s != nullptr; s = s->next)
        if (s->page == page) return s;
    return nullptr;
}

hires_surface* hires_surface_create(const uint8_t* page)
{
    auto* s = static_cast<hires_surface*>(hires.allocate(sizeof(hires_surface), true));
    if (s == nullptr) hires_out_of_memory();
    s->cells = static_cast<uint8_t*>(hires.allocate(cells_bytes(), true));
    if (s->cells == nullptr) {
        std::free(s);
        hires_out_of_memory();
    }
    s->page = page;
    s->next = hires.surfaces;
    hires.surfaces = s;
    ++epoch;
    return s;
}

uint32_t hires_surface_epoch() { return epoch; }

void hires_note_change(hires_surface* s, uint32_t offset, uint32_t count)
{
    if (count == 0) return;
    if (count >= HIRES_PAGE_CELLS) count = HIRES_PAGE_CELLS;
    const uint32_t first = offset & (HIRES_PAGE_CELLS - 1);
    if (first + count > HIRES_PAGE_CELLS) {
        // The run wraps to the page's start.
        hires_note_change(s, first, HIRES_PAGE_CELLS - first);
        hires_note_change(s, 0, first + count - HIRES_PAGE_CELLS);
        return;
    }
    constexpr uint32_t PICTURE_CELLS = HIRES_LOW_WIDTH * HIRES_LOW_HEIGHT;
    if (first >= PICTURE_CELLS) return;
    const uint32_t last = std::min(first + count, PICTURE_CELLS) - 1;
    const int32_t top = static_cast<int32_t>(first / HIRES_LOW_WIDTH);
    const int32_t bottom = static_cast<int32_t>(last / HIRES_LOW_WIDTH) + 1;
    if (bottom - top == 1) {
        pixel_box_join(&s->changed, pixel_box{static_cast<int32_t>(first % HIRES_LOW_WIDTH),
                                                static_cast<int32_t>(last % HIRES_LOW_WIDTH) + 1, top, bottom});
    } else {
        pixel_box_join(&s->changed, pixel_box{0, HIRES_LOW_WIDTH, top, bottom});
    }
}

bool hires_overlay_ensure(hires_surface* s)
{
    if (s->overlay == nullptr) s->overlay = static_cast<uint32_t*>(hires.allocate(overlay_bytes(), false));
    return s->overlay != nullptr;
}

void hires_overlay_drop_if_unused(hires_surface* s)
{
    if (s->overlay_cells != 0 || s->overlay == nullptr) return;
    block_give_back(s->overlay, overlay_bytes());
    s->overlay = nullptr;
}

int hires_begin(const sprite* target)
{
    if (!enabled || hires.active != nullptr || target == nullptr) return 0;
    const uint8_t* page = render_page(target->bitmap.seg);
    hires_surface* s = hires_surface_find(page);
    if (s == nullptr) s = hires_surface_create(page);
    hires.active_sprite = *target;
    hires.active = s;
    hires_depth_window_clear();
    hires.frame_clip = frame_clip_of(hires.active_sprite);
    // Every cell of the clip rectangle is promoted, so the banded writers
    // find none stale.
    const int32_t first_row = hires.frame_clip.top >> hires.render_shift;
    const int32_t end_row = hires.frame_clip.bottom >> hires.render_shift;
    const int32_t first_column = hires.frame_clip.left >> hires.render_shift;
    const int32_t end_column = hires.frame_clip.right >> hires.render_shift;
    for (int32_t y = first_row; y < end_row; ++y) {
        const uint32_t row = hires.active_sprite.row_offsets[y];
        for (int32_t x = first_column; x < end_column; ++x) hires_promote(s, (row + x) & 0xFFFFu);
    }
    note_frame_clip();
    return 1;
}

int hires_begin_argb(const sprite* target)
{
    if (hires_begin(target) == 0) return 0;
    if (hires_overlay_ensure(hires.active)) return 1;
    hires_generation_bump();
    close_frame();
    return 0;
}

void hires_end()
{
    hires_depth_window_clear();
    if (hires.active == nullptr) return;
    // Everything the frame wrote lies in its clip window.
    note_frame_clip();
    hires_overlay_drop_if_unused(hires.active);
    hires_generation_bump();
    close_frame();
}

void hires_forget(const uint8_t* page)
{
    // With the mode off there is no surface, and nothing for presentation
    // to notice.
    if (!enabled) return;
    hires_surface* s = hires_surface_find(page);
    if (s != nullptr) surface_remove(s);
    hires_generation_bump();
}

void hires_forget_range(uint8_t* start, uint32_t length)
{
    if (!enabled || length == 0) return;
    // Pages of different blocks are compared as addresses, not as pointers.
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    const uintptr_t end = first + length;
    hires_surface* s = hires.surfaces;
    while (s != nullptr) {
        hires_surface* next = s->next;
        const uintptr_t page = reinterpret_cast<uintptr_t>(s->page);
        if (page >= first && page < end) {
            surface_remove(s);
            hires_generation_bump();
        } else if (page < first && first - page < HIRES_PAGE_CELLS) {
            const uintptr_t from = first - page;
            const uintptr_t to = end - page < HIRES_PAGE_CELLS ? end - page : HIRES_PAGE_CELLS;
            for (uintptr_t k = from; k < to; ++k) {
                if (s->state[k] == HIRES_CELL_OVERLAY) --s->overlay_cells;
                s->state[k] = HIRES_CELL_STALE;
            }
            hires_note_change(s, static_cast<uint32_t>(from), static_cast<uint32_t>(to - from));
            hires_overlay_drop_if_unused(s);
            hires_generation_bump();
        }
        s = next;
    }
}

void hires_depth_window_clear()
{
    hires.depth_left = 0;
    hires.depth_right = 0;
    hires.depth_top = 0;
    hires.depth_bottom = 0;
}

void hires_surface_reset()
{
    release_surfaces();
    hires = start_state();
    enabled = 0;
    generation = 0;
    epoch = 0;
}
