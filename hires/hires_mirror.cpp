// SPDX-License-Identifier: GPL-2.0-or-later
// The 2D mirror: byte writes and run copies reported by the classic code.
#include "hires/hires_mirror.h"

#include <array>
#include <cstring>

#include "hires/hires_surface.h"
#include "render/drawing_target.h"

namespace {

// The mask takes the offset arithmetic below modulo the page size, which needs a power of two; an
// offset of 65535 plus 1 becomes 0.
constexpr uint32_t PAGE_MASK = HIRES_PAGE_CELLS - 1;

constexpr std::array<uint8_t, 256> identity_remap()
{
    std::array<uint8_t, 256> m{};
    for (int i = 0; i < 256; ++i) m[i] = static_cast<uint8_t>(i);
    return m;
}
// Used when a mapped copy has no map. Then m equals b for every byte, so only a source byte of 255
// leaves the destination unchanged.
constexpr std::array<uint8_t, 256> IDENTITY = identity_remap();

// Writes are mirrored only while the mode is on and no frame is open; the frame's own writers keep
// the cells in step while one is.
bool mirroring() { return hires_enabled() != 0 && hires.active == nullptr; }

// One cell falls back to its low-resolution byte: true when it changed.
bool make_stale(hires_surface* s, uint32_t k)
{
    const uint8_t state = s->state[k];
    if (state == HIRES_CELL_STALE) return false;
    // The overlay count is kept equal to the number of cells in the overlay state, so leaving that
    // state through staleness lowers it.
    if (state == HIRES_CELL_OVERLAY) --s->overlay_cells;
    s->state[k] = HIRES_CELL_STALE;
    return true;
}

// The overlay of one destination cell after a run copy; true when any value
// is left. d: destination values (not yet in state 2: start from 0), src:
// the source cell's values or none.
bool combine_overlay(uint32_t* d, bool d_had, const uint32_t* src, const uint8_t* bytes, uint16_t mode,
                     const uint8_t* remap, int32_t n)
{
    if (!d_had)
        for (int32_t j = 0; j < n; ++j) d[j] = 0;
    uint32_t any = 0;
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t from = src != nullptr ? src[j] : 0;
        const uint8_t b = bytes[j];
        uint32_t v;
        // Each mode follows what it does to the byte. AND with 255 and OR with 0 keep the
        // destination, so its overlay stays; any other byte replaces it, and the overlay goes.
        if (mode == BLIT_AND) {
            v = b == 255 ? d[j] : 0;
        } else if (mode == BLIT_OR) {
            v = b == 0 ? d[j] : 0;
        } else if (mode == BLIT_MAPPED) {
            const uint8_t m = remap[b];
            v = m == 255 ? d[j] : m == b ? from : 0;
        } else {
            v = from;
        }
        d[j] = v;
        any |= v;
    }
    return any != 0;
}

void combine_cells(uint8_t* d, const uint8_t* src, uint16_t mode, const uint8_t* remap, int32_t n)
{
    if (mode == BLIT_AND) {
        for (int32_t j = 0; j < n; ++j) d[j] &= src[j];
    } else if (mode == BLIT_OR) {
        for (int32_t j = 0; j < n; ++j) d[j] |= src[j];
    } else if (mode == BLIT_MAPPED) {
        for (int32_t j = 0; j < n; ++j) {
            const uint8_t m = remap[src[j]];
            if (m != 255) d[j] = m;
        }
    } else if (d != src) {
        std::memmove(d, src, static_cast<size_t>(n));
    }
}

} // namespace

void hires_write(const uint8_t* page, uint16_t offset, uint8_t)
{
    if (!mirroring()) return;
    hires_surface* s = hires_surface_find(page);
    // A cell already stale changes nothing, so no change is noted and the generation stays.
    if (s == nullptr || !make_stale(s, offset)) return;
    hires_note_change(s, offset, 1);
    hires_overlay_drop_if_unused(s);
    hires_generation_bump();
}

void hires_write_run(const uint8_t* page, uint16_t offset, uint16_t count, uint8_t)
{
    if (!mirroring() || count == 0) return;
    hires_surface* s = hires_surface_find(page);
    if (s == nullptr) return;
    bool changed = false;
    // Every cell of the run is made stale; |= does not stop at the first change. Wrapping is at
    // the page size.
    for (uint32_t i = 0; i < count; ++i) changed |= make_stale(s, (offset + i) & PAGE_MASK);
    if (!changed) return;
    hires_note_change(s, offset, count);
    hires_overlay_drop_if_unused(s);
    hires_generation_bump();
}

void hires_raster(const uint8_t* destination_page, uint16_t destination_offset, const uint8_t* source_page,
                  uint16_t source_offset, uint16_t count, uint16_t mode, const uint8_t* remap)
{
    if (!mirroring() || count == 0) return;
    hires_surface* src = hires_surface_find(source_page);
    hires_surface* dst = hires_surface_find(destination_page);
    // Copies between unmirrored pages are left alone. A mirrored source gives an unmirrored
    // destination a surface, so the copied cells keep their resolution.
    if (src == nullptr && dst == nullptr) return;
    if (dst == nullptr) dst = hires_surface_create(destination_page);
    // A mapped copy without a map (no caller makes one) maps nothing.
    if (remap == nullptr) remap = IDENTITY.data();
    const int32_t n = hires.render_cell_pixels;
    // Worked out once per call, so copies where neither side has overlay cells skip all overlay
    // work.
    bool overlays = dst->overlay_cells > 0 || (src != nullptr && src->overlay_cells > 0);
    uint8_t repeated[HIRES_MAX_CELL_PIXELS];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t s = (source_offset + i) & PAGE_MASK;
        const uint32_t d = (destination_offset + i) & PAGE_MASK;
        // The destination's byte has not been overwritten yet.
        hires_promote(dst, d);
        const bool source_cell = src != nullptr && src->state[s] != HIRES_CELL_STALE;
        const uint8_t* bytes = repeated;
        if (source_cell) {
            bytes = hires_cell(src, s);
        } else {
            // A stale source cell is its low-resolution byte on every sub-pixel. The byte is still
            // unchanged, since the classic code calls this before it copies.
            std::memset(repeated, source_page[s], static_cast<size_t>(n));
        }
        const bool d_had = dst->state[d] == HIRES_CELL_OVERLAY;
        const bool s_had = source_cell && src->state[s] == HIRES_CELL_OVERLAY;
        if (overlays && (d_had || s_had)) {
            if (!hires_overlay_ensure(dst)) {
                // No overlay can be had: the copy goes on without overlays.
                overlays = false;
            } else {
                const bool any = combine_overlay(hires_overlay_cell(dst, d), d_had,
                                                 s_had ? hires_overlay_cell(src, s) : nullptr, bytes, mode, remap, n);
                // The overlay count follows the destination into and out of the overlay state.
                if (any && !d_had) {
                    dst->state[d] = HIRES_CELL_OVERLAY;
                    ++dst->overlay_cells;
                } else if (!any && d_had) {
                    hires_cell_leave_overlay(dst, d);
                }
            }
        }
        // Done after the overlay step. When source and destination are the same surface, bytes can
        // be the destination's own cell, and combine_overlay must read it before it is
        // overwritten.
        combine_cells(hires_cell(dst, d), bytes, mode, remap, n);
    }
    // The whole run is noted as changed, whatever each cell's result.
    hires_note_change(dst, destination_offset, count);
    hires_overlay_drop_if_unused(dst);
    hires_generation_bump();
}
