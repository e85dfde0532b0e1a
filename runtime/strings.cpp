// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS program's string and number routines, bounded by the destination's
// capacity wherever the destination is a fixed-size buffer.
#include "runtime/strings.h"

#include "runtime/legacy_int.h"

// Mend: the DOS program's copies had no bound and ran past fixed-size
// buffers on a long source (a resource text, say). Here every copy takes the
// destination's capacity and cuts the text to fit, always terminated.
void copy_string(char* dst, size_t dst_size, const char* src)
{
    if (dst_size == 0) return;
    size_t i = 0;
    for (; i + 1 < dst_size && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

char* legacy_strcpy(char* dst, size_t dst_size, const char* src)
{
    copy_string(dst, dst_size, src);
    return dst;
}

uint16_t legacy_strlen(const char* s)
{
    size_t n = 0;
    while (s[n] != '\0') ++n;
    // DOS quirk: the count is one 16-bit word, so it wraps modulo 65536.
    return as_u16(static_cast<int32_t>(n & 0xFFFFu));
}

char* legacy_strcat(char* dst, size_t dst_size, const char* src)
{
    if (dst_size == 0) return dst;
    size_t len = 0;
    while (len < dst_size && dst[len] != '\0') ++len;
    if (len == dst_size) {
        // Mend: no terminator inside the buffer, where the DOS program read on
        // past it: terminate it and append nothing.
        dst[dst_size - 1] = '\0';
        return dst;
    }
    // DOS quirk: the existing length counts modulo 65536; past 65535
    // characters the appended text lands inside the old one.
    const size_t start = len & 0xFFFFu;
    copy_string(dst + start, dst_size - start, src);
    return dst;
}

static int16_t compare_bytes(const char* a, const char* b, bool fold)
{
    for (size_t i = 0;; ++i) {
        unsigned ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (fold) {
            if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
            if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int16_t legacy_strcmp(const char* a, const char* b) { return compare_bytes(a, b, false); }

int16_t moltavex_stricmp(const char* a, const char* b) { return compare_bytes(a, b, true); }

int16_t legacy_abs(int32_t v)
{
    // DOS quirk: -32768 has no positive word and comes back as -32768 (0x8000).
    // Kept on purpose: callers compare it as the DOS program did.
    const int16_t w = as_i16(v);
    return as_i16(w < 0 ? -static_cast<int32_t>(w) : w);
}
