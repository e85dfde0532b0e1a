// SPDX-License-Identifier: GPL-2.0-or-later
// Replay header: header image <-> gameconfig, the checks at the point where a
// replay enters, the replay file size and the timeline arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kit/replay_kit.h"
#include "kit/temp_dir.h"
#include "kit/track_kit.h"
#include "platform/dos_runtime.h"
#include "runtime/file_load.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"

// Decoding copies each header field into the target and returns the replay length, while byte 23
// keeps the target's own value. TEST and kit come from kit_default_config.
TEST(ReplayHeader, DecodeCopiesFieldsAndKeepsByte23OfTheTarget)
{
    game_config src = kit_default_config();
    src.opponent_number = 3;
    std::memcpy(src.opponent_car_id, "ZX81", 4);
    src.player_car_colour = 7;
    src.replay_length = 2;
    const std::vector<uint8_t> image = replay_build(src, std::vector<uint8_t>(TRACK_MAP_SIZE, 0), "ab", 0x5A);

    game_config dst{};
    dst.byte23 = 0x11;
    EXPECT_EQ(replay_gameinfo_decode(&dst, image.data()), 2);
    EXPECT_EQ(dst.byte23, 0x11);
    EXPECT_EQ(std::memcmp(dst.player_car_id, "TEST", 4), 0);
    EXPECT_EQ(std::memcmp(dst.opponent_car_id, "ZX81", 4), 0);
    EXPECT_EQ(dst.opponent_number, 3);
    EXPECT_EQ(dst.player_car_colour, 7);
    EXPECT_STREQ(dst.track_name, "kit");
    EXPECT_EQ(dst.frames_per_second, 20);
}

TEST(ReplayHeader, EncodeWritesEveryFieldButByte23)
{
    game_config src = kit_default_config();
    src.byte23 = 0x77;
    src.replay_length = 0x1234;
    uint8_t image[GAME_CONFIG_SIZE];
    // The image is pre-filled with 0xEE so an untouched byte shows. Byte 23 keeps 0xEE, and 0x1234
    // lands little-endian as 0x34 then 0x12.
    std::memset(image, 0xEE, sizeof image);
    EXPECT_EQ(replay_gameinfo_encode(image, &src), 0x1234);
    EXPECT_EQ(image[RH_OFS_BYTE23], 0xEE);
    EXPECT_EQ(image[RH_OFS_LENGTH], 0x34);
    EXPECT_EQ(image[RH_OFS_LENGTH + 1], 0x12);
    // Decoding back into a config whose byte 23 already matches gives the source again, byte for
    // byte.
    game_config back{};
    back.byte23 = 0x77;
    replay_gameinfo_decode(&back, image);
    EXPECT_EQ(std::memcmp(&back, &src, sizeof back), 0);
}

TEST(ReplayHeader, FileSizeAndTimeline)
{
    // A file is 1828 bytes of header and track plus one byte per tick.
    EXPECT_EQ(replay_file_size(12000), 13828);
    EXPECT_EQ(replay_file_size(0), 1828);
    struct row { uint16_t position, length, width; uint32_t expected; };
    // The timeline position is position * width / length, capped at width. So 50 * 320 / 100 =
    // 160, 500 of 100 gives the full 320, and an empty replay gives 0.
    const row rows[] = {
        {0, 0, 320, 0},              // no replay
        {50, 100, 320, 160},
        {500, 100, 320, 320},        // beyond the end: full width
        {65535, 65535, 65535, 65535} // the product needs all 32 bits
    };
    for (const row& r : rows)
        EXPECT_EQ(replay_timeline_position(r.position, r.length, r.width), r.expected) << r.position << "/" << r.length;
    // Rewinding gives a * b / c with the product in 32 bits: 600 * 30 / 60 = 300, a divisor of 0
    // gives 0, and 65535 * 65535 / 1 = 4294836225.
    EXPECT_EQ(replay_rewind_interpolate(100, 50, 0), 0u);
    EXPECT_EQ(replay_rewind_interpolate(600, 30, 60), 300u);
    EXPECT_EQ(replay_rewind_interpolate(65535, 65535, 1), 4294836225u);
}

TEST(ReplayHeader, CheckRefusesEveryMalformedField)
{
    struct row {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t size_delta;
        bool valid;
    };
    // Each row damages a freshly built three-input header and may shift the size passed to the
    // check. Offsets: player car id 0..3, player transmission 5, opponent number 6, opponent car
    // id 7..10, opponent transmission 12, track name 13..21, ticks per second 22, length 24..25.
    const row rows[] = {
        {"well formed", [](std::vector<uint8_t>&) {}, 0, true},
        {"10 ticks per second", [](std::vector<uint8_t>& h) { h[22] = 10; }, 0, true},
        {"unchosen opponent car", [](std::vector<uint8_t>& h) { std::memset(&h[7], 0xFF, 4); }, 0, true},
        {"opponent 6", [](std::vector<uint8_t>& h) { h[6] = 6; std::memcpy(&h[7], "OPP6", 4); }, 0, true},
        {"bytes after the inputs", [](std::vector<uint8_t>&) {}, 5, true},
        {"15 ticks per second", [](std::vector<uint8_t>& h) { h[22] = 15; }, 0, false},
        {"0 ticks per second", [](std::vector<uint8_t>& h) { h[22] = 0; }, 0, false},
        {"length 12001", [](std::vector<uint8_t>& h) { h[24] = 0xE1; h[25] = 0x2E; }, 12001 - 3, false},
        {"file one byte short", [](std::vector<uint8_t>&) {}, -1, false},
        {"no room for the track", [](std::vector<uint8_t>&) {}, -1000, false},
        {"opponent 7", [](std::vector<uint8_t>& h) { h[6] = 7; }, 0, false},
        {"player transmission 2", [](std::vector<uint8_t>& h) { h[5] = 2; }, 0, false},
        {"opponent transmission 255", [](std::vector<uint8_t>& h) { h[12] = 255; }, 0, false},
        {"player car id with a dot", [](std::vector<uint8_t>& h) { h[1] = '.'; }, 0, false},
        {"player car id with a slash", [](std::vector<uint8_t>& h) { h[3] = '/'; }, 0, false},
        {"player car id with NUL", [](std::vector<uint8_t>& h) { h[2] = 0; }, 0, false},
        {"no opponent, zero car id", [](std::vector<uint8_t>& h) { std::memset(&h[7], 0, 4); }, 0, true},
        {"opponent with a bad car id", [](std::vector<uint8_t>& h) { h[6] = 1; std::memcpy(&h[7], "AB\\C", 4); }, 0, false},
        {"opponent with an unchosen car", [](std::vector<uint8_t>& h) { h[6] = 1; }, 0, false},
        {"track name unterminated", [](std::vector<uint8_t>& h) { std::memset(&h[13], 'a', 9); }, 0, false},
        {"track name with a path", [](std::vector<uint8_t>& h) { std::memcpy(&h[13], "..\\x", 5); }, 0, false},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> image = replay_build(kit_default_config(), std::vector<uint8_t>(TRACK_MAP_SIZE, 0), "aaa");
        r.damage(image);
        // Length 12001 is 0x2EE1, and its row adds 12001 - 3 bytes so the file holds every claimed
        // input and only the limit refuses it. The -1000 row leaves less than header and track.
        const int32_t size = static_cast<int32_t>(image.size()) + r.size_delta;
        const char* why = replay_header_check(image.data(), size);
        EXPECT_EQ(why == nullptr, r.valid) << r.what << ": " << (why ? why : "accepted");
    }
}

namespace {
class ReplayHeaderFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_track_environment();
        sdl3_batch_mode = 1;
    }
};
}  // namespace

TEST_F(ReplayHeaderFileTest, WellFormedReplayBecomesTheRace)
{
    game_config config = kit_default_config();
    config.opponent_number = 2;
    std::memcpy(config.opponent_car_id, "CAR2", 4);
    // The track holds one start piece at column 4, row 5, read back below through trackrows.
    std::vector<uint8_t> track = track_map_from_ascii({"S"}, {}, 4, 5);
    write_file("good.rpl", replay_build(config, track, "aaqb"));
    // Set beforehand to show that the load keeps gameconfig's byte 23.
    gameconfig.byte23 = 0x42;
    file_load_replay(nullptr, "good");
    EXPECT_EQ(gameconfig.replay_length, 4);
    EXPECT_EQ(gameconfig.opponent_number, 2);
    EXPECT_EQ(gameconfig.byte23, 0x42);
    EXPECT_EQ(track_element_map[trackrows[5] + 4], kit_piece::START_N);
    EXPECT_EQ(replay_input_buffer[2], 0x05);
}

TEST_F(ReplayHeaderFileTest, DamagedHeaderOrTrackIsAFileError)
{
    struct row { const char* what; int offset; uint8_t value; };
    // 901 skips the element cells and the scenery byte, so offset 901 + 450 is one terrain cell.
    // 30 * 10 is column 0 of a row, where a 255 filler points west, off the map.
    const row rows[] = {
        {"15 ticks per second", RH_OFS_FRAMES_PER_SECOND, 15},
        {"terrain code 19", GAME_CONFIG_SIZE + 901 + 450, 19},
        {"filler in column 0 whose piece lies west", GAME_CONFIG_SIZE + 30 * 10, 255},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> image = replay_build(kit_default_config(), std::vector<uint8_t>(TRACK_MAP_SIZE, 0), "aa");
        image[r.offset] = r.value;
        write_file("bad.rpl", image);
        EXPECT_EXIT(file_load_replay(nullptr, "bad"), ::testing::ExitedWithCode(1), "bad.rpl FILE ERROR") << r.what;
    }
}
