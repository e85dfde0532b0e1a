// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS program's small string and number routines. Copies into fixed-size
// buffers take the destination's capacity and never write past it.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies src with its terminator into dst (capacity dst_size bytes); a longer
// src is cut to dst_size - 1 characters. An empty src gives an empty dst.
void copy_string(char* dst, size_t dst_size, const char* src);
// The DOS runtime's _strcpy, _strlen, _strcat, _strcmp and _abs follow, each
// named legacy_ + its C name.
char* legacy_strcpy(char* dst, size_t dst_size, const char* src);
// Number of characters before the NUL, modulo 65536 (the DOS program's 16-bit count).
uint16_t legacy_strlen(const char* s);
// Appends src to the string in dst (capacity dst_size bytes), cut to fit; the
// existing length counts modulo 65536.
char* legacy_strcat(char* dst, size_t dst_size, const char* src);
// -1, 0 or 1 by the first differing byte (bytes compared unsigned).
int16_t legacy_strcmp(const char* a, const char* b);
// As legacy_strcmp after folding A-Z to a-z in both strings; no other byte is folded.
int16_t moltavex_stricmp(const char* a, const char* b);

// |v| of the low 16 bits; -32768 keeps the bit pattern 0x8000.
int16_t legacy_abs(int32_t v);
