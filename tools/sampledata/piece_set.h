// SPDX-License-Identifier: GPL-2.0-or-later
// The piece-kind description the generator works from: every kind of track
// piece written once for orientation 0 (road bands, planes, walls, route
// tables, connections, element codes, shape names), and the registry that
// collects the kinds, the canonical planes and walls and the fixed rows.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Element-frame coordinates (orientation 0): x east, y up, z north (the
// piece's heading), origin at the element's reference point.
struct point2 {
    double x, z;
};
struct point3 {
    double x, y, z;
};

// Footprint at orientation 0; a two-row piece turned by 256 or 768 lies across
// two columns.
enum class footprint : uint8_t { one_tile, two_rows, two_by_two };

// Size flags of a footprint at an orientation (bit 0 two rows, bit 1 two columns).
uint8_t footprint_size_flags(footprint f, int16_t orientation);

using vector_words = std::array<int16_t, 3>;

// One route-vector table of the pool: 2n + 3 vectors (n edge pairs, the
// trackside camera, the forward and the reverse sign).
struct route_table {
    std::string name;
    int point_count = 0;
    std::vector<vector_words> vectors;
};

struct connection_desc {
    uint8_t side_a, side_b;
    uint8_t level_a, level_b;
    int table;                  // route table of the set
    int16_t table_orientation;  // of the table in the element frame
    int legacy_table;           // reversed-lane table, -1 none
    uint8_t sign;               // roadside sign byte
    uint8_t speed_offset;       // added to the material for the speed class
};

struct code_desc {
    uint8_t code;
    int16_t orientation;
    int8_t material;  // 0 tarmac, 1 dirt, 2 ice, -1 animated
};

// A secondary-part row of a kind: drawn after the car with the owner's yaw.
struct secondary_desc {
    uint8_t row;
    int16_t orientation;
    bool shared = false;  // the row is defined by another kind
};

// Where the road of a kind lies, for the checks against the handlers.
enum class band_region : uint8_t {
    rect,     // a[0]..a[1] in x, a[2]..a[3] in z
    ring,     // centre (a[0], a[1]), radius a[2]..a[3] as the game measures it
              // (polarRadius2D); angle a[4]..a[5] (1024ths
              // of a turn from +z toward +x, measured from the centre) when a[4] != a[5]
    polygon,  // simple polygon, corners in `corners` (any winding)
};

enum class band_height : uint8_t {
    flat,    // h[0]
    linear,  // h[0] + h[1] x + h[2] z
    radial,  // about the ring's centre: h[0] at radius h[1], rising h[2] per unit
    helix,   // about the ring's centre: h[0] + h[1] * turn from angle h[2], turning
             // toward smaller angles when h[3] > 0, larger ones otherwise
    upright, // an upright face (a thin region) from h[0] up to h[1]
};

struct road_band {
    band_region region;
    std::array<double, 6> a{};
    std::vector<point2> corners;
    std::array<double, 4> box{};  // x0, x1, z0, z1 around the region
    band_height height;
    std::array<double, 4> h{};
    int plane;  // canonical plane the handler must choose there; 0 none; -1 not checked
    bool surface = true;  // false: the handler chooses the plane but gives no road there
    // Parts not checked: where the handler gives another surface precedence.
    std::vector<road_band> exclude;
};

// A region where the handler gives road surface although no band lies there
// (verges the walls keep cars off, the chicane's whole tile), each with why.
struct surface_exception {
    road_band region;
    const char* why;
};

// A face of a road model of the "One Wheel On/Over Track" rule, also the
// road polygon of the piece's shapes: a quad v0..v3 in cyclic order (the
// triangles v0 v1 v2 and v2 v3 v0) or a triangle (v3 unused). Coordinates
// lying on the piece's border are pushed `reach` beyond it in the road model.
struct owoot_face {
    std::array<point3, 4> v;
    bool triangle = false;
    double reach = 2;
    double sag = 0;  // how far the face's straight edges cut inside an arc of the road
};

// A region of road the model leaves uncovered on purpose, with why: the road
// bands at the region's height are not asked to be covered there.
struct owoot_gap {
    road_band region;
    const char* why;
};

struct piece_kind {
    std::string name;
    uint8_t physics_id = 255;
    footprint foot = footprint::one_tile;
    uint8_t flags = 0;  // bit 0: queued directly (flat ground pieces)
    std::vector<connection_desc> connections;
    std::vector<code_desc> codes;
    std::vector<secondary_desc> secondaries;
    std::string shape, low_shape, secondary_shape;
    std::vector<int> planes;  // canonical planes the handler chooses here
    std::vector<int> walls;   // walls the handler selects here
    int owoot_model = -1;
    std::vector<owoot_face> owoot_faces;  // the road model, before padding
    std::vector<owoot_gap> owoot_gaps;
    std::vector<road_band> bands;
    std::vector<surface_exception> extra_surface;
};

// A canonical plane: three points in the element frame, the normal toward the
// driving side, and the origin stored in the record.
struct plane_desc {
    bool defined = false;
    point3 a, b, c;
    point3 up_hint;  // the normal is turned to agree with it
    point3 origin;
    std::string use;
};

// A wall: a line through two points of the element frame.
struct wall_desc {
    bool defined = false;
    point2 from, to;
    std::string use;
};

// Rows that carry no route: cars, signs, fence, terrain and debris objects.
struct plain_row {
    int16_t orientation = 0;
    int8_t material = 0;
    uint8_t flags = 0;
    uint8_t size_flags = 0;
    uint8_t physics_id = 255;
    std::string shape, low_shape;
    std::string what;  // what the row is, for the generated source
};

constexpr int CATALOGUE_ROWS = 215;
constexpr int CANONICAL_PLANES = 134;
constexpr int WALL_RECORDS = 191;
constexpr int TERRAIN_OBJECT_ROWS = 19;
constexpr int PARTICLE_OBJECT_ROWS = 12;
constexpr int ROUTE_VECTOR_POOL = 574;

struct piece_set {
    std::vector<piece_kind> kinds;
    std::vector<route_table> tables;
    std::array<plane_desc, CANONICAL_PLANES> planes;
    std::array<wall_desc, WALL_RECORDS> walls;
    // Rows 0..214 that no kind fills (cars, signs, fence); unset rows are empty.
    std::array<plain_row, CATALOGUE_ROWS> plain_rows;
    std::array<bool, CATALOGUE_ROWS> plain_row_set{};
    std::array<plain_row, TERRAIN_OBJECT_ROWS> terrain_rows;
    std::array<plain_row, PARTICLE_OBJECT_ROWS> particle_rows;
    std::vector<std::string> errors;  // description faults found while building
};

// Builders used by the family files.
piece_kind& new_kind(piece_set& set, const std::string& name, uint8_t physics_id, footprint foot, uint8_t flags);
// Element codes of one material: (code, orientation) pairs.
void add_codes(piece_kind& kind, std::initializer_list<std::pair<uint8_t, int16_t>> codes, int8_t material = 0);
int add_route_table(piece_set& set, route_table table);
int find_route_table(const piece_set& set, const std::string& name);
void define_plane(piece_set& set, int number, point3 a, point3 b, point3 c, point3 up_hint, point3 origin,
                  const std::string& use);
void define_flat_plane(piece_set& set, int number, double y, const std::string& use);
void define_wall(piece_set& set, int number, point2 from, point2 to, const std::string& use);
void define_plain_row(piece_set& set, int row, const plain_row& content);
// A row of an object without route or handler (physics 255).
plain_row object_row(int16_t orientation, const std::string& shape, const std::string& low_shape,
                     const std::string& what, int8_t material = 0, uint8_t flags = 0);

connection_desc connect(uint8_t side_a, uint8_t side_b, int table, int16_t table_orientation = 0,
                        uint8_t sign = 0, uint8_t speed_offset = 0, uint8_t level_a = 0, uint8_t level_b = 0,
                        int legacy_table = -1);

road_band rect_band(double x0, double x1, double z0, double z1, double y, int plane);
road_band ring_band(double cx, double cz, double r0, double r1, double y, int plane);
road_band polygon_band(std::vector<point2> corners, int plane);
// An upright face along z at x, from y0 to y1, as thin as the checks allow.
road_band upright_band(double x, double z0, double z1, double y0, double y1);
// Linear height through three points (used with rect and polygon regions).
void band_height_through(road_band& band, point3 a, point3 b, point3 c);
void band_ring_angles(road_band& band, double a0, double a1);

// Road faces. A quad through four corners, and the flat or linear rectangle
// of a rect band (corners (x0, z0), (x0, z1), (x1, z1), (x1, z0), heights
// from the band).
owoot_face road_quad(point3 a, point3 b, point3 c, point3 d, double reach = 2);
owoot_face road_triangle(point3 a, point3 b, point3 c, double reach = 2);
owoot_face rect_face(const road_band& band, double reach = 2);
// Quads over a ring about (cx, cz) from radius r_in to r_out and angle t0 to
// t1 (1024ths of a turn from +x toward +z, positions (cx + r cos t, cz +
// r sin t) with the game's sine table), t_k = t0 + round(k (t1 - t0) / quads);
// each quad is outer t_k, inner t_k, inner t_k+1, outer t_k+1, with heights
// y_in(k) and y_out(k) at its two radial edges.
std::vector<owoot_face> ring_faces(double cx, double cz, double r_in, double r_out, int t0, int t1, int quads,
                                   double (*y_in)(int k), double (*y_out)(int k));
// The faces mirrored in x.
std::vector<owoot_face> mirrored_faces(const std::vector<owoot_face>& faces);
// The height of ring quads on the ground.
inline double ring_height_flat(int) { return 0; }

// Measures shared by the families and their shapes.
constexpr double PIECE_DECK = 450;  // the elevated road's deck, the corkscrews' top
// The large-corner ring about (-1024, -1024): 18 segments over a quarter turn.
constexpr double LARGE_RING_CENTRE = -1024;
constexpr double LARGE_RING_SEGMENT = 128.0 / 9;
// The pipe's twelve-sided section (x, y): face s runs from corner s to corner
// s + 1.
constexpr double PIPE_SECTION[12][2] = {{-31, 0},  {31, 0},    {84, 35},   {115, 88},   {115, 151},  {84, 204},
                                        {31, 235}, {-31, 235}, {-84, 204}, {-115, 151}, {-115, 88}, {-84, 35}};
// Face s of the handler's numbering (plane 57 + s) as section corners.
constexpr int PIPE_FACE_FROM[12] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
// The start (end 0) or end (end 1) corner of face s of the handler's numbering.
inline point2 pipe_face_end(int s, int end)
{
    const int i = end == 0 ? PIPE_FACE_FROM[s] : (PIPE_FACE_FROM[s] + 1) % 12;
    return {PIPE_SECTION[i][0], PIPE_SECTION[i][1]};
}

// The whole description: every family file adds its kinds.
piece_set build_piece_set();

// Family files.
void add_terrain_family(piece_set& set);
void add_road_family(piece_set& set);
void add_split_family(piece_set& set);
void add_elevated_family(piece_set& set);
void add_banked_family(piece_set& set);
void add_loop_family(piece_set& set);
void add_tube_family(piece_set& set);
void add_corkscrew_family(piece_set& set);
void add_scenery_family(piece_set& set);
