// SPDX-License-Identifier: GPL-2.0-or-later
// The registry of the piece description and the small builders the family
// files use to fill it.
#include "tools/sampledata/piece_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/fixed_math.h"

uint8_t footprint_size_flags(footprint f, int16_t orientation)
{
    // With 1024 units per turn, 256 and 768 are the quarter turns, where a two-row piece lies
    // across and reports 2 instead of 1. two_by_two is 3 in every orientation, and any other
    // footprint is 0.
    const bool turned = orientation == 256 || orientation == 768;
    switch (f) {
    case footprint::two_rows: return turned ? 2 : 1;
    case footprint::two_by_two: return 3;
    default: return 0;
    }
}

// The returned reference points into set.kinds and is invalidated by the next new_kind on the same
// set.
piece_kind& new_kind(piece_set& set, const std::string& name, uint8_t physics_id, footprint foot, uint8_t flags)
{
    piece_kind k;
    k.name = name;
    k.physics_id = physics_id;
    k.foot = foot;
    k.flags = flags;
    set.kinds.push_back(std::move(k));
    return set.kinds.back();
}

void add_codes(piece_kind& kind, std::initializer_list<std::pair<uint8_t, int16_t>> codes, int8_t material)
{
    // Every code in the list gets the same material.
    for (const auto& c : codes) kind.codes.push_back(code_desc{c.first, c.second, material});
}

int add_route_table(piece_set& set, route_table table)
{
    // A repeated name is recorded as an error, the new table is dropped, and the first table's
    // index is returned.
    const int found = find_route_table(set, table.name);
    if (found >= 0) {
        set.errors.push_back("route table defined twice: " + table.name);
        return found;
    }
    // A wrong vector count is only recorded, and the table is still added. A table with 4 points
    // needs 11 vectors.
    if (static_cast<int>(table.vectors.size()) != 2 * table.point_count + 3)
        set.errors.push_back("route table " + table.name + " does not hold 2n + 3 vectors");
    set.tables.push_back(std::move(table));
    return static_cast<int>(set.tables.size()) - 1;
}

int find_route_table(const piece_set& set, const std::string& name)
{
    for (size_t i = 0; i < set.tables.size(); i++)
        if (set.tables[i].name == name) return static_cast<int>(i);
    return -1;
}

void define_plane(piece_set& set, int number, point3 a, point3 b, point3 c, point3 up_hint, point3 origin,
                  const std::string& use)
{
    // An out-of-range number stores nothing. A repeated number is recorded as an error but still
    // overwrites the earlier plane.
    if (number < 0 || number >= CANONICAL_PLANES) {
        set.errors.push_back("plane number out of range: " + std::to_string(number));
        return;
    }
    plane_desc& p = set.planes[number];
    if (p.defined) set.errors.push_back("plane defined twice: " + std::to_string(number));
    p = plane_desc{true, a, b, c, up_hint, origin, use};
}

void define_flat_plane(piece_set& set, int number, double y, const std::string& use)
{
    // The three points span the horizontal plane at height y, with +y as the up hint and the
    // origin on the plane.
    define_plane(set, number, {0, y, 0}, {0, y, 1}, {1, y, 0}, {0, 1, 0}, {0, y, 0}, use);
}

void define_wall(piece_set& set, int number, point2 from, point2 to, const std::string& use)
{
    // Same rules as planes: out of range stores nothing, and a second definition is reported but
    // replaces the first.
    if (number < 0 || number >= WALL_RECORDS) {
        set.errors.push_back("wall number out of range: " + std::to_string(number));
        return;
    }
    wall_desc& w = set.walls[number];
    if (w.defined) set.errors.push_back("wall defined twice: " + std::to_string(number));
    w = wall_desc{true, from, to, use};
}

void define_plain_row(piece_set& set, int row, const plain_row& content)
{
    // Same pattern as planes and walls: out of range is rejected, and a repeat is reported and
    // overwrites the row.
    if (row < 0 || row >= CATALOGUE_ROWS) {
        set.errors.push_back("row out of range: " + std::to_string(row));
        return;
    }
    if (set.plain_row_set[row]) set.errors.push_back("row defined twice: " + std::to_string(row));
    set.plain_rows[row] = content;
    set.plain_row_set[row] = true;
}

plain_row object_row(int16_t orientation, const std::string& shape, const std::string& low_shape,
                     const std::string& what, int8_t material, uint8_t flags)
{
    plain_row r;
    r.orientation = orientation;
    r.material = material;
    r.flags = flags;
    r.shape = shape;
    r.low_shape = low_shape;
    r.what = what;
    return r;
}

connection_desc connect(uint8_t side_a, uint8_t side_b, int table, int16_t table_orientation, uint8_t sign,
                        uint8_t speed_offset, uint8_t level_a, uint8_t level_b, int legacy_table)
{
    // The arguments come in a different order from the struct's fields, which hold the levels
    // right after the sides.
    return connection_desc{side_a, side_b, level_a, level_b, table, table_orientation, legacy_table, sign, speed_offset};
}

road_band rect_band(double x0, double x1, double z0, double z1, double y, int plane)
{
    road_band b{};
    b.region = band_region::rect;
    b.a = {x0, x1, z0, z1, 0, 0};
    b.box = {x0, x1, z0, z1};
    b.height = band_height::flat;
    b.h = {y, 0, 0, 0};
    b.plane = plane;
    return b;
}

road_band ring_band(double cx, double cz, double r0, double r1, double y, int plane)
{
    road_band b{};
    b.region = band_region::ring;
    b.a = {cx, cz, r0, r1, 0, 0};
    // The game's radius is up to 0.7 % short of the true one.
    const double reach = r1 * 1.01 + 2;
    // The box is widened by 1 % plus 2 to take in the game's shorter radius. For r1 = 1000, the
    // reach is 1012.
    b.box = {cx - reach, cx + reach, cz - reach, cz + reach};
    b.height = band_height::flat;
    b.h = {y, 0, 0, 0};
    b.plane = plane;
    return b;
}

road_band polygon_band(std::vector<point2> corners, int plane)
{
    // corners must not be empty: the box starts from the first corner and grows to the min and max
    // of all of them. Height is flat and h stays zero.
    road_band b{};
    b.region = band_region::polygon;
    b.corners = std::move(corners);
    b.box = {b.corners[0].x, b.corners[0].x, b.corners[0].z, b.corners[0].z};
    for (const point2& p : b.corners) {
        b.box[0] = std::min(b.box[0], p.x);
        b.box[1] = std::max(b.box[1], p.x);
        b.box[2] = std::min(b.box[2], p.z);
        b.box[3] = std::max(b.box[3], p.z);
    }
    b.height = band_height::flat;
    b.plane = plane;
    return b;
}

road_band upright_band(double x, double z0, double z1, double y0, double y1)
{
    // A strip 2 units wide around x, spanning z0..z1 with no plane (-1), whose height runs from y0
    // to y1.
    road_band b = rect_band(x - 1, x + 1, z0, z1, 0, -1);
    b.height = band_height::upright;
    b.h = {y0, y1, 0, 0};
    return b;
}

void band_height_through(road_band& band, point3 a, point3 b, point3 c)
{
    // y = h0 + h1 x + h2 z through the three points.
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // n = u × v is the plane normal. Solving n · (p - a) = 0 for y gives the three coefficients.
    // Through (0, 0, 0), (1, 1, 0) and (0, 0, 1), n = (1, -1, 0), so h = (0, 1, 0), which means y
    // = x.
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    band.height = band_height::linear;
    band.h = {a.y + (nx * a.x + nz * a.z) / ny, -nx / ny, -nz / ny, 0};
}

void band_ring_angles(road_band& band, double a0, double a1)
{
    // Slots 4 and 5 of a ring band's `a` hold its angle range; ring_band leaves them at 0.
    band.a[4] = a0;
    band.a[5] = a1;
}

owoot_face road_quad(point3 a, point3 b, point3 c, point3 d, double reach)
{
    owoot_face f;
    f.v = {a, b, c, d};
    f.reach = reach;
    return f;
}

owoot_face road_triangle(point3 a, point3 b, point3 c, double reach)
{
    owoot_face f;
    f.v = {a, b, c, c};
    // A triangle is stored as a quad whose last corner repeats c, with the flag marking it.
    f.triangle = true;
    f.reach = reach;
    return f;
}

owoot_face rect_face(const road_band& band, double reach)
{
    auto corner = [&](double x, double z) {
        // A linear band is evaluated at each corner, and any other height kind takes h[0]
        // everywhere.
        const double y = band.height == band_height::linear ? band.h[0] + band.h[1] * x + band.h[2] * z : band.h[0];
        return point3{x, y, z};
    };
    const double x0 = band.a[0], x1 = band.a[1], z0 = band.a[2], z1 = band.a[3];
    // The corners go (x0, z0), (x0, z1), (x1, z1), (x1, z0) round the rectangle.
    return road_quad(corner(x0, z0), corner(x0, z1), corner(x1, z1), corner(x1, z0), reach);
}

std::vector<owoot_face> ring_faces(double cx, double cz, double r_in, double r_out, int t0, int t1, int quads,
                                   double (*y_in)(int k), double (*y_out)(int k))
{
    auto at = [&](double r, int t, double y) {
        // Points are built the way the game builds them: the angle is masked to 1024 units per
        // turn, the radius is rounded to 16 bits, and cos and sin are applied through
        // multiply_and_scale.
        const uint16_t a = static_cast<uint16_t>(t & 1023);
        const int16_t rr = static_cast<int16_t>(std::lround(r));
        return point3{cx + multiply_and_scale(rr, cos_fast(a)), y, cz + multiply_and_scale(rr, sin_fast(a))};
    };
    // Spreads t0..t1 over `quads` steps with rounding. For 0..256 in 3 quads, the steps are 0, 85,
    // 171, 256.
    auto angle = [&](int k) { return t0 + static_cast<int>(std::lround(static_cast<double>(k) * (t1 - t0) / quads)); };
    std::vector<owoot_face> out;
    for (int k = 0; k < quads; k++) {
        const int a0 = angle(k), a1 = angle(k + 1);
        // Each quad runs outer then inner at a0, then inner then outer at a1. The heights come
        // from y_in and y_out at the step index.
        owoot_face f = road_quad(at(r_out, a0, y_out(k)), at(r_in, a0, y_in(k)), at(r_in, a1, y_in(k + 1)),
                                 at(r_out, a1, y_out(k + 1)));
        // The outer chord runs inside the arc by r (1 - cos(half the step)).
        f.sag = r_out * (1 - std::cos(std::abs(a1 - a0) * std::acos(-1.0) / 1024));
        out.push_back(f);
    }
    return out;
}

std::vector<owoot_face> mirrored_faces(const std::vector<owoot_face>& faces)
{
    std::vector<owoot_face> out = faces;
    // Only x is negated. The vertex order, reach and sag are kept, so each mirrored face winds the
    // other way.
    for (owoot_face& f : out)
        for (point3& p : f.v) p.x = -p.x;
    return out;
}

piece_set build_piece_set()
{
    piece_set set;
    // Kinds are added in the order of these calls. Definition errors collect in set.errors instead
    // of stopping the build.
    add_terrain_family(set);
    add_road_family(set);
    add_split_family(set);
    add_elevated_family(set);
    add_banked_family(set);
    add_loop_family(set);
    add_tube_family(set);
    add_corkscrew_family(set);
    add_scenery_family(set);
    return set;
}
