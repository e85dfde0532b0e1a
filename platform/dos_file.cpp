// SPDX-License-Identifier: GPL-2.0-or-later
// DOS-style files over the C library: handles 5..63, the sticky error flag,
// case-insensitive path resolution against the real directory tree, and the
// find-first/find-next listing with DOS wildcards.
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The sticky error flag: every failing call here sets it to 1. Only dos_file_open (at its start),
// dos_file_error and dos_file_reset clear it, so a flag seen after several calls may come from any
// of them.
uint16_t file_error;

namespace {

// Indexed directly by handle, with null meaning free. dos_file_open never hands out slots 0..4, so
// they stay null.
FILE* files[DOS_FILE_HANDLE_LIMIT];
// 0 means no transfer since open or seek, 1 means the last transfer was a read, 2 a write.
// turn_direction reads this.
uint8_t file_directions[DOS_FILE_HANDLE_LIMIT];

// Names of the last listing, one per 13-byte zeroed block, sorted. A name returned by find_first
// or find_next stays valid only until the next dos_file_find_first or dos_file_reset frees it.
std::vector<char*> matches;
size_t match_count;
size_t match_index;

// Folds ASCII A-Z only, so any other byte compares exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(const char* a, const char* b)
{
    while (*a && *b) {
        if (fold(*a) != fold(*b)) return false;
        ++a;
        ++b;
    }
    // Both strings must end together: "ab" and "abc" differ.
    return *a == *b;
}

FILE* open_file(dos_file_handle handle)
{
    // A handle out of range and a free slot both give null, and every caller treats that as
    // failure.
    if (handle < DOS_FILE_FIRST_HANDLE || handle >= DOS_FILE_HANDLE_LIMIT) return nullptr;
    return files[handle];
}

bool append_component(std::string& out, const std::string& name)
{
    // A slash is added unless the path so far is empty or ends in ':' or '/'. For example, "C:" +
    // "GAME" gives "C:GAME", "/" + "usr" gives "/usr", and "data" + "x" gives "data/x".
    const bool need_slash = !out.empty() && out.back() != ':' && out.back() != '/';
    // Refuses, leaving out unchanged, when the joined path would pass DOS_PATH_MAX.
    if (out.size() + (need_slash ? 1 : 0) + name.size() > static_cast<size_t>(DOS_PATH_MAX)) return false;
    if (need_slash) out += '/';
    out += name;
    return true;
}

// The entry of the directory that matches the component ignoring case: an exact
// match wins, otherwise the smallest in plain byte order; none: as written.
std::string match_component(const std::string& directory, const std::string& component)
{
    // An empty directory means a relative path that is still at its start, so the working
    // directory is searched.
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return component;
    std::string best;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, component.c_str()) == 0) {
            closedir(dir);
            return component;
        }
        // Example: with "README" and "ReadMe" present and "readme" asked for, strcmp puts "README"
        // first ('E' sorts before 'e'), so it is chosen.
        if (equal_folded(name, component.c_str()) && (!found || std::strcmp(name, best.c_str()) < 0)) {
            best = name;
            found = true;
        }
    }
    closedir(dir);
    // No entry matches, or the directory cannot be opened: the component is kept as written.
    return found ? best : component;
}

int fail_resolution()
{
    file_error = 1;
    return 0;
}

// '*' matches any run, '?' exactly one character, anything else one character ignoring case. On a
// mismatch after a star, the pattern restarts just past the star and the star takes one more name
// character. So "*.DAT" matches "a.b.dat", and "a?" does not match "a".
bool wildcard_match(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || fold(*pattern) == fold(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

int compare_names(const void* a, const void* b)
{
    // Orders by folded bytes first, so "A" sorts before "b". Names that differ only in case are
    // then ordered by strcmp ("ABC" before "abc"), which keeps the order total for qsort.
    const auto* x = reinterpret_cast<const unsigned char*>(*static_cast<char* const*>(a));
    const auto* y = reinterpret_cast<const unsigned char*>(*static_cast<char* const*>(b));
    const unsigned char* p = x;
    const unsigned char* q = y;
    for (;; ++p, ++q) {
        const unsigned char c = static_cast<unsigned char>(fold(static_cast<char>(*p)));
        const unsigned char d = static_cast<unsigned char>(fold(static_cast<char>(*q)));
        if (c != d) return c < d ? -1 : 1;
        if (c == 0) break;
    }
    return std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
}

void free_matches()
{
    for (char* name : matches) std::free(name);
    std::vector<char*>().swap(matches); // its memory too: nothing of a listing outlives it
    // Zeroing count and index makes find_next return null until the next listing.
    match_count = 0;
    match_index = 0;
}

// The names of the last listing are freed when the program ends (before the
// list itself goes), so a program that lists files leaks nothing.
struct match_list_release {
    ~match_list_release() { free_matches(); }
} release_matches_at_exit;

// Repositions before a change of direction, as the C library requires.
bool turn_direction(dos_file_handle handle, FILE* f, uint8_t direction)
{
    const uint8_t previous = file_directions[handle];
    // fseek(f, 0, SEEK_CUR) is issued only between a read and a write; a repeated direction needs
    // nothing. If it fails, the caller sets the flag and transfers nothing.
    if (previous != 0 && previous != direction) {
        if (std::fseek(f, 0, SEEK_CUR) != 0) return false;
    }
    file_directions[handle] = direction;
    return true;
}

} // namespace

// Returns 1 with a NUL-terminated path in out, or 0 with the flag set. For example,
// "DATA\\Track1.DAT" becomes "data/track1.dat" when the working directory holds "data" and that
// holds "track1.dat".
int resolve_path(const char* path, char* out, int out_size)
{
    if (path == nullptr || out == nullptr || out_size <= 0) return fail_resolution();
    const size_t length = std::strlen(path);
    if (length < 1 || length > static_cast<size_t>(DOS_PATH_MAX)) return fail_resolution();

    std::string rest(path);
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    std::string result;
    size_t pos = 0;
    if (rest[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool done = pos >= rest.size();
    // Two characters whose second is ':' are copied unmatched as a drive prefix, along with a
    // slash that follows them.
    if (!done && rest.size() - pos >= 2 && rest[pos + 1] == ':') {
        result = rest.substr(pos, 2);
        pos += 2;
        if (pos < rest.size() && rest[pos] == '/') {
            result += '/';
            ++pos;
        }
        done = pos >= rest.size();
    }
    // An empty component from "a//b" appends only a slash, so the result is "a/b". A trailing
    // slash ends the loop, so "dir/" gives "dir".
    while (!done) {
        size_t slash = rest.find('/', pos);
        const std::string component = rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const std::string chosen = match_component(result, component);
        if (!append_component(result, chosen)) return fail_resolution();
        if (slash == std::string::npos || slash + 1 >= rest.size()) {
            done = true;
        } else {
            pos = slash + 1;
        }
    }
    // out_size must hold the path and its NUL.
    if (result.size() + 1 > static_cast<size_t>(out_size)) return fail_resolution();
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

dos_file_handle dos_file_open(const char* path, uint16_t mode)
{
    // Cleared first so that after a failed open the flag reflects this call.
    file_error = 0;
    char resolved[DOS_PATH_MAX + 1];
    if (!resolve_path(path, resolved, sizeof(resolved))) return 0;
    // Takes the lowest free handle from 5 up.
    int handle = DOS_FILE_FIRST_HANDLE;
    while (handle < DOS_FILE_HANDLE_LIMIT && files[handle] != nullptr) ++handle;
    if (handle >= DOS_FILE_HANDLE_LIMIT) {
        file_error = 1;
        return 0;
    }
    // Mode 0 opens an existing file for reading. Any other mode creates or truncates the file for
    // reading and writing.
    FILE* f = std::fopen(resolved, mode == 0 ? "rb" : "wb+");
    if (f == nullptr) {
        file_error = 1;
        return 0;
    }
    files[handle] = f;
    file_directions[handle] = 0;
    return static_cast<dos_file_handle>(handle);
}

int dos_file_close(dos_file_handle handle)
{
    FILE* f = open_file(handle);
    if (f == nullptr) {
        file_error = 1;
        return -1;
    }
    // The slot is freed before fclose, so the handle is free even when the close fails.
    files[handle] = nullptr;
    file_directions[handle] = 0;
    if (std::fclose(f) != 0) {
        file_error = 1;
        return -1;
    }
    return 0;
}

uint16_t dos_file_read(dos_file_handle handle, void* buffer, uint16_t length)
{
    FILE* f = open_file(handle);
    if (f == nullptr || !turn_direction(handle, f, 1)) {
        file_error = 1;
        return 0;
    }
    const size_t n = std::fread(buffer, 1, length, f);
    // A short read at end of file is not an error: only a stream error sets the flag, and clearerr
    // keeps that error from reaching later calls.
    if (std::ferror(f)) {
        file_error = 1;
        std::clearerr(f);
    }
    return static_cast<uint16_t>(n);
}

uint16_t dos_file_write(dos_file_handle handle, const void* data, uint16_t length)
{
    FILE* f = open_file(handle);
    if (f == nullptr || !turn_direction(handle, f, 2)) {
        file_error = 1;
        return 0;
    }
    const size_t n = std::fwrite(data, 1, length, f);
    // A short write sets the flag; the count actually written is still returned.
    if (n < length) {
        file_error = 1;
        std::clearerr(f);
    }
    return static_cast<uint16_t>(n);
}

int dos_file_seek(dos_file_handle handle, int32_t offset, uint16_t whence)
{
    FILE* f = open_file(handle);
    // Only whence 0..2 is accepted, so the lookup below stays inside origins.
    if (f == nullptr || whence > 2) {
        file_error = 1;
        return -1;
    }
    static const int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (std::fseek(f, offset, origins[whence]) != 0) {
        file_error = 1;
        return -1;
    }
    // A seek allows either direction next without a further repositioning.
    file_directions[handle] = 0;
    return 0;
}

int32_t dos_file_tell(dos_file_handle handle)
{
    FILE* f = open_file(handle);
    const long position = f != nullptr ? std::ftell(f) : -1;
    // A position that an int32_t cannot hold is reported as a failure.
    if (position < 0 || position > INT32_MAX) {
        file_error = 1;
        return -1;
    }
    return static_cast<int32_t>(position);
}

uint16_t dos_file_error()
{
    // Read and clear in one step.
    const uint16_t flag = file_error;
    file_error = 0;
    return flag;
}

int dos_file_remove(const char* path)
{
    char resolved[DOS_PATH_MAX + 1];
    // A resolution failure has already set the flag.
    if (!resolve_path(path, resolved, sizeof(resolved))) return -1;
    if (std::remove(resolved) != 0) {
        file_error = 1;
        return -1;
    }
    return 0;
}

int dos_file_rename(const char* from, const char* to)
{
    char a[DOS_PATH_MAX + 1];
    char b[DOS_PATH_MAX + 1];
    if (!resolve_path(from, a, sizeof(a)) || !resolve_path(to, b, sizeof(b))) return -1;
    if (std::rename(a, b) != 0) {
        file_error = 1;
        return -1;
    }
    return 0;
}

int dos_file_rename_new(const char* from, const char* to)
{
    char a[DOS_PATH_MAX + 1];
    char b[DOS_PATH_MAX + 1];
    // Resolving the target maps it onto an existing entry's spelling when one differs only in
    // case. The no-replace rename below therefore sees that entry as taken.
    if (!resolve_path(from, a, sizeof(a)) || !resolve_path(to, b, sizeof(b))) return -1;
    // The kernel refuses an existing target; where the file system cannot
    // do that, a second link to the file (also refused over an existing
    // name) and removing the first do the same.
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0) return 0;
    // The fallback runs only when the kernel does not support the flag. If the source cannot be
    // unlinked, the new link is removed again so the file keeps its one old name.
    if ((errno == EINVAL || errno == ENOSYS) && ::link(a, b) == 0) {
        if (::unlink(a) == 0) return 0;
        ::unlink(b);
    }
    file_error = 1;
    return -1;
}

const char* dos_file_find_first(const char* pattern)
{
    // The old listing is freed first, invalidating names handed out earlier.
    free_matches();
    char resolved[DOS_PATH_MAX + 1];
    if (!resolve_path(pattern, resolved, sizeof(resolved))) return nullptr;

    std::string whole(resolved);
    std::string directory;
    std::string name_pattern;
    // The directory is everything before the last slash. A pattern with no slash lists the working
    // directory, and "/x" lists "/".
    const size_t slash = whole.rfind('/');
    if (slash == std::string::npos) {
        directory = ".";
        name_pattern = whole;
    } else {
        directory = slash == 0 ? "/" : whole.substr(0, slash);
        name_pattern = whole.substr(slash + 1);
    }
    // So that names without a dot also match.
    if (name_pattern == "*.*") name_pattern = "*";

    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return nullptr;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Names beginning with '.' and names longer than 12 characters are left out.
        if (name[0] == '.' || std::strlen(name) > 12) continue;
        if (!wildcard_match(name_pattern.c_str(), name)) continue;
        char full[DOS_PATH_MAX + 1];
        const int n = std::snprintf(full, sizeof(full), "%s/%s", directory.c_str(), name);
        if (n < 0 || n > DOS_PATH_MAX) continue;
        struct stat info;
        // Only regular files are listed; directories and entries that cannot be stat'ed are
        // skipped.
        if (stat(full, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // 13 bytes: at most 12 characters (checked above) plus the zero that calloc leaves after
        // them.
        char* block = static_cast<char*>(std::calloc(13, 1));
        if (block == nullptr) {
            // Names gathered before the allocation failure are still listed.
            file_error = 1;
            break;
        }
        std::memcpy(block, name, std::strlen(name));
        matches.push_back(block);
    }
    closedir(dir);
    match_count = matches.size();
    if (match_count > 1) std::qsort(matches.data(), match_count, sizeof(char*), compare_names);
    // Returns the first name, or null when none matched.
    return dos_file_find_next();
}

const char* dos_file_find_next()
{
    // Keeps returning null after the last name.
    if (match_index >= match_count) return nullptr;
    return matches[match_index++];
}

void dos_file_reset()
{
    // Close errors are ignored; every slot ends up free.
    for (int h = 0; h < DOS_FILE_HANDLE_LIMIT; ++h) {
        if (files[h] != nullptr) std::fclose(files[h]);
        files[h] = nullptr;
        file_directions[h] = 0;
    }
    free_matches();
    file_error = 0;
}
