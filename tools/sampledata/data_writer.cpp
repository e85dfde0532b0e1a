// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the generator's outputs: the table sources and the sample data
// files, each through a temporary file renamed over the target.
#include "tools/sampledata/data_writer.h"

#include <cstdio>
#include <system_error>

#include "tools/datakit/resource_builder.h"
#include "tools/sampledata/art_writer.h"
#include "tools/sampledata/music/sound_files.h"
#include "tools/sampledata/editor_tables.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/owoot_triangles.h"
#include "tools/sampledata/replay_recorder.h"
#include "tools/sampledata/shape_files.h"
#include "tools/sampledata/table_emitter.h"
#include "tools/sampledata/title_shapes.h"
#include "tools/sampledata/twod_writer.h"

namespace fs = std::filesystem;

// Stages the bytes in a sibling ".tmp" file and replaces the target only after the whole buffer
// was written and closed. On any failure it sets error to a message naming the file and returns
// false.
bool write_file_safely(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // For example "out/game.res" is staged as "out/game.res.tmp", in the same directory as the
    // target.
    const fs::path temporary = path.string() + ".tmp";
    std::FILE* f = std::fopen(temporary.string().c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot create " + temporary.string();
        return false;
    }
    // An empty buffer skips fwrite and counts as written, so a zero-length target is still created
    // and renamed into place.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A failed close is a failed write.
    const bool closed = std::fclose(f) == 0;
    // The error_code overloads keep remove and rename from throwing. A failed remove of the
    // temporary is ignored.
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temporary, ec);
        *error = "cannot write " + path.string();
        return false;
    }
    // Replaces an existing target. If the rename fails, the temporary is deleted and the target is
    // left as it was.
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        *error = "cannot replace " + path.string();
        return false;
    }
    return true;
}

namespace {

// Copies each char as one byte, with no terminator added.
std::vector<uint8_t> text_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

// Writes the four generated files in turn. The && chain stops at the first failure, keeping the
// files already written and the message write_file_safely put in error.
bool write_table_sources(const piece_set& set, const compiled_catalogue& c, const fs::path& dir, std::string* error)
{
    std::error_code ec;
    // A failure to create the directory is not reported here; it shows up as the first write
    // failing with "cannot create ....tmp".
    fs::create_directories(dir, ec);
    // Built once, before any file is written; only the last source uses it.
    const owoot_triangle_table triangles = build_owoot_triangles(set);
    return write_file_safely(dir / GENERATED_HEADER_NAME, text_bytes(emit_catalogue_header()), error) &&
           write_file_safely(dir / GENERATED_SOURCE_NAME, text_bytes(emit_catalogue_source(c, set)), error) &&
           write_file_safely(dir / GENERATED_OWOOT_HEADER_NAME, text_bytes(emit_owoot_header()), error) &&
           write_file_safely(dir / GENERATED_OWOOT_SOURCE_NAME, text_bytes(emit_owoot_source(triangles)), error);
}

// The "plan" and "wall" entries come first, followed by every entry race_resource_entries returns,
// in that order.
bool write_game_res(const data_context& context, const fs::path& dir, std::string* error)
{
    std::vector<resource_entry_spec> entries = {{"plan", plan_entry_bytes(context.catalogue)},
                                                {"wall", wall_entry_bytes(context.catalogue)}};
    for (const resource_entry_spec& e : race_resource_entries()) entries.push_back(e);
    return write_file_safely(dir / "game.res", build_resource_file(entries), error);
}

bool write_sample_tracks(const data_context& context, const fs::path& dir, std::string* error)
{
    // Writes one file per track, named after the track: a track "oval" becomes dir/"oval.trk".
    // Tracks sharing a name overwrite each other. The first failed write ends the loop.
    for (const sample_track& t : context.tracks) {
        // The map bytes are copied into a vector because write_file_safely takes one.
        const std::vector<uint8_t> bytes(t.map.bytes.begin(), t.map.bytes.end());
        if (!write_file_safely(dir / (t.name + ".trk"), bytes, error)) return false;
    }
    return true;
}

bool write_fixture_tracks(const data_context& context, const fs::path& dir, std::string* error)
{
    // Kept apart from the tracks the menus list.
    const fs::path fixtures = dir / "fixtures";
    std::error_code ec;
    // As in write_table_sources, a directory failure surfaces as the first fixture's write
    // failing.
    fs::create_directories(fixtures, ec);
    for (const sample_track& t : context.fixtures) {
        const std::vector<uint8_t> bytes(t.map.bytes.begin(), t.map.bytes.end());
        if (!write_file_safely(fixtures / (t.name + ".trk"), bytes, error)) return false;
    }
    return true;
}

bool write_report(const data_context& context, const fs::path& dir, std::string* error)
{
    return write_file_safely(dir / "sampledata-report.txt", text_bytes(report_text(context)), error);
}

// write_data_directory runs these in this order and stops at the first failure, so an entry may
// rely on files written by the ones above it. It does not read the label strings.
const std::vector<std::pair<const char*, data_file_writer>> data_file_writers = {
    {"game.res", write_game_res},
    {"tracks", write_sample_tracks},
    {"fixture tracks", write_fixture_tracks},
    {"sounds", write_sound_files},
    {"report", write_report},
    {"fonts", write_fonts},
    {"2D banks", write_2d_banks},
    {"true-colour art", write_true_colour_art},
    {"scenery shape banks", write_scenery_banks},
    // Before the replays: the car banks' sizes feed the simulation's legacy
    // route word.
    {"car shape banks", write_car_banks},
    {"title shape bank", write_title_bank},
    {"misc.res", write_misc_file},
    {"main.res", write_main_file},
    {"tedit.res", write_tedit_file},
    {"cred.res", write_cred_file},
    {"pc15.drv", write_driver_file},
    {"cars", write_car_files},
    {"opponents", write_opponent_files},
    // Last: the replays load the files above.
    {"replays", write_sample_replays},
};

bool write_data_directory(const data_context& context, const fs::path& dir, std::string* error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Unlike the other writers, a failure to create the directory is checked here, before any file
    // is attempted.
    if (ec) {
        *error = "cannot create " + dir.string();
        return false;
    }
    // Each writer gets the same context, dir and error. The first one returning false ends the
    // run; its message stays in error and the files already written are kept.
    for (const auto& w : data_file_writers)
        if (!w.second(context, dir, error)) return false;
    return true;
}
