// SPDX-License-Identifier: GPL-2.0-or-later
// 2D shape banks: finding and loading the five file kinds (.PVS, .XVS, .VSH,
// .PES, .ESH), the checks every bank passes where it is loaded, the column-major
// transpositions, the planar expansion with its colour map, and the re-encoding
// of a plain bank into the run-length form, in a new chunk or in place.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

// A bank has the layout of a resource file: u32 total size, u16 count N, N
// four-character ids, N u32 offsets relative to the data area, the entries.
// Every entry starts with a 16-byte shape2d_header; these are its format bytes.
constexpr uint16_t SHAPE2D_FORMAT_0 = 12; // low nibble: colour bits of plane 0
constexpr uint16_t SHAPE2D_FORMAT_1 = 13; // low: plane 1; high: base colour (planar)
constexpr uint16_t SHAPE2D_FORMAT_2 = 14; // low: plane 2; high: layout (.PVS) or plane flags (.PES)
constexpr uint16_t SHAPE2D_FORMAT_3 = 15; // low: plane 3; converted only when 15 or less
constexpr uint8_t SHAPE2D_CONVERTED_LIMIT = 15;

// Layouts of a .PVS entry (high nibble of format byte 2).
constexpr uint8_t SHAPE2D_LAYOUT_COLUMNS = 1;
constexpr uint8_t SHAPE2D_LAYOUT_INTERLACED_COLUMNS = 2;
constexpr uint8_t SHAPE2D_LAYOUT_INTERLACED_BLOCKS = 3;

constexpr int SHAPE2D_PLANES = 4;
constexpr int SHAPE2D_MAP_COLOURS = 16;
// Paragraphs of the .PES scratch, and the largest plane it holds.
constexpr uint16_t SHAPE2D_PES_SCRATCH_PARAGRAPHS = 1000;
constexpr uint32_t SHAPE2D_PES_PLANE_LIMIT = 16000;
// The largest planar entry the expansion handles (bytes per plane).
constexpr uint32_t SHAPE2D_PLANAR_LIMIT = 8000;
// A shape's header and pixels share one 64 KiB page.
constexpr uint32_t SHAPE2D_PAGE_PIXEL_LIMIT = 65520;

constexpr int SHAPE2D_KIND_COUNT = 5;
enum shape2d_kind : int { SHAPE2D_PVS, SHAPE2D_XVS, SHAPE2D_VSH, SHAPE2D_PES, SHAPE2D_ESH, SHAPE2D_OTHER };

// The extensions tried in order for a name without one.
extern const char* const shapeexts[SHAPE2D_KIND_COUNT];
// Colour map of planar banks: identity 0..15 at start, replaced by an "!MGA"
// entry for that bank and all later planar banks.
extern uint8_t palmap[SHAPE2D_MAP_COLOURS];

// --- loading ---------------------------------------------------------------

// Finds, loads and converts a plain bank. fatal 0: none on failure; nonzero:
// a failure ends the program with the file-read error.
uint8_t* file_load_shape2d(const char* name, int fatal);
uint8_t* file_load_shape2d_fatal(const char* name);
uint8_t* file_load_shape2d_nofatal(const char* name);
uint8_t* file_load_shape2d_nofatal2(const char* name);
// The run-length bank of the plain bank named by the file-name part of path.
uint8_t* file_load_shape2d_res(const char* path, int fatal);
uint8_t* file_load_shape2d_res_fatal(const char* path);
uint8_t* file_load_shape2d_res_nofatal(const char* path);
// The steps after reading: a loaded bank of the kind is checked and converted
// (a bank that fails the checks is released: null, or the file-read error
// for path when fatal); the run-length bank is made from a plain one, in a
// new chunk named path or in place (the plain bank is used up either way).
uint8_t* shape2d_bank_convert(uint8_t* bank, shape2d_kind kind, const char* path, int fatal);
uint8_t* shape2d_bank_encode(uint8_t* plain, const char* path, int fatal);
// Installs the loaders of resource types 2, 3 and 8 into the runtime's hooks.
void shape2d_install_resource_loaders();

// The kind of a path by its extension (compared without regard to case).
shape2d_kind shape2d_kind_of(const char* path);
// Null when the bank (capacity bytes from its start) is one the loader of its
// kind can convert and the blitters can draw, else what is wrong with it.
// Mend: the DOS program sized scratch areas, planes and outputs from unchecked
// header fields and wrote past them; a bank that fails here is a load failure.
const char* shape2d_bank_check(const uint8_t* bank, uint32_t capacity, shape2d_kind kind);

// --- conversions -------------------------------------------------------------

// Transpositions in place through the scratch chunk (entries the checks would
// refuse, or that do not fit the scratch, are left as they are).
void file_unflip_shape2d(uint8_t* bank, uint8_t* scratch);
void file_unflip_shape2d_pes(uint8_t* bank, uint8_t* scratch);
// Expands a planar bank into a new chunk named name and frees the planar one.
// Null when the bank fails the checks.
uint8_t* file_load_shape2d_esh(uint8_t* bank, const char* name);
// The expansion itself into a destination of expandedsize paragraphs.
void file_load_shape2d_expand(const uint8_t* source, uint8_t* destination);
// Writes the run-length form of the source bank at the destination (a live
// chunk, or inside one) and resizes that chunk to it. 1 done; 0 when the output
// does not fit the chunk (nothing past it is written).
int parse_shape2d(const uint8_t* source, uint8_t* destination);
// Bytes that parse_shape2d would write for the bank as memory holds it now.
uint32_t shape2d_rle_bank_bytes(const uint8_t* source);

// --- accessors -----------------------------------------------------------------

// Entry i; null when i is not below the count.
uint8_t* file_get_shape2d(uint8_t* bank, uint16_t index);
// The entry's 4 id bytes as a little-endian u32 (also stored in out).
uint32_t file_get_shape2d_identifier(const uint8_t* bank, uint16_t index, uint32_t* out);
uint16_t file_get_res_shape_count(const uint8_t* bank);
// Paragraphs of the .PVS scratch: the largest (w x h + 32) >> 4 over the entries.
uint32_t file_get_unflip_size(const uint8_t* bank);
// Paragraphs of the expanded planar bank.
uint32_t file_load_shape2d_expandedsize(const uint8_t* bank);
void file_load_shape2d_palmap_init(const uint8_t* map16);
// Every pixel of every entry replaced by map[pixel] (16 entries).
void file_load_shape2d_palmap_apply(uint8_t* bank, const uint8_t* map);
uint32_t shape2d_pointer_to_linear(legacy_far_address pointer);
legacy_far_address shape2d_pointer_from_linear(uint32_t linear);
// Consecutive bytes from the pointer equal to the first (at most 65535).
uint16_t shape2d_count_repeated_bytes(legacy_far_address pointer);

void shape2d_bank_reset();
