// SPDX-License-Identifier: GPL-2.0-or-later
// Packed files: the worked run-length and prefix-code examples, the cache and
// the tail, round trips of the kit's packer, and every kind of damaged file.
#include "runtime/packed_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "tools/datakit/packer.h"
#include "platform/dos_memory.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"

namespace {

using bytes = std::vector<uint8_t>;

// A run-length pass record: escapes, flags and packed data after the head.
bytes rle_pass(uint32_t output_size, const bytes& escapes, bool skip_sequence, const bytes& data, int32_t sequence_length = -1)
{
    bytes rest;
    const uint32_t length = sequence_length < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(sequence_length);
    rest.push_back(static_cast<uint8_t>(length));
    rest.push_back(static_cast<uint8_t>(length >> 8));
    rest.push_back(static_cast<uint8_t>(length >> 16));
    rest.push_back(0);
    rest.push_back(static_cast<uint8_t>(escapes.size() | (skip_sequence ? 0x80 : 0)));
    rest.insert(rest.end(), escapes.begin(), escapes.end());
    rest.insert(rest.end(), data.begin(), data.end());
    return raw_pass(1, output_size, rest);
}

// A prefix-code pass record: code-length counts, alphabet and stream.
bytes vle_pass(uint32_t output_size, bool delta, const bytes& counts, const bytes& alphabet, const bytes& stream)
{
    bytes rest;
    rest.push_back(static_cast<uint8_t>(counts.size() | (delta ? 0x80 : 0)));
    rest.insert(rest.end(), counts.begin(), counts.end());
    rest.insert(rest.end(), alphabet.begin(), alphabet.end());
    rest.insert(rest.end(), stream.begin(), stream.end());
    return raw_pass(2, output_size, rest);
}

bytes repeat(uint8_t value, size_t count) { return bytes(count, value); }

bytes concat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PackedFileTest : public DataDirTest {
protected:
    // Unpacks a file written with these bytes; the chunk's leading bytes, or
    // nothing (and no chunk left behind) on failure.
    bool unpack(const bytes& file, bytes& out, const char* name = "t.pre")
    {
        write_file(name, file);
        const uint16_t top_before = mmgr_last_live_chunk;
        uint8_t* chunk = file_decomp_internal(name, 0, 0);
        if (chunk == nullptr) {
            EXPECT_EQ(mmgr_last_live_chunk, top_before) << "a failed load leaves no chunk";
            return false;
        }
        const uint32_t size = static_cast<uint32_t>(file[1] | (file[2] << 8) | (file[3] << 16));
        EXPECT_EQ(mmgr_get_chunk_size(chunk), (size + 15) / 16) << "whole paragraphs of the unpacked size";
        out.assign(chunk, chunk + size);
        mmgr_release(chunk);
        return true;
    }
};

TEST_F(PackedFileTest, SinglePassAndOnePassBehindAMultiPassHeadAgree)
{
    const bytes pass = rle_pass(100, {0xF0}, true, {'a', 0xF0, 98, 'b', 'c'});
    bytes single, multi;
    ASSERT_TRUE(unpack(pass, single, "single.pre"));
    ASSERT_TRUE(unpack(multi_pass_file(100, {pass}), multi, "multi.pre"));
    EXPECT_EQ(single, concat({{'a'}, repeat('b', 98), {'c'}}));
    EXPECT_EQ(multi, single);
}

TEST_F(PackedFileTest, SequenceStageRepeatsTheMarkedBytes)
{
    const uint8_t m = 0xEE;
    const struct {
        uint8_t count;
        bytes expected;
    } cases[] = {
        {3, {'A', 'B', 'A', 'B', 'A', 'B'}},
        {1, {'A', 'B'}},
        {0, [] {
             bytes b;
             for (int i = 0; i < 256; ++i) b.insert(b.end(), {'A', 'B'});
             return b;
         }()},
    };
    for (const auto& c : cases) {
        const bytes data = {'x', m, 'A', 'B', m, c.count, m, m, 7, 'y'}; // the empty sequence writes nothing
        const bytes expected = concat({{'x'}, c.expected, {'y'}});
        bytes out;
        ASSERT_TRUE(unpack(rle_pass(static_cast<uint32_t>(expected.size()), {0xF1, m}, false, data), out)) << int(c.count);
        EXPECT_EQ(out, expected) << int(c.count);
    }
}

TEST_F(PackedFileTest, SingleStageEscapesWriteTheirRuns)
{
    const bytes data = {'a', 0xF1, 0, 'x', 0xF3, 0x2C, 0x01, 'y', 0xF4, 'z', 0xF2, 0xF4, 0xF1, 2, 0xF1};
    const bytes expected = concat({{'a'}, repeat('y', 300), repeat('z', 3), {0xF4}, repeat(0xF1, 2)});
    bytes out;
    ASSERT_TRUE(unpack(rle_pass(static_cast<uint32_t>(expected.size()), {0xF1, 0xF2, 0xF3, 0xF4}, true, data), out));
    EXPECT_EQ(out, expected);
}

TEST_F(PackedFileTest, PrefixCodesAreCanonicalAndDeltaAddsThePreviousByte)
{
    // L = 2, counts 1 and 2, alphabet x y z: 0 = x, 10 = y, 11 = z.
    const bytes counts = {1, 2};
    const bytes alphabet = {'x', 'y', 'z'};
    const struct {
        bool delta;
        bytes stream;
        bytes expected;
    } cases[] = {
        {false, {0b01011000}, {'x', 'y', 'z'}},                                          // 0 10 11
        {true, {0b01000000}, {'x', static_cast<uint8_t>('x' + 'y')}},                   // 0 10
        {false, {0b11111111, 0b11111111, 0b11000000}, repeat('z', 9)},                   // long runs of one code
    };
    for (const auto& c : cases) {
        bytes out;
        ASSERT_TRUE(unpack(vle_pass(static_cast<uint32_t>(c.expected.size()), c.delta, counts, alphabet, c.stream), out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(PackedFileTest, CodesLongerThanEightBitsAreDecoded)
{
    // Ten codes of length 10 after one of length 1: 0 = 'a', 1000000000.. = 'b'...
    bytes counts(10, 0);
    counts[0] = 1;
    counts[9] = 10;
    bytes alphabet = {'a'};
    for (uint8_t s = 'b'; s < 'b' + 10; ++s) alphabet.push_back(s);
    // a, then the 10-bit code 1000000011 (the fourth long code, 'e'), then a.
    const bytes stream = {0b01000000, 0b01100000};
    bytes out;
    ASSERT_TRUE(unpack(vle_pass(3, false, counts, alphabet, stream), out));
    EXPECT_EQ(out, (bytes{'a', 'e', 'a'}));
}

TEST_F(PackedFileTest, WithoutATailTheCachedChunkIsRevived)
{
    const bytes data = concat({repeat('q', 200), repeat('r', 56)});
    write_packed("cached.pre", data, {pack_method::run_length});
    uint8_t* first = file_decomp_internal("cached.pre", 0, 0);
    ASSERT_NE(first, nullptr);
    first[0] = 'Q'; // marks this copy
    unload_resource(first);
    ASSERT_EQ(std::remove("cached.pre"), 0);
    uint8_t* again = file_decomp_internal("cached.pre", 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 'Q');
    unload_resource(again);
    EXPECT_EQ(file_decomp_internal("cached.pre", 0, 256), nullptr) << "a tail never asks the cache";
}

// Behind the data of a tail load lies what the work area left: the packed file
// where the loader put it (ending at paragraph P + 4), partly overwritten by
// the output, the prefix-code pass's one extra byte, and zeros after that.
TEST_F(PackedFileTest, TailLoadsKeepTheWorkAreaBehindTheData)
{
    const bytes data = concat({repeat('t', 60), {1, 2, 3}, repeat('u', 37)});
    const uint32_t p = 7;  // 100 bytes take 7 paragraphs
    const uint32_t work_end = (p + PACKED_WORK_EXTRA_PARAGRAPHS) * 16;
    for (pack_method method : {pack_method::run_length, pack_method::prefix_code, pack_method::prefix_code_delta}) {
        const bytes file = pack_file(data, {method});
        write_file("tail.pre", file);
        std::memset(memory + 0x10000, 0xCC, 0x1000); // what the arena held before
        uint8_t* chunk = file_decomp_internal("tail.pre", 0, 256);
        ASSERT_NE(chunk, nullptr);
        ASSERT_EQ(mmgr_get_chunk_size(chunk), p + 16);
        bytes expected((p + 16) * 16, 0);
        const uint32_t file_paragraphs = static_cast<uint32_t>((file.size() + 15) / 16);
        std::copy(file.begin(), file.end(), expected.begin() + (work_end - file_paragraphs * 16));
        std::copy(data.begin(), data.end(), expected.begin());
        if (method != pack_method::run_length) {
            // The stream ends in zero bits: the extra symbol is the first of the alphabet.
            const uint8_t first_symbol = file[5 + (file[4] & 0x7F)];
            expected[data.size()] = method == pack_method::prefix_code_delta ? static_cast<uint8_t>(first_symbol + data.back())
                                                                               : first_symbol;
        }
        EXPECT_EQ(bytes(chunk, chunk + expected.size()), expected) << static_cast<int>(method);
        mmgr_release(chunk);
    }
}

struct invalid_case {
    const char* what;
    bytes file;
};

std::vector<invalid_case> invalid_pack_types()
{
    const bytes good_rle = rle_pass(8, {0xF1}, true, {0xF1, 8, 'a'});
    return {
        {"method 3", raw_pass(3, 16, bytes(12, 0))},
        {"empty file", {}},
        {"multi-pass head with no passes", {0x80, 16, 0, 0}},
        {"final size 0", {1, 0, 0, 0, 0, 0, 0, 0, 0x81, 0xF1}},
        {"work area beyond 16-bit paragraphs", raw_pass(1, 0xFFFF0, bytes(12, 0))},
        {"second pass of method 0", multi_pass_file(8, {good_rle, raw_pass(0, 8, {})})},
        {"file larger than the work area", concat({good_rle, bytes(80, 0)})},
        {"pass output beyond the chunk", multi_pass_file(8, {rle_pass(0x8000, {0xF1}, true, {0xF1, 8, 'a'})})},
        {"run past the chunk", rle_pass(8, {0xF1, 0xF2, 0xF3}, true, {0xF3, 0xFF, 0xFF, 'a'})},
        {"sequence past the chunk", rle_pass(8, {0xF1, 0xEE}, false, {0xEE, 'a', 'b', 'c', 'd', 0xEE, 0})},
        {"sequence without its closing marker", rle_pass(8, {0xF1, 0xEE}, false, {0xEE, 'a', 'b'})},
        {"sequence length beyond the file", rle_pass(8, {0xF1, 0xEE}, false, {'a'}, 0x1000)},
        {"run-length input ends early", rle_pass(8, {0xF1}, true, {0xF1, 4, 'a'})},
        {"alphabet over 256 symbols", vle_pass(8, false, {0, 0, 0, 0, 0, 0, 0, 0, 255, 45}, bytes(300, 1), {})},
        {"more codes than the code space", vle_pass(8, false, {3}, {'a', 'b', 'c'}, {0})},
        {"bit pattern with no code", vle_pass(8, false, {1, 1}, {'a', 'b'}, {0xFF, 0xFF})},
        {"no code lengths", vle_pass(8, false, {}, {}, {0})},
        {"seventeen code lengths", vle_pass(8, false, bytes(17, 0), {}, {0})},
        {"prefix-code head cut short", {2, 8, 0, 0, 3, 1}},
    };
}

TEST_F(PackedFileTest, DamagedDataIsAnInvalidPackType)
{
    for (const auto& c : invalid_pack_types()) {
        bytes out;
        EXPECT_FALSE(unpack(c.file, out)) << c.what;
    }
}

TEST_F(PackedFileTest, FailuresEndWithTheirOwnMessages)
{
    write_file("bad.pre", raw_pass(3, 16, bytes(12, 0)));
    EXPECT_EXIT(file_decomp_fatal("bad.pre"), ::testing::ExitedWithCode(1), "bad\\.pre INVALID PACK TYPE");
    EXPECT_EXIT(file_decomp_fatal("missing.pre"), ::testing::ExitedWithCode(1), "missing\\.pre FILE ERROR");
    runtime_hooks.invalid_pack_type_error_format = "Invalid packed resource: %s";
    runtime_hooks.file_size_error_format = "File size error: %s";
    EXPECT_EXIT(file_decomp_fatal("bad.pre"), ::testing::ExitedWithCode(1), "Invalid packed resource: bad\\.pre");
    EXPECT_EXIT(file_decomp_fatal("missing.pre"), ::testing::ExitedWithCode(1), "File size error: missing\\.pre");
}

// Compressible data: runs and repeated phrases over a small alphabet.
bytes sample_data(std::mt19937& random, size_t size)
{
    bytes data;
    std::uniform_int_distribution<int> symbol(0, 5), run(1, 40), kind(0, 3);
    while (data.size() < size) {
        if (kind(random) == 0 && data.size() > 8) {
            const size_t from = data.size() - 8;
            for (size_t i = 0; i < 8; ++i) data.push_back(data[from + i]);
        } else {
            data.insert(data.end(), static_cast<size_t>(run(random)), static_cast<uint8_t>('0' + symbol(random)));
        }
    }
    data.resize(size);
    return data;
}

TEST_F(PackedFileTest, EveryPackedFileUnpacksToItsInput)
{
    const std::vector<std::vector<pack_method>> combos = {
        {pack_method::run_length},
        {pack_method::run_length_sequences},
        {pack_method::prefix_code},
        {pack_method::prefix_code_delta},
        {pack_method::run_length, pack_method::prefix_code},
        {pack_method::prefix_code_delta, pack_method::run_length_sequences},
        {pack_method::run_length_sequences, pack_method::prefix_code, pack_method::run_length},
    };
    std::mt19937 random(1990);
    const size_t sizes[] = {1, 2, 15, 16, 17, 255, 256, 1000, 4097, 16385, 70000};
    for (size_t size : sizes) {
        const bytes data = sample_data(random, size);
        for (size_t k = 0; k < combos.size(); ++k) {
            const bytes file = pack_file(data, combos[k], combos[k].size() > 1);
            ASSERT_FALSE(file.empty());
            bytes out;
            const std::string name = "r" + std::to_string(size) + "_" + std::to_string(k) + ".pre";
            ASSERT_TRUE(unpack(file, out, name.c_str())) << name;
            ASSERT_EQ(out, data) << name;
        }
    }
}

TEST_F(PackedFileTest, EscapeChoicesOfTheRunLengthPacker)
{
    std::mt19937 random(7);
    const bytes data = concat({sample_data(random, 3000), repeat('9', 70000), {0, 1, 2, 3}});
    for (int escapes = 1; escapes <= 6; ++escapes) {
        for (bool sequences : {false, true}) {
            if (sequences && escapes < 2) continue;
            const bytes file = pack_run_length_pass(data, rle_options{escapes, sequences});
            ASSERT_FALSE(file.empty());
            bytes out;
            const std::string name = "e" + std::to_string(escapes) + (sequences ? "s" : "") + ".pre";
            ASSERT_TRUE(unpack(file, out, name.c_str())) << name;
            ASSERT_EQ(out, data) << name;
        }
    }
}

// A prefix-code stream whose codes run on past the end of the chunk is
// invalid packed data; bits it takes from inside the chunk (here the zeroed
// tail behind the work area) are read as the DOS decoder read them.
TEST_F(PackedFileTest, AStreamRunningPastTheChunkIsInvalid)
{
    // Two one-bit codes: 0 is 'a', 1 is 'b'. 500 bytes (and the one extra
    // symbol) need 501 bits; the file holds 8 bytes of head, counts and
    // alphabet, then the stream.
    struct stream_case {
        const char* what;
        size_t stream_bytes;
        uint32_t tail;
        bool loads;
    };
    const stream_case cases[] = {
        {"whole stream", 63, 0, true},
        {"cut stream at the chunk end", 8, 0, false},
        {"cut stream with a zeroed tail behind it", 8, 256, true},
    };
    for (const stream_case& c : cases) {
        const bytes file = vle_pass(500, false, {2}, {'a', 'b'}, repeat(0x55, c.stream_bytes));
        write_file("cut.pre", file);
        uint8_t* chunk = file_decomp_internal("cut.pre", 0, c.tail);
        EXPECT_EQ(chunk != nullptr, c.loads) << c.what;
        if (chunk == nullptr) continue;
        // 0x55 is 0101...: a, b, a, b, then zero bits ('a') where the cut stream ends.
        const size_t from_stream = std::min<size_t>(500, c.stream_bytes * 8);
        for (size_t i = 0; i < 500; ++i) ASSERT_EQ(chunk[i], i < from_stream ? "ab"[i % 2] : 'a') << c.what << " byte " << i;
        mmgr_release(chunk);
    }
}

TEST_F(PackedFileTest, DamagedVariantsOfGoodFilesNeverReadOutside)
{
    std::mt19937 random(3);
    const bytes data = sample_data(random, 3000);
    const std::vector<std::vector<pack_method>> combos = {
        {pack_method::run_length_sequences},
        {pack_method::prefix_code_delta},
        {pack_method::run_length, pack_method::prefix_code},
    };
    int variant = 0;
    for (const auto& combo : combos) {
        const bytes good = pack_file(data, combo, combo.size() > 1);
        // Truncated files: either the unpacker notices, or the work area gives
        // it bytes that were never written; it never leaves the chunk.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{5}, size_t{9}, good.size() / 2, good.size() - 1}) {
            bytes out;
            unpack(bytes(good.begin(), good.begin() + static_cast<long>(cut)), out, ("v" + std::to_string(variant++)).c_str());
        }
        // Flipped bytes anywhere in the first 64 bytes and at random places.
        std::uniform_int_distribution<size_t> place(0, good.size() - 1);
        for (int flip = 0; flip < 200; ++flip) {
            bytes damaged = good;
            const size_t at = flip < 64 ? static_cast<size_t>(flip) % damaged.size() : place(random);
            damaged[at] ^= static_cast<uint8_t>(1u << (flip % 8));
            bytes out;
            unpack(damaged, out, ("v" + std::to_string(variant++)).c_str());
        }
    }
    EXPECT_EQ(mmgr_last_live_chunk, 0);
}

} // namespace
