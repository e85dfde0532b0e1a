// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's piece set, compiled catalogue and tracks (each built once
// per process on first use, shared read-only), the race files written from
// them and the sample replay plans, for the tests that link the generator.
// Header only, since the shared kit library does not link the generator.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/replay_recorder.h"
#include "tools/sampledata/sample_tracks.h"

// The grid the tests check the generated tables on: coarser than the
// generator's own (every 8 units), so the suite stays quick under the
// sanitizers.
constexpr int KIT_CHECK_GRID = 24;

inline const piece_set& kit_piece_set()
{
    static const piece_set set = build_piece_set();
    return set;
}

inline const compiled_catalogue& kit_catalogue()
{
    static const compiled_catalogue catalogue = compile_catalogue(kit_piece_set());
    return catalogue;
}

// DEFAULT and the test tracks.
inline const std::vector<sample_track>& kit_sample_tracks()
{
    static const std::vector<sample_track> tracks = sample_tracks(kit_catalogue());
    return tracks;
}

// The crafted tracks, one per nonzero track-checking result.
inline const std::vector<sample_track>& kit_fixture_tracks()
{
    static const std::vector<sample_track> fixtures = fixture_tracks(kit_catalogue());
    return fixtures;
}

// The writers' context: piece set, catalogue and sample tracks, no fixtures
// and no validation summary.
inline data_context kit_data_context()
{
    static const std::vector<sample_track> no_fixtures;
    return data_context{kit_piece_set(), kit_catalogue(), kit_sample_tracks(), no_fixtures, ""};
}

// The files every race loads written into `dir`: game.res, the car files and
// the opponent files.
inline bool kit_write_race_files(const std::filesystem::path& dir, std::string* error)
{
    const data_context context = kit_data_context();
    return write_game_res(context, dir, error) && write_car_files(context, dir, error) &&
           write_opponent_files(context, dir, error);
}

// The sample replay plan named `name`, or null.
inline const replay_plan* kit_replay_plan(const std::string& name)
{
    static const std::vector<replay_plan> plans = sample_replay_plans();
    for (const replay_plan& p : plans)
        if (p.name == name) return &p;
    return nullptr;
}
