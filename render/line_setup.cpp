// SPDX-License-Identifier: GPL-2.0-or-later
// The line set-up: classification with the DOS program's slopes, the
// long-line reduction, and the clip steps with their off-screen counters.
// All coordinates are 16-bit; 16.16 values are 32-bit; every division yields 0
// for a zero divisor.
#include "render/line_setup.h"

#include <algorithm>

#include "render/drawing_target.h"
#include "runtime/legacy_int.h"

namespace {

// A reduction that has not brought the line in after this many rounds gives up.
constexpr int LINE_REDUCTION_ROUNDS = 4;

// Rows top..bottom-1 and columns left..right-1 are inside; bottom and right are the first row and
// column out.
struct clip_window {
    int32_t top, bottom, left, right;
};

clip_window current_clip()
{
    const sprite& s = drawing_sprite;
    // The 3D clip columns are read as signed 16-bit values.
    return {s.clip_top, s.clip_bottom, static_cast<int16_t>(s.clip3d_left), static_cast<int16_t>(s.clip3d_right)};
}

void set_x_value(line_setup& s, int64_t v)
{
    // Takes the low 32 bits of a 16.16 value: 0x00038000 gives x 3 and fraction 0x8000, and
    // negatives wrap in two's complement.
    const uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
    s.x = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
    s.x_fraction = static_cast<uint16_t>(bits);
}

void set_y_value(line_setup& s, int64_t v)
{
    const uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
    s.y = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
    s.y_fraction = static_cast<uint16_t>(bits);
}

// The integer of a 16.16 value rounded half up, 16-bit.
int16_t rounded(int64_t v) { return as_i16(static_cast<int32_t>(static_cast<uint32_t>((static_cast<uint64_t>(v) + 0x8000u) >> 16))); }

// (n / d) rounded: the quotient + 1 when the remainder exceeds d >> 1; 0 when d is 0.
uint32_t rounded_quotient(uint32_t n, uint16_t d)
{
    if (d == 0) return 0;
    const uint32_t q = legacy_u32_div_or_zero(n, d);
    const uint32_t r = n - q * d;
    // Exact halves round down: 7/4 gives 2 (remainder 3 > 2), while 6/4 gives 1 (remainder 2).
    return r > static_cast<uint32_t>(d >> 1) ? q + 1 : q;
}

// The type word keeps the class in its low byte and the reason flags in its high byte; set_class
// and set_reason each replace one byte.
uint8_t line_class(const line_setup& s) { return static_cast<uint8_t>(s.type & 0xFF); }
void set_class(line_setup& s, uint8_t c) { s.type = static_cast<uint16_t>((s.type & 0xFF00) | c); }
void set_reason(line_setup& s, uint16_t flags) { s.type = static_cast<uint16_t>((s.type & 0x00FF) | (flags << 8)); }

// y rounded up by its fraction, at least the top: where an off-screen part starts.
int16_t rounded_start_row(const line_setup& s, const clip_window& c)
{
    // For example, y 5 with fraction 0x8000 starts at row 6, and a start above the top is raised
    // to the top.
    const int32_t y = static_cast<int32_t>(s.y) + (s.y_fraction >= 0x8000 ? 1 : 0);
    return as_i16(std::max<int32_t>(as_i16(y), c.top));
}

void add(int16_t& counter, int32_t rows) { counter = as_i16(counter + rows); }

// Rows a..b-1 that lie within the clip rows.
int32_t rows_within(int32_t a, int32_t b, const clip_window& c)
{
    // Rows -10..4 with top 0 and bottom 200 give 5; a range wholly outside gives 0.
    return std::max<int32_t>(0, std::min(b, c.bottom) - std::max(a, c.top));
}

bool coordinate_outside(int16_t v) { return v < -LINE_COORDINATE_LIMIT || v > LINE_COORDINATE_LIMIT; }

bool needs_reduction(const line_setup& s)
{
    // Only the start's y is tested against the lower limit and the end's against the upper,
    // because line_prepare has already ordered the ends so that y <= y_end.
    if (s.y < -LINE_COORDINATE_LIMIT || s.y_end > LINE_COORDINATE_LIMIT || coordinate_outside(s.x) ||
        coordinate_outside(s.x_end))
        return true;
    const int32_t dy = static_cast<int32_t>(s.y_end) - s.y;
    const int32_t dx = static_cast<int32_t>(s.x_end) - s.x;
    // A delta outside 16 bits, a dx of exactly INT16_MIN, or a longer axis of INT16_MAX on a line
    // that is neither vertical nor diagonal also sends the line to the reduction.
    if (dy < INT16_MIN || dy > INT16_MAX || dx <= INT16_MIN || dx > INT16_MAX) return true;
    const int32_t adx = dx < 0 ? -dx : dx;
    return (dx != 0 && adx != dy && std::max(adx, dy) == INT16_MAX);
}

// The long-line reduction: the endpoints move toward each other in quarters of
// the line until every coordinate lies within the limit; the rows of each
// removed piece that lie within the clip rows are counted as off-screen.
// 0 when done; otherwise the reason to reject a line the reduction cannot move.
uint16_t reduce_long_line(line_setup& s, const clip_window& c)
{
    // Each end is halved before the subtraction so the difference fits in 16 bits, then halved
    // again, all by arithmetic shifts. y -30000 to 30000 gives a step of 15000.
    const int16_t qy = sar16(as_i16(sar16(s.y_end, 1) - sar16(s.y, 1)), 1);
    const int16_t qx = sar16(as_i16(sar16(s.x_end, 1) - sar16(s.x, 1)), 1);
    auto move_start = [&] {
        // The removed piece's rows are counted before the move: on the left counter when the start
        // lies left of the clip, and on the right one otherwise.
        const int32_t rows = rows_within(s.y, as_i16(s.y + qy), c);
        add(s.x < c.left ? s.left_before : s.right_before, rows);
        s.x = as_i16(s.x + qx);
        s.y = as_i16(s.y + qy);
    };
    auto move_end = [&] {
        // The end's removed piece covers rows y_end - qy + 1 through y_end.
        const int32_t rows = rows_within(as_i16(s.y_end - qy) + 1, static_cast<int32_t>(s.y_end) + 1, c);
        add(s.x_end < c.left ? s.left_after : s.right_after, rows);
        s.x_end = as_i16(s.x_end - qx);
        s.y_end = as_i16(s.y_end - qy);
    };
    // Mend: with a step of 0 the DOS program's loops never ended. Such a line
    // lies wholly beyond the limit on that axis, so it is rejected there.
    while (s.y < -LINE_COORDINATE_LIMIT) {
        if (qy == 0) return LINE_OUT_ABOVE;
        move_start();
    }
    while (s.y_end > LINE_COORDINATE_LIMIT) {
        if (qy == 0) return LINE_OUT_BELOW;
        move_end();
    }
    while (coordinate_outside(s.x)) {
        if (qx == 0) return s.x < 0 ? LINE_OUT_LEFT : LINE_OUT_RIGHT;
        move_start();
    }
    while (coordinate_outside(s.x_end)) {
        if (qx == 0) return s.x_end < 0 ? LINE_OUT_LEFT : LINE_OUT_RIGHT;
        move_end();
    }
    return 0;
}

// Class, slope and count of a line whose coordinates and deltas fit.
void classify(line_setup& s)
{
    // dy is never negative here, since the ends were ordered by y.
    const int32_t dy = static_cast<int32_t>(s.y_end) - s.y;
    const int32_t dx = static_cast<int32_t>(s.x_end) - s.x;
    const int32_t adx = dx < 0 ? -dx : dx;
    int32_t major, minor;
    if (dx == 0) {
        set_class(s, LINE_VERTICAL);
        // For example, rows 10..14 give a count of 5.
        s.count = as_i16(dy + 1);
        return;
    }
    if (adx == dy) {
        set_class(s, dx < 0 ? LINE_DIAGONAL_LEFT : LINE_DIAGONAL_RIGHT);
        s.count = as_i16(dy + 1);
        return;
    }
    // The major axis is the longer one. The count is its length + 1 pixels, and the slope is the
    // minor step per major step.
    if (adx < dy) {
        set_class(s, dx < 0 ? LINE_STEEP_LEFT : LINE_STEEP_RIGHT);
        major = dy;
        minor = adx;
    } else {
        set_class(s, dx < 0 ? LINE_SHALLOW_LEFT : LINE_SHALLOW_RIGHT);
        major = adx;
        minor = dy;
        if (adx == 1) {
            // DOS quirk: a one-column shallow line (a flat one after the
            // long-line reduction) gets this slope and two pixels.
            s.slope = LINE_ONE_COLUMN_SLOPE;
            s.count = 2;
            return;
        }
    }
    // The slope is minor / major as a 16-bit fraction: minor 1, major 3 gives 65536 / 3 = 21845
    // remainder 1. A round-up needs both a major of at least LINE_SLOPE_ROUNDING_MAJOR and a
    // remainder above major / 2.
    const uint32_t numerator = static_cast<uint32_t>(minor) << 16;
    const uint32_t q = legacy_u32_div_or_zero(numerator, static_cast<uint32_t>(major));
    const uint32_t r = numerator - q * static_cast<uint32_t>(major);
    const bool round_up = major >= LINE_SLOPE_ROUNDING_MAJOR && r > static_cast<uint32_t>(major >> 1);
    s.slope = static_cast<uint16_t>(round_up ? q + 1 : q);
    s.count = as_i16(major + 1);
}

// Step 7: the start moved down to the top row.
uint16_t clip_top(line_setup& s, const clip_window& c)
{
    // d is the number of rows from the start down to the top row.
    const int32_t d = as_i16(c.top - s.y);
    switch (line_class(s)) {
    case LINE_VERTICAL:
        break;
    case LINE_DIAGONAL_LEFT:
        s.x = as_i16(s.x - d);
        break;
    case LINE_DIAGONAL_RIGHT:
        s.x = as_i16(s.x + d);
        break;
    case LINE_STEEP_LEFT:
        // Steep lines move x by slope * d in 16.16, keeping the fraction; diagonals move one
        // column per row, and verticals stay put.
        set_x_value(s, static_cast<int64_t>(line_x_value(s)) - static_cast<int64_t>(s.slope) * d);
        break;
    case LINE_STEEP_RIGHT:
        set_x_value(s, static_cast<int64_t>(line_x_value(s)) + static_cast<int64_t>(s.slope) * d);
        break;
    case LINE_SHALLOW_LEFT:
    case LINE_SHALLOW_RIGHT: {
        // For shallow lines the slope is rows per column, so o is the number of columns needed to
        // drop d rows: slope 0x4000 and d 2 give o 8.
        const uint32_t o = rounded_quotient(static_cast<uint32_t>(d) << 16, s.slope);
        s.x = as_i16(line_class(s) == LINE_SHALLOW_LEFT ? s.x - static_cast<int32_t>(o) : s.x + static_cast<int32_t>(o));
        s.count = as_i16(s.count - static_cast<int32_t>(o));
        // If that uses up the line, it collapses to one pixel at the end's column on the top row.
        if (s.count < 1) {
            s.count = 1;
            s.y = as_i16(c.top);
            s.x = s.x_end;
        } else {
            // Otherwise y advances by o * slope in 16.16, so it keeps a fraction and is not
            // snapped to the top row.
            set_y_value(s, static_cast<int64_t>(line_y_value(s)) + static_cast<int64_t>(o) * s.slope);
        }
        return 0;
    }
    default:
        return 0;
    }
    // Steep, diagonal and vertical lines lose the d rows above the top and start on it.
    s.count = as_i16(s.count - d);
    s.y = as_i16(c.top);
    return 0;
}

uint16_t clip_bottom(line_setup& s, const clip_window& c)
{
    // last is the bottom row inside; e is how many rows the end lies below it.
    const int32_t last = c.bottom - 1;
    const int32_t old_end = s.y_end;
    const int32_t e = old_end - last;
    switch (line_class(s)) {
    case LINE_DIAGONAL_LEFT:
        s.x_end = as_i16(s.x_end + e);
        s.count = as_i16(s.count - e);
        break;
    case LINE_VERTICAL:
        s.count = as_i16(s.count - e);
        break;
    case LINE_DIAGONAL_RIGHT:
        s.x_end = as_i16(s.x_end - e);
        s.count = as_i16(s.count - e);
        break;
    case LINE_STEEP_LEFT:
    case LINE_STEEP_RIGHT: {
        // This equals last - y + 1, the rows from the start down to the last row. x_end is then
        // re-derived from the start's 16.16 x, rounded half up.
        s.count = as_i16(last + s.count - old_end);
        const int64_t step = static_cast<int64_t>(s.count - 1) * s.slope;
        const int64_t xv = line_class(s) == LINE_STEEP_LEFT ? line_x_value(s) - step : line_x_value(s) + step;
        s.x_end = rounded(xv);
        break;
    }
    case LINE_SHALLOW_LEFT:
    case LINE_SHALLOW_RIGHT: {
        // Counts the columns from the start to the last row, rounded. A start already past it
        // (negative ev) leaves one pixel.
        const int64_t ev = (static_cast<int64_t>(last) << 16) - line_y_value(s);
        const uint32_t f = ev < 0 ? 0 : rounded_quotient(static_cast<uint32_t>(ev), s.slope);
        s.count = as_i16(static_cast<int32_t>(f) + 1);
        s.x_end = as_i16(line_class(s) == LINE_SHALLOW_LEFT ? s.x - static_cast<int32_t>(f) : s.x + static_cast<int32_t>(f));
        break;
    }
    default:
        return 0;
    }
    s.y_end = as_i16(last);
    return 0;
}

// The whole line lies right of the clip: no visible part, its rows counted.
uint16_t right_tail(line_setup& s, const clip_window& c, int32_t y0, int32_t y1)
{
    // For example, y 10 with no fraction and end 20, with top 0 and bottom 200: the line becomes
    // empty at row 10 (y_end 9), and right_after gains 11.
    const int32_t start = as_i16(y0 + (s.y_fraction >= 0x8000 ? 1 : 0));
    s.y_fraction = 0;
    s.y = as_i16(std::max(start, c.top));
    s.y_end = as_i16(s.y - 1);
    add(s.right_after, std::min(y1, c.bottom - 1) - s.y + 1);
    return LINE_OUT_RIGHT;
}

// Step 10: the part left of the clip cut off. 0 when some of the line is left.
uint16_t clip_left(line_setup& s, const clip_window& c)
{
    // Each case cuts the columns left of the clip from whichever end lies there and counts the
    // removed rows as before the start or after the end.
    const int32_t left = c.left;
    switch (line_class(s)) {
    case LINE_DIAGONAL_LEFT: {
        // The end is the left-lying end of a down-left diagonal; n columns, and so n rows, are cut
        // from it.
        const int32_t n = left - s.x_end;
        s.count = as_i16(s.count - n);
        add(s.left_after, n);
        s.y_end = as_i16(s.y_end - n);
        s.x_end = as_i16(left);
        break;
    }
    case LINE_DIAGONAL_RIGHT: {
        const int32_t n = left - s.x;
        s.x = as_i16(left);
        add(s.left_before, n);
        s.y = as_i16(s.y + n);
        s.count = as_i16(s.count - n);
        break;
    }
    case LINE_STEEP_LEFT: {
        s.x_end = as_i16(left);
        // The count runs from the start's 16.16 x to the left column in slope steps, plus one. A
        // start already left of the clip keeps one pixel.
        int32_t count = 1;
        if (s.x >= left) {
            const int64_t m = static_cast<int64_t>(line_x_value(s)) - (static_cast<int64_t>(left) << 16);
            count = as_i16(static_cast<int32_t>(rounded_quotient(static_cast<uint32_t>(m), s.slope)) + 1);
        }
        add(s.left_after, s.count - count);
        s.count = as_i16(count);
        s.y_end = as_i16(s.y + count - 1);
        break;
    }
    case LINE_STEEP_RIGHT: {
        const int64_t m = (static_cast<int64_t>(left) << 16) - line_x_value(s);
        // t rows pass before the line reaches the left column; if none are left, the whole line
        // lies left.
        if (m >= 0) {
            const uint32_t t = rounded_quotient(static_cast<uint32_t>(m), s.slope);
            s.y = as_i16(s.y + static_cast<int32_t>(t));
            add(s.left_before, static_cast<int32_t>(t));
            s.count = as_i16(s.count - static_cast<int32_t>(t));
            if (s.count > 0) {
                set_x_value(s, static_cast<int64_t>(line_x_value(s)) + static_cast<int64_t>(t) * s.slope);
                break;
            }
        }
        // The whole line lies left.
        const int32_t old_end = s.y_end;
        // LINE_OUT_LEFT is added to any reason flags already set.
        set_reason(s, static_cast<uint16_t>((s.type >> 8) | LINE_OUT_LEFT));
        s.count = 0;
        s.y = rounded_start_row(s, c);
        s.y_end = as_i16(s.y - 1);
        // Rows from the rounded start row to the old end, capped at the last clip row, go to
        // left_after.
        add(s.left_after, std::min(old_end, c.bottom - 1) - s.y + 1);
        return LINE_OUT_LEFT;
    }
    case LINE_SHALLOW_LEFT: {
        // The start lies right of the clip, so n + 1 columns remain. The end row is the start's
        // 16.16 y plus n slopes, rounded half up.
        const int32_t n = s.x - left;
        s.count = as_i16(n + 1);
        const int16_t end = rounded(static_cast<int64_t>(line_y_value(s)) + static_cast<int64_t>(n) * s.slope);
        add(s.left_after, s.y_end - end);
        s.y_end = end;
        s.x_end = as_i16(left);
        break;
    }
    case LINE_SHALLOW_RIGHT: {
        // The start lies left: it moves n columns right and y moves by n slopes, and left_before
        // gains the rounded rows crossed.
        const int32_t n = left - s.x;
        s.count = as_i16(s.count - n);
        const int64_t old = line_y_value(s);
        const int64_t now = old + static_cast<int64_t>(n) * s.slope;
        set_y_value(s, now);
        s.x = as_i16(left);
        add(s.left_before, rounded(line_y_value(s)) - rounded(old));
        break;
    }
    default:
        break;
    }
    return 0;
}

uint16_t clip_right(line_setup& s, const clip_window& c)
{
    const int32_t right = c.right;
    switch (line_class(s)) {
    case LINE_VERTICAL:
        // The vertical case treats the whole line as lying right: the type is rewritten, dropping
        // earlier reasons, and right_tail empties it.
        s.type = static_cast<uint16_t>(LINE_VERTICAL | (LINE_OUT_RIGHT << 8));
        s.count = 0;
        return right_tail(s, c, s.y, s.y_end);
    case LINE_DIAGONAL_LEFT: {
        // For example, x 205 with right 200: n is 6, and the start moves to column 199 and six
        // rows down.
        const int32_t n = s.x - right + 1;
        s.y = as_i16(s.y + n);
        s.count = as_i16(s.count - n);
        add(s.right_before, n);
        s.x = as_i16(right - 1);
        return 0;
    }
    case LINE_DIAGONAL_RIGHT: {
        const int32_t n = s.x_end - right + 1;
        add(s.right_after, n);
        s.count = as_i16(s.count - n);
        s.y_end = as_i16(s.y_end - n);
        s.x_end = as_i16(right - 1);
        return 0;
    }
    case LINE_STEEP_RIGHT: {
        // The end is pinned to the last column; o is the number of rows from the start until x
        // reaches it.
        s.x_end = as_i16(right - 1);
        const int64_t f = (static_cast<int64_t>(right - 1) << 16) - line_x_value(s);
        if (f >= 0) {
            const int32_t o = as_i16(static_cast<int32_t>(rounded_quotient(static_cast<uint32_t>(f), s.slope)));
            add(s.right_after, s.count - o - 1);
            s.count = as_i16(o + 1);
            s.y_end = as_i16(s.y + o);
            return 0;
        }
        // A start already past the last column leaves nothing.
        s.type = static_cast<uint16_t>(LINE_STEEP_RIGHT | (LINE_OUT_RIGHT << 8));
        return right_tail(s, c, s.y, s.y_end);
    }
    case LINE_STEEP_LEFT: {
        // The start lies right: o rows pass before x comes back to the last column.
        const int64_t m = static_cast<int64_t>(line_x_value(s)) - (static_cast<int64_t>(right - 1) << 16);
        const int32_t o = as_i16(static_cast<int32_t>(rounded_quotient(static_cast<uint32_t>(m), s.slope)));
        s.count = as_i16(s.count - o);
        if (s.count > 0) {
            add(s.right_before, o);
            s.y = as_i16(s.y + o);
            set_x_value(s, static_cast<int64_t>(line_x_value(s)) - static_cast<int64_t>(o) * s.slope);
            return 0;
        }
        // This replaces earlier reason flags rather than adding to them.
        set_reason(s, LINE_OUT_RIGHT);
        return right_tail(s, c, s.y, s.y_end);
    }
    case LINE_SHALLOW_LEFT: {
        const int32_t n = s.x - right + 1;
        s.count = as_i16(s.count - n);
        const int64_t old = line_y_value(s);
        set_y_value(s, old + static_cast<int64_t>(n) * s.slope);
        add(s.right_before, rounded(line_y_value(s)) - rounded(old));
        s.x = as_i16(right - 1);
        return 0;
    }
    case LINE_SHALLOW_RIGHT: {
        const int32_t n = right - s.x;
        s.count = as_i16(n);
        s.x_end = as_i16(right - 1);
        // The end row is the start's 16.16 y plus n - 1 slopes, rounded; the rows beyond it go to
        // right_after.
        const int16_t end = rounded(static_cast<int64_t>(line_y_value(s)) + static_cast<int64_t>(n - 1) * s.slope);
        add(s.right_after, s.y_end - end);
        s.y_end = end;
        return 0;
    }
    default:
        return 0;
    }
}

// Empties the line and records why: the reason byte is replaced and the count set to 0.
uint16_t reject(line_setup& s, const clip_window& c, uint16_t flags)
{
    set_reason(s, flags);
    s.count = 0;
    // Above leaves an empty line on the top row; below moves the start to the first row past the
    // bottom.
    if (flags & LINE_OUT_ABOVE) {
        s.y = as_i16(c.top);
        s.y_fraction = 0;
        s.y_end = as_i16(c.top - 1);
    }
    if (flags & LINE_OUT_BELOW) {
        s.y = as_i16(c.bottom);
        s.y_fraction = 0;
    }
    if (flags & (LINE_OUT_LEFT | LINE_OUT_RIGHT)) {
        const int32_t old_end = s.y_end;
        s.y = rounded_start_row(s, c);
        s.y_end = as_i16(s.y - 1);
        // For example, y 10 to 20 with top 0 and bottom 15: the line becomes empty at row 10, and
        // 5 rows are counted.
        const int32_t rows = std::min(old_end + 1, c.bottom) - s.y;
        if (flags & LINE_OUT_LEFT) add(s.left_after, rows);
        if (flags & LINE_OUT_RIGHT) add(s.right_after, rows);
    }
    return flags;
}

// Step 2: a line on one row.
uint16_t prepare_horizontal(line_setup& s, uint16_t unclipped, const clip_window& c)
{
    // The ends are swapped so x <= x_end. The leftward class records that they were swapped, and a
    // single column gives LINE_POINT.
    if (s.x_end < s.x) {
        std::swap(s.x, s.x_end);
        set_class(s, LINE_HORIZONTAL_LEFTWARD);
    } else {
        set_class(s, s.x == s.x_end ? LINE_POINT : LINE_HORIZONTAL);
    }
    s.count = as_i16(s.x_end - s.x + 1);
    // The unclipped variant returns here with the full count and no reasons.
    if (unclipped) return 0;
    if (s.y < c.top) {
        s.y = s.y_end = as_i16(c.top);
        set_reason(s, LINE_OUT_ABOVE);
        s.count = 0;
        return LINE_OUT_ABOVE;
    }
    if (s.y >= c.bottom) {
        s.y = s.y_end = as_i16(c.bottom);
        set_reason(s, LINE_OUT_BELOW);
        s.count = 0;
        return LINE_OUT_BELOW;
    }
    // A row wholly left or right of the clip is emptied and counted as one off-screen row.
    if (s.x_end < c.left) {
        s.y_end = as_i16(s.y - 1);
        s.left_after = 1;
        set_reason(s, LINE_OUT_LEFT);
        s.count = 0;
        return LINE_OUT_LEFT;
    }
    if (s.x >= c.right) {
        s.y_end = as_i16(s.y - 1);
        s.right_after = 1;
        set_reason(s, LINE_OUT_RIGHT);
        s.count = 0;
        return LINE_OUT_RIGHT;
    }
    // For example, x -5 to 10 with left 0: the start moves to 0 and the count becomes 11.
    if (s.x < c.left) {
        s.x = as_i16(c.left);
        s.count = as_i16(s.x_end - c.left + 1);
    }
    if (s.x_end >= c.right) {
        s.count = as_i16(c.right - s.x);
        s.x_end = as_i16(c.right - 1);
    }
    return 0;
}

} // namespace

uint16_t line_setup_word(const line_setup* s, int n)
{
    // The record as a fixed sequence of 16-bit words: the start's fraction and integer pairs, the
    // end, slope, count, colour, type and the four counters, in that order. The retention code
    // copies them by index.
    const uint16_t words[LINE_SETUP_WORDS] = {
        s->x_fraction, static_cast<uint16_t>(s->x), s->y_fraction, static_cast<uint16_t>(s->y),
        static_cast<uint16_t>(s->x_end), static_cast<uint16_t>(s->y_end), s->slope, static_cast<uint16_t>(s->count),
        s->colour, s->type, static_cast<uint16_t>(s->left_before), static_cast<uint16_t>(s->left_after),
        static_cast<uint16_t>(s->right_before), static_cast<uint16_t>(s->right_after)};
    return n >= 0 && n < LINE_SETUP_WORDS ? words[n] : 0;
}

uint16_t line_prepare(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out, uint16_t unclipped)
{
    line_setup& s = *out;
    const clip_window c = current_clip();
    // Endpoints are ordered top to bottom, so (5,20)-(7,3) becomes (7,3)-(5,20); every later step
    // assumes y <= y_end.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    s.x = x0;
    s.y = y0;
    s.x_end = x1;
    s.y_end = y1;
    s.x_fraction = 0;
    s.y_fraction = 0;
    s.type = LINE_TYPE_UNSET;
    s.left_before = s.left_after = s.right_before = s.right_after = 0;
    if (y0 == y1) return prepare_horizontal(s, unclipped, c);

    uint16_t flags = 0;
    // Each round re-tests the trivial rejections, since a reduction moves the ends. Once
    // LINE_REDUCTION_ROUNDS rounds have passed, a line that still needs reducing is rejected as
    // LINE_OUT_ABOVE.
    for (int round = 0;; ++round) {
        if (!unclipped) {
            if (s.y >= c.bottom) {
                s.type |= static_cast<uint16_t>(LINE_OUT_BELOW << 8);
                s.count = 0;
                s.y_fraction = 0;
                s.y = as_i16(c.bottom);
                return LINE_OUT_BELOW;
            }
            if (s.y_end < c.top) {
                s.type |= static_cast<uint16_t>(LINE_OUT_ABOVE << 8);
                s.count = 0;
                s.y_fraction = 0;
                s.y = as_i16(c.top);
                s.y_end = as_i16(c.top - 1);
                return LINE_OUT_ABOVE;
            }
            // The start's flags sit one byte up; shifted down by 8, they are combined with the
            // end's LINE_OUT bits.
            const uint16_t start = static_cast<uint16_t>((s.y < c.top ? 0x400 : 0) | (s.x < c.left ? 0x200 : 0) |
                                                         (s.x >= c.right ? 0x100 : 0));
            const uint16_t end = static_cast<uint16_t>((s.y_end >= c.bottom ? LINE_OUT_BELOW : 0) |
                                                       (s.x_end < c.left ? LINE_OUT_LEFT : 0) |
                                                       (s.x_end >= c.right ? LINE_OUT_RIGHT : 0));
            // Both ends on the same side, left or right, reject the whole line; above and below
            // were settled by the row tests.
            const uint16_t shared = static_cast<uint16_t>((start >> 8) & end & (LINE_OUT_LEFT | LINE_OUT_RIGHT));
            if (shared != 0) return reject(s, c, shared);
            flags = static_cast<uint16_t>((start >> 8) | end);
        }
        if (!needs_reduction(s)) break;
        const uint16_t stuck = round < LINE_REDUCTION_ROUNDS ? reduce_long_line(s, c) : LINE_OUT_ABOVE;
        if (stuck != 0) return reject(s, c, stuck);
    }
    classify(s);
    // The unclipped variant stops after classification, without clip steps or counters.
    if (unclipped) return 0;

    bool left_involved = (flags & LINE_OUT_LEFT) != 0;
    bool right_involved = (flags & LINE_OUT_RIGHT) != 0;
    // The top and bottom clips move the ends, so the side tests are made again. The start counts
    // as right when its x, rounded half up, reaches the right edge.
    if (flags & (LINE_OUT_ABOVE | LINE_OUT_BELOW)) {
        if (flags & LINE_OUT_ABOVE) clip_top(s, c);
        if (flags & LINE_OUT_BELOW) clip_bottom(s, c);
        const bool start_left = s.x < c.left;
        const bool start_right = static_cast<int32_t>(s.x) + (s.x_fraction >= 0x8000 ? 1 : 0) >= c.right;
        const bool end_left = s.x_end < c.left;
        const bool end_right = s.x_end >= c.right;
        const uint16_t shared = static_cast<uint16_t>((start_left && end_left ? LINE_OUT_LEFT : 0) |
                                                      (start_right && end_right ? LINE_OUT_RIGHT : 0));
        if (shared != 0) return reject(s, c, shared);
        left_involved = start_left || end_left;
        right_involved = start_right || end_right;
    }
    // Left is clipped before right; a line the left clip finds wholly outside returns there.
    if (left_involved) {
        const uint16_t r = clip_left(s, c);
        if (r != 0) return r;
    }
    if (right_involved) return clip_right(s, c);
    return 0;
}

// Like the three draw_line_ helpers below, both use drawing_sprite's clip as it is at the moment
// of the call.
uint16_t line_prepare_clipped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out)
{
    return line_prepare(x0, y0, x1, y1, out, 0);
}

uint16_t line_prepare_unclipped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, line_setup* out)
{
    return line_prepare(x0, y0, x1, y1, out, 1);
}

uint16_t draw_line_reject(line_setup* s, uint16_t flags) { return reject(*s, current_clip(), flags); }
uint16_t draw_line_clip_bottom(line_setup* s) { return clip_bottom(*s, current_clip()); }
uint16_t draw_line_clip_right(line_setup* s) { return clip_right(*s, current_clip()); }
