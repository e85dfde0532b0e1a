// SPDX-License-Identifier: GPL-2.0-or-later
// The memory image, far-address conversion, the registered outside pages and
// the DOS memory services (program segment prefix, the conventional block).
#include "platform/dos_memory.h"

#include "platform/dos_runtime.h"

#include <cstdlib>
#include <cstring>

// Addressed as segment * 16 + offset.
alignas(16) uint8_t memory[DOS_MEMORY_SIZE];
// Page n is reached as segment DOS_EXTERNAL_SEGMENT + n. Pages are only added, and only
// dos_memory_reset forgets them.
uint8_t* external_pages[DOS_EXTERNAL_PAGE_LIMIT];
uint16_t external_page_count;

namespace {

// Used for an address that cannot be converted: writes the message, then exits with status 1.
[[noreturn]] void invalid_address_stop()
{
    static const char text[] = "Invalid legacy memory address\n";
    dos_write_stderr(text, static_cast<uint16_t>(sizeof(text) - 1));
    dos_process_exit(1);
}

bool in_image(const void* pointer)
{
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    const auto base = reinterpret_cast<uintptr_t>(memory);
    return p >= base && p < base + DOS_MEMORY_SIZE;
}

uint8_t* page_base_of(const void* pointer)
{
    // Clears the low 16 bits. Pages from dos_memory_alloc_host_page are 64 KiB aligned, so any
    // pointer into one gives its base.
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(pointer) & ~static_cast<uintptr_t>(0xFFFF));
}

} // namespace

uint8_t* dos_memory_make_pointer(uint16_t segment, uint16_t offset)
{
    // 0:0 is null. For example, 0x1000:0x0010 gives memory + 0x10010. Even 0xDFFF:0xFFFF reaches
    // only 0xEFFEF, inside the image.
    if (segment == 0 && offset == 0) return nullptr;
    if (segment < DOS_EXTERNAL_SEGMENT) return memory + static_cast<uint32_t>(segment) * 16u + offset;
    const uint16_t page = static_cast<uint16_t>(segment - DOS_EXTERNAL_SEGMENT);
    // An unregistered page stops the program.
    if (page >= external_page_count) invalid_address_stop();
    return external_pages[page] + offset;
}

uint16_t dos_memory_pointer_segment(const void* pointer)
{
    if (pointer == nullptr) return 0;
    if (in_image(pointer)) {
        // Normalized: memory + 0x12345 gives segment 0x1234 and offset 5.
        return static_cast<uint16_t>((static_cast<const uint8_t*>(pointer) - memory) >> 4);
    }
    uint8_t* base = page_base_of(pointer);
    for (uint16_t n = 0; n < external_page_count; ++n) {
        if (external_pages[n] == base) return static_cast<uint16_t>(DOS_EXTERNAL_SEGMENT + n);
    }
    // A host pointer outside the image registers its page on first use. Past 512 pages the program
    // stops.
    if (external_page_count >= DOS_EXTERNAL_PAGE_LIMIT) invalid_address_stop();
    external_pages[external_page_count] = base;
    return static_cast<uint16_t>(DOS_EXTERNAL_SEGMENT + external_page_count++);
}

uint16_t dos_memory_pointer_offset(const void* pointer)
{
    if (pointer == nullptr) return 0;
    if (in_image(pointer)) return static_cast<uint16_t>((static_cast<const uint8_t*>(pointer) - memory) & 15);
    // Outside the image the offset is the low 16 bits, matching page_base_of.
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer) & 0xFFFF);
}

uint8_t* dos_memory_make_near_pointer(int flag)
{
    // Only flag 0 is accepted.
    if (flag != 0) invalid_address_stop();
    return nullptr;
}

uint8_t* dos_memory_get_psp() { return memory + static_cast<uint32_t>(DOS_PSP_SEGMENT) * 16u; }

uint16_t dos_memory_allocate(uint16_t paragraphs)
{
    // There is one fixed block at segment 0x1000. A request within 0x9000 paragraphs gets that
    // same segment every time; a larger request gets 0.
    return paragraphs <= DOS_CONVENTIONAL_PARAGRAPHS ? DOS_CONVENTIONAL_SEGMENT : 0;
}

uint16_t dos_memory_resize(uint16_t segment, uint16_t paragraphs)
{
    if (segment != DOS_CONVENTIONAL_SEGMENT) return 0;
    // Any other segment gives 0; a size above the block is clamped to 0x9000.
    return paragraphs < DOS_CONVENTIONAL_PARAGRAPHS ? paragraphs : DOS_CONVENTIONAL_PARAGRAPHS;
}

legacy_far_address dos_memory_read_far(const uint8_t* p)
{
    legacy_far_address a;
    a.off = static_cast<uint16_t>(p[0] | (p[1] << 8));
    a.seg = static_cast<uint16_t>(p[2] | (p[3] << 8));
    return a;
}

void dos_memory_write_far(uint8_t* p, legacy_far_address a)
{
    p[0] = static_cast<uint8_t>(a.off);
    p[1] = static_cast<uint8_t>(a.off >> 8);
    p[2] = static_cast<uint8_t>(a.seg);
    p[3] = static_cast<uint8_t>(a.seg >> 8);
}

uint8_t* dos_memory_alloc_host_page()
{
    // The 64 KiB alignment lets dos_memory_pointer_segment find the page from any pointer into it.
    void* block = std::aligned_alloc(DOS_HOST_PAGE_SIZE, DOS_HOST_PAGE_SIZE);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, DOS_HOST_PAGE_SIZE);
    return static_cast<uint8_t*>(block);
}

void dos_memory_reset()
{
    std::memset(memory, 0, sizeof(memory));
    std::memset(external_pages, 0, sizeof(external_pages));
    external_page_count = 0;
}
