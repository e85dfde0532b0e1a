// SPDX-License-Identifier: GPL-2.0-or-later
// The shadow casters and their silhouettes. Main thread only; the render
// workers never read this state. Every float-to-integer conversion here is of
// a value clamped to the map first.
#include "hires/shadow_casters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "hires/hires_surface.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform.h"
#include "runtime/projection_state.h"
#include "runtime/shape3d_bank.h"

namespace {

// The state at program start: no casters, the race's light.
constexpr shadow_caster_state start_state()
{
    shadow_caster_state s{};
    s.shadow_light_x = 0.0;
    s.shadow_light_z = 1.0;
    s.shadow_light_cotangent = SHADOW_RACE_COTANGENT;
    return s;
}

} // namespace

// The single caster state, set at compile time from start_state and reset to it by
// shadow_casters_module_reset.
constinit shadow_caster_state shadow_casters = start_state();

namespace {

// The camera matrix of the frame (shadow_inverse is its inverse, scaled).
matrix3 shadow_view;

// Fixed point with 16384 as 1.0, the scale of cos_fast, sin_fast and the camera matrix entries.
constexpr double Q14 = 16384.0;
constexpr double FLOOR_SLACK = 0.5;
// The map: 124 x 252 cells of the model with 2 cells of margin on each side.
constexpr double MAP_INNER_COLUMNS = 124.0;
constexpr double MAP_INNER_ROWS = 252.0;
constexpr double MAP_MARGIN = 2.0;
// Start of the bounds pass: any point of a model inside ±65536 replaces these.
constexpr double BOUNDS_START = 65536.0;
// Lines are shadowed as quads 1.5 units wide.
constexpr double LINE_HALF_WIDTH = 0.75;
constexpr double MENU_SPHERE_HEIGHT = 0.40625;
constexpr double MENU_DEFAULT_RATIO = 0.5;
constexpr uint8_t TYPE_LAST = 15;
constexpr uint8_t TYPE_LINE = 2;
constexpr uint8_t TYPE_POLYGON_FIRST = 3;
constexpr uint8_t TYPE_POLYGON_LAST = 10;
constexpr uint8_t TYPE_SPHERE = 11;
constexpr uint8_t TYPE_WHEEL = 12;
constexpr int RACE_ROUND_POINTS = 12;
constexpr int MENU_ROUND_POINTS = 64;
constexpr uint16_t MENU_ROUND_STEP = 16; // 1024 / 64
// Bounds the crossing list and the rim arrays: no outline here has more than 64 points.
constexpr int MAX_POINTS = MENU_ROUND_POINTS;
constexpr int PRIMITIVE_MAX_VERTICES = 10;

struct point2 {
    double x, z;
};

// What the two passes over a model share.
struct model_walk {
    shadow_silhouette* s;
    // The same walk either grows the silhouette's box or fills its coverage map.
    bool raster; // false: the bounds pass
};

double q14(int16_t v) { return static_cast<double>(v) / Q14; }

// The caster's volume is its rotated footprint box: ex and ez are the larger extents from the
// centre, turned by the yaw. Example: ex = 10, ez = 20, sin 1, cos 0 gives wx = 20, wz = 10. A
// race caster's box is stretched toward the light by its reach at SHADOW_DEPTH and runs down to
// that depth, not below the ground; a projected caster's box is only its footprint, half a unit
// either side of y.
void compute_volume(car_shadow& c)
{
    const double ex = std::max(-c.min_x, c.max_x);
    const double ez = std::max(-c.min_z, c.max_z);
    const double as = std::fabs(c.sin_yaw), ac = std::fabs(c.cos_yaw);
    const double wx = ez * as + ex * ac;
    const double wz = ex * as + ez * ac;
    double shift_x = 0.0, shift_z = 0.0;
    if (c.projected != 0) {
        c.volume_min_y = c.y - FLOOR_SLACK;
    } else {
        const double q = shadow_reach(c, SHADOW_DEPTH);
        shift_x = shadow_casters.shadow_light_x * q;
        shift_z = shadow_casters.shadow_light_z * q;
        c.volume_min_y = std::max(shadow_casters.shadow_ground_y, c.y - SHADOW_DEPTH);
    }
    c.volume_max_y = c.y + FLOOR_SLACK;
    // A shift widens the box on its own side only.
    c.volume_min_x = c.x - wx + std::min(shift_x, 0.0);
    c.volume_max_x = c.x + wx + std::max(shift_x, 0.0);
    c.volume_min_z = c.z - wz + std::min(shift_z, 0.0);
    c.volume_max_z = c.z + wz + std::max(shift_z, 0.0);
}

// --- the map ----------------------------------------------------------------

// Fills the polygon's cells at their centres, never row 0, column 0 or the
// last row and column.
void fill_polygon(shadow_silhouette& s, const point2* p, int n)
{
    if (n < 3) return;
    double z_low = p[0].z, z_high = p[0].z;
    for (int i = 1; i < n; ++i) {
        z_low = std::min(z_low, p[i].z);
        z_high = std::max(z_high, p[i].z);
    }
    // The first and last rows whose centres the polygon can touch, with half a row to spare either
    // way.
    double first = std::floor((z_low - s.min_z) * s.scale_z - 0.5);
    double end = std::ceil((z_high - s.min_z) * s.scale_z + 0.5);
    // Written as negated tests so that NaN, for which every comparison is false, is clamped too.
    if (!(first >= 1.0)) first = 1.0;
    if (!(end <= SHADOW_MAP_ROWS - 1)) end = SHADOW_MAP_ROWS - 1;
    if (!(first < end)) return;
    const int row_end = static_cast<int>(end);
    for (int row = static_cast<int>(first); row < row_end; ++row) {
        const double z = (row + 0.5) / s.scale_z + s.min_z;
        double crossings[MAX_POINTS];
        int count = 0;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            // An edge is used only when exactly one end lies above the row centre; a vertex on the
            // line is counted once, and flat edges are skipped before they can divide by zero.
            if ((p[i].z > z) == (p[j].z > z)) continue;
            const double x = p[j].x + (z - p[j].z) * (p[i].x - p[j].x) / (p[i].z - p[j].z);
            // Insertion in ascending order.
            int at = count++;
            while (at > 0 && crossings[at - 1] > x) {
                crossings[at] = crossings[at - 1];
                --at;
            }
            crossings[at] = x;
        }
        // Crossings pair up inside and outside by the even-odd rule.
        for (int k = 0; k + 1 < count; k += 2) {
            // A column is covered when its centre lies in [left, right): at map x 3.2 to 6.6,
            // ceil(2.7) = 3 and ceil(6.1) = 7 give columns 3 to 6, whose centres 3.5 to 6.5 lie
            // inside.
            double left = std::ceil((crossings[k] - s.min_x) * s.scale_x - 0.5);
            double right = std::ceil((crossings[k + 1] - s.min_x) * s.scale_x - 0.5);
            if (!(left >= 1.0)) left = 1.0;
            if (!(right <= SHADOW_MAP_COLUMNS - 1)) right = SHADOW_MAP_COLUMNS - 1;
            if (!(left < right)) continue;
            const int column_end = static_cast<int>(right);
            for (int column = static_cast<int>(left); column < column_end; ++column)
                s.coverage[row][column] = SHADOW_MAP_COVERED;
        }
    }
}

void emit(model_walk& w, const point2* p, int n)
{
    shadow_silhouette& s = *w.s;
    if (w.raster) {
        fill_polygon(s, p, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        s.min_x = std::min(s.min_x, p[i].x);
        s.max_x = std::max(s.max_x, p[i].x);
        s.min_z = std::min(s.min_z, p[i].z);
        s.max_z = std::max(s.max_z, p[i].z);
    }
}

// --- the model's primitives ---------------------------------------------------

struct point3 {
    double x, y, z;
};

// Slides a vertex along the light down to the base height: 10 units above the base with light_x
// 0.5 moves x by 5. With zero light, as on race casters, it keeps x and z.
point2 onto_base(const shadow_silhouette& s, const point3& v)
{
    const double above = v.y - s.base_height;
    return {v.x + above * s.light_x, v.z + above * s.light_z};
}

// A line becomes a rectangle around it. When rastering, the half width grows to at least half a
// cell in each direction, so that even a thin line covers some cell centre; the bounds pass cannot
// know the scale yet and uses the fixed width.
void emit_line(model_walk& w, const point3& a3, const point3& b3)
{
    const shadow_silhouette& s = *w.s;
    const point2 a = onto_base(s, a3), b = onto_base(s, b3);
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double length = std::sqrt(dx * dx + dz * dz);
    // A zero length, or NaN, leaves nothing to shadow.
    if (!(length > 0.0)) return;
    const double half = w.raster ? std::max(LINE_HALF_WIDTH, 0.5 / s.scale_x + 0.5 / s.scale_z) : LINE_HALF_WIDTH;
    const double nx = -dz / length * half, nz = dx / length * half;
    const point2 quad[4] = {{a.x + nx, a.z + nz}, {b.x + nx, b.z + nz}, {b.x - nx, b.z - nz}, {a.x - nx, a.z - nz}};
    emit(w, quad, 4);
}

// The radius is the distance from the centre to the surface vertex, and the top is raised to the
// sphere's highest point. On a race caster the shadow is a 12-point circle at the centre's place.
void emit_sphere(model_walk& w, const point3& centre, const point3& surface)
{
    shadow_silhouette& s = *w.s;
    const double dx = surface.x - centre.x, dy = surface.y - centre.y, dz = surface.z - centre.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    s.top = std::max(s.top, centre.y + r);
    const point2 c = onto_base(s, centre);
    point2 p[MAX_POINTS];
    if (s.projected == 0) {
        for (int k = 0; k < RACE_ROUND_POINTS; ++k) {
            const uint16_t angle = static_cast<uint16_t>(k * 1024 / RACE_ROUND_POINTS);
            p[k] = {c.x + r * q14(cos_fast(angle)), c.z + r * q14(sin_fast(angle))};
        }
        emit(w, p, RACE_ROUND_POINTS);
        return;
    }
    // On the menu the sphere is the ellipse the picture shows, leaning along
    // the light.
    const double l = r * s.vertical_ratio;
    const double half = r / 2.0;
    const double a = std::sqrt((s.light_x * l) * (s.light_x * l) + half * half);
    const double lean = a == 0.0 ? 0.0 : s.light_x * l * l * s.light_z / a;
    const double b = std::sqrt(std::max(0.0, (l * s.light_z) * (l * s.light_z) + half * half - lean * lean));
    for (int k = 0; k < MENU_ROUND_POINTS; ++k) {
        const uint16_t angle = static_cast<uint16_t>(k * MENU_ROUND_STEP);
        const double co = q14(cos_fast(angle)), si = q14(sin_fast(angle));
        p[k] = {c.x + a * co, c.z + b * si + lean * co};
    }
    emit(w, p, MENU_ROUND_POINTS);
}

// A wheel: its rim facing P1 and P2 round P0, the other rim round P3, and
// the tread joining them.
void emit_wheel(model_walk& w, const point3* v)
{
    const shadow_silhouette& s = *w.s;
    const point3 a1 = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const point3 a2 = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    const point3 across = {v[3].x - v[0].x, v[3].y - v[0].y, v[3].z - v[0].z};
    point2 near_rim[MAX_POINTS], far_rim[MAX_POINTS];
    int n;
    // Race silhouettes carry zero light, so the rims are taken in x and z as they stand, without
    // onto_base.
    if (s.projected == 0) {
        n = RACE_ROUND_POINTS;
        for (int k = 0; k < n; ++k) {
            const uint16_t angle = static_cast<uint16_t>(k * 1024 / RACE_ROUND_POINTS);
            const double co = q14(cos_fast(angle)), si = q14(sin_fast(angle));
            near_rim[k] = {v[0].x + a1.x * co + a2.x * si, v[0].z + a1.z * co + a2.z * si};
            far_rim[k] = {near_rim[k].x + across.x, near_rim[k].z + across.z};
        }
    } else {
        n = MENU_ROUND_POINTS;
        // From the rim's lowest point round.
        const double length = std::sqrt(a1.y * a1.y + a2.y * a2.y);
        const double u1 = length > 0.0 ? -a1.y / length : 1.0;
        const double u2 = length > 0.0 ? -a2.y / length : 0.0;
        for (int k = 0; k < n; ++k) {
            const uint16_t angle = static_cast<uint16_t>(k * MENU_ROUND_STEP);
            const double co = q14(cos_fast(angle)), si = q14(sin_fast(angle));
            const double f1 = u1 * co - u2 * si, f2 = u2 * co + u1 * si;
            const point3 p = {v[0].x + a1.x * f1 + a2.x * f2, v[0].y + a1.y * f1 + a2.y * f2,
                              v[0].z + a1.z * f1 + a2.z * f2};
            near_rim[k] = onto_base(s, p);
            far_rim[k] = onto_base(s, {p.x + across.x, p.y + across.y, p.z + across.z});
        }
    }
    emit(w, near_rim, n);
    emit(w, far_rim, n);
    // Each tread quad joins a rim point to the one before it; previous wraps, so k = 0 joins point
    // n - 1.
    for (int k = 0; k < n; ++k) {
        const int previous = (k + n - 1) % n;
        const point2 quad[4] = {near_rim[previous], near_rim[k], far_rim[k], far_rim[previous]};
        emit(w, quad, 4);
    }
}

// One pass over the model's primitive stream, never past its primitive count
// or its data.
void walk_model(const shape3d* model, model_walk& w)
{
    // Each primitive is a type byte, a head, one byte per paint, then as many vertex indexes as
    // primitidxcounttab gives for the type. Any read past data_end, or a type past the table, ends
    // the walk.
    shadow_silhouette& s = *w.s;
    const uint8_t* p = model->primitives;
    const uint8_t* end = model->data_end;
    for (uint32_t g = 0; g < model->primitive_count; ++g) {
        if (p == nullptr || p >= end) return;
        const uint8_t type = p[0];
        if (type > TYPE_LAST) return;
        const uint8_t count = primidxcounttab[type];
        const uint8_t* indexes = p + SHAPE3D_PRIMITIVE_HEAD_BYTES + model->paint_count;
        if (indexes + count > end) return;
        // The pointer is advanced before the primitive can be skipped, so that the next one is
        // read from its own start.
        p = indexes + count;
        // On projected casters a primitive whose stream mask in cull1 is zero is not shadowed.
        if (s.projected != 0 && shape3d_stream_mask(model, model->cull1, g) == 0) continue;
        point3 v[PRIMITIVE_MAX_VERTICES];
        // More than ten indexes, or any index past the vertex count, drops only this primitive.
        bool valid = count <= PRIMITIVE_MAX_VERTICES;
        for (int k = 0; valid && k < count; ++k) {
            if (indexes[k] >= model->vertex_count) {
                valid = false;
                break;
            }
            vector3 raw;
            shape3d_vertex_read(model, indexes[k], &raw);
            v[k] = {static_cast<double>(raw.x), static_cast<double>(raw.y), static_cast<double>(raw.z)};
        }
        if (!valid) continue;
        const bool drawn = type == TYPE_LINE || (type >= TYPE_POLYGON_FIRST && type <= TYPE_POLYGON_LAST) ||
                           type == TYPE_SPHERE || type == TYPE_WHEEL;
        if (!drawn) continue;
        // The top counts every vertex of every drawn primitive.
        for (int k = 0; k < count; ++k) s.top = std::max(s.top, v[k].y);
        if (type == TYPE_LINE) {
            emit_line(w, v[0], v[1]);
        } else if (type == TYPE_SPHERE) {
            emit_sphere(w, v[0], v[1]);
        } else if (type == TYPE_WHEEL) {
            emit_wheel(w, v);
        } else {
            point2 polygon[PRIMITIVE_MAX_VERTICES];
            for (int k = 0; k < count; ++k) polygon[k] = onto_base(s, v[k]);
            emit(w, polygon, count);
        }
    }
}

// Rebuilds silhouette s for the model with the key already set in it: false
// when the model gives none (no vertices, no primitives, no extent).
bool build_silhouette(shadow_silhouette& s, const shape3d* model)
{
    // The key pointers are cleared first, so a failed build is never taken as cached and is tried
    // again on the next attach.
    s.model = nullptr;
    s.model_data = nullptr;
    std::memset(s.coverage, 0, sizeof s.coverage);
    s.min_x = s.min_z = BOUNDS_START;
    s.max_x = s.max_z = -BOUNDS_START;
    s.top = 0.0;
    s.scale_x = s.scale_z = 0.0;
    if (model->vertex_count == 0 || model->primitive_count == 0) return false;
    model_walk bounds{&s, false};
    walk_model(model, bounds);
    // The bounds pass gave the outline's box; the scales map its extents to 124 x 252 cells, and
    // the box is then widened by 2 cells on each side. Example: extent_x 62 gives scale_x 2 cells
    // per unit and lowers min_x by 1 unit.
    const double extent_x = s.max_x - s.min_x, extent_z = s.max_z - s.min_z;
    if (!(extent_x > 0.0 && extent_z > 0.0)) return false;
    s.scale_x = MAP_INNER_COLUMNS / extent_x;
    s.scale_z = MAP_INNER_ROWS / extent_z;
    s.min_x -= MAP_MARGIN / s.scale_x;
    s.max_x += MAP_MARGIN / s.scale_x;
    s.min_z -= MAP_MARGIN / s.scale_z;
    s.max_z += MAP_MARGIN / s.scale_z;
    model_walk raster{&s, true};
    walk_model(model, raster);
    s.model = model;
    s.model_data = model->vertices;
    return true;
}

// The silhouette of the last caster for the model under this key: the cached
// one when the key is the same, else rebuilt; the caster takes it.
void attach(const shape3d* model, double light_x, double light_z, double ratio, int16_t base, uint32_t projected)
{
    // Each caster slot has its own silhouette slot, and so its own one-model cache; the key's
    // doubles are compared exactly.
    car_shadow& c = shadow_casters.car_shadows[shadow_casters.car_shadow_count - 1];
    shadow_silhouette& s = shadow_casters.shadow_silhouettes[shadow_casters.car_shadow_count - 1];
    c.projected = projected != 0 ? 1 : 0;
    const bool cached = s.model == model && s.model_data == model->vertices && s.base_height == base &&
                        s.projected == projected && s.light_x == light_x && s.light_z == light_z &&
                        s.vertical_ratio == ratio;
    if (!cached) {
        s.light_x = light_x;
        s.light_z = light_z;
        s.vertical_ratio = ratio;
        s.base_height = base;
        s.spare = 0;
        s.projected = projected;
        if (!build_silhouette(s, model)) {
            // The caster keeps its footprint box.
            compute_volume(c);
            return;
        }
    }
    // The caster's footprint box, half sizes and height are replaced by the silhouette's before
    // its volume is worked out again.
    c.silhouette = &s;
    c.min_x = s.min_x;
    c.max_x = s.max_x;
    c.min_z = s.min_z;
    c.max_z = s.max_z;
    c.half_size_x = (s.max_x - s.min_x) / 2.0;
    c.half_size_z = (s.max_z - s.min_z) / 2.0;
    c.height = s.top;
    compute_volume(c);
}

// The pending flag is consumed on every call, so a model attaches only to the caster that the car
// call just before it added.
bool model_can_attach(const shape3d* model)
{
    const bool pending = shadow_casters.shadow_model_pending != 0;
    shadow_casters.shadow_model_pending = 0;
    return pending && model != nullptr && shadow_casters.car_shadow_count > 0;
}

} // namespace

// Camera space to world: the row vector times the inverse made in shadow_casters_begin.
shape3d_hires_vertex shadow_to_world(const shape3d_hires_vertex& v)
{
    const double(&m)[3][3] = shadow_casters.shadow_inverse;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// World to camera with the frame's Q14 matrix, scaled back by 16384.
shape3d_hires_vertex shadow_to_camera(const shape3d_hires_vertex& w)
{
    const auto& m = shadow_view.m;
    return {(w.x * m[0][0] + w.y * m[1][0] + w.z * m[2][0]) / Q14,
            (w.x * m[0][1] + w.y * m[1][1] + w.z * m[2][1]) / Q14,
            (w.x * m[0][2] + w.y * m[1][2] + w.z * m[2][2]) / Q14};
}

// Turns the light direction by the caster's yaw and scales it by length.
void shadow_light_in_caster_frame(const car_shadow& c, double length, double* x, double* z)
{
    const double lx = shadow_casters.shadow_light_x, lz = shadow_casters.shadow_light_z;
    *x = (lx * c.cos_yaw - lz * c.sin_yaw) * length;
    *z = (lx * c.sin_yaw + lz * c.cos_yaw) * length;
}

// How far the shadow reaches at depth h below the caster: (share of height + h) × cotangent,
// capped by the limit. Projected casters have no reach.
double shadow_reach(const car_shadow& c, double h)
{
    if (c.projected != 0) return 0.0;
    const double cot = shadow_casters.shadow_light_cotangent;
    return std::min((SHADOW_HEIGHT_SHARE * c.height + h) * cot, shadow_reach_limit(c));
}

double shadow_reach_base(const car_shadow& c)
{
    return SHADOW_HEIGHT_SHARE * c.height * shadow_casters.shadow_light_cotangent;
}

double shadow_reach_limit(const car_shadow& c)
{
    return SHADOW_REACH_LIMIT_SHARE * std::min(c.half_size_x, c.half_size_z);
}

// The depth h at which base + h × cot reaches the limit, so h = (limit − base) / cot; with no
// slope it is never reached, and it is 0 when the base already passes the limit.
double shadow_reach_stop(const car_shadow& c)
{
    const double cot = shadow_casters.shadow_light_cotangent;
    if (cot == 0.0) return std::numeric_limits<double>::infinity();
    return std::max(0.0, (shadow_reach_limit(c) - shadow_reach_base(c)) / cot);
}

void shadow_casters_clear()
{
    shadow_casters.car_shadow_count = 0;
    shadow_casters.shadow_model_pending = 0;
}

void shadow_casters_begin(int16_t y)
{
    shadow_casters_clear();
    // The light goes back to the race's each frame, so shape3d_hires_set_shadow_light must come
    // after this.
    shadow_casters.shadow_light_x = 0.0;
    shadow_casters.shadow_light_z = 1.0;
    shadow_casters.shadow_light_cotangent = SHADOW_RACE_COTANGENT;
    // Without the mode, or at scale 1, the camera matrix and the inverse are left as they were.
    if (hires_enabled() == 0 || hires.render_scale == 1) return;
    shadow_view = mat_temp;
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = shadow_view.m[r][c];
    // Cofactors (products of Q14 entries, exact in double).
    double cofactor[3][3];
    // The cyclic indexes give the signed cofactors directly. The inverse is the transposed
    // cofactors over the determinant, times 16384, because m is the real matrix times 16384; a
    // singular matrix gives all zeros.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    const double det = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) shadow_casters.shadow_inverse[i][j] = det == 0.0 ? 0.0 : cofactor[j][i] * Q14 / det;
    shadow_casters.shadow_ground_y = -static_cast<double>(y);
}

void shape3d_hires_set_shadow_light(uint16_t angle, double cotangent)
{
    // The x part comes from the sine and the z part from the cosine, so angle 0 gives (0, 1), the
    // same as the default. A negative or NaN cotangent becomes 0.
    shadow_casters.shadow_light_x = q14(sin_fast(angle));
    shadow_casters.shadow_light_z = q14(cos_fast(angle));
    shadow_casters.shadow_light_cotangent = cotangent > 0.0 ? cotangent : 0.0;
}

void shape3d_hires_shadow_car(int16_t x, int16_t y, int16_t z, uint16_t yaw, double half_size_x, double half_size_z)
{
    // Cleared first, so that a car that is refused leaves no model to attach to the caster before
    // it.
    shadow_casters.shadow_model_pending = 0;
    if (hires_enabled() == 0 || hires.render_scale == 1 || shadow_casters.car_shadow_count >= SHADOW_CASTERS) return;
    // Also refuses NaN sizes.
    if (!(half_size_x >= 1.0) || !(half_size_z >= 1.0)) return;
    car_shadow& c = shadow_casters.car_shadows[shadow_casters.car_shadow_count];
    c = car_shadow{};
    c.x = x;
    c.y = y;
    c.z = z;
    c.cos_yaw = q14(cos_fast(yaw));
    c.sin_yaw = q14(sin_fast(yaw));
    c.half_size_x = half_size_x;
    c.half_size_z = half_size_z;
    c.min_x = -half_size_x;
    c.max_x = half_size_x;
    c.min_z = -half_size_z;
    c.max_z = half_size_z;
    // A guess at the height until a model gives its top.
    c.height = std::min(half_size_x, half_size_z) * 0.5;
    c.projected = 0;
    c.silhouette = nullptr;
    c.receiver_top = SHADOW_NO_TOP;
    c.grille_receiver_top = SHADOW_NO_TOP;
    compute_volume(c);
    // Counted only once filled, so attach's last slot is this caster.
    ++shadow_casters.car_shadow_count;
    shadow_casters.shadow_model_pending = 1;
}

void shape3d_hires_shadow_model(const shape3d* model)
{
    if (!model_can_attach(model)) return;
    // The race key: zero light, base 0, a ratio of 0, not projected.
    attach(model, 0.0, 0.0, 0.0, 0, 0);
}

void shape3d_hires_shadow_projected_model(const shape3d* model, int16_t base_height)
{
    if (!model_can_attach(model)) return;
    const car_shadow& c = shadow_casters.car_shadows[shadow_casters.car_shadow_count - 1];
    // The light turned into the caster's frame, per unit of height.
    double light_x, light_z;
    // Scaled by the cotangent: the shift per unit of height above the base.
    shadow_light_in_caster_frame(c, shadow_casters.shadow_light_cotangent, &light_x, &light_z);
    // Example: focal lengths 2 and 1 give 0.40625 × 2 = 0.8125; a zero focal length falls back to
    // 0.5.
    const double ratio = projection_focal_length_x == 0 || projection_focal_length_y == 0
                             ? MENU_DEFAULT_RATIO
                             : MENU_SPHERE_HEIGHT * projection_focal_length_x / projection_focal_length_y;
    attach(model, light_x, light_z, ratio, base_height, 1);
}

// With the keys cleared, the next attach rebuilds even for a model at the same address.
void shadow_casters_forget_models()
{
    for (shadow_silhouette& s : shadow_casters.shadow_silhouettes) {
        s.model = nullptr;
        s.model_data = nullptr;
    }
}

int shape3d_hires_shadows_active() { return shadow_casters.car_shadow_count > 0 ? 1 : 0; }

void shadow_casters_module_reset()
{
    shadow_casters = start_state();
    shadow_view = matrix3{};
}
