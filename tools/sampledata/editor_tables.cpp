// SPDX-License-Identifier: GPL-2.0-or-later
// Our track editor's resource file tedit.res (see the header).
#include "tools/sampledata/editor_tables.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "simulation/track_setup.h"
#include "tools/datakit/resource_builder.h"
#include "tools/sampledata/twod_art.h"

namespace fs = std::filesystem;

const std::array<const char*, 5> editor_template_names = {"Flat", "Lake", "Hill", "Lake and hill", "Islands"};

namespace {

constexpr int SIDE = SAMPLE_EDITOR_PAGE_SIDE;
constexpr int CELLS = SIDE * SIDE;
constexpr uint8_t FREE = 253, ABOVE = 254, LEFT = 255;
constexpr int GRID = 30;

std::vector<uint8_t> range(int first, int last)
{
    std::vector<uint8_t> codes;
    for (int c = first; c <= last; ++c) codes.push_back(static_cast<uint8_t>(c));
    return codes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Places one icon of w x h cells at the first free place, row by row.
bool place(std::array<uint8_t, CELLS>& page, uint8_t code, int w, int h)
{
    for (int row = 0; row + h <= SIDE; ++row)
        for (int column = 0; column + w <= SIDE; ++column) {
            bool free = true;
            for (int dy = 0; dy < h; ++dy)
                for (int dx = 0; dx < w; ++dx) free = free && page[(row + dy) * SIDE + column + dx] == FREE;
            if (!free) continue;
            for (int dy = 0; dy < h; ++dy)
                for (int dx = 0; dx < w; ++dx) page[(row + dy) * SIDE + column + dx] = dy > 0 ? ABOVE : LEFT;
            page[row * SIDE + column] = code;
            return true;
        }
    return false;
}

// The name of a code's piece: its kind, with the surface when not tarmac.
std::string piece_name(const compiled_row& r)
{
    if (r.kind.empty()) return "";
    std::string name = r.kind;
    if (r.material == 1) name = "dirt " + name;
    if (r.material == 2) name = "ice " + name;
    name[0] = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    return name;
}

// The distinct names in code order, each with its id "n" + two digits;
// "n00" names code 0 and codes without a piece.
std::map<std::string, std::string> name_ids(const compiled_catalogue& c)
{
    std::map<std::string, std::string> ids;
    int next = 1;
    for (int code = 1; code < SAMPLE_EDITOR_CODES; ++code) {
        const std::string name = piece_name(c.rows[static_cast<size_t>(code)]);
        if (name.empty() || ids.count(name) != 0) continue;
        // Two digits: far fewer than 100 kinds and surfaces.
        char id[16];
        std::snprintf(id, sizeof id, "n%02d", next++ % 100);
        ids[name] = id;
    }
    return ids;
}

// --- terrain --------------------------------------------------------------------------

struct terrain_map {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(SAMPLE_TEMPLATE_BYTES, 0);
    uint8_t& at(int column, int row) { return bytes[static_cast<size_t>(row * GRID + column)]; }
};

// A rectangle of one terrain code with its corners set to the given shore
// tiles (north-west, north-east, south-west, south-east).
void rectangle(terrain_map& m, int c0, int r0, int c1, int r1, uint8_t code, const uint8_t (&corners)[4])
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) m.at(c, r) = code;
    m.at(c0, r0) = corners[0];
    m.at(c1, r0) = corners[1];
    m.at(c0, r1) = corners[2];
    m.at(c1, r1) = corners[3];
}

// Water over the rectangle, its corners cut by shore tiles (code 2 water in
// the south-west half, 3 south-east, 4 north-east, 5 north-west).
void lake(terrain_map& m, int c0, int r0, int c1, int r1)
{
    rectangle(m, c0, r0, c1, r1, 1, {3, 2, 4, 5});
}

// Land over the rectangle inside water, its corners cut by shore tiles.
void island(terrain_map& m, int c0, int r0, int c1, int r1)
{
    rectangle(m, c0, r0, c1, r1, 0, {5, 4, 2, 3});
}

// A hill top (6) over the rectangle with its slopes around it: north 9,
// south 7, west 10, east 8, and the corners 13 (north-west), 12 (north-east),
// 14 (south-west), 11 (south-east); their edges match the track check's
// terrain profiles.
void hill(terrain_map& m, int c0, int r0, int c1, int r1)
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) m.at(c, r) = 6;
    for (int c = c0; c <= c1; ++c) {
        m.at(c, r0 - 1) = 9;
        m.at(c, r1 + 1) = 7;
    }
    for (int r = r0; r <= r1; ++r) {
        m.at(c0 - 1, r) = 10;
        m.at(c1 + 1, r) = 8;
    }
    m.at(c0 - 1, r0 - 1) = 13;
    m.at(c1 + 1, r0 - 1) = 12;
    m.at(c0 - 1, r1 + 1) = 14;
    m.at(c1 + 1, r1 + 1) = 11;
}

} // namespace

const std::vector<std::vector<uint8_t>>& editor_page_codes()
{
    static const std::vector<std::vector<uint8_t>> pages = {
        // 1: starts, straights, sharp corners, the crossroad, large corners,
        // and the empty piece that clears a cell.
        join({{1, 180, 179, 181, 4, 5}, range(6, 9), {26}, range(10, 13), {0}}),
        // 2: sharp splits, the highway and its entrances, large splits left.
        join({range(27, 30), range(40, 43), {31, 32}, range(60, 63), range(44, 47)}),
        // 3: large splits right, chicanes.
        join({range(48, 51), range(64, 67)}),
        // 4: dirt and ice roads.
        join({range(134, 137), {14, 15}, range(16, 19), range(147, 150), {24, 25}, range(20, 23)}),
        // 5: ramps, elevated roads, the bridge, the elevated corner.
        join({range(68, 75), range(76, 81), {34, 35}, range(105, 108)}),
        // 6: banked roads.
        join({range(82, 89), range(90, 93), range(52, 55)}),
        // 7: loops, tunnel, pipes, slalom, the barrel roll.
        join({range(99, 102), {109, 110}, range(111, 118), {127, 128}, {129, 130}}),
        // 8: corkscrews.
        range(119, 126),
        // 9: buildings.
        join({{138}, range(139, 142), {143, 144, 145, 146}}),
        // 10: on the water (the causeway, the ship) and the small things by
        // the road.
        join({{103, 104}, range(171, 174), range(151, 155)}),
    };
    return pages;
}

std::vector<uint8_t> editor_palette(const compiled_catalogue& c, std::string* error)
{
    std::vector<uint8_t> pbox;
    std::array<uint8_t, CELLS> terrain;
    terrain.fill(FREE);
    for (int t = 0; t <= 18; ++t) terrain[static_cast<size_t>(t)] = static_cast<uint8_t>(t);
    pbox.insert(pbox.end(), terrain.begin(), terrain.end());
    int number = 1;
    for (const std::vector<uint8_t>& codes : editor_page_codes()) {
        std::array<uint8_t, CELLS> page;
        page.fill(FREE);
        for (uint8_t code : codes) {
            const uint8_t size = c.rows[code].size_flags;
            if (!place(page, code, (size & 2) != 0 ? 2 : 1, (size & 1) != 0 ? 2 : 1)) {
                *error = "palette page " + std::to_string(number) + ": no room for code " + std::to_string(code);
                return {};
            }
        }
        pbox.insert(pbox.end(), page.begin(), page.end());
        ++number;
    }
    return pbox;
}

std::vector<std::array<char, 3>> editor_name_ids(const compiled_catalogue& c)
{
    const std::map<std::string, std::string> ids = name_ids(c);
    std::vector<std::array<char, 3>> out;
    for (int code = 0; code < SAMPLE_EDITOR_CODES; ++code) {
        const std::string name = code == 0 ? "" : piece_name(c.rows[static_cast<size_t>(code)]);
        const std::string id = name.empty() ? "n00" : ids.at(name);
        out.push_back({id[0], id[1], id[2]});
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> editor_name_texts(const compiled_catalogue& c)
{
    std::vector<std::pair<std::string, std::string>> texts = {{"n00", "Empty"}};
    for (const auto& [name, id] : name_ids(c)) texts.push_back({id, name});
    return texts;
}

std::vector<std::vector<uint8_t>> editor_templates()
{
    terrain_map flat, with_lake, with_hill, both, islands;
    lake(with_lake, 8, 10, 21, 19);
    hill(with_hill, 12, 12, 17, 17);
    lake(both, 3, 9, 10, 20);
    hill(both, 18, 11, 24, 17);
    lake(islands, 2, 2, 27, 27);
    island(islands, 5, 5, 12, 11);
    island(islands, 17, 6, 24, 13);
    island(islands, 6, 16, 14, 24);
    island(islands, 19, 18, 24, 23);
    return {flat.bytes, with_lake.bytes, with_hill.bytes, both.bytes, islands.bytes};
}

std::vector<sample_track> editor_template_tracks()
{
    std::vector<sample_track> tracks;
    const std::vector<std::vector<uint8_t>> templates = editor_templates();
    for (size_t k = 0; k < templates.size(); ++k) {
        sample_track t;
        t.name = std::string("template ") + editor_template_names[k];
        t.expected = TRACK_SETUP_NO_START;
        std::copy(templates[k].begin(), templates[k].end(), t.map.bytes.begin() + MAP_TERRAIN_START);
        tracks.push_back(t);
    }
    return tracks;
}

std::vector<uint8_t> tedit_file(const data_context& context, std::string* error)
{
    const compiled_catalogue& c = context.catalogue;
    const std::vector<uint8_t> pbox = editor_palette(c, error);
    if (pbox.empty()) return {};
    std::vector<uint8_t> snam, mnam, tnam;
    for (int code = 0; code < SAMPLE_EDITOR_CODES; ++code) {
        const std::string icon = editor_icon_name(context.set, code), mask = editor_mask_name(context.set, code);
        snam.insert(snam.end(), icon.begin(), icon.begin() + 4);
        mnam.insert(mnam.end(), mask.begin(), mask.begin() + 4);
    }
    for (const auto& id : editor_name_ids(c)) tnam.insert(tnam.end(), id.begin(), id.end());
    std::vector<resource_entry_spec> entries = {{"pbox", pbox}, {"snam", snam}, {"mnam", mnam}, {"tnam", tnam}};
    const std::vector<std::vector<uint8_t>> templates = editor_templates();
    for (size_t k = 0; k < templates.size(); ++k) entries.push_back({"ter" + std::to_string(k), templates[k]});
    // "]" ends a line, "[" starts a choice; the button labels are plain text.
    const std::pair<const char*, const char*> texts[] = {
        {"bti", "Track editor"},
        {"bsc", "Scenery"},
        {"blo", "Load"},
        {"bsa", "Save"},
        {"bcl", "New"},
        {"bex", "Exit"},
        {"mss", "Scenery]][Desert][Tropical][Alpine][City][Country][Cancel]"},
        {"men", "New track]][Flat][Lake][Hill][Lake and hill][Islands][Cancel]"},
        {"chl", "The track has changed.]][Save it first][Load without saving]"},
        {"chx", "The track has changed.]][Save it][Leave without saving]"},
        // The track check's results, then the pieces taken off their terrain.
        {"eok", "The track is ready to race.]"},
        {"ens", "There is no start/finish line.]"},
        {"eie", "A piece is entered from a side]it has no road on.]"},
        {"ems", "There is more than one start/finish line.]"},
        {"eed", "The road changes height between two pieces.]"},
        {"eww", "The road runs the wrong way.]"},
        {"efu", "The track has too many pieces.]"},
        {"enp", "The road does not lead back to the start.]"},
        {"est", "The road branches too often.]"},
        {"ejs", "A jump needs two pieces of ramp before it.]"},
        {"ejd", "A branch follows a jump that lands nowhere.]"},
        {"ete", "The terrain does not fit together.]"},
        {"ewa", "Only bridges, causeways and ships]stand on water.]"},
        {"eft", "A piece that cannot climb the slope]was taken off.]"},
        {"eat", "No piece stands on the edge of a slope.]"},
        // The track menu's buttons.
        {"bmt", "Choose track"},
        {"bet", "Edit track"},
        {"bmm", "Main menu"},
    };
    for (const auto& [id, text] : texts) entries.push_back({std::string("e") + id, text_entry(text)});
    for (const auto& [id, text] : editor_name_texts(c)) entries.push_back({"e" + id, text_entry(text)});
    return build_resource_file(entries);
}

bool write_tedit_file(const data_context& context, const fs::path& dir, std::string* error)
{
    const std::vector<uint8_t> file = tedit_file(context, error);
    if (file.empty()) return false;
    return write_file_safely(dir / "tedit.res", file, error);
}
