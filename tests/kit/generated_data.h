// The generator's piece set, compiled catalogue and tracks for the tests that
// link the sample-data generator: each built once per process on first use and
// shared read-only. Header only, since the shared kit library does not link it.
#pragma once

#include <vector>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/piece_set.h"
#include "tools/sampledata/sample_tracks.h"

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
