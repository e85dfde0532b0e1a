// SPDX-License-Identifier: GPL-2.0-or-later
// Building one 3D shape: vertices, primitives turned to face their side, and
// the finished entry with its bounding box in front.
#include "tools/sampledata/shape_builder.h"

#include <algorithm>
#include <cmath>

namespace {

// Capped at 255 because finish stores each vertex index, shifted by the 8 bounding corners, in a
// uint8_t: 247 added vertices plus 8 corners is the most that fits.
constexpr size_t ENTRY_COUNT_LIMIT = 255;
// Measured in world units: the dot of the unnormalised normal with (c3 - c0), divided by the
// normal's length, is the fourth corner's distance from the plane of the first three.
constexpr double FLAT_LIMIT = 0.5;  // a quad corner this far off the others' plane is a fold

// Nearest whole unit, halves away from zero: 2.5 gives 3, -2.5 gives -3.
int16_t round_unit(double v) { return static_cast<int16_t>(std::lround(v)); }

point3 sub(point3 a, point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
point3 cross(point3 a, point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(point3 a, point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(point3 a) { return std::sqrt(dot(a, a)); }

// The normal of a polygon from its corners (Newell's method), not normalised.
point3 normal_of(const std::vector<point3>& c)
{
    point3 n{0, 0, 0};
    // Each edge, wrapping from the last corner to the first, adds its share; for (0,0,0), (1,0,0),
    // (0,1,0) only the middle edge adds, giving n.z = 1.
    for (size_t i = 0; i < c.size(); i++) {
        const point3 a = c[i], b = c[(i + 1) % c.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;  // the sense of (c1 - c0) x (c2 - c0) for a convex polygon
}

}  // namespace

// A count of zero is taken as one, so every primitive carries at least one paint.
shape_builder::shape_builder(uint8_t paint_count) : paints_(paint_count == 0 ? 1 : paint_count) {}

int shape_builder::vertex(point3 p)
{
    // Sharing is decided after rounding, so (0.8, 0, 0) and (1.2, 0, 0) get one index; own
    // vertices are skipped so rewriting them never moves another primitive's corner.
    const shape_vertex_spec v{round_unit(p.x), round_unit(p.y), round_unit(p.z)};
    for (size_t i = 0; i < vertices_.size(); i++)
        if (!own_[i] && vertices_[i].x == v.x && vertices_[i].y == v.y && vertices_[i].z == v.z) return static_cast<int>(i);
    vertices_.push_back(v);
    own_.push_back(false);
    return static_cast<int>(vertices_.size()) - 1;
}

int shape_builder::own_vertex(point3 p)
{
    vertices_.push_back({round_unit(p.x), round_unit(p.y), round_unit(p.z)});
    own_.push_back(true);
    return static_cast<int>(vertices_.size()) - 1;
}

std::vector<uint8_t> shape_builder::paints_of(const std::vector<uint8_t>& paints)
{
    // A single paint is repeated for every variant (with 3 variants, {5} becomes {5, 5, 5}); any
    // other count, empty included, records the fault but still returns a full vector, so the
    // primitive is kept and finish fails.
    if (paints.size() == paints_) return paints;
    if (paints.size() != 1) fault_ = "a primitive with " + std::to_string(paints.size()) + " paints";
    return std::vector<uint8_t>(paints_, paints.empty() ? 0 : paints[0]);
}

void shape_builder::polygon(const std::vector<point3>& corners, point3 toward, const std::vector<uint8_t>& paints,
                            uint8_t flags)
{
    // A malformed polygon only records the fault; later calls go on, and a later fault replaces an
    // earlier one.
    if (corners.size() < 3 || corners.size() > SHAPE_POLYGON_MAX_CORNERS) {
        fault_ = "a polygon with " + std::to_string(corners.size()) + " corners";
        return;
    }
    if (corners.size() == 4) {
        const point3 n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
        const double len = length(n);
        // When the first three corners are collinear the length is 0, the test is skipped and the
        // quad is kept.
        if (len > 0 && std::fabs(dot(n, sub(corners[3], corners[0]))) / len > FLAT_LIMIT) {
            // Split along the diagonal c0-c2; each triangle is turned toward `toward` on its own
            // by the recursive call.
            polygon({corners[0], corners[1], corners[2]}, toward, paints, flags);
            polygon({corners[2], corners[3], corners[0]}, toward, paints, flags);
            return;
        }
    }
    std::vector<point3> c = corners;
    // A dot of exactly 0 keeps the given order.
    if (dot(normal_of(c), toward) < 0) std::reverse(c.begin(), c.end());
    std::vector<int> indexes;
    for (const point3& p : c) indexes.push_back(vertex(p));
    polygon_of(indexes, paints, flags);
}

void shape_builder::polygon_of(const std::vector<int>& indexes, const std::vector<uint8_t>& paints, uint8_t flags)
{
    if (indexes.size() < 3 || indexes.size() > SHAPE_POLYGON_MAX_CORNERS) {
        fault_ = "a polygon with " + std::to_string(indexes.size()) + " corners";
        return;
    }
    // The corner count is the primitive's type, keeping polygons (3..10) apart from lines (2) and
    // wheels (12).
    primitives_.push_back({static_cast<uint8_t>(indexes.size()), flags, paints_of(paints), indexes});
}

void shape_builder::line(point3 a, point3 b, const std::vector<uint8_t>& paints, uint8_t flags)
{
    primitives_.push_back({SHAPE_TYPE_LINE, flags, paints_of(paints), {vertex(a), vertex(b)}});
}

void shape_builder::wheel(const std::vector<int>& indexes, const std::vector<uint8_t>& paints, uint8_t flags)
{
    if (indexes.size() != 6) {
        fault_ = "a wheel without its six vertices";
        return;
    }
    primitives_.push_back({SHAPE_TYPE_WHEEL, flags, paints_of(paints), indexes});
}

void shape_builder::box(point3 lo, point3 hi, const std::vector<uint8_t>& paints, bool bottom)
{
    const double x0 = lo.x, x1 = hi.x, y0 = lo.y, y1 = hi.y, z0 = lo.z, z1 = hi.z;
    // Each face names its outward axis, and polygon orders the corners to suit; the faces share
    // their corners through vertex, so a box adds 8 vertices.
    polygon({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0, 1, 0}, paints);
    polygon({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, {0, 0, -1}, paints);
    polygon({{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}, {0, 0, 1}, paints);
    polygon({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0}, paints);
    polygon({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, paints);
    if (bottom) polygon({{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}, {0, -1, 0}, paints);
}

bool shape_builder::finish(shape_spec* out, std::string* error) const
{
    if (!fault_.empty()) {
        *error = fault_;
        return false;
    }
    if (vertices_.size() + SHAPE_BOUNDING_CORNERS > ENTRY_COUNT_LIMIT || primitives_.size() > ENTRY_COUNT_LIMIT) {
        *error = std::to_string(vertices_.size() + SHAPE_BOUNDING_CORNERS) + " vertices and " +
                 std::to_string(primitives_.size()) + " primitives";
        return false;
    }
    if (vertices_.empty()) {
        *error = "no vertices";
        return false;
    }
    // Own vertices count toward the bounding box too.
    int16_t lo[3] = {vertices_[0].x, vertices_[0].y, vertices_[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const shape_vertex_spec& v : vertices_) {
        const int16_t c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    shape_spec s;
    s.paint_count = paints_;
    for (int top = 0; top < 2; top++) {
        const int16_t y = top ? hi[1] : lo[1];
        s.vertices.push_back({lo[0], y, lo[2]});
        s.vertices.push_back({hi[0], y, lo[2]});
        s.vertices.push_back({hi[0], y, hi[2]});
        s.vertices.push_back({lo[0], y, hi[2]});
    }
    s.vertices.insert(s.vertices.end(), vertices_.begin(), vertices_.end());
    for (const primitive& p : primitives_) {
        shape_primitive_spec q{p.type, p.flags, p.paints, {}};
        // Indexes shift by 8 because the corners come first.
        for (int i : p.indexes) q.indexes.push_back(static_cast<uint8_t>(i + SHAPE_BOUNDING_CORNERS));
        s.primitives.push_back(q);
    }
    *out = s;
    return true;
}

bool shape_builder::finish_named(const std::string& name, std::vector<named_shape_spec>* out, std::string* error) const
{
    shape_spec s;
    if (!finish(&s, error)) {
        *error = name + ": " + *error;
        return false;
    }
    out->push_back({name, s});
    return true;
}
