// SPDX-License-Identifier: GPL-2.0-or-later
// Gap insertion sort by descending key (named as in the DOS program, though it
// is no heap sort). Equal keys are never exchanged directly.
#include "runtime/sort.h"

#include "runtime/legacy_int.h"

void heapsort_by_order(int16_t count, int16_t* keys, int16_t* values)
{
    int16_t gap = legacy_s16_div_or_zero(count, 2);
    while (gap > 0) {
        for (int i = 0; i <= count - gap - 1; ++i) {
            for (int j = i; j >= 0 && keys[j + gap] > keys[j]; j -= gap) {
                const int16_t k = keys[j];
                keys[j] = keys[j + gap];
                keys[j + gap] = k;
                const int16_t v = values[j];
                values[j] = values[j + gap];
                values[j + gap] = v;
            }
        }
        gap = legacy_s16_div_or_zero(gap, 2);
    }
}
