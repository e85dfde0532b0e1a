// SPDX-License-Identifier: GPL-2.0-or-later
// Tubes: the tunnel, the pipe entrance that bends flat road into the pipe's
// twelve-sided section, the pipe and the pipe with a floor plate; with the
// pipe-face planes 57..78, the tunnel roof 133 and their walls.
#include <algorithm>
#include <string>

#include "runtime/fixed_math.h"
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

constexpr double AXIS_Y = 117.5;

void define_pipe_planes(piece_set& set)
{
    for (int s = 0; s < 12; s++) {
        const point2 a = pipe_face_end(s, 0), b = pipe_face_end(s, 1);
        const point3 inward{-(a.x + b.x) / 2, AXIS_Y - (a.z + b.z) / 2, 0};
        define_plane(set, 57 + s, {a.x, a.z, 0}, {b.x, b.z, 0}, {a.x, a.z, 1}, inward, {a.x, a.z, 0},
                     "pipe face " + std::to_string(s));
    }
}

// Bands of the pipe faces that are not upright, along z from z0 to z1.
void add_pipe_bands(piece_kind& k, double z0, double z1, const std::vector<road_band>& exclude_low)
{
    for (int s = 0; s < 12; s++) {
        const point2 a = pipe_face_end(s, 0), b = pipe_face_end(s, 1);
        if (a.x == b.x) {
            k.bands.push_back(upright_band(a.x, z0, z1, std::min(a.z, b.z), std::max(a.z, b.z)));
            continue;
        }
        road_band band = rect_band(std::min(a.x, b.x), std::max(a.x, b.x), z0, z1, 0, 57 + s);
        band_height_through(band, {a.x, a.z, 0}, {b.x, b.z, 0}, {a.x, a.z, 1});
        if (a.z + b.z < 2 * AXIS_Y) band.exclude = exclude_low;
        k.bands.push_back(band);
    }
}

// Face s of the pipe along z from z0 to z1 as a road face.
owoot_face pipe_face(int s, double z0, double z1)
{
    const point2 a = pipe_face_end(s, 0), b = pipe_face_end(s, 1);
    return road_quad({a.x, a.z, z0}, {a.x, a.z, z1}, {b.x, b.z, z1}, {b.x, b.z, z0});
}

// One side strip of the pipe entrance: flat at z -512, reaching the section's
// corners at z 512, split along the handler's line through (centre, 0) at
// `angle`; the plane `first` lies where the line's sum is not negative.
void entrance_strip(piece_set& set, piece_kind& k, int first, double x_in, double x_out, double y_out_end,
                    double y_in_end, double centre, int16_t angle)
{
    const double s = sin_fast(static_cast<uint16_t>(angle)) / 16384.0;
    const double c = cos_fast(static_cast<uint16_t>(angle)) / 16384.0;
    // Corners: inner and outer edge at both ends of the strip.
    const point3 in0{x_in, 0, -512}, out0{x_out, 0, -512}, in1{x_in, y_in_end, 512}, out1{x_out, y_out_end, 512};
    // Triangles on either side of the diagonal from out0 to in1.
    const point3 inner_tri[3] = {in0, in1, out0};
    const point3 outer_tri[3] = {out0, out1, in1};
    // Where the line crosses z = -512 and z = 512.
    const double xa = centre + s * 512 / c, xb = centre - s * 512 / c;
    const double v_inner = c * (x_in - centre);  // the sum at (x_in, 0)
    const int inner_plane = v_inner < 0 ? first + 1 : first;
    const int outer_plane = v_inner < 0 ? first : first + 1;
    const std::string what = k.name + ", strip " + std::to_string(static_cast<int>(x_in)) + ".." +
                             std::to_string(static_cast<int>(x_out));
    define_plane(set, inner_plane, inner_tri[0], inner_tri[1], inner_tri[2], {0, 1, 0}, in0, what + ", inner triangle");
    define_plane(set, outer_plane, outer_tri[0], outer_tri[1], outer_tri[2], {0, 1, 0}, out0, what + ", outer triangle");
    road_band inner = polygon_band({{x_in, -512}, {x_in, 512}, {xb, 512}, {xa, -512}}, inner_plane);
    band_height_through(inner, inner_tri[0], inner_tri[1], inner_tri[2]);
    road_band outer = polygon_band({{xa, -512}, {xb, 512}, {x_out, 512}, {x_out, -512}}, outer_plane);
    band_height_through(outer, outer_tri[0], outer_tri[1], outer_tri[2]);
    k.bands.push_back(inner);
    k.bands.push_back(outer);
    // The road face: split along the diagonal the two triangles share.
    k.owoot_faces.push_back(road_quad(out0, in0, in1, out1));
}

}  // namespace

void add_tube_family(piece_set& set)
{
    define_pipe_planes(set);
    define_flat_plane(set, 69, 0, "pipe floor plate");
    define_flat_plane(set, 70, 0, "pipe entrance floor");
    define_flat_plane(set, 133, 144, "tunnel roof");
    define_wall(set, 149, {-270, -512}, {-270, 512}, "tunnel west block, west face");
    define_wall(set, 150, {270, -512}, {270, 512}, "tunnel east block, east face");
    define_wall(set, 151, {-120, -512}, {-120, 512}, "tunnel west block, inner face");
    define_wall(set, 152, {120, -512}, {120, 512}, "tunnel east block, inner face");
    define_wall(set, 153, {-270, 512}, {270, 512}, "tunnel blocks, north ends");
    define_wall(set, 154, {-270, -512}, {270, -512}, "tunnel blocks, south ends");
    define_wall(set, 155, {164, -512}, {164, 512}, "pipe shell, east");
    define_wall(set, 156, {-164, -512}, {-164, 512}, "pipe shell, west");
    define_wall(set, 157, {-84, -75}, {84, -75}, "pipe plate, south end");
    define_wall(set, 158, {-84, 75}, {84, 75}, "pipe plate, north end");
    define_wall(set, 159, {115, -512}, {115, 512}, "pipe entrance, east side");
    define_wall(set, 160, {-115, -512}, {-115, 512}, "pipe entrance, west side");

    auto tube_table = [&](const char* name, double hw) {
        route_path line;
        line.line({0, -512}, {0, 512}).half_width(hw);
        return add_route_table(set, path_table(name, line, 3));
    };
    const int tunnel = tube_table("tunnel", 120);
    const int entrance = tube_table("pipe entrance", 100);
    const int pipe = tube_table("pipe", 84);

    {
        piece_kind& k = new_kind(set, "tunnel", 28, footprint::one_tile, 0);
        k.connections = {connect(2, 1, tunnel, 0, 0, 14)};
        add_codes(k, {{109, 0}, {110, 256}});
        k.secondaries = {{198, 0}, {199, 256}};
        k.shape = "tunn";
        k.low_shape = "ztun";
        k.secondary_shape = "tun2";
        k.planes = {133};
        k.walls = {149, 150, 151, 152, 153, 154};
        k.owoot_model = 28;
        k.bands = {rect_band(-120, 120, -512, 512, 0, 0), rect_band(-270, 270, -512, 512, 144, 133)};
        // The road model is the floor; the roof is no road of the rule.
        k.owoot_faces = {rect_face(k.bands[0])};
        k.owoot_gaps = {{k.bands[1], "the roof: the handler drives it, the rule's model holds only the floor"}};
    }
    {
        piece_kind& k = new_kind(set, "pipe entrance", 29, footprint::one_tile, 0);
        k.connections = {connect(2, 1, entrance, 0, 0, 14)};
        add_codes(k, {{111, 0}, {112, 256}, {113, 512}, {114, 768}});
        k.shape = "spip";
        k.low_shape = "zspi";
        for (int p = 70; p <= 78; p++) k.planes.push_back(p);
        k.walls = {159, 160};
        k.owoot_model = 29;
        k.bands.push_back(rect_band(-31, 31, -512, 512, 0, 70));
        k.owoot_faces.push_back(rect_face(k.bands.back()));
        entrance_strip(set, k, 71, -31, -84, 35, 0, -57, -8);
        entrance_strip(set, k, 73, -84, -115, 88, 35, -100, -5);
        entrance_strip(set, k, 75, 31, 84, 35, 0, 57, 8);
        entrance_strip(set, k, 77, 84, 115, 88, 35, 100, 5);
    }
    const road_band shell = rect_band(-130, 130, -512, 512, 0, -1);
    {
        piece_kind& k = new_kind(set, "pipe", 30, footprint::one_tile, 0);
        k.connections = {connect(2, 1, pipe, 0, 0, 14)};
        add_codes(k, {{115, 0}, {116, 256}});
        k.secondaries = {{200, 0}, {201, 256}};
        k.shape = "pipe";
        k.low_shape = "zpip";
        k.secondary_shape = "pip2";
        for (int p = 57; p <= 68; p++) k.planes.push_back(p);
        k.walls = {155, 156};
        k.owoot_model = 30;
        add_pipe_bands(k, -512, 512, {});
        for (int s = 0; s < 12; s++) k.owoot_faces.push_back(pipe_face(s, -512, 512));
        k.extra_surface = {{shell, "the handler gives road across the shell's thickness (|x| <= 129)"}};
    }
    {
        piece_kind& k = new_kind(set, "pipe with plate", 31, footprint::one_tile, 0);
        k.connections = {connect(2, 1, pipe, 0, 0, 14)};
        add_codes(k, {{117, 0}, {118, 256}});
        k.secondaries = {{200, 0, true}, {201, 256, true}};
        k.shape = "hpip";
        k.low_shape = "zhpi";
        k.secondary_shape = "pip2";
        for (int p = 57; p <= 69; p++) k.planes.push_back(p);
        k.walls = {155, 156, 157, 158};
        k.owoot_model = 31;
        const road_band plate = rect_band(-84, 84, -75, 75, 0, 69);
        k.bands.push_back(plate);
        add_pipe_bands(k, -512, 512, {plate});
        // The two low faces beside the bottom give way to the plate.
        for (int s = 0; s < 12; s++) {
            if (s == 1 || s == 11) {
                k.owoot_faces.push_back(pipe_face(s, -512, plate.a[2]));
                k.owoot_faces.push_back(pipe_face(s, plate.a[3], 512));
            } else {
                k.owoot_faces.push_back(pipe_face(s, -512, 512));
            }
        }
        k.owoot_faces.push_back(rect_face(plate));
        k.extra_surface = {{shell, "the handler gives road across the shell's thickness (|x| <= 129)"}};
    }
}
