// SPDX-License-Identifier: GPL-2.0-or-later
// Memory manager: placement, caching and revival by name, cache compaction,
// resizing, and the fatal messages of exhaustion.
#include "runtime/mmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "runtime/runtime_hooks.h"

namespace {

// Each range reported through hires_forget_range is recorded as a pair: offset from memory, and
// length in bytes.
std::vector<std::pair<uint32_t, uint32_t>> forgotten; // (linear start, bytes)

void record_forget(uint8_t* start, uint32_t length) { forgotten.emplace_back(static_cast<uint32_t>(start - memory), length); }

// A segment is a 16-byte paragraph index from the memory base, so linear 0x10000 is segment
// 0x1000.
uint16_t seg(const uint8_t* p) { return static_cast<uint16_t>((p - memory) >> 4); }

// Names are held in MMGR_NAME_LENGTH bytes with no terminator when full; strnlen stops at that
// length.
std::string slot_name(int slot) { return std::string(resources[slot].name, strnlen(resources[slot].name, MMGR_NAME_LENGTH)); }

class MmgrTest : public ::testing::Test {
protected:
    // Hooks are reset before the arena is built. Batch mode is set because the fatal cases below
    // expect exit code 1 with their message.
    void SetUp() override
    {
        runtime_hooks_reset();
        sdl3_batch_mode = 1;
        mmgr_reset();
        mmgr_init_conventional_arena();
    }
    // A live chunk filled with one byte value.
    uint8_t* filled(const char* name, uint16_t paragraphs, uint8_t value)
    {
        uint8_t* p = mmgr_alloc_pages(name, paragraphs);
        std::memset(p, value, paragraphs * 16u);
        return p;
    }
};

TEST_F(MmgrTest, EmptyArenaStartsAtTheConventionalBlock)
{
    // The empty arena runs from segment 0x1000 to 0xA000, which is 0x9000 free paragraphs. The
    // scaled form is the same count times 16, which is bytes.
    EXPECT_EQ(mmgr_get_ofs_diff(), 0x9000);
    EXPECT_EQ(mmgr_get_res_ofs_diff_scaled(), 0x90000u);
    EXPECT_EQ(pspseg, 0x28E);
    // Live chunks stack upward with no gap: the second starts right after the first's 3
    // paragraphs.
    EXPECT_EQ(seg(mmgr_alloc_pages("first", 3)), 0x1000);
    EXPECT_EQ(seg(mmgr_alloc_pages("second", 1)), 0x1003);
    EXPECT_EQ(mmgr_allocated_paragraphs(), 4);
}

TEST_F(MmgrTest, ByteCountsBecomeParagraphsWithOneSpare)
{
    const struct {
        int32_t bytes;
        uint16_t paragraphs;
    } cases[] = {{0, 1}, {15, 1}, {16, 2}, {17, 2}, {0x8FFEF, 0x8FFF}};
    for (const auto& c : cases) {
        // Each case starts from an empty arena, so earlier cases cannot use up its room.
        mmgr_init_conventional_arena();
        uint8_t* p = mmgr_alloc_resbytes("b", c.bytes);
        EXPECT_EQ(mmgr_get_chunk_size(p), c.paragraphs) << c.bytes;
    }
}

TEST_F(MmgrTest, ChunksAreNamedByTheFileNamePart)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"data\\cars/carcoun.res", "carcoun.res"},
        {"C:game.pre", "game.pre"},
        {"dir\\abcdefghijklm.xyz", "abcdefghijkl"}, // 12 characters kept, no terminator
        {"plain", "plain"},
    };
    // The name kept is the part after the last "/", "\\" or ":", cut to 12 characters. Renaming
    // applies the same rule.
    for (const auto& c : cases) {
        uint8_t* p = mmgr_alloc_pages(c.path, 1);
        // mmgr_last_live_chunk is the slot of the newest live chunk.
        EXPECT_EQ(slot_name(mmgr_last_live_chunk), c.name) << c.path;
        mmgr_rename_chunk(p, "other/renamed");
        EXPECT_EQ(slot_name(mmgr_last_live_chunk), "renamed");
    }
}

TEST_F(MmgrTest, FreedChunkIsRevivedByNameWithItsContents)
{
    filled("below", 2, 0x11);
    uint8_t* p = filled("track.trk", 3, 0x5A);
    p[47] = 0x77;
    // Freeing copies the chunk to the top of the arena, so 3 paragraphs land at 0xA000 − 3. The
    // search ignores the directory part of the name asked for.
    uint8_t* cached = mmgr_free(p);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(seg(cached), 0xA000 - 3);
    EXPECT_EQ(mmgr_has_cached_resource("x/track.trk"), 1);

    uint8_t* revived = mmgr_get_chunk_by_name("tracks\\track.trk");
    ASSERT_NE(revived, nullptr);
    // Revival moves the chunk back onto the live stack, right after the 2 paragraphs of "below",
    // with its bytes unchanged.
    EXPECT_EQ(seg(revived), 0x1002);
    EXPECT_EQ(revived[0], 0x5A);
    EXPECT_EQ(revived[47], 0x77);
    EXPECT_EQ(mmgr_get_chunk_size(revived), 3);
    EXPECT_EQ(mmgr_get_chunk_by_name("track.trk"), nullptr) << "live chunks are never searched";
}

TEST_F(MmgrTest, RevivalMatchesTheStoredNameByPrefixUpToItsExtension)
{
    const struct {
        const char* stored;
        const char* search;
        bool found;
    } cases[] = {
        {"car.res", "car", true},      // no extension searched: any extension
        {"car.res", "car.res", true},
        {"car.res", "car.pre", false}, // an extension searched: exactly that one
        {"car.res", "ca", false},      // the stored name must end or reach "." there
        {"car", "car", true},
        {"car.res", "CAR", false},     // case-sensitive
        {"abcdefghijkl", "abcdefghijklmn", true}, // a long search compares 12 characters
    };
    for (const auto& c : cases) {
        // Re-initialising leaves exactly one cached chunk per case.
        mmgr_init_conventional_arena();
        mmgr_free(mmgr_alloc_pages(c.stored, 1));
        EXPECT_EQ(mmgr_get_chunk_by_name(c.search) != nullptr, c.found) << c.stored << " / " << c.search;
    }
}

TEST_F(MmgrTest, MostRecentlyCachedChunkWinsTheSearch)
{
    uint8_t* a = filled("same.res", 1, 0xAA);
    uint8_t* b = filled("same.res", 1, 0xBB);
    mmgr_free(b);
    mmgr_free(a);
    // "a" is freed last, so it sits lowest, nearest the live stack, and the search finds it before
    // the older "b".
    EXPECT_EQ(mmgr_get_chunk_by_name("same.res")[0], 0xAA);
}

TEST_F(MmgrTest, FreeingTheTopChunkCachesItEvenWithoutAFreeSlot)
{
    uint8_t* top = nullptr;
    // Slots 1 to 48 are filled, so no slot lies free between the live and cached stacks. The last
    // chunk's bytes are filled with 48.
    for (int i = 1; i < MMGR_CACHE_SENTINEL; ++i) top = filled("c", 1, static_cast<uint8_t>(i));
    ASSERT_EQ(mmgr_last_live_chunk, 48);
    uint8_t* cached = mmgr_free(top);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(mmgr_first_cached_chunk, 48) << "the top slot becomes the cached slot";
    EXPECT_EQ(mmgr_last_live_chunk, 47);
    EXPECT_EQ(cached[0], 48);
}

// "low" takes slot 1. The "above" chunks and "fill" make chunks_above chunks over it, and fill is
// sized to leave gap paragraphs below 0xA000. With 47 above, all 48 slots are used. In every case
// slot 1 becomes a hole while the top slot stays.
TEST_F(MmgrTest, ALowerChunkIsCachedOnlyWithAFreeSlotAndRoomAboveTheLiveStack)
{
    const struct {
        const char* what;
        uint16_t gap;     // paragraphs between the live top and the arena end
        int chunks_above; // live chunks above the freed one
        bool cached;
    } cases[] = {
        {"gap equal to its size", 0x10, 2, true},
        {"gap one paragraph short", 0x0F, 2, false},
        {"no free slot between the stacks", 0x100, 47, false},
    };
    for (const auto& c : cases) {
        mmgr_init_conventional_arena();
        uint8_t* low = filled("low", 0x10, 0x4C);
        for (int i = 1; i < c.chunks_above; ++i) mmgr_alloc_pages("above", 1);
        mmgr_alloc_pages("fill", static_cast<uint16_t>(mmgr_get_ofs_diff() - c.gap));
        const uint16_t top = mmgr_last_live_chunk;
        uint8_t* cached = mmgr_free(low);
        EXPECT_EQ(cached != nullptr, c.cached) << c.what;
        EXPECT_EQ(mmgr_last_live_chunk, top) << c.what << ": the top stays";
        EXPECT_EQ(resources[1].state, MMGR_STATE_FREE) << c.what << ": its slot is a hole";
        if (cached == nullptr) continue;
        EXPECT_EQ(seg(cached), 0xA000 - 0x10) << c.what;
        EXPECT_EQ(cached[0x10 * 16 - 1], 0x4C) << c.what;
        EXPECT_EQ(mmgr_first_cached_chunk, 48) << c.what;
    }
}

TEST_F(MmgrTest, FreeingALowerChunkWithTooSmallAGapOnlyFreesIt)
{
    uint8_t* low = filled("low", 0x100, 1);
    filled("mid", 0x10, 2);
    uint8_t* top = filled("top", 0x10, 3);
    // Fill the arena so that the gap above the live stack is smaller than "low".
    filled("fill", static_cast<uint16_t>(mmgr_get_ofs_diff() - 0x20), 4);
    // Only 0x20 paragraphs remain above the live stack, less than the 0x100 of "low", so nothing
    // is cached.
    EXPECT_EQ(mmgr_free(low), nullptr);
    EXPECT_EQ(resources[1].state, MMGR_STATE_FREE);
    EXPECT_EQ(mmgr_has_cached_resource("low"), 0);

    // Its space comes back when the chunks above it go.
    uint8_t* fill = memory + resources[4].segment * 16u;
    // Chunks are released from the top down: fill in slot 4, top in slot 3, mid in slot 2. Once
    // slot 2 goes, the top index drops past the hole in slot 1 to 0, and the whole 0x9000
    // paragraphs are free again.
    mmgr_release(fill);
    mmgr_release(top);
    mmgr_release(memory + resources[2].segment * 16u);
    EXPECT_EQ(mmgr_last_live_chunk, 0) << "the top moves down past the hole";
    EXPECT_EQ(mmgr_get_ofs_diff(), 0x9000);
}

TEST_F(MmgrTest, RevivalCompactsTheCacheAgainstTheArenaEnd)
{
    uint8_t* a = filled("a", 2, 0xA1);
    uint8_t* b = filled("b", 3, 0xB2);
    uint8_t* c = filled("c", 4, 0xC3);
    mmgr_free(c); // cached at 0xA000-4
    mmgr_free(b); // cached at 0xA000-7
    mmgr_free(a); // cached at 0xA000-9, the lowest
    ASSERT_NE(mmgr_get_chunk_by_name("b"), nullptr); // the middle one leaves a hole
    // "b" leaves a 3-paragraph hole. "a" moves from slot 46 to slot 47, against "c" at 0xA000 − 4,
    // so it starts at 0xA000 − 6 with its bytes unchanged.
    EXPECT_EQ(mmgr_first_cached_chunk, 47);
    EXPECT_EQ(slot_name(48), "c");
    EXPECT_EQ(resources[48].segment, 0xA000 - 4);
    EXPECT_EQ(slot_name(47), "a");
    EXPECT_EQ(resources[47].segment, 0xA000 - 6) << "moved up against c";
    uint8_t* a_again = mmgr_get_chunk_by_name("a");
    EXPECT_EQ(a_again[0], 0xA1);
    EXPECT_EQ(a_again[31], 0xA1);
}

// With no free slot between the stacks, a revived chunk takes the lowest
// cached slot: whatever else was cached there is lost.
TEST_F(MmgrTest, RevivalWithoutAFreeSlotTakesTheLowestCachedSlot)
{
    const struct {
        const char* revive;
        const char* kept; // still cached afterwards, or null
        const char* lost;
    } cases[] = {
        {"near", nullptr, "far"}, // "far" sits in the slot above the live top
        {"far", "near", nullptr}, // the match is that slot itself
    };
    for (const auto& c : cases) {
        mmgr_init_conventional_arena();
        // Slots 1 to 46 are taken. "far" takes 47 and "near" takes 48. Freeing "near" caches it in
        // its own slot at 0xA000 − 3. Freeing "far" caches it in slot 47 at 0xA000 − 5.
        for (int i = 1; i < 47; ++i) mmgr_alloc_pages("c", 1);
        uint8_t* far = filled("far", 2, 0xFA);
        uint8_t* near = filled("near", 3, 0x0E);
        mmgr_free(near);
        mmgr_free(far);
        ASSERT_EQ(mmgr_first_cached_chunk, mmgr_last_live_chunk + 1);
        uint8_t* revived = mmgr_get_chunk_by_name(c.revive);
        ASSERT_NE(revived, nullptr) << c.revive;
        // The revived chunk goes right after the 46 one-paragraph chunks and takes slot 47.
        EXPECT_EQ(seg(revived), 0x1000 + 46) << c.revive;
        EXPECT_EQ(mmgr_last_live_chunk, 47) << c.revive;
        EXPECT_EQ(revived[0], std::string(c.revive) == "far" ? 0xFA : 0x0E) << c.revive;
        if (c.lost != nullptr) {
            EXPECT_EQ(mmgr_has_cached_resource(c.lost), 0) << c.revive;
        }
        if (c.kept == nullptr) {
            EXPECT_EQ(mmgr_first_cached_chunk, MMGR_CACHE_SENTINEL) << c.revive;
            continue;
        }
        EXPECT_EQ(mmgr_first_cached_chunk, 48) << c.revive;
        EXPECT_EQ(resources[48].segment, 0xA000 - 3) << c.revive;
        EXPECT_NE(mmgr_get_chunk_by_name(c.kept), nullptr) << c.revive;
    }
}

TEST_F(MmgrTest, LiveChunksDiscardTheCacheOldestPositionFirst)
{
    mmgr_free(filled("old", 0x10, 1));
    mmgr_free(filled("new", 0x10, 2)); // cached below "old", nearest the live stack
    // "old" is cached at 0xA000 − 0x10, and "new" at 0xA000 − 0x20. "big" ends at 0xA000 − 0x15,
    // inside "new" but below "old", so only "new" is dropped.
    filled("big", static_cast<uint16_t>(0x9000 - 0x15), 3);
    EXPECT_EQ(mmgr_has_cached_resource("new"), 0);
    EXPECT_EQ(mmgr_has_cached_resource("old"), 1);
}

TEST_F(MmgrTest, RevivalHighInTheArenaDiscardsEveryCachedChunkItOverwrites)
{
    filled("base", 0x7000, 0);
    uint8_t* big = filled("big", 0x1000, 0xBE); // 0x8000..0x9000
    mmgr_free(big);                             // cached at 0x9000..0xA000
    mmgr_free(filled("x1", 0x400, 1));          // 0x8C00..0x9000
    mmgr_free(filled("x2", 0x400, 2));          // 0x8800..0x8C00
    // "big" returns to 0x8000..0x9000, over both x1 and x2, so they are dropped; being the last
    // cached chunk itself, the cache empties to the sentinel.
    uint8_t* revived = mmgr_get_chunk_by_name("big");
    ASSERT_NE(revived, nullptr);
    EXPECT_EQ(seg(revived), 0x8000);
    EXPECT_EQ(revived[0x1000 * 16 - 1], 0xBE);
    EXPECT_EQ(mmgr_has_cached_resource("x1"), 0);
    EXPECT_EQ(mmgr_has_cached_resource("x2"), 0);
    EXPECT_EQ(mmgr_first_cached_chunk, MMGR_CACHE_SENTINEL);
}

TEST_F(MmgrTest, ResizeShrinksAnyChunkButGrowsOnlyTheTop)
{
    uint8_t* low = mmgr_alloc_pages("low", 8);
    uint8_t* top = mmgr_alloc_pages("top", 8);
    // Asking for the same 8 paragraphs returns 8, and shrinking "low" to 4 returns 4, leaving
    // "top" at 0x1008.
    EXPECT_EQ(mmgr_resize_memory(nullptr, seg(low), 8), 8);
    EXPECT_EQ(mmgr_resize_memory(nullptr, seg(low), 4), 4);
    EXPECT_EQ(mmgr_get_chunk_size(low), 4);
    mmgr_free(mmgr_alloc_pages("cached", 0x10));
    // "top" grows to end at 0x1008 + 0x8FF6 = 0xA000 − 2. This overlaps "cached" at 0xA000 − 0x10,
    // so it is dropped, and the high-water mark moves to the new end.
    EXPECT_EQ(mmgr_resize_memory(nullptr, seg(top), static_cast<uint16_t>(0x9000 - 10)), 0);
    EXPECT_EQ(mmgr_has_cached_resource("cached"), 0);
    EXPECT_EQ(mmgr_high_water_segment, 0xA000 - 2);
    // "low" is not the top chunk, so even one more paragraph is fatal.
    EXPECT_EXIT(mmgr_resize_memory(nullptr, seg(low), 5), ::testing::ExitedWithCode(1),
                "resizememory - CANNOT EXPAND BLOCK NOT AT TOP");
}

TEST_F(MmgrTest, GrowingPastTheArenaEndIsFatal)
{
    const struct {
        uint16_t below; // paragraphs live under the growing chunk
        uint16_t grow_to;
        const char* message;
    } cases[] = {
        {0, 0x9001, "resizememory - NO MEMORY LEFT TO EXPAND HW=a001"},
        // 0x8000 + 0xFFFF wraps to 0x7FFF in 16 bits: a chunk past the image.
        {0x7000, 0xFFFF, "resizememory - NO MEMORY LEFT TO EXPAND"},
    };
    for (const auto& c : cases) {
        mmgr_init_conventional_arena();
        if (c.below != 0) mmgr_alloc_pages("below", c.below);
        uint8_t* top = mmgr_alloc_pages("top", 0x10);
        EXPECT_EXIT(mmgr_resize_memory(nullptr, seg(top), c.grow_to), ::testing::ExitedWithCode(1), c.message) << c.grow_to;
    }
}

TEST_F(MmgrTest, CompactionMovesALiveChunkDownIntoTheHoleBelowIt)
{
    // "keep" is at 0x1000, hole1 at 0x1002, hole2 at 0x1005 and top at 0x100A.
    mmgr_alloc_pages("keep", 2);
    uint8_t* hole1 = mmgr_alloc_pages("hole1", 3);
    uint8_t* hole2 = mmgr_alloc_pages("hole2", 5);
    uint8_t* top = filled("top", 2, 0x3C);
    mmgr_release(hole1);
    mmgr_release(hole2);
    uint8_t* moved = mmgr_compact_live_chunk(top);
    // "top" moves down to 0x1002, right after "keep", and takes slot 2. The free count becomes
    // 0x9000 minus keep's 2 and top's 2 paragraphs.
    EXPECT_EQ(seg(moved), 0x1002);
    EXPECT_EQ(moved[31], 0x3C);
    EXPECT_EQ(mmgr_last_live_chunk, 2);
    EXPECT_EQ(mmgr_get_ofs_diff(), 0x9000 - 4);
    EXPECT_EQ(mmgr_compact_live_chunk(moved), moved) << "nothing free below: unchanged";
}

// A global is used because the case lambdas capture nothing, so they can convert to plain function
// pointers.
uint8_t* subject; // the chunk a reporting case works on

// Every change to arena memory names its range (linear start, bytes), in order.
TEST_F(MmgrTest, EveryChangeIsReportedToTheHighResolutionLayer)
{
    using range = std::pair<uint32_t, uint32_t>;
    const struct {
        const char* what;
        void (*prepare)(); // not recorded
        void (*act)();
        std::vector<range> expected;
    } cases[] = {
        {"arena set-up", [] {}, [] { mmgr_init_conventional_arena(); }, {{0x10000, 0x90000}}},
        {"allocation", [] {}, [] { subject = mmgr_alloc_pages("a", 2); }, {{0x10000, 32}}},
        // The freed range, then the cache destination of the move.
        {"free into the cache", [] { subject = mmgr_alloc_pages("a", 2); }, [] { mmgr_free(subject); },
         {{0x10000, 32}, {0xA0000 - 32, 32}}},
        {"release", [] { subject = mmgr_alloc_pages("a", 2); }, [] { mmgr_release(subject); }, {{0x10000, 32}}},
        {"growth", [] { subject = mmgr_alloc_pages("a", 2); }, [] { mmgr_resize_memory(nullptr, seg(subject), 5); },
         {{0x10020, 48}}},
        {"shrinking", [] { subject = mmgr_alloc_pages("a", 5); }, [] { mmgr_resize_memory(nullptr, seg(subject), 2); },
         {{0x10020, 48}}},
        {"revival", [] { mmgr_free(mmgr_alloc_pages("a", 2)); }, [] { mmgr_get_chunk_by_name("a"); }, {{0x10000, 32}}},
        // The revived range, then "a" moved up against the arena end.
        {"revival with cache compaction",
         [] {
             uint8_t* a = mmgr_alloc_pages("a", 1);
             mmgr_free(mmgr_alloc_pages("b", 1));
             mmgr_free(a);
         },
         [] { mmgr_get_chunk_by_name("b"); }, {{0x10000, 16}, {0xA0000 - 16, 16}}},
        // The old range, then the new one.
        {"compaction",
         [] {
             mmgr_alloc_pages("keep", 1);
             uint8_t* hole = mmgr_alloc_pages("hole", 2);
             subject = mmgr_alloc_pages("top", 1);
             mmgr_release(hole);
         },
         [] { mmgr_compact_live_chunk(subject); }, {{0x10030, 16}, {0x10010, 16}}},
    };
    for (const auto& c : cases) {
        // The default hook is restored before set-up and prepare, so their changes are not
        // recorded. The recorder is installed only around act, after the list is cleared.
        runtime_hooks.hires_forget_range = runtime_hook_defaults.hires_forget_range;
        mmgr_init_conventional_arena();
        c.prepare();
        forgotten.clear();
        runtime_hooks.hires_forget_range = record_forget;
        c.act();
        EXPECT_EQ(forgotten, c.expected) << c.what;
    }
}

TEST_F(MmgrTest, FortyNinthChunkIsFatalWithoutCachedChunks)
{
    // All 48 slots are live and nothing is cached, so a 49th chunk has no slot to take.
    for (int i = 1; i < MMGR_CACHE_SENTINEL; ++i) mmgr_alloc_pages("c", 1);
    // The message carries the path as given. In this regular expression, the bare "." matches its
    // backslash and the escaped dots match literally.
    EXPECT_EXIT(mmgr_alloc_pages("data\\one.too.many", 1), ::testing::ExitedWithCode(1),
                "reservememory - OUT OF MEMORY SLOTS RESERVING data.one\\.too\\.many");
}

TEST_F(MmgrTest, WithoutAFreeSlotANewChunkTakesTheLowestCachedSlot)
{
    // "cached1" lands in slot 48 and "cached2" in slot 47. Forty-six "c" chunks then fill slots 1
    // to 46, so "last" takes slot 47 and drops "cached2".
    mmgr_free(mmgr_alloc_pages("cached1", 1));
    mmgr_free(mmgr_alloc_pages("cached2", 1));
    for (int i = 1; i < 47; ++i) mmgr_alloc_pages("c", 1);
    mmgr_alloc_pages("last", 1);
    EXPECT_EQ(mmgr_last_live_chunk, 47);
    EXPECT_EQ(mmgr_has_cached_resource("cached2"), 0);
    EXPECT_EQ(mmgr_has_cached_resource("cached1"), 1);
}

TEST_F(MmgrTest, OutOfMemoryNamesTheRequestAndTheHighWaterMark)
{
    mmgr_alloc_pages("base", 0x100);
    // "base" ends at 0x1100, and 0x8F01 more paragraphs would end at 0xA001. P and HW are printed
    // in lowercase hex.
    EXPECT_EXIT(mmgr_alloc_pages("huge.res", 0x8F01), ::testing::ExitedWithCode(1),
                "reservememory - OUT OF MEMORY RESERVING huge.res P=8f01 HW=a001");
}

TEST_F(MmgrTest, RequestsThatWouldWrapTheSegmentAreOutOfMemory)
{
    // 0x7000 + 0x1000 + 0xFFFF wraps to 0x7FFF in 16 bits: a chunk past the arena.
    mmgr_alloc_pages("base", 0x7000);
    EXPECT_EXIT(mmgr_alloc_pages("wrap", 0xFFFF), ::testing::ExitedWithCode(1), "OUT OF MEMORY RESERVING wrap P=ffff");
    // -1 bytes and 0x100000 bytes (0x10001 paragraphs, past 16 bits) are both refused rather than
    // wrapped.
    EXPECT_EXIT(mmgr_alloc_resbytes("negative", -1), ::testing::ExitedWithCode(1), "OUT OF MEMORY RESERVING negative");
    EXPECT_EXIT(mmgr_alloc_resbytes("oversized", 0x100000), ::testing::ExitedWithCode(1), "OUT OF MEMORY RESERVING oversized");
}

TEST_F(MmgrTest, UnknownBlocksAreFatal)
{
    uint8_t* p = mmgr_alloc_pages("a", 4);
    mmgr_release(p);
    // 0x12340 is segment 0x1234, where no chunk starts. The released p at 0x1000 is no longer
    // known either.
    EXPECT_EXIT(mmgr_get_chunk_size(memory + 0x12340), ::testing::ExitedWithCode(1), "memory manager - BLOCK NOT FOUND at SEG= 1234");
    EXPECT_EXIT(mmgr_free(p), ::testing::ExitedWithCode(1), "BLOCK NOT FOUND at SEG= 1000");
}

} // namespace
