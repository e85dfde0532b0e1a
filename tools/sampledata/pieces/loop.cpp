// SPDX-License-Identifier: GPL-2.0-or-later
// The loop: a two-row piece whose road climbs the north half, runs over the
// top and comes down the south half, drifting 400 sideways so that it leaves
// beside where it entered; with the loop-surface planes 45..56.
#include <algorithm>
#include <string>

#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

// The handler's tables (segment bounds of the loop surface and the base road)
// and the heights of the surface at the segment ends.
constexpr double SURFACE_Z0[6] = {0, 224, 389, 449, 389, 224};
constexpr double SURFACE_Z1[6] = {224, 389, 449, 389, 224, 0};
constexpr double SURFACE_X0[6] = {-400, -400, -352, -304, -270, -235};
constexpr double SURFACE_X1[6] = {-400, -352, -304, -270, -235, -200};
constexpr double SURFACE_Y[7] = {0, 135, 299, 524, 749, 914, 975};
constexpr double BASE_Z0[6] = {0, 178, 360, 536, 704, 868};
constexpr double BASE_Z1[6] = {178, 360, 536, 704, 868, 2000};
constexpr double BASE_INNER0[6] = {0, -20, -40, -60, -80, -100};
constexpr double BASE_INNER1[6] = {-20, -40, -60, -80, -100, -120};
constexpr double BASE_OUTER0[6] = {400, 361, 320, 276, 226, 174};
constexpr double BASE_OUTER1[6] = {361, 320, 276, 226, 174, 120};
constexpr double WIDTH = 400;
constexpr double FRONT_REACH = 549;  // the handler tests the surface up to here

// West edge of segment u's strip at depth g (x' of the handler).
double strip_west(int u, double g)
{
    const double f = (g - SURFACE_Z0[u]) / (SURFACE_Z1[u] - SURFACE_Z0[u]);
    return SURFACE_X0[u] + (SURFACE_X1[u] - SURFACE_X0[u]) * f;
}

double base_bound(const double* lo, const double* hi, double d)
{
    int c = 0;
    while (c < 5 && BASE_Z1[c] < d) c++;
    return lo[c] + (hi[c] - lo[c]) * (d - BASE_Z0[c]) / (BASE_Z1[c] - BASE_Z0[c]);
}

double base_middle(double d) { return (base_bound(BASE_INNER0, BASE_INNER1, d) + base_bound(BASE_OUTER0, BASE_OUTER1, d)) / 2; }
double base_half_width(double d)
{
    return (base_bound(BASE_OUTER0, BASE_OUTER1, d) - base_bound(BASE_INNER0, BASE_INNER1, d)) / 2;
}

// Front half (z >= 0) as given; the back half is it turned by 512.
point2 half_point(bool back, double x, double z) { return back ? point2{-x, -z} : point2{x, z}; }
point3 half_point3(bool back, double x, double y, double z) { return back ? point3{-x, y, -z} : point3{x, y, z}; }

road_band strip_band(bool back, int u)
{
    const double g0 = SURFACE_Z0[u], g1 = SURFACE_Z1[u];
    const double w0 = strip_west(u, g0), w1 = strip_west(u, g1);
    road_band b = polygon_band({half_point(back, w0, g0), half_point(back, w0 + WIDTH, g0), half_point(back, w1 + WIDTH, g1),
                                half_point(back, w1, g1)},
                               (back ? 51 : 45) + u);
    band_height_through(b, half_point3(back, 0, SURFACE_Y[u], g0), half_point3(back, 0, SURFACE_Y[u + 1], g1),
                        half_point3(back, 1, SURFACE_Y[u], g0));
    return b;
}

// The loop surface of segment u as a road face: the strip's corners at the
// heights of its ends.
owoot_face strip_face(bool back, int u)
{
    const double g0 = SURFACE_Z0[u], g1 = SURFACE_Z1[u];
    const double w0 = strip_west(u, g0), w1 = strip_west(u, g1);
    const point3 a = half_point3(back, w0, SURFACE_Y[u], g0), b = half_point3(back, w1, SURFACE_Y[u + 1], g1);
    const point3 c = half_point3(back, w1 + WIDTH, SURFACE_Y[u + 1], g1), d = half_point3(back, w0 + WIDTH, SURFACE_Y[u], g0);
    return road_quad(a, b, c, d);
}

// The flat base road of one half as six quads, one per segment of the
// handler's bounds.
std::vector<owoot_face> base_faces(bool back)
{
    const double ds[] = {0, 178, 360, 536, 704, 868, 1024};
    std::vector<owoot_face> faces;
    for (int i = 0; i < 6; i++) {
        const double d0 = ds[i], d1 = ds[i + 1];
        faces.push_back(road_quad(half_point3(back, base_bound(BASE_INNER0, BASE_INNER1, d0), 0, d0),
                                  half_point3(back, base_bound(BASE_INNER0, BASE_INNER1, d1), 0, d1),
                                  half_point3(back, base_bound(BASE_OUTER0, BASE_OUTER1, d1), 0, d1),
                                  half_point3(back, base_bound(BASE_OUTER0, BASE_OUTER1, d0), 0, d0)));
    }
    return faces;
}

road_band base_band(bool back)
{
    std::vector<point2> corners;
    const double ds[] = {0, 178, 360, 536, 704, 868, 1024};
    for (double d : ds) corners.push_back(half_point(back, base_bound(BASE_INNER0, BASE_INNER1, d), d));
    for (int i = 6; i >= 0; i--) corners.push_back(half_point(back, base_bound(BASE_OUTER0, BASE_OUTER1, ds[i]), ds[i]));
    road_band b = polygon_band(corners, 0);
    // Under the first two rising segments the handler takes the loop surface
    // at any height.
    b.exclude = {strip_band(back, 0), strip_band(back, 1)};
    return b;
}

}  // namespace

void add_loop_family(piece_set& set)
{
    for (int back = 0; back < 2; back++) {
        for (int u = 0; u < 6; u++) {
            // The chord of segment u in (z, y), across x; the normal points
            // into the loop.
            const point3 a = half_point3(back, 0, SURFACE_Y[u], SURFACE_Z0[u]);
            const point3 b = half_point3(back, 0, SURFACE_Y[u + 1], SURFACE_Z1[u]);
            const point3 c = half_point3(back, 1, SURFACE_Y[u], SURFACE_Z0[u]);
            const point3 inward{0, 487 - (a.y + b.y) / 2, -(a.z + b.z) / 2};
            define_plane(set, (back ? 51 : 45) + u, a, b, c, inward, a,
                         std::string(back ? "loop south half" : "loop north half") + ", segment " + std::to_string(u));
        }
    }

    // Route: two points on the entry road, the twelve segment middles in
    // driving order, two on the exit road. The car's left stays -x.
    std::vector<edge_pair> pairs;
    for (double d : {768.0, 384.0}) {
        const double x = -base_middle(d), hw = base_half_width(d);
        pairs.push_back({{x - hw, -1, -d}, {x + hw, -1, -d}});
    }
    auto surface_pair = [&](bool back, int u) {
        const double g = (SURFACE_Z0[u] + SURFACE_Z1[u]) / 2;
        const double y = (SURFACE_Y[u] + SURFACE_Y[u + 1]) / 2;
        const double xm = strip_west(u, g) + WIDTH / 2;
        const point3 m = half_point3(back, xm, y, g);
        pairs.push_back({{m.x - WIDTH / 2, y, m.z}, {m.x + WIDTH / 2, y, m.z}});
    };
    for (int u = 0; u < 6; u++) surface_pair(false, u);
    for (int u = 5; u >= 0; u--) surface_pair(true, u);
    for (double d : {384.0, 768.0}) {
        const double x = base_middle(d), hw = base_half_width(d);
        pairs.push_back({{x - hw, -1, d}, {x + hw, -1, d}});
    }
    route_path ground;
    ground.line({0, -1024}, {0, 1024}).half_width(WIDTH / 2);
    const int table = add_route_table(set, explicit_table("loop", pairs, ground));

    piece_kind& k = new_kind(set, "loop", 27, footprint::two_rows, 0);
    k.connections = {connect(11, 1, table, 0, 255, 13)};
    add_codes(k, {{99, 0}, {100, 256}, {101, 512}, {102, 768}});
    k.secondaries = {{202, 0}, {203, 256}, {204, 512}, {205, 768}};
    k.shape = "loop";
    k.low_shape = "zloo";
    k.secondary_shape = "loo1";
    for (int p = 45; p <= 56; p++) k.planes.push_back(p);
    k.owoot_model = 27;
    // The road model: the entry road, the loop surface in driving order, the
    // exit road.
    k.owoot_faces = base_faces(true);
    for (int u = 0; u < 6; u++) k.owoot_faces.push_back(strip_face(false, u));
    for (int u = 0; u < 6; u++) k.owoot_faces.push_back(strip_face(true, u));
    const std::vector<owoot_face> exit = base_faces(false);
    k.owoot_faces.insert(k.owoot_faces.end(), exit.begin(), exit.end());
    for (int back = 0; back < 2; back++) {
        for (int u = 0; u < 6; u++) k.bands.push_back(strip_band(back != 0, u));
        k.bands.push_back(base_band(back != 0));
        // The handler tests the surface up to 100 beyond the front-most
        // point, with the depth held at 448.
        const double w = std::min(strip_west(2, 448), strip_west(3, 448));
        const point2 p0 = half_point(back != 0, w - 2, 447), p1 = half_point(back != 0, w + WIDTH + 2, FRONT_REACH + 2);
        k.extra_surface.push_back({rect_band(std::min(p0.x, p1.x), std::max(p0.x, p1.x), std::min(p0.z, p1.z),
                                             std::max(p0.z, p1.z), 0, -1),
                                   "the loop surface is tested up to 100 beyond its front-most point"});
    }
}
