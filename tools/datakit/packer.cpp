// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the packer for run-length and prefix-code passes.
#include "tools/datakit/packer.h"

#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/packed_file.h"

#include <algorithm>
#include <array>
#include <queue>

namespace {

// Builds packed files for the runtime unpacker. Run-length pass records replace runs with
// escape-byte codes and can add a sequence stage for repeated blocks; prefix-code pass records use
// canonical code lengths, optionally over byte deltas. pack_file applies the passes from last to
// first, so passes[0] is the outermost record and unpacks first, and adds a multi-pass head when
// needed. It returns the file only when packed_unpack_work_area, run on the loader's in-place
// layout, gives back the data. raw_pass and multi_pass_file write records byte for byte with no
// checks.
void put_u24(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value >> 16));
}

// Escape k (1-based, escapes[k - 1]) chooses the code: escape 1 is an 8-bit count then the value,
// escape 2 is one copy of a byte that is itself an escape, escape 3 is a 16-bit count, and escape
// k ≥ 4 is a run of exactly k - 1.
struct run_encoder {
    std::array<uint8_t, 256> escape_number{}; // 0: literal byte
    std::vector<uint8_t> escapes;             // escape k is escapes[k - 1]
    bool avoid_marker = false;
    uint8_t marker = 0;

    bool is_marker(uint32_t byte) const { return avoid_marker && byte == marker; }

    // Writes one run of `value`, as much of `length` as one code allows; returns
    // how many copies it wrote.
    uint32_t emit(std::vector<uint8_t>& out, uint8_t value, uint32_t length) const
    {
        const int e = static_cast<int>(escapes.size());
        // A plain byte in a run of 1 or 2 is written as a literal, one copy per call, so a run of
        // 2 costs two bytes.
        if (escape_number[value] == 0 && length < 3) {
            out.push_back(value);
            return 1;
        }
        if (length > 255 && e >= 3) {
            uint32_t count = std::min<uint32_t>(length, 0xFFFF);
            while (is_marker(count & 0xFF) || is_marker(count >> 8)) --count;
            out.push_back(escapes[2]);
            out.push_back(static_cast<uint8_t>(count));
            out.push_back(static_cast<uint8_t>(count >> 8));
            out.push_back(value);
            return count;
        }
        // Exact-length escapes are tried from the longest down; with four escapes, a run of 3
        // becomes escapes[3] followed by the value.
        for (int k = e; k >= 4; --k) {
            if (static_cast<uint32_t>(k - 1) == length) {
                out.push_back(escapes[k - 1]);
                out.push_back(value);
                return length;
            }
        }
        // In the sequence stage, escape 2 is the marker itself and is never written, so single
        // escaped bytes take the general code below.
        if (length == 1 && e >= 2 && !avoid_marker) {
            out.push_back(escapes[1]);
            out.push_back(value);
            return 1;
        }
        uint32_t count = std::min<uint32_t>(length, 255);
        // The marker is at least 4, so stepping the count down never reaches zero.
        if (is_marker(count)) --count;
        out.push_back(escapes[0]);
        out.push_back(static_cast<uint8_t>(count));
        out.push_back(value);
        return count;
    }
};

// At each position, tries every block length up to 32 and counts back-to-back repeats, up to 256.
// A code costs m + 3 bytes (marker, block, marker, count), so the saving is m × times − (m + 3).
// For example, "ab" three times saves 6 − 5 = 1, and a single byte needs five copies to save
// anything. The strict > keeps the shorter block on ties.
std::vector<uint8_t> sequence_stage(const std::vector<uint8_t>& stream, uint8_t marker)
{
    constexpr size_t MAX_BLOCK = 32;
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < stream.size()) {
        size_t best_length = 0, best_times = 0;
        long best_saving = 0;
        for (size_t m = 1; m <= MAX_BLOCK && i + m <= stream.size(); ++m) {
            size_t times = 1;
            while (times < 256 && i + (times + 1) * m <= stream.size() &&
                   std::equal(stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + m),
                              stream.begin() + static_cast<long>(i + times * m))) {
                ++times;
            }
            const long saving = static_cast<long>(m * times) - static_cast<long>(m + 3);
            if (times >= 2 && saving > best_saving) {
                best_saving = saving;
                best_length = m;
                best_times = times;
            }
        }
        if (best_length == 0) {
            out.push_back(stream[i++]);
            continue;
        }
        out.push_back(marker);
        out.insert(out.end(), stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + best_length));
        out.push_back(marker);
        out.push_back(static_cast<uint8_t>(best_times & 0xFF));
        i += best_length * best_times;
    }
    return out;
}

// Canonical code lengths (at most 16) from symbol counts.
std::array<int, 256> code_lengths(const std::array<uint32_t, 256>& counts)
{
    // Builds a Huffman tree from a min-weight queue, with ties going to the lower node index, and
    // keeps only parent links; each symbol's length is its leaf's depth. A single used symbol gets
    // length 1. If any depth passes 16, every used symbol gets one flat length, the smallest with
    // 2^flat ≥ used; 200 symbols give 8.
    std::array<int, 256> lengths{};
    struct node {
        uint64_t weight;
        int index;
    };
    std::vector<int> parent;
    std::vector<int> leaf_of(256, -1);
    auto cmp = [](const node& a, const node& b) { return a.weight > b.weight || (a.weight == b.weight && a.index > b.index); };
    std::priority_queue<node, std::vector<node>, decltype(cmp)> queue(cmp);
    int used = 0;
    for (int s = 0; s < 256; ++s) {
        if (counts[s] == 0) continue;
        leaf_of[s] = static_cast<int>(parent.size());
        parent.push_back(-1);
        queue.push({counts[s], leaf_of[s]});
        ++used;
    }
    if (used == 1) {
        for (int s = 0; s < 256; ++s) {
            if (counts[s] != 0) lengths[s] = 1;
        }
        return lengths;
    }
    while (queue.size() > 1) {
        const node a = queue.top();
        queue.pop();
        const node b = queue.top();
        queue.pop();
        const int joined = static_cast<int>(parent.size());
        parent.push_back(-1);
        parent[a.index] = joined;
        parent[b.index] = joined;
        queue.push({a.weight + b.weight, joined});
    }
    int longest = 0;
    for (int s = 0; s < 256; ++s) {
        if (leaf_of[s] < 0) continue;
        int depth = 0;
        for (int n = leaf_of[s]; parent[n] >= 0; n = parent[n]) ++depth;
        lengths[s] = depth;
        longest = std::max(longest, depth);
    }
    if (longest > 16) {
        int flat = 1;
        while ((1 << flat) < used) ++flat;
        for (int s = 0; s < 256; ++s) {
            if (counts[s] != 0) lengths[s] = flat;
        }
    }
    return lengths;
}

} // namespace

std::vector<uint8_t> pack_run_length_pass(const std::vector<uint8_t>& data, const rle_options& options)
{
    // The escape count is clamped to 1..127, and the sequence stage needs escape 2 free to act as
    // the marker.
    const int escape_count = std::clamp(options.escape_count, 1, 127);
    if (options.sequence_stage && escape_count < 2) return {};
    std::array<uint32_t, 256> counts{};
    for (uint8_t b : data) ++counts[b];
    run_encoder encoder;
    if (options.sequence_stage) {
        // Escape 2 is the marker: a byte the data never holds, above 3 so that
        // a run count can always step around it.
        int marker = -1;
        for (int v = 255; v >= 4 && marker < 0; --v) {
            if (counts[v] == 0) marker = v;
        }
        if (marker < 0) return {};
        encoder.avoid_marker = true;
        encoder.marker = static_cast<uint8_t>(marker);
    }
    std::vector<int> order;
    for (int v = 0; v < 256; ++v) {
        if (!encoder.avoid_marker || v != encoder.marker) order.push_back(v);
    }
    // The least frequent bytes become escapes, with ties going to the lower value, since every
    // occurrence of an escape byte in the data needs a longer code.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] < counts[b]; });
    for (int k = 0; k < escape_count; ++k) {
        if (encoder.avoid_marker && k == 1) {
            encoder.escapes.push_back(encoder.marker);
        } else {
            // With the marker at escape 2, the later escapes shift back one place in order: escape
            // 1 is order[0], escape 3 is order[1] and escape 4 is order[2].
            encoder.escapes.push_back(static_cast<uint8_t>(order[static_cast<size_t>(k - (encoder.avoid_marker && k > 1 ? 1 : 0))]));
        }
    }
    for (int k = 0; k < escape_count; ++k) encoder.escape_number[encoder.escapes[k]] = static_cast<uint8_t>(k + 1);

    std::vector<uint8_t> stream;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 0xFFFF) ++run;
        size_t done = 0;
        while (done < run) done += encoder.emit(stream, data[i], static_cast<uint32_t>(run - done));
        i += run;
    }
    std::vector<uint8_t> body = options.sequence_stage ? sequence_stage(stream, encoder.marker) : stream;

    std::vector<uint8_t> pass;
    // Head: method 1, the unpacked size and the body size as 24-bit values, a zero byte, then the
    // escape count with 0x80 set when there is no sequence stage, so 4 escapes give 0x04 or 0x84.
    pass.push_back(1);
    put_u24(pass, static_cast<uint32_t>(data.size()));
    put_u24(pass, static_cast<uint32_t>(body.size()));
    pass.push_back(0);
    pass.push_back(static_cast<uint8_t>(escape_count | (options.sequence_stage ? 0 : 0x80)));
    pass.insert(pass.end(), encoder.escapes.begin(), encoder.escapes.end());
    pass.insert(pass.end(), body.begin(), body.end());
    return pass;
}

std::vector<uint8_t> pack_prefix_code_pass(const std::vector<uint8_t>& data, bool delta)
{
    std::vector<uint8_t> symbols(data.size());
    uint8_t previous = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // Each delta symbol is the byte minus the byte before it, modulo 256, starting from 0:
        // data 5, 7, 7 gives 5, 2, 0.
        symbols[i] = delta ? static_cast<uint8_t>(data[i] - previous) : data[i];
        previous = data[i];
    }
    std::array<uint32_t, 256> counts{};
    for (uint8_t s : symbols) ++counts[s];
    // Empty data still gets one symbol, so the table holds one code of length 1.
    if (symbols.empty()) counts[0] = 1;
    const std::array<int, 256> lengths = code_lengths(counts);
    int longest = 1;
    for (int s = 0; s < 256; ++s) longest = std::max(longest, lengths[s]);
    std::vector<int> alphabet;
    for (int s = 0; s < 256; ++s) {
        if (lengths[s] != 0) alphabet.push_back(s);
    }
    // Canonical codes: symbols are sorted by length, with ascending value within a length. The
    // code counts up and shifts left when the length grows, so lengths a 1, b 2, c 2 give 0, 10,
    // 11.
    std::stable_sort(alphabet.begin(), alphabet.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
    std::array<uint32_t, 256> code{};
    std::vector<uint8_t> per_length(static_cast<size_t>(longest) + 1, 0);
    uint32_t next = 0;
    int current = 0;
    for (int s : alphabet) {
        while (current < lengths[s]) {
            next <<= 1;
            ++current;
        }
        code[s] = next++;
        ++per_length[static_cast<size_t>(lengths[s])];
    }

    std::vector<uint8_t> pass;
    pass.push_back(2);
    put_u24(pass, static_cast<uint32_t>(data.size()));
    // Head: method 2, the output size, then the longest length with 0x80 set for delta, the number
    // of codes of each length 1..longest, and the symbols in code order; code bits follow, high
    // bit first.
    pass.push_back(static_cast<uint8_t>(longest | (delta ? 0x80 : 0)));
    for (int k = 1; k <= longest; ++k) pass.push_back(per_length[static_cast<size_t>(k)]);
    for (int s : alphabet) pass.push_back(static_cast<uint8_t>(s));
    uint32_t bits = 0;
    int bit_count = 0;
    for (uint8_t s : symbols) {
        for (int b = lengths[s] - 1; b >= 0; --b) {
            bits = (bits << 1) | ((code[s] >> b) & 1u);
            if (++bit_count == 8) {
                pass.push_back(static_cast<uint8_t>(bits));
                bits = 0;
                bit_count = 0;
            }
        }
    }
    // The last partial byte is padded with zero bits on the right.
    if (bit_count != 0) pass.push_back(static_cast<uint8_t>(bits << (8 - bit_count)));
    // Zero bits for the read-ahead window and the one extra symbol decoded.
    pass.push_back(0);
    pass.push_back(0);
    return pass;
}

std::vector<uint8_t> pack_pass(const std::vector<uint8_t>& data, pack_method method)
{
    switch (method) {
    case pack_method::run_length: return pack_run_length_pass(data, rle_options{4, false});
    case pack_method::run_length_sequences: return pack_run_length_pass(data, rle_options{4, true});
    case pack_method::prefix_code: return pack_prefix_code_pass(data, false);
    case pack_method::prefix_code_delta: return pack_prefix_code_pass(data, true);
    }
    return {};
}

int packed_file_unpacks_in_place(const std::vector<uint8_t>& file, const std::vector<uint8_t>& data)
{
    // The work area is the data's paragraphs plus PACKED_WORK_EXTRA_PARAGRAPHS; the file is copied
    // to its end and unpacked from its start.
    const uint32_t work_paragraphs = file_size_paragraphs(static_cast<uint32_t>(data.size())) + PACKED_WORK_EXTRA_PARAGRAPHS;
    const uint32_t file_paragraphs = file_size_paragraphs(static_cast<uint32_t>(file.size()));
    // Empty data, an empty file, or a file longer than the work area each count as failure.
    if (data.empty() || file.empty() || file_paragraphs > work_paragraphs) return 0;
    std::vector<uint8_t> work(work_paragraphs * MMGR_PARAGRAPH_BYTES, 0);
    const uint32_t data_start = (work_paragraphs - file_paragraphs) * MMGR_PARAGRAPH_BYTES;
    std::copy(file.begin(), file.end(), work.begin() + data_start);
    if (packed_unpack_work_area(work.data(), static_cast<uint32_t>(work.size()), work_paragraphs, data_start) == 0) return 0;
    return std::equal(data.begin(), data.end(), work.begin()) ? 1 : 0;
}

std::vector<uint8_t> pack_file(const std::vector<uint8_t>& data, const std::vector<pack_method>& passes, bool multi_pass_head)
{
    std::vector<uint8_t> record = data;
    // The last pass is applied first, so passes[0] wraps all the others; any pass that cannot
    // encode its input empties the result.
    for (size_t i = passes.size(); i-- > 0;) {
        record = pack_pass(record, passes[i]);
        if (record.empty()) return {};
    }
    std::vector<uint8_t> file;
    if (passes.size() == 1 && !multi_pass_head) {
        file = std::move(record);
    } else {
        // Multi-pass head: 0x80 with the pass count in the low bits, then the final unpacked size
        // as 24 bits.
        file.push_back(static_cast<uint8_t>(0x80 | passes.size()));
        put_u24(file, static_cast<uint32_t>(data.size()));
        file.insert(file.end(), record.begin(), record.end());
    }
    // The loader unpacks in place, writing from the start of the area whose
    // end holds the file: where the data packs well early and badly late, the
    // output overtakes the packed bytes still to be read.
    if (packed_file_unpacks_in_place(file, data) == 0) return {};
    return file;
}

std::vector<uint8_t> raw_pass(uint8_t method, uint32_t output_size, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> pass;
    pass.reserve(4 + rest.size());
    pass.push_back(method);
    put_u24(pass, output_size);
    pass.insert(pass.end(), rest.begin(), rest.end());
    return pass;
}

std::vector<uint8_t> multi_pass_file(uint32_t final_size, const std::vector<std::vector<uint8_t>>& passes)
{
    std::vector<uint8_t> file;
    file.push_back(static_cast<uint8_t>(0x80 | passes.size()));
    put_u24(file, final_size);
    for (const auto& pass : passes) file.insert(file.end(), pass.begin(), pass.end());
    return file;
}
