// SPDX-License-Identifier: GPL-2.0-or-later
// String comparison and bounded copies of the DOS string routines.
#include "runtime/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The plain comparison orders unsigned bytes and returns -1, 0 or 1. The folded one also treats
// ASCII A-Z as a-z and folds nothing else. For "a[" against "A{", plain 'a' 0x61 > 'A' 0x41 gives
// 1. Folded, both start with 'a', and '[' 0x5B < '{' 0x7B gives -1.
TEST(Strings, ComparisonsByUnsignedBytesWithAsciiLetterFolding)
{
    struct row {
        const char* a;
        const char* b;
        int16_t plain, folded;
    };
    const row rows[] = {
        {"ABC", "abc", -1, 0},   {"abc", "abd", -1, -1}, {"abd", "abc", 1, 1},    {"a[", "A{", 1, -1},
        {"", "a", -1, -1},       {"a", "", 1, 1},        {"\x80", "a", 1, 1},     {"Z", "a", -1, 1},
        {"car1", "CAR1", 1, 0},  {"\xC4", "\xE4", -1, -1}, {"same", "same", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << " vs " << r.b);
        EXPECT_EQ(legacy_strcmp(r.a, r.b), r.plain);
        EXPECT_EQ(moltavex_stricmp(r.a, r.b), r.folded);
    }
}

// Both copies write at most capacity - 1 characters and a NUL and never touch buf[capacity]; a
// capacity of 0 writes nothing at all. buf has 9 bytes, so a capacity of 8 still leaves one byte
// to check.
TEST(Strings, CopiesStopAtCapacityMinusOne)
{
    struct row {
        size_t capacity;
        const char* src;
        const char* expected;
    };
    const row rows[] = {{8, "abc", "abc"}, {4, "abcdef", "abc"}, {4, "abc", "abc"}, {1, "abc", ""}, {8, "", ""}};
    for (const row& r : rows) {
        char buf[9];
        std::memset(buf, 'x', sizeof buf);
        copy_string(buf, r.capacity, r.src);
        EXPECT_STREQ(buf, r.expected);
        EXPECT_EQ(buf[r.capacity], 'x') << "written past the capacity";
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(legacy_strcpy(buf, r.capacity, r.src), buf);
        EXPECT_STREQ(buf, r.expected);
    }
    char untouched = 'x';
    copy_string(&untouched, 0, "abc");
    EXPECT_EQ(untouched, 'x');
}

// The result is cut so that the whole string and its NUL fit the capacity: "ab" + "cdefgh" in 5
// bytes gives "abcd".
TEST(Strings, AppendIsCutToCapacity)
{
    struct row {
        const char* start;
        const char* src;
        size_t capacity;
        const char* expected;
    };
    const row rows[] = {
        {"ab", "cd", 8, "abcd"}, {"ab", "cdefgh", 5, "abcd"}, {"abcd", "e", 5, "abcd"}, {"", "xyz", 3, "xy"}};
    for (const row& r : rows) {
        char buf[9];
        std::memset(buf, 'x', sizeof buf);
        std::strcpy(buf, r.start);
        EXPECT_EQ(legacy_strcat(buf, r.capacity, r.src), buf);
        EXPECT_STREQ(buf, r.expected);
        EXPECT_EQ(buf[r.capacity], 'x');
    }
    // A buffer without a terminator gets one in its last byte and nothing more.
    char full[4] = {'a', 'b', 'c', 'd'};
    legacy_strcat(full, sizeof full, "e");
    EXPECT_STREQ(full, "abc");
}

// The length is counted in 16 bits, and the append writes at that counted position. 65539 letters
// count as 3, so "XY" and its NUL land at index 3.
TEST(Strings, LengthAndAppendCountTheOldLengthModulo65536)
{
    struct row {
        size_t length;
        uint16_t counted;
    };
    const row rows[] = {{0, 0}, {5, 5}, {65535, 65535}, {65536, 0}, {65539, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.length);
        std::vector<char> buf(70000, '\0');
        std::memset(buf.data(), 'a', r.length);
        EXPECT_EQ(legacy_strlen(buf.data()), r.counted);
        legacy_strcat(buf.data(), buf.size(), "XY");
        EXPECT_EQ(std::string(buf.data() + r.counted, 3), std::string("XY\0", 3));
    }
}

// The argument is taken as 16 bits: 0x1FFFF is -1, which gives 1. -32768 has no positive 16-bit
// value and comes back as itself.
TEST(Strings, AbsoluteValue)
{
    EXPECT_EQ(legacy_abs(-32768), -32768);
    EXPECT_EQ(legacy_abs(-5), 5);
    EXPECT_EQ(legacy_abs(0x1FFFF), 1);
}

} // namespace
