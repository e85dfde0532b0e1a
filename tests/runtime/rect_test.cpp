// SPDX-License-Identifier: GPL-2.0-or-later
// Rectangle operations, outcodes and dirty-rectangle list insertion: band
// split, merges, the DOS scan quirk, and the capacity of the list.
#include "runtime/rect.h"

#include "platform/dos_runtime.h"
#include "runtime/video_geometry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Equality compares all four fields, which lets EXPECT_EQ check single rects and whole vectors of
// them; fields go left, right, top, bottom, as in every brace initializer below.
bool operator==(const rect& a, const rect& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}
// Prints a rect in the same field order for failure messages and for streaming r.r and the random
// unions into assertions.
std::ostream& operator<<(std::ostream& os, const rect& r)
{
    return os << "(" << r.left << ", " << r.right << ", " << r.top << ", " << r.bottom << ")";
}

namespace {

// The 320 by 200 view used for clipping. {-10, 10, -5, 300} clips to {0, 10, 0, 200}, so right and
// bottom act as exclusive limits here.
constexpr rect full_screen = {0, 320, 0, 200};

// Inserts every rect into a fresh list of the given capacity, starting from count 0. It then trims
// the vector to the count the list reports, so the result holds only live entries.
std::vector<rect> insert_all(const std::vector<rect>& rects, int capacity = 48)
{
    std::vector<rect> list(capacity);
    int8_t count = 0;
    for (const rect& r : rects) rectlist_add_rect(&count, list.data(), capacity, &r);
    list.resize(count);
    return list;
}

// Outcode bits as the rows show: 1 above, 2 below, 4 left of, 8 right of the view, combined by OR.
// For example (-5, -5) gives 4 | 1 = 5 and (320, 250) gives 8 | 2 = 10. This view's right and
// bottom are inclusive: (319, 199) gives 0.
TEST(RectComparePoint, OutcodesAgainstTheViewRectangle)
{
    const rect view = {0, 319, 0, 199};
    struct row {
        int16_t x, y;
        uint16_t code;
    };
    const row rows[] = {{-1, 100, 4}, {320, 250, 10}, {319, 199, 0}, {0, 0, 0},
                        {100, -1, 1}, {-5, -5, 5},    {400, -3, 9},  {-1, 200, 6}};
    for (const row& r : rows) {
        const int16_t p[2] = {r.x, r.y};
        EXPECT_EQ(rect_compare_point(p, &view), r.code) << r.x << "," << r.y;
    }
}

// Growing from empty_rect makes right and bottom one past the point: (5, 7) gives {5, 6, 7, 8}.
// Then (-2, 30) moves left to -2 and bottom to 31 and keeps the rest.
TEST(RectAdjustFromPoint, GrowsFromTheEmptyRectangle)
{
    rect r = empty_rect;
    const int16_t a[2] = {5, 7}, b[2] = {-2, 30};
    rect_adjust_from_point(a, &r);
    EXPECT_EQ(r, (rect{5, 6, 7, 8}));
    rect_adjust_from_point(b, &r);
    EXPECT_EQ(r, (rect{-2, 6, 7, 31}));
}

// A result of 0 means the rect was clipped in place. A result of 1 means it was rejected and left
// unchanged. A zero-width rect such as {5, 5} is kept, while an inverted one, {4, 3}, is rejected.
// A rect that only touches the screen edge is rejected too: right 0, left 320, bottom 0 or top
// 200.
TEST(RectIntersect, RejectsInvertedOrOutsideAndClipsTheRest)
{
    struct row {
        rect r;
        int16_t result;
        rect after;
    };
    const row rows[] = {
        {{5, 5, 0, 10}, 0, {5, 5, 0, 10}},        {{4, 3, 0, 10}, 1, {4, 3, 0, 10}},
        {{-10, 10, -5, 300}, 0, {0, 10, 0, 200}}, {{320, 330, 0, 10}, 1, {320, 330, 0, 10}},
        {{-10, 0, 0, 10}, 1, {-10, 0, 0, 10}},    {{0, 10, 200, 210}, 1, {0, 10, 200, 210}},
        {{0, 10, -10, 0}, 1, {0, 10, -10, 0}},
    };
    for (const row& r : rows) {
        rect x = r.r;
        EXPECT_EQ(rect_intersect(&x, &full_screen), r.result) << r.r;
        EXPECT_EQ(x, r.after);
    }
}

// Being inside includes equality, and the first argument is the one tested. Two rects sharing only
// an edge do not overlap. They count as adjacent only when the shared edge is their full width:
// below qualifies, but right_short, 5 tall against 10, does not.
TEST(RectPredicates, InsideOverlappingAdjacent)
{
    const rect a = {0, 10, 0, 10};
    const rect inner = {2, 5, 2, 5}, below = {0, 10, 10, 20}, right_short = {10, 20, 0, 5}, cross = {5, 15, 5, 15};
    EXPECT_TRUE(rect_is_inside(&inner, &a));
    EXPECT_TRUE(rect_is_inside(&a, &a));
    EXPECT_FALSE(rect_is_inside(&a, &inner));
    EXPECT_TRUE(rect_is_overlapping(&a, &cross));
    EXPECT_FALSE(rect_is_overlapping(&a, &below));
    EXPECT_TRUE(rect_is_adjacent(&a, &below));
    EXPECT_FALSE(rect_is_adjacent(&a, &right_short));
}

// Corners fall in -1000..1000 and sizes in 1..500, so every right and bottom stays within int16_t.
TEST(RectUnion, RandomUnionsContainBothInputs)
{
    std::mt19937 rng(4242);
    auto coord = [&] { return static_cast<int16_t>(static_cast<int>(rng() % 2001) - 1000); };
    for (int n = 0; n < 5000; ++n) {
        rect a = {coord(), 0, coord(), 0}, b = {coord(), 0, coord(), 0};
        a.right = static_cast<int16_t>(a.left + rng() % 500 + 1);
        a.bottom = static_cast<int16_t>(a.top + rng() % 500 + 1);
        b.right = static_cast<int16_t>(b.left + rng() % 500 + 1);
        b.bottom = static_cast<int16_t>(b.top + rng() % 500 + 1);
        rect u;
        rect_union(&a, &b, &u);
        ASSERT_TRUE(rect_is_inside(&a, &u) && rect_is_inside(&b, &u)) << a << b << u;
    }
}

// Overlaps are split into bands by row and sorted by top. In the band split, {0,10,0,10} and
// {5,15,5,15} become rows 0-5 of the first alone, rows 5-10 spanning 0-15, and rows 10-15 of the
// second alone. Neighbours of the same width sharing a full edge merge into one.
TEST(RectListAddRect, WorkedSequences)
{
    struct row {
        const char* what;
        std::vector<rect> inserted;
        std::vector<rect> list;
    };
    const row rows[] = {
        {"first entry", {{0, 10, 0, 10}}, {{0, 10, 0, 10}}},
        {"inside an entry", {{0, 10, 0, 10}, {2, 5, 2, 5}}, {{0, 10, 0, 10}}},
        {"covers the entry", {{0, 10, 0, 10}, {2, 5, 2, 5}, {0, 20, 0, 20}}, {{0, 20, 0, 20}}},
        {"band split", {{0, 10, 0, 10}, {5, 15, 5, 15}}, {{0, 10, 0, 5}, {0, 15, 5, 10}, {5, 15, 10, 15}}},
        {"band split, new one higher", {{5, 15, 5, 15}, {0, 10, 0, 10}},
         {{0, 10, 0, 5}, {0, 15, 5, 10}, {5, 15, 10, 15}}},
        {"cross", {{0, 20, 5, 10}, {5, 10, 0, 20}}, {{5, 10, 0, 5}, {0, 20, 5, 10}, {5, 10, 10, 20}}},
        {"merge below", {{0, 10, 0, 10}, {0, 10, 10, 20}}, {{0, 10, 0, 20}}},
        {"merge right", {{0, 10, 0, 10}, {10, 20, 0, 10}}, {{0, 20, 0, 10}}},
        {"merge above", {{0, 10, 10, 20}, {0, 10, 0, 10}}, {{0, 10, 0, 20}}},
        {"merge left", {{10, 20, 0, 10}, {0, 10, 0, 10}}, {{0, 20, 0, 10}}},
        {"shorter neighbour stays separate", {{0, 10, 0, 10}, {10, 20, 0, 5}}, {{0, 10, 0, 10}, {10, 20, 0, 5}}},
        {"bands merge back into one column",
         {{0, 10, 0, 10}, {0, 10, 20, 30}, {0, 10, 5, 25}},
         {{0, 10, 0, 30}}},
        // DOS quirk: after (0, 2, 0, 2) is dropped, the entry that moved into
        // its place is not compared, so the new rectangle overlaps it.
        {"entry after a dropped one is skipped",
         {{0, 2, 0, 2}, {3, 5, 0, 2}, {0, 10, 0, 10}},
         {{3, 5, 0, 2}, {0, 10, 0, 10}}},
    };
    // Labels each failure with the sequence's name, because all rows share one EXPECT_EQ.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(insert_all(r.inserted), r.list);
    }
}

// When an entry finds no free place, the list collapses into a union. With capacity 2, the third
// of three disjoint rects leaves the single union {0, 11, 0, 1}. With capacity 0, nothing is ever
// stored.
TEST(RectListAddRect, FullListMergesIntoTheUnionAndNeverWritesPastCapacity)
{
    struct row {
        int capacity;
        std::vector<rect> inserted;
        std::vector<rect> list;
    };
    const row rows[] = {
        {2, {{0, 1, 0, 1}, {5, 6, 0, 1}, {10, 11, 0, 1}}, {{0, 11, 0, 1}}},
        // The band split needs three places; the last band finds the list full.
        {2, {{0, 10, 0, 10}, {5, 15, 5, 15}}, {{0, 15, 0, 15}}},
        {3, {{0, 10, 0, 10}, {5, 15, 5, 15}}, {{0, 10, 0, 5}, {0, 15, 5, 10}, {5, 15, 10, 15}}},
        {1, {{0, 10, 0, 10}, {5, 15, 5, 15}}, {{0, 15, 0, 15}}},
        {0, {{0, 10, 0, 10}}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.capacity);
        // One extra element past capacity, filled with -7s, would show any write beyond the list.
        std::vector<rect> storage(r.capacity + 1, rect{-7, -7, -7, -7});
        int8_t count = 0;
        for (const rect& x : r.inserted) rectlist_add_rect(&count, storage.data(), r.capacity, &x);
        EXPECT_EQ(storage[r.capacity], (rect{-7, -7, -7, -7}));
        EXPECT_EQ(std::vector<rect>(storage.begin(), storage.begin() + count), r.list);
    }
}

// Each round inserts 60 random rects into a 64 by 64 area and checks the count and sentinel after
// every insertion. It then checks that each pixel of every inserted rect lies in some entry. This
// tests coverage, not an exact list.
TEST(RectListAddRect, RandomInsertionsStayInsideTheListAndCoverEveryRectangle)
{
    constexpr int capacity = 48, size = 64;
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        std::vector<rect> storage(capacity + 1, rect{-7, -7, -7, -7});
        int8_t count = 0;
        std::vector<rect> inserted;
        for (int n = 0; n < 60; ++n) {
            rect r;
            r.left = static_cast<int16_t>(rng() % size);
            r.top = static_cast<int16_t>(rng() % size);
            r.right = static_cast<int16_t>(r.left + 1 + rng() % 12);
            r.bottom = static_cast<int16_t>(r.top + 1 + rng() % 12);
            inserted.push_back(r);
            rectlist_add_rect(&count, storage.data(), capacity, &r);
            ASSERT_GE(count, 1);
            ASSERT_LE(count, capacity);
            ASSERT_EQ(storage[capacity], (rect{-7, -7, -7, -7}));
        }
        for (const rect& r : inserted)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    bool covered = false;
                    for (int i = 0; i < count && !covered; ++i)
                        covered = x >= storage[i].left && x < storage[i].right && y >= storage[i].top &&
                                  y < storage[i].bottom;
                    ASSERT_TRUE(covered) << "pixel " << x << "," << y << " of " << r;
                }
    }
}

// Expected list: the first pair's {0,10} and {5,15} merge into {0, 15, 0, 10}. {300, 400} is
// clipped to the view's right edge at 320. {0, 10, 250, 260} lies below the view and is dropped.
// The small rects of entries 3 and 4 lie inside {0, 15, 0, 10} and add nothing.
TEST(RectListAddRects, LayersOfNewAndOldRectanglesClippedToTheView)
{
    const uint8_t flags[] = {3, 1, 2, 0, 3, 1};
    const rect new_rects[] = {{0, 10, 0, 10},   {50, 60, 0, 10}, {0, 0, 0, 0},
                              {5, 6, 5, 6},     {7, 7, 0, 10},   {0, 10, 250, 260}};
    const rect old_rects[] = {{5, 15, 0, 10},   {0, 0, 0, 0},    {300, 400, 0, 10},
                              {1, 2, 1, 2},     {100, 110, 50, 60}, {0, 0, 0, 0}};
    rect list[8];
    int8_t count = 0;
    rectlist_add_rects(6, flags, new_rects, old_rects, &full_screen, &count, list, 8);
    const std::vector<rect> expected = {{0, 15, 0, 10}, {50, 60, 0, 10}, {300, 320, 0, 10}, {100, 110, 50, 60}};
    EXPECT_EQ(std::vector<rect>(list, list + count), expected);
}

// Writes only the first n indices: with n = 1, single[1] keeps its 9.
TEST(RectArraySortByTop, OrdersIndicesByAscendingTop)
{
    const rect rects[] = {{0, 1, 30, 31}, {0, 1, 10, 11}, {0, 1, 20, 21}, {0, 1, -5, 0}};
    uint16_t order[4] = {9, 9, 9, 9};
    rect_array_sort_by_top(4, rects, order);
    EXPECT_EQ(std::vector<uint16_t>(order, order + 4), (std::vector<uint16_t>{3, 1, 2, 0}));
    uint16_t single[2] = {9, 9};
    rect_array_sort_by_top(1, rects, single);
    EXPECT_EQ(single[0], 0);
    EXPECT_EQ(single[1], 9);
}

// The globals are set inside each death-test statement, so only the child process sees them. A
// later test still runs with the alignment it had before. Any alignment other than 1 ends with
// exit code 1 and the named message.
TEST(RectAlignment, UnionAndInsertionStopUnlessAlignmentIsOne)
{
    const rect a = {0, 10, 0, 10};
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            video_x_alignment = 2;
            rect out;
            rect_union(&a, &a, &out);
        },
        ::testing::ExitedWithCode(1), "rect_union: unexpected code path");
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            video_x_alignment = 4;
            rect list[2];
            int8_t count = 0;
            rectlist_add_rect(&count, list, 2, &a);
        },
        ::testing::ExitedWithCode(1), "rectlist_add_rect: unexpected code path");
}

} // namespace
