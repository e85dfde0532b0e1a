// SPDX-License-Identifier: GPL-2.0-or-later
// Piece centre lines and the route-vector tables sampled from them.
#include "tools/sampledata/route_paths.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double TURN = 1024.0;

// A full turn of 1024 maps to 2 pi. So 256 becomes pi / 2.
double to_radians(double angle) { return angle * 2.0 * std::numbers::pi / TURN; }

// This turns a direction a quarter turn to the right under the game's headings. For example, +z
// (0, 1), heading 0, gives (1, 0), which is +x, heading 256.
point2 right_of(point2 d) { return {d.z, -d.x}; }

}  // namespace

double heading_sin(double angle) { return std::sin(to_radians(angle)); }
double heading_cos(double angle) { return std::cos(to_radians(angle)); }
// atan2(x, z) measures the angle from +z toward +x. For example, heading_of(1, 0) gives 256.
double heading_of(double x, double z) { return std::atan2(x, z) * TURN / (2.0 * std::numbers::pi); }

route_path& route_path::line(point2 from, point2 to)
{
    segment s{};
    s.is_arc = false;
    s.a = from;
    s.b = to;
    s.length = std::hypot(to.x - from.x, to.z - from.z);
    segments_.push_back(s);
    return *this;
}

route_path& route_path::arc(point2 centre, double r, double a0, double a1)
{
    segment s{};
    s.is_arc = true;
    s.c = centre;
    s.r = r;
    s.a0 = a0;
    s.a1 = a1;
    // Arc length is the swept angle in radians times the radius. For example, r = 100 from 0 to
    // 256 gives pi / 2 * 100, about 157.
    s.length = std::fabs(to_radians(a1 - a0)) * r;
    segments_.push_back(s);
    return *this;
}

route_path& route_path::heights(double y0, double y1)
{
    ground_ = false;
    y0_ = y0;
    y1_ = y1;
    return *this;
}

route_path& route_path::ground()
{
    ground_ = true;
    return *this;
}

route_path& route_path::half_width(double hw)
{
    hw_ = hw;
    return *this;
}

double route_path::length() const
{
    double total = 0;
    for (const segment& s : segments_) total += s.length;
    return total;
}

void route_path::at(double s, point2* centre, point2* direction) const
{
    for (size_t i = 0; i < segments_.size(); i++) {
        const segment& g = segments_[i];
        // Whole segment lengths are subtracted until s falls inside one. Because the test is
        // strict (>), an s equal to a segment's length stays in that segment, at its end. The last
        // segment takes any remainder, so an s past the total gives f > 1 and extends past that
        // segment.
        if (s > g.length && i + 1 < segments_.size()) {
            s -= g.length;
            continue;
        }
        // f is the fraction along the chosen segment. A zero-length segment gets f = 0.
        const double f = g.length > 0 ? s / g.length : 0;
        if (!g.is_arc) {
            *centre = {g.a.x + (g.b.x - g.a.x) * f, g.a.z + (g.b.z - g.a.z) * f};
            *direction = {(g.b.x - g.a.x) / g.length, (g.b.z - g.a.z) / g.length};
        } else {
            const double a = g.a0 + (g.a1 - g.a0) * f;
            *centre = {g.c.x + g.r * heading_sin(a), g.c.z + g.r * heading_cos(a)};
            // d/da of (sin a, cos a) is (cos a, -sin a); the path runs toward a1.
            const double sign = g.a1 > g.a0 ? 1.0 : -1.0;
            *direction = {sign * heading_cos(a), -sign * heading_sin(a)};
        }
        return;
    }
    *centre = {0, 0};
    *direction = {0, 1};
}

double route_path::height_at(double s) const
{
    // On the ground, -1 is returned whatever the value of s.
    if (ground_) return -1;
    const double total = length();
    // The height is interpolated linearly over the whole path, not per segment. For example, y0 =
    // 0 and y1 = 100 at s = total / 4 give 25.
    return total > 0 ? y0_ + (y1_ - y0_) * s / total : y0_;
}

vector_words round_vector(point3 p)
{
    // lround rounds halves away from zero before the cast to int16_t.
    return {static_cast<int16_t>(std::lround(p.x)), static_cast<int16_t>(std::lround(p.y)),
            static_cast<int16_t>(std::lround(p.z))};
}

void append_extra_vectors(route_table& table, const route_path& path)
{
    const double total = path.length();
    point2 c, d;
    // Three vectors follow the edge pairs, always in this order. First is the camera, 400 to the
    // right of the midpoint. Next is a sign at three quarters, to the right. Last is a sign at one
    // quarter, to the left. Both signs sit half_width + 80 from the centre line.
    path.at(0.5 * total, &c, &d);
    point2 r = right_of(d);
    table.vectors.push_back(round_vector({c.x + ROUTE_CAMERA_OFFSET * r.x, 0, c.z + ROUTE_CAMERA_OFFSET * r.z}));
    const double clear = path.half_width() + ROUTE_SIGN_CLEARANCE;
    path.at(0.75 * total, &c, &d);
    r = right_of(d);
    table.vectors.push_back(round_vector({c.x + clear * r.x, 0, c.z + clear * r.z}));
    path.at(0.25 * total, &c, &d);
    r = right_of(d);
    table.vectors.push_back(round_vector({c.x - clear * r.x, 0, c.z - clear * r.z}));
}

route_table path_table(const std::string& name, const route_path& path, int n)
{
    route_table t;
    t.name = name;
    t.point_count = n;
    const double total = path.length();
    const double hw = path.half_width();
    for (int k = 0; k < n; k++) {
        // The points sit at the middle of n equal slices. For example, n = 4 on a path of length
        // 400 gives s = 50, 150, 250 and 350.
        const double s = (k + 0.5) * total / n;
        point2 c, d;
        path.at(s, &c, &d);
        const point2 r = right_of(d);
        const double y = path.height_at(s);
        // The left edge (centre minus right) is pushed before the right edge, matching edge_pair's
        // order of a, then b.
        t.vectors.push_back(round_vector({c.x - hw * r.x, y, c.z - hw * r.z}));
        t.vectors.push_back(round_vector({c.x + hw * r.x, y, c.z + hw * r.z}));
    }
    append_extra_vectors(t, path);
    return t;
}

route_table explicit_table(const std::string& name, const std::vector<edge_pair>& pairs, const route_path& path)
{
    route_table t;
    t.name = name;
    // point_count counts pairs. The vectors hold two per pair, plus the three extras.
    t.point_count = static_cast<int>(pairs.size());
    for (const edge_pair& p : pairs) {
        t.vectors.push_back(round_vector(p.a));
        t.vectors.push_back(round_vector(p.b));
    }
    append_extra_vectors(t, path);
    return t;
}
