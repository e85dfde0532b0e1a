// SPDX-License-Identifier: GPL-2.0-or-later
// The race behaviour cases (kit/race_behaviour_cases.h) on the generated piece
// set: the compiled-in catalogue with the generator's plane and wall tables,
// the ring laid with DEFAULT's start, straights and sharp corners and the
// office block of its scenery.
#include "kit/race_behaviour_cases.h"

#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/piece_set.h"

namespace {

void install_generated_pieces()
{
    static const compiled_catalogue compiled = compile_catalogue(build_piece_set());
    static const std::vector<uint8_t> plan = plan_entry_bytes(compiled);
    static const std::vector<uint8_t> wall = wall_entry_bytes(compiled);
    track_catalogue_ptr = &track_catalogue_generated;
    track_collision_resources_decode(plan.data(), wall.data());
}

uint8_t generated_code(char piece)
{
    switch (piece) {
    case 'S': return 1;    // start/finish, heading north
    case '|': return 4;    // straight, north-south
    case '-': return 5;    // straight, east-west
    case 'r': return 6;    // sharp corner joining south and east
    case '7': return 7;    // west and south
    case 'j': return 9;    // north and west
    case 'L': return 8;    // east and north
    case 'O': return 145;  // office block
    default: return 0;
    }
}

const race_catalogue generated_catalogue_for_races{"generated", install_generated_pieces, generated_code};

INSTANTIATE_TEST_SUITE_P(Catalogues, RaceBehaviour, ::testing::Values(generated_catalogue_for_races),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
