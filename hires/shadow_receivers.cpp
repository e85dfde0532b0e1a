// SPDX-License-Identifier: GPL-2.0-or-later
// The shadow receivers and the drawing of the shadows. Main thread only.
// Every float-to-integer conversion here is of a value clamped to the render
// area or tested to lie inside the map first.
#include "hires/shadow_receivers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "hires/hires_band.h"
#include "hires/hires_drawn.h"
#include "hires/hires_pixel.h"
#include "hires/hires_surface.h"
#include "hires/shadow_casters.h"
#include "hires/shape3d_hires.h"
#include "runtime/fatal.h"
#include "runtime/projection_state.h"

shadow_receiver_state shadow_receivers;

namespace {

// Heights of grille layers a shadow ray went through, per pixel; sized with
// the receiver array.
double* shadow_grille_hits;

constexpr uint32_t MAX_GROWABLE = 0x3FFFFFFF;
// Mend: one surface can record two grille heights (both roots of its
// segment solve), so the list holds two per surface, not one.
constexpr uint32_t GRILLE_HITS_PER_SURFACE = 2;
constexpr double EPSILON = 1e-9;
constexpr double SLACK = 0.5;
constexpr double SHRINK_DEPTH = 128.0;  // the shadow's scale grows by 1 per this depth
constexpr double FADE_DEPTH = 64.0;     // the last 64 units of depth fade it out
constexpr double FULL_ALPHA = 96.0;
constexpr double BOX_SOFTNESS = 8.0;    // the box fades over its outer eighth
constexpr double BOX_CORNER = 1.7;
constexpr double PROJECTED_FADE = 4.0;
constexpr int MAP_LAST_COLUMN = SHADOW_MAP_COLUMNS - 1;
constexpr int MAP_LAST_ROW = SHADOW_MAP_ROWS - 1;
constexpr int OUTLINE_CORNERS = 8;

// What one pixel's shadow ray carries through the receivers.
struct ray_context {
    const car_shadow* caster;
    double offset_x, offset_z; // the point's offset at depth 0, before the shrink
    double height;             // the point's depth below the caster, at least 0
    double t;                  // strength left after grille layers
    uint32_t grille_hits;
    bool on_plain;             // the point lies on a surface without holes
    bool on_grille;            // ... on a grille surface
};

uint32_t overlap_mask(double min_x, double min_y, double min_z, double max_x, double max_y, double max_z)
{
    uint32_t mask = 0;
    for (int32_t k = 0; k < shadow_casters.car_shadow_count; ++k) {
        const car_shadow& c = shadow_casters.car_shadows[k];
        if (max_x >= c.volume_min_x && min_x <= c.volume_max_x && max_y >= c.volume_min_y && min_y <= c.volume_max_y &&
            max_z >= c.volume_min_z && min_z <= c.volume_max_z)
            mask |= 1u << k;
    }
    return mask;
}

struct world_box {
    double min_x, min_y, min_z, max_x, max_y, max_z;
};

// The camera-space vertices in world axes, and their box.
world_box world_vertices(const shape3d_hires_vertex* v, uint32_t count, double (*out)[3])
{
    world_box b{};
    for (uint32_t i = 0; i < count; ++i) {
        const shape3d_hires_vertex w = shadow_to_world(v[i]);
        out[i][0] = w.x;
        out[i][1] = w.y;
        out[i][2] = w.z;
        if (i == 0) {
            b = {w.x, w.y, w.z, w.x, w.y, w.z};
            continue;
        }
        b.min_x = std::min(b.min_x, w.x);
        b.min_y = std::min(b.min_y, w.y);
        b.min_z = std::min(b.min_z, w.z);
        b.max_x = std::max(b.max_x, w.x);
        b.max_y = std::max(b.max_y, w.y);
        b.max_z = std::max(b.max_z, w.z);
    }
    return b;
}

void grow_surfaces()
{
    shadow_receiver_state& r = shadow_receivers;
    if (r.shadow_surface_count < r.shadow_surface_capacity) return;
    if (r.shadow_surface_capacity > MAX_GROWABLE) fatal_error("Ampliview shadow surfaces exceed addressable memory");
    const uint32_t capacity = r.shadow_surface_capacity == 0 ? SHADOW_SURFACES_INITIAL : 2 * r.shadow_surface_capacity;
    auto* s = static_cast<shadow_surface*>(
        std::realloc(r.shadow_surfaces, static_cast<size_t>(capacity) * sizeof(shadow_surface)));
    if (s == nullptr) fatal_error("Cannot allocate Ampliview shadow surfaces");
    r.shadow_surfaces = s;
    auto* h = static_cast<double*>(
        std::realloc(shadow_grille_hits, static_cast<size_t>(capacity) * GRILLE_HITS_PER_SURFACE * sizeof(double)));
    if (h == nullptr) fatal_error("Cannot allocate Ampliview shadow surfaces");
    shadow_grille_hits = h;
    r.shadow_surface_capacity = capacity;
}

// --- the shadow ray ---------------------------------------------------------

// Crossing parity in the plane of the surface's dominant axis; a point within
// 1e-9 of an edge is inside.
bool inside_surface(const shadow_surface& s, double x, double y, double z)
{
    int a_axis = 0, b_axis = 2;
    if (s.dominant_axis == 0) a_axis = 1;
    else if (s.dominant_axis == 2) b_axis = 1;
    const double point[3] = {x, y, z};
    const double pa = point[a_axis], pb = point[b_axis];
    bool inside = false;
    const int32_t n = s.vertex_count;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const double ai = s.vertices[i][a_axis], bi = s.vertices[i][b_axis];
        const double aj = s.vertices[j][a_axis], bj = s.vertices[j][b_axis];
        const double cross = (aj - ai) * (pb - bi) - (bj - bi) * (pa - ai);
        if (std::fabs(cross) < EPSILON && pa >= std::min(ai, aj) - EPSILON && pa <= std::max(ai, aj) + EPSILON &&
            pb >= std::min(bi, bj) - EPSILON && pb <= std::max(bi, bj) + EPSILON)
            return true;
        if ((bi > pb) != (bj > pb)) {
            const double crossing = ai + (pb - bi) * (aj - ai) / (bj - bi);
            if (pa < crossing) inside = !inside;
        }
    }
    return inside;
}

void mark_carrier(ray_context& r, const shadow_surface& s)
{
    if (s.grille != 0) r.on_grille = true;
    else r.on_plain = true;
}

// The ray at depth sv below the caster meets the surface: true when a surface
// without holes lies above the point there (the shadow stops); a grille
// above it is recorded and weakens the shadow.
bool surface_hit(ray_context& r, const shadow_surface& s, double sv, double lo, double hi)
{
    if (!(sv >= lo - EPSILON && sv <= hi + EPSILON)) return false;
    const car_shadow& c = *r.caster;
    const double reach = shadow_reach(c, sv);
    const double shrink = sv / SHRINK_DEPTH + 1.0;
    const double x = c.x + shadow_casters.shadow_light_x * reach + r.offset_x / shrink;
    const double z = c.z + shadow_casters.shadow_light_z * reach + r.offset_z / shrink;
    const double y = c.y - sv;
    if (!(x >= s.min_x - EPSILON && x <= s.max_x + EPSILON && z >= s.min_z - EPSILON && z <= s.max_z + EPSILON))
        return false;
    if (!inside_surface(s, x, y, z)) return false;
    if (sv >= r.height - SLACK) {
        // The surface carries the point itself.
        mark_carrier(r, s);
        return false;
    }
    if (s.grille == 0) return true;
    for (uint32_t i = 0; i < r.grille_hits; ++i)
        if (std::fabs(shadow_grille_hits[i] - sv) <= SLACK) return false;
    if (r.grille_hits < shadow_receivers.shadow_surface_count * GRILLE_HITS_PER_SURFACE) {
        shadow_grille_hits[r.grille_hits++] = sv;
        r.t *= 0.5;
    }
    return false;
}

// Where on [lo, hi] the ray, its reach c0 + d0 * s, crosses the surface's
// plane (a quadratic once multiplied by the shrink), tested as above.
bool surface_segment(ray_context& r, const shadow_surface& s, double c0, double d0, double lo, double hi)
{
    const car_shadow& c = *r.caster;
    const double light_x = shadow_casters.shadow_light_x, light_z = shadow_casters.shadow_light_z;
    const double m = (s.normal_x * light_x + s.normal_z * light_z) * d0 - s.normal_y;
    const double a = m / SHRINK_DEPTH;
    const double e = (c.x + light_x * c0) * s.normal_x + c.y * s.normal_y + (c.z + light_z * c0) * s.normal_z - s.plane;
    const double b = e / SHRINK_DEPTH + m;
    const double k = s.normal_x * r.offset_x + e + s.normal_z * r.offset_z;
    if (std::fabs(a) < EPSILON) {
        if (std::fabs(b) >= EPSILON) return surface_hit(r, s, -k / b, lo, hi);
        return false;
    }
    const double discriminant = b * b - 4.0 * a * k;
    if (!(discriminant >= 0.0)) return false;
    // Mend: the sign of B = 0 is taken as +1 (the root formula needs one).
    const double q = -0.5 * (b + (b >= 0.0 ? 1.0 : -1.0) * std::sqrt(discriminant));
    if (q == 0.0) return surface_hit(r, s, -b / (2.0 * a), lo, hi);
    if (surface_hit(r, s, q / a, lo, hi)) return true;
    return surface_hit(r, s, k / q, lo, hi);
}

// The receivers between the caster and the point: true when one stops the
// shadow; otherwise r.t and the carrier flags are left for the alpha.
bool occluded(ray_context& r, uint32_t caster_bit, double point_y, uint32_t own)
{
    const car_shadow& c = *r.caster;
    const double cot = shadow_casters.shadow_light_cotangent;
    // The reach stops growing at depth g.
    const double g = shadow_reach_stop(c);
    for (uint32_t i = 0; i < shadow_receivers.shadow_surface_count; ++i) {
        const shadow_surface& s = shadow_receivers.shadow_surfaces[i];
        if (i + 1 == own) {
            mark_carrier(r, s);
            continue;
        }
        if ((static_cast<uint32_t>(s.casters) & caster_bit) == 0 || !(s.max_y >= point_y - SLACK)) continue;
        const double o = std::max(-SLACK, c.y - s.max_y);
        const double l = std::min(r.height + SLACK, c.y - s.min_y);
        if (o > l) continue;
        bool hit;
        if (std::fabs(s.normal_x) < EPSILON && std::fabs(s.normal_z) < EPSILON) {
            hit = surface_hit(r, s, c.y - s.vertices[0][1], o, l);
        } else if (c.projected != 0) {
            // A projected caster's ray has no reach at any depth (as the
            // surface test takes it), so the plane is solved with none.
            hit = surface_segment(r, s, 0.0, 0.0, o, l);
        } else {
            hit = false;
            if (g > o) hit = surface_segment(r, s, shadow_reach_base(c), cot, o, std::min(l, g));
            if (!hit && g <= l) hit = surface_segment(r, s, shadow_reach_limit(c), 0.0, std::max(g, o), l);
        }
        if (hit) return true;
    }
    return false;
}

// The screen box of the caster's shadow volume, cut to the target's clip
// window: false when nothing of it lies in front of the near plane.
bool shadow_screen_box(const car_shadow& c, double reach, double bottom, const hires_target& target, int32_t* box)
{
    double lx, lz;
    shadow_light_in_caster_frame(c, reach, &lx, &lz);
    const double xs[2] = {c.min_x + std::min(lx, 0.0), c.max_x + std::max(lx, 0.0)};
    const double zs[2] = {c.min_z + std::min(lz, 0.0), c.max_z + std::max(lz, 0.0)};
    const double ys[2] = {static_cast<double>(c.y), bottom};
    shape3d_hires_vertex corner[8];
    for (int i = 0; i < 8; ++i) {
        const double x = xs[i & 1], z = zs[(i >> 1) & 1];
        const shape3d_hires_vertex world = {c.x + c.cos_yaw * x + c.sin_yaw * z, ys[(i >> 2) & 1],
                                            c.z - c.sin_yaw * x + c.cos_yaw * z};
        corner[i] = shadow_to_camera(world);
    }
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom_y = -left;
    bool any = false;
    auto add = [&](const shape3d_hires_vertex& v) {
        scene_vertex p;
        shape3d_hires_project(&v, &p);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom_y = std::max(bottom_y, p.y);
        any = true;
    };
    for (int i = 0; i < 8; ++i) {
        if (corner[i].z >= SCENE_NEAR_Z) add(corner[i]);
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((i & bit) != 0) continue;
            const shape3d_hires_vertex& a = corner[i];
            const shape3d_hires_vertex& b = corner[i | bit];
            if ((a.z >= SCENE_NEAR_Z) == (b.z >= SCENE_NEAR_Z)) continue;
            const double t = (SCENE_NEAR_Z - a.z) / (b.z - a.z);
            add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, SCENE_NEAR_Z});
        }
    }
    if (!any) return false;
    // Clamped in double (NaN to an empty box) before the conversion.
    auto clamp = [](double v, double high) { return v >= 0.0 ? (v <= high ? v : high) : 0.0; };
    const double w = hires.render_width, h = hires.render_height;
    box[0] = std::max(static_cast<int32_t>(clamp(std::floor(left), w)), target.clip_left);
    box[1] = std::min(static_cast<int32_t>(clamp(std::floor(right) + 1.0, w)), target.clip_right);
    box[2] = std::max(static_cast<int32_t>(clamp(std::floor(top), h)), target.clip_top);
    box[3] = std::min(static_cast<int32_t>(clamp(std::floor(bottom_y) + 1.0, h)), target.clip_bottom);
    return box[0] < box[1] && box[2] < box[3];
}

// A caster projected onto the floor shades only points within SLACK of the
// floor (its reference height) over its footprint: that prism's corners on
// the screen, false when one of them lies behind the near plane.
bool projected_outline(const car_shadow& c, scene_vertex* corners)
{
    const double xs[2] = {c.min_x, c.max_x}, zs[2] = {c.min_z, c.max_z};
    const double ys[2] = {c.y - 2.0 * SLACK, c.y + 2.0 * SLACK};
    for (int i = 0; i < OUTLINE_CORNERS; ++i) {
        const double x = xs[i & 1], z = zs[(i >> 1) & 1];
        const shape3d_hires_vertex camera = shadow_to_camera(
            {c.x + c.cos_yaw * x + c.sin_yaw * z, ys[(i >> 2) & 1], c.z - c.sin_yaw * x + c.cos_yaw * z});
        if (!(camera.z >= SCENE_NEAR_Z)) return false;
        shape3d_hires_project(&camera, &corners[i]);
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return false;
    }
    return true;
}

// The columns [*left, *right) of the box that hold every pixel whose centre
// on the row of centres at height yc lies in the corners' hull: the hull's x
// range on that row (from every corner on it and every line between two
// corners that crosses it), floor to ceiling. No margin for rounding: the
// points a caster shades lie inside its footprint by far more than rounding
// moves them (the footprint is its silhouette map's area, whose two edge
// cells stay empty; over whole turns of the showroom's cars at scales 2 and
// 4, every shaded pixel's centre lay a low-resolution pixel or more inside
// the hull).
void outline_columns(const scene_vertex* p, double yc, const int32_t* box, int32_t* left, int32_t* right)
{
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int i = 0; i < OUTLINE_CORNERS; ++i) {
        for (int j = i; j < OUTLINE_CORNERS; ++j) {
            const scene_vertex& a = p[i];
            const scene_vertex& b = p[j];
            if (std::max(a.y, b.y) < yc || std::min(a.y, b.y) > yc) continue;
            double t0 = 0.0, t1 = 1.0;
            if (a.y != b.y) t0 = t1 = std::clamp((yc - a.y) / (b.y - a.y), 0.0, 1.0);
            for (const double t : {t0, t1}) {
                const double x = a.x + (b.x - a.x) * t;
                low = std::min(low, x);
                high = std::max(high, x);
            }
        }
    }
    // Clamped to the box in double before the conversion.
    const double from = std::floor(low), to = std::ceil(high);
    *left = from > box[0] ? (from < box[1] ? static_cast<int32_t>(from) : box[1]) : box[0];
    *right = to < box[1] ? (to > box[0] ? static_cast<int32_t>(to) : box[0]) : box[1];
}

// Mend: a receiver seen from its side away from the light (a bridge deck
// from below) lies in its own shade and takes no car shadow; otherwise the
// car's shadow would show through the deck's underside. True when the side
// the view ray (dx, dy, dz) meets faces the light.
bool lit_side(const shadow_surface& s, double dx, double dy, double dz)
{
    const double toward_viewer = -(s.normal_x * dx + s.normal_y * dy + s.normal_z * dz);
    const double toward_light =
        s.normal_y - (s.normal_x * shadow_casters.shadow_light_x + s.normal_z * shadow_casters.shadow_light_z) *
                         shadow_casters.shadow_light_cotangent;
    return toward_viewer * toward_light > 0.0;
}

// The coverage of the caster's silhouette (or soft box) at (u, w) of its own
// frame: 0..1, or not above 0 where it casts nothing.
double coverage_at(const car_shadow& c, double u, double w)
{
    const shadow_silhouette* s = c.silhouette;
    if (s == nullptr) {
        const double p = std::fabs(u / c.half_size_x), r = std::fabs(w / c.half_size_z);
        const double v = (1.0 - std::max({p, r, (p + r) / BOX_CORNER})) * BOX_SOFTNESS;
        return v < 1.0 ? v : 1.0;
    }
    const double a = (u - s->min_x) * s->scale_x - 0.5;
    const double b = (w - s->min_z) * s->scale_z - 0.5;
    if (!(a >= 0.0 && a < MAP_LAST_COLUMN && b >= 0.0 && b < MAP_LAST_ROW)) return 0.0;
    const int i = static_cast<int>(a), j = static_cast<int>(b);
    const double fa = a - i, fb = b - j;
    const double top = s->coverage[j][i] * (1.0 - fa) + s->coverage[j][i + 1] * fa;
    const double bottom = s->coverage[j + 1][i] * (1.0 - fa) + s->coverage[j + 1][i + 1] * fa;
    return (top * (1.0 - fb) + bottom * fb) / SHADOW_MAP_COVERED;
}

// Draws caster k's shadow; false when the overlay could not be had (no
// shadow of this frame is drawn further).
bool draw_caster(int32_t k, const hires_target& target, bool* overlay_ready)
{
    const car_shadow& c = shadow_casters.car_shadows[k];
    const double reach = shadow_reach(c, SHADOW_DEPTH);
    const double bottom = c.projected != 0 ? std::max(shadow_casters.shadow_ground_y, static_cast<double>(c.y))
                                           : std::max(shadow_casters.shadow_ground_y, c.y - SHADOW_DEPTH);
    int32_t box[4];
    if (!shadow_screen_box(c, reach, bottom, target, box)) return true;
    hires_drawn_grow(pixel_box{box[0], box[1], box[2], box[3]});
    const double s = hires.render_scale;
    const double centre_x = s * projection_center_x, centre_y = s * projection_center_y;
    const double focal_x = s * projection_focal_length_x, focal_y = s * projection_focal_length_y;
    const double(&m)[3][3] = shadow_casters.shadow_inverse;
    const double light_x = shadow_casters.shadow_light_x, light_z = shadow_casters.shadow_light_z;
    const uint32_t caster_bit = 1u << k;
    // The camera's x of each column's ray per unit of depth.
    double column_dir_x[HIRES_LOW_WIDTH * HIRES_MAX_SCALE];
    for (int32_t x = box[0]; x < box[1]; ++x) column_dir_x[x - box[0]] = (x + 0.5 - centre_x) / focal_x;
    // A projected caster's row is visited only where it can shade.
    scene_vertex outline[OUTLINE_CORNERS];
    const bool outlined = c.projected != 0 && projected_outline(c, outline);
    for (int32_t y = box[2]; y < box[3]; ++y) {
        int32_t first = box[0], end = box[1];
        if (outlined) outline_columns(outline, y + 0.5, box, &first, &end);
        const double dir_y = (centre_y - y - 0.5) / focal_y;
        // The world direction of the pixel's ray per unit of camera depth:
        // this row's part, and the part per unit of the camera's x.
        const double row_x = dir_y * m[1][0] + m[2][0];
        const double row_y = dir_y * m[1][1] + m[2][1];
        const double row_z = dir_y * m[1][2] + m[2][2];
        for (int32_t x = first; x < end; ++x) {
            const double dir_x = column_dir_x[x - box[0]];
            const double dx = row_x + dir_x * m[0][0], dy = row_y + dir_x * m[0][1], dz = row_z + dir_x * m[0][2];
            double e;
            uint32_t own = 0;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(x);
            const bool in_window =
                x >= target.depth_left && x < target.depth_right && y >= target.depth_top && y < target.depth_bottom;
            if (in_window && target.depth_family[at] != 0) {
                if (shape3d_hires_family_receives_shadow(target.depth_family[at], &own) == 0) continue;
                e = 1.0 / static_cast<double>(target.inverse_depth[at]);
                if (own != 0 && own <= shadow_receivers.shadow_surface_count &&
                    !lit_side(shadow_receivers.shadow_surfaces[own - 1], dx, dy, dz))
                    continue;
            } else if (dy < 0.0 && shadow_casters.shadow_ground_y < 0.0) {
                e = shadow_casters.shadow_ground_y / dy;
            } else {
                continue;
            }
            if (!(e >= SCENE_NEAR_Z)) continue;
            const double px = e * dx, py = e * dy, pz = e * dz;
            const double h = c.y - py;
            double shrink, q, fade;
            if (c.projected != 0) {
                if (!(std::fabs(h) <= SLACK)) continue;
                shrink = 1.0;
                q = 0.0;
                fade = PROJECTED_FADE;
            } else {
                if (!(h >= -SLACK && h < SHADOW_DEPTH)) continue;
                const double depth = std::max(h, 0.0);
                shrink = h < 0.0 ? 1.0 : 1.0 + h / SHRINK_DEPTH;
                q = shadow_reach(c, depth);
                fade = (SHADOW_DEPTH - depth) / FADE_DEPTH;
            }
            const double ox = px - (light_x * q + c.x), oz = pz - (light_z * q + c.z);
            const double u = (ox * c.cos_yaw - oz * c.sin_yaw) * shrink;
            const double w = (oz * c.cos_yaw + ox * c.sin_yaw) * shrink;
            const double coverage = coverage_at(c, u, w);
            if (!(coverage > 0.0)) continue;
            double strength = FULL_ALPHA * coverage;
            if (fade <= 1.0) strength *= fade;
            int32_t alpha = static_cast<int32_t>(strength);
            if (alpha == 0) continue;
            if (shadow_receivers.shadow_surface_count > 0 &&
                (py < c.receiver_top - SLACK || py <= c.grille_receiver_top + SLACK)) {
                ray_context r{};
                r.caster = &c;
                r.height = std::max(h, 0.0);
                r.t = 1.0;
                const double q0 = shadow_reach(c, r.height);
                const double grow = 1.0 + r.height / SHRINK_DEPTH;
                r.offset_x = (px - c.x - q0 * light_x) * grow;
                r.offset_z = (pz - c.z - q0 * light_z) * grow;
                if (occluded(r, caster_bit, py, own)) continue;
                alpha = static_cast<int32_t>(alpha * r.t);
                if (r.on_grille && !r.on_plain) alpha /= 2;
                if (alpha == 0) continue;
            }
            if (!*overlay_ready) {
                if (hires_shadow_begin() == 0) return false;
                *overlay_ready = true;
            }
            hires_shadow_pixel(x, y, static_cast<uint8_t>(alpha));
        }
    }
    return true;
}

} // namespace

int shape3d_hires_shadow_overlap(const shape3d_hires_vertex* vertices, uint32_t count)
{
    if (shadow_casters.car_shadow_count == 0 || count < 1 || count > SHADOW_SURFACE_MAX_VERTICES) return 0;
    double world[SHADOW_SURFACE_MAX_VERTICES][3];
    const world_box b = world_vertices(vertices, count, world);
    return overlap_mask(b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z) != 0 ? 1 : 0;
}

uint32_t shape3d_hires_shadow_polygon(const shape3d_hires_vertex* vertices, uint32_t count, int grille)
{
    if (shadow_casters.car_shadow_count == 0 || count < 3 || count > SHADOW_SURFACE_MAX_VERTICES) return 0;
    shadow_surface s{};
    world_box b = world_vertices(vertices, count, s.vertices);
    const uint32_t mask = overlap_mask(b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z);
    if (mask == 0) return 0;
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double* a = s.vertices[i];
        const double* n = s.vertices[(i + 1) % count];
        nx += (a[1] - n[1]) * (a[2] + n[2]);
        ny += (a[2] - n[2]) * (a[0] + n[0]);
        nz += (a[0] - n[0]) * (a[1] + n[1]);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length >= EPSILON)) return 0;
    nx /= length;
    ny /= length;
    nz /= length;
    double sum = 0.0;
    for (uint32_t i = 0; i < count; ++i) sum += nx * s.vertices[i][0] + ny * s.vertices[i][1] + nz * s.vertices[i][2];
    s.plane = sum / count;
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (ax > ay) s.dominant_axis = ax < az ? 2 : 0;
    else s.dominant_axis = ay < az ? 2 : 1;
    if (s.dominant_axis == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            const double y = (s.plane - nx * s.vertices[i][0] - nz * s.vertices[i][2]) / ny;
            b.min_y = std::min(b.min_y, y);
            b.max_y = std::max(b.max_y, y);
        }
    }
    s.min_x = b.min_x;
    s.min_y = b.min_y;
    s.min_z = b.min_z;
    s.max_x = b.max_x;
    s.max_y = b.max_y;
    s.max_z = b.max_z;
    s.normal_x = nx;
    s.normal_y = ny;
    s.normal_z = nz;
    s.vertex_count = static_cast<int32_t>(count);
    s.casters = static_cast<int32_t>(mask);
    s.primitive = -1;
    s.grille = grille != 0 ? 1 : 0;
    grow_surfaces();
    shadow_receivers.shadow_surfaces[shadow_receivers.shadow_surface_count] = s;
    for (int32_t k = 0; k < shadow_casters.car_shadow_count; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        car_shadow& c = shadow_casters.car_shadows[k];
        c.receiver_top = std::max(c.receiver_top, s.max_y);
        if (s.grille != 0) c.grille_receiver_top = std::max(c.grille_receiver_top, s.max_y);
    }
    return ++shadow_receivers.shadow_surface_count;
}

void shape3d_hires_set_shadow_surface(uint32_t primitive, uint32_t surface)
{
    if (surface == 0 || surface > shadow_receivers.shadow_surface_count) return;
    if (shape3d_hires_link_receiver(primitive, surface) == 0) return;
    shadow_receivers.shadow_surfaces[surface - 1].primitive = static_cast<int32_t>(primitive);
}

void shape3d_hires_draw_shadows()
{
    if (hires_enabled() == 0 || hires.render_scale == 1 || shadow_casters.car_shadow_count == 0 ||
        projection_focal_length_x == 0 || projection_focal_length_y == 0)
        return;
    hires_target target;
    if (hires_raster_prepare(&target) == 0) return;
    bool overlay_ready = false;
    for (int32_t k = 0; k < shadow_casters.car_shadow_count; ++k)
        if (!draw_caster(k, target, &overlay_ready)) return;
}

void shadow_receivers_clear() { shadow_receivers.shadow_surface_count = 0; }

void shadow_receivers_module_reset()
{
    std::free(shadow_receivers.shadow_surfaces);
    std::free(shadow_grille_hits);
    shadow_receivers.shadow_surfaces = nullptr;
    shadow_grille_hits = nullptr;
    shadow_receivers.shadow_surface_count = 0;
    shadow_receivers.shadow_surface_capacity = 0;
}
