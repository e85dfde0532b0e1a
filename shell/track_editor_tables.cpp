// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's tables from "tedit" (see the header).
#include "shell/track_editor_tables.h"

#include <cstring>

#include "runtime/resource_file.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"

namespace {

// Program start (and the reset): no tables read, an empty palette.
constexpr track_editor_tables empty_tables()
{
    // Value-initialisation zeroes every name, so each is an empty string, and every template byte.
    // Only the palette needs the loop, because its empty mark is PALETTE_EMPTY rather than 0.
    track_editor_tables t{};
    for (auto& page : t.pbox)
        for (uint8_t& cell : page) cell = PALETTE_EMPTY;
    return t;
}

} // namespace

// Starts as the empty tables, the same state that track_editor_tables_reset restores and that a
// failed read leaves behind.
track_editor_tables track_editor_data = empty_tables();

namespace {

// The entry of id with at least `bytes` bytes, or null.
const uint8_t* entry_of(uint8_t* tedit, const char* id, uint32_t bytes)
{
    const uint8_t* entry = locate_resource(tedit, id, RESOURCE_MODE_NOFATAL);
    // An entry shorter than bytes is refused just like a missing one. That is what lets the later
    // copies read a fixed count without checking lengths again.
    if (entry == nullptr || resource_entry_length(tedit, entry) < bytes) return nullptr;
    return entry;
}

// The entry packs one name per element code, chars bytes each, with no terminator. Each name is
// copied into its own slot stride bytes apart and ended with a nul, so stride must be at least
// chars + 1. For snam (4 chars, stride 5), code 2 takes entry bytes 8..11 into out[10..13], with
// the nul at out[14].
void copy_names(const uint8_t* entry, int chars, char* out, int stride)
{
    for (int code = 0; code < EDITOR_ELEMENT_CODES; ++code) {
        char* name = out + code * stride;
        std::memcpy(name, entry + code * chars, static_cast<size_t>(chars));
        name[chars] = '\0';
    }
}

bool continuation(uint8_t v) { return v == PALETTE_CONTINUES_ABOVE || v == PALETTE_CONTINUES_LEFT; }

// Null when the page's icons and continuation cells agree (see the header).
const char* check_page(int page, const uint8_t* cells)
{
    // covered marks each cell claimed as another part of some icon. A cell claimed twice means two
    // icons overlap, and a continuation that no icon claims is caught by the loop after the scan.
    bool covered[EDITOR_PAGE_CELLS] = {};
    for (int row = 0; row < EDITOR_PAGE_ROWS; ++row) {
        for (int column = 0; column < EDITOR_PAGE_COLUMNS; ++column) {
            const uint8_t v = cells[row * EDITOR_PAGE_COLUMNS + column];
            // Empty and continuation cells start no icon; they are only looked at as parts of the
            // icon that claims them.
            if (v > PALETTE_LAST_CODE) continue;
            if (page == EDITOR_TERRAIN_PAGE) {
                // Terrain cells are single cells, so a continuation mark on page 0 is never
                // covered and fails the final loop.
                if (v > TERRAIN_CODE_LAST) return "a terrain palette cell holds no terrain code";
                continue;
            }
            if (v >= EDITOR_ELEMENT_CODES) return "a palette cell holds an element code without an icon";
            const uint8_t size = track_piece_size_flags(v);
            const int wide = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1;
            const int tall = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1;
            // Example: a code flagged two columns wide and two rows tall at row 2, column 3 needs
            // (2,4) marked continues-left, (3,3) continues-above, and either mark at (3,4). At
            // column 5 it would need column 6, so it is refused here.
            if (column + wide > EDITOR_PAGE_COLUMNS || row + tall > EDITOR_PAGE_ROWS)
                return "a piece's icon does not fit its palette page";
            for (int dy = 0; dy < tall; ++dy) {
                for (int dx = 0; dx < wide; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int at = (row + dy) * EDITOR_PAGE_COLUMNS + column + dx;
                    const uint8_t part = cells[at];
                    const bool fits = dy == 0   ? part == PALETTE_CONTINUES_LEFT
                                      : dx == 0 ? part == PALETTE_CONTINUES_ABOVE
                                                : continuation(part);
                    if (!fits || covered[at]) return "a piece's icon is not marked over its palette cells";
                    covered[at] = true;
                }
            }
        }
    }
    for (int at = 0; at < EDITOR_PAGE_CELLS; ++at)
        if (continuation(cells[at]) && !covered[at]) return "a palette cell continues no icon";
    return nullptr;
}

} // namespace

uint8_t track_piece_size_flags(uint8_t code)
{
    const track_object_info* info = trkObjectList_row(code);
    // A code without a catalogue row yields no size bits, so it is checked as a one-by-one icon;
    // bits of size_flags other than the two size bits are masked off.
    if (info == nullptr) return 0;
    return static_cast<uint8_t>(info->size_flags & (TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS));
}

const char* track_editor_tables_read(uint8_t* tedit)
{
    // Cleared first, so a null tedit or a missing entry leaves the empty tables rather than those
    // of an earlier read.
    track_editor_tables_reset();
    if (tedit == nullptr) return "no tables";
    // All four entries are looked up before any is copied, so a missing one leaves nothing
    // half-copied. The messages then report pbox first, then the shape names, then the text ids.
    const uint8_t* pbox = entry_of(tedit, "pbox", EDITOR_PAGES * EDITOR_PAGE_CELLS);
    const uint8_t* snam = entry_of(tedit, "snam", EDITOR_ELEMENT_CODES * EDITOR_SHAPE_NAME_CHARS);
    const uint8_t* mnam = entry_of(tedit, "mnam", EDITOR_ELEMENT_CODES * EDITOR_SHAPE_NAME_CHARS);
    const uint8_t* tnam = entry_of(tedit, "tnam", EDITOR_ELEMENT_CODES * EDITOR_TEXT_ID_CHARS);
    if (pbox == nullptr) return "\"pbox\" missing or short";
    if (snam == nullptr || mnam == nullptr) return "\"snam\" or \"mnam\" missing or short";
    if (tnam == nullptr) return "\"tnam\" missing or short";
    std::memcpy(track_editor_data.pbox, pbox, sizeof track_editor_data.pbox);
    copy_names(snam, EDITOR_SHAPE_NAME_CHARS, &track_editor_data.icon_names[0][0], EDITOR_SHAPE_NAME_CHARS + 1);
    copy_names(mnam, EDITOR_SHAPE_NAME_CHARS, &track_editor_data.mask_names[0][0], EDITOR_SHAPE_NAME_CHARS + 1);
    copy_names(tnam, EDITOR_TEXT_ID_CHARS, &track_editor_data.name_ids[0][0], EDITOR_TEXT_ID_CHARS + 1);
    // Faults found after copying stop the remaining checks and are undone by the reset at the end.
    const char* fault = nullptr;
    for (int page = 0; page < EDITOR_PAGES && fault == nullptr; ++page)
        fault = check_page(page, track_editor_data.pbox[page]);
    static const char* const template_ids[EDITOR_TEMPLATES] = {"ter0", "ter1", "ter2", "ter3", "ter4"};
    // Each template is copied before its bytes are checked, and a bad byte does not stop the scan
    // of that template; the fault ends the loop before the next k. Only the TRACK_CELLS terrain
    // codes are checked, not the spare last byte.
    for (int k = 0; k < EDITOR_TEMPLATES && fault == nullptr; ++k) {
        const uint8_t* t = entry_of(tedit, template_ids[k], EDITOR_TEMPLATE_BYTES);
        if (t == nullptr) {
            fault = "a terrain template is missing or short";
            break;
        }
        std::memcpy(track_editor_data.templates[k], t, EDITOR_TEMPLATE_BYTES);
        for (int i = 0; i < TRACK_CELLS; ++i)
            if (t[i] > TERRAIN_CODE_LAST) fault = "a terrain template holds a code above 18";
    }
    // Any fault leaves empty tables, never a mix of checked and unchecked data.
    if (fault != nullptr) track_editor_tables_reset();
    return fault;
}

uint8_t track_editor_palette_cell(int16_t page, int16_t column, int16_t row)
{
    // Any negative or too-large coordinate gives PALETTE_EMPTY, so callers need not bound them
    // first.
    if (page < 0 || page >= EDITOR_PAGES || column < 0 || column >= EDITOR_PAGE_COLUMNS || row < 0 ||
        row >= EDITOR_PAGE_ROWS)
        return PALETTE_EMPTY;
    // Row-major: row 2, column 3 of a page is cell 2 * 6 + 3 = 15.
    return track_editor_data.pbox[page][row * EDITOR_PAGE_COLUMNS + column];
}

void track_editor_tables_reset()
{
    track_editor_data = empty_tables();
}
