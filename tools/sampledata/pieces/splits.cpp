// SPDX-License-Identifier: GPL-2.0-or-later
// Splits: a straight with a sharp or a large corner branching off to the left
// or to the right. Connection 0 is the straight, connection 1 the turn.
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

// The road model of the large split left: the band, the large-corner ring
// from its third quad on, and one triangle for the part of the first two
// quads that lies west of the band.
std::vector<owoot_face> large_split_faces(const road_band& band)
{
    std::vector<owoot_face> faces = {rect_face(band)};
    const std::vector<owoot_face> ring =
        ring_faces(-1024, -1024, 1416, 1656, 0, 256, 9, ring_height_flat, ring_height_flat);
    faces.insert(faces.end(), ring.begin() + 2, ring.end());
    const point3 outer = ring[2].v[0], inner = ring[2].v[1];
    const double x = band.a[0];
    const double t = (x - inner.x) / (outer.x - inner.x);
    owoot_face fill = road_triangle({x, 0, -1024}, inner, {x, 0, inner.z + t * (outer.z - inner.z)});
    fill.sag = ring[0].sag;
    faces.push_back(fill);
    return faces;
}

}  // namespace

void add_split_family(piece_set& set)
{
    const int straight = find_route_table(set, "straight");
    const int sharp = find_route_table(set, "sharp corner");
    const int large = find_route_table(set, "large corner");
    route_path band_path;
    band_path.line({512, -1024}, {512, 1024});
    const int band = add_route_table(set, path_table("large split band", band_path, 4));
    // The road model of the sharp split left: the strip and the corner ring.
    std::vector<owoot_face> sharp_faces = {rect_face(rect_band(-120, 120, -512, 512, 0, 0), 7)};
    const std::vector<owoot_face> ring =
        ring_faces(-512, -512, 392, 632, 0, 256, 8, ring_height_flat, ring_height_flat);
    sharp_faces.insert(sharp_faces.end(), ring.begin(), ring.end());

    {
        piece_kind& k = new_kind(set, "sharp split left", 6, footprint::one_tile, 1);
        k.connections = {connect(2, 1, straight), connect(2, 4, sharp, 0, 1, 3)};
        add_codes(k, {{27, 0}, {28, 256}, {29, 512}, {30, 768}});
        k.shape = "offl";
        k.low_shape = "zofl";
        k.owoot_model = 6;
        k.bands = {rect_band(-120, 120, -512, 512, 0, 0), ring_band(-512, -512, 392, 632, 0, 0)};
        k.owoot_faces = sharp_faces;
    }
    {
        // The turn is the corner table turned to run east -> south, so the walk
        // coming from the south matches it by side B.
        piece_kind& k = new_kind(set, "sharp split right", 7, footprint::one_tile, 1);
        k.connections = {connect(2, 1, straight), connect(3, 2, sharp, 768, 1, 3)};
        add_codes(k, {{40, 0}, {41, 256}, {42, 512}, {43, 768}});
        k.shape = "offr";
        k.low_shape = "zofr";
        k.owoot_model = 7;
        k.bands = {rect_band(-120, 120, -512, 512, 0, 0), ring_band(512, -512, 392, 632, 0, 0)};
        k.owoot_faces = mirrored_faces(sharp_faces);
    }
    {
        piece_kind& k = new_kind(set, "large split left", 8, footprint::two_by_two, 1);
        k.connections = {connect(12, 5, band), connect(12, 4, large, 0, 1, 6)};
        add_codes(k, {{44, 0}, {45, 256}, {46, 512}, {47, 768}});
        k.shape = "sofl";
        k.low_shape = "zsol";
        k.owoot_model = 8;
        k.bands = {rect_band(392, 632, -1024, 1024, 0, 0), ring_band(-1024, -1024, 1416, 1656, 0, 0)};
        k.owoot_faces = large_split_faces(k.bands[0]);
    }
    {
        // The straight runs north -> south along x -512; the turn runs from
        // the east of the north-east tile to the south of the south-west one.
        piece_kind& k = new_kind(set, "large split right", 9, footprint::two_by_two, 1);
        k.connections = {connect(1, 11, band, 512), connect(8, 11, large, 768, 1, 6)};
        add_codes(k, {{48, 0}, {49, 256}, {50, 512}, {51, 768}});
        k.shape = "sofr";
        k.low_shape = "zsor";
        k.owoot_model = 9;
        k.bands = {rect_band(-632, -392, -1024, 1024, 0, 0), ring_band(1024, -1024, 1416, 1656, 0, 0)};
        k.owoot_faces = mirrored_faces(large_split_faces(rect_band(392, 632, -1024, 1024, 0, 0)));
    }
}
