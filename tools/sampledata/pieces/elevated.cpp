// SPDX-License-Identifier: GPL-2.0-or-later
// Raised roads: the jump ramp, the ramp up to an elevated road, the elevated
// road on pillars, the bridge span, the solid embankment, the elevated
// crossing with a road beneath, and the elevated corner; with the deck plane,
// the side and end walls and the rails of the large-corner ring.
#include <cmath>

#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/route_paths.h"

namespace {

// The road model of the ramps rises 228 over the first half and 222 over the
// second (the physics plane is 225 at the middle).
constexpr double RAMP_MIDDLE = 228;

// Every index gets the same height, PIECE_DECK. The corner passes this function to ring_faces as
// both height callbacks, so each of its deck faces lies flat at deck height.
double deck_height(int) { return PIECE_DECK; }

// Two road quads 240 wide meet at z 0. The lower one rises from height 0 at z -512 to RAMP_MIDDLE.
// The upper one continues from there to PIECE_DECK at z 512. The jump ramp and the ramp to
// elevated share this model.
std::vector<owoot_face> ramp_faces()
{
    return {road_quad({-120, 0, -512}, {-120, RAMP_MIDDLE, 0}, {120, RAMP_MIDDLE, 0}, {120, 0, -512}),
            road_quad({-120, RAMP_MIDDLE, 0}, {-120, PIECE_DECK, 512}, {120, PIECE_DECK, 512}, {120, RAMP_MIDDLE, 0})};
}

void define_ring_walls(piece_set& set)
{
    // Segment q spans polar angles [q * 128 / 9, (q + 1) * 128 / 9) about the
    // south-west corner; the handlers number the rails from the far end.
    for (int q = 0; q < 18; q++) {
        const double a0 = q * LARGE_RING_SEGMENT, a1 = (q + 1) * LARGE_RING_SEGMENT;
        for (int outer = 0; outer < 2; outer++) {
            // The radii are the deck ring's 1536 minus and plus the 120 half width (1416 and
            // 1656), the same bounds used by the corner's band and faces.
            const double r = outer ? 1656 : 1416;
            // x comes from the sine and z from the cosine, so a heading of 0 points along +z from
            // the ring centre.
            const point2 from{LARGE_RING_CENTRE + r * heading_sin(a0), LARGE_RING_CENTRE + r * heading_cos(a0)};
            const point2 to{LARGE_RING_CENTRE + r * heading_sin(a1), LARGE_RING_CENTRE + r * heading_cos(a1)};
            define_wall(set, outer ? 140 - q : 122 - q, from, to,
                        outer ? "large-corner ring, outer rail" : "large-corner ring, inner rail");
        }
    }
}

// The band takes plane 3 and sets its height through three points: 0 along the whole south edge
// and 450 at the middle of the north edge. The middle of the tile therefore sits at 225, which is
// the physics plane's value at the middle.
road_band ramp_band()
{
    road_band b = rect_band(-120, 120, -512, 512, 0, 3);
    band_height_through(b, {-512, 0, -512}, {512, 0, -512}, {0, 450, 512});
    return b;
}

}  // namespace

void add_elevated_family(piece_set& set)
{
    // Plane 2 is the flat deck at PIECE_DECK. The elevated road, bridge, solid embankment,
    // crossing and corner all list it as their plane.
    define_flat_plane(set, 2, PIECE_DECK, "elevated deck");
    define_wall(set, 100, {-120, -512}, {-120, 512}, "west side wall / rail");
    define_wall(set, 101, {120, -512}, {120, 512}, "east side wall / rail");
    // The jump ramp takes this wall instead of the north end face 103, because its upper half is
    // open.
    define_wall(set, 102, {-120, 0}, {120, 0}, "jump ramp support under the open upper half");
    define_wall(set, 103, {-120, 512}, {120, 512}, "north end face (ramp top, embankment)");
    define_wall(set, 104, {-120, -512}, {120, -512}, "south end face (embankment)");
    define_ring_walls(set);

    route_path line;
    line.line({0, -512}, {0, 512});
    // On the 0..450 slope across 1024, z -256 sits 256 above the south edge, giving about 450 ×
    // 256 / 1024 = 112. Likewise z 256 gives about 337. These are the two heights of the pairs.
    const int ramp = add_route_table(
        set, explicit_table("ramp", {{{-120, 112, -256}, {120, 112, -256}}, {{-120, 337, 256}, {120, 337, 256}}}, line));
    // The deck route copies the ramp's straight centre line and lifts both of its ends to
    // PIECE_DECK.
    route_path deck_line = line;
    deck_line.heights(PIECE_DECK, PIECE_DECK);
    const int deck = add_route_table(set, path_table("elevated", deck_line, 2));
    route_path deck_ring;
    // This arc has the same centre and 1536 radius as the ring walls, and it sweeps the same
    // 0..256 range.
    deck_ring.arc({LARGE_RING_CENTRE, LARGE_RING_CENTRE}, 1536, 256, 0).heights(PIECE_DECK, PIECE_DECK);
    const int corner = add_route_table(set, path_table("elevated corner", deck_ring, 6));
    // The crossing's lower road reuses the ground straight table registered under this name by
    // add_road_family, so that table has to exist before this function runs.
    const int straight = find_route_table(set, "straight");

    {
        piece_kind& k = new_kind(set, "jump ramp", 16, footprint::one_tile, 0);
        k.connections = {connect(2, 1, ramp, 0, 0, 11, 0, 1)};
        add_codes(k, {{68, 0}, {69, 256}, {70, 512}, {71, 768}});
        k.shape = "ramp";
        k.low_shape = "zram";
        k.planes = {3};
        k.walls = {100, 101, 102};
        k.owoot_model = 16;
        k.bands = {ramp_band()};
        k.owoot_faces = ramp_faces();
    }
    {
        piece_kind& k = new_kind(set, "ramp to elevated", 17, footprint::one_tile, 0);
        k.connections = {connect(2, 1, ramp, 0, 0, 11, 0, 1)};
        add_codes(k, {{72, 0}, {73, 256}, {74, 512}, {75, 768}});
        k.shape = "rdup";
        k.low_shape = "zrdu";
        k.planes = {3};
        // Unlike the jump ramp, this piece closes its top with the north end face 103 instead of
        // the mid support 102.
        k.walls = {100, 101, 103};
        k.owoot_model = 17;
        k.bands = {ramp_band()};
        k.owoot_faces = ramp_faces();
    }
    {
        piece_kind& k = new_kind(set, "elevated road", 18, footprint::one_tile, 0);
        k.connections = {connect(2, 1, deck, 0, 0, 0, 1, 1)};
        add_codes(k, {{76, 0}, {77, 256}});
        k.shape = "elrd";
        k.low_shape = "zelr";
        k.planes = {2};
        k.walls = {100, 101};
        k.owoot_model = 18;
        k.bands = {rect_band(-120, 120, -512, 512, PIECE_DECK, 2)};
        k.owoot_faces = {rect_face(k.bands[0])};
    }
    {
        piece_kind& k = new_kind(set, "bridge span", 19, footprint::one_tile, 0);
        k.connections = {connect(2, 1, deck, 0, 0, 0, 1, 1)};
        add_codes(k, {{34, 0}, {35, 256}});
        k.shape = "brid";
        k.low_shape = "zbri";
        k.planes = {2};
        k.walls = {100, 101};
        k.owoot_model = 19;
        k.bands = {rect_band(-120, 120, -512, 512, PIECE_DECK, 2)};
        k.owoot_faces = {rect_face(k.bands[0])};
    }
    {
        piece_kind& k = new_kind(set, "elevated solid", 20, footprint::one_tile, 0);
        k.connections = {connect(2, 1, deck, 0, 0, 0, 1, 1)};
        add_codes(k, {{78, 0}, {79, 256}});
        k.shape = "selr";
        k.low_shape = "zser";
        k.planes = {2};
        // The solid embankment is the only elevated piece that takes both end faces, 103 and 104.
        k.walls = {100, 101, 103, 104};
        k.owoot_model = 20;
        k.bands = {rect_band(-120, 120, -512, 512, PIECE_DECK, 2)};
        k.owoot_faces = {rect_face(k.bands[0])};
    }
    {
        piece_kind& k = new_kind(set, "elevated crossing", 22, footprint::one_tile, 0);
        // The second connection is the ground straight turned by 256. Its band runs across x at
        // height 0 under the deck, and its model face gets a reach of 7.
        k.connections = {connect(2, 1, deck, 0, 0, 0, 1, 1), connect(4, 3, straight, 256)};
        add_codes(k, {{80, 0}, {81, 256}});
        k.shape = "elsp";
        k.low_shape = "zesp";
        k.planes = {2};
        k.walls = {100, 101};
        k.owoot_model = 22;
        k.bands = {rect_band(-120, 120, -512, 512, PIECE_DECK, 2), rect_band(-512, 512, -120, 120, 0, 0)};
        k.owoot_faces = {rect_face(k.bands[0]), rect_face(k.bands[1], 7)};
    }
    {
        piece_kind& k = new_kind(set, "elevated corner", 21, footprint::two_by_two, 0);
        k.connections = {connect(12, 4, corner, 0, 1, 6, 1, 1)};
        add_codes(k, {{105, 0}, {106, 256}, {107, 512}, {108, 768}});
        k.shape = "vcor";
        k.low_shape = "zvco";
        k.planes = {2};
        // These are the 36 ring rails from define_ring_walls, inner 105..122 and outer 123..140.
        for (int w = 105; w <= 140; w++) k.walls.push_back(w);
        k.owoot_model = 21;
        k.bands = {ring_band(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1416, 1656, PIECE_DECK, 2)};
        k.owoot_faces =
            ring_faces(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1416, 1656, 0, 256, 18, deck_height, deck_height);
        // The extra surface ring uses no plane (-1) and reaches 29 past each rail: 1416 - 29 =
        // 1387 and 1656 + 29 = 1685.
        k.extra_surface = {{ring_band(LARGE_RING_CENTRE, LARGE_RING_CENTRE, 1387, 1685, PIECE_DECK, -1),
                            "the deck reaches beyond the rails (1387..1685)"}};
    }
}
