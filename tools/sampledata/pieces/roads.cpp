// SPDX-License-Identifier: GPL-2.0-or-later
// Road pieces on the ground: start/finish, straights (tarmac, dirt, ice, the
// causeway), hill-road rows, sharp and large corners, crossroad, chicanes,
// divided highway with its entrance, and the slalom.
#include <cmath>
#include <utility>

#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

// Every ordinary road band spans -ROAD..ROAD across its direction, so it is 240 wide.
constexpr double ROAD = 120;  // half width of an ordinary road
// The road model of the straight and the start reaches 7 beyond the piece's
// ends, the others 2.
constexpr double STRAIGHT_REACH = 7;

// line() returns the path for chaining, so the result is moved out of the temporary instead of
// being copied.
route_path north_line(double x = 0) { return std::move(route_path().line({x, -512}, {x, 512})); }

// A table of the reversed lane of a divided road: the pairs in the forward
// order of the point index, the extra vectors of the lane driven in reverse,
// its sign (read when reversed) at 2n + 2.
route_table reversed_lane_table(const std::string& name, const std::vector<edge_pair>& pairs,
                                const route_path& reverse_path)
{
    // The table is built as a forward explicit table along reverse_path. Only its last two vectors
    // are then exchanged, and the rest stays as explicit_table made it.
    route_table t = explicit_table(name, pairs, reverse_path);
    std::swap(t.vectors[t.vectors.size() - 1], t.vectors[t.vectors.size() - 2]);
    return t;
}

void add_starts(piece_set& set, int straight)
{
    define_flat_plane(set, 131, 0, "start lane before the first input, far part");
    define_flat_plane(set, 132, 0, "start lane before the first input, near the line");
    piece_kind& k = new_kind(set, "start/finish", 0, footprint::one_tile, 0);
    k.connections = {connect(2, 1, straight, 0, 255, 0)};
    // Variants 0, 1 and 2 each register the four rotations, listed in the order 0, 512, 256, 768.
    add_codes(k, {{1, 0}, {179, 512}, {180, 256}, {181, 768}}, 0);
    add_codes(k, {{134, 0}, {135, 512}, {136, 256}, {137, 768}}, 1);
    add_codes(k, {{147, 0}, {148, 512}, {149, 256}, {150, 768}}, 2);
    k.shape = "fini";
    k.low_shape = "zfin";
    k.planes = {131, 132};
    k.owoot_model = 0;
    // Before the first input the east half of the start lane takes planes
    // 131 and 132 (flat ground).
    const road_band lane = rect_band(-ROAD, ROAD, -512, 512, 0, 0);
    // Two flat-ground strips cover the east half of the lane, z -512..-380 on plane 131 and
    // -380..-300 on plane 132. The full lane on plane 0 follows them.
    k.bands = {rect_band(0, ROAD, -512, -380, 0, 131), rect_band(0, ROAD, -380, -300, 0, 132), lane};
    k.owoot_faces = {rect_face(lane, STRAIGHT_REACH)};
}

void add_straights(piece_set& set, int straight, int slope)
{
    {
        piece_kind& k = new_kind(set, "straight", 1, footprint::one_tile, 1);
        k.connections = {connect(2, 1, straight)};
        add_codes(k, {{4, 0}, {5, 256}}, 0);
        add_codes(k, {{14, 0}, {15, 256}}, 1);
        add_codes(k, {{24, 0}, {25, 256}}, 2);
        k.shape = "road";
        k.low_shape = "zroa";
        k.owoot_model = 1;
        k.bands = {rect_band(-ROAD, ROAD, -512, 512, 0, 0)};
        k.owoot_faces = {rect_face(k.bands[0], STRAIGHT_REACH)};
    }
    {
        // The causeway shares the straight's shape, model and table, and differs only in its codes
        // 103/104 and in having variant 0 alone.
        piece_kind& k = new_kind(set, "causeway", 1, footprint::one_tile, 1);
        k.connections = {connect(2, 1, straight)};
        add_codes(k, {{103, 0}, {104, 256}}, 0);
        k.shape = "road";
        k.low_shape = "zroa";
        k.owoot_model = 1;
        k.bands = {rect_band(-ROAD, ROAD, -512, 512, 0, 0)};
        k.owoot_faces = {rect_face(k.bands[0], STRAIGHT_REACH)};
    }
    {
        // Substituted on slopes, uphill forward; local +z runs uphill.
        piece_kind& k = new_kind(set, "hill road", 1, footprint::one_tile, 1);
        k.connections = {connect(2, 1, slope)};
        // Hill roads list rotations in the order 0, 768, 512, 256. The fourth code group is
        // registered again under variant 0.
        add_codes(k, {{182, 0}, {183, 768}, {184, 512}, {185, 256}}, 0);
        add_codes(k, {{186, 0}, {187, 768}, {188, 512}, {189, 256}}, 1);
        add_codes(k, {{190, 0}, {191, 768}, {192, 512}, {193, 256}}, 2);
        add_codes(k, {{194, 0}, {195, 768}, {196, 512}, {197, 256}}, 0);
        k.shape = "sram";
        k.low_shape = "zsra";
        k.owoot_model = 36;
        // This is the same plane as the ramp band: 0 along z -512, rising to 450 at the north
        // middle.
        road_band b = rect_band(-ROAD, ROAD, -512, 512, 0, 3);
        band_height_through(b, {-512, 0, -512}, {512, 0, -512}, {0, 450, 512});
        k.bands = {b};
        k.owoot_faces = {rect_face(b)};
    }
}

void add_corners(piece_set& set, int sharp, int large)
{
    {
        piece_kind& k = new_kind(set, "sharp corner", 2, footprint::one_tile, 1);
        k.connections = {connect(2, 4, sharp, 0, 1, 3)};
        add_codes(k, {{6, 768}, {7, 0}, {8, 512}, {9, 256}}, 0);
        add_codes(k, {{16, 768}, {17, 0}, {18, 512}, {19, 256}}, 1);
        add_codes(k, {{20, 768}, {21, 0}, {22, 512}, {23, 256}}, 2);
        k.shape = "stur";
        k.low_shape = "zstu";
        k.owoot_model = 2;
        // The ring centred on the south-west corner spans radii 392..632, which is 512 ± ROAD.
        k.bands = {ring_band(-512, -512, 512 - ROAD, 512 + ROAD, 0, 0)};
        k.owoot_faces = ring_faces(-512, -512, 512 - ROAD, 512 + ROAD, 0, 256, 3, ring_height_flat, ring_height_flat);
    }
    {
        piece_kind& k = new_kind(set, "large corner", 3, footprint::two_by_two, 1);
        k.connections = {connect(12, 4, large, 0, 1, 6)};
        add_codes(k, {{10, 0}, {11, 256}, {12, 512}, {13, 768}}, 0);
        k.shape = "turn";
        k.low_shape = "ztur";
        k.owoot_model = 3;
        // Centred at (-1024, -1024), the road spans 1416..1656. Those are the same radii as the
        // elevated corner's ring.
        k.bands = {ring_band(-1024, -1024, 1536 - ROAD, 1536 + ROAD, 0, 0)};
        k.owoot_faces =
            ring_faces(-1024, -1024, 1536 - ROAD, 1536 + ROAD, 0, 256, 9, ring_height_flat, ring_height_flat);
    }
}

void add_crossroad(piece_set& set, int straight)
{
    piece_kind& k = new_kind(set, "crossroad", 12, footprint::one_tile, 1);
    // The cross road is the straight table turned by 256.
    k.connections = {connect(2, 1, straight), connect(4, 3, straight, 256)};
    add_codes(k, {{26, 0}});
    k.shape = "inte";
    k.low_shape = "zint";
    k.owoot_model = 12;
    k.bands = {rect_band(-ROAD, ROAD, -512, 512, 0, 0), rect_band(-512, 512, -ROAD, ROAD, 0, 0)};
    // The north-south strip is one face. The east-west road adds only its two stubs outside |x| <
    // ROAD, so the centre square is not covered twice.
    k.owoot_faces = {rect_face(k.bands[0]), rect_face(rect_band(-512, -ROAD, -ROAD, ROAD, 0, 0)),
                     rect_face(rect_band(ROAD, 512, -ROAD, ROAD, 0, 0))};
}

void add_chicanes(piece_set& set)
{
    // Two arcs of radius 1280 meeting at the reference point: 12 -> 1 bends
    // left then right, 11 -> 5 right then left.
    const double r = 1280;
    // Both arc centres lie 1280 from the reference point, since sqrt(768² + 1024²) = sqrt(1638400)
    // = 1280. Both arcs therefore pass through (0, 0).
    const double a = heading_of(768, 1024);  // where the arcs meet
    route_path left_right;
    // The second centre is the first turned by 512 about the origin, so the second arc starts at
    // the heading opposite a, which is a - 512.
    left_right.arc({-768, -1024}, r, 256, a).arc({768, 1024}, r, a - 512, -256);
    const int t1 = add_route_table(set, path_table("chicane", left_right, 8));
    route_path right_left;
    right_left.arc({768, -1024}, r, -256, -a).arc({-768, 1024}, r, 512 - a, 256);
    const int t2 = add_route_table(set, path_table("chicane mirror", right_left, 8));

    const road_band whole = rect_band(-1024, 1024, -1024, 1024, 0, -1);
    // The road model: nine quads on each arc, the second arc being the first
    // turned by 512 about the reference point.
    const int meet = static_cast<int>(std::lround(256 - a));
    std::vector<owoot_face> arcs =
        ring_faces(-768, -1024, r - ROAD, r + ROAD, 0, meet, 9, ring_height_flat, ring_height_flat);
    // The loop reads backward from the last original face, so it copies only the nine originals.
    // Each copy has x and z negated, a 512 turn about the reference point, and the copies are
    // appended in reverse order.
    for (int i = static_cast<int>(arcs.size()) - 1; i >= 0; i--) {
        owoot_face f = arcs[static_cast<size_t>(i)];
        for (point3& p : f.v) p = {-p.x, p.y, -p.z};
        arcs.push_back(f);
    }
    {
        piece_kind& k = new_kind(set, "chicane", 4, footprint::two_by_two, 1);
        k.connections = {connect(12, 1, t1, 0, 0, 9)};
        add_codes(k, {{64, 0}, {65, 256}});
        k.shape = "chi1";
        k.low_shape = "zch1";
        k.owoot_model = 4;
        road_band b1 = ring_band(-768, -1024, r - ROAD, r + ROAD, 0, 0);
        // This clips the ring band to the arc's own angle range, so the rest of the circle is not
        // road.
        band_ring_angles(b1, a, 256);
        road_band b2 = ring_band(768, 1024, r - ROAD, r + ROAD, 0, 0);
        band_ring_angles(b2, a - 512, -256);
        k.bands = {b1, b2};
        k.owoot_faces = arcs;
        k.extra_surface = {{whole, "the chicane's handler gives road on the whole piece"}};
    }
    {
        piece_kind& k = new_kind(set, "chicane mirror", 5, footprint::two_by_two, 1);
        k.connections = {connect(11, 5, t2, 0, 0, 9)};
        add_codes(k, {{66, 0}, {67, 256}});
        k.shape = "chi2";
        k.low_shape = "zch2";
        k.owoot_model = 5;
        road_band b1 = ring_band(768, -1024, r - ROAD, r + ROAD, 0, 0);
        band_ring_angles(b1, -256, -a);
        road_band b2 = ring_band(-768, 1024, r - ROAD, r + ROAD, 0, 0);
        band_ring_angles(b2, 256, 512 - a);
        k.bands = {b1, b2};
        k.owoot_faces = mirrored_faces(arcs);
        k.extra_surface = {{whole, "the chicane's handler gives road on the whole piece"}};
    }
}

void add_highway(piece_set& set)
{
    // Plane 1 is flat at height 40. The raised median and the entrance wedge both use it.
    define_flat_plane(set, 1, 40, "highway median and entrance wedge");
    define_wall(set, 186, {120, -512}, {120, 512}, "highway median, east face");
    define_wall(set, 188, {-120, -512}, {-120, 512}, "highway median, west face");
    // The wedge walls run from its apex at (0, 168) out to (±120, 334), where the median's side
    // faces begin.
    define_wall(set, 187, {0, 168}, {120, 334}, "highway entrance wedge, east face");
    define_wall(set, 189, {0, 168}, {-120, 334}, "highway entrance wedge, west face");

    // Forward traffic keeps to the east lane; the reversed tables carry the
    // west lane, which edge swapping cannot give.
    route_path east_lane = north_line(240);
    // The lane is centred on x 240 with half width 120, so it spans 120..360, matching the forward
    // pairs.
    east_lane.half_width(120);
    const int forward = add_route_table(
        set, explicit_table("highway", {{{120, -1, -256}, {360, -1, -256}}, {{120, -1, 256}, {360, -1, 256}}}, east_lane));
    route_path west_lane;
    // The west lane is drawn from z 512 down to -512 over -360..-120, the direction reversed
    // traffic drives.
    west_lane.line({-240, 512}, {-240, -512}).half_width(120);
    const int reversed = add_route_table(
        set, reversed_lane_table("highway reversed",
                                 {{{-120, -1, -256}, {-360, -1, -256}}, {{-120, -1, 256}, {-360, -1, 256}}}, west_lane));

    route_path entry;
    // Each pair is 200 wide, centred on the polyline at its z: (-40..160) around 60 at z -341,
    // (40..240) around 140 at z 0, and (140..340) around 240 at z 341.
    entry.line({0, -512}, {60, -341}).line({60, -341}, {140, 0}).line({140, 0}, {240, 341}).line({240, 341}, {240, 512});
    entry.half_width(100);
    const int entry_forward = add_route_table(
        set, explicit_table("highway entrance",
                            {{{-40, -1, -341}, {160, -1, -341}}, {{40, -1, 0}, {240, -1, 0}}, {{140, -1, 341}, {340, -1, 341}}},
                            entry));
    route_path exit;
    // This is the entry polyline with x negated and walked from north to south.
    exit.line({-240, 512}, {-240, 341}).line({-240, 341}, {-140, 0}).line({-140, 0}, {-60, -341}).line({-60, -341}, {0, -512});
    exit.half_width(100);
    const int entry_reversed = add_route_table(
        set, reversed_lane_table(
                 "highway entrance reversed",
                 {{{40, -1, -341}, {-160, -1, -341}}, {{-40, -1, 0}, {-240, -1, 0}}, {{-140, -1, 341}, {-340, -1, 341}}},
                 exit));

    {
        piece_kind& k = new_kind(set, "divided highway", 11, footprint::one_tile, 0);
        // The reversed table is passed as the final argument, beside the forward one.
        k.connections = {connect(2, 1, forward, 0, 0, 0, 0, 0, reversed)};
        add_codes(k, {{31, 0}, {32, 256}});
        k.shape = "wroa";
        k.low_shape = "zwro";
        k.planes = {1};
        k.walls = {186, 188};
        k.owoot_model = 11;
        // The median is raised to 40 on plane 1 and marked as not road surface.
        road_band median = rect_band(-120, 120, -512, 512, 40, 1);
        median.surface = false;
        k.bands = {median, rect_band(120, 360, -512, 512, 0, 0), rect_band(-360, -120, -512, 512, 0, 0)};
        k.owoot_faces = {rect_face(k.bands[1]), rect_face(k.bands[2])};
    }
    {
        piece_kind& k = new_kind(set, "highway entrance", 10, footprint::one_tile, 0);
        k.connections = {connect(2, 1, entry_forward, 0, 0, 0, 0, 0, entry_reversed)};
        add_codes(k, {{60, 0}, {61, 256}, {62, 512}, {63, 768}});
        k.shape = "gwro";
        k.low_shape = "zgwr";
        k.planes = {1};
        k.walls = {186, 187, 188, 189};
        k.owoot_model = 10;
        road_band wedge = polygon_band({{0, 168}, {120, 334}, {120, 512}, {-120, 512}, {-120, 334}}, 1);
        wedge.h = {40, 0, 0, 0};
        wedge.surface = false;
        // Road where the handler's inner bound < |x| < its outer bound.
        const std::vector<point2> east = {{0, -512},  {120, -512}, {168, -334}, {216, -168}, {264, 0},  {312, 168},
                                          {360, 334}, {360, 512},  {120, 512},  {120, 334},  {0, 168}};
        std::vector<point2> west;
        for (const point2& p : east) west.push_back({-p.x, p.z});
        k.bands = {wedge, polygon_band(east, 0), polygon_band(west, 0)};
        // The road model: one trapezoid where the road is one, then both
        // lanes beside the wedge and beyond it.
        k.owoot_faces = {road_quad({-120, 0, -512}, {-312, 0, 168}, {312, 0, 168}, {120, 0, -512})};
        // For each side, one quad fills the gap between the apex and the wedge's corner at z 334,
        // and one rectangle covers 120..360 from there to the north edge.
        for (double side : {1.0, -1.0}) {
            k.owoot_faces.push_back(
                road_quad({0, 0, 168}, {120 * side, 0, 334}, {360 * side, 0, 334}, {312 * side, 0, 168}));
            k.owoot_faces.push_back(
                road_quad({120 * side, 0, 334}, {120 * side, 0, 512}, {360 * side, 0, 512}, {360 * side, 0, 334}));
        }
    }
}

void add_slalom(piece_set& set)
{
    define_wall(set, 141, {-97, 271}, {-23, 271}, "slalom block 2, north face");
    define_wall(set, 142, {-97, 241}, {-23, 241}, "slalom block 2, south face");
    define_wall(set, 143, {-23, 241}, {-23, 271}, "slalom block 2, east face");
    define_wall(set, 144, {-97, 241}, {-97, 271}, "slalom block 2, west face");
    define_wall(set, 145, {23, -271}, {97, -271}, "slalom block 1, south face");
    define_wall(set, 146, {23, -241}, {97, -241}, "slalom block 1, north face");
    define_wall(set, 147, {97, -271}, {97, -241}, "slalom block 1, east face");
    define_wall(set, 148, {23, -271}, {23, -241}, "slalom block 1, west face");
    // The edges of the first and the last point are the gaps beside the blocks.
    const int t = add_route_table(set, explicit_table("slalom",
                                                      {{{-120, -1, -256}, {23, -1, -256}},
                                                       {{-120, -1, 0}, {120, -1, 0}},
                                                       {{-23, -1, 256}, {120, -1, 256}}},
                                                      north_line()));
    piece_kind& k = new_kind(set, "slalom", 34, footprint::one_tile, 0);
    k.connections = {connect(2, 1, t, 0, 0, 15)};
    add_codes(k, {{127, 0}, {128, 256}});
    k.shape = "barr";
    k.low_shape = "zbar";
    k.walls = {141, 142, 143, 144, 145, 146, 147, 148};
    k.owoot_model = 34;
    k.bands = {rect_band(-ROAD, ROAD, -512, 512, 0, 0)};
    k.owoot_faces = {rect_face(k.bands[0], STRAIGHT_REACH)};
}

}  // namespace

void add_road_family(piece_set& set)
{
    const int straight = add_route_table(set, path_table("straight", north_line(), 2));
    // Slope roads and ramps: 0 at z -512 to 450 at z 512, as the slope plane.
    const int slope = add_route_table(
        set, explicit_table("slope road", {{{-120, 112, -256}, {120, 112, -256}}, {{-120, 337, 256}, {120, 337, 256}}},
                            north_line()));
    route_path sharp_path;
    sharp_path.arc({-512, -512}, 512, 256, 0);
    const int sharp = add_route_table(set, path_table("sharp corner", sharp_path, 3));
    route_path large_path;
    large_path.arc({-1024, -1024}, 1536, 256, 0);
    const int large = add_route_table(set, path_table("large corner", large_path, 6));

    // All tables are created first, so that each piece's connect() can name a table index that
    // already exists.
    add_starts(set, straight);
    add_straights(set, straight, slope);
    add_corners(set, sharp, large);
    add_crossroad(set, straight);
    add_chicanes(set);
    add_highway(set);
    add_slalom(set);
}
