// SPDX-License-Identifier: GPL-2.0-or-later
// The frame-dump tool's own parts: the argument checks and their messages,
// the ".rpl" stripping, the output names, MurmurHash3 against published
// vectors, the hash line and the bitmap's headers and palette.
#include "tools/framedump/quorvane.h"
#include "tools/framedump/qvd_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/temp_dir.h"

namespace {

struct argument_case {
    const char* name;
    std::vector<std::string> args; // after the program name
    // Also selects the expected status: an empty message means the parser returns 0, and any other
    // message means 1.
    const char* message;           // what goes to standard output, "" when accepted
    // The expected fields are only compared for accepted rows; picture_mode is 1 exactly when a
    // frame argument is given.
    int camera, target, picture_mode;
    uint16_t frame;
};

const char* const usage =
    "Usage:\r\n  QUORVANE REPLNAME CAMERA TARGET\r\n  QUORVANE REPLNAME CAMERA TARGET FRAME\r\n"
    "CAMERA: 1=F1, 2=F2, 3=F3, 4=F4\r\nTARGET: 0=player, 1=opponent\r\n";
const char* const bad_camera = "Camera must be 1 (F1), 2 (F2), 3 (F3), or 4 (F4).\r\n";
const char* const bad_target = "Target must be 0 (player) or 1 (opponent).\r\n";
const char* const bad_frame = "Frame must be an integer from 0 to 65535.\r\n";

// Frames are whole decimal strings up to 65535, so "000007" is 7 while "12a", "", "-1" and 65536
// are refused. Camera and target must be one character each. A row that is bad in camera, target
// and frame prints only the camera message, so camera is checked first.
const argument_case argument_cases[] = {
    {"hash_mode", {"race", "1", "0"}, "", 1, 0, 0, 0},
    {"picture_mode", {"race", "4", "1", "12"}, "", 4, 1, 1, 12},
    {"frame_65535", {"race", "2", "0", "65535"}, "", 2, 0, 1, 65535},
    {"frame_0", {"race", "3", "0", "0"}, "", 3, 0, 1, 0},
    {"frame_leading_zeros", {"race", "3", "0", "000007"}, "", 3, 0, 1, 7},
    {"frame_65536", {"race", "1", "0", "65536"}, bad_frame, 0, 0, 0, 0},
    {"frame_12a", {"race", "1", "0", "12a"}, bad_frame, 0, 0, 0, 0},
    {"frame_empty", {"race", "1", "0", ""}, bad_frame, 0, 0, 0, 0},
    {"frame_negative", {"race", "1", "0", "-1"}, bad_frame, 0, 0, 0, 0},
    {"frame_huge", {"race", "1", "0", "99999999999999999999"}, bad_frame, 0, 0, 0, 0},
    {"camera_0", {"race", "0", "0"}, bad_camera, 0, 0, 0, 0},
    {"camera_5", {"race", "5", "0"}, bad_camera, 0, 0, 0, 0},
    {"camera_two_characters", {"race", "11", "0"}, bad_camera, 0, 0, 0, 0},
    {"camera_empty", {"race", "", "0"}, bad_camera, 0, 0, 0, 0},
    {"target_2", {"race", "1", "2"}, bad_target, 0, 0, 0, 0},
    {"target_two_characters", {"race", "1", "01"}, bad_target, 0, 0, 0, 0},
    {"camera_checked_before_target", {"race", "9", "9", "x"}, bad_camera, 0, 0, 0, 0},
    {"too_few", {"race", "1"}, usage, 0, 0, 0, 0},
    {"too_many", {"race", "1", "0", "5", "6"}, usage, 0, 0, 0, 0},
    {"none", {}, usage, 0, 0, 0, 0},
};

class QuorvaneArguments : public ::testing::TestWithParam<argument_case> {
protected:
    void SetUp() override { kit_fresh_program(); }
};

TEST_P(QuorvaneArguments, AreCheckedWithTheirMessages)
{
    const argument_case& c = GetParam();
    // The vector is laid out as main receives argv: the program name first, pointers into strings
    // that outlive the call, and a null pointer after the last one.
    std::vector<std::string> words = {"quorvane"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    quorvane_arguments out{};
    testing::internal::CaptureStdout();
    // The parser takes its count as int16_t, and the count includes the program name.
    const int result = quorvane_parse_arguments(static_cast<int16_t>(words.size()), argv.data(), &out);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.message);
    EXPECT_EQ(result, c.message[0] == '\0' ? 0 : 1);
    if (result == 0) {
        EXPECT_EQ(out.camera, c.camera);
        EXPECT_EQ(out.target, c.target);
        EXPECT_EQ(out.picture_mode, c.picture_mode);
        EXPECT_EQ(out.frame, c.frame);
        // Every accepted row names "race", so the stored name must be it without any change.
        EXPECT_STREQ(out.name, "race");
    }
}

// Each test is named from the row's name field, which is why those names use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, QuorvaneArguments, ::testing::ValuesIn(argument_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuorvaneNames, OnlyExactlyDotRplAndDotRPLAreStripped)
{
    // Only the exact suffixes ".rpl" and ".RPL" are removed, and only once: "a.rpl.rpl" becomes
    // "a.rpl" and ".rpl" becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"race.rpl", "race"}, {"race.RPL", "race"}, {"race.Rpl", "race.Rpl"}, {"race.rPL", "race.rPL"},
        {".rpl", ""},         {"rpl", "rpl"},       {"a.rpl.rpl", "a.rpl"},   {"race", "race"},
    };
    for (const auto& [given, stripped] : cases) {
        // 32 bytes hold the longest given name with its terminator.
        char name[32];
        std::strcpy(name, given);
        quorvane_strip_rpl(name);
        EXPECT_STREQ(name, stripped) << given;
    }
}

TEST(QuorvaneNames, BitmapNameHasCameraTargetAndTickWithoutLeadingZeros)
{
    // QUORVANE_OUTPUT_PATH_MAX characters plus the terminating null.
    char out[QUORVANE_OUTPUT_PATH_MAX + 1];
    ASSERT_EQ(quorvane_bitmap_path(out, "race", 3, 1, 40), 1);
    EXPECT_STREQ(out, "race.3.1.40.QVD.bmp");
    ASSERT_EQ(quorvane_bitmap_path(out, "race", 1, 0, 0), 1);
    EXPECT_STREQ(out, "race.1.0.0.QVD.bmp");
    ASSERT_EQ(quorvane_hash_path(out, "race"), 1);
    EXPECT_STREQ(out, "race.QVD");
}

TEST(QuorvaneNames, AnOutputNameOver127CharactersIsRefused)
{
    char out[QUORVANE_OUTPUT_PATH_MAX + 1];
    // 123 characters + ".QVD" = 127, the longest name accepted, and strlen confirms that exact
    // length; 124 gives 128 and return 0.
    const std::string fits(123, 'a'), too_long(124, 'a');
    EXPECT_EQ(quorvane_hash_path(out, fits.c_str()), 1);
    EXPECT_EQ(std::strlen(out), 127u);
    EXPECT_EQ(quorvane_hash_path(out, too_long.c_str()), 0);
    // ".1.0.65535.QVD.bmp" is 18 characters, so this base of 109 reaches exactly 127. One more
    // character is refused at frame 65535 but fits at frame 6553, because the tick is written
    // without leading zeros.
    const std::string bitmap_fits(127 - std::strlen(".1.0.65535.QVD.bmp"), 'b');
    EXPECT_EQ(quorvane_bitmap_path(out, bitmap_fits.c_str(), 1, 0, 65535), 1);
    EXPECT_EQ(quorvane_bitmap_path(out, (bitmap_fits + "b").c_str(), 1, 0, 65535), 0);
    EXPECT_EQ(quorvane_bitmap_path(out, (bitmap_fits + "b").c_str(), 1, 0, 6553), 1);
}

TEST(QuorvaneHash, MatchesPublishedMurmur3Vectors)
{
    const std::pair<std::vector<uint8_t>, uint32_t> vectors[] = {
        {{}, 0u},
        {{0, 0, 0, 0}, 0x2362f9deu},
        {{0xff, 0xff, 0xff, 0xff}, 0x76293b50u},
        {{0x21, 0x43, 0x65, 0x87}, 0xf55b516bu},
        {{0x21, 0x43, 0x65}, 0x7e4a8634u},
        {{0x21, 0x43}, 0xa0f7b07au},
        {{0x21}, 0x72661cf4u},
    };
    // The length is passed as uint16_t, which bounds one hashed block to 65535 bytes.
    for (const auto& [bytes, hash] : vectors)
        EXPECT_EQ(quorvane_murmur3(bytes.data(), static_cast<uint16_t>(bytes.size())), hash) << bytes.size() << " bytes";
    // This value for an all-zero picture is also the hash expected in the sample line written for
    // tick 7 below.
    const std::vector<uint8_t> black(QUORVANE_PICTURE_BYTES, 0);
    EXPECT_EQ(quorvane_murmur3(black.data(), QUORVANE_PICTURE_BYTES), 0x38a171e3u);
}

TEST(QuorvaneHash, LineHasTheTickABlankEightLowerCaseDigitsAndCrLf)
{
    char line[QUORVANE_SAMPLE_LINE_MAX];
    // A hash whose top byte is 0 keeps its leading zeros.
    EXPECT_EQ(quorvane_format_sample_line(line, 12, 0x00abcdefu), 13);
    EXPECT_STREQ(line, "12 00abcdef\r\n");
    EXPECT_EQ(quorvane_format_sample_line(line, 0, 0), 12);
    EXPECT_STREQ(line, "0 00000000\r\n");
    EXPECT_EQ(quorvane_format_sample_line(line, 65535, 0xFFFFFFFFu), 16);
    EXPECT_STREQ(line, "65535 ffffffff\r\n");
    EXPECT_EQ(std::strlen(QUORVANE_HASH_HEADER), QUORVANE_HASH_HEADER_BYTES);
}

class QuorvaneFiles : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_fresh_program();
    }
};

TEST_F(QuorvaneFiles, SampleLineIsWrittenWholeOrReported)
{
    const std::vector<uint8_t> black(QUORVANE_PICTURE_BYTES, 0);
    // A nonzero handle means the open succeeded.
    const dos_file_handle file = dos_file_open("a.QVD", 1);
    ASSERT_NE(file, 0);
    EXPECT_EQ(quorvane_write_sample(file, 7, black.data()), 1);
    dos_file_close(file);
    const std::vector<uint8_t> bytes = read_file("a.QVD");
    // The file must hold exactly one line, "7 " followed by the black picture's hash and CRLF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "7 38a171e3\r\n");
}

TEST_F(QuorvaneFiles, BitmapHasItsHeadersPaletteAndRowsBottomUp)
{
    std::vector<uint8_t> picture(QUORVANE_PICTURE_BYTES);
    // Each pixel holds its row number, so the stored row order can be read back from the pixel
    // values.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[static_cast<size_t>(y) * 320 + x] = static_cast<uint8_t>(y);
    uint8_t palette[QUORVANE_PALETTE_BYTES];
    for (int i = 0; i < 256; ++i) {
        // Entries use 0 to 63 per channel. Red varies with the entry number, while green is 63 and
        // blue is 1 in every entry.
        palette[3 * i] = static_cast<uint8_t>(i & 63);
        palette[3 * i + 1] = 63;
        palette[3 * i + 2] = 1;
    }
    ASSERT_EQ(quorvane_write_bitmap("p.bmp", picture.data(), palette), 1);
    const std::vector<uint8_t> b = read_file("p.bmp");
    ASSERT_EQ(b.size(), 65078u);
    // The header fields are little-endian; the casts keep the top byte's shift in unsigned
    // arithmetic.
    auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The file size and the pixel offset 1078 = 14 + 40 + 1024 come first. After them are the
    // 40-byte info header, a width of 320 and a positive height of 200, which means rows stored
    // bottom-up.
    EXPECT_EQ(u32(2), 65078u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 1078u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 320u);
    EXPECT_EQ(u32(22), 200u);
    // One plane, 8 bits per pixel, no compression, 64000 image bytes, zero resolution, 256 colours
    // used and 0 important.
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 8u);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 64000u);
    EXPECT_EQ(u32(38), 0u);
    EXPECT_EQ(u32(42), 0u);
    EXPECT_EQ(u32(46), 256u);
    EXPECT_EQ(u32(50), 0u);
    // Entry 33: red 33 -> 134, green 63 -> 255, blue 1 -> 4; stored blue, green, red, 0.
    EXPECT_EQ(b[54 + 4 * 33 + 0], 4);
    EXPECT_EQ(b[54 + 4 * 33 + 1], 255);
    EXPECT_EQ(b[54 + 4 * 33 + 2], 134);
    EXPECT_EQ(b[54 + 4 * 33 + 3], 0);
    // Pixel data at 1078 starts with picture row 199, and the row 199 × 320 bytes later is picture
    // row 0.
    EXPECT_EQ(b[1078], 199) << "the first row stored is the bottom one";
    EXPECT_EQ(b[1078 + 199 * 320], 0);
}

} // namespace
