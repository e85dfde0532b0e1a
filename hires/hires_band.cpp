// SPDX-License-Identifier: GPL-2.0-or-later
// The banded writers. Everything a band job needs comes from its target's
// copies, never from the module globals, and nothing here allocates.
#include "hires/hires_band.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hires/hires_pixel.h"

namespace {

// Every cell index is wrapped with this mask, so the wrap equals a modulo only while
// HIRES_PAGE_CELLS is a power of two.
constexpr uint32_t PAGE_MASK = HIRES_PAGE_CELLS - 1;

inline uint32_t cell_of(const hires_target& t, int32_t x, int32_t y)
{
    // The cell is the row offset of y's low-resolution row plus x's cell column, wrapped into the
    // page. At shift 2, pixel (9, 6) is cell row_offsets[1] + 2.
    return (static_cast<uint32_t>(t.row_offsets[y >> t.shift]) + static_cast<uint32_t>(x >> t.shift)) & PAGE_MASK;
}

inline size_t sub_pixel_of(const hires_target& t, uint32_t k, int32_t x, int32_t y)
{
    // Each cell owns a block of cell_pixels bytes, laid out sub-row by sub-row. At scale 4 (shift
    // 2, mask 3, cell_shift 4), cell 5 and pixel (9, 6) give 80 + (2 << 2) + 1 = 89.
    return (static_cast<size_t>(k) << t.cell_shift) + static_cast<size_t>(((y & t.mask) << t.shift) + (x & t.mask));
}

// A state-2 cell whose overlay was written to 0 somewhere goes back to state 1
// once all its values are 0.
inline void revert_if_clear(hires_band* band, hires_surface* s, uint32_t k)
{
    const hires_target& t = *band->target;
    if (!hires_overlay_clear(s->overlay + (static_cast<size_t>(k) << t.cell_shift), t.cell_pixels)) return;
    s->state[k] = HIRES_CELL_OWN;
    // The count stays in the band; hires_raster_finish subtracts the summed counts from
    // overlay_cells after every band is done, so no job writes that shared field.
    ++band->reverted;
}

// The clip window's low-resolution columns of a row as at most two runs of
// cells (a row may wrap past the page's end); calls piece(first cell, count,
// cells of the row before it).
template <typename Piece>
void row_pieces(const hires_target& t, int32_t row, Piece piece)
{
    const int32_t first = t.clip_left >> t.shift;
    const uint32_t n = static_cast<uint32_t>((t.clip_right >> t.shift) - first);
    const uint32_t k0 = (static_cast<uint32_t>(t.row_offsets[row]) + static_cast<uint32_t>(first)) & PAGE_MASK;
    // part is how many cells fit before the page's end. If k0 lies 3 cells before the end and n is
    // 10, the calls are piece(k0, 3, 0) and then piece(0, 7, 3).
    const uint32_t part = std::min(n, HIRES_PAGE_CELLS - k0);
    piece(k0, part, 0u);
    if (part < n) piece(0u, n - part, part);
}

// Fills or copies the cells of one low-resolution row of a band.
void row_store(hires_band* band, int32_t row, const uint8_t* bytes, uint8_t colour)
{
    const hires_target& t = *band->target;
    hires_surface* s = t.surface;
    if (s == nullptr || row < 0 || row >= HIRES_LOW_HEIGHT) return;
    // row is a low-resolution row, so the band and clip bounds are shifted down to cell rows
    // before the comparisons.
    if (row < (band->first_row >> t.shift) || row >= (band->end_row >> t.shift)) return;
    if (row < (t.clip_top >> t.shift) || row >= (t.clip_bottom >> t.shift)) return;
    if (t.clip_right <= t.clip_left) return;
    const bool overlays = s->overlay_cells > 0;
    row_pieces(t, row, [&](uint32_t k, uint32_t count, uint32_t before) {
        if (overlays) {
            int32_t reverted = 0;
            // Every overlay cell of the piece is about to be overwritten and set to state 1, so
            // each one is counted as reverted, and finish lowers overlay_cells by that many.
            for (uint32_t i = 0; i < count; ++i) reverted += s->state[k + i] == HIRES_CELL_OVERLAY ? 1 : 0;
            band->reverted += reverted;
        }
        std::memset(s->state + k, HIRES_CELL_OWN, count);
        uint8_t* cells = s->cells + (static_cast<size_t>(k) << t.cell_shift);
        const size_t length = static_cast<size_t>(count) << t.cell_shift;
        // The source offset comes from before, so the wrapped second piece continues from where
        // the first piece stopped in the source row.
        if (bytes != nullptr) std::memcpy(cells, bytes + (static_cast<size_t>(before) << t.cell_shift), length);
        else std::memset(cells, colour, length);
    });
}

// One solid run of a row at S = 4 or 2: whole cell rows as one store.
template <typename Word>
void solid_cell_rows(const hires_target& t, uint8_t* cells, uint32_t row_base, size_t sub_row, int32_t x0,
                     int32_t x1, uint8_t colour)
{
    // Word is as wide as one cell row: uint32_t at scale 4 and uint16_t at scale 2, filled with
    // the colour byte.
    Word word;
    std::memset(&word, colour, sizeof word);
    int32_t x = x0;
    while (x < x1) {
        const uint32_t k = (row_base + static_cast<uint32_t>(x >> t.shift)) & PAGE_MASK;
        uint8_t* line = cells + (static_cast<size_t>(k) << t.cell_shift) + sub_row;
        // A whole store is made only at a cell's left edge with a full cell row still to go. At
        // scale 4, a run from 2 to 11 writes bytes 2 and 3, one word for 4..7, then bytes 8, 9 and
        // 10.
        if ((x & t.mask) == 0 && x1 - x >= t.scale) {
            std::memcpy(line, &word, sizeof word);
            x += t.scale;
        } else {
            line[x & t.mask] = colour;
            ++x;
        }
    }
}

} // namespace

int hires_raster_rows_disjoint(const hires_target* target)
{
    const hires_target& t = *target;
    const int32_t top = t.clip_top >> t.shift;
    const int32_t bottom = t.clip_bottom >> t.shift;
    const int32_t left = t.clip_left >> t.shift;
    const int32_t right = t.clip_right >> t.shift;
    // An empty window has no cells to share, so it passes.
    if (bottom <= top || right <= left) return 1;
    // Fast test: rows in rising order, none reaching into the next.
    // Mend: the last row must not run past the page's end either; when it
    // does, its cells wrap to the page's start, where the first rows may lie.
    bool ordered = true;
    for (int32_t r = top; r < bottom && ordered; ++r) {
        const uint32_t row_end = static_cast<uint32_t>(t.row_offsets[r]) + static_cast<uint32_t>(right);
        if (row_end > HIRES_PAGE_CELLS) ordered = false;
        else if (r + 1 < bottom && static_cast<uint32_t>(t.row_offsets[r + 1]) + static_cast<uint32_t>(left) < row_end)
            ordered = false;
    }
    if (ordered) return 1;
    // The slow test keeps one bit per page cell and fails as soon as any cell of the window is
    // reached a second time; its cost is rows times columns.
    std::array<uint64_t, HIRES_PAGE_CELLS / 64> marked{};
    for (int32_t r = top; r < bottom; ++r) {
        for (int32_t x = left; x < right; ++x) {
            const uint32_t k = (static_cast<uint32_t>(t.row_offsets[r]) + static_cast<uint32_t>(x)) & PAGE_MASK;
            const uint64_t bit = uint64_t{1} << (k & 63);
            if ((marked[k >> 6] & bit) != 0) return 0;
            marked[k >> 6] |= bit;
        }
    }
    return 1;
}

int hires_raster_prepare(hires_target* target)
{
    *target = hires_target{};
    if (hires.active == nullptr) return 0;
    const pixel_box& c = hires.frame_clip;
    if (pixel_box_empty(c)) return 0;
    hires_target& t = *target;
    t.clip_left = c.left;
    t.clip_right = c.right;
    t.clip_top = c.top;
    t.clip_bottom = c.bottom;
    t.scale = hires.render_scale;
    t.shift = hires.render_shift;
    t.mask = hires.render_mask;
    t.cell_pixels = hires.render_cell_pixels;
    t.cell_shift = hires.render_cell_shift;
    t.width = hires.render_width;
    t.height = hires.render_height;
    t.inverse_depth = hires_depth.inverse_depth;
    t.depth_family = hires_depth.depth_family;
    t.depth_left = hires.depth_left;
    t.depth_right = hires.depth_right;
    t.depth_top = hires.depth_top;
    t.depth_bottom = hires.depth_bottom;
    // Only the rows inside the clip window are copied; the writers only reach rows inside it.
    for (int32_t r = c.top >> hires.render_shift; r < c.bottom >> hires.render_shift; ++r)
        t.row_offsets[r] = hires.active_sprite.row_offsets[r];
    // Rows that share a cell could put two bands on the same bytes at once, so such a frame is
    // refused and the target is cleared again.
    if (hires_raster_rows_disjoint(&t) == 0) {
        *target = hires_target{};
        return 0;
    }
    // surface is set last, so a non-null surface always means a fully filled target.
    t.surface = hires.active;
    return 1;
}

void hires_raster_pixel(hires_band* band, int32_t x, int32_t y, uint8_t colour)
{
    const hires_target& t = *band->target;
    hires_surface* s = t.surface;
    // The pixel must lie in the clip window and in the band's own rows.
    if (s == nullptr || !hires_band_holds(*band, x, y, t.clip_left, t.clip_right, t.clip_top, t.clip_bottom)) return;
    const uint32_t k = cell_of(t, x, y);
    const size_t at = sub_pixel_of(t, k, x, y);
    s->cells[at] = colour;
    // Only overlay cells carry overlay bytes; the pixel's overlay byte is zeroed, and the cell
    // goes back to state 1 once all its bytes are 0.
    if (s->state[k] != HIRES_CELL_OVERLAY) return;
    s->overlay[at] = 0;
    revert_if_clear(band, s, k);
}

int hires_raster_depth_test(const hires_band* band, int32_t x, int32_t y, double invz, uint32_t family, int32_t mode)
{
    const hires_target* t = band->target;
    // The depth test uses the depth window rather than the clip window, and the depth arrays are
    // row-major with width entries per row.
    if (t->surface == nullptr ||
        !hires_band_holds(*band, x, y, t->depth_left, t->depth_right, t->depth_top, t->depth_bottom))
        return 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x);
    return hires_depth_rule(t->inverse_depth + at, t->depth_family + at, invz, family, mode) ? 1 : 0;
}

void hires_coverage_pixel(hires_band* band, int32_t x, int32_t y, double invz, uint32_t family, int32_t mode,
                          uint8_t colour, const hires_ground& ground)
{
    // With a band, the target's copies are used; without one, the live module globals and
    // hires_pixel are used instead.
    if (band != nullptr) {
        const hires_target& t = *band->target;
        if (t.surface == nullptr ||
            !hires_band_holds(*band, x, y, t.depth_left, t.depth_right, t.depth_top, t.depth_bottom))
            return;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x);
        if (!hires_depth_rule_ground(t.inverse_depth + at, t.depth_family + at, invz, family, mode, ground, x, y)) return;
        hires_raster_pixel(band, x, y, colour);
        return;
    }
    if (hires.active == nullptr || x < hires.depth_left || x >= hires.depth_right || y < hires.depth_top ||
        y >= hires.depth_bottom)
        return;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(hires.render_width) + static_cast<size_t>(x);
    if (!hires_depth_rule_ground(hires_depth.inverse_depth + at, hires_depth.depth_family + at, invz, family, mode,
                                 ground, x, y))
        return;
    hires_pixel(x, y, colour);
}

void hires_raster_span(hires_band* band, int32_t x0, int32_t x1, int32_t row, double invz0, double dinvz,
                       uint32_t family, int32_t depth_mode, uint8_t colour, uint8_t colour2, uint16_t pattern,
                       int32_t pattern_mode, int32_t depth_test)
{
    const hires_target& t = *band->target;
    hires_surface* s = t.surface;
    if (s == nullptr || row < t.clip_top || row >= t.clip_bottom || row < band->first_row || row >= band->end_row)
        return;
    int32_t left = t.clip_left;
    int32_t right = t.clip_right;
    // A depth-tested run is narrowed to the depth window, and with family 0 it is not drawn at
    // all.
    if (depth_test != 0) {
        if (family == 0 || row < t.depth_top || row >= t.depth_bottom) return;
        left = std::max(left, t.depth_left);
        right = std::min(right, t.depth_right);
    }
    const int32_t start = std::max(x0, left);
    const int32_t end = std::min(x1, right);
    if (start >= end) return;
    // The start moves right one pixel at a time, one step of the inverse
    // depth each, so the depth of every pixel is the same sum whatever the
    // clipping.
    double v = invz0;
    for (int64_t x = x0; x < start; ++x) v += dinvz;

    const uint32_t row_base = t.row_offsets[row >> t.shift];
    const size_t sub_row = static_cast<size_t>((row & t.mask) << t.shift);
    const size_t depth_row = static_cast<size_t>(row) * static_cast<size_t>(t.width);
    const bool overlays = s->overlay_cells > 0;
    int32_t x = start;
    while (x < end) {
        // (x | mask) + 1 is the next cell boundary: with mask 3, x = 5 gives 8.
        const int32_t cell_end = std::min((x | t.mask) + 1, end);
        const uint32_t k = (row_base + static_cast<uint32_t>(x >> t.shift)) & PAGE_MASK;
        const size_t line = (static_cast<size_t>(k) << t.cell_shift) + sub_row;
        // Overlay work is done only when the surface has overlay cells and this cell is in the
        // overlay state.
        const bool blended = overlays && s->state[k] == HIRES_CELL_OVERLAY;
        bool zeroed = false;
        // v steps on every pixel, including those skipped by continue, so the depth stays matched
        // to x.
        for (; x < cell_end; ++x, v += dinvz) {
            uint8_t c = colour;
            if (pattern_mode == HIRES_PATTERN_HOLES) {
                if (!hires_pattern_bit(pattern, x, row)) continue;
            } else if (pattern_mode == HIRES_PATTERN_TWO_COLOUR) {
                if (hires_pattern_bit(pattern, x, row)) c = colour2;
            }
            if (depth_test != 0) {
                const size_t at = depth_row + static_cast<size_t>(x);
                if (!hires_depth_rule(t.inverse_depth + at, t.depth_family + at, v, family, depth_mode)) continue;
            }
            const size_t at = line + static_cast<size_t>(x & t.mask);
            s->cells[at] = c;
            if (blended) {
                s->overlay[at] = 0;
                zeroed = true;
            }
        }
        // The revert check runs once per cell, after all of that cell's pixels.
        if (zeroed) revert_if_clear(band, s, k);
    }
}

void hires_raster_resolved_span(hires_band* band, int32_t x0, int32_t x1, int32_t row, double invz0, double dinvz,
                                uint32_t family, uint8_t colour, uint8_t colour2, uint16_t pattern,
                                int32_t two_colour)
{
    const hires_target& t = *band->target;
    hires_surface* s = t.surface;
    // The caller has clipped the run to the clip and depth windows; the same
    // bounds are kept here so that no write can leave them.
    if (s == nullptr || row < band->first_row || row >= band->end_row) return;
    if (row < std::max(t.clip_top, t.depth_top) || row >= std::min(t.clip_bottom, t.depth_bottom)) return;
    const int32_t start = std::max({x0, t.clip_left, t.depth_left});
    const int32_t end = std::min({x1, t.clip_right, t.depth_right});
    if (start >= end) return;

    // The run's visibility is already decided, so depth and family are written without a test.
    // Each depth is computed as invz0 + (x - x0) * dinvz rather than as a running sum.
    float* depth = t.inverse_depth + static_cast<size_t>(row) * static_cast<size_t>(t.width);
    uint32_t* families = t.depth_family + static_cast<size_t>(row) * static_cast<size_t>(t.width);
    for (int32_t x = start; x < end; ++x) {
        depth[x] = hires_to_f32(invz0 + static_cast<double>(x - x0) * dinvz);
        families[x] = family;
    }

    const uint32_t row_base = t.row_offsets[row >> t.shift];
    const size_t sub_row = static_cast<size_t>((row & t.mask) << t.shift);
    // The block-store paths are used only for a solid colour with no overlay cells anywhere, since
    // overlay bytes need the per-cell loop below.
    if (two_colour == 0 && s->overlay_cells == 0) {
        if (t.scale == 4) {
            solid_cell_rows<uint32_t>(t, s->cells, row_base, sub_row, start, end, colour);
        } else if (t.scale == 2) {
            solid_cell_rows<uint16_t>(t, s->cells, row_base, sub_row, start, end, colour);
        } else {
            // At scale 1 each pixel is one cell, so the run is one memset, split in two if it
            // wraps past the page's end.
            const uint32_t k0 = (row_base + static_cast<uint32_t>(start)) & PAGE_MASK;
            const uint32_t n = static_cast<uint32_t>(end - start);
            const uint32_t part = std::min(n, HIRES_PAGE_CELLS - k0);
            std::memset(s->cells + k0, colour, part);
            if (part < n) std::memset(s->cells, colour, n - part);
        }
        return;
    }
    int32_t x = start;
    while (x < end) {
        const int32_t cell_end = std::min((x | t.mask) + 1, end);
        const uint32_t k = (row_base + static_cast<uint32_t>(x >> t.shift)) & PAGE_MASK;
        const size_t line = (static_cast<size_t>(k) << t.cell_shift) + sub_row;
        // This loop also runs for two-colour runs on surfaces without overlay cells, so the cell
        // state is still checked.
        const bool blended = s->state[k] == HIRES_CELL_OVERLAY;
        for (; x < cell_end; ++x) {
            const size_t at = line + static_cast<size_t>(x & t.mask);
            s->cells[at] = two_colour != 0 && hires_pattern_bit(pattern, x, row) ? colour2 : colour;
            if (blended) s->overlay[at] = 0;
        }
        if (blended) revert_if_clear(band, s, k);
    }
}

// A null byte source makes row_store fill the cells with colour.
void hires_raster_fill_row(hires_band* band, int32_t row, uint8_t colour) { row_store(band, row, nullptr, colour); }

void hires_raster_write_row(hires_band* band, int32_t row, const uint8_t* bytes) { row_store(band, row, bytes, 0); }

void hires_raster_finish(hires_target* target, int32_t reverted)
{
    // Called once after all bands, with the sum of their reverted counts.
    if (target->surface != nullptr) target->surface->overlay_cells -= reverted;
}
