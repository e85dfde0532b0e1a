// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: a file image as the results screen's clip: the WebM check and
// start (demuxer headers, track, decoder, first picture), then playback on a
// virtual clock through the whole clip, its loop and a jump far ahead. A clip
// that fails is dropped; nothing may crash, leak or leave its buffers.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "shell/opponent_animation.h"

namespace {
void no_log(void*, int, SDL_LogPriority, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SDL_SetLogOutputFunction(no_log, nullptr);
        clock_use_virtual(0);
        return true;
    }();
    (void)quiet;
    if (size == 0 || size > ANIMATION_MAX_FILE_BYTES) return 0;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy == nullptr) return 0;
    std::memcpy(copy, data, size);
    clock_virtual_set_ns(0);
    if (animation_open_image(copy, static_cast<uint32_t>(size), "fuzz.webm") != 0) {
        for (uint64_t ms = 0; ms <= 3000 && animation.file != nullptr; ms += 40)
            animation_advance(ms * 1'000'000);
        if (animation.file != nullptr) animation_advance(uint64_t{61'000} * 1'000'000);
    }
    opponent_animation_unload();
    return 0;
}
