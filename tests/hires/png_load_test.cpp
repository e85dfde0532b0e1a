// SPDX-License-Identifier: GPL-2.0-or-later
// The checked PNG loader: pictures come back as they were written; damaged,
// oversized and mismatching files are refused (with a log line for files),
// the size test comes before decoding, and a file whose data inflates far
// beyond its picture meets the decoder's memory limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "hires/png_load.h"
#include "kit/media_kit.h"
#include "kit/temp_dir.h"

namespace {

bool any_size(int32_t, int32_t, const void*) { return true; }
bool only_3x2(int32_t w, int32_t h, const void*) { return w == 3 && h == 2; }

std::vector<uint8_t> three_by_two()
{
    return media_kit_png_of(3, 2, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(100 + y),
                                      static_cast<uint8_t>(x + y), static_cast<uint8_t>(200 + x)};
    });
}

png_result decode(const std::vector<uint8_t>& bytes, png_size_test test, png_picture* out, std::string* reason)
{
    const char* why = "";
    const png_result r = png_decode_checked(bytes.data(), bytes.size(), test, nullptr, out, &why);
    *reason = why;
    return r;
}

TEST(PngLoad, APictureComesBackAsWritten)
{
    png_picture p{};
    std::string reason;
    ASSERT_EQ(decode(three_by_two(), only_3x2, &p, &reason), PNG_LOADED) << reason;
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    const uint8_t expected[4] = {20, 101, 3, 202}; // pixel (2, 1)
    EXPECT_EQ(std::memcmp(p.rgba + (1 * 3 + 2) * 4, expected, 4), 0);
    png_picture_free(&p);
    EXPECT_EQ(p.rgba, nullptr);
}

TEST(PngLoad, HeaderSizeIsReadBigEndian)
{
    const std::vector<uint8_t> png = media_kit_png_raw(0x12345, 0x203, {0});
    int32_t w = 0, h = 0;
    ASSERT_TRUE(png_header_size(png.data(), png.size(), &w, &h));
    EXPECT_EQ(w, 0x12345);
    EXPECT_EQ(h, 0x203);
    EXPECT_FALSE(png_header_size(png.data(), PNG_HEADER_BYTES - 1, &w, &h));
}

// Every kind of damage is refused with its reason and leaves no picture.
TEST(PngLoad, DamagedPicturesAreRefused)
{
    const std::vector<uint8_t> good = three_by_two();
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    std::vector<uint8_t> no_pixels = good;
    no_pixels.resize(good.size() - 12); // IEND gone
    std::vector<uint8_t> garbage_data = good;
    for (size_t i = 37; i < good.size() - 16; ++i) garbage_data[i] = static_cast<uint8_t>(i * 37);
    // A good picture with an empty image-data chunk before its data.
    std::vector<uint8_t> empty_chunk(good.begin(), good.begin() + 33);
    media_kit_chunk(empty_chunk, "IDAT", {});
    empty_chunk.insert(empty_chunk.end(), good.begin() + 33, good.end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        png_size_test test;
        const char* reason;
    } cases[] = {
        {"empty", {}, any_size, "not a PNG picture"},
        {"cut in the header", cut(20), any_size, "not a PNG picture"},
        {"bad signature", with(1, 'Q'), any_size, "not a PNG picture"},
        {"IHDR of 14 bytes", with(11, 14), any_size, "not a PNG picture"},
        {"not IHDR first", with(12, 'i'), any_size, "not a PNG picture"},
        {"width 0", media_kit_png_raw(0, 2, {0}), any_size, "picture too large or empty"},
        {"height over 4096", media_kit_png_raw(4, 4097, {0}), any_size, "picture too large or empty"},
        {"width over 2^31", media_kit_png_raw(0x80000000u, 2, {0}), any_size, "picture too large or empty"},
        {"bad colour type", with(25, 5), any_size, "damaged PNG header"},
        {"cut after the header", cut(40), any_size, "damaged PNG data"},
        {"image data of garbage", garbage_data, any_size, "damaged PNG data"},
        {"too few rows of data", media_kit_png_raw(3, 2, std::vector<uint8_t>(13, 0)), any_size, "damaged PNG data"},
        {"empty image-data chunk", empty_chunk, any_size, "damaged PNG data"},
    };
    for (const auto& c : cases) {
        png_picture p{};
        std::string reason;
        EXPECT_EQ(decode(c.bytes, c.test, &p, &reason), PNG_REFUSED) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(p.rgba, nullptr) << c.name;
    }
}

// A deflate block of the reserved type: the decoder gives no picture and no
// reason for it. Decoded on a thread of its own, as in a new program, where
// no earlier failure has left a reason behind, and again on this one, after
// other failures: refused as damaged both times.
TEST(PngLoad, ADeflateBlockOfTheReservedTypeIsRefusedAsDamaged)
{
    const std::vector<uint8_t> good = three_by_two();
    const std::vector<uint8_t> damaged = media_kit_png_reserved_block(good);
    ASSERT_EQ(damaged.size(), good.size());
    ASSERT_EQ(damaged[43], good[43] | 0x06) << "the first block's header follows the zlib header";
    png_result result = PNG_LOADED;
    std::string reason;
    png_picture p{};
    std::thread([&] { result = decode(damaged, any_size, &p, &reason); }).join();
    EXPECT_EQ(result, PNG_REFUSED);
    EXPECT_EQ(reason, "damaged PNG data");
    EXPECT_EQ(p.rgba, nullptr);

    // (data that inflates past the decoder's memory limit: a reason of its own)
    EXPECT_EQ(decode(media_kit_png_raw(16, 16, std::vector<uint8_t>(2u << 20, 0)), any_size, &p, &reason), PNG_REFUSED);
    ASSERT_EQ(reason, "decoder memory limit reached");
    EXPECT_EQ(decode(damaged, any_size, &p, &reason), PNG_REFUSED);
    EXPECT_EQ(reason, "damaged PNG data") << "not the reason of the decode before";
}

// Deflate data written bit by bit: fields from the lowest bit up, Huffman
// codes from their highest bit.
struct deflate_bits {
    std::vector<uint8_t> bytes;
    int used = 8;
    void field(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) bit((value >> i) & 1u);
    }
    void code(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    void bit(uint32_t b)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() = static_cast<uint8_t>(bytes.back() | (b << used++));
    }
};

// Every block of memory the program had lately freed, filled with a pattern,
// so a decoder that keeps a byte it never wrote shows the pattern.
void leave_patterned_memory()
{
    std::vector<void*> blocks;
    for (size_t bytes = 8; bytes <= 8192; bytes += 8) blocks.push_back(std::malloc(bytes));
    // (and a large one, which joins the free memory at the heap's end)
    blocks.push_back(std::malloc(size_t{96} << 10));
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], 0xA5, i + 1 < blocks.size() ? 8 * (i + 1) : size_t{96} << 10);
    for (void* block : blocks) std::free(block);
}

// A copy from distance code 30, which the format forbids and the decoder
// takes for a copy of the bytes it is about to write (which it never wrote):
// those bytes come out as zeros, whatever the memory it was given held, so
// a file decodes to one picture every time.
TEST(PngLoad, BytesTheDecoderNeverWroteAreZero)
{
    // A row of 64 pixels, which the decoder's first guess of the data's size
    // holds; and 8 x 8 pixels interlaced, whose seven passes' rows take more
    // than that guess, so the decoder's memory grows under the last ones.
    const struct {
        uint32_t width, height;
        bool interlaced;
        std::vector<uint32_t> row_bytes; // each row of the data, its filter byte left out
    } pictures[] = {
        {64, 1, false, {256}},
        {8, 8, true, {4, 4, 8, 8, 8, 16, 16, 16, 16, 16, 16, 32, 32, 32, 32}},
    };
    for (const auto& picture : pictures) {
        deflate_bits d;
        d.field(1, 1); // the final block,
        d.field(1, 2); // of fixed codes:
        for (const uint32_t bytes : picture.row_bytes) {
            d.code(0x30 + 0, 8); // each row's filter "none",
            for (uint32_t copy = 0; copy < bytes / 4; ++copy) {
                d.code(258 - 256, 7); // copies of 4 bytes
                d.code(30, 5);        // from distance code 30,
            }
        }
        d.code(256 - 256, 7); // the end of the block
        std::vector<uint8_t> zlib = {0x78, 0x01};
        zlib.insert(zlib.end(), d.bytes.begin(), d.bytes.end());
        zlib.insert(zlib.end(), {0, 0, 0, 0}); // (its checksum is not read)
        const std::vector<uint8_t> png = media_kit_png_zlib(picture.width, picture.height, zlib, picture.interlaced);
        const size_t bytes = size_t{4} * picture.width * picture.height;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height << ", run " << run);
            leave_patterned_memory();
            png_picture p{};
            std::string reason;
            ASSERT_EQ(decode(png, any_size, &p, &reason), PNG_LOADED) << reason;
            EXPECT_EQ(std::vector<uint8_t>(p.rgba, p.rgba + bytes), std::vector<uint8_t>(bytes, 0));
            png_picture_free(&p);
        }
    }
}

// The caller's size test sees the header before any decoding: data that
// could never decode is a picture of the wrong size, told apart from the
// refused files; so is a picture larger than any other file may hold.
TEST(PngLoad, TheSizeTestComesBeforeDecoding)
{
    const std::vector<uint8_t> header_only = media_kit_png_raw(640, 400, {1, 2, 3});
    png_picture p{};
    std::string reason;
    EXPECT_EQ(decode(header_only, only_3x2, &p, &reason), PNG_WRONG_SIZE);
    EXPECT_EQ(reason, "picture of the wrong size");
    EXPECT_EQ(decode(media_kit_png_raw(4, 4097, {0}), only_3x2, &p, &reason), PNG_WRONG_SIZE);
    EXPECT_EQ(p.rgba, nullptr);
    EXPECT_EQ(decode(header_only, any_size, &p, &reason), PNG_REFUSED);
    EXPECT_EQ(reason, "damaged PNG data");
}

// A 16 x 16 picture whose data inflates to 8 MiB: the decoder may take only
// what such a picture needs, so it stops at its memory limit.
TEST(PngLoad, DataThatInflatesFarBeyondThePictureMeetsTheMemoryLimit)
{
    const std::vector<uint8_t> bomb = media_kit_png_raw(16, 16, std::vector<uint8_t>(8u << 20, 0));
    ASSERT_LT(png_decode_budget(static_cast<uint32_t>(bomb.size()), 16, 16), uint64_t{8} << 20);
    png_picture p{};
    std::string reason;
    EXPECT_EQ(decode(bomb, any_size, &p, &reason), PNG_REFUSED);
    EXPECT_EQ(reason, "decoder memory limit reached");
}

class PngFileTest : public TempDirTest {};

TEST_F(PngFileTest, MissingFilesAreSilentAndRefusedFilesAreLogged)
{
    media_kit_log_capture log;
    png_picture p{};
    EXPECT_EQ(png_load_checked("nothing.png", any_size, nullptr, &p), PNG_MISSING);
    make_dir("folder.png");
    EXPECT_EQ(png_load_checked("folder.png", any_size, nullptr, &p), PNG_MISSING);
    EXPECT_TRUE(log.lines.empty());

    write_file("empty.png", {});
    EXPECT_EQ(png_load_checked("empty.png", any_size, nullptr, &p), PNG_REFUSED);
    EXPECT_TRUE(log.has({"empty.png", "empty file"}));
    // Larger than any picture file may be: refused before it is read.
    write_file("huge.png", three_by_two());
    std::filesystem::resize_file(dir() + "/huge.png", uintmax_t{PNG_MAX_FILE_BYTES} + 1);
    EXPECT_EQ(png_load_checked("huge.png", any_size, nullptr, &p), PNG_REFUSED);
    EXPECT_TRUE(log.has({"huge.png", "file too large"}));
    write_file("other.png", three_by_two());
    EXPECT_EQ(png_load_checked("other.png", [](int32_t, int32_t, const void*) { return false; }, nullptr, &p),
              PNG_WRONG_SIZE);
    EXPECT_TRUE(log.has({"Ignoring other.png", "wrong size"}));
    EXPECT_EQ(p.rgba, nullptr);

    EXPECT_EQ(png_load_checked("other.png", only_3x2, nullptr, &p), PNG_LOADED);
    png_picture_free(&p);
}

} // namespace
