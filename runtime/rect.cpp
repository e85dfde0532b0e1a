// SPDX-License-Identifier: GPL-2.0-or-later
// Rectangle operations and dirty-rectangle list insertion: overlapping
// rectangles are cut into horizontal bands, rectangles sharing an edge merge.
#include "runtime/rect.h"

#include "runtime/fatal.h"
#include "runtime/sort.h"
#include "runtime/legacy_int.h"
#include "runtime/video_geometry.h"

static int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }
static int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }

// The vertical and horizontal tests are independent, so a corner point gets two bits. With clip
// {0, 319, 0, 199}, the point (-5, 250) fails y > bottom and x < left, giving OUTCODE_BELOW |
// OUTCODE_LEFT = 6. A point on an edge, such as x = 319, is inside.
uint16_t rect_compare_point(const int16_t* point, const rect* clip)
{
    const int16_t x = point[0], y = point[1];
    uint16_t code = 0;
    if (y < clip->top)
        code = OUTCODE_ABOVE;
    else if (y > clip->bottom)
        code = OUTCODE_BELOW;
    if (x < clip->left)
        code |= OUTCODE_LEFT;
    else if (x > clip->right)
        code |= OUTCODE_RIGHT;
    return code;
}

// Right and bottom take x + 1 and y + 1 because they are exclusive. Starting from empty_rect, the
// point (10, 20) makes {10, 11, 20, 21}.
void rect_adjust_from_point(const int16_t* point, rect* r)
{
    const int16_t x = point[0], y = point[1];
    // DOS quirk: x + 1 and y + 1 are 16-bit; 32767 wraps to -32768.
    r->left = min16(r->left, x);
    r->right = max16(r->right, as_i16(x + 1));
    r->top = min16(r->top, y);
    r->bottom = max16(r->bottom, as_i16(y + 1));
}

void rect_union(const rect* a, const rect* b, rect* out)
{
    // The result is built in a local first, so out may be a or b itself; rectlist_append relies on
    // this.
    const rect u = {min16(a->left, b->left), max16(a->right, b->right), min16(a->top, b->top),
                    max16(a->bottom, b->bottom)};
    *out = u;
    // When video_x_alignment is anything other than 1, out is written first and then fatal_error
    // is called.
    if (video_x_alignment != 1) fatal_error("rect_union: unexpected code path");
}

// Here clip's right and bottom count as exclusive, so a rectangle that only touches clip along an
// edge is rejected.
static bool rect_rejected_by_clip(const rect* r, const rect* clip)
{
    return r->right < r->left || r->left >= clip->right || clip->left >= r->right || r->top >= clip->bottom ||
           clip->top >= r->bottom;
}

// For example, r {300, 340, 50, 60} against clip {0, 320, 0, 200} passes the test, becomes {300,
// 320, 50, 60} and returns 0.
int16_t rect_intersect(rect* r, const rect* clip)
{
    if (rect_rejected_by_clip(r, clip)) return 1;
    r->left = max16(r->left, clip->left);
    r->right = min16(r->right, clip->right);
    r->top = max16(r->top, clip->top);
    r->bottom = min16(r->bottom, clip->bottom);
    return 0;
}

// Equal edges pass, so two equal rectangles are each inside the other.
bool rect_is_inside(const rect* a, const rect* b)
{
    return a->left >= b->left && a->right <= b->right && a->top >= b->top && a->bottom <= b->bottom;
}

// Both rectangles must be non-empty, and sharing only an edge does not count as overlap.
bool rect_is_overlapping(const rect* a, const rect* b)
{
    return a->left < a->right && b->left < b->right && a->top < a->bottom && b->top < b->bottom &&
           a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom;
}

// The rectangles must share a whole edge: the same left and right with touching top and bottom, or
// the same top and bottom with touching sides.
bool rect_is_adjacent(const rect* a, const rect* b)
{
    const bool same_columns = a->left == b->left && a->right == b->right;
    const bool same_rows = a->top == b->top && a->bottom == b->bottom;
    return ((a->bottom == b->top || a->top == b->bottom) && same_columns) ||
           ((a->right == b->left || a->left == b->right) && same_rows);
}

// Later entries shift down one place and keep their order; index must be below *count.
static void rectlist_remove(int8_t* count, rect* list, int index)
{
    for (int k = index; k + 1 < *count; ++k) list[k] = list[k + 1];
    *count = as_i8(*count - 1);
}

static void rectlist_append(int8_t* count, rect* list, int capacity, const rect* r)
{
    if (*count < capacity) {
        list[*count] = *r;
        *count = as_i8(*count + 1);
        return;
    }
    // Mend: the DOS program never checked the list's capacity and wrote past
    // its end. A full list instead merges everything into one rectangle that
    // covers the new one and all entries (no overlaps remain, nothing leaves
    // the list).
    rect u = *r;
    for (int k = 0; k < *count; ++k) rect_union(&u, &list[k], &u);
    list[0] = u;
    *count = 1;
}

void rectlist_add_rect(int8_t* count, rect* list, int capacity, const rect* r)
{
    if (video_x_alignment != 1) fatal_error("rectlist_add_rect: unexpected code path");
    // Mend: the DOS program trusted the count and the capacity; here the
    // capacity is cut to what a signed byte count can reach and a count outside
    // 0..capacity is brought inside, so no index leaves the list.
    if (capacity > RECT_LIST_MAX_CAPACITY) capacity = RECT_LIST_MAX_CAPACITY;
    if (capacity < 1) return;
    if (*count < 0) *count = 0;
    if (*count > capacity) *count = as_i8(capacity);

    const rect n = *r;
    if (*count == 0) {
        rectlist_append(count, list, capacity, &n);
        return;
    }

    for (int i = 0; i < *count; ++i) {
        const rect e = list[i];
        // Only the first entry that overlaps n is handled. Right and bottom are exclusive, as in
        // rect_is_overlapping, but there are no emptiness checks.
        if (!(n.right > e.left && n.left < e.right && n.top < e.bottom && n.bottom > e.top)) continue;
        // n adds nothing when an entry already covers it.
        if (rect_is_inside(&n, &e)) return;
        if (rect_is_inside(&e, &n)) {
            // DOS quirk: the entry that moves into this place is skipped by the
            // scan (the index still advances); the list order depends on it.
            rectlist_remove(count, list, i);
            continue;
        }
        // A partial overlap replaces the entry with three horizontal bands that cover the union of
        // both. For example, e {0, 10, 0, 10} and n {5, 15, 5, 20} give top_low 5 and bottom_high
        // 10, so the bands are {0, 10, 0, 5} from e, {0, 15, 5, 10} across both widths and {5, 15,
        // 10, 20} from n.
        rectlist_remove(count, list, i);
        const rect& higher = e.top <= n.top ? e : n;
        const rect& lower_end = e.bottom >= n.bottom ? e : n;
        const int16_t top_low = max16(e.top, n.top);
        const int16_t bottom_high = min16(e.bottom, n.bottom);
        const rect top_band = {higher.left, higher.right, higher.top, top_low};
        const rect middle_band = {min16(e.left, n.left), max16(e.right, n.right), top_low, bottom_high};
        const rect bottom_band = {lower_end.left, lower_end.right, bottom_high, lower_end.bottom};
        // Each band is inserted again, so it is split or merged against the remaining entries.
        // Equal tops or bottoms make a band of zero height, which is skipped.
        if (top_band.top != top_band.bottom) rectlist_add_rect(count, list, capacity, &top_band);
        if (middle_band.top != middle_band.bottom) rectlist_add_rect(count, list, capacity, &middle_band);
        if (bottom_band.top != bottom_band.bottom) rectlist_add_rect(count, list, capacity, &bottom_band);
        return;
    }

    // With no overlap, n merges with the first entry that shares a whole edge. The merged
    // rectangle is inserted again so it can merge further; for example, {0, 10, 0, 5} and {0, 10,
    // 5, 8} become {0, 10, 0, 8}.
    for (int i = 0; i < *count; ++i) {
        const rect q = list[i];
        const bool stacked = (q.bottom == n.top || q.top == n.bottom) && q.left == n.left && q.right == n.right;
        const bool side_by_side = (q.right == n.left || q.left == n.right) && q.top == n.top && q.bottom == n.bottom;
        if (!stacked && !side_by_side) continue;
        rectlist_remove(count, list, i);
        rect merged;
        rect_union(&q, &n, &merged);
        rectlist_add_rect(count, list, capacity, &merged);
        return;
    }

    rectlist_append(count, list, capacity, &n);
}

void rectlist_add_rects(int16_t n, const uint8_t* flags, const rect* new_rects, const rect* old_rects,
                        const rect* clip, int8_t* count, rect* list, int capacity)
{
    for (int i = 0; i < n; ++i) {
        // A rectangle with left >= right is unused even when its flag is set. When both rectangles
        // are used, their union is inserted.
        const bool new_valid = (flags[i] & 1u) != 0, old_valid = (flags[i] & 2u) != 0;
        const bool new_used = new_valid && new_rects[i].left < new_rects[i].right;
        const bool old_used = old_valid && old_rects[i].left < old_rects[i].right;
        rect r;
        if (new_used && old_used)
            rect_union(&new_rects[i], &old_rects[i], &r);
        else if (new_used)
            r = new_rects[i];
        else if (old_used)
            r = old_rects[i];
        else
            continue;
        // Rectangles wholly outside clip are dropped; the others are cut to clip before insertion.
        if (rect_intersect(&r, clip) != 0) continue;
        rectlist_add_rect(count, list, capacity, &r);
    }
}

void rect_array_sort_by_top(int8_t count, const rect* rects, uint16_t* order)
{
    // A count of 0 still writes order[0], so order needs room for at least one entry.
    if (count < 2) {
        order[0] = 0;
        return;
    }
    // A signed-byte count never exceeds RECT_LIST_MAX_CAPACITY, so these arrays always have room.
    int16_t keys[RECT_LIST_MAX_CAPACITY];
    int16_t values[RECT_LIST_MAX_CAPACITY];
    for (int i = 0; i < count; ++i) {
        // The keys are the negated tops and the values are the original indices, which are read
        // back in the order heapsort_by_order leaves them.
        keys[i] = as_i16(-static_cast<int32_t>(rects[i].top));
        values[i] = static_cast<int16_t>(i);
    }
    heapsort_by_order(count, keys, values);
    for (int i = 0; i < count; ++i) order[i] = static_cast<uint16_t>(values[i]);
}
