// SPDX-License-Identifier: GPL-2.0-or-later
// What the frame-dump tool writes: the MurmurHash3 of a picture, the hash
// file's header and per-tick lines, the 8-bit bitmap of one picture, and the
// names of both files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_file.h"

// The hash file starts with these 12 bytes.
inline constexpr char QUORVANE_HASH_HEADER[] = "QUORVANE 2\r\n";
constexpr uint16_t QUORVANE_HASH_HEADER_BYTES = 12;
// One hash line: up to 5 digits, a blank, 8 hexadecimal digits, "\r\n"; the
// buffer holds that and the terminating zero.
constexpr int QUORVANE_SAMPLE_LINE_MAX = 5 + 1 + 8 + 2 + 1;
// Output names (replay name and suffix) must fit in this many characters.
constexpr int QUORVANE_OUTPUT_PATH_MAX = 127;

// The picture: 320 x 200 palette indices, row by row from the top.
constexpr uint16_t QUORVANE_PICTURE_BYTES = 64000;
// The bitmap: headers, 256 palette entries, then the rows from the bottom up.
constexpr uint32_t QUORVANE_BITMAP_PIXEL_OFFSET = 1078;
constexpr uint32_t QUORVANE_BITMAP_BYTES = QUORVANE_BITMAP_PIXEL_OFFSET + QUORVANE_PICTURE_BYTES;
// The palette: 256 entries of 6-bit red, green, blue.
constexpr int QUORVANE_PALETTE_BYTES = 768;

// MurmurHash3 x86_32 with seed 0 of length bytes.
uint32_t quorvane_murmur3(const uint8_t* data, uint16_t length);

// The line of one tick ("12 0abc1234\r\n") into out; its length.
int quorvane_format_sample_line(char* out, uint16_t tick, uint32_t hash);
// Writes the line of the tick with the hash of the picture; 1 when the whole
// line was written, else 0.
uint16_t quorvane_write_sample(dos_file_handle handle, uint16_t tick, const uint8_t* video);

// The 1078 bytes before the pixels, with the palette's components widened to
// 8 bits as (v << 2 | v >> 4) & 0xFF.
void quorvane_bitmap_header(uint8_t* out, const uint8_t* palette);
// Creates the bitmap file of the picture; 1 when every byte was written and
// the file closed, else 0 (the rows stop at the first short write).
int quorvane_write_bitmap(const char* path, const uint8_t* video, const uint8_t* palette);

// Removes a final ".rpl" or ".RPL" (exactly these two forms) from a name of at
// least 4 characters, in place.
void quorvane_strip_rpl(char* name);
// name + ".QVD", and name + ".C.T.FRAME.QVD.bmp"; 0 when the result would be
// longer than QUORVANE_OUTPUT_PATH_MAX characters (out holds that plus one).
int quorvane_hash_path(char* out, const char* name);
int quorvane_bitmap_path(char* out, const char* name, int camera, int target, uint16_t frame);
