// SPDX-License-Identifier: GPL-2.0-or-later
// The depth buffer of the high-resolution picture: inverse depths (f32) with
// a depth family per pixel (0 = empty), the setting of the open frame's depth
// window, and the one depth rule every writer applies.
#pragma once

#include <cfloat>
#include <cstdint>

#include "hires/hires_surface.h"

// The depth rule compares in single precision. A build that evaluates float
// expressions in a wider precision (x87 arithmetic) would decide ties
// differently and change the pictures; it is refused here (the build itself
// asks for SSE arithmetic on 32-bit x86).
static_assert(FLT_EVAL_METHOD == 0, "the high-resolution layer needs float arithmetic in single precision "
                                    "(build with -msse2 -mfpmath=sse)");

// The largest finite f32, as a double.
constexpr double HIRES_DEPTH_MAX = 3.4028234663852886e38;
// Ties: a new pixel loses only when the stored inverse depth is larger by
// more than this relative part.
constexpr float HIRES_DEPTH_TIE = 0x1p-21f;
constexpr double HIRES_DEPTH_TIE_F64 = 0x1p-21;

// The depth buffer: render_width x render_height entries each, allocated
// together on first use (the window is the open frame's, hires.depth_left..).
struct hires_depth_state {
    float* inverse_depth;
    uint32_t* depth_family;
};
extern hires_depth_state hires_depth;

// A ground plane: inverse depth a * x + b * y + c at pixel (x, y).
struct hires_ground {
    double a, b, c;
};

// A double narrowed to f32 without leaving its range (NaN stays NaN).
inline float hires_to_f32(double v)
{
    if (v > HIRES_DEPTH_MAX) return static_cast<float>(HIRES_DEPTH_MAX);
    if (v < -HIRES_DEPTH_MAX) return static_cast<float>(-HIRES_DEPTH_MAX);
    return static_cast<float>(v);
}

// The depth rule on one pixel's entries: true when the pixel is visible
// (and recorded). mode 0 tests against any family; modes 1 and 2 let the
// same family through untested, mode 2 also keeping the nearer depth.
inline bool hires_depth_rule(float* depth, uint32_t* family_entry, double v, uint32_t family, int32_t mode)
{
    if (!(v > 0.0) || v > HIRES_DEPTH_MAX || family == 0) return false;
    const uint32_t stored_family = *family_entry;
    if (mode == 0 || family != stored_family) {
        const float stored = *depth;
        const float vf = static_cast<float>(v);
        if (stored_family != 0 && stored > stored * HIRES_DEPTH_TIE + vf) return false;
        *depth = vf;
        *family_entry = family;
        return true;
    }
    if (mode == 2 && v > static_cast<double>(*depth)) *depth = static_cast<float>(v);
    return true;
}

// The same with a ground plane at (x, y): an empty pixel compares with the
// ground's inverse depth instead; the ground itself is never stored.
inline bool hires_depth_rule_ground(float* depth, uint32_t* family_entry, double v, uint32_t family, int32_t mode,
                                    const hires_ground& ground, int32_t x, int32_t y)
{
    if (!(v > 0.0) || v > HIRES_DEPTH_MAX || family == 0) return false;
    if (*family_entry != 0) return hires_depth_rule(depth, family_entry, v, family, mode);
    const double g = ground.a * x + ground.b * y + ground.c;
    if (g > g * HIRES_DEPTH_TIE_F64 + v) return false;
    *depth = static_cast<float>(v);
    *family_entry = family;
    return true;
}

// Sets the depth window (clipped to the open frame) and empties it.
void hires_depth_begin(int32_t left, int32_t right, int32_t top, int32_t bottom);
// The depth rule on one pixel of the open frame's depth window: 1 visible and
// recorded, 0 not.
int hires_depth_test(int32_t x, int32_t y, double invz, uint32_t family, int32_t mode);

// Frees the depth buffer (the window is cleared too).
void hires_depth_release();
