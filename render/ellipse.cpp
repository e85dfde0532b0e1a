// SPDX-License-Identifier: GPL-2.0-or-later
// Perimeter points: the two axis offsets mixed in the ratios 1:1/4, 1:1/2,
// 1:3/4 and 1:1 and brought back to the axis length by Q14 factors; every sum
// 16-bit.
#include "render/ellipse.h"

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"

namespace {

// 1 / |(1, r)| in Q14 for the mixing ratios r.
constexpr int16_t Q14_NORM_QUARTER = 15895;
// Worked through the comment above: (1, 1/2) has length about 1.118 and 16384 / 1.118 is 14654;
// (1, 3/4) has length 1.25, giving 13107; (1, 1) has about 1.414, giving 11585.
constexpr int16_t Q14_NORM_HALF = 14654;
constexpr int16_t Q14_NORM_THREE_QUARTERS = 13107;
constexpr int16_t Q14_NORM_ONE = 11585;

// The mix is summed in int and narrowed to 16 bits by as_i16 before the Q14 factor, keeping each
// sum 16-bit.
int16_t m(int32_t v, int16_t k) { return multiply_and_scale(as_i16(v), k); }
int16_t half(int16_t v) { return sar16(v, 1); }
// Two halvings, each dropping a bit: quarter(7) is half(3), which is 1.
int16_t quarter(int16_t v) { return half(half(v)); }

// Each point is c + u·cos + v·sin, with (cos, sin) taken from the mixes (1, r) scaled by 1 / |(1,
// r)|. Index 0 lies on axis a and index 4 on axis b. Example x-coordinate: c = 100, a = 140, b =
// 100 give u = 40, v = 0 and o ≈ 40, 35, 28, 17, 0, -17, -28, -35. The outputs are then out[0] =
// 140, out[4] = 100 and out[8] = 60.
void wheel_coordinate(int16_t c, int16_t a, int16_t b, int16_t out[WHEEL_PERIMETER_POINTS])
{
    const int16_t u = as_i16(a - c), v = as_i16(b - c);
    const int16_t o[8] = {u,
                          m(u + half(v), Q14_NORM_HALF),
                          m(u + v, Q14_NORM_ONE),
                          m(half(u) + v, Q14_NORM_HALF),
                          v,
                          m(v - half(u), Q14_NORM_HALF),
                          m(v - u, Q14_NORM_ONE),
                          m(half(v) - u, Q14_NORM_HALF)};
    // The second half mirrors the first through the centre, so only eight mixes are computed.
    for (int i = 0; i < 8; ++i) {
        out[i] = as_i16(c + o[i]);
        out[i + 8] = as_i16(c - o[i]);
    }
}

} // namespace

// Works like the wheel version, with the ratios 1/4, 1/2 and 3/4 on both sides of the diagonal.
// The 3/4 parts are built as half plus quarter. Index 8 lies on axis b and index 16 at 2c - a.
void sphere_build_coordinate(int16_t c, int16_t a, int16_t b, int16_t out[SPHERE_PERIMETER_POINTS])
{
    const int16_t u = as_i16(a - c), v = as_i16(b - c);
    const int16_t o[16] = {u,
                           m(u + quarter(v), Q14_NORM_QUARTER),
                           m(u + half(v), Q14_NORM_HALF),
                           m(u + half(v) + quarter(v), Q14_NORM_THREE_QUARTERS),
                           m(u + v, Q14_NORM_ONE),
                           m(v + half(u) + quarter(u), Q14_NORM_THREE_QUARTERS),
                           m(v + half(u), Q14_NORM_HALF),
                           m(v + quarter(u), Q14_NORM_QUARTER),
                           v,
                           m(v - quarter(u), Q14_NORM_QUARTER),
                           m(v - half(u), Q14_NORM_HALF),
                           m(v - half(u) - quarter(u), Q14_NORM_THREE_QUARTERS),
                           m(v - u, Q14_NORM_ONE),
                           m(half(v) + quarter(v) - u, Q14_NORM_THREE_QUARTERS),
                           m(half(v) - u, Q14_NORM_HALF),
                           m(quarter(v) - u, Q14_NORM_QUARTER)};
    for (int i = 0; i < 16; ++i) {
        out[i] = as_i16(c + o[i]);
        out[i + 16] = as_i16(c - o[i]);
    }
}

// Both coordinates use the same mix coefficients, so each point is the same combination of the
// vectors a - c and b - c. The polygon is therefore an ellipse with conjugate axes at a and b.
void sphere_build_perimeter(screen_point c, screen_point a, screen_point b, screen_point out[SPHERE_PERIMETER_POINTS])
{
    int16_t xs[SPHERE_PERIMETER_POINTS], ys[SPHERE_PERIMETER_POINTS];
    sphere_build_coordinate(c.x, a.x, b.x, xs);
    sphere_build_coordinate(c.y, a.y, b.y, ys);
    for (int i = 0; i < SPHERE_PERIMETER_POINTS; ++i) out[i] = {xs[i], ys[i]};
}

void wheel_build_perimeter(screen_point c, screen_point a, screen_point b, screen_point out[WHEEL_PERIMETER_POINTS])
{
    int16_t xs[WHEEL_PERIMETER_POINTS], ys[WHEEL_PERIMETER_POINTS];
    wheel_coordinate(c.x, a.x, b.x, xs);
    wheel_coordinate(c.y, a.y, b.y, ys);
    for (int i = 0; i < WHEEL_PERIMETER_POINTS; ++i) out[i] = {xs[i], ys[i]};
}

void wheel_build_rim_perimeters(screen_point c, screen_point a, screen_point b, int16_t scale,
                                screen_point outer[WHEEL_PERIMETER_POINTS], screen_point inner[WHEEL_PERIMETER_POINTS])
{
    wheel_build_perimeter(c, a, b, outer);
    // The inner axis points are pulled toward the centre: with a scale of 8192 (one half in Q14)
    // and a.x - c.x = 40, ia.x is about c.x + 20. Both rims share the centre c.
    const screen_point ia{as_i16(c.x + m(a.x - c.x, scale)), as_i16(c.y + m(a.y - c.y, scale))};
    const screen_point ib{as_i16(c.x + m(b.x - c.x, scale)), as_i16(c.y + m(b.y - c.y, scale))};
    wheel_build_perimeter(c, ia, ib, inner);
}
