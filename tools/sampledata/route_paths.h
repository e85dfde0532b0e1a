// SPDX-License-Identifier: GPL-2.0-or-later
// Centre lines of the pieces (lines and arcs in the element frame) and the
// route-vector tables made from them: n edge pairs spaced evenly along the
// path, the trackside camera and the two sign positions.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/piece_set.h"

constexpr double ROUTE_CAMERA_OFFSET = 400;  // to the right of the path's middle
constexpr double ROUTE_SIGN_CLEARANCE = 80;  // beyond the road's edge

// Angles in 1024ths of a turn, 0 = +z, 256 = +x (the game's headings).
double heading_sin(double angle);
double heading_cos(double angle);
// The heading of (x, z) in that convention, -512..512.
double heading_of(double x, double z);

// A path: consecutive lines and arcs, with a height from y0 at its start to y1
// at its end (or on the ground) and a half width.
class route_path {
public:
    route_path& line(point2 from, point2 to);
    // Arc about `centre` of radius r from heading a0 to a1 (positions centre +
    // r (sin a, cos a)).
    route_path& arc(point2 centre, double r, double a0, double a1);
    route_path& heights(double y0, double y1);
    route_path& ground();
    route_path& half_width(double hw);

    double length() const;
    // Centre point and unit direction at arc length s.
    void at(double s, point2* centre, point2* direction) const;
    double height_at(double s) const;  // -1 on the ground
    double half_width() const { return hw_; }

private:
    struct segment {
        bool is_arc;
        point2 a, b;  // line ends
        point2 c;     // arc centre
        double r, a0, a1;
        double length;
    };
    std::vector<segment> segments_;
    bool ground_ = true;
    double y0_ = -1, y1_ = -1;
    double hw_ = 120;
};

// An edge pair of a route point: edge A (left of the driving direction) and B.
struct edge_pair {
    point3 a, b;
};

// The table of a path with n points at (k + 1/2) / n of its length.
route_table path_table(const std::string& name, const route_path& path, int n);
// A table from explicit edge pairs; the camera and the signs come from `path`.
route_table explicit_table(const std::string& name, const std::vector<edge_pair>& pairs, const route_path& path);
// The extra vectors (camera, forward sign, reverse sign) of a path.
void append_extra_vectors(route_table& table, const route_path& path);

vector_words round_vector(point3 p);
