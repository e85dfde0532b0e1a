// SPDX-License-Identifier: GPL-2.0-or-later
// Polygon rasterizing: edge writing and merging into the span arrays, with the
// rows a clipped edge spends left or right of the clip, then one call of the
// span filler.
#include "render/polygon_raster.h"

#include <algorithm>
#include <cstring>

#include "render/drawing_target.h"
#include "render/line_draw.h"
#include "render/line_walk.h"
#include "render/span_fill.h"

namespace {

void grille_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t) { prerender_grille_line(x0, y0, x1, y1); }

struct clip_columns {
    int32_t top, bottom, left, right;
};

// Mend: the span arrays have 480 rows; rows outside them (a clip beyond
// them) are neither written nor drawn.
bool span_row(int32_t y) { return y >= 0 && y < POLYGON_SPAN_ROWS; }

// Mend: a far edge whose long-line reduction counts rows on both sides of the
// clip in the same phase (before or after its visible part) has both sides'
// rows start next to that part, so rows further out get nothing from this
// polygon; the DOS program filled them from the spans an earlier polygon left,
// even past the rows of a small window. Each end of a row is marked with the
// number of the polygon that wrote it: the first chain writes both, the
// second chain's off-screen rows one. The second chain merges only into rows
// with both ends marked, and the filler skips rows without. Well-formed
// polygons mark both ends of every row they draw.
uint16_t span_start_polygon[POLYGON_SPAN_ROWS];
uint16_t span_end_polygon[POLYGON_SPAN_ROWS];
uint16_t current_polygon; // 0 is never a polygon's number

// A new polygon number; at the wrap the marks start over.
void next_polygon()
{
    current_polygon = static_cast<uint16_t>(current_polygon + 1);
    if (current_polygon == 0) {
        std::memset(span_start_polygon, 0, sizeof span_start_polygon);
        std::memset(span_end_polygon, 0, sizeof span_end_polygon);
        current_polygon = 1;
    }
}

bool span_written(int32_t y)
{
    return span_start_polygon[y] == current_polygon && span_end_polygon[y] == current_polygon;
}

void set_span(int32_t y, int32_t start, int32_t end)
{
    if (!span_row(y)) return;
    polygon_span_start[y] = as_i16(start);
    polygon_span_end[y] = as_i16(end);
    span_start_polygon[y] = span_end_polygon[y] = current_polygon;
}

// Rows first..last that this polygon did not write become empty spans.
void empty_unwritten_rows(int32_t first, int32_t last)
{
    for (int32_t y = first; y <= last; ++y) {
        if (span_written(y)) continue;
        polygon_span_start[y] = 0;
        polygon_span_end[y] = -1;
    }
}

// Calls f(y) for rows first - n .. first - 1 (before) or last + 1 .. last + n
// (after), as far as they lie in the span arrays.
template <typename F> void counted_rows(int32_t from, int32_t n, F&& f)
{
    const int32_t a = std::max<int32_t>(from, 0);
    const int32_t b = std::min<int32_t>(from + n, POLYGON_SPAN_ROWS);
    for (int32_t y = a; y < b; ++y) f(y);
}

// The off-screen rows of a set-up: fn(y, left side) for each.
template <typename F> void off_screen_rows(const line_setup& s, F&& fn)
{
    const int32_t first = static_cast<int32_t>(s.y) + (s.y_fraction >= 0x8000 ? 1 : 0);
    const int32_t last = s.y_end;
    counted_rows(first - s.left_before, s.left_before, [&](int32_t y) { fn(y, true); });
    counted_rows(first - s.right_before, s.right_before, [&](int32_t y) { fn(y, false); });
    counted_rows(last + 1, s.left_after, [&](int32_t y) { fn(y, true); });
    counted_rows(last + 1, s.right_after, [&](int32_t y) { fn(y, false); });
}

bool has_pixels(const line_setup& s, uint16_t result)
{
    const uint8_t c = static_cast<uint8_t>(s.type & 0xFF);
    return result == LINE_VISIBLE && s.count > 0 && c >= LINE_VERTICAL && c <= LINE_SHALLOW_RIGHT;
}

// First chain: each row's span becomes the edge's pixels on that row.
void generate_poly_edges(const line_setup& s, uint16_t result, const clip_columns& c)
{
    if (has_pixels(s, result))
        line_walk_rows(s, [](int32_t y, int32_t lo, int32_t hi) { set_span(y, lo, hi); });
    off_screen_rows(s, [&](int32_t y, bool left) {
        if (left) {
            set_span(y, c.left, c.left - 1);
        } else {
            set_span(y, c.right, c.right - 1);
        }
    });
}

// Second chain: the edge merged into the spans.
void polygon_merge_second_edge(const line_setup& s, uint16_t result, uint16_t mode, const clip_columns& c)
{
    if (has_pixels(s, result)) {
        if (mode == POLYGON_MERGE_MIN_MAX) {
            const bool leftward = (s.type & 0xFF) == LINE_SHALLOW_LEFT;
            auto merge = [](int32_t y, int32_t x) {
                if (polygon_span_end[y] < x) {
                    polygon_span_end[y] = as_i16(x);
                } else if (x < polygon_span_start[y]) {
                    polygon_span_start[y] = as_i16(x);
                }
            };
            line_walk_rows(s, [&](int32_t y, int32_t lo, int32_t hi) {
                if (!span_row(y) || !span_written(y)) return;
                merge(y, leftward ? hi : lo);
                if (lo != hi) merge(y, leftward ? lo : hi);
            });
        } else {
            // The first pixel outside its row's span decides the edge's side.
            // DOS quirk: from then on the edge replaces that side's column on
            // every row, even where the span becomes narrower or empty.
            enum { undecided, left_side, right_side } side = undecided;
            line_walk_rows(s, [&](int32_t y, int32_t lo, int32_t hi) {
                if (!span_row(y) || !span_written(y)) return;
                if (side == left_side) {
                    polygon_span_start[y] = as_i16(lo);
                } else if (side == right_side) {
                    polygon_span_end[y] = as_i16(hi);
                } else if (lo < polygon_span_start[y]) {
                    side = left_side;
                    polygon_span_start[y] = as_i16(lo);
                } else if (hi > polygon_span_end[y]) {
                    side = right_side;
                    polygon_span_end[y] = as_i16(hi);
                }
            });
        }
    }
    off_screen_rows(s, [&](int32_t y, bool left) {
        if (left) {
            polygon_span_start[y] = as_i16(c.left);
            span_start_polygon[y] = current_polygon;
        } else {
            polygon_span_end[y] = as_i16(c.right - 1);
            span_end_polygon[y] = current_polygon;
        }
    });
}

void set_fill(polygon_span_fn filler, polygon_line_fn degenerate)
{
    spritefunc = filler;
    imagefunc = degenerate;
}

// The callbacks of a fill with this span filler; colour 256 selects the
// grille instead, whatever the fill. Returns the colour to fill with.
uint16_t select_fill(uint16_t colour, polygon_span_fn filler)
{
    if (colour == GRILLE_COLOUR) {
        raster_fill_pattern = GRILLE_PATTERN;
        set_fill(draw_patterned_lines, grille_line);
        return 0;
    }
    set_fill(filler, preRender_line);
    return colour;
}

} // namespace

polygon_line_fn imagefunc = preRender_line;
polygon_span_fn spritefunc = draw_filled_lines;
int16_t polygon_span_start[POLYGON_SPAN_ROWS];
int16_t polygon_span_end[POLYGON_SPAN_ROWS];

void polygon_rasterize(uint16_t colour, int16_t count, const screen_point* pts, uint16_t mode)
{
    if (count <= 0) return;
    if (count == 1) {
        imagefunc(pts[0].x, pts[0].y, pts[0].x, pts[0].y, colour);
        return;
    }
    const sprite& target = drawing_sprite;
    const clip_columns c{target.clip_top, target.clip_bottom, static_cast<int16_t>(target.clip3d_left),
                         static_cast<int16_t>(target.clip3d_right)};
    int top_i = 0, bottom_i = 0;
    int16_t min_x = pts[0].x, max_x = pts[0].x;
    for (int i = 1; i < count; ++i) {
        if (pts[i].y <= pts[top_i].y) top_i = i;
        if (pts[i].y > pts[bottom_i].y) bottom_i = i;
        min_x = std::min(min_x, pts[i].x);
        max_x = std::max(max_x, pts[i].x);
    }
    const int16_t min_y = pts[top_i].y, max_y = pts[bottom_i].y;
    // DOS quirk: a polygon whose leftmost pixel lies in the last column is not drawn.
    if (max_x < c.left || min_x >= c.right - 1 || max_y < c.top || min_y >= c.bottom) return;
    if (min_x == max_x || min_y == max_y) {
        imagefunc(min_x, min_y, max_x, max_y, colour);
        return;
    }
    const bool inside = min_x >= c.left && max_x <= c.right - 1 && min_y >= c.top && max_y < c.bottom;
    const uint16_t unclipped = inside ? 1 : 0;

    next_polygon();
    line_setup s{};
    for (int i = top_i; i != bottom_i;) {
        const int j = i + 1 == count ? 0 : i + 1;
        if (pts[j].y > pts[i].y) {
            const uint16_t r = line_prepare(pts[i].x, pts[i].y, pts[j].x, pts[j].y, &s, unclipped);
            generate_poly_edges(s, r, c);
        }
        i = j;
    }
    for (int i = top_i; i != bottom_i;) {
        const int j = i == 0 ? count - 1 : i - 1;
        if (pts[j].y > pts[i].y) {
            const uint16_t r = line_prepare(pts[i].x, pts[i].y, pts[j].x, pts[j].y, &s, unclipped);
            polygon_merge_second_edge(s, r, mode, c);
        }
        i = j;
    }

    int32_t last = max_y;
    if (!inside) last = std::min<int32_t>(last, c.bottom - 1);
    int32_t first = std::max<int32_t>(c.top, min_y);
    // DOS quirk: a polygon that keeps one row after clipping draws nothing.
    if (last - first < 1) return;
    first = std::max<int32_t>(first, 0);
    last = std::min<int32_t>(last, POLYGON_SPAN_ROWS - 1);
    if (last < first) return;
    empty_unwritten_rows(first, last);
    spritefunc(&polygon_span_start[first], &polygon_span_end[first], as_i16(first), as_i16(last - first + 1), colour);
}

uint16_t polygon_select_default_fill(uint16_t colour) { return select_fill(colour, draw_filled_lines); }

void preRender_default(uint16_t colour, int16_t count, const screen_point* pts)
{
    polygon_rasterize(polygon_select_default_fill(colour), count, pts, POLYGON_MERGE_MIN_MAX);
}

void preRender_default_alt(uint16_t colour, int16_t count, const screen_point* pts)
{
    polygon_rasterize(polygon_select_default_fill(colour), count, pts, POLYGON_MERGE_SIDE_RULE);
}

void skybox_fill_polygon(uint16_t colour, int16_t count, const screen_point* pts)
{
    polygon_rasterize(polygon_select_default_fill(colour), count, pts, POLYGON_MERGE_MIN_MAX);
}

void wheel_fill_polygon(uint16_t colour, int16_t count, const screen_point* pts)
{
    polygon_rasterize(polygon_select_default_fill(colour), count, pts, POLYGON_MERGE_SIDE_RULE);
}

void preRender_patterned(uint16_t mask, uint16_t colour, int16_t count, const screen_point* pts)
{
    raster_fill_pattern = mask;
    polygon_rasterize(select_fill(colour, draw_patterned_lines), count, pts, POLYGON_MERGE_MIN_MAX);
}

void preRender_two_color(uint16_t mask, uint16_t colour, uint16_t alternate, int16_t count, const screen_point* pts)
{
    raster_fill_pattern = mask;
    raster_alternate_color = alternate;
    polygon_rasterize(select_fill(colour, draw_two_color_lines), count, pts, POLYGON_MERGE_MIN_MAX);
}

void polygon_raster_reset()
{
    imagefunc = preRender_line;
    spritefunc = draw_filled_lines;
    std::memset(polygon_span_start, 0, sizeof polygon_span_start);
    std::memset(polygon_span_end, 0, sizeof polygon_span_end);
    std::memset(span_start_polygon, 0, sizeof span_start_polygon);
    std::memset(span_end_polygon, 0, sizeof span_end_polygon);
    current_polygon = 0;
}
