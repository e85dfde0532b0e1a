// SPDX-License-Identifier: GPL-2.0-or-later
// Planar geometry of the "One Wheel On/Over Track" rule: hulls, separating
// edges, plane crossings, a footprint against one road triangle, the apertures
// and the slalom barriers swept by the car's motion.
#include "simulation/owoot_geometry.h"

#include <gtest/gtest.h>

#include <vector>

// Lets EXPECT_EQ compare planar_point values, and the vectors of them that hull_of returns, on
// both coordinates.
inline bool operator==(planar_point a, planar_point b) { return a.first == b.first && a.second == b.second; }
// Prints a point as (first, second), so a failed comparison of two point lists shows which point
// differs.
inline std::ostream& operator<<(std::ostream& os, planar_point p) { return os << "(" << p.first << ", " << p.second << ")"; }

namespace {

using points = std::vector<planar_point>;

// Takes its points by value because road_projected_hull reorders its input, as
// SortsItsInputInPlace checks, so the caller's vector stays as it was. The buffer holds
// OWOOT_HULL_POINTS_MAX points and only the first n, the count returned, are kept, so a refused
// input gives an empty list.
points hull_of(points in)
{
    planar_point out[OWOOT_HULL_POINTS_MAX];
    const int16_t n = road_projected_hull(in.data(), static_cast<int16_t>(in.size()), out);
    return points(out, out + n);
}

// A footprint of two rings of `ring` points: a disc of radius r in the plane
// x = x0 (near) and x = x0 + width (far), centre (y0, z0), in element-frame units.
std::vector<owoot_vec3> wheel(int32_t x0, int32_t y0, int32_t z0, int32_t r = 14, int ring = 16, int32_t width = 16)
{
    // The entries are scaled by 16384. Step k uses entry k * 16 / ring for y and the entry 12
    // steps further on for z, each multiplied by r and divided back by 16384. With ring = 16 every
    // entry is used once; with ring = 3 the y entries are 0, 5 and 10 and the z entries 12, 1 and
    // 6.
    static const int16_t c16[16] = {16384, 15137, 11585, 6270, 0, -6270, -11585, -15137, -16384, -15137, -11585, -6270, 0, 6270, 11585, 15137};
    std::vector<owoot_vec3> p(2 * ring);
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < ring; ++k) {
            // Worked: for wheel(-20, 14, 0) point 0 is (-20, 28, 0) and point 8 is (-20, 0, 0), so
            // the disc spans y 0..28 and just touches a road at y 0.
            const int32_t c = c16[(k * 16 / ring) % 16], s = c16[(k * 16 / ring + 12) % 16];
            // The near ring fills p[0..ring-1] and the far ring, shifted by width in x, fills
            // p[ring..2*ring-1]. Callers pass the ring count together with the data.
            p[side * ring + k] = owoot_vec3{x0 + side * width, y0 + r * c / 16384, z0 + r * s / 16384};
        }
    }
    return p;
}

const owoot_road_triangle* straight() { return owoot_straight_triangles; }

} // namespace

// The expected hulls start at the lowest point by x and then y and run counter-clockwise.
// Duplicates, interior points and points lying on an edge are removed, and a collinear set keeps
// only its two ends.
TEST(OwootHull, CasesFromThePlane)
{
    struct {
        const char* what;
        points in;
        points hull;
    } cases[] = {
        {"three collinear points: the two ends", {{4, 4}, {0, 0}, {2, 2}}, {{0, 0}, {4, 4}}},
        {"one repeated point: that point", {{7, -3}, {7, -3}, {7, -3}}, {{7, -3}}},
        {"square with its centre and a repeat, counter-clockwise",
         {{10, 10}, {0, 10}, {5, 5}, {0, 0}, {10, 0}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"points on an edge are dropped", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"two points", {{3, 1}, {-2, 5}}, {{-2, 5}, {3, 1}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hull_of(c.in), c.hull) << c.what;
}

TEST(OwootHull, SortsItsInputInPlace)
{
    points in = {{3, 2}, {1, 9}, {3, 1}, {0, 0}};
    planar_point out[4];
    road_projected_hull(in.data(), 4, out);
    // The input is left sorted by x and then by y, so (3, 1) comes before (3, 2).
    EXPECT_EQ(in, (points{{0, 0}, {1, 9}, {3, 1}, {3, 2}}));
    // One point more than OWOOT_HULL_POINTS_MAX makes the hull refuse the input and return 0, even
    // though every point is the same.
    points many(OWOOT_HULL_POINTS_MAX + 1, planar_point{1, 1});
    planar_point big[OWOOT_HULL_POINTS_MAX + 1];
    EXPECT_EQ(road_projected_hull(many.data(), static_cast<int16_t>(many.size()), big), 0);
}

// road_separating_edges returns 1 when some edge of the first polygon has the whole second polygon
// on or beyond its line. The edge x = 10 against points with x >= 10 qualifies; one unit of
// overlap at x = 9 does not.
TEST(OwootSeparatingEdges, TouchingCountsAsSeparated)
{
    const points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct {
        const char* what;
        points other;
        int16_t separated;
    } cases[] = {
        {"apart", {{11, 0}, {20, 0}, {20, 10}}, 1},
        {"touching the edge x = 10", {{10, 2}, {20, 2}, {20, 8}}, 1},
        {"overlapping", {{9, 2}, {20, 2}, {20, 8}}, 0},
        {"inside", {{2, 2}, {3, 3}, {2, 3}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(road_separating_edges(square.data(), 4, c.other.data(), static_cast<int16_t>(c.other.size())), c.separated)
            << c.what;
}

TEST(OwootCrossing, OnlyBetweenValuesOfOppositeSigns)
{
    const owoot_vec3 p[3] = {{0, 0, 0}, {10, 0, 20}, {4, 0, 4}};
    // Each value is a point's signed side of a plane. A crossing is appended only between two
    // values of strictly opposite sign, placed in (x, z) and scaled by 256. Worked: -1 and 3 give
    // t = 1 / (1 + 3) from p0, so (10 / 4, 20 / 4).
    const int64_t values[3] = {-1, 3, 0};
    planar_point list[4];
    int16_t n = 0;
    road_append_crossing(list, &n, p, values, 0, 1);  // a quarter of the way: (2.5, 5) x 256
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], (planar_point{640, 1280}));
    // Interpolating from either end gives the same stored point, so a crossing does not depend on
    // the order in which an edge's ends are given.
    road_append_crossing(list, &n, p, values, 1, 0);  // the same point from the other end
    EXPECT_EQ(list[1], (planar_point{640, 1280}));
    road_append_crossing(list, &n, p, values, 0, 2);  // a zero value: no crossing
    // Pairing a point with itself is no crossing either, so n counts only the two appends above.
    road_append_crossing(list, &n, p, values, 1, 1);
    EXPECT_EQ(n, 2);
}

// A hit on either of the straight's two triangles counts. The margin lets a sunk wheel still
// count: the wheel centred at y -24 reaches up to -10 and hits with margin 12 but not with 0,
// while the one at -27 reaches only -13. A wheel above the road counts however high it is.
TEST(OwootTriangle, AWheelOnAndAroundTheStraight)
{
    struct {
        const char* what;
        std::vector<owoot_vec3> wheel;
        int16_t margin;
        int16_t expected;
    } cases[] = {
        {"standing on the road", wheel(-20, 14, 0), 12, 1},
        {"10 below the road, on a road surface", wheel(-20, -24, 0), 12, 1},
        {"10 below the road, elsewhere", wheel(-20, -24, 0), 0, 0},
        {"13 below the road even with the margin", wheel(-20, -27, 0), 12, 0},
        {"high above the road", wheel(-20, 400, 0), 0, 1},
        {"beside the road", wheel(200, 14, 0), 12, 0},
        {"the far disc touching the edge x = 120", wheel(104, 14, 0), 0, 1},
        {"one unit beyond the edge", wheel(121, 14, 0), 0, 0},
        {"beyond the end z = 519", wheel(0, 14, 540), 0, 0},
        {"half sunk: only the crossings are above", wheel(-20, 0, 0, 14, 16), 0, 1},
    };
    for (const auto& c : cases) {
        int16_t hit = 0;
        // The far disc sits at x0 + 16, so wheel(104, ...) puts it exactly on x = 120 and counts.
        // wheel(121, ...) starts one unit past that edge.
        for (int t = 0; t < 2; ++t) hit |= road_triangle_overlaps_wheel(&straight()[t], c.wheel.data(), 16, c.margin);
        EXPECT_EQ(hit, c.expected) << c.what;
    }
}

// A ring count below 3 or above 16 gives 0 even for a wheel standing on the road; 2 and 17 are
// passed here with a 32-point footprint. The three-point rings from wheel(..., 3) are accepted.
TEST(OwootTriangle, RingCountsOutsideThreeToSixteen)
{
    const std::vector<owoot_vec3> w = wheel(0, 14, 0, 14, 16);
    EXPECT_EQ(road_triangle_overlaps_wheel(&straight()[0], w.data(), 2, 0), 0);
    EXPECT_EQ(road_triangle_overlaps_wheel(&straight()[0], w.data(), 17, 0), 0);
    const std::vector<owoot_vec3> small = wheel(0, 14, 0, 14, 3);
    EXPECT_EQ(road_triangle_overlaps_wheel(&straight()[0], small.data(), 3, 0), 1);
}

TEST(OwootTriangle, SlopedAndVerticalTriangles)
{
    // A ramp quad rising 0 -> 450 over z -514..514, given in both windings.
    const owoot_road_triangle up{{{-120, 0, -514}, {-120, 450, 514}, {120, 450, 514}}};
    // Halfway up, at z = 0, the ramp is at y 225. The wheel at 240 spans 226..254, just above it,
    // and hits. The one at 180 spans 166..194, wholly below with no margin, and misses. Both
    // windings give the same answers.
    const owoot_road_triangle down{{{120, 450, 514}, {-120, 450, 514}, {-120, 0, -514}}};
    for (const auto* t : {&up, &down}) {
        EXPECT_EQ(road_triangle_overlaps_wheel(t, wheel(-60, 240, 0).data(), 16, 0), 1);
        EXPECT_EQ(road_triangle_overlaps_wheel(t, wheel(-60, 180, 0).data(), 16, 0), 0);
    }
    // A triangle standing on edge: its plane test uses its lowest corner.
    const owoot_road_triangle wall{{{-100, 0, 0}, {-100, 300, 0}, {100, 0, 0}}};
    // The wall's lowest corner is at y 0. The wheel spanning y 0..28 hits it; the one spanning
    // -54..-26 misses.
    EXPECT_EQ(road_triangle_overlaps_wheel(&wall, wheel(-20, 14, 0).data(), 16, 0), 1);
    EXPECT_EQ(road_triangle_overlaps_wheel(&wall, wheel(-20, -40, 0).data(), 16, 0), 0);
}

// Sections are (x, y) points of the wheel across the opening. The tunnel's side is at x = 120: a
// section with its edge on that line does not overlap, while one reaching x = 119 does. For the
// pipe, the points in the cut corner and those from y 236 up lie outside its opening.
TEST(OwootAperture, TunnelAndPipe)
{
    struct {
        const char* what;
        bool pipe;
        points section;
        int16_t expected;
    } cases[] = {
        {"inside the tunnel", false, {{-10, 10}, {10, 10}, {10, 40}}, 1},
        {"touching the tunnel's side only", false, {{120, 10}, {150, 10}, {150, 40}}, 0},
        {"across the tunnel's side", false, {{119, 10}, {150, 10}, {150, 40}}, 1},
        {"one point inside", false, {{0, 72}}, 1},
        {"in the pipe's cut corner", true, {{105, 5}, {112, 5}, {112, 12}}, 0},
        {"inside the pipe", true, {{-20, 100}, {20, 100}, {0, 140}}, 1},
        {"above the pipe", true, {{-20, 236}, {20, 236}, {0, 250}}, 0},
    };
    for (const auto& c : cases) {
        const int16_t n = static_cast<int16_t>(c.section.size());
        const int16_t got = c.pipe ? track_pipe_aperture_overlaps_wheel(c.section.data(), n)
                                   : track_tunnel_aperture_overlaps_wheel(c.section.data(), n);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // 33 points exceed the limit and give 0, although each lies inside the tunnel. The same points
    // counted as 32 give 1, and an empty section never overlaps.
    points many(33, planar_point{0, 50});
    EXPECT_EQ(track_tunnel_aperture_overlaps_wheel(many.data(), 33), 0);
    EXPECT_EQ(track_tunnel_aperture_overlaps_wheel(many.data(), 32), 1);
    EXPECT_EQ(track_pipe_aperture_overlaps_wheel(many.data(), 0), 0);
}

namespace {

// One wheel of four points around (x, z) (world units), the others empty.
owoot_footprints one_wheel_at(int16_t x, int16_t z, int16_t r = 10)
{
    // Only wheel 0 is filled, with four corners of a 2r square at y 0. f{} leaves the other counts
    // at zero, so the other wheels add nothing. Coordinates are cast to int16_t, so callers keep x
    // and z within its range.
    owoot_footprints f{};
    const vector3 p[4] = {{static_cast<int16_t>(x - r), 0, static_cast<int16_t>(z - r)},
                          {static_cast<int16_t>(x + r), 0, static_cast<int16_t>(z - r)},
                          {static_cast<int16_t>(x + r), 0, static_cast<int16_t>(z + r)},
                          {static_cast<int16_t>(x - r), 0, static_cast<int16_t>(z + r)}};
    for (int k = 0; k < 4; ++k) f.points[0][k] = p[k];
    f.counts[0] = 4;
    return f;
}

} // namespace

// Barrier 1 covers local (60, -256) and barrier 2 covers (-60, 256). Turning the slalom by 512
// puts barrier 1 at (-60, 256). The motion sweeps the wheel: from local z -200 its edge is at
// -210, so a motion of -120 carries it to -330 through barrier 1's z range -271..-241, while -20
// stops it at -230, short of the barrier.
TEST(OwootSlalom, BarriersStandingAndSwept)
{
    const vector3 centre{5000, 0, 7000};
    const vector3 still{0, 0, 0};
    struct {
        const char* what;
        int16_t x, z;       // wheel centre relative to the slalom's reference point
        vector3 motion;     // world motion within the tick
        int16_t orientation;
        int16_t expected;
    } cases[] = {
        {"on barrier 1", 60, -256, still, 0, 1},
        {"on barrier 2", -60, 256, still, 0, 1},
        {"between the barriers", 0, 0, still, 0, 0},
        {"beside barrier 1", 60, -200, still, 0, 0},
        {"carried through barrier 1 within the tick", 60, -200, {0, 0, -120}, 0, 1},
        {"stopping short of barrier 1", 60, -200, {0, 0, -20}, 0, 0},
        {"barrier 1 of a slalom turned by 512", -60, 256, still, 512, 1},
        {"barrier 2 of a slalom turned by 256 (local x = -z, z = x)", 256, 60, still, 256, 1},
    };
    for (const auto& c : cases) {
        // The wheels as they stand, moved on by the motion.
        const owoot_footprints f = one_wheel_at(static_cast<int16_t>(centre.x + c.x), static_cast<int16_t>(centre.z + c.z));
        vector3 m = c.motion;
        // Passing nullptr for the body corners tests the wheels alone.
        EXPECT_EQ(track_slalom_wheel_envelope_crosses_barrier(&f, nullptr, &centre, c.orientation, &m), c.expected) << c.what;
    }
}

// With no wheels and no body, nothing crosses. The body is four (x, y, z) corners spanning x
// 50..70 and z -256..-240 from the centre, inside barrier 1, so it crosses alone. A count of 33 on
// wheel 1 makes the call return 0, although wheel 0 stands on barrier 1.
TEST(OwootSlalom, BodyCornersAndCounts)
{
    const vector3 centre{5000, 0, 7000};
    const vector3 still{0, 0, 0};
    owoot_footprints none{};
    EXPECT_EQ(track_slalom_wheel_envelope_crosses_barrier(&none, nullptr, &centre, 0, &still), 0);
    const int16_t body[12] = {5050, 0, 6744, 5070, 0, 6744, 5070, 0, 6760, 5050, 0, 6760};
    EXPECT_EQ(track_slalom_wheel_envelope_crosses_barrier(&none, body, &centre, 0, &still), 1);
    owoot_footprints too_many = one_wheel_at(5060, 6744);
    too_many.counts[1] = 33;
    EXPECT_EQ(track_slalom_wheel_envelope_crosses_barrier(&too_many, nullptr, &centre, 0, &still), 0);
}

TEST(OwootSweptAxis, MotionWidensTheHullsRange)
{
    // road_swept_axis_separates tests one quad edge as an axis, with the hull's range widened by
    // the motion. road_swept_barrier_overlap is 1 only when no axis separates. The hull spans z
    // -200..-190; moved by -50 it reaches -250, past the edge at -241, so that edge stops
    // separating.
    const planar_point* quad = owoot_slalom_barriers[0];  // x 23..97, z -271..-241
    const points hull = {{50, -200}, {60, -200}, {60, -190}};
    // The edge z = -241 (p2 -> p3) separates the standing hull ...
    EXPECT_EQ(road_swept_axis_separates(quad[2], quad[3], quad, hull.data(), 3, planar_point{0, 0}), 1);
    // ... but not once it moves 50 toward the block.
    EXPECT_EQ(road_swept_axis_separates(quad[2], quad[3], quad, hull.data(), 3, planar_point{0, -50}), 0);
    // An edge from a point to itself gives no axis and so never separates.
    EXPECT_EQ(road_swept_axis_separates(quad[2], quad[2], quad, hull.data(), 3, planar_point{0, 0}), 0);
    EXPECT_EQ(road_swept_barrier_overlap(quad, hull.data(), 3, planar_point{0, -50}), 1);
    // Moved by -40 the hull reaches only -240, one unit short of the edge at -241, so an axis
    // still separates and there is no overlap.
    EXPECT_EQ(road_swept_barrier_overlap(quad, hull.data(), 3, planar_point{0, -40}), 0);
}
