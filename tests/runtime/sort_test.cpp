// SPDX-License-Identifier: GPL-2.0-or-later
// Descending gap insertion sort, including the order it leaves equal keys in.
#include "runtime/sort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HeapsortByOrder, SortsDescendingAndMovesValuesAlong)
{
    struct row {
        std::vector<int16_t> keys;
        std::vector<int16_t> sorted_keys;
        std::vector<int16_t> values;  // values start as the indices
    };
    const row rows[] = {
        {{3, -1, 7, 0}, {7, 3, 0, -1}, {2, 0, 3, 1}},
        {{-32768, 32767, 0}, {32767, 0, -32768}, {1, 2, 0}},
        // Not stable: the gap pass moves the last 0 ahead of the middle one.
        {{0, 0, 0, 1}, {1, 0, 0, 0}, {3, 0, 2, 1}},
        {{5}, {5}, {0}},
    };
    for (const row& r : rows) {
        std::vector<int16_t> keys = r.keys, values(keys.size());
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i);
        heapsort_by_order(static_cast<int16_t>(keys.size()), keys.data(), values.data());
        EXPECT_EQ(keys, r.sorted_keys);
        EXPECT_EQ(values, r.values);
    }
}

TEST(HeapsortByOrder, ZeroOrNegativeCountTouchesNothing)
{
    int16_t keys[2] = {1, 2}, values[2] = {0, 1};
    heapsort_by_order(0, keys, values);
    heapsort_by_order(-4, keys, values);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(values[1], 1);
}

} // namespace
