// SPDX-License-Identifier: GPL-2.0-or-later
// Car set-up from files made by the test kit: a car's "simd" and name, damaged
// car data, the opponent file and its missing entries, and the legacy route
// word with and without a file straddling offset 0xFFFE.
#include "simulation/car_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "tools/datakit/car_data_builder.h"
#include "tools/datakit/resource_builder.h"
#include "kit/temp_dir.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"

namespace {

class CarSetupTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fresh_case();
    }
    // The program's state from start, then this fixture's (in the same
    // temporary directory); table cases call it again for each row.
    virtual void fresh_case()
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        mmgr_init_conventional_arena();
        init_trackdata();
        std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
        for (int i = 0; i < ROUTE_PIECES_MAX; ++i) {
            trakdata_set_i16(track_primary_route_links, i, -1);
            trakdata_set_i16(track_alternate_route_links, i, -1);
        }
        gameconfig = game_config{};
    }
    void load_car(const std::vector<uint8_t>& file, int which)
    {
        write_file("carTEST.res", file);
        uint8_t* res = file_load_resfile("carTEST");
        setup_aero_trackdata(res, which);
        mmgr_release(res);
    }
    void write_opponent(const car_kit::opponent_fields& opp) { write_file("opp3.res", car_kit::opponent_resource(opp)); }
};

TEST_F(CarSetupTest, CarDataDecodesWithItsAirTableAndName)
{
    car_kit::car_fields f;
    f.aero_coefficient = 100;
    f.mass = 1234;
    load_car(car_kit::car_resource(f, "Quasar"), 0);
    EXPECT_EQ(simd_player.mass, 1234);
    EXPECT_EQ(simd_player.aero_table, player_aero_resistance_table);
    EXPECT_EQ(car_spec_aero(&simd_player, 63), 775);
    EXPECT_STREQ(gnam_string, "Quasar");

    load_car(car_kit::car_resource(f, "Nova"), 1);
    EXPECT_EQ(simd_opponent.aero_table, opponent_aero_resistance_table);
    EXPECT_EQ(le_read_u16(opponent_aero_resistance_table + 2 * 63), 775);
    EXPECT_STREQ(gsna_string, "Nova");
    EXPECT_STREQ(gnam_string, "Quasar");
}

TEST_F(CarSetupTest, LongCarNameIsCutToItsBuffer)
{
    const std::string name(40, 'n');
    std::vector<uint8_t> unterminated(name.begin(), name.end());
    load_car(build_resource_file({{"simd", car_kit::encode_simd({})}, {"gnam", unterminated}}), 0);
    EXPECT_EQ(std::string(gnam_string), name.substr(0, CAR_NAME_SIZE - 1));
}

TEST_F(CarSetupTest, DamagedCarDataIsRefused)
{
    std::vector<uint8_t> short_simd = car_kit::encode_simd({});
    short_simd.pop_back();
    car_kit::car_fields seven;
    seven.gear_count = 7;
    const std::vector<uint8_t> files[] = {
        build_resource_file({{"simd", short_simd}, {"gnam", text_entry("x")}}),
        car_kit::car_resource(seven, "x"),
    };
    for (const std::vector<uint8_t>& file : files)
        EXPECT_EXIT(load_car(file, 0), ::testing::ExitedWithCode(1), "Invalid car data \\(simd\\)");
    EXPECT_EXIT(load_car(build_resource_file({{"gnam", text_entry("x")}}), 0), ::testing::ExitedWithCode(1),
                "locateshape - simd SHAPE NOT FOUND");
}

TEST_F(CarSetupTest, OpponentFileGivesNameSpeedsAndRoute)
{
    gameconfig.opponent_number = 3;
    car_kit::opponent_fields opp;
    opp.name = "Skidmark";
    for (int i = 0; i < 16; ++i) opp.sped[i] = static_cast<uint8_t>(100 + i);
    write_opponent(opp);
    // A two-piece lap 0 -> 1 -> 0.
    trakdata_set_i16(track_primary_route_links, 0, 1);
    trakdata_set_i16(track_primary_route_links, 1, 0);
    load_opponent_data();
    EXPECT_STREQ(opponent_highscore_name, "Skidmark");
    EXPECT_STREQ(opponent_resource_name, "opp3");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(oppnentSped[i], 100 + i);
    const int16_t expected[] = {0, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trakdata_get_i16(opponent_route_track_indices, i), expected[i]) << i;
}

TEST_F(CarSetupTest, ShortSpeedTableReadsTheZeroTail)
{
    gameconfig.opponent_number = 3;
    car_kit::opponent_fields opp;
    opp.sped = {7, 8};
    write_opponent(opp);
    load_opponent_data();
    EXPECT_EQ(oppnentSped[0], 7);
    EXPECT_EQ(oppnentSped[1], 8);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(oppnentSped[i], 0) << i;
}

TEST_F(CarSetupTest, MissingOpponentEntriesAreFatal)
{
    struct missing_case {
        bool name, path, sped;
        const char* message;
    };
    const missing_case cases[] = {
        {false, true, true, "locateshape - enam SHAPE NOT FOUND"},
        {true, false, true, "locateshape - path SHAPE NOT FOUND"},
        {true, true, false, "locateshape - sped SHAPE NOT FOUND"},
    };
    gameconfig.opponent_number = 3;
    for (const missing_case& c : cases) {
        car_kit::opponent_fields opp;
        opp.has_name = c.name;
        opp.has_path = c.path;
        opp.has_sped = c.sped;
        write_opponent(opp);
        EXPECT_EXIT(load_opponent_data(), ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(CarSetupTest, OpponentNumberThatCannotNameAFileIsRefusedBeforeAnyPath)
{
    // 255 would make the name "opp/".
    for (uint8_t n : {uint8_t{0}, uint8_t{10}, uint8_t{255}}) {
        gameconfig.opponent_number = n;
        EXPECT_EXIT(load_opponent_data(), ::testing::ExitedWithCode(1), "Invalid opponent number");
    }
}

// Files laid end to end from offset 50064; the word lies where offset 0xFFFE
// falls. Shape files: "stAAAA.3sh" and "stBBBB.3sh" of 4000 bytes (250
// paragraphs each).
class RouteWordTest : public CarSetupTest {
protected:
    void fresh_case() override
    {
        CarSetupTest::fresh_case();
        std::memcpy(gameconfig.player_car_id, "AAAA", 4);
        std::memcpy(gameconfig.opponent_car_id, "BBBB", 4);
        write_file("stAAAA.3sh", std::vector<uint8_t>(4000, 0));
        write_file("stBBBB.3sh", std::vector<uint8_t>(4000, 0));
        legacy_execution_residue[12] = 0;
    }
    // A file of `size` zero bytes with the word `marker` at `at`.
    void file_with_word(const char* name, size_t size, size_t at, uint16_t marker)
    {
        std::vector<uint8_t> bytes(size, 0);
        if (at + 1 < size) le_write_u16(&bytes[at], marker);
        write_file(name, bytes);
    }
};

TEST_F(RouteWordTest, NoFileStraddlingGivesTheDefault)
{
    setup_legacy_penalty_route_word();
    EXPECT_EQ(legacy_execution_residue[12], 0x7FFF);
}

TEST_F(RouteWordTest, WordComesFromTheStraddlingFile)
{
    struct word_case {
        const char* what;
        const char* opponent_id;
        const char* file;
        size_t at;
    };
    // 50064 + 4000 + 4000 = 58064: the word is 7470 bytes into the first
    // file; the same car twice takes one paragraph more (7454); no opponent
    // car leaves 54064, so an 8000-byte engine file ends below 0xFFFF and the
    // word is 3470 bytes into "geeng.sfx".
    const word_case cases[] = {
        {"different cars", "BBBB", "pceng1.vce", 7470},
        {"the same car twice", "AAAA", "pceng1.vce", 7454},
        {"no opponent car", "\xff\xff\xff\xff", "geeng.sfx", 3470},
    };
    for (const word_case& c : cases) {
        fresh_case();
        std::memcpy(gameconfig.opponent_car_id, c.opponent_id, 4);
        file_with_word("pceng1.vce", 8000, 7470, 0x1111);
        if (std::strcmp(c.file, "pceng1.vce") == 0) file_with_word("pceng1.vce", 8000, c.at, 0x1234);
        file_with_word("geeng.sfx", 8000, c.at, 0x1234);
        setup_legacy_penalty_route_word();
        EXPECT_EQ(static_cast<uint16_t>(legacy_execution_residue[12]), 0x1234) << c.what;
    }
}

TEST_F(RouteWordTest, UnreadableStraddlingFileIsPassedOver)
{
    // "pceng1.vce" straddles but ends one byte into the word (its paragraphs
    // reach past 0xFFFF, its bytes do not): the search goes on at the same
    // offset with the sound-effect file.
    file_with_word("pceng1.vce", 7471, 0, 0);
    file_with_word("geeng.sfx", 8000, 7470, 0xBEEF);
    setup_legacy_penalty_route_word();
    EXPECT_EQ(static_cast<uint16_t>(legacy_execution_residue[12]), 0xBEEF);
}

TEST_F(RouteWordTest, PackedShapeFileCountsItsUnpackedSize)
{
    // "stAAAA.p3s" unpacks to 8000 bytes: 50064 + 8000 + 4000 = 62064, so the
    // word is 3470 bytes into the first file.
    write_file("stAAAA.p3s", {0x01, 0x40, 0x1F, 0x00, 0, 0, 0, 0});
    file_with_word("pceng1.vce", 8000, 3470, 0x4242);
    setup_legacy_penalty_route_word();
    EXPECT_EQ(static_cast<uint16_t>(legacy_execution_residue[12]), 0x4242);
    EXPECT_EQ(legacy_car_model_paragraphs("AAAA"), 500);
    EXPECT_EQ(legacy_car_model_paragraphs("BBBB"), 250);
    EXPECT_EQ(legacy_car_model_paragraphs("CCCC"), 0);
    EXPECT_EQ(legacy_car_model_paragraphs("../A"), 0);
}

} // namespace
