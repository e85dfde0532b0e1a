// SPDX-License-Identifier: GPL-2.0-or-later
// Banked pieces: the banked road (high on the east edge at orientation 0),
// the two banked entrances that twist flat road into it, and the banked
// large corner; with their planes 6..44.
#include "runtime/fixed_math.h"
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

constexpr double BANK = 130;  // height of the high edge
// The entrance's segments along z and the high edge's height at their ends.
constexpr double ENTRY_Z[5] = {-334, -168, 0, 168, 334};
constexpr double ENTRY_H[5] = {0, 40, 76, 105, 130};
constexpr double ENTRY_SPLIT_Z[4] = {-251, -84, 84, 251};  // where the handler's split lines cross x = 0

double bank_height(int) { return BANK; }

double entry_height(double z)
{
    if (z <= ENTRY_Z[0]) return 0;
    for (int i = 0; i < 4; i++)
        if (z <= ENTRY_Z[i + 1])
            return ENTRY_H[i] + (ENTRY_H[i + 1] - ENTRY_H[i]) * (z - ENTRY_Z[i]) / (ENTRY_Z[i + 1] - ENTRY_Z[i]);
    return BANK;
}

// Planes and bands of one entrance. `high` is +1 when the east edge rises
// (physics 23), -1 for the mirror image (physics 24).
void entrance_geometry(piece_set& set, piece_kind& k, int base, int16_t split_angle, double high)
{
    const double s = sin_fast(static_cast<uint16_t>(split_angle)) / 16384.0;
    const double c = cos_fast(static_cast<uint16_t>(split_angle)) / 16384.0;
    define_flat_plane(set, base - 1, 0, k.name + ", flat end");
    // The banked end: as the banked road, high on the rising edge.
    define_plane(set, base + 8, {-120 * high, 0, 0}, {120 * high, BANK, 0}, {-120 * high, 0, 1}, {0, 1, 0},
                 {0, BANK / 2, 0}, k.name + ", banked end");
    k.bands.push_back(rect_band(-120, 120, -512, ENTRY_Z[0], 0, base - 1));
    road_band end = rect_band(-120, 120, ENTRY_Z[4], 512, 0, base + 8);
    band_height_through(end, {-120 * high, 0, 0}, {120 * high, BANK, 0}, {-120 * high, 0, 1});
    k.bands.push_back(end);
    // The road model: six quads between the segment ends, each split along
    // the diagonal that the two planes of its segment share.
    const double zs[7] = {-512, ENTRY_Z[0], ENTRY_Z[1], ENTRY_Z[2], ENTRY_Z[3], ENTRY_Z[4], 512};
    for (int i = 0; i < 6; i++) {
        const double h0 = entry_height(zs[i]), h1 = entry_height(zs[i + 1]);
        k.owoot_faces.push_back(road_quad({-120 * high, 0, zs[i + 1]}, {-120 * high, 0, zs[i]}, {120 * high, h0, zs[i]},
                                          {120 * high, h1, zs[i + 1]}));
    }
    for (int i = 0; i < 4; i++) {
        const double z0 = ENTRY_Z[i], z1 = ENTRY_Z[i + 1];
        // Corners: the low edge at x = -120 high, the rising edge at +120 high.
        const point3 low0{-120 * high, 0, z0}, low1{-120 * high, 0, z1};
        const point3 rise0{120 * high, ENTRY_H[i], z0}, rise1{120 * high, ENTRY_H[i + 1], z1};
        // The handler splits each segment along the line
        // sin(angle) (z - split) + cos(angle) x = 0, and takes the second
        // plane where that sum is positive.
        const point3 first[3] = {low0, low1, rise0};   // contains the start of the low edge
        const point3 second[3] = {low1, rise1, rise0}; // contains the end of the rising edge
        const std::string what = k.name + ", segment " + std::to_string(i);
        define_plane(set, base + 2 * i, first[0], first[1], first[2], {0, 1, 0}, rise0, what + " (start side)");
        define_plane(set, base + 2 * i + 1, second[0], second[1], second[2], {0, 1, 0}, rise0, what + " (end side)");
        const double zw = ENTRY_SPLIT_Z[i] + 120 * c / s;  // the line at x = -120
        const double ze = ENTRY_SPLIT_Z[i] - 120 * c / s;  // at x = +120
        road_band positive = polygon_band({{-120, zw}, {-120, z1}, {120, z1}, {120, ze}}, 0);
        road_band negative = polygon_band({{-120, z0}, {-120, zw}, {120, ze}, {120, z0}}, 0);
        // Which side of the line holds the first plane's triangle.
        const double v_low0 = s * (low0.z - ENTRY_SPLIT_Z[i]) + c * low0.x;
        road_band& with_first = v_low0 > 0 ? positive : negative;
        road_band& with_second = v_low0 > 0 ? negative : positive;
        with_first.plane = base + 2 * i;
        band_height_through(with_first, first[0], first[1], first[2]);
        with_second.plane = base + 2 * i + 1;
        band_height_through(with_second, second[0], second[1], second[2]);
        k.bands.push_back(positive);
        k.bands.push_back(negative);
    }
}

}  // namespace

void add_banked_family(piece_set& set)
{
    define_plane(set, 6, {-120, 0, 0}, {120, BANK, 0}, {-120, 0, 1}, {0, 1, 0}, {0, BANK / 2, 0}, "banked road");
    for (int q = 0; q < 18; q++) {
        // Segment q: the plane holds the radial line at the segment's middle
        // angle and rises outward 130 over the road's 240.
        const double a = (q + 0.5) * LARGE_RING_SEGMENT;
        const double sx = heading_sin(a), sz = heading_cos(a);
        const point3 inner{LARGE_RING_CENTRE + 1416 * sx, 0, LARGE_RING_CENTRE + 1416 * sz};
        const point3 outer{LARGE_RING_CENTRE + 1656 * sx, BANK, LARGE_RING_CENTRE + 1656 * sz};
        const point3 across{inner.x + sz, 0, inner.z - sx};
        define_plane(set, 24 - q, inner, outer, across, {0, 1, 0},
                     {LARGE_RING_CENTRE + 1536 * sx, BANK / 2, LARGE_RING_CENTRE + 1536 * sz},
                     "banked corner, segment " + std::to_string(q));
    }

    route_path line;
    line.line({0, -512}, {0, 512});
    const int road = add_route_table(
        set, explicit_table("banked road", {{{-120, 0, -256}, {120, BANK, -256}}, {{-120, 0, 256}, {120, BANK, 256}}}, line));
    std::vector<edge_pair> right, left;
    for (double z : {-384.0, -128.0, 128.0, 384.0}) {
        const double h = entry_height(z);
        right.push_back({{-120, 0, z}, {120, h, z}});
        left.push_back({{-120, h, z}, {120, 0, z}});
    }
    const int entry_right = add_route_table(set, explicit_table("banked entrance R", right, line));
    const int entry_left = add_route_table(set, explicit_table("banked entrance L", left, line));
    route_path ring;
    ring.arc({LARGE_RING_CENTRE, LARGE_RING_CENTRE}, 1536, 256, 0);
    std::vector<edge_pair> turn;
    for (int k = 0; k < 6; k++) {
        const double a = 256 - (k + 0.5) * 256 / 6;
        const double sx = heading_sin(a), sz = heading_cos(a);
        turn.push_back({{LARGE_RING_CENTRE + 1416 * sx, 0, LARGE_RING_CENTRE + 1416 * sz},
                        {LARGE_RING_CENTRE + 1656 * sx, BANK, LARGE_RING_CENTRE + 1656 * sz}});
    }
    const int corner = add_route_table(set, explicit_table("banked corner", turn, ring));

    {
        piece_kind& k = new_kind(set, "banked entrance R", 23, footprint::one_tile, 0);
        k.connections = {connect(2, 1, entry_right, 0, 0, 12)};
        add_codes(k, {{82, 0}, {83, 256}, {84, 512}, {85, 768}});
        k.shape = "rban";
        k.low_shape = "zrba";
        for (int p = 25; p <= 34; p++) k.planes.push_back(p);
        k.walls = {101};
        k.owoot_model = 23;
        entrance_geometry(set, k, 26, 160, 1);
    }
    {
        piece_kind& k = new_kind(set, "banked entrance L", 24, footprint::one_tile, 0);
        k.connections = {connect(2, 1, entry_left, 0, 0, 12)};
        add_codes(k, {{86, 0}, {87, 256}, {88, 512}, {89, 768}});
        k.shape = "lban";
        k.low_shape = "zlba";
        for (int p = 35; p <= 44; p++) k.planes.push_back(p);
        k.walls = {100};
        k.owoot_model = 24;
        entrance_geometry(set, k, 36, -672, -1);
    }
    {
        piece_kind& k = new_kind(set, "banked road", 25, footprint::one_tile, 0);
        k.connections = {connect(2, 1, road, 0, 0, 12)};
        add_codes(k, {{90, 0}, {91, 256}, {92, 512}, {93, 768}});
        k.shape = "bank";
        k.low_shape = "zban";
        k.planes = {6};
        k.walls = {101};
        k.owoot_model = 25;
        road_band b = rect_band(-120, 120, -512, 512, 0, 6);
        band_height_through(b, {-120, 0, 0}, {120, BANK, 0}, {-120, 0, 1});
        k.bands = {b};
        k.owoot_faces = {rect_face(b)};
    }
    {
        piece_kind& k = new_kind(set, "banked corner", 26, footprint::two_by_two, 0);
        k.connections = {connect(12, 4, corner, 0, 1, 12)};
        add_codes(k, {{52, 0}, {53, 256}, {54, 512}, {55, 768}});
        k.shape = "btur";
        k.low_shape = "zbtu";
        for (int p = 7; p <= 24; p++) k.planes.push_back(p);
        for (int w = 123; w <= 140; w++) k.walls.push_back(w);
        k.owoot_model = 26;
        for (int q = 0; q < 18; q++) {
            road_band b = ring_band(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1416, 1656, 0, 24 - q);
            band_ring_angles(b, q * LARGE_RING_SEGMENT, (q + 1) * LARGE_RING_SEGMENT);
            b.height = band_height::radial;
            b.h = {0, 1416, BANK / 240, 0};
            k.bands.push_back(b);
        }
        k.owoot_faces =
            ring_faces(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1416, 1656, 0, 256, 18, ring_height_flat, bank_height);
        k.extra_surface = {{ring_band(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1656, 1662, 0, -1),
                            "the bank's outer lip (the handler's ring reaches 1661)"}};
    }
}
