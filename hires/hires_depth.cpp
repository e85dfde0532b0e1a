// SPDX-License-Identifier: GPL-2.0-or-later
// The depth buffer, its window and the single-pixel depth tests.
#include "hires/hires_depth.h"

#include <cstdlib>

#include "hires/hires_band.h"

float* inverse_depth;
uint32_t* depth_family;
int32_t depth_left, depth_right, depth_top, depth_bottom;

namespace {

int32_t clamp_to(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

void allocate_buffer()
{
    if (inverse_depth != nullptr) return;
    const size_t pixels = static_cast<size_t>(render_width) * static_cast<size_t>(render_height);
    inverse_depth = static_cast<float*>(hires_allocate(pixels * sizeof(float), true));
    depth_family = static_cast<uint32_t*>(hires_allocate(pixels * sizeof(uint32_t), true));
    if (inverse_depth == nullptr || depth_family == nullptr) {
        hires_depth_release();
        hires_out_of_memory();
    }
}

} // namespace

void hires_depth_window_clear()
{
    depth_left = 0;
    depth_right = 0;
    depth_top = 0;
    depth_bottom = 0;
}

void hires_depth_release()
{
    std::free(inverse_depth);
    std::free(depth_family);
    inverse_depth = nullptr;
    depth_family = nullptr;
    hires_depth_window_clear();
}

void hires_depth_begin(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    hires_depth_window_clear();
    if (active == nullptr) return;
    const hires_clip& c = hires_frame_clip;
    left = clamp_to(left, c.left, c.right);
    right = clamp_to(right, c.left, c.right);
    top = clamp_to(top, c.top, c.bottom);
    bottom = clamp_to(bottom, c.top, c.bottom);
    if (right <= left || bottom <= top) return;
    allocate_buffer();
    depth_left = left;
    depth_right = right;
    depth_top = top;
    depth_bottom = bottom;
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = depth_family + static_cast<size_t>(y) * static_cast<size_t>(render_width);
        for (int32_t x = left; x < right; ++x) row[x] = 0;
    }
}

int hires_depth_test(int32_t x, int32_t y, double invz, uint32_t family, int32_t mode)
{
    if (active == nullptr || x < depth_left || x >= depth_right || y < depth_top || y >= depth_bottom) return 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(render_width) + static_cast<size_t>(x);
    return hires_depth_rule(inverse_depth + at, depth_family + at, invz, family, mode) ? 1 : 0;
}

int hires_raster_depth_test(const hires_band* band, int32_t x, int32_t y, double invz, uint32_t family, int32_t mode)
{
    const hires_target* t = band->target;
    if (t->surface == nullptr || !hires_band_holds(*band, x, y, t->depth_left, t->depth_right, t->depth_top, t->depth_bottom))
        return 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x);
    return hires_depth_rule(t->inverse_depth + at, t->depth_family + at, invz, family, mode) ? 1 : 0;
}
