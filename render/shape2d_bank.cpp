// SPDX-License-Identifier: GPL-2.0-or-later
// 2D shape banks: the loaders of the five file kinds with their checks, the
// .PVS and .PES transpositions, the planar expansion and palette map, and the
// run-length encoder with its new-chunk and in-place placements. Banks live in
// chunks of the memory image; pixels are read through their entry's 64 KiB
// page, so no read of a shape can leave the image.
#include "render/shape2d_bank.h"

#include <cstring>

#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "render/drawing_target.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "runtime/strings.h"

const char* const shapeexts[SHAPE2D_KIND_COUNT] = {".PVS", ".XVS", ".VSH", ".PES", ".ESH"};
uint8_t palmap[SHAPE2D_MAP_COLOURS];

namespace {

constexpr const char* UNFLIP_CHUNK_NAME = "UNFLIP";
constexpr const char* PALETTE_MAP_ID = "!MGA";
constexpr uint32_t UNFLIP_EXTRA_BYTES = 32;
constexpr uint32_t UNFLIP_PARAGRAPH_LIMIT = (SHAPE2D_PAGE_PIXEL_LIMIT + UNFLIP_EXTRA_BYTES) >> 4;
constexpr int PLANAR_PIXELS_PER_BYTE = 8;
constexpr int RLE_PIECE = 127;
constexpr int RLE_SHORT_RUN = 3;
constexpr uint8_t RLE_END = 0;

void identity_palmap()
{
    for (int i = 0; i < SHAPE2D_MAP_COLOURS; ++i) palmap[i] = static_cast<uint8_t>(i);
}

struct palmap_installer {
    palmap_installer() { identity_palmap(); }
} palmap_installer_instance;

bool in_image(const uint8_t* p) { return p >= memory && p < memory + DOS_MEMORY_SIZE; }
uint32_t linear_of(const uint8_t* p) { return static_cast<uint32_t>(p - memory); }

// A bank as the checks see it: its place, its declared size and its table.
struct bank_view {
    uint32_t base;       // linear address of the bank
    uint32_t total;      // the total size field (never more than the capacity)
    uint16_t count;
    uint16_t data_start; // as the lookups compute it (16 bits)
};

// The bank's header, count and offsets checked against capacity bytes.
bool open_bank(const uint8_t* bank, uint32_t capacity, bank_view& v)
{
    if (!in_image(bank)) return false;
    const uint32_t room = DOS_MEMORY_SIZE - linear_of(bank);
    if (capacity > room) capacity = room;
    if (resource_file_is_valid(bank, capacity) == 0) return false;
    v.base = linear_of(bank);
    v.total = le_read_u32(bank);
    v.count = le_read_u16(bank + 4);
    v.data_start = resource_file_data_start(v.count);
    return true;
}

bool open_chunk_bank(const uint8_t* bank, bank_view& v) { return in_image(bank) && open_bank(bank, mmgr_live_bytes_from(bank), v); }

uint32_t entry_offset(const bank_view& v, uint16_t i)
{
    return le_read_u32(memory + v.base + RESOURCE_HEADER_BYTES + as_u16(4 * v.count) + as_u16(4 * i));
}

// Linear address of entry i (may lie past the bank for a bank not checked).
uint64_t entry_linear(const bank_view& v, uint16_t i)
{
    return static_cast<uint64_t>(v.base) + v.data_start + entry_offset(v, i);
}

// True when [start, start + bytes) lies in the bank's declared size.
bool inside(const bank_view& v, uint64_t start, uint64_t bytes)
{
    return start >= v.base && start + bytes <= static_cast<uint64_t>(v.base) + v.total;
}

// A header whose 16 bytes lie in the bank, read as fields.
struct entry_header {
    uint32_t at; // linear address of the entry
    uint16_t width, height;
    uint8_t format[4];
};

bool read_header(const bank_view& v, uint16_t i, entry_header& h)
{
    const uint64_t at = entry_linear(v, i);
    if (!inside(v, at, SHAPE2D_HEADER_BYTES)) return false;
    h.at = static_cast<uint32_t>(at);
    h.width = le_read_u16(memory + h.at);
    h.height = le_read_u16(memory + h.at + 2);
    for (int k = 0; k < 4; ++k) h.format[k] = memory[h.at + SHAPE2D_FORMAT_0 + k];
    return true;
}

uint32_t product(const entry_header& h) { return static_cast<uint32_t>(h.width) * h.height; }
bool converted(const entry_header& h) { return h.format[3] <= SHAPE2D_CONVERTED_LIMIT; }
bool both_positive(const entry_header& h) { return as_i16(h.width) >= 1 && as_i16(h.height) >= 1; }
uint8_t pvs_layout(const entry_header& h) { return static_cast<uint8_t>(h.format[2] >> 4); }
bool pvs_transposed(const entry_header& h)
{
    const uint8_t layout = pvs_layout(h);
    return converted(h) && layout >= SHAPE2D_LAYOUT_COLUMNS && layout <= SHAPE2D_LAYOUT_INTERLACED_BLOCKS && both_positive(h);
}
bool pes_transposed(const entry_header& h) { return converted(h) && h.format[2] >= 16 && both_positive(h); }

// Planes of a planar entry: they exist up to the first format byte whose low
// nibble is 0.
int plane_count(const entry_header& h)
{
    int n = 0;
    while (n < SHAPE2D_PLANES && (h.format[n] & 15) != 0) ++n;
    return n;
}

bool ids_equal(const bank_view& v, uint16_t i, const char* id)
{
    const uint8_t* stored = memory + v.base + RESOURCE_HEADER_BYTES + as_u16(4 * i);
    for (int c = 0; c < RESOURCE_ID_LENGTH; ++c)
        if (stored[c] != static_cast<uint8_t>(id[c])) return false;
    return true;
}

// The first "!MGA" entry, or -1.
int32_t palette_map_entry(const bank_view& v)
{
    for (uint16_t i = 0; i < v.count; ++i)
        if (ids_equal(v, i, PALETTE_MAP_ID)) return i;
    return -1;
}

// Paragraphs of the expanded bank as the DOS program computed them.
int64_t expanded_paragraphs(const bank_view& v)
{
    // DOS quirk: 8N + 16 is one signed 16-bit word, so a bank of 4094 entries
    // or more starts from a wrapped size. Kept: such a bank is refused by the
    // checks (its expansion would not fit), every smaller one sized as before.
    int64_t s = as_i16(8 * static_cast<int32_t>(v.count) + 16);
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) continue;
        s += static_cast<int64_t>(product(h) & 0x1FFFu) * PLANAR_PIXELS_PER_BYTE + 16;
    }
    return (s + 16) >> 4;
}

const char* check_planar(const bank_view& v)
{
    uint64_t needed = v.data_start;
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) return "entry header past the bank";
        const uint32_t c = product(h);
        // Mend: the DOS program sized the expanded bank from the low 13 bits of
        // w x h but advanced the entries by all of it, writing past the chunk
        // for an entry of 8192 bytes per plane or more; entries above 8000
        // bytes per plane are refused.
        if (c > SHAPE2D_PLANAR_LIMIT) return "planar entry over 8000 bytes per plane";
        if (!inside(v, h.at, SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(plane_count(h)) * c)) return "planes past the bank";
        needed += SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(c) * PLANAR_PIXELS_PER_BYTE;
    }
    const int32_t map = palette_map_entry(v);
    if (map >= 0) {
        entry_header h;
        if (!read_header(v, static_cast<uint16_t>(map), h) ||
            !inside(v, h.at, SHAPE2D_HEADER_BYTES + SHAPE2D_MAP_COLOURS))
            return "colour map past the bank";
    }
    const int64_t paragraphs = expanded_paragraphs(v);
    if (paragraphs < 1 || paragraphs > 0xFFFF || needed > static_cast<uint64_t>(paragraphs) * 16) return "expanded bank too large";
    return nullptr;
}

} // namespace

shape2d_kind shape2d_kind_of(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return SHAPE2D_OTHER;
    for (int k = 0; k < SHAPE2D_KIND_COUNT; ++k)
        if (moltavex_stricmp(dot, shapeexts[k]) == 0) return static_cast<shape2d_kind>(k);
    return SHAPE2D_OTHER;
}

const char* shape2d_bank_check(const uint8_t* bank, uint32_t capacity, shape2d_kind kind)
{
    bank_view v;
    if (!open_bank(bank, capacity, v)) return "bank header";
    const bool planar = kind == SHAPE2D_PES || kind == SHAPE2D_ESH;
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) return "entry header past the bank";
        if (planar) {
            if (kind == SHAPE2D_PES && pes_transposed(h)) {
                const uint32_t c = product(h);
                // Mend: a plane of more than 16000 bytes overran the 1000-paragraph
                // scratch of the DOS program; such a plane is refused.
                if (c > SHAPE2D_PES_PLANE_LIMIT) return "plane over 16000 bytes";
                for (int n = 0; n < SHAPE2D_PLANES; ++n) {
                    if ((h.format[2] >> (4 + n) & 1) == 0) continue;
                    if (!inside(v, h.at + SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(n) * c, c)) return "plane past the bank";
                }
            }
            continue;
        }
        if (kind == SHAPE2D_PVS && ((product(h) + UNFLIP_EXTRA_BYTES) >> 4) > UNFLIP_PARAGRAPH_LIMIT)
            return "entry larger than a page";
        if (!converted(h)) continue;
        // Mend: the DOS program trusted the size of every shape; a shape larger
        // than its page or running past the bank is refused where it is loaded.
        if (product(h) > SHAPE2D_PAGE_PIXEL_LIMIT) return "entry larger than a page";
        if (!inside(v, h.at, SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(product(h)))) return "pixels past the bank";
    }
    return planar ? check_planar(v) : nullptr;
}

// --- transpositions ------------------------------------------------------------

namespace {

// Source index of row k, column x of a column-major layout.
uint32_t layout_index(uint8_t layout, uint32_t w, uint32_t h, uint32_t x, uint32_t k)
{
    const uint32_t even_rows = (h + 1) >> 1, odd_rows = h >> 1;
    const bool even = (k & 1u) == 0;
    switch (layout) {
    case SHAPE2D_LAYOUT_COLUMNS: return x * h + k;
    case SHAPE2D_LAYOUT_INTERLACED_COLUMNS: return x * h + (even ? k >> 1 : even_rows + (k >> 1));
    default: return even ? x * even_rows + (k >> 1) : w * even_rows + x * odd_rows + (k >> 1);
    }
}

uint32_t scratch_bytes(const uint8_t* scratch) { return in_image(scratch) ? mmgr_live_bytes_from(scratch) : 0; }

} // namespace

void file_unflip_shape2d(uint8_t* bank, uint8_t* scratch)
{
    bank_view v;
    if (!open_chunk_bank(bank, v)) return;
    const uint32_t room = scratch_bytes(scratch);
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h) || !pvs_transposed(h)) continue;
        const uint32_t w = h.width, rows = h.height, n = w * rows;
        if (n > SHAPE2D_PAGE_PIXEL_LIMIT || n > room || !inside(v, h.at, SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(n))) continue;
        uint8_t* pixels = memory + h.at + SHAPE2D_HEADER_BYTES;
        const uint8_t layout = pvs_layout(h);
        for (uint32_t k = 0; k < rows; ++k)
            for (uint32_t x = 0; x < w; ++x) scratch[k * w + x] = pixels[layout_index(layout, w, rows, x, k)];
        std::memcpy(pixels, scratch, n);
    }
}

void file_unflip_shape2d_pes(uint8_t* bank, uint8_t* scratch)
{
    bank_view v;
    if (!open_chunk_bank(bank, v)) return;
    const uint32_t room = scratch_bytes(scratch);
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h) || !pes_transposed(h)) continue;
        const uint32_t w = h.width, rows = h.height, c = w * rows;
        if (c > SHAPE2D_PES_PLANE_LIMIT || c > room) continue;
        for (int n = 0; n < SHAPE2D_PLANES; ++n) {
            if ((h.format[2] >> (4 + n) & 1) == 0) continue;
            const uint64_t plane_at = h.at + SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(n) * c;
            if (!inside(v, plane_at, c)) continue;
            uint8_t* plane = memory + plane_at;
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < w; ++x) scratch[y * w + x] = plane[x * rows + y];
            std::memcpy(plane, scratch, c);
        }
    }
}

// --- planar expansion --------------------------------------------------------------

uint32_t file_load_shape2d_expandedsize(const uint8_t* bank)
{
    bank_view v;
    if (!open_chunk_bank(bank, v)) return 0;
    const int64_t p = expanded_paragraphs(v);
    return p < 0 ? 0 : static_cast<uint32_t>(p & 0xFFFF);
}

void file_load_shape2d_expand(const uint8_t* source, uint8_t* destination)
{
    bank_view v;
    if (!open_chunk_bank(source, v) || !in_image(destination)) return;
    const uint32_t room = mmgr_live_bytes_from(destination);
    const uint32_t base = linear_of(destination);
    auto fits = [&](uint64_t at, uint64_t bytes) { return at + bytes <= room; };
    if (!fits(0, RESOURCE_HEADER_BYTES)) return;
    le_write_u16(destination + 4, v.count);
    for (uint16_t i = 0; i < v.count; ++i) {
        const uint32_t at = RESOURCE_HEADER_BYTES + as_u16(4 * i);
        if (fits(at, RESOURCE_ID_LENGTH)) std::memcpy(destination + at, memory + v.base + at, RESOURCE_ID_LENGTH);
    }
    uint32_t running = 0;
    for (uint16_t i = 0; i < v.count; ++i) {
        const uint32_t table_at = RESOURCE_HEADER_BYTES + as_u16(4 * v.count) + as_u16(4 * i);
        if (fits(table_at, 4)) le_write_u32(destination + table_at, running);
        entry_header h;
        if (!read_header(v, i, h)) continue;
        const uint64_t at = static_cast<uint64_t>(v.data_start) + running;
        const uint32_t wh = product(h);
        running += (wh & 0xFFFF0000u) + ((wh * PLANAR_PIXELS_PER_BYTE + 16) & 0xFFFFu);
        if (!fits(at, SHAPE2D_HEADER_BYTES)) continue;
        uint8_t* entry = memory + base + at;
        // DOS quirk: only the first 12 header bytes are written; the four
        // format bytes of the new entry keep what the chunk held before. Kept
        // on purpose: nothing reads them, and the image stays as the DOS
        // program left it.
        std::memcpy(entry, memory + h.at, SHAPE2D_FORMAT_0);
        le_write_u16(entry, as_u16(h.width * PLANAR_PIXELS_PER_BYTE));
        const int16_t c = as_i16(static_cast<int32_t>(wh & 0xFFFFu));
        if (c < 1 || c > static_cast<int16_t>(SHAPE2D_PLANAR_LIMIT)) continue;
        const uint32_t pixels = static_cast<uint32_t>(c) * PLANAR_PIXELS_PER_BYTE;
        if (!fits(at + SHAPE2D_HEADER_BYTES, pixels)) continue;
        uint8_t* out = entry + SHAPE2D_HEADER_BYTES;
        std::memset(out, h.format[1] >> 4, pixels);
        for (int n = 0; n < plane_count(h); ++n) {
            const uint64_t plane_at = h.at + SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(n) * static_cast<uint32_t>(c);
            if (!inside(v, plane_at, static_cast<uint32_t>(c))) break;
            const uint8_t bits = h.format[n] & 15;
            const uint8_t* plane = memory + plane_at;
            for (int32_t j = 0; j < c; ++j)
                for (int b = 0; b < PLANAR_PIXELS_PER_BYTE; ++b)
                    if ((plane[j] << b) & 0x80) out[j * PLANAR_PIXELS_PER_BYTE + b] |= bits;
        }
    }
    le_write_u32(destination, running + 6 + 8u * v.count);
}

void file_load_shape2d_palmap_init(const uint8_t* map16) { std::memcpy(palmap, map16, SHAPE2D_MAP_COLOURS); }

void file_load_shape2d_palmap_apply(uint8_t* bank, const uint8_t* map)
{
    bank_view v;
    if (!open_chunk_bank(bank, v)) return;
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) continue;
        const uint16_t n = as_u16(static_cast<int32_t>(product(h) & 0xFFFFu));
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t at = h.at + SHAPE2D_HEADER_BYTES + static_cast<uint64_t>(k);
            if (!inside(v, at, 1)) break;
            // Mend: the map has 16 entries; a pixel above 15 (never made by
            // the expansion) is left as it is instead of reading past the map.
            if (memory[at] < SHAPE2D_MAP_COLOURS) memory[at] = map[memory[at]];
        }
    }
}

uint8_t* file_load_shape2d_esh(uint8_t* bank, const char* name)
{
    bank_view v;
    if (!open_chunk_bank(bank, v) || check_planar(v) != nullptr) return nullptr;
    const int32_t map = palette_map_entry(v);
    entry_header h;
    // The map's header lies in the bank: check_planar made sure of it.
    if (map >= 0 && read_header(v, static_cast<uint16_t>(map), h))
        file_load_shape2d_palmap_init(memory + h.at + SHAPE2D_HEADER_BYTES);
    const uint16_t paragraphs = static_cast<uint16_t>(file_load_shape2d_expandedsize(bank));
    uint8_t* expanded = mmgr_alloc_pages(name, paragraphs);
    le_write_u32(expanded, static_cast<uint32_t>(paragraphs) * MMGR_PARAGRAPH_BYTES);
    file_load_shape2d_expand(bank, expanded);
    // Mend: the DOS program freed the planar bank into the cache under the
    // name the expanded bank bears; once the expanded one had left the cache
    // (a later user's free keeps it there only until memory is needed), a
    // load by that name took the planar bytes for an expanded bank and drew
    // garbage (the main menu after the editor). It is released instead.
    mmgr_release(bank);
    expanded = mmgr_compact_live_chunk(expanded);
    file_load_shape2d_palmap_apply(expanded, palmap);
    return expanded;
}

// --- run-length encoding ---------------------------------------------------------

namespace {

// Where the encoder's bytes go: counted only, or written into a bounded area.
struct rle_output {
    uint8_t* base;      // null: count only
    uint32_t capacity;  // bytes that may be written from base
    uint32_t position;
    bool overflow;

    void put_at(uint32_t at, uint8_t value)
    {
        if (base == nullptr) return;
        if (at < capacity)
            base[at] = value;
        else
            overflow = true;
    }
    void put(uint8_t value) { put_at(position++, value); }
    void put_u32_at(uint32_t at, uint32_t value)
    {
        for (int k = 0; k < 4; ++k) put_at(at + static_cast<uint32_t>(k), static_cast<uint8_t>(value >> (8 * k)));
    }
};

// The pixels of one entry, read through its page as the DOS program's far
// pointer did (a read past the last pixel wraps in the page, never leaves it).
struct entry_pixels {
    const uint8_t* page;
    uint16_t first; // page offset of pixel 0
    uint8_t at(uint32_t k) const { return page[as_u16(static_cast<int32_t>(first + k))]; }
};

void write_literal(rle_output& out, const entry_pixels& px, uint32_t start, uint32_t length)
{
    while (length > RLE_PIECE) {
        out.put(static_cast<uint8_t>(256 - RLE_PIECE));
        for (int k = 0; k < RLE_PIECE; ++k) out.put(px.at(start + static_cast<uint32_t>(k)));
        start += RLE_PIECE;
        length -= RLE_PIECE;
    }
    out.put(static_cast<uint8_t>(256 - length));
    for (uint32_t k = 0; k < length; ++k) out.put(px.at(start + k));
}

// DOS quirk: the run at p is counted on the bytes as they lie in memory, past
// the last pixel too (into the next entry or whatever follows the bank), so
// the stream can depend on those bytes. Kept on purpose: the output is the
// DOS program's byte for byte. Only max(4, remaining) bytes matter.
uint32_t run_at(const entry_pixels& px, uint32_t p, uint32_t n)
{
    const uint32_t remaining = n - p;
    const uint32_t cap = remaining > RLE_SHORT_RUN + 1 ? remaining : RLE_SHORT_RUN + 1;
    const uint8_t value = px.at(p);
    uint32_t r = 1;
    while (r < cap && px.at(p + r) == value) ++r;
    return r;
}

void encode_pixels(rle_output& out, const entry_pixels& px, uint32_t n)
{
    if (n == 0) {
        out.put(RLE_END);
        return;
    }
    uint32_t literal = 0, p = 1;
    for (;;) {
        uint32_t r = 0;
        if (p < n) {
            r = run_at(px, p, n);
            if (r <= RLE_SHORT_RUN) {
                ++p;
                continue;
            }
        }
        write_literal(out, px, literal, p - literal);
        const uint32_t remaining = n - p;
        uint32_t m = remaining < r ? remaining : r;
        const uint8_t value = m > 0 ? px.at(p) : 0;
        while (m > RLE_PIECE) {
            out.put(RLE_PIECE);
            out.put(value);
            m -= RLE_PIECE;
            p += RLE_PIECE;
        }
        if (m > RLE_SHORT_RUN) {
            out.put(static_cast<uint8_t>(m));
            out.put(value);
            p += m;
            if (p >= n) break;
            literal = p;
            p = literal + 1;
            continue;
        }
        if (p >= n) break;
        literal = p;
        p = literal + 1;
    }
    out.put(RLE_END);
}

// Encodes the bank at source (capacity bytes) into out. False when an entry
// lies outside the bank.
bool encode_bank(const uint8_t* source, uint32_t capacity, rle_output& out)
{
    bank_view v;
    if (!open_bank(source, capacity, v)) return false;
    for (uint32_t k = 0; k < RESOURCE_HEADER_BYTES; ++k) out.put_at(k, memory[v.base + k]);
    for (uint16_t i = 0; i < v.count; ++i)
        for (int c = 0; c < RESOURCE_ID_LENGTH; ++c) {
            const uint32_t at = RESOURCE_HEADER_BYTES + as_u16(4 * i) + static_cast<uint32_t>(c);
            out.put_at(at, memory[v.base + at]);
        }
    out.position = v.data_start;
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) return false;
        out.put_u32_at(RESOURCE_HEADER_BYTES + as_u16(4 * v.count) + as_u16(4 * i), out.position - v.data_start);
        const entry_pixels px{render_page(static_cast<uint16_t>(h.at >> 4)), static_cast<uint16_t>((h.at & 15) + SHAPE2D_HEADER_BYTES)};
        for (uint32_t k = 0; k < SHAPE2D_HEADER_BYTES; ++k) out.put(memory[h.at + k]);
        encode_pixels(out, px, as_u16(static_cast<int32_t>(product(h) & 0xFFFFu)));
    }
    return true;
}

uint32_t paragraphs_for(uint32_t bytes) { return (bytes + MMGR_PARAGRAPH_BYTES - 1) >> 4; }

} // namespace

uint32_t shape2d_rle_bank_bytes(const uint8_t* source)
{
    rle_output out{nullptr, 0, 0, false};
    if (!in_image(source) || !encode_bank(source, mmgr_live_bytes_from(source), out)) return 0;
    return out.position;
}

int parse_shape2d(const uint8_t* source, uint8_t* destination)
{
    if (!in_image(source) || !in_image(destination)) return 0;
    // Mend: the DOS program wrote the stream wherever it led, past the chunk
    // for shapes that do not compress; the writer is bounded by the chunk and
    // a stream that would leave it fails the encoding.
    rle_output out{destination, mmgr_live_bytes_from(destination), 0, false};
    if (!encode_bank(source, mmgr_live_bytes_from(source), out) || out.overflow) return 0;
    // Mend: the DOS program copied the plain bank's total size, which the
    // checked lookups of the file layer would refuse (it exceeds the shrunk
    // chunk); the run-length bank records its own size.
    le_write_u32(destination, out.position);
    mmgr_resize_memory(nullptr, dos_memory_pointer_segment(destination), static_cast<uint16_t>(paragraphs_for(out.position)));
    return 1;
}

// --- loaders -------------------------------------------------------------------------

namespace {

uint8_t* load_failed(const char* path, int fatal)
{
    if (fatal != 0) file_fatal_read(path);
    return nullptr;
}

uint8_t* refuse(uint8_t* bank, const char* path, int fatal)
{
    if (bank != nullptr) mmgr_release(bank);
    return load_failed(path, fatal);
}

bool checked(const uint8_t* bank, shape2d_kind kind)
{
    return shape2d_bank_check(bank, mmgr_get_chunk_size_bytes(bank), kind) == nullptr;
}

} // namespace

uint8_t* file_load_shape2d(const char* name, int fatal)
{
    char path[DOS_PATH_MAX + 1];
    // Mend: the DOS program copied the name and appended the extension in a
    // fixed buffer; a name that does not fit is a failed load.
    if (file_build_path(nullptr, name, nullptr, path, static_cast<int>(sizeof path)) == 0) return load_failed(name, fatal);
    if (std::strchr(name, '.') != nullptr) {
        uint8_t* cached = mmgr_get_chunk_by_name(path);
        if (cached != nullptr) return cached;
    } else {
        for (int k = 0; k < SHAPE2D_KIND_COUNT; ++k) {
            if (file_build_path(nullptr, name, shapeexts[k], path, static_cast<int>(sizeof path)) == 0) return load_failed(name, fatal);
            uint8_t* cached = mmgr_get_chunk_by_name(path);
            if (cached != nullptr) return cached;
            if (file_find(path) != nullptr) break;
        }
    }
    const shape2d_kind kind = shape2d_kind_of(path);
    const bool packed = kind == SHAPE2D_PVS || kind == SHAPE2D_XVS || kind == SHAPE2D_PES;
    uint8_t* bank = packed ? file_decomp(path, fatal) : file_load_binary(path, fatal);
    if (bank == nullptr) return nullptr;
    return shape2d_bank_convert(bank, kind, path, fatal);
}

uint8_t* shape2d_bank_convert(uint8_t* bank, shape2d_kind kind, const char* path, int fatal)
{
    if (!checked(bank, kind)) return refuse(bank, path, fatal);
    switch (kind) {
    case SHAPE2D_PVS: {
        if (file_get_res_shape_count(bank) == 0) return bank;
        uint8_t* scratch = mmgr_alloc_pages(UNFLIP_CHUNK_NAME, static_cast<uint16_t>(file_get_unflip_size(bank)));
        file_unflip_shape2d(bank, scratch);
        mmgr_release(scratch);
        return bank;
    }
    case SHAPE2D_PES: {
        uint8_t* scratch = mmgr_alloc_pages(UNFLIP_CHUNK_NAME, SHAPE2D_PES_SCRATCH_PARAGRAPHS);
        file_unflip_shape2d_pes(bank, scratch);
        mmgr_release(scratch);
        uint8_t* expanded = file_load_shape2d_esh(bank, path);
        return expanded != nullptr ? expanded : refuse(bank, path, fatal);
    }
    case SHAPE2D_ESH: {
        uint8_t* expanded = file_load_shape2d_esh(bank, path);
        return expanded != nullptr ? expanded : refuse(bank, path, fatal);
    }
    default: return bank;
    }
}

uint8_t* file_load_shape2d_fatal(const char* name) { return file_load_shape2d(name, 1); }
uint8_t* file_load_shape2d_nofatal(const char* name) { return file_load_shape2d(name, 0); }
uint8_t* file_load_shape2d_nofatal2(const char* name) { return file_load_shape2d(name, 0); }

uint8_t* file_load_shape2d_res(const char* path, int fatal)
{
    const char* name = mmgr_path_to_name(path);
    uint8_t* cached = mmgr_get_chunk_by_name(name);
    if (cached != nullptr) return cached;
    uint8_t* plain = file_load_shape2d(name, fatal);
    if (plain == nullptr) return nullptr;
    return shape2d_bank_encode(plain, path, fatal);
}

uint8_t* shape2d_bank_encode(uint8_t* plain, const char* path, int fatal)
{
    const uint16_t size = mmgr_get_chunk_size(plain);
    const uint16_t free = mmgr_get_ofs_diff();
    // Mend: the output is counted before any chunk is reserved for it, so an
    // output larger than the plain bank gets room instead of running past it.
    const uint32_t counted = shape2d_rle_bank_bytes(plain);
    const uint32_t needed = paragraphs_for(counted) + 1;

    bool new_chunk = static_cast<uint32_t>(free) >= static_cast<uint32_t>(size) + 2;
    uint16_t gap = 0;
    if (!new_chunk) {
        const uint16_t half = static_cast<uint16_t>(size >> 1);
        const uint16_t quarter = static_cast<uint16_t>(size >> 2);
        const uint16_t spare = static_cast<uint16_t>(free - (free >> 3));
        gap = static_cast<uint16_t>(half + quarter);
        if (spare < gap) {
            gap = spare;
            if (gap < half) new_chunk = true;
        }
        if (needed > static_cast<uint32_t>(size) + gap) new_chunk = true;
    }
    if (new_chunk) {
        const uint32_t paragraphs = needed > size ? needed : size;
        if (paragraphs > 0xFFFF) return refuse(plain, path, fatal);
        uint8_t* encoded = mmgr_alloc_pages(path, static_cast<uint16_t>(paragraphs));
        const int ok = parse_shape2d(plain, encoded);
        mmgr_release(plain);
        if (ok == 0) return refuse(encoded, path, fatal);
        return mmgr_compact_live_chunk(encoded);
    }
    const uint16_t segment = dos_memory_pointer_segment(plain);
    mmgr_resize_memory(nullptr, segment, static_cast<uint16_t>(size + gap));
    copy_paras_reverse(segment, static_cast<uint16_t>(segment + gap), size);
    if (parse_shape2d(plain + static_cast<uint32_t>(gap) * MMGR_PARAGRAPH_BYTES, plain) == 0) return refuse(plain, path, fatal);
    mmgr_rename_chunk(plain, path);
    return plain;
}

uint8_t* file_load_shape2d_res_fatal(const char* path) { return file_load_shape2d_res(path, 1); }
uint8_t* file_load_shape2d_res_nofatal(const char* path) { return file_load_shape2d_res(path, 0); }

void shape2d_install_resource_loaders()
{
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SHAPE2D] = file_load_shape2d_nofatal;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SHAPE2D_RES] = file_load_shape2d_res_nofatal;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SHAPE2D_ALT] = file_load_shape2d_nofatal2;
}

// --- accessors -------------------------------------------------------------------------

uint8_t* file_get_shape2d(uint8_t* bank, uint16_t index)
{
    bank_view v;
    if (!open_chunk_bank(bank, v) || index >= v.count) return nullptr;
    return bank + v.data_start + entry_offset(v, index);
}

uint32_t file_get_shape2d_identifier(const uint8_t* bank, uint16_t index, uint32_t* out)
{
    bank_view v;
    uint32_t id = 0;
    if (open_chunk_bank(bank, v) && index < v.count) id = le_read_u32(bank + RESOURCE_HEADER_BYTES + as_u16(4 * index));
    if (out != nullptr) *out = id;
    return id;
}

uint16_t file_get_res_shape_count(const uint8_t* bank)
{
    bank_view v;
    return open_chunk_bank(bank, v) ? v.count : 0;
}

uint32_t file_get_unflip_size(const uint8_t* bank)
{
    bank_view v;
    if (!open_chunk_bank(bank, v)) return 0;
    uint32_t largest = 0;
    for (uint16_t i = 0; i < v.count; ++i) {
        entry_header h;
        if (!read_header(v, i, h)) continue;
        const uint32_t p = static_cast<uint32_t>((static_cast<uint64_t>(product(h)) + UNFLIP_EXTRA_BYTES) >> 4);
        if (p > largest) largest = p;
    }
    return largest;
}

uint32_t shape2d_pointer_to_linear(legacy_far_address pointer)
{
    return static_cast<uint32_t>(pointer.seg) * 16u + pointer.off;
}

legacy_far_address shape2d_pointer_from_linear(uint32_t linear)
{
    return {static_cast<uint16_t>((linear >> 4) & 0xFFFFu), static_cast<uint16_t>(linear & 15u)};
}

uint16_t shape2d_count_repeated_bytes(legacy_far_address pointer)
{
    const uint8_t* page = render_page(pointer.seg);
    const uint8_t first = page[pointer.off];
    uint32_t n = 1;
    // Mend: the DOS program counted without a limit; the count stops at the
    // largest 16-bit value (a whole page of equal bytes).
    while (n < 0xFFFF && page[as_u16(static_cast<int32_t>(pointer.off + n))] == first) ++n;
    return static_cast<uint16_t>(n);
}

void shape2d_bank_reset() { identity_palmap(); }
