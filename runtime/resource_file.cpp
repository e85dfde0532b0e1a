// SPDX-License-Identifier: GPL-2.0-or-later
// Resource files: lookup of entries by id, the missing-entry messages, text
// lookup by language, entry lengths, the validated text comparison of the
// data-version check and the accessors that build resource files in memory.
#include "runtime/resource_file.h"

#include <cstring>

#include "platform/dos_memory.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"

char textresprefix = 'e';

namespace {

// Where a file's table and data lie, after checking them against its image.
struct resource_layout {
    uint32_t image_bytes; // the total size, which fits the image
    uint16_t count;
    uint32_t data_start;  // as the DOS program computed it (16 bits)
    uint32_t data_bytes;  // total size - (8 * count + 6)
};

// Checks the header, count and offsets against the bytes the image can hold.
// Mend: the DOS program trusted the u32 offsets and the count of a file; a
// file that fails here finds nothing (or takes the file-error path) instead
// of a lookup that reads or points outside its image.
bool check_layout(const uint8_t* file, uint32_t capacity, resource_layout& layout)
{
    if (file == nullptr || capacity < RESOURCE_HEADER_BYTES) return false;
    const uint32_t total = le_read_u32(file);
    const uint16_t count = le_read_u16(file + 4);
    const uint32_t table_end = RESOURCE_HEADER_BYTES + RESOURCE_TABLE_BYTES_PER_ENTRY * static_cast<uint32_t>(count);
    if (total < RESOURCE_HEADER_BYTES || total > capacity || table_end > total) return false;
    layout.image_bytes = total;
    layout.count = count;
    layout.data_start = resource_file_data_start(count);
    layout.data_bytes = total - table_end;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t offset = le_read_u32(file + RESOURCE_HEADER_BYTES + as_u16(4 * count) + as_u16(4 * i));
        if (offset > layout.data_bytes) return false;
    }
    return true;
}

// The bytes a file can use: inside the memory image, the rest of the live
// chunk it lies in (none outside a chunk); elsewhere (a file built in a host
// buffer) what its own total size says.
uint32_t image_capacity(const uint8_t* file)
{
    if (file == nullptr) return 0;
    if (file >= memory && file < memory + DOS_MEMORY_SIZE) return mmgr_live_bytes_from(file);
    return le_read_u32(file);
}

uint32_t entry_offset(const uint8_t* file, uint16_t count, uint16_t index)
{
    return le_read_u32(file + RESOURCE_HEADER_BYTES + as_u16(4 * count) + as_u16(4 * index));
}

// The id as the caller gave it, for the "%-4.4s" field: at most 4 characters.
struct printable_id {
    char text[RESOURCE_ID_LENGTH + 1];
};

printable_id printable(const char* id)
{
    printable_id out{};
    for (int i = 0; i < RESOURCE_ID_LENGTH && id[i] != '\0'; ++i) out.text[i] = id[i];
    return out;
}

const char* chunk_name_for_message(const uint8_t* file)
{
    static char name[MMGR_NAME_LENGTH + 1];
    std::memset(name, 0, sizeof name);
    for (int slot = mmgr_last_live_chunk; slot >= 1; --slot) {
        const mmgr_chunk& chunk = resources[slot];
        if (chunk.state == MMGR_STATE_LIVE && file == memory + static_cast<uint32_t>(chunk.segment) * MMGR_PARAGRAPH_BYTES) {
            std::memcpy(name, chunk.name, MMGR_NAME_LENGTH);
            return name;
        }
    }
    return "resource";
}

} // namespace

int resource_file_is_valid(const uint8_t* file, uint32_t capacity)
{
    resource_layout layout;
    return check_layout(file, capacity, layout) ? 1 : 0;
}

uint8_t* locate_resource(uint8_t* file, const char* id, int mode)
{
    char padded[RESOURCE_ID_LENGTH];
    bool ended = false;
    for (int i = 0; i < RESOURCE_ID_LENGTH; ++i) {
        if (!ended && id[i] == '\0') ended = true;
        padded[i] = ended ? ' ' : id[i];
    }
    resource_layout layout;
    if (!check_layout(file, image_capacity(file), layout)) {
        // Mend: a corrupt header takes the file-error path instead of a lookup
        // that would read or point outside the image.
        if (mode == RESOURCE_MODE_NOFATAL) return nullptr;
        fatal_error(runtime_hooks.file_read_error_format, chunk_name_for_message(file));
    }
    for (uint16_t i = 0; i < layout.count; ++i) {
        const uint8_t* stored = file + RESOURCE_HEADER_BYTES + as_u16(4 * i);
        bool match = true;
        for (int c = 0; c < RESOURCE_ID_LENGTH; ++c) {
            if (static_cast<char>(stored[c]) == padded[c]) continue;
            match = stored[c] == '\0' && padded[c] == ' ';
            break;
        }
        if (match) return file + layout.data_start + entry_offset(file, layout.count, i);
    }
    if (mode == RESOURCE_MODE_NOFATAL) return nullptr;
    const printable_id shown = printable(id);
    if (mode == RESOURCE_MODE_SHAPE) fatal_error("locateshape - %-4.4s SHAPE NOT FOUND\r\n", shown.text);
    fatal_error("locatesound - %-4.4s SOUND NOT FOUND\r\n", shown.text);
}

uint8_t* locate_shape_nofatal(uint8_t* file, const char* id) { return locate_resource(file, id, RESOURCE_MODE_NOFATAL); }
uint8_t* locate_shape_fatal(uint8_t* file, const char* id) { return locate_resource(file, id, RESOURCE_MODE_SHAPE); }
uint8_t* locate_shape_alt(uint8_t* file, const char* id) { return locate_resource(file, id, RESOURCE_MODE_SHAPE); }
uint8_t* locate_sound_fatal(uint8_t* file, const char* id) { return locate_resource(file, id, RESOURCE_MODE_SOUND); }

namespace {

void locate_many(uint8_t* file, const char* ids, uint8_t** out, int mode)
{
    for (int k = 0; ids[RESOURCE_ID_LENGTH * k] != '\0'; ++k) {
        char id[RESOURCE_ID_LENGTH + 1] = {};
        for (int c = 0; c < RESOURCE_ID_LENGTH && ids[RESOURCE_ID_LENGTH * k + c] != '\0'; ++c) {
            id[c] = ids[RESOURCE_ID_LENGTH * k + c];
        }
        out[k] = locate_resource(file, id, mode);
        if (std::strlen(id) < RESOURCE_ID_LENGTH) break; // the list ends inside this id
    }
}

} // namespace

void locate_many_resources(uint8_t* file, const char* ids, uint8_t** out) { locate_many(file, ids, out, RESOURCE_MODE_SHAPE); }
void locate_many_shapes_nofatal(uint8_t* file, const char* ids, uint8_t** out)
{
    locate_many(file, ids, out, RESOURCE_MODE_NOFATAL);
}
void locate_many_sounds_fatal(uint8_t* file, const char* ids, uint8_t** out) { locate_many(file, ids, out, RESOURCE_MODE_SOUND); }

char* locate_text_res(uint8_t* file, const char* id3)
{
    char id[RESOURCE_ID_LENGTH + 1] = {textresprefix, 0, 0, 0, 0};
    for (int c = 0; c < 3 && id3[c] != '\0'; ++c) id[c + 1] = id3[c];
    return reinterpret_cast<char*>(locate_resource(file, id, RESOURCE_MODE_SHAPE));
}

uint32_t resource_entry_length(const uint8_t* file, const uint8_t* entry)
{
    resource_layout layout;
    if (entry == nullptr || !check_layout(file, image_capacity(file), layout)) return 0;
    bool found = false;
    uint32_t own = 0;
    for (uint16_t i = 0; i < layout.count && !found; ++i) {
        own = entry_offset(file, layout.count, i);
        found = file + layout.data_start + own == entry;
    }
    if (!found) return 0;
    uint32_t end = layout.image_bytes - layout.data_start;
    for (uint16_t i = 0; i < layout.count; ++i) {
        const uint32_t offset = entry_offset(file, layout.count, i);
        if (offset > own && offset < end) end = offset;
    }
    return end - own;
}

int resource_text_copy(uint8_t* file, const char* id3, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) return 0;
    out[0] = '\0';
    if (file == nullptr || id3 == nullptr) return 0;
    char id[RESOURCE_ID_LENGTH + 1] = {textresprefix, 0, 0, 0, 0};
    for (int c = 0; c < 3 && id3[c] != '\0'; ++c) id[c + 1] = id3[c];
    const uint8_t* text = locate_resource(file, id, RESOURCE_MODE_NOFATAL);
    if (text == nullptr) return 0;
    const uint32_t length = resource_entry_length(file, text);
    size_t n = 0;
    while (n + 1 < capacity && n < length && text[n] != 0) {
        out[n] = static_cast<char>(text[n]);
        ++n;
    }
    out[n] = '\0';
    return 1;
}

int resource_text_equals(const uint8_t* data, int32_t length, const char* id, const char* text)
{
    if (data == nullptr || id == nullptr || text == nullptr || length <= 5) return 0;
    for (int c = 0; c < RESOURCE_ID_LENGTH; ++c) {
        if (id[c] == '\0') return 0;
    }
    if (id[RESOURCE_ID_LENGTH] != '\0') return 0;
    const uint32_t total = le_read_u32(data);
    const uint32_t count = le_read_u16(data + 4);
    if (total <= 5 || total > static_cast<uint32_t>(length)) return 0;
    if ((total - RESOURCE_HEADER_BYTES) / RESOURCE_TABLE_BYTES_PER_ENTRY < count || count == 0) return 0;
    const uint32_t table_end = RESOURCE_TABLE_BYTES_PER_ENTRY * count + RESOURCE_HEADER_BYTES;
    const uint32_t data_bytes = total - table_end;
    int found = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = le_read_u32(data + RESOURCE_HEADER_BYTES + 4 * count + 4 * i);
        if (offset > data_bytes) return 0;
        if (std::memcmp(data + RESOURCE_HEADER_BYTES + 4 * i, id, RESOURCE_ID_LENGTH) == 0) {
            if (found >= 0) return 0;
            found = static_cast<int>(i);
        }
    }
    if (found < 0) return 0;
    const uint32_t own = le_read_u32(data + RESOURCE_HEADER_BYTES + 4 * count + 4 * static_cast<uint32_t>(found));
    uint32_t end = data_bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = le_read_u32(data + RESOURCE_HEADER_BYTES + 4 * count + 4 * i);
        if (offset > own && offset < end) end = offset;
    }
    const uint8_t* entry = data + table_end + own;
    const uint32_t extent = end - own;
    const size_t text_bytes = std::strlen(text) + 1;
    if (text_bytes > extent) return 0;
    return std::memcmp(entry, text, text_bytes) == 0 ? 1 : 0;
}

uint16_t resource_read_u16le(const uint8_t* pointer) { return le_read_u16(pointer); }
uint32_t resource_read_u32le(const uint8_t* pointer) { return le_read_u32(pointer); }
uint16_t resource_file_count(const uint8_t* file) { return le_read_u16(file + 4); }
uint8_t* resource_file_identifier(uint8_t* file, uint16_t index) { return file + RESOURCE_HEADER_BYTES + as_u16(4 * index); }

uint8_t* resource_file_data(uint8_t* file, uint16_t index)
{
    const uint16_t count = resource_file_count(file);
    return file + resource_file_data_start(count) + entry_offset(file, count, index);
}

// DOS quirk: 8 * count + 6 is one 16-bit word, so from 8192 entries on the
// data start wraps back into the id table (count 0x2000 gives 6). Kept on
// purpose: lookups in such a file find what the DOS program found.
uint16_t resource_file_data_start(uint16_t count) { return as_u16(8 * static_cast<int32_t>(count) + 6); }
void resource_file_set_size(uint8_t* file, uint32_t size) { le_write_u32(file, size); }

void resource_file_set_offset(uint8_t* file, uint16_t count, uint16_t index, uint32_t offset)
{
    le_write_u32(file + RESOURCE_HEADER_BYTES + as_u16(4 * count) + as_u16(4 * index), offset);
}
