// SPDX-License-Identifier: GPL-2.0-or-later
// The 1 MiB real-mode memory image, far addresses and the three DOS memory
// services the memory manager needs. Outside host objects are reached through
// registered 64 KiB host pages at segments 0xE000 and above.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t DOS_MEMORY_SIZE = 0x100000;
constexpr uint16_t DOS_PSP_SEGMENT = 0x28E;
constexpr uint16_t DOS_CONVENTIONAL_SEGMENT = 0x1000;
constexpr uint16_t DOS_CONVENTIONAL_PARAGRAPHS = 0x9000;
constexpr uint16_t DOS_VIDEO_SEGMENT = 0xA000;
constexpr uint16_t DOS_EXTERNAL_SEGMENT = 0xE000;
constexpr uint16_t DOS_EXTERNAL_PAGE_LIMIT = 512;
constexpr uint32_t DOS_HOST_PAGE_SIZE = 0x10000;

struct legacy_far_address {
    uint16_t seg;
    uint16_t off;
};

extern uint8_t memory[DOS_MEMORY_SIZE];
extern uint8_t* external_pages[DOS_EXTERNAL_PAGE_LIMIT];
extern uint16_t external_page_count;

uint8_t* dos_memory_make_pointer(uint16_t segment, uint16_t offset);
uint16_t dos_memory_pointer_segment(const void* pointer);
uint16_t dos_memory_pointer_offset(const void* pointer);
uint8_t* dos_memory_make_near_pointer(int flag);
uint8_t* dos_memory_get_psp();
uint16_t dos_memory_allocate(uint16_t paragraphs);
uint16_t dos_memory_resize(uint16_t segment, uint16_t paragraphs);

// A far address stored in legacy data: offset first, then segment, little-endian.
legacy_far_address dos_memory_read_far(const uint8_t* p);
void dos_memory_write_far(uint8_t* p, legacy_far_address a);

// A zeroed, 64 KiB-aligned, 64 KiB-long host block for outside objects that
// legacy code addresses by far address; never freed.
uint8_t* dos_memory_alloc_host_page();

// Clears the image and forgets the registered pages (tests only).
void dos_memory_reset();
