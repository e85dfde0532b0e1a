// SPDX-License-Identifier: GPL-2.0-or-later
// Planar geometry of the "One Wheel On/Over Track" rule: hulls by Andrew's
// monotone chain, separating axes, the footprint-triangle overlap with its
// plane crossings, the apertures and the slalom barriers swept by the motion.
#include "simulation/owoot_geometry.h"

// The tunnel outline is a 240-wide, 144-high rectangle that rises from 0. The pipe outline below
// is a 12-point convex polygon, symmetric about x = 0, spanning −115..115 and 0..235.
const planar_point owoot_tunnel_aperture[4] = {{-120, 0}, {120, 0}, {120, 144}, {-120, 144}};
const planar_point owoot_pipe_aperture[12] = {
    {-31, 0}, {31, 0}, {84, 35}, {115, 88}, {115, 151}, {84, 204},
    {31, 235}, {-31, 235}, {-84, 204}, {-115, 151}, {-115, 88}, {-84, 35},
};
// These are two 74 × 30 rectangles in the element frame. The second is the first reflected through
// the origin.
const planar_point owoot_slalom_barriers[2][4] = {
    {{23, -271}, {97, -271}, {97, -241}, {23, -241}},
    {{-97, 241}, {-23, 241}, {-23, 271}, {-97, 271}},
};

namespace {

// The wider integer of the plane crossings: a coordinate difference times a
// plane value can pass 64 bits for extreme footprints, the quotient never.
__extension__ typedef __int128 wide_int;

int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }

bool same(planar_point a, planar_point b) { return a.first == b.first && a.second == b.second; }

// Points are ordered by first, then by second, which is the order the monotone chain needs.
bool before(planar_point a, planar_point b) { return a.first < b.first || (a.first == b.first && a.second < b.second); }

// (b - a) x (q - a).
int64_t turn(planar_point a, planar_point b, planar_point q)
{
    // The result is positive when q lies to the left of a→b (counter-clockwise), negative to the
    // right, and 0 when the three points are collinear.
    return (static_cast<int64_t>(b.first) - a.first) * (static_cast<int64_t>(q.second) - a.second) -
           (static_cast<int64_t>(b.second) - a.second) * (static_cast<int64_t>(q.first) - a.first);
}

// This is a stable insertion sort. Inputs are capped by the hull and list maxima, so the quadratic
// cost stays small.
void insertion_sort(planar_point* p, int16_t n)
{
    for (int i = 1; i < n; ++i) {
        const planar_point key = p[i];
        int j = i - 1;
        while (j >= 0 && before(key, p[j])) {
            p[j + 1] = p[j];
            --j;
        }
        p[j + 1] = key;
    }
}

// Range of the cross products with the edge a-b over a point set.
void project(planar_point a, planar_point b, const planar_point* p, int n, int64_t* lo, int64_t* hi)
{
    *lo = *hi = turn(a, b, p[0]);
    for (int i = 1; i < n; ++i) {
        const int64_t c = turn(a, b, p[i]);
        *lo = min64(*lo, c);
        *hi = max64(*hi, c);
    }
}

// Overlap of the projections on the edge a-b; touching counts as overlap.
bool projections_overlap(planar_point a, planar_point b, const planar_point* p, int pn, const planar_point* q, int qn)
{
    int64_t plo, phi, qlo, qhi;
    project(a, b, p, pn, &plo, &phi);
    project(a, b, q, qn, &qlo, &qhi);
    return !(phi < qlo || qhi < plo);
}

int16_t aperture_overlaps(const planar_point* aperture, int16_t aperture_count, const planar_point* points, int16_t count)
{
    // A point count of 0 or over the maximum gives 0. Points are copied first because the hull
    // call sorts its input in place.
    if (count < 1 || count > OWOOT_APERTURE_POINTS_MAX) return 0;
    planar_point sorted[OWOOT_APERTURE_POINTS_MAX];
    planar_point hull[OWOOT_APERTURE_POINTS_MAX];
    for (int i = 0; i < count; ++i) sorted[i] = points[i];
    const int16_t h = road_projected_hull(sorted, count, hull);
    if (h == 0) return 0;
    // Both polygons are convex, so they overlap only when neither one's edges separate them.
    // Testing the aperture's edges first and then the hull's covers every candidate axis.
    if (road_separating_edges(aperture, aperture_count, hull, h) != 0) return 0;
    if (road_separating_edges(hull, h, aperture, aperture_count) != 0) return 0;
    return 1;
}

} // namespace

int64_t owoot_div64(int64_t a, int64_t b)
{
    // Division by zero gives 0. So does INT64_MIN / −1, the one quotient that cannot be
    // represented.
    if (b == 0 || (a == INT64_MIN && b == -1)) return 0;
    return a / b;
}

void owoot_rotate_into_element(int16_t orientation, int32_t x, int32_t z, int32_t* out_x, int32_t* out_z)
{
    // The orientation is counted in quarter turns of 256. For example, 256 maps (10, 3) to (−3,
    // 10). Any other value, 0 included, leaves the point unchanged.
    switch (orientation) {
    case 256: *out_x = -z, *out_z = x; break;
    case 512: *out_x = -x, *out_z = -z; break;
    case 768: *out_x = z, *out_z = -x; break;
    default: *out_x = x, *out_z = z; break;
    }
}

int16_t road_monotone_chain(const planar_point* p, int16_t n, planar_point* out)
{
    // The input must already be sorted by before and free of duplicates, as road_projected_hull
    // supplies it. A single point is its own hull.
    if (n <= 0 || n > OWOOT_HULL_POINTS_MAX) return 0;
    if (n == 1) {
        out[0] = p[0];
        return 1;
    }
    // Both passes push onto the same stack, so it needs room for twice the input.
    planar_point h[2 * OWOOT_HULL_POINTS_MAX];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The upper pass may not pop below this mark, which keeps the finished lower hull intact.
    const int lower = k + 1;
    for (int i = n - 2; i >= 0; --i) {
        while (k >= lower && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (int i = 0; i < k - 1; ++i) out[i] = h[i];
    // The last stacked point repeats the first and is dropped. For example, the sorted square
    // (0,0), (0,1), (1,0), (1,1) gives (0,0), (1,0), (1,1), (0,1), counter-clockwise.
    return static_cast<int16_t>(k - 1);
}

// The caller's array is sorted in place. Duplicates are removed after sorting, while they sit next
// to each other.
int16_t road_projected_hull(planar_point* points, int16_t count, planar_point* out)
{
    if (count <= 0 || count > OWOOT_HULL_POINTS_MAX) return 0;
    insertion_sort(points, count);
    planar_point unique[OWOOT_HULL_POINTS_MAX];
    int16_t n = 0;
    for (int i = 0; i < count; ++i) {
        if (n == 0 || !same(points[i], unique[n - 1])) unique[n++] = points[i];
    }
    return road_monotone_chain(unique, n, out);
}

// Returns 1 when some edge of a has all of b on or past a's own range of cross products. Touching
// counts as separated here. An empty b against a non-empty a also counts as separated.
int16_t road_separating_edges(const planar_point* a, int16_t a_count, const planar_point* b, int16_t b_count)
{
    if (b_count <= 0) return a_count > 0 ? 1 : 0;
    for (int i = 0; i < a_count; ++i) {
        const planar_point p = a[i];
        const planar_point q = a[i + 1 < a_count ? i + 1 : 0];
        // A zero-length edge has no direction and is skipped.
        if (same(p, q)) continue;
        int64_t fmin = 0, fmax = 0;
        for (int k = 0; k < a_count; ++k) {
            const int64_t c = turn(p, q, a[k]);
            fmin = min64(fmin, c);
            fmax = max64(fmax, c);
        }
        int64_t hmin, hmax;
        project(p, q, b, b_count, &hmin, &hmax);
        // The ranges start at 0 because the edge's own endpoints give 0, so a's range always
        // contains 0.
        if (fmin >= hmax || hmin >= fmax) return 1;
    }
    return 0;
}

// A crossing is appended only when the two values have strictly opposite signs. The crossing lies
// at fraction si / (si − sj) along a→b, in units of 1/256. For example, si = 3, sj = −1, a.x = 0
// and b.x = 8 give cx = 1536, that is x = 6. The caller must leave room in the list.
void road_append_crossing(planar_point* list, int16_t* count, const owoot_vec3* points, const int64_t* values, int i, int j)
{
    const int64_t si = values[i], sj = values[j];
    if (!((si < 0 && sj > 0) || (si > 0 && sj < 0))) return;
    const owoot_vec3 a = points[i], b = points[j];
    const wide_int d = static_cast<wide_int>(si) - sj;
    // The quotient truncates toward zero.
    const wide_int cx = (static_cast<wide_int>(b.x - a.x) * si * 256) / d;
    const wide_int cz = (static_cast<wide_int>(b.z - a.z) * si * 256) / d;
    list[*count] = planar_point{static_cast<int32_t>(a.x * 256 + static_cast<int64_t>(cx)),
                                static_cast<int32_t>(a.z * 256 + static_cast<int64_t>(cz))};
    ++*count;
}

int16_t road_triangle_overlaps_wheel(const owoot_road_triangle* triangle, const owoot_vec3* p, int16_t ring_count,
                                     int16_t margin)
{
    if (ring_count < OWOOT_RING_MIN || ring_count > OWOOT_RING_MAX) return 0;
    const int total = 2 * ring_count;
    const vector3* t = triangle->v;

    // 1. All points on one side of the triangle's x-z box.
    int32_t txmin = t[0].x, txmax = t[0].x, tzmin = t[0].z, tzmax = t[0].z;
    for (int k = 1; k < 3; ++k) {
        txmin = t[k].x < txmin ? t[k].x : txmin;
        txmax = t[k].x > txmax ? t[k].x : txmax;
        tzmin = t[k].z < tzmin ? t[k].z : tzmin;
        tzmax = t[k].z > tzmax ? t[k].z : tzmax;
    }
    bool below_z = true, below_x = true, above_z = true, above_x = true;
    for (int k = 0; k < total; ++k) {
        below_z = below_z && p[k].z < tzmin;
        below_x = below_x && p[k].x < txmin;
        above_z = above_z && p[k].z > tzmax;
        above_x = above_x && p[k].x > txmax;
    }
    // If every point lies beyond one side of the triangle's x-z box, the footprint cannot overlap
    // the triangle.
    if (below_z || below_x || above_z || above_x) return 0;

    // 2. The plane, its normal pointing up.
    const int64_t x0 = t[0].x, y0_corner = t[0].y, z0 = t[0].z;
    const int64_t ax = t[1].x - x0, ay = t[1].y - y0_corner, az = t[1].z - z0;
    const int64_t bx = t[2].x - x0, by = t[2].y - y0_corner, bz = t[2].z - z0;
    // d is the y component of the normal of (t1 − t0) × (t2 − t0). A negative d flips the whole
    // normal so that it points up.
    int64_t d = az * bx - bz * ax;
    int64_t nx = ay * bz - az * by;
    int64_t nz = ax * by - ay * bx;
    int64_t y0 = y0_corner;
    if (d < 0) {
        d = -d;
        nx = -nx;
        nz = -nz;
    } else if (d == 0) {
        d = 1;
        nx = nz = 0;
        for (int k = 1; k < 3; ++k) y0 = t[k].y < y0 ? t[k].y : y0;
    }

    // 3. The points on or above the plane (within the margin).
    int64_t s[OWOOT_FOOTPRINT_POINTS];
    planar_point list[OWOOT_TRIANGLE_LIST_MAX];
    int16_t listed = 0;
    for (int k = 0; k < total; ++k) {
        // With d > 0, s ≥ 0 exactly when y + margin is at or above the plane's height at (x, z).
        // For example, on a flat triangle at y = 0, a point at y = −10 with margin 12 gives s = 2d
        // and is listed.
        s[k] = d * (p[k].y + margin - y0) + nx * (p[k].x - x0) + nz * (p[k].z - z0);
        // Listed points are scaled by 256 so they share a scale with the crossings.
        if (s[k] >= 0) list[listed++] = planar_point{p[k].x * 256, p[k].z * 256};
    }
    if (listed == 0) return 0;

    // 4. Where the rings and the axles cross the plane.
    if (listed < total) {
        const int n = ring_count;
        for (int k = 0; k < n; ++k) {
            const int next = k + 1 < n ? k + 1 : 0;
            road_append_crossing(list, &listed, p, s, k, next);
            road_append_crossing(list, &listed, p, s, n + k, n + next);
            road_append_crossing(list, &listed, p, s, k, n + k);
        }
    }

    // 5.-6. The hull against the triangle's projection.
    planar_point hull[OWOOT_TRIANGLE_LIST_MAX];
    // The hull is the part of the footprint on or above the plane, projected onto x-z.
    const int16_t h = road_projected_hull(list, listed, hull);
    if (h == 0) return 0;
    const planar_point tri[3] = {{t[0].x * 256, t[0].z * 256}, {t[1].x * 256, t[1].z * 256}, {t[2].x * 256, t[2].z * 256}};
    int32_t hxmin = hull[0].first, hxmax = hull[0].first, hzmin = hull[0].second, hzmax = hull[0].second;
    for (int k = 1; k < h; ++k) {
        hxmin = hull[k].first < hxmin ? hull[k].first : hxmin;
        hxmax = hull[k].first > hxmax ? hull[k].first : hxmax;
        hzmin = hull[k].second < hzmin ? hull[k].second : hzmin;
        hzmax = hull[k].second > hzmax ? hull[k].second : hzmax;
    }
    // The hull's x-z box is compared with the triangle's box on the same ×256 scale.
    if (hxmax < txmin * 256 || hxmin > txmax * 256 || hzmax < tzmin * 256 || hzmin > tzmax * 256) return 0;
    // Separating axes are tried on the triangle's edges and then on the hull's edges. Zero-length
    // edges are skipped, and any axis with a gap rejects the overlap.
    for (int k = 0; k < 3; ++k) {
        const planar_point a = tri[k], b = tri[k + 1 < 3 ? k + 1 : 0];
        if (!same(a, b) && !projections_overlap(a, b, tri, 3, hull, h)) return 0;
    }
    for (int k = 0; k < h; ++k) {
        const planar_point a = hull[k], b = hull[k + 1 < h ? k + 1 : 0];
        if (!same(a, b) && !projections_overlap(a, b, tri, 3, hull, h)) return 0;
    }
    return 1;
}

// The footprint points are tested against the 12-point pipe outline; the function below does the
// same with the 4-point tunnel outline.
int16_t track_pipe_aperture_overlaps_wheel(const planar_point* points, int16_t count)
{
    return aperture_overlaps(owoot_pipe_aperture, 12, points, count);
}

int16_t track_tunnel_aperture_overlaps_wheel(const planar_point* points, int16_t count)
{
    return aperture_overlaps(owoot_tunnel_aperture, 4, points, count);
}

// The hull's range is widened by the motion's cross product with the edge, which sweeps the hull
// along the motion. For example, edge (0,0)→(1,0) with motion (0,5) gives w = 5, which raises hmax
// by 5. Touching ranges count as separated.
int16_t road_swept_axis_separates(planar_point a, planar_point b, const planar_point* quad, const planar_point* hull,
                                  int16_t count, planar_point motion)
{
    if (same(a, b) || count <= 0) return 0;
    int64_t qmin, qmax, hmin, hmax;
    project(a, b, quad, 4, &qmin, &qmax);
    project(a, b, hull, count, &hmin, &hmax);
    const int64_t dx = static_cast<int64_t>(b.first) - a.first, dz = static_cast<int64_t>(b.second) - a.second;
    const int64_t w = dx * motion.second - dz * motion.first;
    hmin += min64(w, 0);
    hmax += max64(w, 0);
    return qmin >= hmax || hmin >= qmax ? 1 : 0;
}

// Returns 1 only when no barrier edge, no hull edge and no motion axis separates the barrier from
// the swept hull.
int16_t road_swept_barrier_overlap(const planar_point* quad, const planar_point* hull, int16_t count, planar_point motion)
{
    for (int k = 0; k < 4; ++k) {
        if (road_swept_axis_separates(quad[k], quad[k + 1 < 4 ? k + 1 : 0], quad, hull, count, motion) != 0) return 0;
    }
    for (int k = 0; k < count; ++k) {
        if (road_swept_axis_separates(hull[k], hull[k + 1 < count ? k + 1 : 0], quad, hull, count, motion) != 0) return 0;
    }
    // On the axis along the motion itself, w is 0. Zero motion makes this a zero-length axis,
    // which never separates.
    if (road_swept_axis_separates(planar_point{0, 0}, motion, quad, hull, count, motion) != 0) return 0;
    return 1;
}

int16_t track_slalom_wheel_envelope_crosses_barrier(const owoot_footprints* f, const int16_t* body, const vector3* centre,
                                                    int16_t orientation, const vector3* motion)
{
    // All footprint points and the four body corners are gathered, taking x from body[3j] and z
    // from body[3j + 2]. Each is moved relative to the centre and turned into the element frame,
    // and the motion is turned the same way.
    planar_point points[OWOOT_HULL_POINTS_MAX];
    int16_t n = 0;
    auto add = [&](int32_t x, int32_t z) {
        int32_t ex, ez;
        owoot_rotate_into_element(orientation, x - centre->x, z - centre->z, &ex, &ez);
        points[n++] = planar_point{ex, ez};
    };
    for (int w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        // A count above 32 gives 0 before any point is gathered.
        if (f->counts[w] > OWOOT_FOOTPRINT_POINTS) return 0;
        for (int k = 0; k < f->counts[w]; ++k) add(f->points[w][k].x, f->points[w][k].z);
    }
    if (body != nullptr) {
        for (int j = 0; j < 4; ++j) add(body[3 * j], body[3 * j + 2]);
    }
    if (n == 0) return 0;
    planar_point v;
    owoot_rotate_into_element(orientation, motion->x, motion->z, &v.first, &v.second);

    int32_t xmin = points[0].first, xmax = xmin, zmin = points[0].second, zmax = zmin;
    for (int k = 1; k < n; ++k) {
        xmin = points[k].first < xmin ? points[k].first : xmin;
        xmax = points[k].first > xmax ? points[k].first : xmax;
        zmin = points[k].second < zmin ? points[k].second : zmin;
        zmax = points[k].second > zmax ? points[k].second : zmax;
    }
    // The box grows by the motion on the side it points to, so it covers the whole sweep.
    xmin += v.first < 0 ? v.first : 0;
    xmax += v.first > 0 ? v.first : 0;
    zmin += v.second < 0 ? v.second : 0;
    zmax += v.second > 0 ? v.second : 0;
    // A barrier is checked in full only when the swept box falls within its rough bounds.
    const bool first = xmax >= 24 && xmin <= 96 && zmax >= -270 && zmin < -241;
    const bool second = xmin < -23 && xmax >= -96 && zmax >= 242 && zmin <= 270;
    if (!first && !second) return 0;

    planar_point hull[OWOOT_HULL_POINTS_MAX];
    // The gathered points are sorted in place before the hull is built.
    const int16_t h = road_projected_hull(points, n, hull);
    if (first && road_swept_barrier_overlap(owoot_slalom_barriers[0], hull, h, v) != 0) return 1;
    if (second && road_swept_barrier_overlap(owoot_slalom_barriers[1], hull, h, v) != 0) return 1;
    return 0;
}
