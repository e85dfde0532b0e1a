// SPDX-License-Identifier: GPL-2.0-or-later
// Process exit and the exit-handler list, the DOS runtime's length-limited copy and write routines, the
// start-up error report, the error message box and the base directory of the optional port assets.
#include "platform/dos_runtime.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t sdl3_batch_mode = 0;
bool (*dos_error_box)(const char* text) = dos_error_box_sdl;
SDL_Window* dos_error_box_parent;
exit_handler exitlistfuncs[EXIT_HANDLER_SLOTS];

int dos_exit_list_add(exit_handler handler)
{
    int count = 0;
    while (count < EXIT_HANDLER_LIMIT && exitlistfuncs[count] != nullptr) {
        if (exitlistfuncs[count] == handler) return 1;
        ++count;
    }
    if (count >= EXIT_HANDLER_LIMIT) return 0;
    exitlistfuncs[count] = handler;
    exitlistfuncs[count + 1] = nullptr;
    return 1;
}

void call_exitlist()
{
    for (int slot = EXIT_HANDLER_SLOTS - 1; slot >= 0; --slot) {
        if (exitlistfuncs[slot] != nullptr) exitlistfuncs[slot]();
    }
}

void call_exitlist2()
{
    call_exitlist();
    dos_process_exit(0);
}

void dos_exit_list_reset()
{
    for (auto& slot : exitlistfuncs) slot = nullptr;
}

void dos_process_exit(int32_t code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(code) & 0xFFFFu)));
}

void headless_exit(int32_t code) { dos_process_exit(code); }

namespace {
int32_t write_all(FILE* stream, const void* data, uint16_t length)
{
    if (length == 0) return 0;
    const size_t n = std::fwrite(data, 1, length, stream);
    std::fflush(stream);
    return n == length ? length : -1;
}
} // namespace

int32_t dos_write_stdout(const void* data, uint16_t length) { return write_all(stdout, data, length); }
int32_t dos_write_stderr(const void* data, uint16_t length) { return write_all(stderr, data, length); }

void dos_show_startup_error(const char* text)
{
    const uint16_t length = static_cast<uint16_t>(std::strlen(text) & 0xFFFFu);
    dos_write_stderr(text, length);
    dos_show_error_box(text);
}

bool dos_show_error_box(const char* text) { return !sdl3_batch_mode && dos_error_box(text); }

bool dos_error_box_sdl(const char* text)
{
    // Modal over the window, so a full-screen window cannot hide it; a parent
    // window may only be named on the thread that made it.
    SDL_Window* parent = SDL_IsMainThread() ? dos_error_box_parent : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Moltavex", text, parent);
}

void dos_log_refused_file(const char* path, const char* reason)
{
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Ignoring %s: %s", path, reason);
}

void dos_memcpy(void* dst, const void* src, uint32_t length)
{
    // DOS quirk: the length is one 16-bit word (65536 copies nothing), and the
    // copy runs forward byte by byte as the DOS string move did, so an
    // overlapping destination just past the source repeats the leading bytes.
    // Kept on purpose: a "fixed" copy would move bytes the DOS program never
    // moved, and the data built from them would stop matching.
    const uint16_t n = static_cast<uint16_t>(length & 0xFFFFu);
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    for (uint16_t i = 0; i < n; ++i) d[i] = s[i];
}

void dos_fmemcpy(void* dst, const void* src, uint32_t length) { dos_memcpy(dst, src, length); }

int dos_data_stack_segments_match() { return 1; }
void dos_install_divide_error_handler() {}
void dos_set_critical_error_handler() {}
void dos_interrupts_disable() {}
void dos_interrupts_enable() {}
void asset_path_initialize(const char*) {}

const char* asset_path_base() { return SDL_GetBasePath(); }

#ifndef MOLTAVEX_SOURCE_ASSETS_DIR
#define MOLTAVEX_SOURCE_ASSETS_DIR ""
#endif

const char* asset_place_folder(asset_place place)
{
    switch (place) {
    case ASSET_PLACE_WORKING_DIR: return "";
    case ASSET_PLACE_PROGRAM_DIR: return asset_path_base();
    case ASSET_PLACE_SOURCE_ASSETS: return MOLTAVEX_SOURCE_ASSETS_DIR[0] != '\0' ? MOLTAVEX_SOURCE_ASSETS_DIR : nullptr;
    }
    return nullptr;
}

#ifdef _WIN32
#include <direct.h>
int dos_change_directory(const char* path) { return _chdir(path) == 0 ? 0 : -1; }
#else
#include <unistd.h>
int dos_change_directory(const char* path) { return chdir(path) == 0 ? 0 : -1; }
#endif
