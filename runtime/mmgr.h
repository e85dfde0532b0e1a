// SPDX-License-Identifier: GPL-2.0-or-later
// Paragraph memory manager: named chunks in the conventional block of the memory
// image, a live stack growing up from the arena start and a cache of given-back
// chunks growing down from the arena end, revived by file name.
#pragma once

#include <cstdint>

constexpr int MMGR_SLOT_COUNT = 50;
constexpr int MMGR_LIVE_SENTINEL = 0;
constexpr int MMGR_CACHE_SENTINEL = 49;
constexpr int MMGR_NAME_LENGTH = 12;
constexpr uint16_t MMGR_PARAGRAPH_BYTES = 16;
constexpr uint16_t MMGR_CONVENTIONAL_END_SEGMENT = 0xA000;

constexpr uint16_t MMGR_STATE_FREE = 0;
constexpr uint16_t MMGR_STATE_CACHED = 1;
constexpr uint16_t MMGR_STATE_LIVE = 2;

struct mmgr_chunk {
    char name[MMGR_NAME_LENGTH]; // file-name part, NUL padded; 12 characters have no terminator
    uint16_t size;               // paragraphs
    uint16_t segment;
    uint16_t state;              // MMGR_STATE_*
};

extern mmgr_chunk resources[MMGR_SLOT_COUNT];
extern uint16_t mmgr_last_live_chunk;
extern uint16_t mmgr_first_cached_chunk;
extern uint16_t mmgr_arena_start_segment;
extern uint16_t mmgr_arena_end_segment;
extern uint16_t mmgr_high_water_segment;
extern uint16_t pspseg;
extern uint16_t pspofs;

// Arena set-up.
uint16_t mmgr_init_conventional_arena();
uint16_t mmgr_alloc_resmem(uint16_t end_segment);

// Creating chunks (fatal on exhaustion). The contents are not cleared.
uint8_t* mmgr_alloc_pages(const char* name, uint16_t paragraphs);
// bytes / 16 + 1 paragraphs; a negative or oversized count is the out-of-memory error.
uint8_t* mmgr_alloc_resbytes(const char* name, int32_t bytes);

// Giving chunks back.
uint8_t* mmgr_free(const uint8_t* pointer);
uint8_t* mmgr_release(const uint8_t* pointer);

// Finding cached chunks by the file-name part of a path.
uint8_t* mmgr_get_chunk_by_name(const char* path);
int mmgr_has_cached_resource(const char* path);

// Queries and changes of live chunks (unknown segment: fatal BLOCK NOT FOUND).
uint16_t mmgr_get_chunk_size(const uint8_t* pointer);
uint32_t mmgr_get_chunk_size_bytes(const uint8_t* pointer);
void mmgr_rename_chunk(const uint8_t* pointer, const char* path);
uint16_t mmgr_resize_memory(const void* ignored, uint16_t segment, uint16_t paragraphs);
uint8_t* mmgr_compact_live_chunk(const uint8_t* pointer);
void mmgr_find_free();

// Arena queries.
uint16_t mmgr_get_ofs_diff();
uint16_t mmgr_allocated_paragraphs();
uint32_t mmgr_get_res_ofs_diff_scaled();

// Block moves and names.
const char* mmgr_path_to_name(const char* path);
void copy_paras_reverse(uint16_t source_segment, uint16_t destination_segment, uint16_t paragraphs);
void mmgr_copy_paras(uint16_t source_segment, uint16_t destination_segment, uint16_t paragraphs);

// Bytes from the pointer to the end of the live chunk that holds it; 0 when the
// pointer lies in no live chunk. Loaders use it to bound what they read.
uint32_t mmgr_live_bytes_from(const uint8_t* pointer);

// Puts the manager back to its state before the arena was set up (tests only).
void mmgr_reset();
