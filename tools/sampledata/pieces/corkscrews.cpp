// SPDX-License-Identifier: GPL-2.0-or-later
// Corkscrews: the two helix pieces (physics 33 climbs one full turn to the
// left from level 0 to the deck, physics 32 is its mirror image) and the
// barrel roll through a twelve-sided tube (physics 35).
#include <algorithm>
#include <string>

#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

constexpr double HELIX_R = 512, INNER = 392, OUTER = 632;
constexpr double SEGMENT = 128.0 / 3;                  // 24 segments per turn
constexpr double RISE_PER_UNIT = PIECE_DECK / 1024;    // per 1024th of a turn
constexpr double SEGMENT_RISE = PIECE_DECK / 24;       // 18.75
constexpr double HANDLER_R0 = 333, HANDLER_R1 = 691;   // the handler's ring

double helix_height(int k) { return SEGMENT_RISE * k; }

// Helix headings of physics 33: segment q runs from 256 - q * 128/3 toward
// smaller headings (counter-clockwise seen from above).
double segment_start(int q) { return 256 - q * SEGMENT; }

point3 mirrored(point3 p, bool mirror) { return mirror ? point3{-p.x, p.y, p.z} : p; }
point2 mirrored(point2 p, bool mirror) { return mirror ? point2{-p.x, p.z} : p; }

void helix_piece(piece_set& set, bool mirror)
{
    const int plane_base = mirror ? 80 : 106;
    const int wall_base = mirror ? 74 : 24;
    const std::string name = mirror ? "corkscrew 32" : "corkscrew 33";
    define_flat_plane(set, plane_base - 1, 0, name + ", entry lane");
    define_flat_plane(set, plane_base + 24, PIECE_DECK, name + ", exit lane");
    for (int q = 0; q < 24; q++) {
        // The plane holds the level radial line at the segment's middle
        // heading and the rising tangent there.
        const double a = segment_start(q) - SEGMENT / 2;
        const double sx = heading_sin(a), sz = heading_cos(a);
        const double y = SEGMENT_RISE * (q + 0.5);
        const double rise = SEGMENT_RISE / (HELIX_R * 2 * 3.14159265358979323846 / 24);
        const point3 mid{HELIX_R * sx, y, HELIX_R * sz};
        const point3 out{OUTER * sx, y, OUTER * sz};
        const point3 ahead{mid.x - sz, y + rise, mid.z + sx};
        define_plane(set, plane_base + q, mirrored(mid, mirror), mirrored(out, mirror), mirrored(ahead, mirror),
                     {0, 1, 0}, mirrored(mid, mirror), name + ", helix segment " + std::to_string(q));
        for (int outer = 0; outer < 2; outer++) {
            const double r = outer ? OUTER : INNER;
            const double a0 = segment_start(q), a1 = segment_start(q + 1);
            define_wall(set, outer ? wall_base - 24 + q : wall_base + 1 + q,
                        mirrored(point2{r * heading_sin(a0), r * heading_cos(a0)}, mirror),
                        mirrored(point2{r * heading_sin(a1), r * heading_cos(a1)}, mirror),
                        name + (outer ? ", outer rail" : ", inner rail"));
        }
    }
    define_wall(set, wall_base, mirrored(point2{OUTER, 0}, mirror), mirrored(point2{OUTER, 1024}, mirror),
                name + ", exit lane outer rail");
    define_wall(set, wall_base + 25, mirrored(point2{INNER, 0}, mirror), mirrored(point2{INNER, 1024}, mirror),
                name + ", exit lane inner rail");

    // Route: two points on the entry lane, the helix at q = 1, 3, ..., 23,
    // two on the exit lane. Physics 33 turns left, so its inner rail is edge A.
    std::vector<edge_pair> pairs;
    const double ra = mirror ? OUTER : INNER, rb = mirror ? INNER : OUTER;
    auto lane = [&](double y, double z) {
        pairs.push_back({mirrored(point3{ra, y, z}, mirror), mirrored(point3{rb, y, z}, mirror)});
    };
    lane(-1, -768);
    lane(-1, -256);
    for (int q = 1; q < 24; q += 2) {
        const double a = segment_start(q) - SEGMENT / 2;
        const double y = SEGMENT_RISE * (q + 0.5);
        const double sx = heading_sin(a), sz = heading_cos(a);
        // Mirrored, the left edge lies on the outer rail.
        const point3 pa{ra * sx, y, ra * sz};
        const point3 pb{rb * sx, y, rb * sz};
        pairs.push_back({mirrored(pa, mirror), mirrored(pb, mirror)});
    }
    lane(PIECE_DECK, 256);
    lane(PIECE_DECK, 768);
    route_path path;
    path.line(mirrored(point2{HELIX_R, -1024}, mirror), mirrored(point2{HELIX_R, 0}, mirror));
    if (mirror)
        path.arc({0, 0}, HELIX_R, -256, 768);
    else
        path.arc({0, 0}, HELIX_R, 256, -768);
    path.line(mirrored(point2{HELIX_R, 0}, mirror), mirrored(point2{HELIX_R, 1024}, mirror));
    const int table = add_route_table(set, explicit_table(name, pairs, path));

    piece_kind& k = new_kind(set, name, mirror ? 32 : 33, footprint::two_by_two, 0);
    if (mirror) {
        k.connections = {connect(11, 1, table, 0, 0, 14, 0, 1)};
        add_codes(k, {{123, 0}, {124, 256}, {125, 512}, {126, 768}});
        k.secondaries = {{206, 0}, {207, 256}, {208, 512}, {209, 768}};
        k.shape = "lco0";
        k.low_shape = "zlco";
        k.secondary_shape = "lco1";
        k.owoot_model = 32;
    } else {
        k.connections = {connect(12, 5, table, 0, 0, 14, 0, 1)};
        add_codes(k, {{119, 0}, {120, 256}, {121, 512}, {122, 768}});
        k.secondaries = {{210, 0}, {211, 256}, {175, 512}, {176, 768}};
        k.shape = "rco0";
        k.low_shape = "zrco";
        k.secondary_shape = "rco1";
        k.owoot_model = 33;
    }
    for (int p = plane_base - 1; p <= plane_base + 24; p++) k.planes.push_back(p);
    for (int w = wall_base - 24; w <= wall_base + 25; w++) k.walls.push_back(w);
    const double sign = mirror ? -1 : 1;
    const double x0 = mirror ? -OUTER : INNER, x1 = mirror ? -INNER : OUTER;
    k.bands.push_back(rect_band(x0, x1, -1024, 0, 0, plane_base - 1));
    k.bands.push_back(rect_band(x0, x1, 0, 1024, PIECE_DECK, plane_base + 24));
    for (int q = 0; q < 24; q++) {
        road_band b = ring_band(0, 0, INNER, OUTER, 0, plane_base + q);
        if (mirror)
            band_ring_angles(b, -segment_start(q), -segment_start(q + 1));
        else
            band_ring_angles(b, segment_start(q + 1), segment_start(q));
        b.height = band_height::helix;
        b.h = {SEGMENT_RISE * q, RISE_PER_UNIT, sign * segment_start(q), sign};
        k.bands.push_back(b);
    }
    // The road model: the entry lane, 24 helix quads rising 18.75 each, the
    // exit lane.
    std::vector<owoot_face> faces = {rect_face(rect_band(INNER, OUTER, -1024, 0, 0, 0))};
    const std::vector<owoot_face> helix = ring_faces(0, 0, INNER, OUTER, 0, 1024, 24, helix_height, helix_height);
    faces.insert(faces.end(), helix.begin(), helix.end());
    faces.push_back(rect_face(rect_band(INNER, OUTER, 0, 1024, PIECE_DECK, 0)));
    k.owoot_faces = mirror ? mirrored_faces(faces) : faces;
    const double h0 = mirror ? -HANDLER_R1 : HANDLER_R0, h1 = mirror ? -HANDLER_R0 : HANDLER_R1;
    k.extra_surface = {{ring_band(0, 0, HANDLER_R0, HANDLER_R1, 0, -1), "the handler's ring reaches beyond the rails"},
                       {rect_band(h0, h1, 0, 1024, 0, -1), "the exit lane reaches beyond its rails"}};
}

// Barrel roll: the faces of the pipe section, each active in its own window
// along z, so that the road climbs the east wall, crosses the top and comes
// down the west wall.
constexpr double WINDOW_LO[12] = {0, -94, -187, -280, -373, -466, -559, -652, -745, -838, -931, -1024};
constexpr double WINDOW_HI[12] = {0, 1024, 931, 838, 745, 652, 559, 466, 373, 280, 187, 94};
constexpr double ROLL_REACH = 4;  // the road model reaches 1028 along z

void barrel_roll(piece_set& set)
{
    define_wall(set, 185, {0, -1024}, {0, 1024}, "barrel roll keel");
    std::vector<edge_pair> pairs;
    auto on_face = [&](int s, double z, bool reversed_ends) {
        const point2 a = pipe_face_end(s, reversed_ends ? 1 : 0), b = pipe_face_end(s, reversed_ends ? 0 : 1);
        pairs.push_back({{a.x, a.z, z}, {b.x, b.z, z}});
    };
    // Edge A is the end on the driver's left: on the east wall the lower one.
    pairs.push_back({{-120, -1, -896}, {120, -1, -896}});
    on_face(10, -600, false);  // (84, 35) -> (115, 88)
    on_face(9, -400, false);   // (115, 88) -> (115, 151)
    on_face(8, -200, false);   // (115, 151) -> (84, 204)
    on_face(6, 0, false);      // (31, 235) -> (-31, 235)
    on_face(4, 200, false);    // (-84, 204) -> (-115, 151)
    on_face(3, 400, false);    // (-115, 151) -> (-115, 88)
    on_face(2, 600, false);    // (-115, 88) -> (-84, 35)
    pairs.push_back({{-120, -1, 896}, {120, -1, 896}});
    route_path path;
    path.line({0, -1024}, {0, 1024});
    const int table = add_route_table(set, explicit_table("barrel roll", pairs, path));

    piece_kind& k = new_kind(set, "barrel roll", 35, footprint::two_rows, 0);
    k.connections = {connect(11, 1, table, 0, 0, 14)};
    add_codes(k, {{129, 0}, {130, 256}});
    k.shape = "sest";
    k.low_shape = "zses";
    for (int s = 1; s < 12; s++) k.planes.push_back(57 + s);
    k.walls = {185};
    k.owoot_model = 35;
    k.bands.push_back(rect_band(-31, 31, -1024, 1024, 0, 0));
    // The road model: the faces over their windows, the keel's ground and the
    // ground beside it at both ends.
    k.owoot_faces.push_back(rect_face(k.bands.back(), ROLL_REACH));
    k.owoot_faces.push_back(rect_face(rect_band(-115, -31, -1024, WINDOW_LO[2], 0, 0), ROLL_REACH));
    k.owoot_faces.push_back(rect_face(rect_band(31, 115, WINDOW_HI[10], 1024, 0, 0), ROLL_REACH));
    // Three ground quads cannot follow every step of the faces' windows.
    k.owoot_gaps = {{rect_band(-84, -31, WINDOW_LO[2], WINDOW_LO[1], 0, 0), "ground beside the keel before face 1 begins"},
                    {rect_band(31, 84, WINDOW_HI[11], WINDOW_HI[10], 0, 0), "ground beside the keel after face 11 ends"},
                    {rect_band(84, 115, -1024, WINDOW_LO[10], 0, 0), "ground at the entry before face 10 begins"},
                    {rect_band(-115, -84, WINDOW_HI[2], 1024, 0, 0), "ground at the exit after face 2 ends"}};
    for (int s = 1; s < 12; s++) {
        const point2 a = pipe_face_end(s, 0), b = pipe_face_end(s, 1);
        k.owoot_faces.push_back(road_quad({a.x, a.z, WINDOW_LO[s]}, {a.x, a.z, WINDOW_HI[s]}, {b.x, b.z, WINDOW_HI[s]},
                                          {b.x, b.z, WINDOW_LO[s]}, ROLL_REACH));
        if (a.x == b.x) {
            k.bands.push_back(upright_band(a.x, WINDOW_LO[s], WINDOW_HI[s], std::min(a.z, b.z), std::max(a.z, b.z)));
            continue;
        }
        const double xl = std::min(a.x, b.x), xh = std::max(a.x, b.x);
        road_band face = rect_band(xl, xh, WINDOW_LO[s], WINDOW_HI[s], 0, 57 + s);
        band_height_through(face, {a.x, a.z, 0}, {b.x, b.z, 0}, {a.x, a.z, 1});
        k.bands.push_back(face);
        // Beyond its window a lower face gives way to flat ground.
        if (a.z + b.z < 235) {
            if (WINDOW_LO[s] > -1024) k.bands.push_back(rect_band(xl, xh, -1024, WINDOW_LO[s], 0, 0));
            if (WINDOW_HI[s] < 1024) k.bands.push_back(rect_band(xl, xh, WINDOW_HI[s], 1024, 0, 0));
        }
    }
    k.extra_surface = {{rect_band(-150, 150, -1024, 1024, 0, -1), "the handler gives road across |x| <= 149"}};
}

}  // namespace

void add_corkscrew_family(piece_set& set)
{
    helix_piece(set, false);
    helix_piece(set, true);
    barrel_roll(set);
}
