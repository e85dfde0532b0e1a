// SPDX-License-Identifier: GPL-2.0-or-later
// The legacy DOS context values from the environment and loaded sizes.
#include "shell/legacy_dos_context.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "render/mouse_cursor.h"
#include "render/race_assets.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"

namespace {

// A null string counts 0; a string longer than the limit counts as the limit.
uint32_t counted_length(const char* s)
{
    if (s == nullptr) return 0;
    const size_t n = strnlen(s, LEGACY_STRING_COUNT_LIMIT);
    return static_cast<uint32_t>(n);
}

// Sizes come from the memory manager in paragraphs; a missing sprite or chunk counts 0.
uint16_t window_paragraphs(const sprite* s)
{
    return s != nullptr ? mmgr_get_chunk_size(sprite_window_image(s)) : static_cast<uint16_t>(0);
}

uint16_t chunk_paragraphs(const uint8_t* p) { return p != nullptr ? mmgr_get_chunk_size(p) : static_cast<uint16_t>(0); }

} // namespace

int quorvane_legacy_psp_segment(uint16_t* out)
{
    // Base 0 takes decimal, 0x hex or leading-0 octal; trailing characters, overflow, 0 and values
    // above 65535 fail, and *out is then left untouched.
    const char* text = std::getenv("MOLTAVEX_ORACLE_PSP_SEGMENT");
    if (text == nullptr || text[0] == '\0') return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 65535) return 0;
    *out = static_cast<uint16_t>(value);
    return 1;
}

int16_t quorvane_legacy_argv_si(int16_t argc, char** argv)
{
    const char* path = std::getenv("MOLTAVEX_ORACLE_PROGRAM_PATH");
    if (path == nullptr || path[0] == '\0') path = LEGACY_DEFAULT_PROGRAM_PATH;
    uint32_t length = counted_length(path);
    for (int16_t i = 1; i < argc; ++i) length += counted_length(argv[i]);
    // With argc 1 and the default 15-character path, (3 + 15 + 3) & ~1 = 20, so the result is
    // LEGACY_SI_BASE - 20 = -13238.
    const uint32_t span = (3u * static_cast<uint32_t>(static_cast<uint16_t>(argc)) + length + 3u) & ~1u;
    return as_i16(-static_cast<int64_t>(span) + LEGACY_SI_BASE);
}

uint16_t quorvane_legacy_polygon_frame_pointer(int16_t si, int picture_mode)
{
    // Outside picture mode the frame lies 2 bytes deeper.
    return as_u16(si - LEGACY_POLYGON_FRAME_DEPTH - (picture_mode != 0 ? 0 : 2));
}

uint16_t quorvane_legacy_polygon_code_segment()
{
    uint16_t psp = 0;
    // With no valid PSP in the environment this is 654 + 5350 = 6004.
    if (quorvane_legacy_psp_segment(&psp) == 0) return as_u16(LEGACY_DEFAULT_PSP_SEGMENT + LEGACY_CODE_SEGMENT_OFFSET);
    if (psp == LEGACY_PSP_WRAPPING) return 0;
    return as_u16(psp + LEGACY_CODE_SEGMENT_OFFSET);
}

uint16_t quorvane_legacy_polyinfo_segment()
{
    uint16_t psp = LEGACY_DEFAULT_PSP_SEGMENT;
    // The result is ignored: on failure psp keeps the default.
    quorvane_legacy_psp_segment(&psp);
    if (psp == LEGACY_PSP_WRAPPING) return 0;
    uint32_t total = psp + file_paras_fatal("pc15.drv");
    total += window_paragraphs(mouse_small_sprite);
    total += window_paragraphs(mouse_medium_sprite);
    total += window_paragraphs(mouse_background_sprite);
    total += chunk_paragraphs(mainresptr);
    total += chunk_paragraphs(fontdefptr);
    total += chunk_paragraphs(fontnptr);
    // The sum is cut to 16 bits.
    return as_u16(static_cast<int32_t>(total + LEGACY_POLYINFO_SEGMENT_OFFSET));
}

uint16_t quorvane_legacy_load_segment()
{
    uint16_t psp = 0;
    // With no valid PSP in the environment this is 654 + 16 = 670.
    if (quorvane_legacy_psp_segment(&psp) == 0) return as_u16(LEGACY_DEFAULT_PSP_SEGMENT + LEGACY_LOAD_SEGMENT_OFFSET);
    return as_u16(psp + LEGACY_LOAD_SEGMENT_OFFSET);
}
