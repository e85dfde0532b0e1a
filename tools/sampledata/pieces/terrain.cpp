// SPDX-License-Identifier: GPL-2.0-or-later
// Terrain: the flat ground plane, the slope planes 3..5 shared with the
// terrain codes 7..18, the terrain scene objects (codes 215..233) and the
// border fence row.
#include <string>

#include "tools/sampledata/piece_set.h"

void add_terrain_family(piece_set& set)
{
    define_flat_plane(set, 0, 0, "flat ground");
    // Straight slope (terrain 7..10) and ramp: 0 at z -512 to 450 at z 512.
    define_plane(set, 3, {-512, 0, -512}, {512, 0, -512}, {0, 450, 512}, {0, 1, 0}, {0, 225, 0},
                 "straight slope and ramps");
    // Outer slope corner (terrain 11..14): the north-west half rises to 450
    // at the north-west corner; the other half is flat ground.
    define_plane(set, 4, {-512, 0, -512}, {512, 0, 512}, {-512, 450, 512}, {0, 1, 0}, {0, 0, 0},
                 "outer slope corner");
    // Inner slope corner (terrain 15..18): the south-east half falls to 0 at
    // the south-east corner; the other half is the hill top.
    define_plane(set, 5, {512, 0, -512}, {-512, 450, -512}, {512, 450, 512}, {0, 1, 0}, {0, 450, 0},
                 "inner slope corner");

    // Terrain code t draws row t; row 0 is the border-fence corner. Terrain
    // has no simpler shape: the low-detail views (the track menu's preview)
    // draw the same one.
    const int16_t turns[4] = {0, 768, 512, 256};
    set.terrain_rows[0] = object_row(0, "cfen", "zcfe", "border fence corner");
    set.terrain_rows[1] = object_row(0, "lake", "lake", "water");
    for (int i = 0; i < 4; i++) {
        // Lake corner: water in the south-west half at orientation 0.
        set.terrain_rows[2 + i] = object_row(turns[i], "lakc", "lakc", "shore " + std::to_string(2 + i));
        // Slope: rising toward local +z.
        set.terrain_rows[7 + i] = object_row(turns[i], "goup", "goup", "slope " + std::to_string(7 + i));
        set.terrain_rows[11 + i] = object_row(turns[i], "gouo", "gouo", "outer slope corner " + std::to_string(11 + i));
        set.terrain_rows[15 + i] = object_row(turns[i], "goui", "goui", "inner slope corner " + std::to_string(15 + i));
    }
    set.terrain_rows[6] = object_row(0, "high", "high", "hill top");

    define_plain_row(set, 214, object_row(0, "fenc", "zfen", "border fence"));
}
