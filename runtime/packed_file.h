// SPDX-License-Identifier: GPL-2.0-or-later
// Packed files: loading a packed file into a chunk and unpacking it in place
// with its run-length and prefix-code passes. Every pass is bounded by the
// chunk; data that would leave it is an invalid pack type.
#pragma once

#include <cstdint>

constexpr uint8_t PACKED_MULTI_PASS_FLAG = 0x80;
constexpr uint8_t PACKED_PASS_COUNT_MASK = 0x7F;
constexpr uint8_t PACKED_METHOD_RUN_LENGTH = 1;
constexpr uint8_t PACKED_METHOD_PREFIX_CODE = 2;
constexpr uint32_t PACKED_HEAD_BYTES = 4;
// The packed input ends this many paragraphs behind the unpacked size.
constexpr uint32_t PACKED_WORK_EXTRA_PARAGRAPHS = 4;
constexpr uint8_t PACKED_ESCAPE_COUNT_MASK = 0x7F;
constexpr uint8_t PACKED_SKIP_SEQUENCE_FLAG = 0x80;
constexpr uint8_t PACKED_CODE_LENGTH_MASK = 0x7F;
constexpr uint8_t PACKED_DELTA_FLAG = 0x80;
constexpr int PACKED_MAX_CODE_LENGTH = 16;
constexpr int PACKED_ALPHABET_LIMIT = 256;
constexpr uint8_t PACKED_LONG_CODE_MARK = 64;
// Result of a pass that would read or write outside its chunk.
constexpr int32_t PACKED_INVALID = -1;

// The u24 little-endian sizes of packed heads and pass records.
uint32_t packed_read_u24(const uint8_t* p);

// Loads and unpacks a packed file into a chunk named after the path, with
// `tail` zeroed bytes of room behind the data (tail 0: the cache is asked
// first). Null on failure, or a fatal error when `fatal` is nonzero.
uint8_t* file_decomp_internal(const char* path, int fatal, uint32_t tail);

// Unpacks, in place, the packed data lying at byte `data_start` of a work area
// of `work_paragraphs` paragraphs at the start of `chunk` (`chunk_bytes` long).
// 1 on success, 0 for an invalid pack type.
int packed_unpack_work_area(uint8_t* chunk, uint32_t chunk_bytes, uint32_t work_paragraphs, uint32_t data_start);

// One run-length pass whose record lies at `pass_offset` of the chunk; output
// from the chunk start. The sequence stage's output is moved to end at
// `work_end_paragraph`. -> the pass's output size, or PACKED_INVALID.
int32_t file_decomp_rle(uint8_t* chunk, uint32_t chunk_bytes, uint32_t pass_offset, uint32_t work_end_paragraph);
// The single stage: runs by escape table until `size` bytes are written.
// -> bytes written, or PACKED_INVALID when it would read or write out of bounds.
int32_t file_decomp_rle_single(const uint8_t* input, uint32_t input_bytes, uint8_t* output, uint32_t output_capacity,
                               uint32_t size, const uint8_t escape_table[256]);
// One prefix-code pass at `pass_offset` of the chunk; output from the chunk start.
// -> the pass's output size, or PACKED_INVALID.
int32_t file_decomp_vle(uint8_t* chunk, uint32_t chunk_bytes, uint32_t pass_offset);
