// SPDX-License-Identifier: GPL-2.0-or-later
// Integer helpers for legacy-exact arithmetic: explicit narrowing to the DOS
// program's widths, arithmetic shifts, and the divisions that give 0 instead of
// trapping. Game logic and the classic renderer never divide with a bare / or %.
#pragma once

#include <cstdint>

inline int16_t as_i16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu)); }
inline uint16_t as_u16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); }
inline int8_t as_i8(int32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu)); }
inline uint8_t as_u8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu); }
inline int32_t as_i32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu)); }
inline uint32_t as_u32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); }

// Arithmetic shift right (sign-filling), defined for every shift count 0..31.
inline int32_t sar32(int32_t v, unsigned n) { return v >> (n & 31u); }
inline int16_t sar16(int16_t v, unsigned n) { return static_cast<int16_t>(static_cast<int32_t>(v) >> (n & 15u)); }

// DOS divide without the divide-error trap: 0 for a zero divisor and for the
// one signed quotient that overflows.
inline uint16_t legacy_u16_div_or_zero(uint32_t a, uint32_t b)
{
    const uint16_t x = static_cast<uint16_t>(a & 0xFFFFu), y = static_cast<uint16_t>(b & 0xFFFFu);
    return y == 0 ? 0 : static_cast<uint16_t>(x / y);
}
inline int16_t legacy_s16_div_or_zero(int16_t a, int16_t b)
{
    if (b == 0 || (a == INT16_MIN && b == -1)) return 0;
    return static_cast<int16_t>(a / b);
}
// Remainder with the sign of the dividend; 0 where the division would trap.
inline int16_t legacy_s16_rem_or_zero(int16_t a, int16_t b)
{
    if (b == 0 || (a == INT16_MIN && b == -1)) return 0;
    return static_cast<int16_t>(a % b);
}
inline uint32_t legacy_u32_div_or_zero(uint32_t a, uint32_t b) { return b == 0 ? 0 : a / b; }
inline int32_t legacy_s32_div_or_zero(int32_t a, int32_t b)
{
    if (b == 0 || (a == INT32_MIN && b == -1)) return 0;
    return a / b;
}
