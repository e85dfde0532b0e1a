// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the high-resolution layer (header only; used by the hires
// tests and benchmarks' fixtures): a fresh program with the layer installed
// and switched on, targets with row tables of their own, readers of cells
// and sub-pixels, an allocator that fails on demand, and the worker-count
// variable set through SDL's environment.
#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hires/hires_band.h"
#include "hires/hires_install.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "kit/render_kit.h"

// Every layer at program start, the high-resolution layer installed and on
// (scale 4).
inline void hires_kit_fresh()
{
    render_kit_fresh();
    hires_reset();
    hires_install_hooks();
    hires_set_enabled(1);
}

inline uint8_t* hires_kit_vga() { return render_page(DOS_VIDEO_SEGMENT); }

// A target on a page with a row table of its own (rows as given, the clip the
// whole table, the pitch 320).
struct hires_kit_target {
    std::array<uint16_t, HIRES_LOW_HEIGHT> rows{};
    sprite record{};
    hires_kit_target(uint16_t segment, const std::vector<uint16_t>& offsets, int16_t width)
    {
        for (size_t i = 0; i < offsets.size(); ++i) rows[i] = offsets[i];
        record.bitmap = {segment, 0};
        record.row_offsets = rows.data();
        record.row_count = static_cast<uint16_t>(offsets.size());
        record.clip_left = 0;
        record.clip_right = width;
        record.clip_top = 0;
        record.clip_bottom = static_cast<int16_t>(offsets.size());
        record.pitch = 320;
        record.width = width;
        record.clip3d_left = 0;
        record.clip3d_right = static_cast<uint16_t>(width);
    }
};

// The screen record with another clip rectangle.
inline sprite hires_kit_screen_clipped(int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    sprite s = screen_sprite;
    s.clip_left = left;
    s.clip_right = right;
    s.clip_top = top;
    s.clip_bottom = bottom;
    return s;
}

// Cell k of a surface: its state and sub-pixels.
inline std::vector<uint8_t> hires_kit_cell(const hires_surface* s, uint32_t k)
{
    const uint8_t* c = hires_cell(s, k);
    return std::vector<uint8_t>(c, c + hires.render_cell_pixels);
}

// The sub-pixel of high-resolution (x, y) on a page whose rows are 320 apart.
inline uint8_t hires_kit_sub_pixel(const hires_surface* s, int32_t x, int32_t y)
{
    const uint32_t k = static_cast<uint32_t>((y >> hires.render_shift) * 320 + (x >> hires.render_shift));
    return hires_cell(s, k)[((y & hires.render_mask) << hires.render_shift) + (x & hires.render_mask)];
}

// The sub-pixels [x0, x1) of high-resolution row y as characters: value v
// becomes palette[v], or '?' beyond it.
inline std::string hires_kit_row(const hires_surface* s, int32_t x0, int32_t x1, int32_t y,
                                 const std::string& palette = ".123456789")
{
    std::string out;
    for (int32_t x = x0; x < x1; ++x) {
        const uint8_t v = hires_kit_sub_pixel(s, x, y);
        out += v < palette.size() ? palette[v] : '?';
    }
    return out;
}

// An allocator that fails for every block of at least min_bytes once `after`
// such blocks were given.
struct hires_kit_failing_allocator {
    static inline size_t min_bytes = 0;
    static inline int after = 0;
    static void* allocate(size_t bytes, bool zeroed)
    {
        if (bytes >= min_bytes) {
            if (after <= 0) return nullptr;
            --after;
        }
        return hires_allocate_default(bytes, zeroed);
    }
    static void install(size_t min, int allowed)
    {
        min_bytes = min;
        after = allowed;
        hires.allocate = allocate;
    }
};

// MOLTAVEX_RENDER_WORKERS through SDL's copy of the environment (null unsets).
inline void hires_kit_set_workers(const char* value)
{
    SDL_Environment* env = SDL_GetEnvironment();
    if (value == nullptr) SDL_UnsetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS");
    else SDL_SetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS", value, true);
}

// A palette of distinct opaque colours: entry i = (i, 255 - i, i ^ 0x5A).
inline std::array<uint32_t, 256> hires_kit_palette()
{
    std::array<uint32_t, 256> p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 16) | ((255u - i) << 8) | (i ^ 0x5Au);
    return p;
}

// Fixture: a fresh program with the mode on; everything freed afterwards.
class HiresTest : public ::testing::Test {
protected:
    void SetUp() override { hires_kit_fresh(); }
    void TearDown() override
    {
        hires_reset();
        hires_kit_set_workers(nullptr);
    }
};
