// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file loading and saving over the DOS-style file layer: paths, listings,
// sizes, reads into buffers and chunks, safe saves, resources by type code with
// the disk-error retry and the data-version check.
#include "runtime/file_load.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"
#include "runtime/packed_file.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "runtime/shape3d_bank.h"

file_find_buffer g_find;
char g_path_buf[FILE_PATH_BUF_CHARS];
uint8_t g_is_busy;
uint8_t* voicefileptr;
uint8_t* songfileptr;
uint8_t is_audioloaded;

// The write call of saves; tests replace it to make a write fail part way.
uint16_t (*file_save_write_piece)(dos_file_handle handle, const void* data, uint16_t length) = dos_file_write;

namespace {

constexpr const char* GAME_VERSION_ID = "gver";
constexpr const char* GAME_VERSION_TEXT = "Version 1.1 (Feb 12 1991)";
constexpr const char* CANNOT_LOAD_FORMAT = "Cannot load game resource: %s\n";
constexpr int SAVE_TEMP_CANDIDATES = 10;

bool is_separator(char c) { return c == '/' || c == ':' || c == '\\'; }

// Appends text to out (size out_size); false when it does not fit.
bool append(char* out, int out_size, int& used, const char* text)
{
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(out_size - used)) return false;
    std::memcpy(out + used, text, length + 1);
    used += static_cast<int>(length);
    return true;
}


bool file_exists(const char* path)
{
    const dos_file_handle handle = dos_file_open(path, 0);
    if (handle == 0) {
        dos_file_error();
        return false;
    }
    dos_file_close(handle);
    dos_file_error();
    return true;
}

// Opens a file for reading and takes its size from a seek to the end (-1 when
// that fails); the handle is left at the end. 0 when it cannot be opened.
dos_file_handle open_measured(const char* path, int32_t& size)
{
    size = -1;
    const dos_file_handle handle = dos_file_open(path, 0);
    if (handle == 0) {
        dos_file_error();
        return 0;
    }
    if (dos_file_seek(handle, 0, 2) == 0) size = dos_file_tell(handle);
    return handle;
}

} // namespace

void file_fatal_read(const char* path) { fatal_error(runtime_hooks.file_read_error_format, path); }

int file_save_safely(const char* path, const uint8_t* data, int32_t length)
{
    if (path == nullptr || length < 0 || (data == nullptr && length > 0)) return 0;
    char temp[DOS_PATH_MAX + 1];
    bool named = false;
    for (int n = 0; n < SAVE_TEMP_CANDIDATES && !named; ++n) {
        const int written = std::snprintf(temp, sizeof temp, "%s.$$%d", path, n);
        if (written < 0 || written >= static_cast<int>(sizeof temp)) return 0;
        named = !file_exists(temp) || n == SAVE_TEMP_CANDIDATES - 1;
    }
    const dos_file_handle handle = dos_file_open(temp, 1);
    if (handle == 0) {
        dos_file_error();
        return 0;
    }
    bool ok = true;
    uint32_t done = 0;
    while (ok && done < static_cast<uint32_t>(length)) {
        const uint32_t rest = static_cast<uint32_t>(length) - done;
        const uint16_t piece = static_cast<uint16_t>(rest < FILE_PIECE_BYTES ? rest : FILE_PIECE_BYTES);
        ok = file_save_write_piece(handle, data + done, piece) == piece;
        done += piece;
    }
    // A failed close is a failed write.
    if (dos_file_close(handle) != 0) ok = false;
    if (dos_file_error() != 0) ok = false;
    if (ok && dos_file_rename(temp, path) != 0) ok = false;
    if (!ok) dos_file_remove(temp);
    dos_file_error();
    return ok ? 1 : 0;
}

namespace {

void resource_load_failed(const char* name)
{
    char line[DOS_PATH_MAX + 64];
    const int length = std::snprintf(line, sizeof line, CANNOT_LOAD_FORMAT, name);
    if (length > 0) dos_write_stderr(line, static_cast<uint16_t>(length < static_cast<int>(sizeof line) ? length : sizeof line - 1));
    runtime_hooks.show_disk_error_dialog(name);
}

// Mend: the DOS program trusted a loaded resource file's header; here it is
// trusted only when its header, count and offsets fit its chunk, otherwise the
// load fails like a missing file (and is retried or fatal as before).
uint8_t* keep_if_valid_resfile(uint8_t* chunk)
{
    if (chunk == nullptr) return nullptr;
    if (resource_file_is_valid(chunk, mmgr_get_chunk_size_bytes(chunk)) != 0) return chunk;
    mmgr_release(chunk);
    return nullptr;
}

bool build_with_extension(const char* name, const char* extension, char* out)
{
    return file_build_path(nullptr, name, extension, out, DOS_PATH_MAX + 1) != 0;
}

uint8_t* load_resfile_once(const char* name, uint32_t tail)
{
    char res_path[DOS_PATH_MAX + 1];
    char pre_path[DOS_PATH_MAX + 1];
    if (!build_with_extension(name, ".res", res_path) || !build_with_extension(name, ".pre", pre_path)) return nullptr;
    if (tail == 0) {
        uint8_t* chunk = keep_if_valid_resfile(file_load_binary(res_path, 0));
        if (chunk != nullptr) return chunk;
        return keep_if_valid_resfile(file_decomp_internal(pre_path, 0, 0));
    }
    const int32_t size = file_size_of(res_path);
    if (size > 0) {
        const uint32_t paragraphs = file_size_paragraphs(static_cast<uint32_t>(size)) + file_size_paragraphs(tail);
        // Mend: the DOS program's 16-bit paragraph count wrapped for a big
        // file and gave a chunk smaller than the data; such a file fails.
        if (paragraphs > 0xFFFF) return nullptr;
        uint8_t* chunk = mmgr_alloc_pages(res_path, static_cast<uint16_t>(paragraphs));
        const uint32_t bytes = paragraphs * MMGR_PARAGRAPH_BYTES;
        std::memset(chunk, 0, bytes);
        if (file_read_into(res_path, chunk, bytes) < 0) {
            mmgr_release(chunk);
            return nullptr;
        }
        return keep_if_valid_resfile(chunk);
    }
    return keep_if_valid_resfile(file_decomp_internal(pre_path, 0, tail));
}

// The retry loop of the game's resource loaders; the tool ends at once.
uint8_t* load_with_retry(uint8_t* (*attempt)(const char*, uint32_t), const char* name, uint32_t tail)
{
    for (;;) {
        uint8_t* chunk = attempt(name, tail);
        if (chunk != nullptr) return chunk;
        if (runtime_hooks.resource_load_no_retry != 0) file_fatal_read(name);
        resource_load_failed(name);
    }
}

// Mend: the DOS program used shape entries as they came, so a bad offset,
// count or index read or wrote past the bank. A shape bank is now trusted only
// when every shape in it passes the check of shape3d_bank.h; one that fails
// it is a file that did not load. A "car1" without its 32 wheel vertices ends
// the program with the wheel rule's own message, unless the caller only tries
// the bank (then it is a bank that did not load).
uint8_t* keep_if_valid_3dres(uint8_t* chunk, bool short_car_fatal)
{
    if (chunk == nullptr) return nullptr;
    const shape3d_bank_report check = shape3d_bank_check(chunk, mmgr_get_chunk_size_bytes(chunk));
    if (check.status == SHAPE3D_BANK_OK) return chunk;
    mmgr_release(chunk);
    if (check.status == SHAPE3D_BANK_SHORT_CAR && short_car_fatal) fatal_error(SHAPE3D_SHORT_CAR_MESSAGE);
    return nullptr;
}

uint8_t* load_3dres_attempt(const char* name, bool short_car_fatal)
{
    char path[DOS_PATH_MAX + 1];
    if (build_with_extension(name, ".p3s", path)) {
        uint8_t* chunk = keep_if_valid_3dres(file_decomp_internal(path, 0, 0), short_car_fatal);
        if (chunk != nullptr) return chunk;
    }
    if (build_with_extension(name, ".3sh", path)) return keep_if_valid_3dres(file_load_binary(path, 0), short_car_fatal);
    return nullptr;
}

uint8_t* load_3dres_once(const char* name, uint32_t) { return load_3dres_attempt(name, true); }

} // namespace

int file_build_path(const char* directory, const char* name, const char* extension, char* out, int out_size)
{
    if (out == nullptr || out_size <= 0) return 0;
    out[0] = '\0';
    int used = 0;
    bool ok = true;
    if (directory != nullptr) {
        ok = append(out, out_size, used, directory);
        const size_t length = std::strlen(directory);
        if (ok && length != 0 && !is_separator(directory[length - 1])) ok = append(out, out_size, used, "\\");
    }
    if (ok) ok = append(out, out_size, used, name != nullptr ? name : "");
    if (ok) ok = append(out, out_size, used, extension != nullptr ? extension : "");
    if (!ok) out[0] = '\0';
    return ok ? 1 : 0;
}

file_find_buffer* file_find(const char* pattern)
{
    size_t directory_length = 0;
    for (size_t i = 0; pattern[i] != '\0'; ++i) {
        if (is_separator(pattern[i])) directory_length = i + 1;
    }
    // Mend: the directory part must leave room for a 12-character name and
    // its NUL; a longer one finds nothing instead of overflowing g_find.path.
    if (directory_length > static_cast<size_t>(FILE_FIND_PATH_CHARS - FILE_FIND_NAME_CHARS - 1)) return nullptr;
    const char* found = dos_file_find_first(pattern);
    if (found == nullptr) return nullptr;
    std::memcpy(g_find.path, pattern, directory_length);
    g_find.name = g_find.path + directory_length;
    std::snprintf(g_find.name, FILE_FIND_NAME_CHARS + 1, "%s", found);
    return &g_find;
}

file_find_buffer* file_find_next_alt()
{
    if (g_find.name == nullptr) return nullptr;
    const char* found = dos_file_find_next();
    if (found == nullptr) return nullptr;
    std::snprintf(g_find.name, FILE_FIND_NAME_CHARS + 1, "%s", found);
    return &g_find;
}

file_find_buffer* file_combine_and_find(const char* directory, const char* name, const char* extension)
{
    char pattern[FILE_COMBINE_PATH_CHARS];
    if (file_build_path(directory, name, extension, pattern, FILE_COMBINE_PATH_CHARS) == 0) return nullptr;
    return file_find(pattern);
}

uint32_t file_size_paragraphs(uint32_t bytes) { return (bytes >> 4) + ((bytes & 15u) != 0 ? 1u : 0u); }

int32_t file_size_of(const char* path)
{
    int32_t size = -1;
    const dos_file_handle handle = open_measured(path, size);
    if (handle == 0) return -1;
    dos_file_close(handle);
    if (dos_file_error() != 0) return -1;
    return size;
}

int32_t file_read_into(const char* path, uint8_t* buffer, uint32_t capacity)
{
    int32_t size = -1;
    const dos_file_handle handle = open_measured(path, size);
    if (handle == 0) return -1;
    // Mend: a file larger than its destination is an error, never an overflow.
    if (size < 0 || static_cast<uint32_t>(size) > capacity || dos_file_seek(handle, 0, 0) != 0) {
        dos_file_close(handle);
        dos_file_error();
        return -1;
    }
    uint32_t done = 0;
    while (done < static_cast<uint32_t>(size)) {
        const uint32_t rest = static_cast<uint32_t>(size) - done;
        const uint16_t piece = static_cast<uint16_t>(rest < FILE_PIECE_BYTES ? rest : FILE_PIECE_BYTES);
        const uint16_t got = dos_file_read(handle, buffer + done, piece);
        done += got;
        if (got < piece) break;
    }
    dos_file_close(handle);
    if (dos_file_error() != 0) return -1;
    return static_cast<int32_t>(done);
}

uint32_t file_paras(const char* path, int flag)
{
    const int32_t size = file_size_of(path);
    if (size < 0) {
        if (flag != 0) file_fatal_read(path);
        return 0;
    }
    return file_size_paragraphs(static_cast<uint32_t>(size));
}

uint32_t file_paras_fatal(const char* path) { return file_paras(path, 1); }
uint32_t file_paras_nofatal(const char* path) { return file_paras(path, 0); }

uint32_t file_decomp_paras(const char* path, int flag)
{
    uint8_t head[PACKED_HEAD_BYTES] = {};
    const dos_file_handle handle = dos_file_open(path, 0);
    uint16_t got = 0;
    if (handle != 0) {
        got = dos_file_read(handle, head, PACKED_HEAD_BYTES);
        dos_file_close(handle);
    }
    if (dos_file_error() != 0 || handle == 0 || got < PACKED_HEAD_BYTES) {
        if (flag != 0) fatal_error(runtime_hooks.file_size_error_format, path);
        return 0;
    }
    return file_size_paragraphs(packed_read_u24(head + 1));
}

uint32_t file_decomp_paras_fatal(const char* path) { return file_decomp_paras(path, 1); }
uint32_t file_decomp_paras_nofatal(const char* path) { return file_decomp_paras(path, 0); }

int32_t file_game_resource_size(const char* path, int packed)
{
    int32_t size = -1;
    const dos_file_handle handle = open_measured(path, size);
    if (handle == 0) return -1;
    uint8_t head[PACKED_HEAD_BYTES] = {};
    uint16_t got = 0;
    const bool size_ok = size >= GAME_RESOURCE_MIN_BYTES && size <= GAME_RESOURCE_MAX_BYTES;
    if (size_ok && packed != 0 && dos_file_seek(handle, 0, 0) == 0) got = dos_file_read(handle, head, PACKED_HEAD_BYTES);
    dos_file_close(handle);
    const bool error = dos_file_error() != 0;
    if (!size_ok) return 0;
    if (packed == 0) return error ? 0 : size;
    if (error || got < PACKED_HEAD_BYTES) return 0;
    const uint8_t kind = head[0];
    const bool kind_ok = kind == PACKED_METHOD_RUN_LENGTH || kind == PACKED_METHOD_PREFIX_CODE ||
                         ((kind & PACKED_MULTI_PASS_FLAG) != 0 && (kind & PACKED_PASS_COUNT_MASK) != 0);
    const uint32_t unpacked = packed_read_u24(head + 1);
    if (!kind_ok || unpacked < GAME_RESOURCE_MIN_BYTES || unpacked > GAME_RESOURCE_MAX_BYTES) return 0;
    if (file_size_paragraphs(unpacked) + PACKED_WORK_EXTRA_PARAGRAPHS < file_size_paragraphs(static_cast<uint32_t>(size))) return 0;
    return static_cast<int32_t>(unpacked);
}

uint8_t* file_read(const char* path, uint8_t* buffer, uint32_t capacity, int flag)
{
    if (file_read_into(path, buffer, capacity) >= 0) return buffer;
    if (flag != 0) file_fatal_read(path);
    return nullptr;
}

uint8_t* file_read_fatal(const char* path, uint8_t* buffer, uint32_t capacity) { return file_read(path, buffer, capacity, 1); }
uint8_t* file_read_nofatal(const char* path, uint8_t* buffer, uint32_t capacity) { return file_read(path, buffer, capacity, 0); }

int file_write(const char* path, const uint8_t* data, int32_t length, int flag)
{
    if (file_save_safely(path, data, length)) return 0;
    if (flag != 0) return 1;
    fatal_error(runtime_hooks.file_write_error_format, path);
}

// DOS quirk: the names read backwards, as in the DOS program: "fatal" passes
// flag 1 and so returns 1 on failure, "nofatal" passes 0 and so ends with the
// fatal file-write error. Kept on purpose (see the header).
int file_write_fatal(const char* path, const uint8_t* data, int32_t length) { return file_write(path, data, length, 1); }
int file_write_nofatal(const char* path, const uint8_t* data, int32_t length) { return file_write(path, data, length, 0); }

uint8_t* file_load_binary(const char* path, int flag)
{
    uint8_t* cached = mmgr_get_chunk_by_name(path);
    if (cached != nullptr) return cached;
    const int32_t size = file_size_of(path);
    if (size == 0) return nullptr;
    const uint32_t paragraphs = size < 0 ? 0 : file_size_paragraphs(static_cast<uint32_t>(size));
    // Mend: the DOS program's 16-bit paragraph count wrapped for a file of
    // more than 0xFFFF paragraphs and read it into a chunk too small for it;
    // such a file is a file error instead.
    if (size < 0 || paragraphs > 0xFFFF) {
        if (flag != 0) file_fatal_read(path);
        return nullptr;
    }
    uint8_t* chunk = mmgr_alloc_pages(path, static_cast<uint16_t>(paragraphs));
    if (file_read_into(path, chunk, paragraphs * MMGR_PARAGRAPH_BYTES) < 0) {
        mmgr_release(chunk);
        if (flag != 0) file_fatal_read(path);
        return nullptr;
    }
    return chunk;
}

uint8_t* file_load_binary_nofatal(const char* path) { return file_load_binary(path, 0); }
uint8_t* file_load_binary_fatal(const char* path) { return file_load_binary(path, 1); }
uint8_t* file_decomp(const char* path, int flag) { return file_decomp_internal(path, flag, 0); }
uint8_t* file_decomp_fatal(const char* path) { return file_decomp_internal(path, 1, 0); }
uint8_t* file_decomp_nofatal(const char* path) { return file_decomp_internal(path, 0, 0); }

uint8_t* file_try_load_resource(int type, const char* path)
{
    switch (type) {
    case RESOURCE_TYPE_RAW:
    case RESOURCE_TYPE_OPTIONAL: return file_load_binary(path, 0);
    case RESOURCE_TYPE_PACKED: return file_decomp_internal(path, 0, 0);
    case RESOURCE_TYPE_SHAPE2D:
    case RESOURCE_TYPE_SHAPE2D_RES:
    case RESOURCE_TYPE_SONG:
    case RESOURCE_TYPE_VOICE:
    case RESOURCE_TYPE_SFX:
    case RESOURCE_TYPE_SHAPE2D_ALT:
        return runtime_hooks.resource_type_loaders[type](path);
    default: return nullptr;
    }
}

uint8_t* file_load_resource(int type, const char* path)
{
    if (type == RESOURCE_TYPE_PACKED) return file_decomp_internal(path, 0, 0);
    if (runtime_hooks.resource_load_no_retry != 0) {
        if (type != RESOURCE_TYPE_RAW && type != RESOURCE_TYPE_OPTIONAL) return nullptr;
        uint8_t* chunk = file_load_binary(path, 0);
        if (chunk == nullptr && type == RESOURCE_TYPE_RAW) file_fatal_read(path);
        return chunk;
    }
    for (;;) {
        uint8_t* chunk = file_try_load_resource(type, path);
        if (chunk != nullptr || type == RESOURCE_TYPE_OPTIONAL) return chunk;
        resource_load_failed(path);
    }
}

uint8_t* file_load_resfile(const char* name) { return load_with_retry(load_resfile_once, name, 0); }
uint8_t* file_load_resfile_with_tail(const char* name, uint32_t tail) { return load_with_retry(load_resfile_once, name, tail); }
uint8_t* file_load_3dres(const char* name) { return load_with_retry(load_3dres_once, name, 0); }
uint8_t* file_try_load_resfile(const char* name) { return load_resfile_once(name, 0); }
uint8_t* file_try_load_3dres(const char* name) { return load_3dres_attempt(name, false); }

uint8_t* file_prepare_audiores(const char* song_path, const char* voice_path, const char* name)
{
    voicefileptr = file_load_resource(RESOURCE_TYPE_VOICE, voice_path);
    songfileptr = file_load_resource(RESOURCE_TYPE_SONG, song_path);
    uint8_t* header = runtime_hooks.init_audio_resources(songfileptr, voicefileptr, name);
    is_audioloaded = 1;
    return header;
}

void file_load_audiores(const char* song_path, const char* voice_path, const char* name)
{
    uint8_t* header = file_prepare_audiores(song_path, voice_path, name);
    runtime_hooks.load_audio_finalize(header);
}

uint8_t* unload_resource(uint8_t* chunk) { return mmgr_free(chunk); }

int file_game_version_matches()
{
    int32_t size = file_game_resource_size("misc.res", 0);
    uint8_t* data = nullptr;
    if (size == -1) {
        size = file_game_resource_size("misc.pre", 1);
        if (size < 1) return 0;
        data = file_decomp_internal("misc.pre", 0, 0);
    } else {
        if (size == 0) return 0;
        data = file_load_binary("misc.res", 0);
    }
    if (data == nullptr) return 0;
    // Mend: a chunk revived from the cache may be smaller than the file is
    // now; the comparison reads no further than the chunk, where the DOS
    // program read on past it.
    const uint32_t chunk_bytes = mmgr_get_chunk_size_bytes(data);
    const int32_t length = static_cast<uint32_t>(size) < chunk_bytes ? size : static_cast<int32_t>(chunk_bytes);
    const int matches = resource_text_equals(data, length, GAME_VERSION_ID, GAME_VERSION_TEXT);
    mmgr_release(data);
    return matches;
}
