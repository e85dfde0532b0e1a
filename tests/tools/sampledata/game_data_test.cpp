// SPDX-License-Identifier: GPL-2.0-or-later
// Our own cars, opponents, race texts and version text, read back with the
// game's loaders from the files the generator writes (plain ".res" and packed
// ".pre" alike): what the race set-up, the version check and the race view
// take from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/generated_data.h"
#include "kit/temp_dir.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "simulation/car_data.h"
#include "simulation/car_setup.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/twod_art.h"

namespace {

class GameData : public TempDirTest {
protected:
    // The files of this module, then a fresh program with the race's tables.
    void SetUp() override
    {
        TempDirTest::SetUp();
        const data_context context = kit_data_context();
        std::string error;
        ASSERT_TRUE(kit_write_race_files(dir(), &error)) << error;
        ASSERT_TRUE(write_misc_file(context, dir(), &error)) << error;
        sample_program_fresh();
        init_row_tables();
        init_trackdata();
    }
};

// Full throttle on level road from a standing start: ticks to 16000 and the
// speed after a minute.
struct acceleration {
    int ticks_to_16000 = -1;
    uint16_t top = 0;
};

acceleration accelerate(const car_spec& spec)
{
    car_state car{};
    init_carstate_from_simd(&car, &spec, 1, 0, 0, 0, 0);
    car.front_contact = car.rear_contact = 2;
    car.contact_total = 4;
    acceleration a;
    for (int t = 0; t < 1200; ++t) {
        update_car_speed(CAR_INPUT_ACCELERATE, 0, &car, &spec);
        if (a.ticks_to_16000 < 0 && car.speed >= 16000) a.ticks_to_16000 = t + 1;
    }
    a.top = car.speed;
    return a;
}

int differs_by_percent(int a, int b) { return a > b ? (a - b) * 100 / b : (b - a) * 100 / a; }

TEST_F(GameData, CarsLoadThroughTheirOwnFilesAndHandleDifferently)
{
    std::vector<acceleration> runs;
    for (const sample_car& c : sample_cars()) {
        SCOPED_TRACE(c.id);
        const std::string name = std::string("car") + c.id;
        // A packed car has only its ".pre", so the loader takes that path.
        EXPECT_EQ(exists(name + ".res"), !c.packed);
        EXPECT_EQ(exists(name + ".pre"), c.packed);
        uint8_t* file = file_load_resfile(name.c_str());
        ASSERT_NE(file, nullptr);
        setup_aero_trackdata(file, 0);
        EXPECT_EQ(std::string(gnam_string), c.name);
        EXPECT_EQ(simd_player.gear_count, c.fields.gear_count);
        EXPECT_EQ(simd_player.mass, c.fields.mass);
        EXPECT_EQ(car_spec_torque(&simd_player, 35), c.fields.torque_curve[35]);
        // Two cars side by side on the start line are 72 apart.
        EXPECT_LT(simd_player.collision_box[0], 36);
        runs.push_back(accelerate(simd_player));
        unload_resource(file);
    }
    ASSERT_GE(runs.size(), 3u);
    EXPECT_STREQ(sample_cars()[0].id, SAMPLE_DEFAULT_CAR);
    // A packed car file (none of the sample cars is one: the car menu lists
    // only ".res") loads through the unpacking path to the same car.
    const sample_car last = sample_cars().back();
    std::string error;
    ASSERT_TRUE(write_packed_file_checked(dir() + "/carPACK.pre", car_file(last), sample_pack_passes(0), &error)) << error;
    uint8_t* packed = file_load_resfile("carPACK");
    ASSERT_NE(packed, nullptr);
    setup_aero_trackdata(packed, 0);
    EXPECT_EQ(std::string(gnam_string), last.name);
    EXPECT_EQ(simd_player.gear_count, last.fields.gear_count);
    EXPECT_EQ(simd_player.mass, last.fields.mass);
    EXPECT_EQ(car_spec_torque(&simd_player, 35), last.fields.torque_curve[35]);
    unload_resource(packed);
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_GT(runs[i].ticks_to_16000, 0) << i;
        for (size_t j = i + 1; j < runs.size(); ++j) {
            const int pick_up = differs_by_percent(runs[i].ticks_to_16000, runs[j].ticks_to_16000);
            const int top = differs_by_percent(runs[i].top, runs[j].top);
            EXPECT_TRUE(pick_up >= 10 || top >= 10) << "cars " << i << " and " << j << " pick up " << pick_up
                                                    << "%, top speed " << top << "%";
        }
    }
}

// The instrument geometry of each car's record matches its dashboard
// pictures: knob places in the gearbox gate, the marker on the wheel rim,
// the dials (or the digits) and needle colours; the rev needle reaches the
// car's highest rpm before its last position.
TEST_F(GameData, CarsCarryTheGeometryOfTheirDashboards)
{
    int digital = 0;
    for (const sample_car& c : sample_cars()) {
        SCOPED_TRACE(c.id);
        const dashboard_geometry g = dashboard_layout(c.id);
        uint8_t* file = file_load_resfile((std::string("car") + c.id).c_str());
        ASSERT_NE(file, nullptr);
        setup_aero_trackdata(file, 0);
        const uint8_t* r = simd_player.record;
        auto word = [&](int at) { return static_cast<int16_t>(r[at] | (r[at + 1] << 8)); };
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(simd_player.knob_x[k], g.knob[k][0]);
            EXPECT_EQ(simd_player.knob_y[k], g.knob[k][1]);
        }
        for (int m = 0; m < 31; ++m) {
            EXPECT_EQ(r[234 + 2 * m], g.marker[m][0]);
            EXPECT_EQ(r[235 + 2 * m], g.marker[m][1]);
        }
        const uint16_t colours = static_cast<uint16_t>(word(174));
        EXPECT_EQ(colours & 0xFF, g.speedometer_colour);
        EXPECT_EQ(colours < 256 ? (colours & 0xFF) : (colours >> 8), g.rev_counter_colour);
        if (g.digital_speedometer) {
            ++digital;
            EXPECT_EQ(word(298), 0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(r[302 + 2 * k], g.digits[k][0]);
                EXPECT_EQ(r[303 + 2 * k], g.digits[k][1]);
            }
        } else {
            EXPECT_EQ(word(296), g.speedometer.centre_x);
            EXPECT_EQ(word(298), g.speedometer.centre_y);
            EXPECT_EQ(word(300), g.speedometer_positions);
            const auto ends = dashboard_needle_ends(g.speedometer, g.speedometer_positions);
            EXPECT_EQ(r[302 + 2 * (g.speedometer_positions - 1)], ends.back()[0]);
        }
        EXPECT_EQ(word(510), g.rev_counter.centre_x);
        EXPECT_EQ(word(512), g.rev_counter.centre_y);
        EXPECT_EQ(word(514), g.rev_counter_positions);
        const auto ends = dashboard_needle_ends(g.rev_counter, g.rev_counter_positions);
        EXPECT_EQ(r[516], ends[0][0]);
        EXPECT_EQ(r[517], ends[0][1]);
        EXPECT_LT(simd_player.max_rpm >> 7, g.rev_counter_positions - 1);
        unload_resource(file);
    }
    EXPECT_EQ(digital, 1);
}

TEST_F(GameData, OpponentsLoadWithTheirSpeedTableLastInTheFile)
{
    for (const sample_opponent& o : sample_opponents()) {
        SCOPED_TRACE(o.number);
        const std::string name = "opp" + std::to_string(o.number);
        EXPECT_EQ(exists(name + ".res"), !o.packed);
        EXPECT_EQ(exists(name + ".pre"), o.packed);
        gameconfig.opponent_number = static_cast<uint8_t>(o.number);
        load_opponent_data();
        EXPECT_EQ(std::string(opponent_highscore_name), o.name);
        const std::vector<uint8_t> sped = opponent_sped(o.speed_percent, kit_catalogue());
        EXPECT_EQ(std::memcmp(oppnentSped, sped.data(), OPPONENT_SPEED_ENTRIES), 0);

        // "sped" is the last entry and 256 bytes long, so the route search's
        // reads by element code stay inside the file.
        uint8_t* file = file_load_resfile(name.c_str());
        ASSERT_NE(file, nullptr);
        const uint8_t* s = locate_shape_nofatal(file, "sped");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(resource_entry_length(file, s), static_cast<uint32_t>(SAMPLE_SPED_BYTES));
        EXPECT_EQ(static_cast<uint32_t>(s - file) + SAMPLE_SPED_BYTES, resource_read_u32le(file));
        EXPECT_NE(locate_text_res(file, "des"), nullptr);
        unload_resource(file);
    }
}

TEST_F(GameData, RouteCostsFollowThePieceSizes)
{
    const std::vector<uint8_t> sped = opponent_sped(100, kit_catalogue());
    struct {
        uint8_t code;
        uint8_t cost;
    } cases[] = {
        {4, starting_speed_table[4]},  // below 16 the speed table stands in
        {26, 0},                       // crossroad, 1x1
        {44, 2},                       // large split, 2x2
        {99, 3},                       // loop: special, though 1x2
        {129, 3},                      // barrel roll
        {109, 3},                      // tunnel
        {138, 0},                      // barn: no route
        {182, 0},                      // hill road
    };
    for (const auto& c : cases) EXPECT_EQ(sped[c.code], c.cost) << int(c.code);
    EXPECT_EQ(sped.size(), static_cast<size_t>(SAMPLE_SPED_BYTES));
}

TEST_F(GameData, VersionTextPassesTheDataCheck) { EXPECT_EQ(file_game_version_matches(), 1); }

// Counts of markup characters in a text.
int count_of(const char* text, char c)
{
    int n = 0;
    for (const char* p = text; *p != 0; ++p) n += *p == c;
    return n;
}

TEST_F(GameData, GameResHoldsTheCrackAndTheRaceTexts)
{
    uint8_t* game = file_load_resfile("game");
    ASSERT_NE(game, nullptr);
    const uint8_t* crak = locate_shape_nofatal(game, "crak");
    const uint8_t* cinf = locate_shape_nofatal(game, "cinf");
    ASSERT_NE(crak, nullptr);
    ASSERT_NE(cinf, nullptr);
    const uint32_t lines = resource_entry_length(game, crak) / 8;
    EXPECT_EQ(resource_entry_length(game, crak) % 8, 0u);
    const int16_t steps = static_cast<int16_t>(resource_read_u16le(cinf));
    ASSERT_GT(steps, 0);
    EXPECT_EQ(resource_entry_length(game, cinf), 2u * (1 + steps));
    int previous = 0;
    for (int k = 1; k <= steps; ++k) {
        const int n = static_cast<int16_t>(resource_read_u16le(cinf + 2 * k));
        EXPECT_GE(n, previous) << k;
        EXPECT_LE(n, static_cast<int>(lines)) << k;
        previous = n;
    }
    for (uint32_t i = 0; i < 4 * lines; ++i) {
        const int v = static_cast<int16_t>(resource_read_u16le(crak + 2 * i));
        EXPECT_TRUE(v >= 0 && v <= ((i % 2) == 0 ? 319 : 200)) << "word " << i << " = " << v;
    }

    // Texts drawn over the race view, and the race's dialogs with their
    // choices ("[") and fields ("@").
    struct {
        const char* id;
        int choices;  // -1: a plain line
        int fields;
    } texts[] = {
        {"dm1", -1, 0}, {"dm2", -1, 0}, {"rpl", -1, 0}, {"pre", -1, 0}, {"www", -1, 0}, {"opp", -1, 0},
        {"pen", -1, 0}, {"men", 8, 0},  {"rbf", 2, 0},  {"cop", 0, 1},  {"con", 2, 0},  {"mdo", 5, 0},
        {"wai", 0, 0},
    };
    for (const auto& t : texts) {
        const char* text = locate_text_res(game, t.id);
        ASSERT_NE(text, nullptr) << t.id;
        EXPECT_GT(std::strlen(text), 0u) << t.id;
        if (t.choices < 0) {
            EXPECT_EQ(count_of(text, ']'), 0) << t.id;
            continue;
        }
        EXPECT_EQ(count_of(text, '['), t.choices) << t.id;
        EXPECT_EQ(count_of(text, '@'), t.fields) << t.id;
        // Every line ends with "]", or it would not be drawn.
        EXPECT_EQ(text[std::strlen(text) - 1], ']') << t.id;
    }
    unload_resource(game);
}

// The dialog and menu texts of "main", with the choices and fields the
// dialogs that show them expect.
TEST_F(GameData, MainResHoldsTheDialogTexts)
{
    const std::vector<uint8_t> image = main_file();
    uint8_t* file = mmgr_alloc_resbytes("main", static_cast<int32_t>(image.size()));
    std::copy(image.begin(), image.end(), file);
    ASSERT_EQ(resource_file_is_valid(file, static_cast<uint32_t>(image.size())), 1);
    struct {
        const char* id;
        int choices;
        int fields;
    } texts[] = {
        {"dos", 2, 0}, {"mrl", 10, 0}, {"mdo", 5, 0}, {"men", 8, 0},
        {"fex", 2, 0}, {"dea", 2, 0}, {"rbf", 2, 0}, {"con", 2, 0},  {"loa", 0, 10}, {"sav", 0, 3},
        {"inh", 0, 1}, {"cop", 0, 1}, {"joy", 0, 7}, {"wai", 0, 0},  {"ser", 0, 0},  {"ihd", 0, 0},
        // The hot keys' and the options menu's messages.
        {"key", 0, 0}, {"mou", 0, 0}, {"mon", 0, 0}, {"mof", 0, 0}, {"son", 0, 0}, {"sof", 0, 0},
        {"pau", 0, 0}, {"mer", 0, 0}, {"mrs", 0, 0}, {"jox", 0, 0},
    };
    for (const auto& t : texts) {
        const char* text = locate_text_res(file, t.id);
        ASSERT_NE(text, nullptr) << t.id;
        EXPECT_EQ(count_of(text, '['), t.choices) << t.id;
        EXPECT_EQ(count_of(text, '@'), t.fields) << t.id;
        EXPECT_EQ(text[std::strlen(text) - 1], ']') << t.id;
        EXPECT_LE(std::strlen(text), 127u * 4) << t.id;
    }
    // The file dialogs draw their titles as plain text, not as dialog markup:
    // a mark in them would show as its glyph.
    for (const char* id : {"rep", "trk"}) {
        const char* title = locate_text_res(file, id);
        ASSERT_NE(title, nullptr) << id;
        EXPECT_GT(std::strlen(title), 0u) << id;
        EXPECT_EQ(std::strpbrk(title, "][}@"), nullptr) << id << ": " << title;
    }
    // The best-time table's title and headings are drawn as they are, so
    // they carry no markup.
    for (const char* id : {"hs0", "hs1", "hs2", "hs3", "hs4", "hs5"}) {
        const char* text = locate_text_res(file, id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_GT(std::strlen(text), 0u) << id;
        EXPECT_EQ(std::strpbrk(text, "][}@"), nullptr) << id;
    }
    // The requests for missing files (a message that any key answers by
    // looking again and Esc by leaving) name what is missing, the group's
    // files, and the two answers.
    for (const auto& [id, missing] : {std::pair<const char*, const char*>{"id2", "title pictures"},
                                      {"id3", "track editor"}, {"id4", "opponent"}}) {
        const char* text = locate_text_res(file, id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(count_of(text, '['), 0) << id;
        EXPECT_NE(std::strstr(text, missing), nullptr) << id << ": " << text;
        EXPECT_NE(std::strstr(text, "Any key"), nullptr) << id << ": " << text;
        EXPECT_NE(std::strstr(text, "Esc"), nullptr) << id << ": " << text;
    }
    // The options menu's own two menus are in "misc".
    const std::vector<uint8_t> misc = misc_file();
    uint8_t* misc_chunk = mmgr_alloc_resbytes("misc", static_cast<int32_t>(misc.size()));
    std::copy(misc.begin(), misc.end(), misc_chunk);
    for (const auto& [id, choices] : {std::pair<const char*, int>{"mop", 7}, {"mid", 3}}) {
        const char* text = locate_text_res(misc_chunk, id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(count_of(text, '['), choices) << id;
        EXPECT_EQ(text[std::strlen(text) - 1], ']') << id;
    }
    // Only the size of the sound driver file counts; it has some.
    EXPECT_GT(driver_file().size(), 16u);
}

TEST_F(GameData, PackedFilesThatWouldNotUnpackAreNotWritten)
{
    // Data whose packing the loader cannot take back in place (an empty
    // file has no size to unpack) is refused, and nothing is left behind.
    std::string error;
    EXPECT_FALSE(write_packed_file_checked(dir() + "/empty.pre", {}, sample_pack_passes(0), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(exists("empty.pre"));
    EXPECT_FALSE(exists("empty.pre.tmp"));
    // Every pass order the generator uses gives back what went in.
    const std::vector<uint8_t> data = misc_file();
    for (int n = 0; n < 3; ++n) {
        const std::string name = "misc" + std::to_string(n) + ".pre";
        ASSERT_TRUE(write_packed_file_checked(dir() + "/" + name, data, sample_pack_passes(n), &error)) << error;
        sample_program_fresh();
        const uint8_t* chunk = file_decomp_nofatal(name.c_str());
        ASSERT_NE(chunk, nullptr) << name;
        EXPECT_EQ(std::memcmp(chunk, data.data(), data.size()), 0) << name;
    }
}

}  // namespace
