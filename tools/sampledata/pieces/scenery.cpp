// SPDX-License-Identifier: GPL-2.0-or-later
// Scenery: buildings with their walls, small objects without handlers, the
// tennis court; and the rows the renderer reads without a route: the two
// cars, the two roadside signs and the crash-debris objects.
#include "tools/sampledata/piece_set.h"

namespace {

// One row of scenery data per building: its kind's name, physics handler id, placement codes, full
// and low-detail shapes, material, the rectangle its walls trace, and the four wall ids.
struct building {
    const char* name;
    uint8_t physics_id;
    std::initializer_list<std::pair<uint8_t, int16_t>> codes;
    const char* shape;
    const char* low_shape;
    int8_t material;
    // Walls are laid on the edges of this rectangle, so these bounds must match the handler's
    // footprint or the walls sit off the building.
    double x_lo, x_hi, z_lo, z_hi;  // the handler's footprint
    // Ids of the walls on the z_lo, z_hi, x_lo and x_hi edges, in that order; add_building keeps
    // this order in the kind's wall list.
    int wall_z_lo, wall_z_hi, wall_x_lo, wall_x_hi;
};

// Lays each wall along one edge of the footprint, then makes a one-tile kind with flags 0 that
// lists the same wall ids. For the barn, wall 161 runs from (-150, -150) to (150, -150), and wall
// 164 from (150, -150) to (150, 150).
void add_building(piece_set& set, const building& b)
{
    define_wall(set, b.wall_z_lo, {b.x_lo, b.z_lo}, {b.x_hi, b.z_lo}, std::string(b.name) + ", south face");
    define_wall(set, b.wall_z_hi, {b.x_lo, b.z_hi}, {b.x_hi, b.z_hi}, std::string(b.name) + ", north face");
    define_wall(set, b.wall_x_lo, {b.x_lo, b.z_lo}, {b.x_lo, b.z_hi}, std::string(b.name) + ", west face");
    define_wall(set, b.wall_x_hi, {b.x_hi, b.z_lo}, {b.x_hi, b.z_hi}, std::string(b.name) + ", east face");
    piece_kind& k = new_kind(set, b.name, b.physics_id, footprint::one_tile, 0);
    add_codes(k, b.codes, b.material);
    k.shape = b.shape;
    k.low_shape = b.low_shape;
    k.walls = {b.wall_z_lo, b.wall_z_hi, b.wall_x_lo, b.wall_x_hi};
}

// A single-tile kind with no walls and exactly one code at value 0; flags default to 0.
void add_object(piece_set& set, const char* name, uint8_t physics_id, uint8_t code, const char* shape,
                const char* low_shape, uint8_t flags = 0)
{
    piece_kind& k = new_kind(set, name, physics_id, footprint::one_tile, flags);
    add_codes(k, {{code, 0}});
    k.shape = shape;
    k.low_shape = low_shape;
}

}  // namespace

void add_scenery_family(piece_set& set)
{
    add_building(set, {"barn", 65, {{138, 0}}, "barn", "zbrn", 0, -150, 150, -150, 150, 161, 162, 164, 163});
    // One code for each value 0, 256, 512 and 768, so the gas station can be placed four ways; the
    // barn and office get one code each.
    add_building(set, {"gas station", 66, {{139, 0}, {140, 256}, {141, 512}, {142, 768}}, "gass", "zgas", 0, -200, 260, -80, 80,
                       165, 168, 166, 167});
    add_building(set, {"dorvik", 67, {{143, 0}, {144, 256}}, "rest", "zres", 0, -180, 180, -100, 100, 169, 172, 171, 170});
    add_building(set, {"office", 68, {{145, 0}}, "offi", "zoff", 0, -200, 200, -200, 200, 173, 174, 175, 176});
    // The windmill's sails turn with the frame's material phase.
    add_building(set, {"windmill", 69, {{146, 0}}, "wind", "zwin", -1, -114, 114, -114, 114, 180, 178, 177, 179});
    add_building(set, {"ship", 70, {{171, 0}, {172, 256}, {173, 512}, {174, 768}}, "boat", "zboa", 0, -170, 260, -110, 110,
                       181, 184, 183, 182});
    add_object(set, "tree", 71, 151, "tree", "");
    add_object(set, "palm", 72, 152, "palm", "zpal");
    add_object(set, "cactus", 73, 153, "cact", "cact");
    add_object(set, "flag pole", 74, 154, "flag", "");
    // Only the tennis court passes a flags value, and it passes 1.
    add_object(set, "tennis court", 64, 155, "tenn", "zten", 1);

    // Rows 2 and 3 use the same two shapes and differ only in their description.
    define_plain_row(set, 2, object_row(0, "car1", "car2", "player's car (player's car bank)"));
    define_plain_row(set, 3, object_row(0, "car1", "car2", "opponent's car (opponent's car bank)"));
    define_plain_row(set, 212, object_row(0, "sigl", "sigl", "roadside sign, type 0"));
    define_plain_row(set, 213, object_row(0, "sigr", "sigr", "roadside sign, type 1"));

    // Debris: 0..3 scenery (knocked-down signs), 4..7 the player's car,
    // 8..11 the opponent's car.
    const char* pieces[4] = {"exp0", "exp1", "exp2", "exp3"};
    // Fills particle_rows 0..11 in three groups of four, all using the same four shapes with no
    // second shape.
    for (int i = 0; i < 4; i++) {
        set.particle_rows[i] = object_row(0, pieces[i], "", "sign debris");
        set.particle_rows[4 + i] = object_row(0, pieces[i], "", "player's car debris (player's car bank)");
        set.particle_rows[8 + i] = object_row(0, pieces[i], "", "opponent's car debris (opponent's car bank)");
    }
}
