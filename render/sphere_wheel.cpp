// SPDX-License-Identifier: GPL-2.0-or-later
// Spheres and wheels.
#include "render/sphere_wheel.h"

#include <algorithm>

#include "render/drawing_target.h"
#include "render/ellipse.h"
#include "render/line_draw.h"
#include "render/raster_2d.h"
#include "render/span_fill.h"

namespace {

// The starts and ends tables hold both mirrored halves of the row table, hence twice the largest
// half-height.
constexpr int SPHERE_TABLE_ROWS = 2 * SPHERE_ROW_TABLE_LARGEST;
// Nine outer rim points followed by nine inner rim points.
constexpr int WHEEL_SIDE_POINTS = 18;

void fill_part(uint16_t colour, int16_t count, const screen_point* pts)
{
    // Every part is filled through the default filler for its colour with the merge-side rule.
    polygon_rasterize(polygon_select_default_fill(colour), count, pts, POLYGON_MERGE_SIDE_RULE);
}

} // namespace

void preRender_sphere(int16_t x, int16_t y, int16_t r, uint16_t colour)
{
    const uint16_t ru = static_cast<uint16_t>(r);
    // n = r + r/16 - r/4 with unsigned shifts, about 0.81 r rows; e.g. r 32 gives 32 + 2 - 8 = 26.
    const int16_t n = as_i16(ru + (ru >> 4) - (ru >> 2));
    if (n <= 0) return;
    // For the grille colour a single pixel is drawn in colour 0, and only where grille_bit is set.
    const bool grille = colour == GRILLE_COLOUR;
    if (n == 1) {
        if (!grille) {
            sprite_putpixel_clipped(x, y, static_cast<uint8_t>(colour));
        } else if (grille_bit(x, y)) {
            sprite_putpixel_clipped(x, y, 0);
        }
        return;
    }
    const sprite& s = drawing_sprite;
    const int16_t top = s.clip_top, bottom = s.clip_bottom;
    const int16_t left = static_cast<int16_t>(s.clip3d_left), right = static_cast<int16_t>(s.clip3d_right);
    // t is the ellipse's top row, h its half-height rounded up, and w = h + h/4 a generous
    // half-width for rejection; n 26 gives t = y-13, h 13, w 16.
    const int16_t t = as_i16(y - (n >> 1));
    const int16_t h = as_i16(n - (n >> 1));
    if (t >= bottom || top >= as_i16(y + h)) return;
    const int16_t w = as_i16(h + (h >> 2));
    if (as_i16(right - 1) < as_i16(x - w) || as_i16(x + w) < left) return;

    // Half-heights beyond the row table use the 32-gon, with axis points n/2 below and r/2 to the
    // right of the centre.
    if (h > SPHERE_ROW_TABLE_LARGEST) {
        screen_point perimeter[SPHERE_PERIMETER_POINTS];
        sphere_build_perimeter({x, y}, {x, as_i16(y + (n >> 1))}, {as_i16(x + (ru >> 1)), y}, perimeter);
        fill_part(colour, SPHERE_PERIMETER_POINTS, perimeter);
        return;
    }

    int16_t starts[SPHERE_TABLE_ROWS], ends[SPHERE_TABLE_ROWS];
    // Half-width k serves both row k and its mirror row n-1-k.
    const uint8_t* widths = &sphere_radius_rows[static_cast<size_t>(sphere_radius_rows_entry(h))];
    int first = 0, last = n - 1;
    bool dropping = true;
    for (int k = 0; k < h; ++k) {
        const int16_t lo = as_i16(x - widths[k]);
        const int16_t hi = as_i16(x + widths[k]);
        // Pairs wholly outside (only at the top and bottom) are dropped.
        if (dropping && (lo > as_i16(right - 1) || hi < left)) {
            first = k + 1;
            last = n - 2 - k;
            continue;
        }
        dropping = false;
        starts[k] = starts[n - 1 - k] = std::max(lo, left);
        ends[k] = ends[n - 1 - k] = std::min(hi, as_i16(right - 1));
    }
    // The rows clipped to the clip rows.
    int32_t row0 = static_cast<int32_t>(t) + first;
    if (row0 < top) {
        first += top - row0;
        row0 = top;
    }
    // last is limited so that row t+last stays above the clip bottom.
    last = std::min<int32_t>(last, static_cast<int32_t>(bottom) - 1 - t);
    if (last < first) return;
    if (grille) {
        // The grille sets its pattern and draws in colour 0 with the patterned filler.
        raster_fill_pattern = GRILLE_PATTERN;
        draw_patterned_lines(&starts[first], &ends[first], as_i16(row0), as_i16(last - first + 1), 0);
    } else {
        draw_filled_lines(&starts[first], &ends[first], as_i16(row0), as_i16(last - first + 1), colour);
    }
}

void sphere_draw_polygon(screen_point centre, screen_point axis1, screen_point axis2, uint16_t colour)
{
    screen_point perimeter[SPHERE_PERIMETER_POINTS];
    sphere_build_perimeter(centre, axis1, axis2, perimeter);
    fill_part(colour, SPHERE_PERIMETER_POINTS, perimeter);
}

void preRender_wheel(const screen_point pts[4], int16_t rim_scale, uint16_t c1, uint16_t c2, uint16_t c3)
{
    screen_point outer[WHEEL_PERIMETER_POINTS], inner[WHEEL_PERIMETER_POINTS], far[WHEEL_PERIMETER_POINTS];
    wheel_build_rim_perimeters(pts[0], pts[1], pts[2], rim_scale, outer, inner);
    const int16_t dx = as_i16(pts[3].x - pts[0].x), dy = as_i16(pts[3].y - pts[0].y);
    // The far rim is the outer rim shifted by the offset from the near centre to the far centre.
    for (int i = 0; i < WHEEL_PERIMETER_POINTS; ++i) far[i] = {as_i16(outer[i].x + dx), as_i16(outer[i].y + dy)};

    // Tread quads between matching near and far points; wrapping j with the mask requires
    // WHEEL_PERIMETER_POINTS to be a power of two.
    for (int i = 0; i < WHEEL_PERIMETER_POINTS; ++i) {
        const int j = (i + 1) & (WHEEL_PERIMETER_POINTS - 1);
        const screen_point quad[4] = {outer[i], outer[j], far[j], far[i]};
        fill_part(c1, 4, quad);
    }

    // From the topmost outer point, each side polygon takes nine outer points going one way and
    // returns along nine inner points.
    int top = 0;
    for (int i = 1; i < WHEEL_PERIMETER_POINTS; ++i)
        if (outer[i].y < outer[top].y) top = i;
    auto at = [](int i) { return i & (WHEEL_PERIMETER_POINTS - 1); };
    screen_point side[WHEEL_SIDE_POINTS];
    for (int k = 0; k <= 8; ++k) {
        side[k] = outer[at(top + k)];
        side[9 + k] = inner[at(top + 8 - k)];
    }
    fill_part(c2, WHEEL_SIDE_POINTS, side);
    for (int k = 0; k <= 8; ++k) {
        side[k] = outer[at(top - k)];
        side[9 + k] = inner[at(top - 8 + k)];
    }
    fill_part(c2, WHEEL_SIDE_POINTS, side);

    // The hub is filled last, over the sides.
    fill_part(c3, WHEEL_PERIMETER_POINTS, inner);
}
