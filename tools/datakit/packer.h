// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: writes packed files with the two methods the unpacker reads —
// run-length passes (escapes, optional sequence stage) and prefix-code passes
// (with or without delta) — single-pass or behind a multi-pass head.
#pragma once

#include <cstdint>
#include <vector>

enum class pack_method {
    run_length,           // single stage only (sequence stage skipped)
    run_length_sequences, // sequence stage over the single-stage stream
    prefix_code,
    prefix_code_delta,
};

struct rle_options {
    int escape_count = 4;        // 1..127; the sequence stage needs at least 2
    bool sequence_stage = false; // the marker (escape 2) must be a byte absent from the data
};

// One run-length pass record (method byte, sizes, escapes, packed data).
// Empty when the options cannot encode the data (no free byte for the marker).
std::vector<uint8_t> pack_run_length_pass(const std::vector<uint8_t>& data, const rle_options& options);
// One prefix-code pass record: canonical code lengths from the symbol counts.
std::vector<uint8_t> pack_prefix_code_pass(const std::vector<uint8_t>& data, bool delta);
std::vector<uint8_t> pack_pass(const std::vector<uint8_t>& data, pack_method method);

// A packed file whose passes unpack in the given order (passes[0] first).
// One pass without `multi_pass_head` is written as a single-pass file. Only a
// file that the game's loader unpacks in place to exactly `data` is returned;
// otherwise (the options cannot encode the data, or unpacking in place would
// overwrite packed bytes not yet read) the result is empty.
std::vector<uint8_t> pack_file(const std::vector<uint8_t>& data, const std::vector<pack_method>& passes,
                               bool multi_pass_head = false);

// 1 when `file` unpacked in place, as the loader lays it out (the file ending
// at the end of a work area four paragraphs longer than the data), gives
// exactly `data`.
int packed_file_unpacks_in_place(const std::vector<uint8_t>& file, const std::vector<uint8_t>& data);

// A pass record written by hand: method, output size and the bytes after the head.
std::vector<uint8_t> raw_pass(uint8_t method, uint32_t output_size, const std::vector<uint8_t>& rest);
// A multi-pass head followed by the given pass records.
std::vector<uint8_t> multi_pass_file(uint32_t final_size, const std::vector<std::vector<uint8_t>>& passes);
