// SPDX-License-Identifier: GPL-2.0-or-later
// Paragraph memory manager: the chunk table, allocation, caching and revival by
// name, resizing and compaction of chunks in the conventional arena. Sizes and
// chunk ends are computed in 32 bits, so a request never wraps the segment.
#include "runtime/mmgr.h"

#include <cstring>

#include "platform/dos_memory.h"
#include "runtime/fatal.h"
#include "runtime/legacy_int.h"
#include "runtime/runtime_hooks.h"

// Slot 0 is the live sentinel, with size 0 at the arena start, so chunk_end(0) is where the first
// live chunk goes. Slot 49 is the cache sentinel, whose segment is the arena end, so the loops
// that discard cached chunks below an end stop there. Live chunks fill slots upward from 1 and
// cached chunks fill slots downward from 48.
mmgr_chunk resources[MMGR_SLOT_COUNT];
// Highest live slot. It stays 0 while nothing is live, and then live_top_end() is the arena start.
uint16_t mmgr_last_live_chunk;
// Lowest cached slot. It is 49 while the cache is empty.
uint16_t mmgr_first_cached_chunk = MMGR_CACHE_SENTINEL;
uint16_t mmgr_arena_start_segment;
uint16_t mmgr_arena_end_segment;
// Highest end ever asked for, capped at 0xFFFF. It is only shown in the out-of-memory messages.
uint16_t mmgr_high_water_segment;
uint16_t pspseg;
uint16_t pspofs;

namespace {

// Size of the image in paragraphs. forget_range and move_paras clip to it.
constexpr uint32_t IMAGE_PARAGRAPHS = DOS_MEMORY_SIZE / MMGR_PARAGRAPH_BYTES;

// Runs at static start-up, at every arena set-up and at reset, so both sentinels always have a
// state and a blank name.
void set_sentinel_names()
{
    std::memset(resources[MMGR_LIVE_SENTINEL].name, ' ', MMGR_NAME_LENGTH);
    std::memset(resources[MMGR_CACHE_SENTINEL].name, ' ', MMGR_NAME_LENGTH);
    resources[MMGR_LIVE_SENTINEL].state = MMGR_STATE_LIVE;
    resources[MMGR_CACHE_SENTINEL].state = MMGR_STATE_CACHED;
}

struct sentinel_installer {
    sentinel_installer() { set_sentinel_names(); }
} sentinel_installer_instance;

// No bounds check here; callers pass segments that lie inside the image.
uint8_t* segment_pointer(uint32_t segment) { return memory + segment * MMGR_PARAGRAPH_BYTES; }

// Tells the high-resolution layer that these bytes change or go away. A zero count is a no-op. A
// range that starts past the image is ignored, and one that runs past the image is cut at its end.
void forget_range(uint32_t segment, uint32_t paragraphs)
{
    if (paragraphs == 0) return;
    if (segment >= IMAGE_PARAGRAPHS) return;
    if (paragraphs > IMAGE_PARAGRAPHS - segment) paragraphs = IMAGE_PARAGRAPHS - segment;
    runtime_hooks.hires_forget_range(segment_pointer(segment), paragraphs * MMGR_PARAGRAPH_BYTES);
}

// These ends are computed in 32 bits, so a chunk ending past 0xFFFF keeps its true end instead of
// wrapping.
uint32_t chunk_end(int slot) { return static_cast<uint32_t>(resources[slot].segment) + resources[slot].size; }
uint32_t live_top_end() { return chunk_end(mmgr_last_live_chunk); }

// The segment of a pointer into the image; 0 for any other pointer (no live
// chunk has segment 0, so it ends in BLOCK NOT FOUND).
uint16_t pointer_segment(const uint8_t* pointer)
{
    // A pointer inside a chunk but not at its start gives a segment that matches no chunk, so
    // callers must pass the pointer the allocator returned.
    if (pointer < memory || pointer >= memory + DOS_MEMORY_SIZE) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(pointer - memory) / MMGR_PARAGRAPH_BYTES);
}

void set_name(mmgr_chunk& chunk, const char* path)
{
    // Only the part after the last separator is stored. It is cut to 12 characters, and the zero
    // fill supplies the terminator of any shorter name.
    const char* name = mmgr_path_to_name(path);
    std::memset(chunk.name, 0, MMGR_NAME_LENGTH);
    for (int i = 0; i < MMGR_NAME_LENGTH && name[i] != '\0'; ++i) chunk.name[i] = name[i];
}

int find_live_slot(uint16_t segment)
{
    // Only slots 1 to the top are searched, and only live ones match, so a freed or cached chunk
    // is also BLOCK NOT FOUND.
    for (int slot = mmgr_last_live_chunk; slot >= 1; --slot) {
        if (resources[slot].state == MMGR_STATE_LIVE && resources[slot].segment == segment) return slot;
    }
    fatal_error("memory manager - BLOCK NOT FOUND at SEG= %x", static_cast<int>(segment));
}

// Moves the top down to the highest slot below `slot` that is not free.
void lower_top_from(int slot)
{
    // Holes left by chunks freed below the top are skipped. The scan stops at the sentinel, so the
    // top never goes below 0.
    int top = slot - 1;
    while (top > MMGR_LIVE_SENTINEL && resources[top].state == MMGR_STATE_FREE) --top;
    mmgr_last_live_chunk = static_cast<uint16_t>(top);
}

void raise_high_water(uint32_t end)
{
    if (end > 0xFFFFu) end = 0xFFFFu;
    if (end > mmgr_high_water_segment) mmgr_high_water_segment = static_cast<uint16_t>(end);
}

void discard_lowest_cached()
{
    // Precondition: the cache is not empty. Callers check for the sentinel before calling. The
    // freed slot's memory becomes room for the live stack.
    resources[mmgr_first_cached_chunk].state = MMGR_STATE_FREE;
    ++mmgr_first_cached_chunk;
}

bool name_matches(const char* search, const char* stored)
{
    // A search shorter than 12 characters must be followed in the stored name by '.' or a NUL. So
    // "FOO" matches "FOO.DAT" and "FOO" but not "FOOD.DAT".
    const size_t length = std::strlen(search);
    const size_t compared = length < MMGR_NAME_LENGTH ? length : MMGR_NAME_LENGTH;
    for (size_t i = 0; i < compared; ++i) {
        if (search[i] != stored[i]) return false;
    }
    if (length < MMGR_NAME_LENGTH) return stored[length] == '.' || stored[length] == '\0';
    return true;
}

int find_cached_slot(const char* path)
{
    const char* name = mmgr_path_to_name(path);
    for (int slot = mmgr_first_cached_chunk; slot < MMGR_CACHE_SENTINEL; ++slot) {
        // A free slot ends the search, so the cache must have no holes. mmgr_find_free closes the
        // hole that a revival leaves.
        if (resources[slot].state == MMGR_STATE_FREE) return -1;
        if (name_matches(name, resources[slot].name)) return slot;
    }
    return -1;
}

// Mend: nothing bounded the DOS program's block move; a move that would run
// past the 1 MiB image is cut at its end instead of leaving host memory.
void move_paras(uint32_t source, uint32_t destination, uint32_t paragraphs)
{
    if (source >= IMAGE_PARAGRAPHS || destination >= IMAGE_PARAGRAPHS) return;
    // The room is measured from the higher of the two segments. For example, with destination
    // IMAGE_PARAGRAPHS - 8, source below it and 16 paragraphs asked for, only 8 paragraphs move.
    // memmove makes an overlap in either direction correct.
    const uint32_t room = IMAGE_PARAGRAPHS - (source > destination ? source : destination);
    if (paragraphs > room) paragraphs = room;
    std::memmove(segment_pointer(destination), segment_pointer(source), paragraphs * MMGR_PARAGRAPH_BYTES);
}

} // namespace

uint16_t mmgr_alloc_resmem(uint16_t end_segment)
{
    uint8_t* psp = dos_memory_get_psp();
    pspseg = dos_memory_pointer_segment(psp);
    pspofs = dos_memory_pointer_offset(psp);
    // Only the first call takes memory from DOS. It gets 100 paragraphs and then resizes them
    // toward end_segment. A smaller grant just moves the arena end down, and an end at or below
    // the start asks for 0. Later calls only reset the tables.
    if (mmgr_arena_end_segment == 0) {
        const uint16_t start = dos_memory_allocate(100);
        const uint16_t wanted = end_segment > start ? static_cast<uint16_t>(end_segment - start) : 0;
        const uint16_t granted = dos_memory_resize(start, wanted);
        mmgr_arena_start_segment = start;
        mmgr_arena_end_segment = static_cast<uint16_t>(start + granted);
        resources[MMGR_LIVE_SENTINEL].segment = mmgr_arena_start_segment;
        resources[MMGR_CACHE_SENTINEL].segment = mmgr_arena_end_segment;
    }
    // Every call empties both stacks. Anything that was live or cached in the arena is forgotten
    // and its slot is freed.
    forget_range(mmgr_arena_start_segment, static_cast<uint32_t>(mmgr_arena_end_segment - mmgr_arena_start_segment));
    set_sentinel_names();
    resources[MMGR_LIVE_SENTINEL].size = 0;
    mmgr_last_live_chunk = MMGR_LIVE_SENTINEL;
    mmgr_first_cached_chunk = MMGR_CACHE_SENTINEL;
    for (int slot = 1; slot < MMGR_CACHE_SENTINEL; ++slot) resources[slot].state = MMGR_STATE_FREE;
    return mmgr_arena_end_segment;
}

uint16_t mmgr_init_conventional_arena() { return mmgr_alloc_resmem(MMGR_CONVENTIONAL_END_SEGMENT); }

namespace {

[[noreturn]] void out_of_memory(const char* name, uint32_t paragraphs)
{
    // Only the low 16 bits of the request appear in the message.
    fatal_error("reservememory - OUT OF MEMORY RESERVING %s P=%x HW=%x\r\n", name, static_cast<int>(paragraphs & 0xFFFFu),
                static_cast<int>(mmgr_high_water_segment));
}

} // namespace

uint8_t* mmgr_alloc_pages(const char* name, uint16_t paragraphs)
{
    const int slot = mmgr_last_live_chunk + 1;
    // The new live slot would be the lowest cached slot. That cached chunk is dropped to take its
    // slot. If the slot is the cache sentinel, all 48 working slots are live, which is fatal.
    if (slot == mmgr_first_cached_chunk) {
        if (slot == MMGR_CACHE_SENTINEL) fatal_error("reservememory - OUT OF MEMORY SLOTS RESERVING %s", name);
        discard_lowest_cached();
    }
    const uint32_t start = live_top_end();
    const uint32_t end = start + paragraphs;
    mmgr_chunk& chunk = resources[slot];
    set_name(chunk, name);
    chunk.segment = static_cast<uint16_t>(start);
    chunk.size = paragraphs;
    chunk.state = MMGR_STATE_LIVE;
    mmgr_last_live_chunk = static_cast<uint16_t>(slot);
    // The chunk is recorded and the high-water mark raised before the space check, so the fatal
    // message reports this request.
    raise_high_water(end);
    // Mend: the end is compared in 32 bits; the DOS program's 16-bit end could
    // wrap into a small value and hand out a chunk past the arena.
    while (resources[mmgr_first_cached_chunk].segment < end) {
        // Cached chunks that begin below the new end are dropped lowest first. For example, with
        // the top ending at 0x2000 and 0x100 paragraphs asked for, a cached chunk at 0x20F0 is
        // dropped and one at 0x2200 is kept. Reaching the sentinel means the arena end lies below
        // the new end.
        if (mmgr_first_cached_chunk == MMGR_CACHE_SENTINEL) out_of_memory(name, paragraphs);
        discard_lowest_cached();
    }
    forget_range(start, paragraphs);
    return segment_pointer(start);
}

uint8_t* mmgr_alloc_resbytes(const char* name, int32_t bytes)
{
    // Mend: negative counts and counts beyond 16-bit paragraphs are refused
    // instead of wrapping into a small chunk.
    const int64_t paragraphs = bytes < 0 ? INT64_MAX : static_cast<int64_t>(bytes) / MMGR_PARAGRAPH_BYTES + 1;
    // bytes / 16 + 1 always adds a paragraph, even on an exact multiple: 0 bytes take 1 paragraph
    // and 32 bytes take 3. A negative count becomes INT64_MAX, and the message then shows only its
    // low 16 bits.
    if (paragraphs > 0xFFFF) out_of_memory(name, static_cast<uint32_t>(paragraphs > 0xFFFFFFFF ? 0xFFFFFFFF : paragraphs));
    return mmgr_alloc_pages(name, static_cast<uint16_t>(paragraphs));
}

uint8_t* mmgr_free(const uint8_t* pointer)
{
    const int slot = find_live_slot(pointer_segment(pointer));
    // Taken by value because the cache entry written below may be this same slot, when the top
    // sits right under the cache.
    const mmgr_chunk chunk = resources[slot];
    forget_range(chunk.segment, chunk.size);
    resources[slot].state = MMGR_STATE_FREE;
    const bool is_top = slot == mmgr_last_live_chunk;
    if (!is_top) {
        const bool free_slot_between = mmgr_last_live_chunk + 1 < mmgr_first_cached_chunk;
        const uint32_t cache_start = resources[mmgr_first_cached_chunk].segment;
        // A chunk below the top is moved to the cache only if a slot is free between the stacks
        // and the gap between the live top and the cache holds the whole chunk. Otherwise it is
        // only freed and nullptr is returned. The top chunk is always moved to the cache.
        if (!free_slot_between || cache_start < live_top_end() + chunk.size) {
            return nullptr;
        }
    }
    const int cached_slot = mmgr_first_cached_chunk - 1;
    // The chunk is placed directly under the lowest cached chunk, or under the arena end when the
    // cache is empty.
    const uint16_t destination = static_cast<uint16_t>(resources[mmgr_first_cached_chunk].segment - chunk.size);
    mmgr_chunk& cached = resources[cached_slot];
    std::memcpy(cached.name, chunk.name, MMGR_NAME_LENGTH);
    cached.segment = destination;
    cached.size = chunk.size;
    cached.state = MMGR_STATE_CACHED;
    mmgr_first_cached_chunk = static_cast<uint16_t>(cached_slot);
    copy_paras_reverse(chunk.segment, destination, chunk.size);
    // The top is lowered only after the move. lower_top_from starts below the slot, so reusing
    // that slot for the cache entry has no effect on it.
    if (is_top) lower_top_from(slot);
    return segment_pointer(destination);
}

// Drops the chunk without caching it and always returns nullptr.
uint8_t* mmgr_release(const uint8_t* pointer)
{
    const int slot = find_live_slot(pointer_segment(pointer));
    forget_range(resources[slot].segment, resources[slot].size);
    resources[slot].state = MMGR_STATE_FREE;
    if (slot == mmgr_last_live_chunk) lower_top_from(slot);
    return nullptr;
}

int mmgr_has_cached_resource(const char* path) { return find_cached_slot(path) >= 0 ? 1 : 0; }

uint8_t* mmgr_get_chunk_by_name(const char* path)
{
    const int match = find_cached_slot(path);
    if (match < 0) return nullptr;
    // Taken by value because the new live slot can be the matched slot itself.
    const mmgr_chunk found = resources[match];
    resources[match].state = MMGR_STATE_FREE;
    const int slot = mmgr_last_live_chunk + 1;
    // DOS quirk: the slot above the live top may be the lowest cached slot:
    // whatever was cached there is lost (unless it is the match itself) and the
    // cache shrinks. Kept on purpose: which files stay cached, and where chunks
    // lie in the arena, follow the DOS program chunk for chunk.
    if (slot == mmgr_first_cached_chunk) ++mmgr_first_cached_chunk;
    // The revived chunk starts at the live top end. That end lies at or below the cached copy, so
    // the chunk never ends past where the copy ended, and the discard loop below needs no fatal
    // branch.
    const uint32_t start = live_top_end();
    mmgr_chunk& chunk = resources[slot];
    std::memcpy(chunk.name, found.name, MMGR_NAME_LENGTH);
    chunk.size = found.size;
    chunk.segment = static_cast<uint16_t>(start);
    chunk.state = MMGR_STATE_LIVE;
    mmgr_last_live_chunk = static_cast<uint16_t>(slot);
    forget_range(start, found.size);
    // memmove copes with the copy overlapping its new place. The bytes it overwrites may belong to
    // lower cached chunks, and the loop below drops those.
    move_paras(found.segment, start, found.size);
    const uint32_t end = start + found.size;
    while (mmgr_first_cached_chunk < MMGR_CACHE_SENTINEL && resources[mmgr_first_cached_chunk].segment < end) {
        discard_lowest_cached();
    }
    // Closes the hole left by the matched slot, which would otherwise stop later name searches.
    mmgr_find_free();
    return segment_pointer(start);
}

void mmgr_find_free()
{
    // write is the next slot to fill from the top, and end is the segment that the next kept chunk
    // must end at. Until a free slot is passed, chunks stay where they are. For example, with slot
    // 48 at 0x9F00, slot 47 free, and slot 46 at 0x9D00 of size 0x80, slot 46 moves to 0x9E80 into
    // slot 47, and the lowest cached slot becomes 47.
    int write = MMGR_CACHE_SENTINEL - 1;
    uint32_t end = resources[MMGR_CACHE_SENTINEL].segment;
    bool passed_free = false;
    for (int slot = MMGR_CACHE_SENTINEL - 1; slot >= mmgr_first_cached_chunk; --slot) {
        if (resources[slot].state == MMGR_STATE_FREE) {
            passed_free = true;
            continue;
        }
        if (passed_free) {
            const mmgr_chunk chunk = resources[slot];
            const uint16_t destination = static_cast<uint16_t>(end - chunk.size);
            copy_paras_reverse(chunk.segment, destination, chunk.size);
            resources[slot].state = MMGR_STATE_FREE;
            resources[write] = chunk;
            resources[write].segment = destination;
        }
        end = resources[write].segment;
        --write;
    }
    mmgr_first_cached_chunk = static_cast<uint16_t>(write + 1);
}

// The pointer must be a chunk start.
uint16_t mmgr_get_chunk_size(const uint8_t* pointer) { return resources[find_live_slot(pointer_segment(pointer))].size; }

uint32_t mmgr_get_chunk_size_bytes(const uint8_t* pointer)
{
    return static_cast<uint32_t>(mmgr_get_chunk_size(pointer)) * MMGR_PARAGRAPH_BYTES;
}

void mmgr_rename_chunk(const uint8_t* pointer, const char* path)
{
    set_name(resources[find_live_slot(pointer_segment(pointer))], path);
}

uint16_t mmgr_resize_memory(const void* ignored, uint16_t segment, uint16_t paragraphs)
{
    (void)ignored;
    // The first argument is unused. Shrinking works on any live chunk and returns the new size,
    // but the freed tail of a chunk below the top stays unused. Growing works only on the top
    // chunk and returns 0. For example, segment 0x2000 shrinking from 0x40 to 0x30 paragraphs
    // forgets 0x2030 to 0x2040.
    const int slot = find_live_slot(segment);
    mmgr_chunk& chunk = resources[slot];
    const uint16_t old_size = chunk.size;
    if (paragraphs == old_size) return paragraphs;
    const uint16_t smaller = paragraphs < old_size ? paragraphs : old_size;
    const uint16_t change = static_cast<uint16_t>(paragraphs < old_size ? old_size - paragraphs : paragraphs - old_size);
    // The changed paragraphs are forgotten before the not-at-top check, so that check fails only
    // after they are forgotten.
    forget_range(static_cast<uint32_t>(segment) + smaller, change);
    if (paragraphs < old_size) {
        chunk.size = paragraphs;
        return paragraphs;
    }
    if (slot != mmgr_last_live_chunk) fatal_error("resizememory - CANNOT EXPAND BLOCK NOT AT TOP");
    const uint32_t end = static_cast<uint32_t>(segment) + paragraphs;
    chunk.size = paragraphs;
    raise_high_water(end);
    while (resources[mmgr_first_cached_chunk].segment < end) {
        if (mmgr_first_cached_chunk == MMGR_CACHE_SENTINEL) {
            fatal_error("resizememory - NO MEMORY LEFT TO EXPAND HW=%x", static_cast<int>(mmgr_high_water_segment));
        }
        discard_lowest_cached();
    }
    return 0;
}

uint8_t* mmgr_compact_live_chunk(const uint8_t* pointer)
{
    const int slot = find_live_slot(pointer_segment(pointer));
    // Slot 1 always stays in place because the sentinel below it is live.
    if (resources[slot - 1].state != MMGR_STATE_FREE) return segment_pointer(resources[slot].segment);
    int target = slot - 1;
    while (target - 1 > MMGR_LIVE_SENTINEL && resources[target - 1].state == MMGR_STATE_FREE) --target;
    const mmgr_chunk chunk = resources[slot];
    const uint32_t destination = chunk_end(target - 1);
    resources[target] = chunk;
    resources[target].segment = static_cast<uint16_t>(destination);
    resources[slot].state = MMGR_STATE_FREE;
    if (slot == mmgr_last_live_chunk) mmgr_last_live_chunk = static_cast<uint16_t>(target);
    forget_range(chunk.segment, chunk.size);
    forget_range(destination, chunk.size);
    move_paras(chunk.segment, destination, chunk.size);
    return segment_pointer(destination);
}

uint16_t mmgr_get_ofs_diff()
{
    // Paragraphs between the live top and the arena end, cut to 16 bits. Cached chunks are counted
    // as free because they can be dropped.
    return static_cast<uint16_t>(static_cast<uint32_t>(mmgr_arena_end_segment) - live_top_end());
}

// Counts holes below the top as well as live chunks.
uint16_t mmgr_allocated_paragraphs() { return as_u16(static_cast<int32_t>(live_top_end() - mmgr_arena_start_segment)); }

uint32_t mmgr_get_res_ofs_diff_scaled() { return static_cast<uint32_t>(mmgr_get_ofs_diff()) * MMGR_PARAGRAPH_BYTES; }

// Returns a pointer into path, not a copy. "A:\DATA\FOO.DAT" gives "FOO.DAT", and a path with no
// separator is returned whole.
const char* mmgr_path_to_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == ':' || *p == '\\') name = p + 1;
    }
    return name;
}

void copy_paras_reverse(uint16_t source_segment, uint16_t destination_segment, uint16_t paragraphs)
{
    // Only the destination is forgotten. Callers forget the source themselves when it goes away.
    forget_range(destination_segment, paragraphs);
    move_paras(source_segment, destination_segment, paragraphs);
}

// The forward twin: whole-paragraph moves equal an overlapping byte move in
// either direction, so it is the same move.
void mmgr_copy_paras(uint16_t source_segment, uint16_t destination_segment, uint16_t paragraphs)
{
    copy_paras_reverse(source_segment, destination_segment, paragraphs);
}

uint32_t mmgr_live_bytes_from(const uint8_t* pointer)
{
    // Any pointer inside a live chunk counts, not just its start. For a chunk at segment 0x2000 of
    // 2 paragraphs, a pointer 8 bytes in gives 24.
    if (pointer < memory || pointer >= memory + DOS_MEMORY_SIZE) return 0;
    const uint32_t linear = static_cast<uint32_t>(pointer - memory);
    for (int slot = mmgr_last_live_chunk; slot >= 1; --slot) {
        const mmgr_chunk& chunk = resources[slot];
        if (chunk.state != MMGR_STATE_LIVE) continue;
        const uint32_t start = static_cast<uint32_t>(chunk.segment) * MMGR_PARAGRAPH_BYTES;
        const uint32_t end = chunk_end(slot) * MMGR_PARAGRAPH_BYTES;
        if (linear >= start && linear < end) return end - linear;
    }
    return 0;
}

void mmgr_reset()
{
    // Zero is the free state, so every slot becomes free. With the arena end back at 0, the next
    // mmgr_alloc_resmem takes memory from DOS again.
    std::memset(resources, 0, sizeof resources);
    set_sentinel_names();
    mmgr_last_live_chunk = MMGR_LIVE_SENTINEL;
    mmgr_first_cached_chunk = MMGR_CACHE_SENTINEL;
    mmgr_arena_start_segment = 0;
    mmgr_arena_end_segment = 0;
    mmgr_high_water_segment = 0;
    pspseg = 0;
    pspofs = 0;
}
