// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh-program check's fixture: records of the kinds of layout the
// check's reader must read (bit-fields, a base class, a union, arrays in and
// of records, empty records, a base class at no fixed place), whose globals
// the fixture program defines (fresh_check_fixture_globals.h).
#pragma once

#include <cstdint>

// Bit-fields that start and end inside bytes: `high` ends two bits into the
// record's fourth byte.
struct fresh_fixture_bits {
    uint8_t head;
    uint32_t low : 6;
    uint32_t high : 12;
    uint16_t tail;
};

// A one-bit field alone in its byte, padding after it.
struct fresh_fixture_flag {
    uint8_t on : 1;
    uint32_t wide;
};

// A record with padding between its members.
struct fresh_fixture_base {
    uint8_t tag;
    uint16_t count;
};

// A base class with padding, then members of its own.
struct fresh_fixture_derived : fresh_fixture_base {
    uint8_t extra;
    uint32_t total;
};

// Members that leave a byte (the second) that none of them holds.
union fresh_fixture_union {
    fresh_fixture_base pair;
    uint8_t first;
};

// A dense array inside a record.
struct fresh_fixture_array {
    uint8_t count;
    uint32_t values[3];
};

// A record with padding inside a record with padding after it (an array of
// these is a global).
struct fresh_fixture_entry {
    fresh_fixture_base base;
    uint8_t flag;
};

struct fresh_fixture_empty {};

// An empty record between two members: its byte is padding.
struct fresh_fixture_holds_empty {
    uint8_t before;
    fresh_fixture_empty nothing;
    uint16_t after;
};

// A virtual base class lies at no fixed place in the record: the reader
// cannot give its layout.
struct fresh_fixture_virtual : virtual fresh_fixture_base {
    uint8_t own;
};

// The number of records of the fixture's array of records.
constexpr int FRESH_FIXTURE_ENTRIES = 3;
