// SPDX-License-Identifier: GPL-2.0-or-later
// Car data: the documented "simd" offsets, the refusal of unusable records,
// reads past the torque table, the air-resistance table, car ids, and the
// opponent's route choice over the route graph in the track data block.
#include "simulation/car_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "kit/route_line.h"
#include "platform/le_access.h"
#include "simulation/game_state.h"

namespace {

// Each byte holds i * 7 + 3, so any 256 consecutive bytes differ and a field read from a wrong
// offset would mismatch; mass, for example, reads bytes 17 and 24 as 24 * 256 + 17 = 6161.
TEST(CarData, DecodeReadsEveryFieldAtItsOffset)
{
    // The indices checked below reach 771, so the record must hold at least 772 bytes.
    std::vector<uint8_t> r(CAR_SPEC_RECORD_SIZE);
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i * 7 + 3);
    car_spec spec{};
    simd_decode(&spec, r.data());
    EXPECT_EQ(spec.gear_count, r[0]);
    EXPECT_EQ(spec.mass, le_read_u16(&r[2]));
    EXPECT_EQ(spec.max_rpm, le_read_u16(&r[12]));
    EXPECT_EQ(spec.gear_ratio[6], le_read_u16(&r[26]));
    EXPECT_EQ(spec.knob_x[0], le_read_u16(&r[28]));
    EXPECT_EQ(spec.knob_y[6], le_read_u16(&r[54]));
    EXPECT_EQ(spec.aero_coefficient, le_read_i16(&r[56]));
    EXPECT_EQ(spec.low_speed_torque, r[58]);
    // Checking each array's first and last element pins both ends: torque runs over bytes 59 to
    // 162, 104 entries.
    EXPECT_EQ(spec.torque[0], r[59]);
    EXPECT_EQ(spec.torque[103], r[162]);
    EXPECT_EQ(spec.base_grip, le_read_i16(&r[164]));
    EXPECT_EQ(spec.surface_grip[0], le_read_i16(&r[180]));
    EXPECT_EQ(spec.surface_grip[9], le_read_i16(&r[198]));
    EXPECT_EQ(spec.collision_box[3], le_read_i16(&r[206]));
    EXPECT_EQ(spec.car_height, le_read_i16(&r[208]));
    EXPECT_EQ(spec.wheel_points[3][2], le_read_i16(&r[232]));
    EXPECT_EQ(spec.dashboard_words_a[0], le_read_u16(&r[296]));
    EXPECT_EQ(spec.dashboard_bytes[207], r[509]);
    EXPECT_EQ(spec.dashboard_words_b[2], le_read_u16(&r[514]));
    EXPECT_EQ(spec.bytes_516[255], r[771]);
}

// The cases show the rule: a length below 772 or a gear count above 6 is refused, while 1 to 6
// gears with 772 or more bytes pass; car_spec_check returns null only for a usable record.
TEST(CarData, UnusableRecordsAreRefusedBeforeDecoding)
{
    struct check_case {
        uint32_t length;
        uint8_t gears;
        bool usable;
    };
    const check_case cases[] = {
        {772, 6, true}, {4000, 1, true}, {771, 4, false}, {0, 4, false}, {772, 7, false}, {772, 255, false},
    };
    // Only byte 0, the gear count, changes between cases; the rest stays zero.
    std::vector<uint8_t> r(CAR_SPEC_RECORD_SIZE, 0);
    for (const check_case& c : cases) {
        r[0] = c.gears;
        EXPECT_EQ(car_spec_check(r.data(), c.length) == nullptr, c.usable) << c.length << " bytes, " << int(c.gears);
    }
    EXPECT_NE(car_spec_check(nullptr, 772), nullptr);
}

// Bytes equal their index modulo 256, so each torque value names the record byte it came from:
// entry i is byte 59 + i.
TEST(CarData, TorqueBeyondItsTableReadsOnThroughTheRecord)
{
    std::vector<uint8_t> r(CAR_SPEC_RECORD_SIZE);
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i);
    car_spec spec{};
    simd_decode(&spec, r.data());
    EXPECT_EQ(car_spec_torque(&spec, 0), 59);
    EXPECT_EQ(car_spec_torque(&spec, 104), 163); // 13312 rpm: the byte after the table
    // 59 + 712 = 771 is the record's last byte, whose value is 771 mod 256 = 3; one entry further
    // lies past the record and reads as 0.
    EXPECT_EQ(car_spec_torque(&spec, 712), static_cast<uint8_t>(771));
    EXPECT_EQ(car_spec_torque(&spec, 713), 0);
    EXPECT_EQ(car_spec_torque(&spec, 0xFFFF), 0);
}

// Traced: 63 * 63 * 100 = 396900, >> 9 gives 775; for -100 at index 1 the 32-bit value is
// 0xFFFFFF9C, and the logical shift leaves 0x7FFFFF, whose low 16 bits are 65535.
TEST(CarData, AirResistanceTableFromItsCoefficient)
{
    struct aero_case {
        int16_t coefficient;
        uint16_t entries[4]; // 1, 2, 3, 63
    };
    // (i * i * coefficient) >> 9 in 32 bits, the coefficient sign-extended and
    // the shift logical, the low 16 bits kept.
    const aero_case cases[] = {
        {0, {0, 0, 0, 0}},
        {100, {0, 0, 1, 775}},
        {-100, {65535, 65535, 65534, 64760}},
        {32767, {63, 255, 575, 57400}},
        {-32768, {65472, 65280, 64960, 8128}},
    };
    for (const aero_case& c : cases) {
        uint8_t table[2 * CAR_AERO_ENTRIES];
        // Filling with 0xAA makes an entry that fill_aero_table never wrote read as 0xAAAA, so it
        // cannot pass as a computed 0.
        std::memset(table, 0xAA, sizeof table);
        fill_aero_table(table, c.coefficient);
        EXPECT_EQ(le_read_u16(table), 0) << c.coefficient;
        const int index[4] = {1, 2, 3, 63};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(le_read_u16(table + 2 * index[k]), c.entries[k]) << c.coefficient;
        if (c.coefficient == 0) {
            for (int i = 0; i < CAR_AERO_ENTRIES; ++i) EXPECT_EQ(le_read_u16(table + 2 * i), 0);
        }
    }
}

// Dots, slashes, spaces, colons and 0xFF bytes make an id invalid; opponent numbers are valid only
// from 1 to 9.
TEST(CarData, CarIdsAndOpponentNumbersThatMayNameFiles)
{
    struct id_case {
        const char* id;
        int valid;
    };
    const id_case ids[] = {
        {"ANSX", 1}, {"f40a", 1}, {"AB\0X", 1}, {"ABCDE", 1}, // only four characters count
        {"", 0},     {"../x", 0}, {"A B1", 0},  {"AB:X", 0}, {"\xff\xff\xff\xff", 0},
    };
    for (const id_case& c : ids) EXPECT_EQ(car_id_is_valid(c.id), c.valid) << c.id;
    EXPECT_EQ(car_id_is_valid(nullptr), 0);
    for (int n = 0; n < 256; ++n) EXPECT_EQ(opponent_number_is_valid(static_cast<uint8_t>(n)), n >= 1 && n <= 9 ? 1 : 0);
}

// Route graphs for the opponent's route choice, built over the route line.
class OpponentRouteTest : public RouteLineTest {
protected:
    // Every piece starts with no primary or alternate link (-1), and sped holds 256 zero bytes, so
    // only the links and costs a test sets exist.
    void SetUp() override
    {
        RouteLineTest::SetUp();
        for (int i = 0; i < ROUTE_PIECES_MAX; ++i) {
            trakdata_set_i16(track_primary_route_links, i, -1);
            trakdata_set_i16(track_alternate_route_links, i, -1);
        }
        sped.assign(16, 0);
        sped.resize(256, 0);
    }
    void link(int piece, int primary, int alternate = -1)
    {
        trakdata_set_i16(track_primary_route_links, piece, static_cast<int16_t>(primary));
        trakdata_set_i16(track_alternate_route_links, piece, static_cast<int16_t>(alternate));
    }
    // By the tests' own arithmetic, a piece costs its element code's byte in sped plus 1.
    void element(int piece, uint8_t code, uint8_t cost)
    {
        track_route_element_ids[piece] = code;
        sped[code] = cost;
    }
    std::vector<int16_t> route(int entries) const
    {
        std::vector<int16_t> r;
        for (int i = 0; i < entries; ++i) r.push_back(trakdata_get_i16(opponent_route_track_indices, i));
        return r;
    }
    // Passing the size bounds which sped bytes the chooser may read.
    void choose() { choose_opponent_route(sped.data(), static_cast<uint32_t>(sped.size())); }
    std::vector<uint8_t> sped;
};

// Both laps cost 3; the one through the primary link is found first and kept. In every case here
// the lap's pieces are followed by 0, 0, 1.
TEST_F(OpponentRouteTest, EqualCostKeepsTheFirstLapFound)
{
    // 0 branches to 1 (primary) and 2 (alternate); both lead to 3 and back.
    link(0, 1, 2);
    link(1, 3);
    link(2, 3);
    link(3, 0);
    choose();
    EXPECT_EQ(route(6), (std::vector<int16_t>{0, 1, 3, 0, 0, 1}));
}

// Through piece 1 the lap costs 1 + 6 + 1 = 8, through piece 2 it costs 3.
TEST_F(OpponentRouteTest, CheaperAlternateIsChosen)
{
    link(0, 1, 2);
    link(1, 3);
    link(2, 3);
    link(3, 0);
    element(1, 20, 5); // piece 1 costs 6, piece 2 costs 1
    choose();
    EXPECT_EQ(route(6), (std::vector<int16_t>{0, 2, 3, 0, 0, 1}));
}

TEST_F(OpponentRouteTest, CostsComeFromBeyondTheSpeedTableByElementCode)
{
    link(0, 1, 2);
    link(1, 3);
    link(2, 3);
    link(3, 0);
    element(1, 4, 5);  // piece 1 costs 6
    element(2, 200, 0);
    sped.resize(201);
    sped[200] = 9; // the 201st byte after "sped": piece 2 costs 10
    choose();
    EXPECT_EQ(route(6), (std::vector<int16_t>{0, 1, 3, 0, 0, 1}));
    sped.resize(200); // unreadable bytes cost nothing: piece 2 costs 1
    choose();
    EXPECT_EQ(route(6), (std::vector<int16_t>{0, 2, 3, 0, 0, 1}));
}

// The only lap back to piece 0 is 0, 2, so the list holds it, then 0, 0, 1.
TEST_F(OpponentRouteTest, DeadEndsAndLoopsAreNoLap)
{
    // 0 -> 1 -> 4 -> 1 loops, 1's alternate 5 dead-ends; 0's alternate 2 -> 0.
    link(0, 1, 2);
    link(1, 4, 5);
    link(4, 1);
    link(5, -1);
    link(2, 0);
    choose();
    EXPECT_EQ(route(5), (std::vector<int16_t>{0, 2, 0, 0, 1}));
}

TEST_F(OpponentRouteTest, NoLapKeepsTheOldList)
{
    // The values 40 to 45 show that a graph with no lap leaves the list unwritten.
    for (int i = 0; i < 6; ++i) trakdata_set_i16(opponent_route_track_indices, i, static_cast<int16_t>(40 + i));
    link(0, 1);
    link(1, -1);
    choose();
    EXPECT_EQ(route(6), (std::vector<int16_t>{40, 41, 42, 43, 44, 45}));
}

TEST_F(OpponentRouteTest, LongRouteRunsOnIntoTheFollowingTablesButStaysInTheBlock)
{
    // 900 pieces in a ring: the list takes 903 entries, two more than its table,
    // so its last two land on the player's air-resistance table.
    for (int i = 0; i < 900; ++i) {
        link(i, i + 1 < 900 ? i + 1 : 0);
        // Element code 4 has a sped byte of 0, so every ring piece costs 1.
        track_route_element_ids[i] = 4;
    }
    choose();
    // Entry 899 holds the ring's last piece and entry 900 the start piece; entries 901 and 902
    // land on the air-resistance table as 0 and 1.
    EXPECT_EQ(trakdata_get_i16(opponent_route_track_indices, 899), 899);
    EXPECT_EQ(trakdata_get_i16(opponent_route_track_indices, 900), 0);
    EXPECT_EQ(le_read_i16(player_aero_resistance_table), 0);
    EXPECT_EQ(le_read_i16(player_aero_resistance_table + 2), 1);
}

} // namespace
