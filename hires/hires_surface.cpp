// SPDX-License-Identifier: GPL-2.0-or-later
// The surfaces, the render scale, the mode switch, frames and forgetting.
// Everything here belongs to the main thread.
#include "hires/hires_surface.h"

#include <cstdlib>
#include <cstring>

#include "hires/hires_depth.h"
#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/render_workers.h"
#include "platform/dos_runtime.h"

int32_t render_scale = 4;
int32_t render_shift = 2;
int32_t render_mask = 3;
int32_t render_cell_pixels = 16;
int32_t render_cell_shift = 4;
int32_t render_width = 1280;
int32_t render_height = 800;

hires_surface* surfaces;
hires_surface* active;
sprite active_sprite;
hires_clip hires_frame_clip;
void* (*hires_allocate)(size_t bytes, bool zeroed) = hires_allocate_default;

namespace {

int enabled;
// The change counter; wraps (only compared for a change).
uint32_t generation;

const char OUT_OF_MEMORY[] = "Cannot allocate high-resolution framebuffer\n";

void set_scale_globals(int32_t scale)
{
    const int32_t shift = scale == 4 ? 2 : scale == 2 ? 1 : 0;
    render_scale = scale;
    render_shift = shift;
    render_mask = scale - 1;
    render_cell_pixels = scale * scale;
    render_cell_shift = 2 * shift;
    render_width = HIRES_LOW_WIDTH * scale;
    render_height = HIRES_LOW_HEIGHT * scale;
}

void surface_free(hires_surface* s)
{
    std::free(s->overlay);
    std::free(s->cells);
    std::free(s);
}

void close_frame()
{
    active = nullptr;
    active_sprite = sprite{};
    hires_frame_clip = hires_clip{};
    hires_depth_window_clear();
}

// Frees every surface, the presentation buffers and the depth buffer, and
// closes the open frame.
void release_every_buffer()
{
    while (surfaces != nullptr) {
        hires_surface* next = surfaces->next;
        surface_free(surfaces);
        surfaces = next;
    }
    hires_present_release();
    hires_depth_release();
    hires_generation_bump();
    close_frame();
}

// Unlinks and frees one surface, closing the frame when it was on it.
void surface_remove(hires_surface* s)
{
    for (hires_surface** link = &surfaces; *link != nullptr; link = &(*link)->next) {
        if (*link != s) continue;
        *link = s->next;
        break;
    }
    if (active == s) close_frame();
    surface_free(s);
}

// The frame's clip window in high-resolution pixels.
hires_clip frame_clip_of(const sprite& target)
{
    const int32_t s = render_scale;
    const int32_t rows = target.row_count < HIRES_LOW_HEIGHT ? target.row_count : HIRES_LOW_HEIGHT;
    hires_clip c{};
    c.left = target.clip_left > 0 ? s * target.clip_left : 0;
    c.right = target.clip_right < HIRES_LOW_WIDTH ? s * target.clip_right : render_width;
    c.top = target.clip_top > 0 ? s * target.clip_top : 0;
    c.bottom = target.clip_bottom < rows ? s * target.clip_bottom : s * rows;
    if (c.right <= c.left || c.bottom <= c.top) c = hires_clip{};
    return c;
}

} // namespace

void* hires_allocate_default(size_t bytes, bool zeroed) { return zeroed ? std::calloc(1, bytes) : std::malloc(bytes); }

void hires_out_of_memory()
{
    dos_write_stderr(OUT_OF_MEMORY, sizeof OUT_OF_MEMORY - 1);
    dos_process_exit(1);
}

void hires_set_enabled(int on)
{
    const int wanted = on != 0 ? 1 : 0;
    if (wanted == enabled) return;
    // The workers stop before any buffer they write is freed.
    render_workers_shutdown();
    release_every_buffer();
    enabled = wanted;
    set_scale_globals(4);
    hires_install_mirror();
}

int hires_enabled() { return enabled; }
int hires_render_scale() { return render_scale; }
int hires_render_width() { return render_width; }
int hires_render_height() { return render_height; }
int hires_generation() { return static_cast<int32_t>(generation); }
void hires_generation_bump() { ++generation; }

void hires_set_render_scale(int scale)
{
    if (active != nullptr || scale == render_scale) return;
    if (scale != 1 && scale != 2 && scale != 4) return;
    release_every_buffer();
    set_scale_globals(scale);
}

void hires_shutdown()
{
    render_workers_shutdown();
    release_every_buffer();
    set_scale_globals(4);
    enabled = 0;
    hires_install_mirror();
}

hires_surface* hires_surface_find(const uint8_t* page)
{
    for (hires_surface* s = surfaces; s != nullptr; s = s->next)
        if (s->page == page) return s;
    return nullptr;
}

hires_surface* hires_surface_create(const uint8_t* page)
{
    auto* s = static_cast<hires_surface*>(hires_allocate(sizeof(hires_surface), true));
    if (s == nullptr) hires_out_of_memory();
    s->cells = static_cast<uint8_t*>(hires_allocate(static_cast<size_t>(HIRES_PAGE_CELLS) * render_cell_pixels, true));
    if (s->cells == nullptr) {
        std::free(s);
        hires_out_of_memory();
    }
    s->page = page;
    s->next = surfaces;
    surfaces = s;
    return s;
}

bool hires_overlay_ensure(hires_surface* s)
{
    if (s->overlay == nullptr)
        s->overlay = static_cast<uint32_t*>(
            hires_allocate(static_cast<size_t>(HIRES_PAGE_CELLS) * render_cell_pixels * sizeof(uint32_t), false));
    return s->overlay != nullptr;
}

void hires_overlay_drop_if_unused(hires_surface* s)
{
    if (s->overlay_cells != 0 || s->overlay == nullptr) return;
    std::free(s->overlay);
    s->overlay = nullptr;
}

int hires_begin(const sprite* target)
{
    if (!enabled || active != nullptr || target == nullptr) return 0;
    const uint8_t* page = render_page(target->bitmap.seg);
    hires_surface* s = hires_surface_find(page);
    if (s == nullptr) s = hires_surface_create(page);
    active_sprite = *target;
    active = s;
    hires_depth_window_clear();
    hires_frame_clip = frame_clip_of(active_sprite);
    // Every cell of the clip rectangle is promoted, so the banded writers
    // find none stale.
    const int32_t first_row = hires_frame_clip.top >> render_shift;
    const int32_t end_row = hires_frame_clip.bottom >> render_shift;
    const int32_t first_column = hires_frame_clip.left >> render_shift;
    const int32_t end_column = hires_frame_clip.right >> render_shift;
    for (int32_t y = first_row; y < end_row; ++y) {
        const uint32_t row = active_sprite.row_offsets[y];
        for (int32_t x = first_column; x < end_column; ++x) hires_promote(s, (row + x) & 0xFFFFu);
    }
    return 1;
}

int hires_begin_argb(const sprite* target)
{
    if (hires_begin(target) == 0) return 0;
    if (hires_overlay_ensure(active)) return 1;
    hires_generation_bump();
    close_frame();
    return 0;
}

void hires_end()
{
    hires_depth_window_clear();
    if (active == nullptr) return;
    hires_overlay_drop_if_unused(active);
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
    hires_surface* s = surfaces;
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
            hires_overlay_drop_if_unused(s);
            hires_generation_bump();
        }
        s = next;
    }
}

void hires_surface_reset()
{
    render_workers_shutdown();
    release_every_buffer();
    set_scale_globals(4);
    enabled = 0;
    generation = 0;
    hires_allocate = hires_allocate_default;
}
