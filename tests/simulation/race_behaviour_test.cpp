// SPDX-License-Identifier: GPL-2.0-or-later
// Race behaviour on a small synthetic track, through the game step: a car let
// go above the road falls, lands and comes to rest; driven into a building it
// bounces off the wall or crashes; driven into water its race ends in the
// water; a car that runs into the other collides with it; a finish after a lap
// ends the race, an abort leaves the ending to the race loop; and "--lc:off"
// changes how an impact's heading decays. The cases live in
// kit/race_behaviour_cases.h; here they run on the kit's synthetic catalogue,
// in tests/tools/sampledata on the generated piece set.
#include "kit/race_behaviour_cases.h"

#include "kit/track_kit.h"
#include "simulation/track_planes.h"
#include "simulation/track_tables.h"

namespace {

// ---------------------------------------------------------------------------
// The kit's synthetic catalogue with the physics of the pieces it needs.

constexpr uint8_t KIT_OFFICE = 70;

track_plane level_plane()
{
    track_plane p{};
    p.normal_y = 8192;
    p.rotation.m[0][0] = p.rotation.m[1][1] = p.rotation.m[2][2] = 16384;
    return p;
}

// A wall record: direction, then its start point in the element's frame.
void set_wall(int n, int16_t angle, int16_t x, int16_t z)
{
    decoded_walls[3 * n] = angle;
    decoded_walls[3 * n + 1] = x;
    decoded_walls[3 * n + 2] = z;
}

void install_kit_pieces()
{
    using namespace kit_piece;
    kit_install_catalogue();
    kit_set_piece(START_N, 0, 0);  // a start straight
    kit_set_piece(STRAIGHT_NS, 1, 0);
    kit_set_piece(STRAIGHT_EW, 1, 256);
    // The sharp corner's ring joins the element's south and west edges.
    kit_set_piece(CORNER_WS, 2, 0);
    kit_set_piece(CORNER_NW, 2, 256);
    kit_set_piece(CORNER_EN, 2, 512);
    kit_set_piece(CORNER_SE, 2, 768);
    kit_set_piece(KIT_OFFICE, 68, 0);
    for (int i = 0; i < TRACK_FLAT_PLANE_COUNT; ++i) decoded_planes[i] = level_plane();
    planptr = decoded_planes;
    // The office's four faces (its footprint is -200..200 both ways).
    set_wall(173, 256, -200, -200);
    set_wall(174, 256, -200, 200);
    set_wall(175, 0, -200, -200);
    set_wall(176, 0, 200, -200);
    wallptr = decoded_walls;
}

uint8_t kit_code(char piece)
{
    using namespace kit_piece;
    switch (piece) {
    case 'S': return START_N;
    case '|': return STRAIGHT_NS;
    case '-': return STRAIGHT_EW;
    case 'r': return CORNER_SE;
    case '7': return CORNER_WS;
    case 'j': return CORNER_NW;
    case 'L': return CORNER_EN;
    case 'O': return KIT_OFFICE;
    default: return 0;
    }
}

const race_catalogue kit_catalogue_for_races{"kit", install_kit_pieces, kit_code};

INSTANTIATE_TEST_SUITE_P(Catalogues, RaceBehaviour, ::testing::Values(kit_catalogue_for_races),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
