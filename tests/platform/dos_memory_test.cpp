// SPDX-License-Identifier: GPL-2.0-or-later
// Far addresses, outside pages and the DOS memory services.
#include "platform/dos_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform_reset.h"

namespace {
// Every test starts and ends with an empty image and no outside pages.
class DosMemory : public ::testing::Test {
protected:
    // The reset runs on both sides, so the image and the outside-page registry are empty at each
    // test's start and end.
    void SetUp() override { platform_reset(); }
    void TearDown() override { platform_reset(); }
};
} // namespace

TEST_F(DosMemory, NullAndImageStartAreTheNullAddress)
{
    // The null pointer and the image's start both map to far address 0:0.
    EXPECT_EQ(dos_memory_make_pointer(0, 0), nullptr);
    EXPECT_EQ(dos_memory_pointer_segment(nullptr), 0);
    EXPECT_EQ(dos_memory_pointer_offset(nullptr), 0);
    EXPECT_EQ(dos_memory_pointer_segment(memory), 0);
    EXPECT_EQ(dos_memory_pointer_offset(memory), 0);
}

// Image pointers come back in normalised form: offset 0x345 gives 0x34:5, and 0x30:0x45 names the
// same byte.
TEST_F(DosMemory, ImagePointersNormalise)
{
    uint8_t* p = memory + 0x345;
    EXPECT_EQ(dos_memory_pointer_segment(p), 0x34);
    EXPECT_EQ(dos_memory_pointer_offset(p), 5);
    EXPECT_EQ(dos_memory_make_pointer(0x34, 5), p);
    EXPECT_EQ(dos_memory_make_pointer(0x30, 0x45), p);
    EXPECT_EQ(dos_memory_make_pointer(0xDFFF, 0xFFFF), memory + 0xDFFF0 + 0xFFFF);
    EXPECT_EQ(dos_memory_get_psp(), memory + 0x28E0);
}

TEST_F(DosMemory, OutsidePagesShareOneSegmentPerHostPage)
{
    // The page gets segment 0xE000, and the pointer's offset within the page, up to 0xFFFF,
    // becomes the far offset.
    uint8_t* page = dos_memory_alloc_host_page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dos_memory_pointer_segment(page + 10), 0xE000);
    EXPECT_EQ(dos_memory_pointer_offset(page + 10), 10);
    EXPECT_EQ(dos_memory_pointer_segment(page + 0xFFFF), 0xE000);
    EXPECT_EQ(dos_memory_make_pointer(0xE000, 0x1234), page + 0x1234);
    EXPECT_EQ(external_page_count, 1);
    std::free(page);
}

TEST_F(DosMemory, FiveHundredTwelfthPageIsTheLastOne)
{
    // Page bases are compared, never dereferenced: made-up aligned addresses do.
    const uintptr_t base = uintptr_t{0x7000} << 32;
    // Bases 64 KiB apart get segments 0xE000 + n, for n from 0 to 511. A 513th base ends the
    // process with code 1 and exactly this message.
    for (uintptr_t n = 0; n < 512; ++n) {
        const auto* p = reinterpret_cast<const uint8_t*>(base + (n << 16) + 3);
        ASSERT_EQ(dos_memory_pointer_segment(p), 0xE000 + n);
    }
    EXPECT_EXIT(dos_memory_pointer_segment(reinterpret_cast<const uint8_t*>(base + (uintptr_t{512} << 16))),
                ::testing::ExitedWithCode(1), "^Invalid legacy memory address\n$");
}

TEST_F(DosMemory, UnregisteredOutsideSegmentStops)
{
    // 0xE000 has no page registered here. Near offset 1 also fails, while offset 0 gives null.
    EXPECT_EXIT(dos_memory_make_pointer(0xE000, 0), ::testing::ExitedWithCode(1), "Invalid legacy memory address");
    EXPECT_EXIT(dos_memory_make_near_pointer(1), ::testing::ExitedWithCode(1), "Invalid legacy memory address");
    EXPECT_EQ(dos_memory_make_near_pointer(0), nullptr);
}

TEST_F(DosMemory, ConventionalBlock)
{
    struct {
        uint16_t segment, paragraphs, allocated, resized;
    } cases[] = {
        {0x1000, 0x9000, 0x1000, 0x9000},
        {0x1000, 0x9001, 0, 0x9000},
        {0x1000, 0xA000, 0, 0x9000},
        {0x1000, 16, 0x1000, 16},
        {0x2000, 16, 0x1000, 0},
    };
    // The rows run in order against one shared block: requests above 0x9000 paragraphs fail to
    // allocate, and resizing to them reports 0x9000. Resizing segment 0x2000 gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(dos_memory_allocate(c.paragraphs), c.allocated) << c.paragraphs;
        EXPECT_EQ(dos_memory_resize(c.segment, c.paragraphs), c.resized) << c.segment << " " << c.paragraphs;
    }
}

TEST_F(DosMemory, FarAddressesAreStoredOffsetFirst)
{
    uint8_t bytes[4];
    // The far address is stored little-endian, offset first, then segment.
    dos_memory_write_far(bytes, legacy_far_address{0x1234, 0x5678});
    EXPECT_EQ(bytes[0], 0x78);
    EXPECT_EQ(bytes[1], 0x56);
    EXPECT_EQ(bytes[2], 0x34);
    EXPECT_EQ(bytes[3], 0x12);
    const legacy_far_address a = dos_memory_read_far(bytes);
    EXPECT_EQ(a.seg, 0x1234);
    EXPECT_EQ(a.off, 0x5678);
}
