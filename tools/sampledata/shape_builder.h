// SPDX-License-Identifier: GPL-2.0-or-later
// Building one 3D shape of the sample data: shared or own vertices,
// polygons turned to face a given side, boxes, lines and wheels, and the
// finished entry with the eight corners of its bounding box as vertices 0..7.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/shape_bank_builder.h"
#include "tools/sampledata/piece_set.h"

// Primitive types and flags of the entry format.
constexpr uint8_t SHAPE_TYPE_LINE = 2;
constexpr uint8_t SHAPE_TYPE_WHEEL = 12;
constexpr uint8_t SHAPE_FLAG_DOUBLE_SIDED = 1;
constexpr uint8_t SHAPE_FLAG_ATTACHED = 2;
constexpr int SHAPE_BOUNDING_CORNERS = 8;
constexpr int SHAPE_POLYGON_MAX_CORNERS = 10;
// The `toward` of faces seen from above.
constexpr point3 SHAPE_UP{0, 1, 0};

class shape_builder {
public:
    explicit shape_builder(uint8_t paint_count = 1);

    // A vertex (rounded to whole units), shared with an equal one added before.
    int vertex(point3 p);
    // A vertex of its own, numbered in the order added and never shared: the
    // wheels of a car and the cloth of the finish flag sit at fixed numbers
    // and are rewritten in place.
    int own_vertex(point3 p);

    // A polygon of 3..10 corners whose front is seen from the side `toward`
    // points to (its corners are reversed when they turn the other way).
    // `paints` holds one paint per variant, or one for all of them. A quad
    // that is not flat becomes two triangles.
    void polygon(const std::vector<point3>& corners, point3 toward, const std::vector<uint8_t>& paints, uint8_t flags = 0);
    // A polygon over vertices already added, as given.
    void polygon_of(const std::vector<int>& indexes, const std::vector<uint8_t>& paints, uint8_t flags = 0);
    void line(point3 a, point3 b, const std::vector<uint8_t>& paints, uint8_t flags = 0);
    // A wheel over six vertices: first rim centre and two rim points, second
    // rim centre and two rim points.
    void wheel(const std::vector<int>& indexes, const std::vector<uint8_t>& paints, uint8_t flags = 0);
    // An upright box with its faces outward; the bottom face only when asked.
    void box(point3 lo, point3 hi, const std::vector<uint8_t>& paints, bool bottom = false);

    uint8_t paint_count() const { return paints_; }
    size_t vertex_count() const { return vertices_.size(); }

    // The shape: the bounding box corners (lowest y first: (x0, z0), (x1, z0),
    // (x1, z1), (x0, z1), then the same at the highest y), then the vertices
    // in the order added. False with `error` set when it holds more than 255
    // vertices or primitives, or a polygon was malformed.
    bool finish(shape_spec* out, std::string* error) const;
    // The shape appended to a bank's list under its name; the error names it.
    bool finish_named(const std::string& name, std::vector<named_shape_spec>* out, std::string* error) const;

private:
    std::vector<shape_vertex_spec> vertices_;
    std::vector<bool> own_;  // never shared: they are rewritten in place
    struct primitive {
        uint8_t type, flags;
        std::vector<uint8_t> paints;
        std::vector<int> indexes;
    };
    std::vector<primitive> primitives_;
    uint8_t paints_;
    std::string fault_;
    std::vector<uint8_t> paints_of(const std::vector<uint8_t>& paints);
};
