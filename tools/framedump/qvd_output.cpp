// SPDX-License-Identifier: GPL-2.0-or-later
// The frame-dump tool's outputs: MurmurHash3 x86_32, hash lines, the bitmap of
// one picture and the output names.
#include "tools/framedump/qvd_output.h"

#include <cstdio>
#include <cstring>

namespace {

// Callers pass only 15 or 13, so both shift counts stay between 1 and 31.
uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

void put_u16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v)
{
    put_u16(p, static_cast<uint16_t>(v & 0xFFFF));
    put_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Turns a 6-bit palette component into 8 bits by repeating its top bits in the low two. For
// example, 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
uint8_t widen_component(uint8_t v) { return static_cast<uint8_t>(((v << 2) | (v >> 4)) & 0xFF); }

// Rejects a negative snprintf result or a name longer than QUORVANE_OUTPUT_PATH_MAX, then copies
// length + 1 bytes so the terminating zero comes along. This means out must hold
// QUORVANE_OUTPUT_PATH_MAX + 1 bytes.
int bounded_name(char* out, const char* text, int length)
{
    if (length < 0 || length > QUORVANE_OUTPUT_PATH_MAX) return 0;
    std::memcpy(out, text, static_cast<size_t>(length) + 1);
    return 1;
}

} // namespace

uint32_t quorvane_murmur3(const uint8_t* data, uint16_t length)
{
    constexpr uint32_t c1 = 0xcc9e2d51u;
    constexpr uint32_t c2 = 0x1b873593u;
    uint32_t h = 0;
    // Because length is 16-bit, at most 65535 bytes are hashed. A whole picture of 64000 bytes
    // gives 16000 four-byte blocks and no tail.
    const int blocks = length / 4;
    for (int i = 0; i < blocks; ++i) {
        const uint8_t* p = data + 4 * i;
        uint32_t k = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + 4 * blocks;
    uint32_t k = 0;
    // The one to three leftover bytes are packed little-endian into k and mixed into h without the
    // rotate-and-add step that whole blocks get. With no leftover bytes, h is left as it is.
    switch (length & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
        break;
    default: break;
    }
    // Mixing in the length, then the shift-xor-multiply finish, spreads every input bit over all
    // 32 bits of the result.
    h ^= length;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int quorvane_format_sample_line(char* out, uint16_t tick, uint32_t hash)
{
    // The tick has at most five digits and the hash exactly eight, so the line always fits the
    // 17-byte buffer. For example, tick 12 with hash 0xabc1234 gives "12 0abc1234\r\n", 13
    // characters, and 13 is returned.
    return std::snprintf(out, QUORVANE_SAMPLE_LINE_MAX, "%u %08x\r\n", static_cast<unsigned>(tick),
                         static_cast<unsigned>(hash));
}

uint16_t quorvane_write_sample(dos_file_handle handle, uint16_t tick, const uint8_t* video)
{
    char line[QUORVANE_SAMPLE_LINE_MAX];
    const int length = quorvane_format_sample_line(line, tick, quorvane_murmur3(video, QUORVANE_PICTURE_BYTES));
    const uint16_t n = static_cast<uint16_t>(length);
    return dos_file_write(handle, line, n) == n ? 1 : 0;
}

void quorvane_bitmap_header(uint8_t* out, const uint8_t* palette)
{
    // Zeroing the whole header first leaves the fields that are not set explicitly at zero.
    // Compression at info + 16 is 0, meaning uncompressed, and the header says all 256 colours are
    // used.
    std::memset(out, 0, QUORVANE_BITMAP_PIXEL_OFFSET);
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out + 2, QUORVANE_BITMAP_BYTES);
    put_u32(out + 10, QUORVANE_BITMAP_PIXEL_OFFSET);
    uint8_t* info = out + 14;
    put_u32(info + 0, 40);
    put_u32(info + 4, 320);
    put_u32(info + 8, 200);
    put_u16(info + 12, 1);
    put_u16(info + 14, 8);
    put_u32(info + 16, 0);
    put_u32(info + 20, QUORVANE_PICTURE_BYTES);
    put_u32(info + 32, 256);
    uint8_t* colours = out + 54;
    // Each file entry is blue, green, red, zero, while the source palette holds red, green, blue.
    // Source component 2 therefore goes first.
    for (int i = 0; i < 256; ++i) {
        colours[4 * i + 0] = widen_component(palette[3 * i + 2]);
        colours[4 * i + 1] = widen_component(palette[3 * i + 1]);
        colours[4 * i + 2] = widen_component(palette[3 * i + 0]);
        colours[4 * i + 3] = 0;
    }
}

int quorvane_write_bitmap(const char* path, const uint8_t* video, const uint8_t* palette)
{
    const dos_file_handle file = dos_file_open(path, 1);
    if (file == 0) return 0;
    uint8_t header[QUORVANE_BITMAP_PIXEL_OFFSET];
    quorvane_bitmap_header(header, palette);
    bool written = dos_file_write(file, header, sizeof header) == sizeof header;
    // Rows are written from 199 down to 0 because a positive height means bottom-up order. Each
    // 320-byte row is already a multiple of four, so no padding is needed. The loop stops at the
    // first short write.
    for (int row = 199; written && row >= 0; --row) written = dos_file_write(file, video + 320 * row, 320) == 320;
    // Mend: a failed close can lose what was written; it counts as a failed write.
    const bool closed = dos_file_close(file) == 0;
    return written && closed ? 1 : 0;
}

void quorvane_strip_rpl(char* name)
{
    const size_t length = std::strlen(name);
    if (length < 4) return;
    char* tail = name + length - 4;
    // Only the all-lowercase and all-uppercase forms match; a name such as "race.Rpl" keeps its
    // suffix.
    if (std::strcmp(tail, ".rpl") == 0 || std::strcmp(tail, ".RPL") == 0) *tail = '\0';
}

int quorvane_hash_path(char* out, const char* name)
{
    char text[QUORVANE_OUTPUT_PATH_MAX + 32];
    const size_t length = std::strlen(name);
    // The name is limited before formatting so that it plus the suffix fits the 32 spare bytes of
    // text without truncation. bounded_name then enforces the real limit on the whole result.
    if (length > QUORVANE_OUTPUT_PATH_MAX) return 0;
    const int n = std::snprintf(text, sizeof text, "%s.QVD", name);
    return bounded_name(out, text, n);
}

int quorvane_bitmap_path(char* out, const char* name, int camera, int target, uint16_t frame)
{
    char text[QUORVANE_OUTPUT_PATH_MAX + 32];
    const size_t length = std::strlen(name);
    if (length > QUORVANE_OUTPUT_PATH_MAX) return 0;
    // For example, name "race", camera 2, target 0 and frame 300 give "race.2.0.300.QVD.bmp".
    const int n = std::snprintf(text, sizeof text, "%s.%d.%d.%u.QVD.bmp", name, camera, target, static_cast<unsigned>(frame));
    return bounded_name(out, text, n);
}
