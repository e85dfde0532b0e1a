// SPDX-License-Identifier: GPL-2.0-or-later
// Ellipse perimeters in screen space (a 16-gon for wheels, a 32-gon for large
// spheres) from a centre and two axis points, in the DOS program's Q14
// arithmetic, and the row table of small spheres.
#pragma once

#include <array>
#include <cstdint>

#include "render/polygon_raster.h"

constexpr int WHEEL_PERIMETER_POINTS = 16;
constexpr int SPHERE_PERIMETER_POINTS = 32;
constexpr int SPHERE_ROW_TABLE_LARGEST = 39; // larger spheres are drawn as 32-gons

namespace ellipse_detail {
// w(h, k) = floor(1.25 sqrt(h^2 - (h - 1 - k)^2) + 0.5), the largest w with
// (4w - 2)^2 <= 25 (h^2 - (h - 1 - k)^2), in integers.
constexpr uint8_t sphere_half_width(int h, int k)
{
    const int d = h - 1 - k;
    const int q = 25 * (h * h - d * d);
    int w = 0;
    while ((4 * (w + 1) - 2) * (4 * (w + 1) - 2) <= q) ++w;
    return static_cast<uint8_t>(w);
}
constexpr int SPHERE_ROW_ENTRIES = SPHERE_ROW_TABLE_LARGEST * (SPHERE_ROW_TABLE_LARGEST + 1) / 2;
constexpr std::array<uint8_t, SPHERE_ROW_ENTRIES> make_sphere_rows()
{
    std::array<uint8_t, SPHERE_ROW_ENTRIES> t{};
    int at = 0;
    for (int h = 1; h <= SPHERE_ROW_TABLE_LARGEST; ++h)
        for (int k = 0; k < h; ++k) t[at++] = sphere_half_width(h, k);
    return t;
}
} // namespace ellipse_detail

// Entry h (1..39) lists h half-widths for the rows from the top down to the
// middle; entries follow one another.
inline constexpr std::array<uint8_t, ellipse_detail::SPHERE_ROW_ENTRIES> sphere_radius_rows =
    ellipse_detail::make_sphere_rows();
// The first half-width of entry h.
constexpr int sphere_radius_rows_entry(int h) { return (h - 1) * h / 2; }

static_assert(sphere_radius_rows[sphere_radius_rows_entry(1)] == 1);
static_assert(sphere_radius_rows[sphere_radius_rows_entry(4)] == 3 && sphere_radius_rows[sphere_radius_rows_entry(4) + 1] == 4 &&
              sphere_radius_rows[sphere_radius_rows_entry(4) + 2] == 5 && sphere_radius_rows[sphere_radius_rows_entry(4) + 3] == 5);
static_assert(sphere_radius_rows[sphere_radius_rows_entry(39)] == 11 && sphere_radius_rows[sphere_radius_rows_entry(39) + 1] == 15 &&
              sphere_radius_rows[sphere_radius_rows_entry(39) + 2] == 19 && sphere_radius_rows[sphere_radius_rows_entry(39) + 3] == 22);

// One coordinate of the 32-gon: out[0..31] from centre c and axis points a, b.
void sphere_build_coordinate(int16_t c, int16_t a, int16_t b, int16_t out[SPHERE_PERIMETER_POINTS]);
void sphere_build_perimeter(screen_point c, screen_point a, screen_point b, screen_point out[SPHERE_PERIMETER_POINTS]);
void wheel_build_perimeter(screen_point c, screen_point a, screen_point b, screen_point out[WHEEL_PERIMETER_POINTS]);
// The outer perimeter from (c, a, b) and the inner one with both axes scaled
// by scale (Q14).
void wheel_build_rim_perimeters(screen_point c, screen_point a, screen_point b, int16_t scale,
                                screen_point outer[WHEEL_PERIMETER_POINTS], screen_point inner[WHEEL_PERIMETER_POINTS]);
