// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the classic renderer (header only; used by the render tests):
// a fresh program with the memory arena and the screen records, small windows
// with a canary border, a recording spy of the high-resolution mirror, shapes
// written into the arena, and pictures of a window as ASCII art.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "render/polygon_raster.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"

// Every layer at program start, the arena set up and the screen selected.
inline void render_kit_fresh()
{
    kit_fresh_program();
    sdl3_batch_mode = 1;
    mmgr_init_conventional_arena();
    full_data_initialize();
}

// A window picture, one string per row (see window_picture).
using picture = std::vector<std::string>;

// --- the high-resolution mirror spy -----------------------------------------

struct hires_spy_event {
    enum kind_t { write, raster, forget } kind;
    uint32_t page;   // linear address of the destination page
    uint16_t offset; // destination offset (write, raster)
    uint16_t count;
    uint16_t mode;
};

inline std::vector<hires_spy_event> hires_spy_events;

inline uint32_t render_kit_linear(const uint8_t* p) { return static_cast<uint32_t>(p - memory); }

inline void hires_spy_install()
{
    hires_spy_events.clear();
    render_hooks.hires_write = [](const uint8_t* page, uint16_t offset, uint8_t) {
        hires_spy_events.push_back({hires_spy_event::write, render_kit_linear(page), offset, 1, 0});
    };
    render_hooks.hires_write_run = [](const uint8_t* page, uint16_t offset, uint16_t count, uint8_t) {
        hires_spy_events.push_back({hires_spy_event::write, render_kit_linear(page), offset, count, 0});
    };
    render_hooks.hires_raster = [](const uint8_t* page, uint16_t offset, const uint8_t*, uint16_t, uint16_t count,
                                   uint16_t mode, const uint8_t*) {
        hires_spy_events.push_back({hires_spy_event::raster, render_kit_linear(page), offset, count, mode});
    };
    render_hooks.hires_forget = [](const uint8_t* page) {
        hires_spy_events.push_back({hires_spy_event::forget, render_kit_linear(page), 0, 0, 0});
    };
}

// Every byte the spy was told about, as linear addresses (runs wrap in their page).
inline std::set<uint32_t> hires_spy_bytes()
{
    std::set<uint32_t> bytes;
    for (const auto& e : hires_spy_events) {
        if (e.kind == hires_spy_event::forget) continue;
        for (uint32_t i = 0; i < e.count; ++i) bytes.insert(e.page + ((e.offset + i) & 0xFFFFu));
    }
    return bytes;
}

// --- memory snapshots --------------------------------------------------------

struct memory_snapshot {
    std::vector<uint8_t> bytes;
    memory_snapshot() : bytes(memory, memory + DOS_MEMORY_SIZE) {}
    // Linear addresses whose byte differs now. Blocks are compared whole
    // first, so the sanitizer builds stay quick.
    std::set<uint32_t> changed() const
    {
        constexpr uint32_t BLOCK = 4096;
        std::set<uint32_t> out;
        for (uint32_t start = 0; start < DOS_MEMORY_SIZE; start += BLOCK) {
            if (std::memcmp(memory + start, bytes.data() + start, BLOCK) == 0) continue;
            for (uint32_t i = start; i < start + BLOCK; ++i)
                if (memory[i] != bytes[i]) out.insert(i);
        }
        return out;
    }
};

// The frame pointer and code segment the tests give the legacy render stack.
constexpr uint16_t KIT_LEGACY_FP = 0xCC00;
constexpr uint16_t KIT_LEGACY_CS = 0x1000;

// --- windows and shapes ------------------------------------------------------

// Linear address of pixel (x, y) of a window.
inline uint32_t window_pixel_linear(const sprite* w, int x, int y)
{
    return static_cast<uint32_t>(render_page(w->bitmap.seg) - memory) + w->row_offsets[y] + static_cast<uint32_t>(x);
}
inline uint8_t& window_pixel(const sprite* w, int x, int y) { return memory[window_pixel_linear(w, x, y)]; }

inline void window_fill(const sprite* w, uint8_t value)
{
    for (int y = 0; y < w->row_count; ++y)
        for (int x = 0; x < w->width; ++x) window_pixel(w, x, y) = value;
}

// FNV-1a hash of a window's pixels, row by row.
inline uint32_t window_hash(const sprite* w)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < w->row_count; ++y)
        for (int x = 0; x < w->width; ++x) h = (h ^ window_pixel(w, x, y)) * 16777619u;
    return h;
}

// A window of (width + 2 border) x (height + 2 border) pixels filled with the
// canary, selected, its clip (and 3D clip) the inner width x height area.
inline sprite* canary_window(int16_t width, int16_t height, int16_t border, uint8_t canary)
{
    sprite* w = sprite_make_wnd(static_cast<int16_t>(width + 2 * border), static_cast<int16_t>(height + 2 * border));
    window_fill(w, canary);
    sprite_select_target(w);
    sprite_set_target_clip_bounds(border, static_cast<int16_t>(border + width), border, static_cast<int16_t>(border + height));
    return w;
}

// Linear addresses that lie in the window's clip rectangle (as selected).
inline bool inside_clip(const sprite* w, const sprite& clip, uint32_t linear)
{
    for (int y = std::max<int>(clip.clip_top, 0); y < std::min<int>(clip.clip_bottom, w->row_count); ++y) {
        const uint32_t row = window_pixel_linear(w, 0, y);
        if (linear >= row + static_cast<uint32_t>(std::max<int>(clip.clip_left, 0)) &&
            linear < row + static_cast<uint32_t>(std::min<int>(clip.clip_right, w->width)))
            return true;
    }
    return false;
}

// The window as rows of characters: pixel value v becomes palette[v], or '?'
// beyond the palette.
inline std::vector<std::string> window_picture(const sprite* w, const std::string& palette = ".123456789")
{
    std::vector<std::string> rows;
    for (int y = 0; y < w->row_count; ++y) {
        std::string row;
        for (int x = 0; x < w->width; ++x) {
            const uint8_t v = window_pixel(w, x, y);
            row += v < palette.size() ? palette[v] : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A plain shape (header, then the pixels) in a fresh chunk of the arena.
inline uint8_t* make_plain_shape(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                                 int16_t anchor_x = 0, int16_t anchor_y = 0, int16_t pos_x = 0, int16_t pos_y = 0)
{
    const uint32_t bytes = SHAPE2D_HEADER_BYTES + static_cast<uint32_t>(width) * height;
    uint8_t* p = mmgr_alloc_resbytes("shape", static_cast<int32_t>(bytes));
    std::memset(p, 0, bytes);
    const page_ref r = render_page_ref(p);
    shape_header_set_word(r, SHAPE2D_WIDTH, width);
    shape_header_set_word(r, SHAPE2D_HEIGHT, height);
    shape_header_set_word(r, SHAPE2D_ANCHOR_X, static_cast<uint16_t>(anchor_x));
    shape_header_set_word(r, SHAPE2D_ANCHOR_Y, static_cast<uint16_t>(anchor_y));
    shape_header_set_word(r, SHAPE2D_POS_X, static_cast<uint16_t>(pos_x));
    shape_header_set_word(r, SHAPE2D_POS_Y, static_cast<uint16_t>(pos_y));
    std::copy(pixels.begin(), pixels.end(), p + SHAPE2D_HEADER_BYTES);
    return p;
}

// The run-length stream of the pixels: repeats of 2 or more equal bytes, the
// rest literal (at most 127 per run, runs crossing rows), then the end byte.
inline std::vector<uint8_t> rle_encode(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 127 && pixels[i + run] == pixels[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(pixels[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < pixels.size() && lit < 128 &&
               !(i + lit + 1 < pixels.size() && pixels[i + lit] == pixels[i + lit + 1]))
            ++lit;
        out.push_back(static_cast<uint8_t>(256 - lit));
        out.insert(out.end(), pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i + lit));
        i += lit;
    }
    out.push_back(0);
    return out;
}

// A run-length shape (header, then the stream) in a fresh chunk of the arena.
inline uint8_t* make_rle_shape(uint16_t width, uint16_t height, const std::vector<uint8_t>& stream,
                               int16_t anchor_x = 0, int16_t anchor_y = 0, int16_t pos_x = 0, int16_t pos_y = 0)
{
    const uint32_t bytes = SHAPE2D_HEADER_BYTES + static_cast<uint32_t>(stream.size());
    uint8_t* p = mmgr_alloc_resbytes("rleshape", static_cast<int32_t>(bytes));
    std::memset(p, 0, SHAPE2D_HEADER_BYTES);
    const page_ref r = render_page_ref(p);
    shape_header_set_word(r, SHAPE2D_WIDTH, width);
    shape_header_set_word(r, SHAPE2D_HEIGHT, height);
    shape_header_set_word(r, SHAPE2D_ANCHOR_X, static_cast<uint16_t>(anchor_x));
    shape_header_set_word(r, SHAPE2D_ANCHOR_Y, static_cast<uint16_t>(anchor_y));
    shape_header_set_word(r, SHAPE2D_POS_X, static_cast<uint16_t>(pos_x));
    shape_header_set_word(r, SHAPE2D_POS_Y, static_cast<uint16_t>(pos_y));
    std::copy(stream.begin(), stream.end(), p + SHAPE2D_HEADER_BYTES);
    return p;
}

// A full-screen polygon in colour 9 on the screen, which is left selected:
// it leaves the polygon span arrays at x 0..319 on every screen row.
inline void fill_screen_polygon()
{
    sprite_select_screen();
    const screen_point full[] = {{0, 0}, {319, 0}, {319, 199}, {0, 199}};
    preRender_default(9, 4, full);
}

// Fixture of the picture tests: every layer fresh, and tiny windows to draw in.
class RenderPictureTest : public ::testing::Test {
protected:
    void SetUp() override { render_kit_fresh(); }
    // A w x h window filled with `fill`, selected as the drawing target.
    static sprite* tiny(int16_t w, int16_t h, uint8_t fill = 0)
    {
        sprite* s = sprite_make_wnd(w, h);
        window_fill(s, fill);
        sprite_select_target(s);
        return s;
    }
};
