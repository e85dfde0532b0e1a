// SPDX-License-Identifier: GPL-2.0-or-later
// The title bank's shapes. Everything on the plate is flat on the ground and
// drawn in stream order after the plate (attached primitives), so the road
// and the letters always lie over it.
#include "tools/sampledata/title_shapes.h"

#include <cmath>

#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/shape_builder.h"
#include "tools/sampledata/shape_files.h"

namespace {

// The plate is an eight-cornered polygon whose corners sit at (k + 0.5) / 8 turns, so the first
// corner is at 1/16 turn rather than on the +z axis.
constexpr int PLATE_CORNERS = 8;
constexpr int ROAD_SEGMENTS = 16;
constexpr double LINE_HALF_WIDTH = 8;
// Each dash is centred in its segment and covers half its arc; segment 0's dash runs from 0.25 /
// 16 to 0.75 / 16 turns.
constexpr double LINE_FILL = 0.5;  // of each segment's arc
const double PI = std::acos(-1.0);

// `turns` is a fraction of a full circle: 0 gives (0, 0, radius) on +z and 0.25 gives (radius, 0,
// 0) on +x; y is always 0, so every point lies on the ground.
point3 on_circle(double radius, double turns) { return {radius * std::sin(2 * PI * turns), 0, radius * std::cos(2 * PI * turns)}; }

// Only the plate is added without SHAPE_FLAG_ATTACHED, so it has to be added first; the road ring
// and the dashes follow it in stream order.
void add_plate_and_road(shape_builder& b)
{
    std::vector<point3> plate;
    for (int k = 0; k < PLATE_CORNERS; ++k) plate.push_back(on_circle(TITLE_PLATE_RADIUS, (k + 0.5) / PLATE_CORNERS));
    b.polygon(plate, SHAPE_UP, {TITLE_PAINT_PLATE});
    for (int k = 0; k < ROAD_SEGMENTS; ++k) {
        // Each road quad spans 1/16 turn between radii 380 and 700; segment 0 runs from 0 to
        // 0.0625 turns.
        const double a = static_cast<double>(k) / ROAD_SEGMENTS, c = static_cast<double>(k + 1) / ROAD_SEGMENTS;
        b.polygon({on_circle(TITLE_ROAD_INNER, a), on_circle(TITLE_ROAD_OUTER, a), on_circle(TITLE_ROAD_OUTER, c),
                   on_circle(TITLE_ROAD_INNER, c)},
                  SHAPE_UP, {TITLE_PAINT_ROAD}, SHAPE_FLAG_ATTACHED);
    }
    // The dashed centre line.
    const double middle = (TITLE_ROAD_INNER + TITLE_ROAD_OUTER) / 2;
    for (int k = 0; k < ROAD_SEGMENTS; ++k) {
        const double a = (k + (1 - LINE_FILL) / 2) / ROAD_SEGMENTS, c = (k + (1 + LINE_FILL) / 2) / ROAD_SEGMENTS;
        // The dashes lie on the road's mid radius (380 + 700) / 2 = 540, 16 units wide from 532 to
        // 548.
        b.polygon({on_circle(middle - LINE_HALF_WIDTH, a), on_circle(middle + LINE_HALF_WIDTH, a),
                   on_circle(middle + LINE_HALF_WIDTH, c), on_circle(middle - LINE_HALF_WIDTH, c)},
                  SHAPE_UP, {TITLE_PAINT_LINE}, SHAPE_FLAG_ATTACHED);
    }
}

// A letter's strokes in its cell, (u, v) from its left near corner, u across
// (+x) and v away from the viewer (+z), both 0..1.
struct stroke {
    // A stroke is the segment from (u0, v0) to (u1, v1) in cell fractions; its ends must differ,
    // because add_name divides by the stroke's length.
    double u0, v0, u1, v1;
};
struct letter {
    char name;
    std::vector<stroke> strokes;
};
// The letters are set left to right in list order, one cell each.
const std::vector<letter> letters = {
    {'M', {{0, 0, 0, 1}, {0, 1, 0.5, 0.45}, {0.5, 0.45, 1, 1}, {1, 1, 1, 0}}},
    {'O', {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}}},
    {'L', {{0, 1, 0, 0}, {0, 0, 1, 0}}},
    {'T', {{0, 1, 1, 1}, {0.5, 1, 0.5, 0}}},
    {'A', {{0, 0, 0.5, 1}, {0.5, 1, 1, 0}, {0.25, 0.42, 0.75, 0.42}}},
    {'V', {{0, 1, 0.5, 0}, {0.5, 0, 1, 1}}},
    {'E', {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 0.5, 0.8, 0.5}, {0, 0, 1, 0}}},
    {'X', {{0, 0, 1, 1}, {0, 1, 1, 0}}},
};

void add_name(shape_builder& b)
{
    // With 8 letters this is 8 * 170 + 7 * 50 = 1710, so the first cell starts at x = -855.
    const double total = letters.size() * TITLE_LETTER_WIDTH + (letters.size() - 1) * TITLE_LETTER_GAP;
    double left = -total / 2;
    const double near = -TITLE_LETTER_DEPTH / 2;
    const double h = TITLE_STROKE / 2;
    // The band is added before the letters so they lie over it; here it reaches 855 + 24 = 879
    // across and 210 + 24 = 234 deep.
    const double bx = total / 2 + TITLE_BAND_MARGIN, bz = TITLE_LETTER_DEPTH / 2 + TITLE_BAND_MARGIN;
    b.polygon({{-bx, 0, -bz}, {bx, 0, -bz}, {bx, 0, bz}, {-bx, 0, bz}}, SHAPE_UP, {TITLE_PAINT_BAND},
              SHAPE_FLAG_ATTACHED);
    for (const letter& l : letters) {
        for (const stroke& s : l.strokes) {
            const double x0 = left + s.u0 * TITLE_LETTER_WIDTH, z0 = near + s.v0 * TITLE_LETTER_DEPTH;
            const double x1 = left + s.u1 * TITLE_LETTER_WIDTH, z1 = near + s.v1 * TITLE_LETTER_DEPTH;
            const double len = std::hypot(x1 - x0, z1 - z0);
            // (dx, dz) is the stroke's unit direction times half the stroke width, and (-dz, dx)
            // is the perpendicular; a vertical stroke of length 420 gets dz = 20, which makes a
            // quad 40 wide reaching 20 past each end.
            const double dx = (x1 - x0) / len * h, dz = (z1 - z0) / len * h;
            // The stroke reaches half its width past both ends, so joints close.
            b.polygon({{x0 - dx - dz, 0, z0 - dz + dx},
                       {x0 - dx + dz, 0, z0 - dz - dx},
                       {x1 + dx + dz, 0, z1 + dz - dx},
                       {x1 + dx - dz, 0, z1 + dz + dx}},
                      SHAPE_UP, {TITLE_PAINT_LETTERS}, SHAPE_FLAG_ATTACHED);
        }
        // Cells advance by 170 + 50 = 220 units.
        left += TITLE_LETTER_WIDTH + TITLE_LETTER_GAP;
    }
}

} // namespace

// `out` is cleared first and each shape gets a fresh builder; on a failure the function stops, and
// shapes finished before it stay in `out`. "logo" repeats the plate and road, so it does not
// depend on "log2".
bool title_bank_shapes(std::vector<named_shape_spec>* out, std::string* error)
{
    out->clear();
    {
        shape_builder b;
        add_plate_and_road(b);
        add_name(b);
        if (!b.finish_named("logo", out, error)) return false;
    }
    {
        shape_builder b;
        add_plate_and_road(b);
        if (!b.finish_named("log2", out, error)) return false;
    }
    return car_detailed_shape(sample_car_bodies[0], out, "brav", error);
}

bool write_title_bank(const data_context&, const std::filesystem::path& dir, std::string* error)
{
    std::vector<named_shape_spec> shapes;
    // The shape bank is only written when every shape was built.
    if (!title_bank_shapes(&shapes, error)) return false;
    return write_shape_bank(dir, "title", shapes, {false, {}}, error);
}
