// SPDX-License-Identifier: GPL-2.0-or-later
// Route gates of the "One Wheel On/Over Track" rule: gate planes from the
// route points, swept crossings of the wheel footprints within a tick, gate
// progress with give-back, and entering, holding and releasing special pieces.
#include "simulation/owoot_route.h"

#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/owoot_footprint.h"
#include "simulation/owoot_piece.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"

namespace {

// Vectors passed through scale_to_256 have this as their largest component. Dot products with them
// are therefore world offsets magnified up to 256 times, and half widths and height extents are
// compared in those units.
constexpr int32_t GATE_SCALE = 256;
constexpr int32_t TUNNEL_GATE_HEIGHT = 72;
constexpr int32_t TUNNEL_HALF_WIDTH = 30720;
constexpr int32_t TUNNEL_HEIGHT_EXTENT = 18432;
constexpr int32_t PIPE_HALF_WIDTH = 29440;
constexpr int32_t PIPE_HEIGHT_EXTENT = 29952;
constexpr int32_t RING_HALF_WIDTH = 262144;
constexpr int32_t NARROW_LATERAL = 240;
constexpr int32_t NARROW_HALF_WIDTH = 120;
constexpr int32_t CORKSCREW_END_HALF_WIDTH = 120;
// One whole tick in the crossing-time units of route_swept_gate. A time t means the point reached
// the gate t/1024 of the way from prev to cur.
constexpr int32_t TIME_FULL = 1024;
// Start value of the earliest crossing. If no crossing lowers it, route_swept_gate returns it
// through as_i16 as the -1 that the header promises.
constexpr uint16_t TIME_NONE = 65535;
constexpr uint32_t POSITION_TILE_LIMIT = 1966142;  // (pos + 63) up to this: pos / 64 within 0..30719
// Caps the cut points that section_fits collects; add_point drops any beyond it.
constexpr int SECTION_POINTS_MAX = 32;

owoot_vec3 sub(owoot_vec3 a, owoot_vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
owoot_vec3 add(owoot_vec3 a, owoot_vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
owoot_vec3 of(const vector3& v) { return {v.x, v.y, v.z}; }
owoot_vec3 middle_of(const route_point& r) { return {r.middle[0], r.middle[1], r.middle[2]}; }

// The 32-bit dot product.
int32_t dot(owoot_vec3 a, owoot_vec3 b)
{
    // The three products are summed in 64 bits and only the total is narrowed, so a single large
    // product cannot wrap before the sum is formed.
    return as_i32(static_cast<int64_t>(a.x) * b.x + static_cast<int64_t>(a.y) * b.y + static_cast<int64_t>(a.z) * b.z);
}

// Negates in 64 bits, so the most negative int32 is never negated in 32-bit arithmetic.
int32_t abs32(int32_t v) { return v < 0 ? as_i32(-static_cast<int64_t>(v)) : v; }

// Each component times 256 over the largest absolute component; a zero
// vector stays.
void scale_to_256(owoot_vec3* v)
{
    int64_t largest = abs32(v->x);
    if (abs32(v->y) > largest) largest = abs32(v->y);
    if (abs32(v->z) > largest) largest = abs32(v->z);
    if (largest == 0) return;
    // Example: (100, -50, 0) has largest 100 and becomes (256, -128, 0); the direction is kept and
    // only the magnitude changes.
    v->x = static_cast<int32_t>(owoot_div64(static_cast<int64_t>(v->x) * GATE_SCALE, largest));
    v->y = static_cast<int32_t>(owoot_div64(static_cast<int64_t>(v->y) * GATE_SCALE, largest));
    v->z = static_cast<int32_t>(owoot_div64(static_cast<int64_t>(v->z) * GATE_SCALE, largest));
}

// Starts zeroed so fields the loader leaves alone read 0. The index is narrowed to a signed byte,
// so k must fit -128..127.
route_point point_of(int16_t piece, int32_t k)
{
    route_point r{};
    get_track_route_point(piece, &r, as_i8(k), nullptr);
    return r;
}

// Keeps only the larger of the x and z components, making the gate's axis horizontal. The gate
// point is snapped onto the piece's centre line on the other axis. Example: dir (300, 10, -40)
// becomes (300, 0, 0), then (256, 0, 0), with lateral (0, 0, -256) and point.z = base_z.
void tube_gate(const owoot_piece& p, int32_t k, route_gate_plane* g)
{
    g->dir.y = 0;
    if (abs32(g->dir.x) > abs32(g->dir.z)) {
        g->dir.z = 0;
        g->point.z = p.base_z;
    } else {
        g->dir.x = 0;
        g->point.x = p.base_x;
    }
    scale_to_256(&g->dir);
    // Lateral is dir turned a quarter in the horizontal plane: (z, 0, -x).
    g->lateral = owoot_vec3{g->dir.z, 0, -g->dir.x};
    g->normal = owoot_vec3{0, GATE_SCALE, 0};
    const int32_t lift = owoot_piece_hill_lift(&p);
    if (p.physics_id == OWOOT_PHYSICS_TUNNEL) {
        g->point.y = TUNNEL_GATE_HEIGHT + lift;
        g->half_width = TUNNEL_HALF_WIDTH;
        g->height_extent = TUNNEL_HEIGHT_EXTENT;
        g->kind = ROUTE_GATE_TUNNEL;
    } else if (p.physics_id == OWOOT_PHYSICS_PIPE_ENTRANCE) {
        g->point.y = lift;
        g->half_width = PIPE_HALF_WIDTH;
        g->height_extent = 0;
        g->kind = ROUTE_GATE_RAISED;
        return;
    } else {
        g->point.y = lift;
        g->half_width = PIPE_HALF_WIDTH;
        g->height_extent = PIPE_HEIGHT_EXTENT;
        g->kind = ROUTE_GATE_PIPE;
    }
    // The end gates of the tunnel and the pipes stand on the piece's edges.
    const int32_t n = p.point_count;
    // Only the first and last gates move. s is +1 for the last gate and -1 for the first. Example:
    // dir.x 256 puts the last gate at base_x + half_x and the first at base_x - half_x.
    if (k != 0 && k != n - 1) return;
    const int32_t s = k == n - 1 ? 1 : -1;
    if (g->dir.x != 0)
        g->point.x = s * g->dir.x > 0 ? p.base_x + p.half_x : p.base_x - p.half_x;
    else
        g->point.z = s * g->dir.z > 0 ? p.base_z + p.half_z : p.base_z - p.half_z;
}

// The gate for a middle point of a corkscrew side. The centre c lies midway between the first and
// last points horizontally, and midway between the first point's height and the highest point.
// normal is the radius from c to the route point. dir is that radius turned a quarter about the
// piece's main axis, so dot(dir, normal) is 0.
void ring_gate(int16_t piece, const owoot_piece& p, const route_point& m, owoot_vec3 travel, route_gate_plane* g)
{
    const int32_t n = p.point_count;
    const owoot_vec3 f = middle_of(point_of(piece, 0));
    const owoot_vec3 l = middle_of(point_of(piece, n - 1));
    int32_t ymax = f.y;
    for (int32_t j = 1; j < n; ++j) {
        const int32_t y = middle_of(point_of(piece, j)).y;
        if (y > ymax) ymax = y;
    }
    const owoot_vec3 c{legacy_s32_div_or_zero(f.x + l.x, 2), legacy_s32_div_or_zero(ymax + f.y, 2),
                       legacy_s32_div_or_zero(f.z + l.z, 2)};
    const owoot_vec3 mid = middle_of(m);
    // The axis with the larger first-to-last span is the piece's running direction and becomes the
    // lateral axis.
    if (abs32(l.x - f.x) > abs32(l.z - f.z)) {
        g->lateral = owoot_vec3{GATE_SCALE, 0, 0};
        g->normal = owoot_vec3{0, mid.y - c.y, mid.z - c.z};
        g->dir = owoot_vec3{0, c.z - mid.z, mid.y - c.y};
    } else {
        g->lateral = owoot_vec3{0, 0, GATE_SCALE};
        g->normal = owoot_vec3{mid.x - c.x, mid.y - c.y, 0};
        g->dir = owoot_vec3{c.y - mid.y, mid.x - c.x, 0};
    }
    // The turned radius may point against the route's travel; it is flipped to follow the travel
    // chord.
    if (dot(g->dir, travel) < 0) g->dir = owoot_vec3{-g->dir.x, -g->dir.y, -g->dir.z};
    scale_to_256(&g->dir);
    scale_to_256(&g->normal);
    g->point = c;
    g->half_width = RING_HALF_WIDTH;
    g->height_extent = 0;
    g->kind = ROUTE_GATE_RING;
}

// The wheel's cross-section in the tube gate's plane through the crossing
// point, tested against the tunnel or pipe aperture.
bool section_fits(const route_gate_plane* g, const vector3* r, int n, owoot_vec3 q, owoot_vec3 off)
{
    // The footprint must be two rings of n/2 points each, where point k pairs with point k + ring.
    // Any other count makes the crossing not count.
    if ((n & 1) != 0 || n < 4 || n > OWOOT_FOOTPRINT_POINTS) return false;
    const int ring = n / 2;
    // c0 is the crossing point's distance along the gate axis, scaled by dir. Because tube gates
    // have exactly one non-zero dir component, dividing by that component gives world units.
    // Example: dir (256, 0, 0) and c0 2560 shift every point by 10 in x, which brings the crossing
    // point onto the plane.
    const int32_t c0 = dot(sub(add(q, off), g->point), g->dir);
    planar_point section[OWOOT_FOOTPRINT_POINTS];
    int32_t along[OWOOT_FOOTPRINT_POINTS];
    for (int k = 0; k < n; ++k) {
        owoot_vec3 s = sub(add(of(r[k]), off), g->point);
        if (g->dir.x != 0)
            s.x -= legacy_s32_div_or_zero(c0, g->dir.x);
        else
            s.z -= legacy_s32_div_or_zero(c0, g->dir.z);
        // Section coordinates are the lateral offset back in world units and the height above the
        // gate point. along keeps the scaled signed distance from the plane.
        section[k] = planar_point{legacy_s32_div_or_zero(dot(s, g->lateral), GATE_SCALE), s.y};
        along[k] = dot(s, g->dir);
    }
    planar_point list[SECTION_POINTS_MAX];
    int16_t listed = 0;
    // Values are narrowed to int16. Exact duplicates are skipped, so a vertex lying on the plane
    // and an edge ending there add only one point.
    auto add_point = [&](int32_t a, int32_t b) {
        const planar_point p{as_i16(a), as_i16(b)};
        if (listed >= SECTION_POINTS_MAX) return;
        for (int i = 0; i < listed; ++i) {
            if (list[i].first == p.first && list[i].second == p.second) return;
        }
        list[listed++] = p;
    };
    auto add_edge = [&](int i, int j) {
        const int32_t ai = along[i], aj = along[j];
        // Only edges whose ends lie strictly on opposite sides of the plane are cut. Ends at
        // exactly 0 were already added in the loop below.
        if (!((ai < 0 && aj > 0) || (ai > 0 && aj < 0))) return;
        const int32_t d = as_i32(static_cast<int64_t>(ai) - aj);
        const int32_t dx = as_i32(static_cast<int64_t>(section[j].first - section[i].first) * ai);
        const int32_t dy = as_i32(static_cast<int64_t>(section[j].second - section[i].second) * ai);
        // The cut lies at fraction ai/(ai - aj) from i. Example: ai -100 and aj 300 give d -400,
        // so the point lies a quarter of the way from i to j.
        add_point(section[i].first + legacy_s32_div_or_zero(dx, d), section[i].second + legacy_s32_div_or_zero(dy, d));
    };
    // The next index around the same ring, with wrap. For ring 4, k 3 gives 0 and k 7 gives 4.
    auto next = [&](int k) { return k - k % ring + (k + 1) % ring; };
    for (int k = 0; k < n; ++k) {
        if (along[k] == 0) add_point(section[k].first, section[k].second);
    }
    // The edges around the first ring, the rungs joining the two rings, and then the edges around
    // the second ring.
    for (int k = 0; k < ring; ++k) {
        add_edge(k, next(k));
        add_edge(k, k + ring);
    }
    for (int k = ring; k < n; ++k) add_edge(k, next(k));
    if (g->kind == ROUTE_GATE_TUNNEL) {
        // The tunnel gate point includes TUNNEL_GATE_HEIGHT. Adding it back makes heights relative
        // to the hill lift alone, as they already are for pipe gates.
        for (int i = 0; i < listed; ++i) list[i].second += TUNNEL_GATE_HEIGHT;
        return track_tunnel_aperture_overlaps_wheel(list, listed) != 0;
    }
    return track_pipe_aperture_overlaps_wheel(list, listed) != 0;
}

// Whether wheel w, moved back by `off`, passes through the gate's opening.
bool crossing_counts(const route_gate_plane* g, const owoot_footprints* f, int w, owoot_vec3 q, owoot_vec3 off)
{
    const int n = f->counts[w] <= OWOOT_FOOTPRINT_POINTS ? f->counts[w] : OWOOT_FOOTPRINT_POINTS;
    // Tube gates get the unclamped count; section_fits rejects any count above the footprint
    // limit.
    if (g->kind == ROUTE_GATE_TUNNEL || g->kind == ROUTE_GATE_PIPE) return section_fits(g, f->points[w], f->counts[w], q, off);
    if (n == 0) return false;
    int32_t latmin = 0, latmax = 0, normin = 0, normax = 0;
    for (int k = 0; k < n; ++k) {
        const owoot_vec3 s = sub(add(of(f->points[w][k]), off), g->point);
        const int32_t lat = dot(s, g->lateral), nor = dot(s, g->normal);
        // The first point seeds all four extents, so the zero initial values never take part.
        if (k == 0 || lat < latmin) latmin = lat;
        if (k == 0 || lat > latmax) latmax = lat;
        if (k == 0 || nor < normin) normin = nor;
        if (k == 0 || nor > normax) normax = nor;
    }
    // The footprint's lateral span must overlap the opening from -half_width to +half_width.
    if (!(latmin <= g->half_width && latmax >= -g->half_width)) return false;
    // A ring gate counts once some point lies on the route point's side of the ring centre along
    // the radius.
    if (g->kind == ROUTE_GATE_RING) return normax >= 0;
    if (g->kind == ROUTE_GATE_RAISED) {
        const bool above = normax >= -g->height_extent;
        const bool below = normin <= g->height_extent;
        // On a road whose normal tilts up, some point must lie no more than height_extent below.
        // On a road tilted down, some point must lie no more than height_extent above. On a road
        // whose normal is horizontal, both must hold. Ground gates pass on the lateral test alone.
        if (g->normal.y > 0) return above;
        if (g->normal.y < 0) return below;
        return above && below;
    }
    return true;
}

// (q - m - point) . dir: the along coordinate of a point one tick earlier.
int32_t along_before(const route_gate_plane* g, const vector3& q, owoot_vec3 m) { return dot(sub(sub(of(q), m), g->point), g->dir); }

// True when any footprint point of any wheel, moved back one tick by m, lies at or behind the gate
// (at_most_zero) or at or ahead of it (otherwise).
bool any_point_before(const route_gate_plane* g, const owoot_footprints* f, owoot_vec3 m, bool at_most_zero)
{
    for (int w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        for (int k = 0; k < f->counts[w] && k < OWOOT_FOOTPRINT_POINTS; ++k) {
            const int32_t a = along_before(g, f->points[w][k], m);
            if (at_most_zero ? a <= 0 : a >= 0) return true;
        }
    }
    return false;
}

void release(car_state* car)
{
    // The held piece is stored as index + 1, so 0 means no piece is held.
    car->owoot_route_piece = 0;
    car->owoot_gate = 0;
    car->owoot_direction = 0;
}

} // namespace

int16_t route_gate(int16_t piece, int16_t a, route_gate_plane* out)
{
    *out = route_gate_plane{};
    owoot_piece p;
    if (!owoot_piece_get(piece, &p) || !owoot_piece_is_special(&p)) return 0;
    const int32_t n = p.point_count;
    int32_t k = a;
    // A slalom maps a = 0 and 1 to its first and last point. A corkscrew side spreads a over its
    // points in quarters; with n = 9, a = 2 gives point 4.
    if (p.physics_id == OWOOT_PHYSICS_SLALOM) k = a * (n - 1);
    else if (p.physics_id == OWOOT_PHYSICS_CORKSCREW_SIDE) k = legacy_s32_div_or_zero((n - 1) * a, 4);
    const route_point m = point_of(piece, k);
    // Neighbours are clamped at the ends, so travel is a one-sided chord at the first and last
    // point.
    const route_point before = point_of(piece, k == 0 ? 0 : k - 1);
    const route_point after = point_of(piece, k + 1 == n ? k : k + 1);
    const owoot_vec3 travel = sub(middle_of(after), middle_of(before));
    out->point = middle_of(m);
    // A middle height of -1 marks a route point on the ground.
    out->kind = m.middle[1] != -1 ? ROUTE_GATE_RAISED : ROUTE_GATE_GROUND;
    out->dir = travel;
    out->lateral = owoot_vec3{m.edge_b[0] - m.edge_a[0], m.edge_b[1] - m.edge_a[1], m.edge_b[2] - m.edge_a[2]};

    if (p.physics_id >= OWOOT_PHYSICS_TUNNEL && p.physics_id <= OWOOT_PHYSICS_PIPE_LAST) {
        tube_gate(p, k, out);
        return 1;
    }
    const bool corkscrew = p.physics_id == OWOOT_PHYSICS_CORKSCREW_SIDE;
    // Middle gates of a corkscrew are ring gates. Its end gates use the first-to-last axis,
    // flattened and snapped to x or z.
    if (corkscrew && k != 0 && k != n - 1) {
        ring_gate(piece, p, m, travel, out);
        return 1;
    }
    if (corkscrew) {
        const owoot_vec3 f = middle_of(point_of(piece, 0)), l = middle_of(point_of(piece, n - 1));
        out->dir = owoot_vec3{l.x - f.x, 0, l.z - f.z};
        if (abs32(out->dir.z) >= abs32(out->dir.x))
            out->dir.x = 0;
        else
            out->dir.z = 0;
    }
    if (out->kind == ROUTE_GATE_GROUND) {
        out->dir.y = 0;
        out->lateral.y = 0;
    }
    int32_t widest = abs32(out->lateral.x);
    if (abs32(out->lateral.y) > widest) widest = abs32(out->lateral.y);
    if (abs32(out->lateral.z) > widest) widest = abs32(out->lateral.z);
    // w is half the widest lateral component, but never below 120. Example: lateral (500, 0, 30)
    // gives 250, and (200, 0, 0) gives 120.
    const int32_t w = widest < NARROW_LATERAL ? NARROW_HALF_WIDTH : widest >> 1;
    scale_to_256(&out->dir);
    const owoot_vec3 d = out->dir;
    owoot_vec3 l1 = out->lateral;
    scale_to_256(&l1);
    // normal is the cross product of the scaled dir and the scaled lateral, so it is perpendicular
    // to both before its own scaling.
    out->normal = owoot_vec3{d.y * l1.z - d.z * l1.y, d.z * l1.x - d.x * l1.z, d.x * l1.y - d.y * l1.x};
    scale_to_256(&out->normal);
    // The L1 length of the scaled normal times w. Example: a normal of (0, 256, 0) with w 250
    // gives 64000.
    out->height_extent = (abs32(out->normal.x) + abs32(out->normal.y) + abs32(out->normal.z)) * w;
    owoot_vec3 l2{out->lateral.x, 0, out->lateral.z};
    scale_to_256(&l2);
    // The horizontal lateral projected on its own scaled direction, halved. Example: lateral (500,
    // 0, 0) gives l2 (256, 0, 0) and a half width of 64000.
    out->half_width = abs32(as_i32(static_cast<int64_t>(out->lateral.x) * l2.x + static_cast<int64_t>(out->lateral.z) * l2.z)) >> 1;
    out->lateral = l2;
    if (corkscrew) out->half_width = (abs32(l2.x) + abs32(l2.z)) * CORKSCREW_END_HALF_WIDTH;
    return 1;
}

int16_t route_swept_gate(const route_gate_plane* g, const owoot_footprints* f, const owoot_vec3* prev, const owoot_vec3* cur,
                         int16_t dirsign, int16_t min_time)
{
    const owoot_vec3 m = sub(*cur, *prev);
    // A car whose tick motion does not move along dir in dirsign's sense crosses nothing, whatever
    // its footprint does.
    if (static_cast<int64_t>(dot(g->dir, m)) * dirsign <= 0) return -1;
    uint16_t best = TIME_NONE;
    for (int w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        for (int k = 0; k < f->counts[w] && k < OWOOT_FOOTPRINT_POINTS; ++k) {
            const owoot_vec3 q = of(f->points[w][k]);
            // h is the point's signed distance one tick earlier and o is its distance now, both
            // turned to dirsign's sense.
            const int64_t h = static_cast<int64_t>(along_before(g, f->points[w][k], m)) * dirsign;
            const int64_t o = static_cast<int64_t>(dot(sub(q, g->point), g->dir)) * dirsign;
            if (!(h <= 0 && o >= 0 && h != o)) continue;
            // Example: h -300 and o 100 give t = 1024 * 300 / 400 = 768. A point that only reaches
            // the plane at the end of the tick gives 1024.
            const int32_t t = o == 0 ? TIME_FULL : static_cast<int32_t>(owoot_div64(TIME_FULL * -h, o - h));
            // min_time keeps successive gates in order within a tick. Only a point earlier than
            // the best one found so far is tested further.
            if (t < min_time || t >= best) continue;
            // off moves the current footprint back to where it stood at time t. Example: t 768 and
            // prev.x - cur.x = -40 give off.x = -10.
            const owoot_vec3 off{
                static_cast<int32_t>(owoot_div64((static_cast<int64_t>(prev->x) - cur->x) * (TIME_FULL - t), TIME_FULL)),
                static_cast<int32_t>(owoot_div64((static_cast<int64_t>(prev->y) - cur->y) * (TIME_FULL - t), TIME_FULL)),
                static_cast<int32_t>(owoot_div64((static_cast<int64_t>(prev->z) - cur->z) * (TIME_FULL - t), TIME_FULL))};
            if (crossing_counts(g, f, w, q, off)) best = static_cast<uint16_t>(t);
        }
    }
    return as_i16(best);
}

uint16_t route_tires_occupy_piece(int16_t piece, const owoot_footprints* f)
{
    owoot_piece p;
    if (!owoot_piece_get(piece, &p)) return 0;
    for (int w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        for (int k = 0; k < f->counts[w] && k < OWOOT_FOOTPRINT_POINTS; ++k) {
            // The coordinates are read as unsigned, so negative ones become large and are skipped
            // together with those past the map.
            const uint16_t x = as_u16(f->points[w][k].x), z = as_u16(f->points[w][k].z);
            if (x > OWOOT_MAP_LAST || z > OWOOT_MAP_LAST) continue;
            if (owoot_point_belongs_to_piece(x, z, &p)) return 1;
        }
    }
    return 0;
}

int16_t route_advance(car_state* car, const owoot_vec3* prev, const owoot_vec3* cur, const owoot_footprints* f)
{
    const int16_t piece = as_i16(car->owoot_route_piece - 1);
    owoot_piece p;
    // A car holding no special piece passes.
    if (!owoot_piece_get(piece, &p) || !owoot_piece_is_special(&p)) return 1;
    const int16_t dir = car->owoot_direction;
    const int16_t gates = owoot_piece_gate_count(&p);
    int16_t g = car->owoot_gate;

    if (p.physics_id == OWOOT_PHYSICS_SLALOM) {
        const vector3 centre{as_i16(p.base_x), 0, as_i16(p.base_z)};
        const vector3 motion{as_i16(cur->x - prev->x), 0, as_i16(cur->z - prev->z)};
        // Touching a slalom barrier breaks the rule before any gate is counted.
        if (track_slalom_wheel_envelope_crosses_barrier(f, car->body_points, &centre, p.info->orientation, &motion) != 0) return 0;
    }

    bool give_back = g != 0;
    if (g < gates) {
        int16_t t0 = 0;
        // Gates are numbered from the entry end: a car driving with dir below 0 meets the piece's
        // gates in reverse. Each gate must be crossed no earlier in the tick than the one before
        // it, and the walk stops at the first gate not crossed.
        while (g < gates) {
            route_gate_plane gate;
            route_gate(piece, dir > 0 ? g : as_i16(gates - 1 - g), &gate);
            const int16_t t = route_swept_gate(&gate, f, prev, cur, dir, t0);
            if (t == -1) break;
            t0 = t;
            ++g;
        }
        give_back = g > 0;
    }
    if (give_back) {
        // A gate crossed backward is given back, the last one passed first.
        int16_t t0 = 0;
        while (g > 0) {
            route_gate_plane gate;
            // This is the gate passed most recently. It must be crossed against dir for the
            // progress to drop by one.
            route_gate(piece, dir > 0 ? as_i16(g - 1) : as_i16(gates - g), &gate);
            const int16_t t = route_swept_gate(&gate, f, prev, cur, as_i16(-dir), t0);
            if (t == -1) break;
            t0 = t;
            --g;
        }
    }
    car->owoot_gate = g;
    return 1;
}

int16_t owoot_route_is_valid(car_state* car, int16_t jump)
{
    owoot_footprints f;
    owoot_build_footprints(car, &f);
    // Positions are divided by 64 into the world units that route points and gates use.
    const owoot_vec3 cur{legacy_s32_div_or_zero(car->pos_x, 64), legacy_s32_div_or_zero(car->pos_y, 64),
                         legacy_s32_div_or_zero(car->pos_z, 64)};
    const owoot_vec3 prev{legacy_s32_div_or_zero(car->prev_x, 64), legacy_s32_div_or_zero(car->prev_y, 64),
                          legacy_s32_div_or_zero(car->prev_z, 64)};
    const owoot_vec3 m = sub(cur, prev);
    const int16_t held = as_i16(car->owoot_route_piece - 1);

    owoot_piece p;
    // Leaving a piece is checked first, so a piece held from an earlier tick is judged before any
    // new one is entered.
    if (held >= 0 && held < track_pieces_counter) {
        if (!owoot_piece_get(held, &p) || !owoot_piece_is_special(&p)) {
            // Mend: only a state from another track can hold a piece without
            // gates; its gates cannot be built, so the piece is let go.
            release(car);
        } else {
            if (route_advance(car, &prev, &cur, &f) == 0) return 0;
            const int16_t gates = owoot_piece_gate_count(&p);
            const int16_t dir = car->owoot_direction;
            // Tube pieces count as occupied when a tire point lies on their tiles. Other pieces
            // count as occupied when the car's position lies inside their area.
            const bool inside = owoot_piece_is_tube(&p) ? route_tires_occupy_piece(held, &f) != 0
                                                        : owoot_piece_area_contains(&p, cur.x, cur.z);
            const bool full = car->owoot_gate == gates;
            // With all gates passed, a car still inside keeps the piece held and goes on to the
            // entry search below.
            if (inside && !full) return 1;
            if (!inside) {
                // Leaving through the side after some gates but not all.
                if (car->owoot_gate != 0 && !full) return 0;
                // When the car leaves with no gates passed, the entry gate is tested. With every
                // gate passed, the exit gate is tested. For a reversed direction the two gates
                // swap.
                const int16_t index = dir >= 0 ? (full ? as_i16(gates - 1) : 0) : (full ? 0 : as_i16(gates - 1));
                route_gate_plane gate;
                route_gate(held, index, &gate);
                const int64_t beyond = static_cast<int64_t>(dot(sub(cur, gate.point), gate.dir)) * dir;
                // Leaving with no gates passed is a breach if the car is past the entry gate.
                // Leaving with every gate passed is a breach if the car is behind the exit gate.
                if ((car->owoot_gate == 0 && beyond > 0) || (full && beyond < 0)) return 0;
                release(car);
            }
        }
    }

    // During a valid jump no new piece is taken.
    if (jump != 0 || track_pieces_counter <= 0) return 1;
    for (int16_t i = 0; i < track_pieces_counter; ++i) {
        if (i == held) continue;
        owoot_piece c;
        if (!owoot_piece_get(i, &c) || !owoot_piece_is_special(&c)) continue;
        route_gate_plane first, exit;
        int16_t direction;
        if (owoot_piece_is_tube(&c)) {
            if (route_tires_occupy_piece(i, &f) == 0) continue;
            route_gate(i, 0, &first);
            // The direction comes from where the tires were one tick earlier: behind the first
            // gate means forward. Otherwise some tire must have been at or ahead of the last gate;
            // failing both, the car appeared mid-tube.
            if (any_point_before(&first, &f, m, true)) {
                direction = 1;
            } else {
                route_gate(i, as_i16(owoot_piece_gate_count(&c) - 1), &exit);
                if (!any_point_before(&exit, &f, m, false)) return 0;
                direction = -1;
            }
        } else {
            if (!owoot_piece_area_contains(&c, cur.x, cur.z)) continue;
            // Positions beyond the limit are skipped before the tile test, so the car's tile index
            // stays within the range named at the constant.
            if (as_u32(static_cast<int64_t>(car->pos_x) + 63) > POSITION_TILE_LIMIT ||
                as_u32(static_cast<int64_t>(car->pos_z) + 63) > POSITION_TILE_LIMIT)
                continue;
            if (!owoot_point_belongs_to_piece(cur.x, cur.z, &c)) continue;
            route_gate(i, 0, &first);
            // Non-tube pieces decide the direction from the car's previous position rather than
            // from its tires.
            if (dot(sub(prev, first.point), first.dir) <= 0) {
                direction = 1;
            } else {
                route_gate(i, as_i16(owoot_piece_gate_count(&c) - 1), &exit);
                if (dot(sub(prev, exit.point), exit.dir) < 0) return 0;
                direction = -1;
            }
        }
        // The first special piece found is taken with no gates passed. route_advance runs at once,
        // so gates crossed in this same tick already count.
        car->owoot_gate = 0;
        car->owoot_route_piece = as_i16(i + 1);
        car->owoot_direction = direction;
        return route_advance(car, &prev, &cur, &f);
    }
    // No piece was held or entered that breaks the rule.
    return 1;
}
