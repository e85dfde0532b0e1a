// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's program: it builds the piece description, compiles it,
// checks the result with the game's own code and writes what was asked for.
#include "tools/sampledata/sampledata.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/music/preview.h"
#include "tools/sampledata/text_fit.h"
#include "tools/sampledata/validation.h"

namespace {

// Sample step of the handler checks (coarser in the slower sanitizer build,
// whose tests run the program too).
#ifdef MOLTAVEX_SANITIZED
constexpr int CHECK_GRID = 24;
#else
constexpr int CHECK_GRID = 8;
#endif

int usage()
{
    std::fprintf(stderr, "usage: sampledata [--tables DIR] [--data DIR [--previews]]\n");
    return 2;
}

}  // namespace

int sampledata_run(int argc, char** argv)
{
    const char* tables_dir = nullptr;
    const char* data_dir = nullptr;
    bool previews = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--tables") == 0 && i + 1 < argc)
            tables_dir = argv[++i];
        else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            data_dir = argv[++i];
        else if (std::strcmp(argv[i], "--previews") == 0)
            previews = true;
        else
            return usage();
    }
    if ((tables_dir == nullptr && data_dir == nullptr) || (previews && data_dir == nullptr)) return usage();

    const piece_set set = build_piece_set();
    const compiled_catalogue catalogue = compile_catalogue(set);
    const std::vector<sample_track> tracks = sample_tracks(catalogue);
    const std::vector<sample_track> fixtures = fixture_tracks(catalogue);
    std::vector<sample_track> all = tracks;
    all.insert(all.end(), fixtures.begin(), fixtures.end());

    // The texts against their boxes first: the check starts a fresh program,
    // and the table checks install the compiled tables after it.
    const data_context text_context{set, catalogue, tracks, fixtures, ""};
    validation_result checks = check_text_fit(sample_text_fit_sources(text_context));
    checks.merge(validate_all(set, catalogue, all, CHECK_GRID));
    if (!checks.ok()) {
        std::fprintf(stderr, "sampledata: the generated data fails its checks:\n");
        for (const std::string& f : checks.failures) std::fprintf(stderr, "  %s\n", f.c_str());
        return 1;
    }
    std::string summary;
    for (const std::string& n : checks.notes) summary += n + "\n";

    std::string error;
    if (tables_dir != nullptr && !write_table_sources(set, catalogue, tables_dir, &error)) {
        std::fprintf(stderr, "sampledata: %s\n", error.c_str());
        return 1;
    }
    if (data_dir != nullptr) {
        const data_context context{set, catalogue, tracks, fixtures, summary};
        if (!write_data_directory(context, data_dir, &error)) {
            std::fprintf(stderr, "sampledata: %s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> problems; // reported by the data directory's writer
        if (previews &&
            !write_song_previews(sample_songs(problems), data_dir, std::filesystem::path(data_dir) / "previews", &error)) {
            std::fprintf(stderr, "sampledata: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
