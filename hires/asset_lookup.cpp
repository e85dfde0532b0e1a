// SPDX-License-Identifier: GPL-2.0-or-later
// Asset places, bounded path building and bounded whole-file reads.
#include "hires/asset_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/dos_runtime.h"

namespace {
// The order of this table fixes what each place index 0..ASSET_PLACES-1 means; asset_lookup_path
// maps its place argument through it before asking for that place's folder.
constexpr asset_place ART_PLACES[ASSET_PLACES] = {ASSET_PLACE_WORKING_DIR, ASSET_PLACE_PROGRAM_DIR,
                                                  ASSET_PLACE_SOURCE_ASSETS};
} // namespace

bool asset_lookup_path(int place, const char* folder, const char* name, char* out)
{
    if (place < 0 || place >= ASSET_PLACES) return false;
    const char* base = asset_place_folder(ART_PLACES[place]);
    if (base == nullptr) return false;
    // snprintf returns the length the whole path would have had, so a result of ASSET_PATH_CHARS
    // or more means it was cut short and the path is refused. For example, a 1000-character base,
    // a 20-character folder and a 10-character name give 1030 and false.
    const int n = std::snprintf(out, ASSET_PATH_CHARS, "%s%s%s", base, folder, name);
    return n >= 0 && static_cast<size_t>(n) < ASSET_PATH_CHARS;
}

asset_read_result asset_read_file(const char* path, uint32_t max_bytes, uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
    std::error_code error;
    // The error_code overloads report failures instead of throwing; a directory, a missing file or
    // a failed status query all count as missing.
    if (!std::filesystem::is_regular_file(path, error) || error) return ASSET_READ_MISSING;
    const uintmax_t length = std::filesystem::file_size(path, error);
    if (error) return ASSET_READ_FAILED;
    if (length == 0) return ASSET_READ_EMPTY;
    // The size is checked before anything is allocated, so an oversized file costs no memory.
    if (length > max_bytes) return ASSET_READ_TOO_LARGE;
    std::FILE* file = std::fopen(path, "rb");
    // A file that passed the size checks but cannot be opened is still reported as missing.
    if (file == nullptr) return ASSET_READ_MISSING;
    const size_t count = static_cast<size_t>(length);
    uint8_t* block = static_cast<uint8_t*>(std::malloc(count));
    // A failed allocation and a short read both end as ASSET_READ_FAILED; the file is closed on
    // both paths, and *data stays null.
    const bool read = block != nullptr && std::fread(block, 1, count, file) == count;
    std::fclose(file);
    if (!read) {
        std::free(block);
        return ASSET_READ_FAILED;
    }
    *data = block;
    *size = static_cast<uint32_t>(count);
    return ASSET_READ_OK;
}

const char* asset_read_text(asset_read_result result)
{
    switch (result) {
    case ASSET_READ_OK: return "read";
    case ASSET_READ_MISSING: return "missing";
    case ASSET_READ_EMPTY: return "empty file";
    case ASSET_READ_TOO_LARGE: return "file too large";
    case ASSET_READ_FAILED: break;
    }
    // ASSET_READ_FAILED, and any value outside the enum, gets this generic text.
    return "cannot read the file";
}

void asset_log_refused(const char* path, const char* reason) { dos_log_refused_file(path, reason); }
