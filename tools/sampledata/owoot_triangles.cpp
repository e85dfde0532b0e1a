// SPDX-License-Identifier: GPL-2.0-or-later
// The road triangles of the "One Wheel On/Over Track" rule: the road faces of
// each kind padded to the model's count, pushed past the piece's border and
// rounded; the generator's checks of them against the road bands; and the
// generated source that holds them.
#include "tools/sampledata/owoot_triangles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/sampledata/route_paths.h"

namespace {

constexpr double FOOTPRINT_MARGIN = 8;    // a triangle may reach this far beyond its piece
constexpr double COVER_TOLERANCE = 2;     // road bands covered within this, plus the chords' cut
constexpr double HEIGHT_TOLERANCE = 3.01; // a vertex lies this close to the band height
constexpr double ON_BORDER = 1e-6;
constexpr double NUDGES[2] = {3, 8};      // sample points this far inside from each vertex
constexpr double VERTICAL_AREA = 1;       // x-z area (doubled) below which a triangle is upright
constexpr double BAND_MARGIN = 3;         // a sample point this close to a band lies on it
constexpr double GAP_HEIGHT = 1;          // a gap leaves out the bands at its height

double half_x(const piece_kind& k) { return k.foot == footprint::two_by_two ? 1024 : 512; }
double half_z(const piece_kind& k) { return k.foot == footprint::one_tile ? 512 : 1024; }

point3 mid(point3 a, point3 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }
double dist(point3 a, point3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

int triangle_count(const std::vector<owoot_face>& faces)
{
    int n = 0;
    for (const owoot_face& f : faces) n += f.triangle ? 1 : 2;
    return n;
}

// The mean length of a quad's two pairs of opposite sides; `across` tells
// which pair is longer (v0-v1 with v3-v2 when false).
double quad_length(const owoot_face& f, bool* across)
{
    const double l01 = (dist(f.v[0], f.v[1]) + dist(f.v[3], f.v[2])) / 2;
    const double l12 = (dist(f.v[1], f.v[2]) + dist(f.v[0], f.v[3])) / 2;
    *across = l12 > l01;
    return *across ? l12 : l01;
}

double triangle_area(point3 a, point3 b, point3 c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
}

// Two faces from a triangle cut at the middle of its longest edge.
std::array<owoot_face, 2> fan(const owoot_face& f, point3 a, point3 b, point3 c)
{
    const double ab = dist(a, b), bc = dist(b, c), ca = dist(c, a);
    point3 t0 = a, t1 = b, t2 = c;
    if (bc >= ab && bc >= ca) t0 = b, t1 = c, t2 = a;
    else if (ca >= ab && ca >= bc) t0 = c, t1 = a, t2 = b;
    const point3 m = mid(t0, t1);
    owoot_face first = f, second = f;
    first.triangle = second.triangle = true;
    first.v = {t0, m, t2, t2};
    second.v = {m, t1, t2, t2};
    return {first, second};
}

bool same_vertex(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

double push(double v, double half, double reach)
{
    if (std::fabs(v - half) < ON_BORDER) return half + reach;
    if (std::fabs(v + half) < ON_BORDER) return -half - reach;
    return v;
}

vector3 model_vertex(const piece_kind& k, const owoot_face& f, point3 p)
{
    return vector3{round_word(push(p.x, half_x(k), f.reach)), round_word(p.y), round_word(push(p.z, half_z(k), f.reach))};
}

std::string triangle_text(const owoot_road_triangle& t)
{
    std::string s;
    for (int i = 0; i < 3; i++)
        s += std::string(i ? ", " : "") + "(" + std::to_string(t.v[i].x) + ", " + std::to_string(t.v[i].y) + ", " +
             std::to_string(t.v[i].z) + ")";
    return s;
}

// Distance in x-z from a point to a triangle (0 inside).
double distance_to_triangle(const owoot_road_triangle& t, double x, double z)
{
    const double ax = t.v[0].x, az = t.v[0].z, bx = t.v[1].x, bz = t.v[1].z, cx = t.v[2].x, cz = t.v[2].z;
    const double d1 = (bx - ax) * (z - az) - (bz - az) * (x - ax);
    const double d2 = (cx - bx) * (z - bz) - (cz - bz) * (x - bx);
    const double d3 = (ax - cx) * (z - cz) - (az - cz) * (x - cx);
    const bool has_neg = d1 < 0 || d2 < 0 || d3 < 0, has_pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(has_neg && has_pos) && (has_neg || has_pos)) return 0;
    auto seg = [&](double px, double pz, double qx, double qz) {
        const double dx = qx - px, dz = qz - pz, len2 = dx * dx + dz * dz;
        double u = len2 > 0 ? ((x - px) * dx + (z - pz) * dz) / len2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        return std::hypot(x - (px + u * dx), z - (pz + u * dz));
    };
    return std::min({seg(ax, az, bx, bz), seg(bx, bz, cx, cz), seg(cx, cz, ax, az)});
}

// Twice the x-z area of a triangle, signed.
double area2(const owoot_road_triangle& t)
{
    return static_cast<double>(t.v[1].x - t.v[0].x) * (t.v[2].z - t.v[0].z) -
           static_cast<double>(t.v[1].z - t.v[0].z) * (t.v[2].x - t.v[0].x);
}

// Height of the triangle's plane at (x, z); the triangle is not upright.
double height_on(const owoot_road_triangle& t, double x, double z)
{
    const double d = area2(t);
    const double w1 = ((x - t.v[0].x) * (t.v[2].z - t.v[0].z) - (z - t.v[0].z) * (t.v[2].x - t.v[0].x)) / d;
    const double w2 = ((t.v[1].x - t.v[0].x) * (z - t.v[0].z) - (t.v[1].z - t.v[0].z) * (x - t.v[0].x)) / d;
    return t.v[0].y + w1 * (t.v[1].y - t.v[0].y) + w2 * (t.v[2].y - t.v[0].y);
}

// Whether (x, z) lies in a band's region or within `margin` of it; rings by
// their true radius (the game's is a little short).
bool band_near(const road_band& b, double x, double z, double margin)
{
    switch (b.region) {
    case band_region::rect:
        return x >= b.a[0] - margin && x <= b.a[1] + margin && z >= b.a[2] - margin && z <= b.a[3] + margin;
    case band_region::ring: {
        const double dx = x - b.a[0], dz = z - b.a[1], r = std::hypot(dx, dz);
        if (r < b.a[2] - margin || r > b.a[3] + margin) return false;
        if (b.a[4] == b.a[5]) return true;
        const double slack = margin / std::max(r, 1.0) * 1024 / (2 * std::acos(-1.0));
        double from = std::fmod(heading_of(dx, dz) - b.a[4] + slack, 1024.0);
        if (from < 0) from += 1024;
        return from <= b.a[5] - b.a[4] + 2 * slack;
    }
    case band_region::polygon: {
        bool inside = false;
        const std::vector<point2>& c = b.corners;
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
            if ((c[i].z > z) != (c[j].z > z) && x < (c[j].x - c[i].x) * (z - c[i].z) / (c[j].z - c[i].z) + c[i].x) inside = !inside;
            if (segment_distance(c[j], c[i], x, z) <= margin) return true;
        }
        return inside;
    }
    }
    return false;
}

const piece_kind* model_kind(const piece_set& set, int model)
{
    for (const piece_kind& k : set.kinds)
        if (k.owoot_model == model) return &k;
    return nullptr;
}

// The sample point `nudge` from a vertex toward the triangle's centroid (at
// most the centroid), the vertex first brought onto its piece.
void nudged(const piece_kind& k, const owoot_road_triangle& t, int i, double nudge, double* x, double* z)
{
    const double cx = (t.v[0].x + t.v[1].x + t.v[2].x) / 3.0, cz = (t.v[0].z + t.v[1].z + t.v[2].z) / 3.0;
    const double vx = std::clamp(static_cast<double>(t.v[i].x), -half_x(k), half_x(k));
    const double vz = std::clamp(static_cast<double>(t.v[i].z), -half_z(k), half_z(k));
    const double d = std::hypot(cx - vx, cz - vz);
    const double f = d > nudge ? nudge / d : 1;
    *x = vx + (cx - vx) * f;
    *z = vz + (cz - vz) * f;
}

}  // namespace

std::vector<owoot_face> pad_faces(std::vector<owoot_face> faces, int triangles, std::string* error)
{
    int n = triangle_count(faces);
    if (n > triangles) {
        *error = std::to_string(n) + " triangles where the model has " + std::to_string(triangles);
        return faces;
    }
    while (n < triangles) {
        size_t pick = faces.size();
        if (triangles - n >= 2) {
            double longest = -1;
            for (size_t i = 0; i < faces.size(); i++) {
                bool across;
                if (!faces[i].triangle && quad_length(faces[i], &across) > longest) {
                    longest = quad_length(faces[i], &across);
                    pick = i;
                }
            }
        }
        if (pick < faces.size()) {
            const owoot_face f = faces[pick];
            bool across;
            quad_length(f, &across);
            owoot_face a = f, b = f;
            if (!across) {
                const point3 m01 = mid(f.v[0], f.v[1]), m32 = mid(f.v[3], f.v[2]);
                a.v = {f.v[0], m01, m32, f.v[3]};
                b.v = {m01, f.v[1], f.v[2], m32};
            } else {
                const point3 m12 = mid(f.v[1], f.v[2]), m03 = mid(f.v[0], f.v[3]);
                a.v = {f.v[0], f.v[1], m12, m03};
                b.v = {m03, m12, f.v[2], f.v[3]};
            }
            faces[pick] = a;
            faces.insert(faces.begin() + static_cast<long>(pick) + 1, b);
            n += 2;
            continue;
        }
        // One triangle short (or no quad left): fan the largest triangle.
        double largest = -1;
        for (size_t i = 0; i < faces.size(); i++) {
            const double area = triangle_area(faces[i].v[0], faces[i].v[1], faces[i].v[2]);
            if (area > largest) largest = area, pick = i;
        }
        if (pick >= faces.size()) {
            *error = "no face to pad";
            return faces;
        }
        const owoot_face f = faces[pick];
        const std::array<owoot_face, 2> halves = fan(f, f.v[0], f.v[1], f.v[2]);
        faces[pick] = halves[0];
        faces.insert(faces.begin() + static_cast<long>(pick) + 1, halves[1]);
        if (!f.triangle) {
            owoot_face rest = f;
            rest.triangle = true;
            rest.v = {f.v[2], f.v[3], f.v[0], f.v[0]};
            faces.insert(faces.begin() + static_cast<long>(pick) + 2, rest);
        }
        n += 1;
    }
    return faces;
}

std::vector<owoot_road_triangle> kind_triangles(const piece_kind& k, int triangles, std::string* error)
{
    std::vector<owoot_road_triangle> out;
    for (const owoot_face& f : pad_faces(k.owoot_faces, triangles, error)) {
        out.push_back(owoot_road_triangle{{model_vertex(k, f, f.v[0]), model_vertex(k, f, f.v[1]), model_vertex(k, f, f.v[2])}});
        if (!f.triangle)
            out.push_back(
                owoot_road_triangle{{model_vertex(k, f, f.v[2]), model_vertex(k, f, f.v[3]), model_vertex(k, f, f.v[0])}});
    }
    return out;
}

owoot_triangle_table build_owoot_triangles(const piece_set& set)
{
    owoot_triangle_table t;
    for (const piece_kind& k : set.kinds) {
        if (k.owoot_model >= OWOOT_ROAD_MODEL_COUNT) t.errors.push_back(k.name + ": no road model " + std::to_string(k.owoot_model));
        if (k.owoot_model >= 0 && k.owoot_faces.empty()) t.errors.push_back(k.name + ": a road model without faces");
        if (k.owoot_model < 0 && !k.owoot_faces.empty()) t.errors.push_back(k.name + ": road faces without a model");
    }
    for (int m = 0; m < OWOOT_ROAD_MODEL_COUNT; m++) {
        const owoot_road_model model = owoot_road_models[m];
        const piece_kind* source = model_kind(set, m);
        if (source == nullptr) {
            if (model.count != 0) t.errors.push_back("model " + std::to_string(m) + " has no kind");
            continue;
        }
        t.kind[m] = source->name;
        t.natural[m] = triangle_count(source->owoot_faces);
        std::string error;
        const std::vector<owoot_road_triangle> tris = kind_triangles(*source, model.count, &error);
        if (!error.empty() || tris.size() != model.count ||
            static_cast<uint32_t>(model.first) + model.count > OWOOT_ROAD_TRIANGLE_COUNT) {
            t.errors.push_back("model " + std::to_string(m) + " (" + source->name + "): " +
                               (error.empty() ? "does not fit its place" : error));
            continue;
        }
        std::copy(tris.begin(), tris.end(), t.triangles.begin() + model.first);
        for (const piece_kind& k : set.kinds) {
            if (k.owoot_model != m || &k == source) continue;
            std::string other_error;
            const std::vector<owoot_road_triangle> same = kind_triangles(k, model.count, &other_error);
            bool equal = same.size() == tris.size();
            for (size_t i = 0; equal && i < same.size(); i++)
                for (int v = 0; v < 3; v++) equal = equal && same_vertex(same[i].v[v], tris[i].v[v]);
            if (!equal) t.errors.push_back(k.name + ": other road triangles than " + source->name + " for model " + std::to_string(m));
        }
    }
    return t;
}

validation_result check_owoot_triangles(const piece_set& set, const owoot_triangle_table& t, int step)
{
    validation_result out;
    for (const std::string& e : t.errors) out.failures.push_back("road triangles: " + e);

    // The model table and the rows the rule quotes.
    uint32_t next = 0;
    for (int m = 0; m < OWOOT_ROAD_MODEL_COUNT; m++) {
        if (owoot_road_models[m].first != next)
            out.failures.push_back("road model " + std::to_string(m) + " does not follow its predecessor");
        next += owoot_road_models[m].count;
    }
    if (next != OWOOT_ROAD_TRIANGLE_COUNT) out.failures.push_back("the road models do not hold 574 triangles");
    for (int i = 0; i < 2; i++) {
        for (int v = 0; v < 3; v++) {
            if (!same_vertex(t.triangles[static_cast<size_t>(i)].v[v], owoot_straight_triangles[i].v[v]))
                out.failures.push_back("road triangle " + std::to_string(i) + " is not the straight's quoted row");
            if (!same_vertex(t.triangles[static_cast<size_t>(10 + i)].v[v], owoot_large_corner_first_quad[i].v[v]))
                out.failures.push_back("road triangle " + std::to_string(10 + i) + " is not the large corner's quoted row");
        }
    }

    long points = 0, samples = 0;
    int padded = 0;
    for (const piece_kind& k : set.kinds) {
        if (k.owoot_model < 0 || k.owoot_model >= OWOOT_ROAD_MODEL_COUNT) continue;
        const owoot_road_model model = owoot_road_models[k.owoot_model];
        if (static_cast<uint32_t>(model.first) + model.count > OWOOT_ROAD_TRIANGLE_COUNT) continue;
        const owoot_road_triangle* tris = t.triangles.data() + model.first;
        validation_failure_log log{out, "road model " + std::to_string(k.owoot_model) + " of " + k.name};
        const double hx = half_x(k), hz = half_z(k);

        for (int i = 0; i < model.count; i++)
            for (int v = 0; v < 3; v++)
                if (std::abs(tris[i].v[v].x) > hx + FOOTPRINT_MARGIN || std::abs(tris[i].v[v].z) > hz + FOOTPRINT_MARGIN)
                    log.add("triangle " + std::to_string(model.first + i) + " leaves the piece: " + triangle_text(tris[i]));

        // The road bands covered in x-z.
        double sag = 0;
        for (const owoot_face& f : k.owoot_faces) sag = std::max(sag, f.sag);
        const double tolerance = COVER_TOLERANCE + sag;
        for (double z = -hz + 3; z <= hz - 3; z += step) {
            for (double x = -hx + 3; x <= hx - 3; x += step) {
                bool road = false;
                for (const road_band& b : k.bands) {
                    if (!b.surface || !band_contains(b, x, z)) continue;
                    bool gap = false;
                    for (const owoot_gap& g : k.owoot_gaps)
                        gap = gap || (band_region_contains(g.region, x, z) &&
                                      std::fabs(band_height_at(g.region, x, z) - band_height_at(b, x, z)) < GAP_HEIGHT);
                    road = road || !gap;
                }
                if (!road || band_border_near(k, x, z)) continue;
                points++;
                double nearest = 1e9;
                for (int i = 0; i < model.count && nearest > tolerance; i++)
                    nearest = std::min(nearest, distance_to_triangle(tris[i], x, z));
                if (nearest > tolerance)
                    log.add("road at (" + validation_number(x) + ", " + validation_number(z) + ") lies " +
                            validation_number(nearest) + " from the model");
            }
        }

        // Heights: near each vertex, the triangle against the band it lies in.
        if (&k != model_kind(set, k.owoot_model)) continue;
        if (static_cast<int>(model.count) > t.natural[k.owoot_model]) padded++;
        for (int i = 0; i < model.count; i++) {
            const owoot_road_triangle& tri = tris[i];
            const bool upright = std::fabs(area2(tri)) < VERTICAL_AREA;
            double ylo = tri.v[0].y, yhi = tri.v[0].y;
            for (int v = 1; v < 3; v++) ylo = std::min<double>(ylo, tri.v[v].y), yhi = std::max<double>(yhi, tri.v[v].y);
            for (int v = 0; v < 3; v++) {
                for (double nudge : NUDGES) {
                    double x, z;
                    nudged(k, tri, v, nudge, &x, &z);
                    samples++;
                    const double y = upright ? tri.v[v].y : height_on(tri, x, z);
                    bool inside = false;
                    double best = 1e9;
                    for (const road_band& b : k.bands) {
                        if (!b.surface || !band_near(b, x, z, BAND_MARGIN)) continue;
                        inside = true;
                        if (b.height == band_height::upright) {
                            const double lo = upright ? ylo : y, hi = upright ? yhi : y;
                            best = std::min(best, std::max({0.0, b.h[0] - hi, lo - b.h[1]}));
                        } else {
                            best = std::min(best, std::fabs(band_height_at(b, x, z) - y));
                        }
                    }
                    const std::string at = "triangle " + std::to_string(model.first + i) + " near (" +
                                           validation_number(x) + ", " + validation_number(y) + ", " +
                                           validation_number(z) + ")";
                    if (!inside)
                        log.add(at + " lies on no road band");
                    else if (best > HEIGHT_TOLERANCE)
                        log.add(at + " lies " + validation_number(best) + " from the road's height");
                }
            }
        }
    }
    out.notes.push_back("road triangles: 574 in 37 models, " + std::to_string(padded) + " models padded; " +
                        std::to_string(points) + " road points covered, " + std::to_string(samples) + " heights checked");
    return out;
}

std::string emit_owoot_header()
{
    return R"(// SPDX-License-Identifier: GPL-2.0-or-later
// Generated by tools/sampledata from the road faces of the piece description
// in tools/sampledata/pieces; do not edit. The road triangles of the "One
// Wheel On/Over Track" rule, model after model as owoot_road_models lays them
// out, in the element frame of each piece.
#pragma once

#include "simulation/owoot_road.h"

extern const owoot_road_triangle owoot_road_triangles[OWOOT_ROAD_TRIANGLE_COUNT];
)";
}

std::string emit_owoot_source(const owoot_triangle_table& t)
{
    std::string s = R"(// SPDX-License-Identifier: GPL-2.0-or-later
// Generated by tools/sampledata from the road faces of the piece description
// in tools/sampledata/pieces; do not edit. Regenerate with
// `sampledata --tables simulation/generated`.
#include "simulation/generated/owoot_road_data.h"

const owoot_road_triangle owoot_road_triangles[OWOOT_ROAD_TRIANGLE_COUNT] = {
)";
    char buffer[160];
    for (int m = 0; m < OWOOT_ROAD_MODEL_COUNT; m++) {
        const owoot_road_model model = owoot_road_models[m];
        if (model.count == 0) continue;
        std::snprintf(buffer, sizeof buffer, "    // model %d, triangles %d..%d: ", m, model.first, model.first + model.count - 1);
        s += buffer + t.kind[m];
        if (t.natural[m] != model.count)
            s += " (" + std::to_string(t.natural[m]) + " triangles, padded by subdivision)";
        s += "\n";
        for (int i = model.first; i < model.first + model.count; i++) {
            const owoot_road_triangle& r = t.triangles[static_cast<size_t>(i)];
            std::snprintf(buffer, sizeof buffer, "    {{{%d, %d, %d}, {%d, %d, %d}, {%d, %d, %d}}},\n", r.v[0].x, r.v[0].y,
                          r.v[0].z, r.v[1].x, r.v[1].y, r.v[1].z, r.v[2].x, r.v[2].y, r.v[2].z);
            s += buffer;
        }
    }
    s += "};\n";
    return s;
}
