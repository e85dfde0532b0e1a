// SPDX-License-Identifier: GPL-2.0-or-later
// Packed files: the loader that reads a packed file into the upper end of its
// chunk and the run-length and prefix-code passes that unpack it in place from
// the chunk start. Reads and writes never leave the chunk.
#include "runtime/packed_file.h"

#include <cstring>

#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"

namespace {

// Moves whole paragraphs of the chunk upward; inside the memory image this is
// the memory manager's block move, so the high-resolution layer hears of it.
void move_paragraphs_up(uint8_t* chunk, uint32_t from_paragraph, uint32_t to_paragraph, uint32_t paragraphs)
{
    if (paragraphs == 0 || from_paragraph == to_paragraph) return;
    const bool in_image = chunk >= memory && chunk < memory + DOS_MEMORY_SIZE &&
                          (static_cast<uint32_t>(chunk - memory) % MMGR_PARAGRAPH_BYTES) == 0;
    if (in_image && paragraphs <= 0xFFFF) {
        const uint32_t segment = static_cast<uint32_t>(chunk - memory) / MMGR_PARAGRAPH_BYTES;
        copy_paras_reverse(static_cast<uint16_t>(segment + from_paragraph), static_cast<uint16_t>(segment + to_paragraph),
                           static_cast<uint16_t>(paragraphs));
        return;
    }
    std::memmove(chunk + to_paragraph * MMGR_PARAGRAPH_BYTES, chunk + from_paragraph * MMGR_PARAGRAPH_BYTES,
                 paragraphs * MMGR_PARAGRAPH_BYTES);
}

// The MSB-first bit stream of a prefix-code pass. Bytes are fetched from the
// chunk ahead of need (the DOS decoder's window read ahead too).
// Mend: the DOS decoder's window read on past the chunk; here bytes past the
// chunk end read as 0 in the window, and a stream whose decoded bits run past the
// chunk end is invalid (overrun, below).
struct bit_reader {
    const uint8_t* chunk;
    uint32_t chunk_bytes;
    uint32_t next_byte;
    uint32_t bits;
    int bit_count;

    void fill()
    {
        while (bit_count <= 24) {
            const uint32_t byte = next_byte < chunk_bytes ? chunk[next_byte] : 0;
            ++next_byte;
            bits |= byte << (24 - bit_count);
            bit_count += 8;
        }
    }
    uint32_t peek(int count) { return bits >> (32 - count); }
    void consume(int count)
    {
        bits <<= count;
        bit_count -= count;
    }
    // The bits decoded so far reach past the chunk's last byte.
    bool overrun() const
    {
        const uint64_t decoded_bits = static_cast<uint64_t>(next_byte) * 8 - static_cast<uint64_t>(bit_count);
        return decoded_bits > static_cast<uint64_t>(chunk_bytes) * 8;
    }
};

} // namespace

uint32_t packed_read_u24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

int32_t file_decomp_rle_single(const uint8_t* input, uint32_t input_bytes, uint8_t* output, uint32_t output_capacity,
                               uint32_t size, const uint8_t escape_table[256])
{
    uint32_t in = 0;
    uint32_t out = 0;
    while (out < size) {
        if (in >= input_bytes) return PACKED_INVALID;
        const uint8_t byte = input[in++];
        const uint8_t escape = escape_table[byte];
        uint32_t count = 0;
        uint8_t value = 0;
        if (escape == 0) {
            count = 1;
            value = byte;
        } else if (escape == 1) {
            if (input_bytes - in < 2) return PACKED_INVALID;
            count = input[in];
            value = input[in + 1];
            in += 2;
        } else if (escape == 3) {
            if (input_bytes - in < 3) return PACKED_INVALID;
            count = le_read_u16(input + in);
            value = input[in + 2];
            in += 3;
        } else {
            if (input_bytes - in < 1) return PACKED_INVALID;
            count = static_cast<uint32_t>(escape) - 1;
            value = input[in];
            in += 1;
        }
        // DOS quirk: a run is written whole, even past the size; the work area
        // behind the data keeps those bytes (tail loads show them). Kept on
        // purpose: data read from behind an unpacked file stays the DOS bytes.
        // Mend: the DOS program never checked the run against the chunk; a
        // run that would pass the chunk's end is an invalid pack type instead.
        if (count > output_capacity - out) return PACKED_INVALID;
        std::memset(output + out, value, count);
        out += count;
    }
    return static_cast<int32_t>(out);
}

int32_t file_decomp_rle(uint8_t* chunk, uint32_t chunk_bytes, uint32_t pass_offset, uint32_t work_end_paragraph)
{
    constexpr uint32_t ESCAPES_AT = 9;
    constexpr uint32_t MARKER_AT = 10;
    if (pass_offset > chunk_bytes || chunk_bytes - pass_offset < ESCAPES_AT) return PACKED_INVALID;
    const uint8_t* pass = chunk + pass_offset;
    const uint32_t available = chunk_bytes - pass_offset;
    const uint32_t output_size = packed_read_u24(pass + 1);
    const uint32_t sequence_length = packed_read_u24(pass + 4);
    const uint32_t escape_count = pass[8] & PACKED_ESCAPE_COUNT_MASK;
    const bool skip_sequence = (pass[8] & PACKED_SKIP_SEQUENCE_FLAG) != 0 && escape_count >= 1;
    const uint32_t data_at = ESCAPES_AT + escape_count;
    if (data_at > available || output_size > chunk_bytes) return PACKED_INVALID;
    if (work_end_paragraph > chunk_bytes / MMGR_PARAGRAPH_BYTES) return PACKED_INVALID;

    uint8_t escape_table[256] = {};
    for (uint32_t k = 1; k <= escape_count; ++k) escape_table[pass[8 + k]] = static_cast<uint8_t>(k);

    const uint8_t* single_input = pass + data_at;
    uint32_t single_available = available - data_at;
    if (!skip_sequence) {
        // Mend: the DOS program trusted the u24 lengths of the sequence stage;
        // input or output that would leave the chunk is an invalid pack type.
        if (available <= MARKER_AT || sequence_length > available - data_at) return PACKED_INVALID;
        const uint8_t marker = pass[MARKER_AT];
        const uint8_t* in = pass + data_at;
        uint32_t i = 0;
        uint32_t out = 0;
        while (i < sequence_length) {
            const uint8_t byte = in[i];
            if (byte != marker) {
                if (out >= chunk_bytes) return PACKED_INVALID;
                chunk[out++] = byte;
                ++i;
                continue;
            }
            uint32_t close = i + 1;
            while (close < sequence_length && in[close] != marker) ++close;
            if (close + 1 >= sequence_length) return PACKED_INVALID;
            const uint32_t length = close - (i + 1);
            const uint32_t times = in[close + 1] == 0 ? 256u : in[close + 1];
            if (static_cast<uint64_t>(length) * times > chunk_bytes - out) return PACKED_INVALID;
            for (uint32_t copy = 0; copy < times; ++copy) {
                for (uint32_t t = 0; t < length; ++t) chunk[out++] = in[i + 1 + t];
            }
            i = close + 2;
        }
        const uint32_t paragraphs = file_size_paragraphs(out);
        if (paragraphs > work_end_paragraph) return PACKED_INVALID;
        const uint32_t stage_paragraph = work_end_paragraph - paragraphs;
        move_paragraphs_up(chunk, 0, stage_paragraph, paragraphs);
        single_input = chunk + stage_paragraph * MMGR_PARAGRAPH_BYTES;
        single_available = chunk_bytes - stage_paragraph * MMGR_PARAGRAPH_BYTES;
    }
    if (file_decomp_rle_single(single_input, single_available, chunk, chunk_bytes, output_size, escape_table) < 0) {
        return PACKED_INVALID;
    }
    return static_cast<int32_t>(output_size);
}

int32_t file_decomp_vle(uint8_t* chunk, uint32_t chunk_bytes, uint32_t pass_offset)
{
    constexpr uint32_t COUNTS_AT = 5;
    constexpr int TABLE_BITS = 8;
    if (pass_offset > chunk_bytes || chunk_bytes - pass_offset < COUNTS_AT) return PACKED_INVALID;
    const uint8_t* pass = chunk + pass_offset;
    const uint32_t available = chunk_bytes - pass_offset;
    const uint32_t output_size = packed_read_u24(pass + 1);
    const int lengths = pass[4] & PACKED_CODE_LENGTH_MASK;
    const bool delta = (pass[4] & PACKED_DELTA_FLAG) != 0;
    if (lengths < 1 || lengths > PACKED_MAX_CODE_LENGTH) return PACKED_INVALID;
    if (COUNTS_AT + static_cast<uint32_t>(lengths) > available) return PACKED_INVALID;

    int32_t limit[PACKED_MAX_CODE_LENGTH + 1] = {};
    int32_t base[PACKED_MAX_CODE_LENGTH + 1] = {};
    int32_t symbols = 0;
    for (int k = 1; k <= lengths; ++k) {
        const int32_t count = pass[COUNTS_AT + k - 1];
        base[k] = symbols - 2 * limit[k - 1];
        limit[k] = 2 * limit[k - 1] + count;
        symbols += count;
        // More codes than the k-bit code space holds.
        if (limit[k] > (1 << k)) return PACKED_INVALID;
    }
    if (symbols > PACKED_ALPHABET_LIMIT) return PACKED_INVALID;
    const uint32_t alphabet_at = COUNTS_AT + static_cast<uint32_t>(lengths);
    if (alphabet_at + static_cast<uint32_t>(symbols) > available) return PACKED_INVALID;
    uint8_t alphabet[PACKED_ALPHABET_LIMIT];
    std::memcpy(alphabet, pass + alphabet_at, static_cast<size_t>(symbols));
    // DOS quirk: the output is written from the chunk start, one byte past the
    // size (the loop decodes size + 1 symbols). Kept on purpose: the extra
    // byte is what a tail load finds behind the data.
    // Mend: an output that would end past the chunk is an invalid pack type
    // instead of a write the DOS program made without a check.
    if (output_size >= chunk_bytes) return PACKED_INVALID;

    uint8_t table_symbol[256];
    uint8_t table_length[256];
    std::memset(table_symbol, 0, sizeof table_symbol);
    std::memset(table_length, PACKED_LONG_CODE_MARK, sizeof table_length);
    for (int k = 1; k <= lengths && k <= TABLE_BITS; ++k) {
        for (int32_t v = 2 * limit[k - 1]; v < limit[k]; ++v) {
            const int first = v << (TABLE_BITS - k);
            const int span = 1 << (TABLE_BITS - k);
            for (int e = first; e < first + span; ++e) {
                table_symbol[e] = alphabet[v + base[k]];
                table_length[e] = static_cast<uint8_t>(k);
            }
        }
    }

    bit_reader reader{chunk, chunk_bytes, pass_offset + alphabet_at + static_cast<uint32_t>(symbols), 0, 0};
    uint8_t previous = 0;
    for (uint32_t index = 0; index <= output_size; ++index) {
        reader.fill();
        const uint32_t head = reader.peek(TABLE_BITS);
        uint8_t symbol = 0;
        if (table_length[head] <= TABLE_BITS) {
            symbol = table_symbol[head];
            reader.consume(table_length[head]);
        } else {
            int k = TABLE_BITS;
            int32_t v = static_cast<int32_t>(head);
            bool found = false;
            while (k < lengths) {
                ++k;
                v = static_cast<int32_t>(reader.peek(k));
                if (v < limit[k]) {
                    found = true;
                    break;
                }
            }
            if (!found) return PACKED_INVALID;
            symbol = alphabet[v + base[k]];
            reader.consume(k);
        }
        // Mend: the DOS decoder read on past the chunk and took whatever lay
        // there as code bits, so a damaged or cut stream loaded as if it were
        // sound; a stream that needs bits past the chunk is invalid packed data.
        if (reader.overrun()) return PACKED_INVALID;
        const uint8_t byte = delta ? static_cast<uint8_t>(symbol + previous) : symbol;
        chunk[index] = byte;
        previous = byte;
    }
    return static_cast<int32_t>(output_size);
}

int packed_unpack_work_area(uint8_t* chunk, uint32_t chunk_bytes, uint32_t work_paragraphs, uint32_t data_start)
{
    if (work_paragraphs > chunk_bytes / MMGR_PARAGRAPH_BYTES || data_start >= chunk_bytes) return 0;
    const uint8_t head = chunk[data_start];
    uint32_t passes = 1;
    uint32_t pass_offset = data_start;
    if ((head & PACKED_MULTI_PASS_FLAG) != 0) {
        passes = head & PACKED_PASS_COUNT_MASK;
        if (passes == 0) return 0;
        pass_offset = data_start + PACKED_HEAD_BYTES;
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (pass_offset >= chunk_bytes) return 0;
        int32_t produced = PACKED_INVALID;
        switch (chunk[pass_offset]) {
        case PACKED_METHOD_RUN_LENGTH: produced = file_decomp_rle(chunk, chunk_bytes, pass_offset, work_paragraphs); break;
        case PACKED_METHOD_PREFIX_CODE: produced = file_decomp_vle(chunk, chunk_bytes, pass_offset); break;
        default: return 0;
        }
        if (produced < 0) return 0;
        if (pass + 1 < passes) {
            const uint32_t paragraphs = file_size_paragraphs(static_cast<uint32_t>(produced));
            if (paragraphs > work_paragraphs) return 0;
            const uint32_t next_paragraph = work_paragraphs - paragraphs;
            move_paragraphs_up(chunk, 0, next_paragraph, paragraphs);
            pass_offset = next_paragraph * MMGR_PARAGRAPH_BYTES;
        }
    }
    return 1;
}

namespace {

enum class decomp_failure { size, read, invalid };

uint8_t* fail(const char* path, int fatal, uint8_t* chunk, decomp_failure kind)
{
    if (chunk != nullptr) mmgr_release(chunk);
    if (fatal == 0) return nullptr;
    switch (kind) {
    case decomp_failure::size: fatal_error(runtime_hooks.file_size_error_format, path);
    case decomp_failure::read: fatal_error(runtime_hooks.file_read_error_format, path);
    case decomp_failure::invalid: fatal_error(runtime_hooks.invalid_pack_type_error_format, path);
    }
    return nullptr;
}

} // namespace

uint8_t* file_decomp_internal(const char* path, int fatal, uint32_t tail)
{
    if (tail == 0) {
        uint8_t* cached = mmgr_get_chunk_by_name(path);
        if (cached != nullptr) return cached;
    }
    uint8_t head[PACKED_HEAD_BYTES] = {};
    const dos_file_handle handle = dos_file_open(path, 0);
    if (handle == 0) return fail(path, fatal, nullptr, decomp_failure::size);
    dos_file_read(handle, head, PACKED_HEAD_BYTES);
    dos_file_close(handle);
    if (dos_file_error() != 0) return fail(path, fatal, nullptr, decomp_failure::size);

    const uint32_t unpacked_paragraphs = file_size_paragraphs(packed_read_u24(head + 1));
    if (unpacked_paragraphs == 0) return fail(path, fatal, nullptr, decomp_failure::invalid);
    const uint32_t work_paragraphs = unpacked_paragraphs + PACKED_WORK_EXTRA_PARAGRAPHS;
    const uint32_t final_paragraphs = unpacked_paragraphs + file_size_paragraphs(tail);
    const uint32_t chunk_paragraphs = final_paragraphs > work_paragraphs ? final_paragraphs : work_paragraphs;
    // Mend: sizes in 32 bits; a chunk beyond 16-bit paragraphs is refused.
    if (chunk_paragraphs > 0xFFFF) return fail(path, fatal, nullptr, decomp_failure::invalid);
    uint8_t* chunk = mmgr_alloc_pages(path, static_cast<uint16_t>(chunk_paragraphs));
    const uint32_t chunk_bytes = chunk_paragraphs * MMGR_PARAGRAPH_BYTES;
    if (tail != 0) std::memset(chunk, 0, chunk_bytes);

    const int32_t file_size = file_size_of(path);
    if (file_size < 0) return fail(path, fatal, chunk, decomp_failure::read);
    const uint32_t file_paragraphs = file_size_paragraphs(static_cast<uint32_t>(file_size));
    // Mend: a file larger than the work area would be read past the chunk.
    if (file_paragraphs == 0 || file_paragraphs > work_paragraphs) return fail(path, fatal, chunk, decomp_failure::invalid);
    const uint32_t data_start = (work_paragraphs - file_paragraphs) * MMGR_PARAGRAPH_BYTES;
    if (file_read_into(path, chunk + data_start, chunk_bytes - data_start) < 0) {
        return fail(path, fatal, chunk, decomp_failure::read);
    }
    if (packed_unpack_work_area(chunk, chunk_bytes, work_paragraphs, data_start) == 0) {
        return fail(path, fatal, chunk, decomp_failure::invalid);
    }
    mmgr_resize_memory(nullptr, dos_memory_pointer_segment(chunk), static_cast<uint16_t>(final_paragraphs));
    return chunk;
}
