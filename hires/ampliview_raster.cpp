// SPDX-License-Identifier: GPL-2.0-or-later
// The command buffer (main thread) and the band jobs (any render worker). A
// job reads the commands, edges, bins and ground plane, which nothing writes
// while it runs, and writes only its own band's rows and reverted count.
#include "hires/ampliview_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hires/hires_drawn.h"
#include "hires/render_workers.h"
#include "runtime/fatal.h"

ampliview_state ampliview;

namespace {

uint32_t command_capacity;
uint32_t edge_capacity;
// The ground plane of the scene (inverse depth a * x + b * y + c), when
// ground_enabled.
uint8_t ground_enabled;
hires_ground ground;

// A shared command is lifted this much towards the camera, so that a decal
// stays in front of the surface it lies on.
constexpr double SHARED_LIFT = 1.0001;
constexpr double NOTHING_BEHIND = 1.7976931348623157e308; // the largest double
constexpr uint32_t EDGES_INITIAL = 4096;
constexpr uint32_t COMMANDS_INITIAL = 1024;
constexpr uint64_t BIN_INITIAL = 256;
constexpr uint32_t COMMAND_LIMIT = 0xFFFFFFFEu;
constexpr uint32_t AREA_ROW_PIXELS = 1280;
constexpr int32_t MAX_CROSSINGS = AMPLIVIEW_MAX_VERTICES;

const char NO_MEMORY[] = "Cannot allocate Ampliview command buffer";
const char TOO_LARGE[] = "Ampliview command buffer exceeds addressable memory";

// A new block of `capacity` elements holding the first `used` of the old one;
// the old one is freed.
template <typename T>
T* regrow(T* old, uint64_t used, uint64_t capacity)
{
    if (capacity > SIZE_MAX / sizeof(T)) fatal_error(TOO_LARGE);
    T* block = static_cast<T*>(hires.allocate(static_cast<size_t>(capacity) * sizeof(T), false));
    if (block == nullptr) fatal_error(NO_MEMORY);
    if (used != 0) std::memcpy(block, old, static_cast<size_t>(used) * sizeof(T));
    std::free(old);
    return block;
}

// Room for `more` edges after the used ones.
void reserve_edges(uint32_t more)
{
    const uint64_t needed = static_cast<uint64_t>(ampliview.edge_count) + more;
    if (needed <= edge_capacity) return;
    uint64_t capacity = edge_capacity == 0 ? EDGES_INITIAL : edge_capacity;
    while (capacity < needed) capacity *= 2;
    if (capacity > UINT32_MAX) fatal_error(TOO_LARGE);
    ampliview.edges = regrow(ampliview.edges, ampliview.edge_count, capacity);
    edge_capacity = static_cast<uint32_t>(capacity);
}

void reserve_command()
{
    if (ampliview.command_count < command_capacity) return;
    if (command_capacity > UINT32_MAX / 2) fatal_error(TOO_LARGE);
    const uint32_t capacity = command_capacity == 0 ? COMMANDS_INITIAL : 2 * command_capacity;
    ampliview.commands = regrow(ampliview.commands, ampliview.command_count, capacity);
    command_capacity = capacity;
}

void bin_push(command_bin& bin, uint32_t command)
{
    if (bin.count == bin.capacity) {
        if (bin.capacity > UINT64_MAX / 2) fatal_error(TOO_LARGE);
        const uint64_t capacity = bin.capacity == 0 ? BIN_INITIAL : 2 * bin.capacity;
        bin.indices = regrow(bin.indices, bin.count, capacity);
        bin.capacity = capacity;
    }
    bin.indices[bin.count++] = command;
}

bool coordinate_ok(double v) { return v >= -HIRES_DEPTH_MAX && v <= HIRES_DEPTH_MAX; }
bool depth_ok(double v) { return v > 0.0 && v <= HIRES_DEPTH_MAX; }

// The plane through the first vertex and the consecutive pair that spans the
// largest area with it; planar when every vertex lies on it within the depth
// tie. c holds the half-pixel offset, so integer pixels give pixel centres.
void fit_plane(const scene_vertex* v, uint32_t count, raster_command& c)
{
    c.plane_a = c.plane_b = c.plane_c = 0.0;
    c.planar = 0;
    const scene_vertex& p0 = v[0];
    uint32_t best = 0;
    double best_area = 0.0;
    for (uint32_t i = 1; i + 1 < count; ++i) {
        const double area = std::fabs((v[i].x - p0.x) * (v[i + 1].y - p0.y) - (v[i].y - p0.y) * (v[i + 1].x - p0.x));
        if (area > best_area) {
            best_area = area;
            best = i;
        }
    }
    if (best == 0) return;
    const double x1 = v[best].x - p0.x, y1 = v[best].y - p0.y, z1 = v[best].invz - p0.invz;
    const double x2 = v[best + 1].x - p0.x, y2 = v[best + 1].y - p0.y, z2 = v[best + 1].invz - p0.invz;
    const double cross = x1 * y2 - y1 * x2;
    const double a = (z1 * y2 - z2 * y1) / cross;
    const double b = (x1 * z2 - x2 * z1) / cross;
    const double t = p0.invz - a * p0.x - b * p0.y;
    for (uint32_t i = 0; i < count; ++i) {
        // Written so that a plane that is not a number is never planar.
        if (!(std::fabs(a * v[i].x + b * v[i].y + t - v[i].invz) <= v[i].invz * HIRES_DEPTH_TIE_F64)) return;
    }
    c.plane_a = a;
    c.plane_b = b;
    c.plane_c = t + 0.5 * (a + b);
    c.planar = 1;
}

// Stores the side from p to q unless it is horizontal or covers no row; row r
// is covered when r + 0.5 lies in [top y, bottom y).
void add_edge(const scene_vertex& p, const scene_vertex& q)
{
    if (p.y == q.y) return;
    const scene_vertex& top = p.y < q.y ? p : q;
    const scene_vertex& bottom = p.y < q.y ? q : p;
    if (bottom.y <= 0.5 || top.y > AMPLIVIEW_ROWS - 0.5) return;
    // Both conversions are of values inside (0, 800]: the tests above bound them.
    const int32_t row_begin = top.y <= 0.5 ? 0 : static_cast<int32_t>(std::ceil(top.y - 0.5));
    const int32_t row_end = bottom.y >= AMPLIVIEW_ROWS ? AMPLIVIEW_ROWS : static_cast<int32_t>(std::ceil(bottom.y - 0.5));
    if (row_end <= row_begin) return;
    const double dy = bottom.y - top.y;
    raster_edge& e = ampliview.edges[ampliview.edge_count++];
    e.x_top = top.x;
    e.y_top = top.y;
    e.invz_top = top.invz;
    e.dx_dy = (bottom.x - top.x) / dy;
    e.dinvz_dy = (bottom.invz - top.invz) / dy;
    e.row_begin = row_begin;
    e.row_end = row_end;
}

struct crossing {
    double x, invz;
};

bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The replacement pieces of a merge, joined where a piece continues the last
// one with the same command and the same depth line.
struct piece_list {
    row_span* pieces;
    int32_t count;
    void add(int32_t x0, int32_t x1, double intercept, double slope, uint32_t command)
    {
        if (x0 >= x1) return;
        if (count > 0) {
            row_span& last = pieces[count - 1];
            if (last.x1 == x0 && last.command == command && same_bits(last.intercept, intercept) &&
                same_bits(last.slope, slope)) {
                last.x1 = x1;
                return;
            }
        }
        pieces[count++] = row_span{x0, x1, intercept, slope, command};
    }
};

// The split of [a, b) where the difference of two depth lines changes sign:
// d(a) at a, d(b - 1) at b - 1. A crossing that is not a number splits at a.
int32_t split_at(int32_t a, int32_t b, double da, double db)
{
    const double xc = a - (b - 1 - a) * da / (db - da);
    double s = std::ceil(xc);
    if (da >= 0.0 && s == xc) s += 1.0;
    if (!(s > a)) return a;
    if (s >= b) return b;
    return static_cast<int32_t>(s);
}

// Merges the new span [x0, x1) of command `index` with depth line
// (intercept, slope) into the row's sorted, gap-free span list.
void merge_span(row_span* spans, int32_t* span_count, row_span* scratch, int32_t row, int32_t x0, int32_t x1,
                double intercept, double slope, uint32_t index)
{
    const raster_command& n = ampliview.commands[index];
    const bool n_shared = (n.flags & DRAW_STYLE_SHARED) != 0;
    const bool n_no_depth = (n.flags & DRAW_STYLE_NO_DEPTH) != 0;
    const bool ground_case = ground_enabled != 0 && (n.flags & DRAW_STYLE_LINE) != 0;
    // N's depth, raised by the tie so that the later command wins ties.
    auto v_of = [&](int32_t x) {
        if (n_no_depth) return 0.0;
        double v = intercept + slope * x;
        if (n_shared) v *= SHARED_LIFT;
        return v * (1.0 + HIRES_DEPTH_TIE_F64);
    };
    auto ground_of = [&](int32_t x) { return ground.a * x + ground.b * row + ground.c; };

    int32_t count = *span_count;
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (spans[mid].x1 > x0) hi = mid;
        else lo = mid + 1;
    }
    const int32_t first = lo;
    if (first >= count) return;
    piece_list t{scratch, 0};
    if (spans[first].x0 < x0) t.add(spans[first].x0, x0, spans[first].intercept, spans[first].slope, spans[first].command);
    int32_t i = first;
    for (; i < count && spans[i].x0 < x1; ++i) {
        const row_span e = spans[i];
        const int32_t a = std::max(x0, e.x0);
        const int32_t b = std::min(x1, e.x1);
        const raster_command* ec = e.command != AMPLIVIEW_NO_COMMAND ? &ampliview.commands[e.command] : nullptr;
        if (n_shared && n.family != 0 && ec != nullptr && ec->family == n.family) {
            // The same surface: the decal wins and keeps the surface's depth.
            t.add(a, b, e.intercept, e.slope, index);
            continue;
        }
        auto d_of = [&](int32_t x) {
            const double v = v_of(x);
            if (ec == nullptr) return ground_case ? v - ground_of(x) : v + NOTHING_BEHIND;
            if ((ec->flags & DRAW_STYLE_NO_DEPTH) != 0) return ground_case ? v - ground_of(x) : v;
            double w = e.intercept + e.slope * x;
            if ((ec->flags & DRAW_STYLE_SHARED) != 0) w *= SHARED_LIFT;
            return v - w;
        };
        const double da = d_of(a);
        const double db = d_of(b - 1);
        if (da >= 0.0 && db >= 0.0) {
            t.add(a, b, intercept, slope, index);
        } else if (da < 0.0 && db < 0.0) {
            t.add(a, b, e.intercept, e.slope, e.command);
        } else {
            const int32_t s = split_at(a, b, da, db);
            if (da >= 0.0) {
                t.add(a, s, intercept, slope, index);
                t.add(s, b, e.intercept, e.slope, e.command);
            } else {
                t.add(a, s, e.intercept, e.slope, e.command);
                t.add(s, b, intercept, slope, index);
            }
        }
    }
    const row_span& last = spans[i - 1];
    if (last.x1 > x1) t.add(x1, last.x1, last.intercept, last.slope, last.command);
    // Every span and every piece is at least a pixel wide, and together they
    // cover the clip columns (at most 1280) without a gap: neither the
    // pieces nor the new list can outgrow their 1282 places.
    const int32_t removed = i - first;
    std::memmove(spans + first + t.count, spans + i, static_cast<size_t>(count - i) * sizeof(row_span));
    std::memcpy(spans + first, scratch, static_cast<size_t>(t.count) * sizeof(row_span));
    *span_count = count - removed + t.count;
}

// One direct run: through the span writer, or pixel by pixel against the
// ground plane for lines while the ground is on.
void draw_direct(hires_band* band, const raster_command& c, int32_t row, int32_t x0, int32_t x1, double intercept,
                 double slope)
{
    const double k = (c.flags & DRAW_STYLE_SHARED) != 0 ? SHARED_LIFT : 1.0;
    const double start = (intercept + slope * x0) * k;
    const double step = slope * k;
    const int32_t depth_mode = (c.flags & DRAW_STYLE_SHARED) != 0 ? 1 : 0;
    const uint8_t colour = static_cast<uint8_t>(c.colour);
    const uint8_t colour2 = static_cast<uint8_t>(c.colour2);
    if (ground_enabled != 0 && (c.flags & DRAW_STYLE_LINE) != 0) {
        double v = start;
        for (int32_t x = x0; x < x1; ++x, v += step) {
            uint8_t pixel = colour;
            if (c.material_mode == MATERIAL_HOLES) {
                if (!hires_pattern_bit(c.pattern, x, row)) continue;
            } else if (c.material_mode == MATERIAL_TWO_COLOUR) {
                if (hires_pattern_bit(c.pattern, x, row)) pixel = colour2;
            }
            hires_coverage_pixel(band, x, row, v, c.family, depth_mode, pixel, ground);
        }
        return;
    }
    hires_raster_span(band, x0, x1, row, start, step, c.family, depth_mode, colour, colour2, c.pattern,
                      c.material_mode, (c.flags & DRAW_STYLE_NO_DEPTH) != 0 ? 0 : 1);
}

enum class scan_pass { opaque, shared_or_line, holes };

bool in_pass(const raster_command& c, scan_pass pass)
{
    if (pass == scan_pass::holes) return c.material_mode == MATERIAL_HOLES;
    if (c.material_mode == MATERIAL_HOLES) return false;
    const bool late = (c.flags & (DRAW_STYLE_SHARED | DRAW_STYLE_LINE)) != 0;
    return pass == scan_pass::shared_or_line ? late : !late;
}

// The passes' drawn box grown by a polygon (inside the render area). A pixel
// is covered when its centre lies between two crossings of its row, and a
// crossing lies between the x of its side's ends: every covered pixel lies
// within a pixel of the vertices' box.
void grow_drawn(const scene_vertex* vertices, uint32_t count)
{
    double left = vertices[0].x, right = left, top = vertices[0].y, bottom = top;
    for (uint32_t i = 1; i < count; ++i) {
        left = std::min(left, vertices[i].x);
        right = std::max(right, vertices[i].x);
        top = std::min(top, vertices[i].y);
        bottom = std::max(bottom, vertices[i].y);
    }
    // Clamped in double (the vertices are finite) before the conversion.
    auto clamp = [](double v, double high) { return v >= 0.0 ? (v <= high ? v : high) : 0.0; };
    const double w = hires.render_width, h = hires.render_height;
    const pixel_box box = {static_cast<int32_t>(clamp(std::floor(left) - 1.0, w)),
                            static_cast<int32_t>(clamp(std::ceil(right) + 1.0, w)),
                            static_cast<int32_t>(clamp(std::floor(top) - 1.0, h)),
                            static_cast<int32_t>(clamp(std::ceil(bottom) + 1.0, h))};
    hires_drawn_grow(box);
}

} // namespace

void ampliview_begin(const hires_ground* ground_plane)
{
    ampliview.command_count = 0;
    ampliview.edge_count = 0;
    ampliview.command_area = 0;
    ground_enabled = ground_plane != nullptr ? 1 : 0;
    ground = ground_plane != nullptr ? *ground_plane : hires_ground{};
}

void ampliview_polygon(const scene_vertex* vertices, uint32_t count, const draw_style* style)
{
    if (count < 3 || count > AMPLIVIEW_MAX_VERTICES || ampliview.command_count > COMMAND_LIMIT) return;
    for (uint32_t i = 0; i < count; ++i) {
        const scene_vertex& v = vertices[i];
        if (!coordinate_ok(v.x) || !coordinate_ok(v.y) || !depth_ok(v.invz)) return;
    }
    reserve_edges(count);
    raster_command c{};
    fit_plane(vertices, count, c);
    const uint32_t first_edge = ampliview.edge_count;
    add_edge(vertices[count - 1], vertices[0]);
    for (uint32_t i = 0; i + 1 < count; ++i) add_edge(vertices[i], vertices[i + 1]);
    if (ampliview.edge_count - first_edge < 2) {
        ampliview.edge_count = first_edge;
        return;
    }
    reserve_command();
    c.family = style->family;
    c.colour = style->colour;
    c.colour2 = style->colour2;
    c.pattern = style->pattern;
    c.material_mode = style->material_mode;
    c.flags = style->flags;
    c.first_edge = first_edge;
    c.edge_count = ampliview.edge_count - first_edge;
    c.row_begin = AMPLIVIEW_ROWS;
    c.row_end = 0;
    for (uint32_t i = first_edge; i < ampliview.edge_count; ++i) {
        c.row_begin = std::min(c.row_begin, ampliview.edges[i].row_begin);
        c.row_end = std::max(c.row_end, ampliview.edges[i].row_end);
    }
    ampliview.commands[ampliview.command_count++] = c;
    grow_drawn(vertices, count);
    if (ampliview.command_area <= AMPLIVIEW_PARALLEL_AREA)
        ampliview.command_area += static_cast<uint32_t>(c.row_end - c.row_begin) * AREA_ROW_PIXELS;
}

void zv_scan_command(command_bin* bin, uint32_t command_index, int32_t row, row_span* spans, int32_t* span_count,
                     row_span* scratch, int direct)
{
    const raster_command& c = ampliview.commands[command_index];
    const hires_target& t = *bin->band.target;
    const double centre = row + 0.5;

    crossing found[MAX_CROSSINGS];
    int32_t n = 0;
    for (uint32_t i = 0; i < c.edge_count && n < MAX_CROSSINGS; ++i) {
        const raster_edge& e = ampliview.edges[c.first_edge + i];
        if (row < e.row_begin || row >= e.row_end) continue;
        const double along = centre - e.y_top;
        const crossing x{e.x_top + along * e.dx_dy, c.planar != 0 ? 0.0 : e.invz_top + along * e.dinvz_dy};
        int32_t at = n;
        while (at > 0 && found[at - 1].x > x.x) {
            found[at] = found[at - 1];
            --at;
        }
        found[at] = x;
        ++n;
    }

    const int32_t left = t.clip_left, right = t.clip_right;
    for (int32_t k = 0; k + 1 < n; k += 2) {
        const crossing& l = found[k];
        const crossing& r = found[k + 1];
        if (!(l.x < r.x)) continue;
        // Pixel x is covered when x + 0.5 lies in [l.x, r.x). The tests keep
        // both conversions inside the clip columns.
        if (!(l.x <= right - 0.5) || !(r.x > left + 0.5)) continue;
        const int32_t x0 = l.x <= left + 0.5 ? left : static_cast<int32_t>(std::ceil(l.x - 0.5));
        const int32_t x1 = r.x >= right ? right : static_cast<int32_t>(std::ceil(r.x - 0.5));
        if (x0 >= x1) continue;
        double slope, intercept;
        if (c.planar != 0) {
            slope = c.plane_a;
            intercept = c.plane_b * row + c.plane_c;
        } else {
            slope = (r.invz - l.invz) / (r.x - l.x);
            intercept = l.invz + (0.5 - l.x) * slope;
        }
        if (direct != 0) draw_direct(&bin->band, c, row, x0, x1, intercept, slope);
        else merge_span(spans, span_count, scratch, row, x0, x1, intercept, slope, command_index);
    }
}

void zv_draw_band(void* context, int32_t band_index)
{
    (void)context;
    command_bin* bin = &ampliview.bins[band_index];
    const hires_target& t = *bin->band.target;
    row_span spans[AMPLIVIEW_ROW_SPANS];
    row_span scratch[AMPLIVIEW_ROW_SPANS];
    for (int32_t row = bin->band.first_row; row < bin->band.end_row; ++row) {
        int32_t count = 1;
        spans[0] = row_span{t.clip_left, t.clip_right, 0.0, 0.0, AMPLIVIEW_NO_COMMAND};
        auto scan = [&](scan_pass pass, int direct) {
            for (uint64_t i = 0; i < bin->count; ++i) {
                const uint32_t index = bin->indices[i];
                const raster_command& c = ampliview.commands[index];
                if (row < c.row_begin || row >= c.row_end || !in_pass(c, pass)) continue;
                zv_scan_command(bin, index, row, spans, &count, scratch, direct);
            }
        };
        scan(scan_pass::opaque, ampliview.incremental);
        scan(scan_pass::shared_or_line, ampliview.incremental);
        if (ampliview.incremental == 0) {
            for (int32_t i = 0; i < count; ++i) {
                const row_span& s = spans[i];
                if (s.command == AMPLIVIEW_NO_COMMAND) continue;
                const raster_command& c = ampliview.commands[s.command];
                hires_raster_resolved_span(&bin->band, s.x0, s.x1, row, s.intercept + s.slope * s.x0, s.slope,
                                           (c.flags & DRAW_STYLE_NO_DEPTH) != 0 ? 0 : c.family,
                                           static_cast<uint8_t>(c.colour), static_cast<uint8_t>(c.colour2),
                                           c.pattern, c.material_mode == MATERIAL_TWO_COLOUR ? 1 : 0);
            }
        }
        scan(scan_pass::holes, 1);
    }
}

int ampliview_end(hires_target* target, int incremental_mode)
{
    if (ampliview.command_count == 0 || target->clip_right <= target->clip_left ||
        target->clip_bottom <= target->clip_top)
        return 0;
    ampliview.incremental = incremental_mode != 0 ? 1 : 0;
    // Mend: a target taller than the 800 rows the bins cover keeps to them.
    const int32_t n = std::min((target->height + AMPLIVIEW_BAND_ROWS - 1) / AMPLIVIEW_BAND_ROWS, AMPLIVIEW_BINS);
    for (int32_t i = 0; i < n; ++i) {
        command_bin& bin = ampliview.bins[i];
        bin.count = 0;
        bin.band.target = target;
        bin.band.first_row = std::max(AMPLIVIEW_BAND_ROWS * i, target->clip_top);
        bin.band.end_row = std::min(AMPLIVIEW_BAND_ROWS * (i + 1), target->clip_bottom);
        bin.band.reverted = 0;
    }
    for (uint32_t k = 0; k < ampliview.command_count; ++k) {
        const raster_command& c = ampliview.commands[k];
        const int32_t last = std::min((c.row_end - 1) / AMPLIVIEW_BAND_ROWS, n - 1);
        for (int32_t b = c.row_begin / AMPLIVIEW_BAND_ROWS; b <= last; ++b) bin_push(ampliview.bins[b], k);
    }
    int woken = 0;
    if (ampliview.command_area > AMPLIVIEW_PARALLEL_AREA && render_workers_count() > 0) {
        woken = render_workers_run(n, zv_draw_band, nullptr);
    } else {
        for (int32_t i = 0; i < n; ++i) zv_draw_band(nullptr, i);
    }
    int32_t reverted = 0;
    for (int32_t i = 0; i < n; ++i) reverted += ampliview.bins[i].band.reverted;
    hires_raster_finish(target, reverted);
    ampliview.command_count = 0;
    ampliview.edge_count = 0;
    return woken;
}

void ampliview_shutdown()
{
    std::free(ampliview.commands);
    std::free(ampliview.edges);
    for (command_bin& bin : ampliview.bins) std::free(bin.indices);
    ampliview = ampliview_state{};
    command_capacity = 0;
    edge_capacity = 0;
    ground_enabled = 0;
    ground = hires_ground{};
}
