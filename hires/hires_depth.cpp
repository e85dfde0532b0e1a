// SPDX-License-Identifier: GPL-2.0-or-later
// The depth buffer, the setting of the depth window and the single-pixel
// depth test of the open frame.
#include "hires/hires_depth.h"

#include <cstdlib>

hires_depth_state hires_depth;

namespace {

// Expects low <= high; for example clamp_to(-5, 0, 640) gives 0 and clamp_to(700, 0, 640) gives
// 640.
int32_t clamp_to(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

void allocate_buffer()
{
    // Both buffers are allocated together on first use and kept until hires_depth_release. Their
    // size comes from the render size at that moment, so a scale change must release them before
    // the next frame.
    if (hires_depth.inverse_depth != nullptr) return;
    const size_t pixels = static_cast<size_t>(hires.render_width) * static_cast<size_t>(hires.render_height);
    // The inverse depths are not cleared here. A pixel whose family entry is 0 is empty, and the
    // depth rule reads its stored depth only when the family is non-zero.
    hires_depth.inverse_depth = static_cast<float*>(hires.allocate(pixels * sizeof(float), true));
    hires_depth.depth_family = static_cast<uint32_t*>(hires.allocate(pixels * sizeof(uint32_t), true));
    // If either allocation fails, both pointers go through the release, which frees the one that
    // succeeded and zeroes the state, and then the out-of-memory path runs.
    if (hires_depth.inverse_depth == nullptr || hires_depth.depth_family == nullptr) {
        hires_depth_release();
        hires_out_of_memory();
    }
}

} // namespace

void hires_depth_release()
{
    std::free(hires_depth.inverse_depth);
    std::free(hires_depth.depth_family);
    hires_depth = hires_depth_state{};
    hires_depth_window_clear();
}

void hires_depth_begin(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // The window is cleared first, so every early return below leaves no window from an earlier
    // frame, and hires_depth_test then rejects every pixel.
    hires_depth_window_clear();
    if (hires.active == nullptr) return;
    const pixel_box& c = hires.frame_clip;
    left = clamp_to(left, c.left, c.right);
    right = clamp_to(right, c.left, c.right);
    top = clamp_to(top, c.top, c.bottom);
    bottom = clamp_to(bottom, c.top, c.bottom);
    // After clipping, a window wholly outside the frame collapses. For example, left 700 and right
    // 900 with a clip right of 640 both become 640, and the buffer is not even allocated.
    if (right <= left || bottom <= top) return;
    allocate_buffer();
    hires.depth_left = left;
    hires.depth_right = right;
    hires.depth_top = top;
    hires.depth_bottom = bottom;
    // Only the window's family entries are emptied; zeroing the families is enough to empty every
    // pixel.
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = hires_depth.depth_family + static_cast<size_t>(y) * static_cast<size_t>(hires.render_width);
        for (int32_t x = left; x < right; ++x) row[x] = 0;
    }
}

int hires_depth_test(int32_t x, int32_t y, double invz, uint32_t family, int32_t mode)
{
    // Points outside the window give 0 before any index is formed, so the buffer is never read
    // outside its rows and columns.
    if (hires.active == nullptr || x < hires.depth_left || x >= hires.depth_right || y < hires.depth_top ||
        y >= hires.depth_bottom)
        return 0;
    // Row-major index: with render_width 1280, pixel (3, 2) is entry 2 * 1280 + 3 = 2563.
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(hires.render_width) + static_cast<size_t>(x);
    return hires_depth_rule(hires_depth.inverse_depth + at, hires_depth.depth_family + at, invz, family, mode) ? 1 : 0;
}
