// SPDX-License-Identifier: GPL-2.0-or-later
// Little-endian accessors for data in the memory image and in serialised
// records. Nothing casts host structs onto legacy bytes.
#pragma once

#include <cstdint>

// Byte 0 is the low byte: the bytes 0x34 0x12 read as 0x1234.
inline uint16_t le_read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The signed reads reinterpret the unsigned value, so 0xFF 0xFF reads as -1.
inline int16_t le_read_i16(const uint8_t* p) { return static_cast<int16_t>(le_read_u16(p)); }
inline uint32_t le_read_u32(const uint8_t* p)
{
    // Each byte is widened to 32 bits before it is shifted, so the top byte never shifts into a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t le_read_i32(const uint8_t* p) { return static_cast<int32_t>(le_read_u32(p)); }

// The writes store the low byte first, mirroring the reads, so a write followed by a read gives
// back the same value.
inline void le_write_u16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void le_write_i16(uint8_t* p, int16_t v) { le_write_u16(p, static_cast<uint16_t>(v)); }
inline void le_write_u32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void le_write_i32(uint8_t* p, int32_t v) { le_write_u32(p, static_cast<uint32_t>(v)); }
