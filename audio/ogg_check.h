// SPDX-License-Identifier: GPL-2.0-or-later
// The check of an Ogg Vorbis file's three header packets (identification,
// comments, set-up) before stb_vorbis opens it: framing, counts, sizes and
// value ranges, so that the decoder never meets a header value it trusts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr uint32_t OGG_CHECK_READ_LIMIT = 1u << 20;    // the headers end within the first megabyte
constexpr uint32_t OGG_PAGE_HEADER_BYTES = 27;
constexpr uint32_t VORBIS_ID_PACKET_BYTES = 30;
constexpr int32_t VORBIS_MAX_CHANNELS = 16;            // stb_vorbis's limit
constexpr int32_t VORBIS_MIN_BLOCK_LOG = 6;
constexpr int32_t VORBIS_MAX_BLOCK_LOG = 13;
constexpr int32_t VORBIS_CODEBOOK_SIZE_BITS = 24;      // ilog(dimensions) + ilog(entries), the reference decoder's limit
constexpr int32_t VORBIS_MAX_CODEWORD_LENGTH = 31;     // stb_vorbis refuses 32
constexpr uint32_t VORBIS_MAX_FLOAT_EXPONENT = 895;    // the largest packed exponent whose value fits a float
constexpr int64_t VORBIS_MAX_LOOKUP1_POWER = INT32_MAX; // stb_vorbis takes powers of the value count as int
constexpr int32_t VORBIS_MAX_FLOOR1_VALUES = 65;       // the format's limit

// The outcome: `what` names what was being read when the check failed (null
// when the headers are sound), `value` the value found there.
struct ogg_check_result {
    const char* what;
    uint64_t value;
};

// Checks the header packets of a file in memory (its first bytes are enough;
// only the first OGG_CHECK_READ_LIMIT are looked at).
ogg_check_result ogg_check_bytes(const uint8_t* data, uint64_t size);
// Reads the first bytes of `file` from its start (at most
// OGG_CHECK_READ_LIMIT) into `head` and leaves the file at its start again;
// false when reading or seeking fails.
bool ogg_read_head(FILE* file, std::vector<uint8_t>& head);
