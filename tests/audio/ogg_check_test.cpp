// SPDX-License-Identifier: GPL-2.0-or-later
// The header check of the Ogg music on recordings made here with a real
// encoder (oggenc of vorbis-tools): each header field that stb_vorbis trusts,
// patched in an otherwise sound file (page checksums mended), makes the file
// count as missing before the decoder reads it; sound files decode and seek
// to the same samples as with the decoder's own 16-bit output and seek.
#include "audio/ogg_check.h"

#include <gtest/gtest.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_reset.h"
#include "audio/ogg_music.h"
#include "kit/audio/audio_kit.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"

namespace {

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, no reflection,
// over the page with its checksum field zero.
uint32_t ogg_crc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

void mend_page_checksums(std::vector<uint8_t>& file)
{
    size_t pos = 0;
    while (pos + OGG_PAGE_HEADER_BYTES <= file.size()) {
        const size_t segments = file[pos + 26];
        size_t length = OGG_PAGE_HEADER_BYTES + segments;
        for (size_t i = 0; i < segments; ++i) length += file[pos + OGG_PAGE_HEADER_BYTES + i];
        ASSERT_LE(pos + length, file.size());
        std::memset(&file[pos + 22], 0, 4);
        const uint32_t crc = ogg_crc(&file[pos], length);
        for (int i = 0; i < 4; ++i) file[pos + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        pos += length;
    }
}

// The file offset of every byte of packet `wanted` (0 identification, 1
// comments, 2 set-up).
std::vector<size_t> packet_offsets(const std::vector<uint8_t>& file, int wanted)
{
    std::vector<size_t> offsets;
    size_t pos = 0;
    int packet = 0;
    while (pos + OGG_PAGE_HEADER_BYTES <= file.size() && packet <= wanted) {
        const size_t segments = file[pos + 26];
        size_t body = pos + OGG_PAGE_HEADER_BYTES + segments;
        for (size_t i = 0; i < segments && packet <= wanted; ++i) {
            const size_t lace = file[pos + OGG_PAGE_HEADER_BYTES + i];
            if (packet == wanted) {
                for (size_t b = 0; b < lace; ++b) offsets.push_back(body + b);
            }
            body += lace;
            if (lace < 255) ++packet;
        }
        pos = body;
    }
    return offsets;
}

// Where the fields of one codebook of the set-up packet are, in bits from
// the start of the packet.
struct codebook_fields {
    uint64_t dimensions_at;
    uint32_t dimensions;
    uint32_t entries;
    bool sparse;
    uint64_t first_length_at; // the first codeword length present
    uint32_t lookup;
    uint64_t minimum_at;
    uint64_t delta_at;
};

struct packet_bits {
    std::vector<uint8_t> bytes;
    uint64_t at;
    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at) value |= static_cast<uint32_t>((bytes[at >> 3] >> (at & 7)) & 1) << i;
        return value;
    }
};

int bit_count(uint32_t v)
{
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// Walks the codebooks of a sound set-up packet.
std::vector<codebook_fields> codebooks_of(const std::vector<uint8_t>& setup)
{
    std::vector<codebook_fields> books;
    packet_bits r = {setup, 7 * 8};
    const uint32_t count = r.read(8) + 1;
    for (uint32_t b = 0; b < count; ++b) {
        codebook_fields f = {};
        r.read(24);
        f.dimensions_at = r.at;
        f.dimensions = r.read(16);
        f.entries = r.read(24);
        f.first_length_at = UINT64_MAX;
        if (r.read(1) != 0) {
            uint32_t entry = 0;
            r.read(5);
            while (entry < f.entries) entry += r.read(bit_count(f.entries - entry));
        } else {
            f.sparse = r.read(1) != 0;
            for (uint32_t e = 0; e < f.entries; ++e) {
                if (f.sparse && r.read(1) == 0) continue;
                if (f.first_length_at == UINT64_MAX) f.first_length_at = r.at;
                r.read(5);
            }
        }
        f.lookup = r.read(4);
        if (f.lookup != 0) {
            f.minimum_at = r.at;
            r.read(32);
            f.delta_at = r.at;
            r.read(32);
            const uint32_t value_bits = r.read(4) + 1;
            r.read(1);
            uint64_t values = static_cast<uint64_t>(f.entries) * f.dimensions;
            if (f.lookup == 1) {
                values = 1;
                while (std::pow(static_cast<double>(values + 1), f.dimensions) <= f.entries) ++values;
            }
            r.at += values * value_bits;
        }
        books.push_back(f);
    }
    return books;
}

// Writes `value` into `count` bits of packet 2 starting at bit `at`.
void patch_setup_bits(std::vector<uint8_t>& file, uint64_t at, int count, uint32_t value)
{
    const std::vector<size_t> offsets = packet_offsets(file, 2);
    for (int i = 0; i < count; ++i, ++at) {
        uint8_t& byte = file[offsets[at >> 3]];
        const uint8_t mask = static_cast<uint8_t>(1u << (at & 7));
        byte = ((value >> i) & 1) != 0 ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
}

std::vector<uint8_t> setup_packet(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> packet;
    for (size_t offset : packet_offsets(file, 2)) packet.push_back(file[offset]);
    return packet;
}

size_t page_length(const std::vector<uint8_t>& file, size_t at)
{
    const size_t segments = file[at + 26];
    size_t length = OGG_PAGE_HEADER_BYTES + segments;
    for (size_t i = 0; i < segments; ++i) length += file[at + OGG_PAGE_HEADER_BYTES + i];
    return length;
}

void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void append_page(std::vector<uint8_t>& out, uint32_t serial, uint32_t sequence, uint8_t flags,
                 const std::vector<uint8_t>& lacing, const std::vector<uint8_t>& body)
{
    const size_t at = out.size();
    out.resize(at + OGG_PAGE_HEADER_BYTES); // granule position and checksum 0
    std::memcpy(&out[at], "OggS", 4);
    out[at + 5] = flags;
    put_u32(out, at + 14, serial);
    put_u32(out, at + 18, sequence);
    out[at + 26] = static_cast<uint8_t>(lacing.size());
    out.insert(out.end(), lacing.begin(), lacing.end());
    out.insert(out.end(), body.begin(), body.end());
}

// The file with its comment packet replaced: the set-up packet paged anew
// after it, the audio pages renumbered, the checksums mended.
std::vector<uint8_t> with_comment_packet(const std::vector<uint8_t>& file, const std::vector<uint8_t>& comments)
{
    const std::vector<uint8_t> setup = setup_packet(file);
    // The audio starts on the page after the one that ends the set-up.
    size_t audio = 0;
    int packets = 0;
    for (size_t at = 0; packets < 3 && at + OGG_PAGE_HEADER_BYTES <= file.size(); at += page_length(file, at)) {
        for (size_t i = 0; i < file[at + 26]; ++i) packets += file[at + OGG_PAGE_HEADER_BYTES + i] < 255 ? 1 : 0;
        audio = at + page_length(file, at);
    }
    uint32_t serial = 0;
    for (int i = 0; i < 4; ++i) serial |= static_cast<uint32_t>(file[14 + i]) << (8 * i);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(page_length(file, 0)));
    uint32_t sequence = 1;
    std::vector<uint8_t> lacing;
    std::vector<uint8_t> body;
    bool continued = false;
    for (const std::vector<uint8_t>* packet : {&comments, &setup}) {
        size_t at = 0;
        for (;;) {
            const size_t lace = packet->size() - at >= 255 ? 255 : packet->size() - at;
            lacing.push_back(static_cast<uint8_t>(lace));
            body.insert(body.end(), packet->begin() + static_cast<std::ptrdiff_t>(at),
                        packet->begin() + static_cast<std::ptrdiff_t>(at + lace));
            at += lace;
            if (lacing.size() == 255) {
                append_page(out, serial, sequence++, continued ? 1 : 0, lacing, body);
                continued = lace == 255;
                lacing.clear();
                body.clear();
            }
            if (lace < 255) break;
        }
    }
    if (!lacing.empty()) append_page(out, serial, sequence++, continued ? 1 : 0, lacing, body);
    for (size_t at = audio; at + OGG_PAGE_HEADER_BYTES <= file.size(); at += page_length(file, at)) {
        const size_t start = out.size();
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + page_length(file, at)));
        put_u32(out, start + 18, sequence++);
    }
    mend_page_checksums(out);
    return out;
}

// A comment packet of the vendor "v" and `count` empty comments.
std::vector<uint8_t> empty_comments(uint32_t count)
{
    std::vector<uint8_t> packet = {3, 'v', 'o', 'r', 'b', 'i', 's', 1, 0, 0, 0, 'v', 0, 0, 0, 0};
    put_u32(packet, 12, count);
    packet.resize(packet.size() + 4 * static_cast<size_t>(count), 0);
    packet.push_back(1); // framing bit
    return packet;
}

// The set-up memory stb_vorbis takes for `file` (0 when it refuses it).
uint32_t setup_bytes(const std::vector<uint8_t>& file, const stb_vorbis_alloc* memory)
{
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(file.data(), static_cast<int>(file.size()), &error, memory);
    if (decoder == nullptr) return 0;
    const uint32_t bytes = stb_vorbis_get_info(decoder).setup_memory_required;
    stb_vorbis_close(decoder);
    return bytes;
}

class OggCheckTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!kit_have_oggenc()) GTEST_SKIP() << "oggenc (vorbis-tools) is missing: scripts/setup.sh installs it";
        kit_fresh_program();
        audio_reset();
    }
    void TearDown() override
    {
        audio_reset();
        TempDirTest::TearDown();
    }

    // A recording of a tone (with an overtone) of `seconds`, as oggenc
    // writes it from raw 16-bit samples.
    std::vector<uint8_t> encode(int rate, int channels, double seconds)
    {
        std::vector<uint8_t> pcm;
        const int frames = static_cast<int>(rate * seconds);
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const int16_t v = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1234 * t));
            for (int c = 0; c < channels; ++c) {
                pcm.push_back(static_cast<uint8_t>(v & 0xff));
                pcm.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xff));
            }
        }
        write_file("tone.raw", pcm);
        const std::string command = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " + std::to_string(rate) +
                                    " -o '" + dir() + "/tone.ogg' '" + dir() + "/tone.raw'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file("tone.ogg");
    }

    // Whether music_open takes `file` as the title song's recording.
    bool opens(const std::vector<uint8_t>& file)
    {
        write_file("music/titl.ogg", file);
        stb_vorbis* decoder = music_open("", "music/", 0);
        if (decoder == nullptr) return false;
        stb_vorbis_close(decoder);
        return true;
    }
};

TEST_F(OggCheckTest, SoundRecordingsPassTheCheckAndOpen)
{
    struct row {
        int rate;
        int channels;
    } rows[] = {{8000, 1}, {11025, 2}, {44100, 2}};
    for (const row& r : rows) {
        const std::vector<uint8_t> file = encode(r.rate, r.channels, 0.2);
        const ogg_check_result result = ogg_check_bytes(file.data(), file.size());
        EXPECT_EQ(result.what, nullptr) << r.rate << " Hz: " << result.what << " " << result.value;
        EXPECT_TRUE(opens(file)) << r.rate << " Hz";
    }
}

// One field of one codebook of the set-up packet, patched.
enum class book_kind { lookup1, sparse };
enum class book_field { dimensions, minimum_exponent, delta_exponent, first_length };

TEST_F(OggCheckTest, PatchedCodebookFieldsAreRefusedBeforeTheDecoder)
{
    struct row {
        const char* why;
        book_kind kind;
        book_field field;
        uint32_t value;
        const char* what; // what the check names
    } rows[] = {
        // stb_vorbis converts (value count + 1)^dimensions to int: 2^40
        // is far out of range (undefined behaviour, stopped by UBSan).
        {"dimensions 40 of a lookup-1 book", book_kind::lookup1, book_field::dimensions, 40,
         "codebook lookup values to the power of the dimensions"},
        // Packed floats whose exponent can put them past the largest float.
        {"minimum value exponent 1023", book_kind::lookup1, book_field::minimum_exponent, 1023, "codebook minimum value"},
        {"delta value exponent 896", book_kind::lookup1, book_field::delta_exponent, 896, "codebook delta value"},
        // A codeword length of 32 in a sparse book: stb_vorbis refused it
        // and leaked the list of lengths it had read so far.
        {"codeword length 32 in a sparse book", book_kind::sparse, book_field::first_length, 31, "codeword length"},
    };
    const std::vector<uint8_t> sound = encode(8000, 1, 0.2);
    const std::vector<codebook_fields> books = codebooks_of(setup_packet(sound));
    for (const row& r : rows) {
        const codebook_fields* book = nullptr;
        for (const codebook_fields& b : books) {
            if (book == nullptr && (r.kind == book_kind::lookup1 ? b.lookup == 1 : b.sparse)) book = &b;
        }
        ASSERT_NE(book, nullptr) << r.why << ": oggenc wrote no such book";
        std::vector<uint8_t> file = sound;
        switch (r.field) {
        case book_field::dimensions: patch_setup_bits(file, book->dimensions_at, 16, r.value); break;
        case book_field::minimum_exponent: patch_setup_bits(file, book->minimum_at + 21, 10, r.value); break;
        case book_field::delta_exponent: patch_setup_bits(file, book->delta_at + 21, 10, r.value); break;
        case book_field::first_length: patch_setup_bits(file, book->first_length_at, 5, r.value); break;
        }
        mend_page_checksums(file);
        const ogg_check_result result = ogg_check_bytes(file.data(), file.size());
        ASSERT_NE(result.what, nullptr) << r.why;
        EXPECT_STREQ(result.what, r.what) << r.why;
        EXPECT_FALSE(opens(file)) << r.why;
    }
}

TEST_F(OggCheckTest, LargestFloatExponentStillPasses)
{
    // Exponent 895 with the largest mantissa is just below the largest float.
    std::vector<uint8_t> file = encode(8000, 1, 0.2);
    const std::vector<codebook_fields> books = codebooks_of(setup_packet(file));
    for (const codebook_fields& b : books) {
        if (b.lookup == 0) continue;
        patch_setup_bits(file, b.delta_at + 21, 10, VORBIS_MAX_FLOAT_EXPONENT);
        break;
    }
    mend_page_checksums(file);
    const ogg_check_result result = ogg_check_bytes(file.data(), file.size());
    EXPECT_EQ(result.what, nullptr) << result.what;
}

TEST_F(OggCheckTest, HeaderPageWithoutSegmentsIsRefused)
{
    // stb_vorbis would read such a page as one segment of the length left
    // from the page before: what it decodes would not be what was checked.
    std::vector<uint8_t> file = encode(8000, 1, 0.2);
    const size_t second_page = OGG_PAGE_HEADER_BYTES + 1 + VORBIS_ID_PACKET_BYTES;
    ASSERT_EQ(std::memcmp(&file[second_page], "OggS", 4), 0);
    std::vector<uint8_t> empty(file.begin(), file.begin() + OGG_PAGE_HEADER_BYTES);
    empty[5] = 0;  // no flags
    empty[26] = 0; // no segments
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(second_page), empty.begin(), empty.end());
    mend_page_checksums(file);
    const ogg_check_result result = ogg_check_bytes(file.data(), file.size());
    ASSERT_NE(result.what, nullptr);
    EXPECT_STREQ(result.what, "Ogg page without segments");
    EXPECT_FALSE(opens(file));
}

TEST_F(OggCheckTest, SetUpThatLeavesTooLittleMemoryForDecodingIsRefused)
{
    // stb_vorbis keeps back less memory than a type-2 residue takes while
    // decoding and would then write through a null pointer: a set-up that
    // leaves less than the largest decoding need is refused, though
    // stb_vorbis itself would open it. Each empty comment takes 16 bytes.
    const std::vector<uint8_t> sound = encode(8000, 1, 0.2);
    const uint32_t base = setup_bytes(with_comment_packet(sound, empty_comments(0)), nullptr);
    ASSERT_GT(base, 0u);
    std::vector<char> memory(MUSIC_DECODER_MEMORY_BYTES);
    const stb_vorbis_alloc alloc = {memory.data(), MUSIC_DECODER_MEMORY_BYTES};
    struct row {
        uint32_t left; // decoder memory left after the set-up
        bool opens;
    } rows[] = {{256 * 1024, true}, {64 * 1024, false}};
    for (const row& r : rows) {
        const uint32_t count = (MUSIC_DECODER_MEMORY_BYTES - r.left - base) / 16;
        const std::vector<uint8_t> file = with_comment_packet(sound, empty_comments(count));
        const ogg_check_result result = ogg_check_bytes(file.data(), file.size());
        EXPECT_EQ(result.what, nullptr) << r.left << ": " << result.what;
        EXPECT_NE(setup_bytes(file, &alloc), 0u) << r.left << ": stb_vorbis opens it in that memory";
        EXPECT_EQ(opens(file), r.opens) << r.left;
    }
}

TEST_F(OggCheckTest, DecodedSamplesEqualTheDecodersOwnShortOutput)
{
    const std::vector<uint8_t> file = encode(11025, 2, 0.5);
    write_file("music/titl.ogg", file);
    stb_vorbis* ours = music_open("", "music/", 0);
    ASSERT_NE(ours, nullptr);
    int error = 0;
    stb_vorbis* plain = stb_vorbis_open_filename((dir() + "/music/titl.ogg").c_str(), &error, nullptr);
    ASSERT_NE(plain, nullptr);
    short a[MUSIC_DECODE_SAMPLES];
    short b[MUSIC_DECODE_SAMPLES];
    int total = 0;
    for (;;) {
        const int got = music_decode(ours, 2, a, MUSIC_DECODE_FRAMES);
        const int want = stb_vorbis_get_samples_short_interleaved(plain, 2, b, MUSIC_DECODE_SAMPLES);
        ASSERT_EQ(got, want) << "after " << total << " frames";
        if (got == 0) break;
        for (int i = 0; i < got * 2; ++i) ASSERT_EQ(a[i], b[i]) << "sample " << total * 2 + i;
        total += got;
    }
    EXPECT_GT(total, 5000);
    stb_vorbis_close(plain);
    stb_vorbis_close(ours);
}

TEST_F(OggCheckTest, LoudSamplesOfARaisedCodebookClampWithoutOverflow)
{
    // A delta value 256 times its size passes the check (it is a float) but
    // makes samples far past full scale; the decoder's own 16-bit output
    // overflowed int on some of them (stopped by UBSan).
    const std::vector<uint8_t> sound = encode(8000, 1, 0.2);
    const std::vector<codebook_fields> books = codebooks_of(setup_packet(sound));
    int clamped = 0;
    for (const codebook_fields& b : books) {
        if (b.lookup == 0) continue;
        std::vector<uint8_t> file = sound;
        packet_bits r = {setup_packet(file), b.delta_at + 21};
        patch_setup_bits(file, b.delta_at + 21, 10, r.read(10) + 8);
        mend_page_checksums(file);
        write_file("music/titl.ogg", file);
        stb_vorbis* decoder = music_open("", "music/", 0);
        if (decoder == nullptr) continue;
        short samples[MUSIC_DECODE_SAMPLES];
        for (int got = 1; got != 0;) {
            got = music_decode(decoder, 1, samples, MUSIC_DECODE_FRAMES);
            for (int i = 0; i < got; ++i) clamped += samples[i] == INT16_MIN || samples[i] == INT16_MAX ? 1 : 0;
        }
        stb_vorbis_close(decoder);
    }
    EXPECT_GT(clamped, 0) << "no raised book reached full scale";
}

TEST_F(OggCheckTest, SeekLandsOnTheSameSampleAsTheDecodersOwnSeek)
{
    const std::vector<uint8_t> file = encode(22050, 2, 1.0);
    write_file("music/titl.ogg", file);
    int error = 0;
    stb_vorbis* plain = stb_vorbis_open_filename((dir() + "/music/titl.ogg").c_str(), &error, nullptr);
    ASSERT_NE(plain, nullptr);
    const unsigned length = stb_vorbis_stream_length_in_samples(plain);
    ASSERT_EQ(length, 22050u);
    stb_vorbis* ours = music_open("", "music/", 0);
    ASSERT_NE(ours, nullptr);
    for (const unsigned sample : {0u, 1u, 1000u, 4095u, length / 2, length - 1}) {
        ASSERT_EQ(music_seek(ours, 2, sample), 1) << sample;
        ASSERT_EQ(stb_vorbis_seek(plain, sample), 1) << sample;
        short a[MUSIC_DECODE_SAMPLES];
        short b[MUSIC_DECODE_SAMPLES];
        const int got = music_decode(ours, 2, a, 256);
        const int want = stb_vorbis_get_samples_short_interleaved(plain, 2, b, 512);
        ASSERT_EQ(got, want) << sample;
        for (int i = 0; i < got * 2; ++i) ASSERT_EQ(a[i], b[i]) << "sample " << sample << " + " << i / 2;
    }
    EXPECT_EQ(music_seek(ours, 2, length + 5000), 1) << "past the end: from the start";
    short a[MUSIC_DECODE_SAMPLES];
    EXPECT_EQ(music_decode(ours, 2, a, 256), 256);
    stb_vorbis_close(ours);
    stb_vorbis_close(plain);
}

TEST_F(OggCheckTest, SampleConversionClampsEveryFloat)
{
    struct row {
        float x;
        int16_t sample;
    } rows[] = {
        {0.0f, 0},
        {0.25f, 8192},
        {-0.25f, -8192},
        {1.0f / 32768, 1},
        {1.0f, 32767},
        {-1.0f, -32768},
        {-500.0f, -32768}, // the decoder's own integer step overflows here
        {1e30f, 32767},
        {-1e30f, -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
    };
    for (const row& r : rows) EXPECT_EQ(music_sample_from_float(r.x), r.sample) << r.x;
}

} // namespace
