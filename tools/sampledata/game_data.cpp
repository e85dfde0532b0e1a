// SPDX-License-Identifier: GPL-2.0-or-later
// Our own cars, opponents, race texts and version text, and the writers of
// their files; packed files are loaded back with the game's loader before
// they are kept.
#include "tools/sampledata/game_data.h"

#include <array>
#include <cstring>
#include <system_error>

#include "platform/dos_runtime.h"
#include "platform/platform_reset.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/packed_file.h"
#include "runtime/runtime_reset.h"
#include "simulation/car_data.h"
#include "shell/credits_page.h"
#include "simulation/simulation_reset.h"
#include "tools/replaydump/zembrit.h"
#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/results_texts.h"
#include "tools/sampledata/twod_art.h"

namespace fs = std::filesystem;

const char* const SAMPLE_GAME_VERSION_TEXT = "Version 1.1 (Feb 12 1991)";

// Speed class: 0 straights, 1/2 dirt/ice straights, 3 sharp corners, 6 large
// corners, 9 chicane, 11 ramps, 12 banked, 13 loop, 14 tubes, 15 slalom.
const uint8_t starting_speed_table[16] = {150, 110, 80, 40, 33, 27, 80, 65, 50, 70, 90, 110, 120, 120, 80, 50};

namespace {

// A torque table by 128-rpm steps from a few (index, value) corners, straight
// lines between them and the last value beyond.
std::vector<uint8_t> torque_curve(std::initializer_list<std::pair<int, int>> corners)
{
    std::vector<uint8_t> t(CAR_TORQUE_ENTRIES, 0);
    const std::vector<std::pair<int, int>> c(corners);
    for (int i = 0; i < CAR_TORQUE_ENTRIES; ++i) {
        int v = c.back().second;
        for (size_t k = 0; k + 1 < c.size(); ++k) {
            if (i < c[k].first) {
                v = c[k].second;
                break;
            }
            if (i < c[k + 1].first) {
                const int span = c[k + 1].first - c[k].first;
                v = c[k].second + (c[k + 1].second - c[k].second) * (i - c[k].first) / span;
                break;
            }
        }
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return t;
}

// The collision box, height and wheel base points from the car's body, the
// one description its shape bank is built from too; the bounding radius as
// given.
void set_body(car_kit::car_fields& f, const car_body& body, int radius)
{
    f.collision_box[0] = body.half_width;
    f.collision_box[1] = body.height;
    f.collision_box[2] = body.half_length;
    f.collision_box[3] = static_cast<int16_t>(radius);
    f.car_height = body.height;
    // Around the car: front left, front right, rear right, rear left; in 1/64.
    const int x = body.wheel_x;
    const int points[4][2] = {{-x, body.front_z}, {x, body.front_z}, {x, body.rear_z}, {-x, body.rear_z}};
    for (int w = 0; w < 4; ++w) {
        f.wheel_points[w][0] = static_cast<int16_t>(64 * points[w][0]);
        f.wheel_points[w][1] = 0;
        f.wheel_points[w][2] = static_cast<int16_t>(64 * points[w][1]);
    }
}

// Surface grips by wheel surface code: air, tarmac, dirt, ice, grass, water.
void set_grips(car_kit::car_fields& f, int base, int tarmac, int dirt, int ice, int grass, int water)
{
    f.base_grip = static_cast<int16_t>(base);
    const int g[10] = {0, tarmac, dirt, ice, grass, water, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) f.surface_grip[i] = static_cast<int16_t>(g[i]);
}

// The gear lever's H in the gearbox picture: neutral lane at y 20, odd gears
// forward, even back.
void set_knobs(car_kit::car_fields& f)
{
    const dashboard_geometry g = dashboard_layout(SAMPLE_DEFAULT_CAR);
    for (size_t k = 0; k < g.knob.size(); ++k) {
        f.knob_x[k] = static_cast<uint16_t>(g.knob[k][0]);
        f.knob_y[k] = static_cast<uint16_t>(g.knob[k][1]);
    }
}

std::array<uint8_t, 2> byte_pair(const std::array<int, 2>& p)
{
    return {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1])};
}

// The instruments of the car's dashboard pictures (stda<id>).
car_kit::car_fields with_dashboard(car_kit::car_fields f, const char* id)
{
    const dashboard_geometry g = dashboard_layout(id);
    f.needle_colours = g.rev_counter_colour == g.speedometer_colour
                           ? g.speedometer_colour
                           : static_cast<uint16_t>(g.speedometer_colour | (g.rev_counter_colour << 8));
    for (const auto& m : g.marker) f.steering_marker.push_back(byte_pair(m));
    if (g.digital_speedometer) {
        f.speedometer_y = 0;
        for (const auto& d : g.digits) f.speedometer_points.push_back(byte_pair(d));
    } else {
        f.speedometer_x = static_cast<int16_t>(g.speedometer.centre_x);
        f.speedometer_y = static_cast<int16_t>(g.speedometer.centre_y);
        f.speedometer_positions = static_cast<int16_t>(g.speedometer_positions);
        for (const auto& e : dashboard_needle_ends(g.speedometer, g.speedometer_positions))
            f.speedometer_points.push_back(byte_pair(e));
    }
    f.rev_counter_x = static_cast<int16_t>(g.rev_counter.centre_x);
    f.rev_counter_y = static_cast<int16_t>(g.rev_counter.centre_y);
    f.rev_counter_positions = static_cast<int16_t>(g.rev_counter_positions);
    for (const auto& e : dashboard_needle_ends(g.rev_counter, g.rev_counter_positions))
        f.rev_counter_points.push_back(byte_pair(e));
    return f;
}

car_kit::car_fields country_car()
{
    car_kit::car_fields f;
    f.gear_count = 5;
    f.mass = 130;
    f.drag = 400;
    f.idle_rpm = 900;
    f.downshift_rpm = 3000;
    f.upshift_rpm = 6200;
    f.max_rpm = 7000;
    const uint16_t ratios[7] = {0, 44800, 30000, 22000, 16500, 12400, 0};
    std::memcpy(f.gear_ratio, ratios, sizeof ratios);
    set_knobs(f);
    f.aero_coefficient = 160;
    f.low_speed_torque = 140;
    f.torque_curve = torque_curve({{0, 100}, {35, 180}, {54, 120}, {55, 60}});
    set_grips(f, 1000, 160, 120, 60, 90, 40);
    set_body(f, sample_car_bodies[0], 100);
    return f;
}

// Light and quick to rev, six gears, less grip.
car_kit::car_fields sprint_car()
{
    car_kit::car_fields f;
    f.gear_count = 6;
    f.mass = 110;
    f.drag = 380;
    f.idle_rpm = 1000;
    f.downshift_rpm = 3500;
    f.upshift_rpm = 7200;
    f.max_rpm = 8000;
    const uint16_t ratios[7] = {0, 40000, 29000, 22500, 17500, 14000, 11200};
    std::memcpy(f.gear_ratio, ratios, sizeof ratios);
    set_knobs(f);
    f.aero_coefficient = 150;
    f.low_speed_torque = 150;
    f.torque_curve = torque_curve({{0, 90}, {45, 200}, {60, 160}, {61, 80}});
    set_grips(f, 900, 150, 100, 50, 70, 30);
    set_body(f, sample_car_bodies[1], 95);
    return f;
}

// Heavy, four long gears, much grip; slow to pick up speed.
car_kit::car_fields hauler_car()
{
    car_kit::car_fields f;
    f.gear_count = 4;
    f.mass = 160;
    f.drag = 520;
    f.idle_rpm = 700;
    f.downshift_rpm = 2200;
    f.upshift_rpm = 4600;
    f.max_rpm = 5200;
    const uint16_t ratios[7] = {0, 46000, 30000, 19500, 12500, 0, 0};
    std::memcpy(f.gear_ratio, ratios, sizeof ratios);
    set_knobs(f);
    f.aero_coefficient = 140;
    f.low_speed_torque = 200;
    f.torque_curve = torque_curve({{0, 180}, {25, 255}, {38, 220}, {39, 120}});
    set_grips(f, 1150, 175, 150, 80, 120, 50);
    set_body(f, sample_car_bodies[2], 112);
    return f;
}

bool is_special_piece(uint8_t physics_id)
{
    // Loop, tunnel, pipes, corkscrews, slalom and the barrel roll.
    return physics_id >= 27 && physics_id <= 35;
}

void put_i16(std::vector<uint8_t>& b, int value)
{
    b.push_back(static_cast<uint8_t>(value & 0xFF));
    b.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

std::vector<uint8_t> crack_lines()
{
    // A star of cracks from a stone hit left of the middle, in the order they
    // appear; y on the 0..200 scale of the view's height.
    static const int16_t lines[][4] = {
        {150, 80, 118, 58},  {150, 80, 186, 66},  {150, 80, 132, 112}, {150, 80, 172, 104},
        {118, 58, 92, 50},   {186, 66, 222, 48},  {132, 112, 120, 146}, {172, 104, 198, 132},
        {92, 50, 64, 62},    {222, 48, 250, 56},  {120, 146, 96, 170},  {198, 132, 214, 168},
    };
    std::vector<uint8_t> b;
    for (const auto& l : lines)
        for (int16_t v : l) put_i16(b, v);
    return b;
}

std::vector<uint8_t> crack_steps()
{
    // Six steps of two more lines each, all twelve at the end.
    static const int16_t steps[] = {6, 2, 4, 6, 8, 10, 12};
    std::vector<uint8_t> b;
    for (int16_t v : steps) put_i16(b, v);
    return b;
}

bool write_resource_file(const fs::path& path, const std::vector<uint8_t>& image, bool packed, int* packed_count,
                         std::string* error)
{
    fs::path pre = path;
    pre.replace_extension(".pre");
    std::error_code ec;
    if (!packed) {
        // A packed file of the same name left by an earlier data set goes.
        fs::remove(pre, ec);
        return write_file_safely(path, image, error);
    }
    // A ".res" of the same name would win over the packed file.
    fs::remove(path, ec);
    return write_packed_file_checked(pre, image, sample_pack_passes((*packed_count)++), error);
}

}  // namespace

std::vector<sample_car> sample_cars()
{
    return {
        {SAMPLE_DEFAULT_CAR, "Vrombo Country", with_dashboard(country_car(), SAMPLE_DEFAULT_CAR), false,
         "Vrombo Country]]The farm's estate]car: roomy, steady]and forgiving.]]Five gears and grip]on any road.]"},
        {"ZORA", "Zorath Sprint", with_dashboard(sprint_car(), "ZORA"), false,
         "Zorath Sprint]]Light, low and loud.]Six close gears and]an engine that likes]to rev.]]Quick, if you can]keep it on the road.]"},
        {"BULK", "Bulkan Hauler", with_dashboard(hauler_car(), "BULK"), false,
         "Bulkan Hauler]]Heavy and slow to]start, but nothing]moves it off its]line.]"},
    };
}

std::vector<sample_opponent> sample_opponents()
{
    return {
        {1, "Bea", "Bea]]Drives a steady race and never]takes risks.]]A good first opponent.]", 100, false},
        {2, "Ulf", "Ulf]]Slow in the corners, slower on]the straights.]]He enjoys the view.]", 85, false},
        {3, "Mira", "Mira]]Brakes late and hopes for the best.]]Sometimes it works.]", 105, false},
        {4, "Tavo", "Tavo]]Learned to drive on a farm track]and misses the gravel.]", 90, true},
        {5, "Ines", "Ines]]Knows every line of every track]and never leaves it.]", 110, true},
        {6, "Rook", "Rook]]Quick, and he knows it.]]Beat him if you can.]", 115, true},
    };
}

std::vector<uint8_t> opponent_sped(int speed_percent, const compiled_catalogue& c)
{
    std::vector<uint8_t> sped(SAMPLE_SPED_BYTES, 0);
    for (int s = 0; s < 16; ++s) {
        const int v = starting_speed_table[s] * speed_percent / 100;
        sped[static_cast<size_t>(s)] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    for (int code = 16; code < SAMPLE_SPED_BYTES && code < CATALOGUE_ROWS; ++code) {
        const compiled_row& row = c.rows[static_cast<size_t>(code)];
        uint8_t cost = 0;
        if (row.list < 0)
            cost = 0;
        else if (is_special_piece(row.physics_id))
            cost = 3;
        else if (row.size_flags == (TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS))
            cost = 2;
        else if (row.size_flags != 0)
            cost = 1;
        sped[static_cast<size_t>(code)] = cost;
    }
    return sped;
}

std::vector<uint8_t> opponent_file(const sample_opponent& o, const compiled_catalogue& c)
{
    car_kit::opponent_fields f;
    f.name = o.name;
    f.description = o.description;
    f.sped = opponent_sped(o.speed_percent, c);
    f.extra = opponent_comment_entries(o.number);
    return car_kit::opponent_resource(f);
}

std::vector<uint8_t> car_file(const sample_car& c) { return car_kit::car_resource(c.fields, c.name, c.description); }

std::vector<uint8_t> misc_file()
{
    std::vector<resource_entry_spec> entries = {
        {"gver", text_entry(SAMPLE_GAME_VERSION_TEXT)},
        // The options menu and its driving-device menu, one choice a line.
        {"emop", text_entry("Options]][Driving device][Music on or off][Sound effects on or off][Load a replay]"
                            "[Graphic levels][Leave the game][Back]")},
        {"emid", text_entry("Drive with]][Keyboard][Joystick][Mouse]")},
        // The opponent menu's buttons (54 pixels wide) and its text without
        // an opponent; the car menu's buttons (86 pixels wide).
        {"ebla", text_entry("Prev.")},
        {"ebnx", text_entry("Next")},
        {"ebcl", text_entry("None")},
        {"ebca", text_entry("Car")},
        {"ebdo", text_entry("Done")},
        {"erac", text_entry("No opponent]]Race alone against the clock, or]choose \"Ghost\" to race against a]replay of your own.]")},
        {"ebau", text_entry("Automatic")},
        {"ebma", text_entry("Manual")},
        {"ebco", text_entry("Colour")},
    };
    for (resource_entry_spec& e : results_misc_entries()) entries.push_back(std::move(e));
    return build_resource_file(entries);
}

std::vector<uint8_t> main_file()
{
    // "]" ends a line, "}" ends one with a 4-pixel step, "[" starts a choice,
    // "@" marks a field.
    const std::pair<const char*, const char*> texts[] = {
        {"edos", "Leave the game?]][No][Yes]"},
        // The first nine choices start with a space: the current settings get
        // a "*" there.
        {"emrl", "Graphic levels]][ Detail 0 (most)][ Detail 1][ Detail 2][ Detail 3][ Detail 4 (least)]}"
                 "[ Redraw the whole screen][ Redraw changed areas]}[ 10 ticks a second][ 20 ticks a second]}[Done]"},
        {"emdo", "View options]][Dashboard][Replay bar][Next camera][Graphic levels][Follow opponent]"},
        {"emen", "Race menu]][Continue][End the race][Restart][Drive on from here][Load a replay]"
                 "[Save the replay][View options][Back to the main menu]"},
        {"efex", "The file exists.]][Keep it][Overwrite]"},
        {"edea", "The data disk is missing.]][Retry][Leave]"},
        {"erbf", "The replay is full.]][Drive on][End the race]"},
        {"econ", "Drive on from here and drop the rest?]][Drive on][Cancel]"},
        {"eloa", "@]Enter: load  Esc: back  Up: directory]}@]@]@]@]@]@]@]@]@]]"},
        {"esav", "@]Enter: save  Esc: back  Tab: directory]}Directory:]@]Name:]@]"},
        {"einh", "Type your name for the best times:]@]"},
        {"ecop", "The opponent is still racing]@]"},
        // The seven markers lay out the 3 x 3 grid: a row of four (the three
        // columns and the right edge), then the second and third rows and the
        // bottom edge, three lines apart.
        {"ejoy", "Move the stick all round and back to]the middle, then press a button.]Any key: no joystick.]]"
                 "       @        @        @        @]]]@]]]@]]]@]"},
        {"ewai", "Please wait]"},
        // The file list's scroll rows, shown whenever the list is longer
        // than its seven rows (a click there scrolls).
        {"elsu", "- scroll up -"},
        {"elsd", "- scroll down -"},
        {"eder", "Disk error]"},
        // The requests for missing files: any key looks again, Esc leaves.
        {"eid2", "The title pictures are missing.]Any key: look again, Esc: quit]"},
        {"eid3", "The track editor files are missing.]Any key: look again, Esc: quit]"},
        {"eid4", "The opponent files are missing.]Any key: look again, Esc: quit]"},
        {"ekey", "Driving with the keyboard]"},
        {"emou", "Driving with the mouse]"},
        {"emon", "Music on]"},
        {"emof", "Music off]"},
        {"eson", "Effects on]"},
        {"esof", "Effects off]"},
        {"epau", "Paused]"},
        {"emer", "Not enough memory]"},
        {"emrs", "The new rate counts from the next race.]"},
        {"ejox", "The stick was not moved all round:]the joystick stays off.]"},
        {"eser", "The file could not be saved]"},
        {"eihd", "Insert the high score disk]"},
        // A best-time file that is no table: kept under a new name (shown
        // after "hg1"), then "hg2" when a fresh table was written, else
        // "hg3"; "hgk" when it cannot be put aside; "hgw" when a track's
        // fresh table cannot be written.
        {"ehg1", "The best times of this track]could not be read. The file is kept]as "},
        {"ehg2", "and a new table is started.]"},
        {"ehg3", "but a new table cannot be saved:]this track keeps no best times.]"},
        {"ehgk", "The best times of this track]could not be read, and the file]cannot be put aside: this track]keeps no best times.]"},
        {"ehgw", "The best times of this track]cannot be saved: a new table]could not be written.]"},
        // The file dialogs' titles, drawn as plain text (no markup).
        {"erep", "Replay"},
        {"etrk", "Track"},
        {"ebtr", "This file is no track that can be loaded.]"},
        // The best-time table's title (track menu, results) and columns;
        // drawn as they are, without markup.
        {"ehs0", "Best time"},
        {"ehs1", "Best times on"},
        {"ehs2", "Driver"},
        {"ehs3", "Car"},
        {"ehs4", "Time"},
        {"ehs5", "Rival"},
    };
    std::vector<resource_entry_spec> entries;
    for (const auto& [id, text] : texts) entries.push_back({id, text_entry(text)});
    return build_resource_file(entries);
}

std::vector<uint8_t> driver_file()
{
    const std::string note = "Sample sound driver file of the Moltavex sample data; only its size is used.\n";
    return std::vector<uint8_t>(note.begin(), note.end());
}

std::vector<resource_entry_spec> race_resource_entries()
{
    return {
        {"crak", crack_lines()},
        {"cinf", crack_steps()},
        // Lines drawn over the race view.
        {"edm1", text_entry("Demonstration")},
        {"edm2", text_entry("Press any key to play")},
        {"erpl", text_entry("Replay")},
        {"epre", text_entry("Press the accelerator to start")},
        {"ewww", text_entry("Wrong way")},
        {"eopp", text_entry("Opponent")},
        {"epen", text_entry("Penalty ")},
        // Dialogs of the race: "]" ends a line, "[" starts a choice, "@" is a field.
        {"emen", text_entry("Race menu]][Continue][End the race][Restart][Drive on from here][Load a replay]"
                            "[Save the replay][View options][Back to the main menu]")},
        {"erbf", text_entry("The replay is full.]][Drive on][End the race]")},
        {"ecop", text_entry("The opponent is still racing]@]")},
        {"econ", text_entry("Drive on from here and drop the rest?]][Drive on][Cancel]")},
        {"emdo", text_entry("View options]][Dashboard][Replay bar][Next camera][Graphic levels][Follow opponent]")},
        {"ewai", text_entry("Please wait]")},
    };
}

void sample_program_fresh()
{
    platform_reset();
    runtime_reset();
    simulation_reset();
    sdl3_batch_mode = 1;
    zembrit_install_hooks();
    mmgr_init_conventional_arena();
}

std::vector<pack_method> sample_pack_passes(int n)
{
    switch (n % 3) {
    case 0: return {pack_method::run_length, pack_method::prefix_code};
    case 1: return {pack_method::prefix_code_delta};
    default: return {pack_method::run_length_sequences};
    }
}

bool write_packed_file_checked(const fs::path& path, const std::vector<uint8_t>& data,
                               const std::vector<pack_method>& passes, std::string* error)
{
    const std::vector<uint8_t> packed = pack_file(data, passes, passes.size() > 1);
    if (packed.empty()) {
        *error = "cannot pack " + path.string();
        return false;
    }
    const fs::path temporary = path.string() + ".tmp";
    if (!write_file_safely(temporary, packed, error)) return false;

    // Loaded back as the game loads it; the chunk holds whole paragraphs.
    sample_program_fresh();
    const std::string loaded_path = temporary.string();
    const uint8_t* chunk = file_decomp_nofatal(loaded_path.c_str());
    const bool same = chunk != nullptr && packed_read_u24(packed.data() + 1) == data.size() &&
                      std::memcmp(chunk, data.data(), data.size()) == 0;
    std::error_code ec;
    if (!same) {
        fs::remove(temporary, ec);
        *error = "the game's loader does not unpack " + path.string() + " to its data";
        return false;
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        *error = "cannot replace " + path.string();
        return false;
    }
    return true;
}

bool write_misc_file(const data_context&, const fs::path& dir, std::string* error)
{
    return write_file_safely(dir / "misc.res", misc_file(), error);
}

bool write_main_file(const data_context&, const fs::path& dir, std::string* error)
{
    return write_file_safely(dir / "main.res", main_file(), error);
}

std::vector<uint8_t> cred_file()
{
    // The headings, then the entries in the page's order: two under the
    // title, five under "des", three under "mus", one under "pro", two under
    // "opr" and four under "art".
    static const char* const headings[CREDITS_HEADINGS] = {"CREDITS", "Programming", "Music and sound",
                                                           "Sample data", "Tracks and cars", "Pictures"};
    static const char* const entries[CREDITS_ENTRIES] = {
        "Moltavex, a port of a 1990 racer",
        "by the Moltavex authors",
        "the Moltavex authors",
        "C++20 on SDL3",
        "an emulated DOS PC",
        "velto-opl2 FM synthesis",
        "free software: GPL v2+",
        "the Moltavex authors",
        "songs and voices made",
        "for the sample data",
        "the Moltavex authors",
        "the Moltavex authors",
        "by tools/sampledata",
        "the Moltavex authors",
        "drawn in code",
        "on our own palette",
        "with our own fonts",
    };
    std::vector<resource_entry_spec> out;
    for (int i = 0; i < CREDITS_HEADINGS; ++i)
        out.push_back({std::string("e") + credits_heading_ids[i], text_entry(headings[i])});
    for (int i = 0; i < CREDITS_ENTRIES; ++i) out.push_back({credits_entry_keys[i], text_entry(entries[i])});
    return build_resource_file(out);
}

bool write_cred_file(const data_context&, const fs::path& dir, std::string* error)
{
    return write_file_safely(dir / "cred.res", cred_file(), error);
}

bool write_driver_file(const data_context&, const fs::path& dir, std::string* error)
{
    return write_file_safely(dir / "pc15.drv", driver_file(), error);
}

bool write_car_files(const data_context&, const fs::path& dir, std::string* error)
{
    int packed = 0;
    for (const sample_car& c : sample_cars()) {
        const fs::path path = dir / (std::string("car") + c.id + ".res");
        if (!write_resource_file(path, car_file(c), c.packed, &packed, error)) return false;
    }
    return true;
}

bool write_opponent_files(const data_context& context, const fs::path& dir, std::string* error)
{
    int packed = 1;
    for (const sample_opponent& o : sample_opponents()) {
        const fs::path path = dir / ("opp" + std::to_string(o.number) + ".res");
        if (!write_resource_file(path, opponent_file(o, context.catalogue), o.packed, &packed, error)) return false;
    }
    return true;
}
