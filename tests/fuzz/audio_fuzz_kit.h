// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz helper for the sound layer: program start with the arena, a chip
// without any SDL output, input and fixed files placed in chunks, the memory
// image poisoned outside the live chunks, and the sequencer run for a while.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_reset.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "platform/dos_memory.h"
#include "platform/platform_reset.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"
#include "synth/velto_opl2.h"

namespace audio_fuzz {

inline opl2_chip* chip()
{
    static opl2_chip* c = static_cast<opl2_chip*>(std::calloc(1, sizeof(opl2_chip)));
    return c;
}

// Program start, the arena and a driver whose writes reach a chip.
inline void start()
{
    adlib_chip = nullptr; // the fuzz chip is not the output's to free
    platform_reset();
    runtime_reset();
    simulation_reset();
    audio_reset();
    mmgr_init_conventional_arena();
    OPL2_Reset(chip(), 44100);
    adlib_chip = chip();
    adlib_ready = 1;
    dos_audio_context_count = 10;
    audio_music_rate = 127;
    audio_effect_rate = 127;
    audio_driver_loaded = 1;
    audio_reset_channels();
    audio_music_enabled = 1;
    audio_effects_enabled = 1;
}

inline uint8_t* chunk(const char* name, const uint8_t* data, size_t size)
{
    uint8_t* c = mmgr_alloc_resbytes(name, static_cast<int32_t>(size));
    std::memcpy(c, data, size);
    return c;
}

// Poisons every byte of the image outside the live chunks.
struct poison_guard {
    poison_guard()
    {
        uint32_t from = 0;
        std::vector<std::pair<uint32_t, uint32_t>> live;
        for (int slot = 1; slot <= mmgr_last_live_chunk; ++slot) {
            const mmgr_chunk& c = resources[slot];
            if (c.state != MMGR_STATE_LIVE) continue;
            live.push_back({c.segment * 16u, (c.segment + c.size) * 16u});
        }
        std::sort(live.begin(), live.end());
        for (const auto& [start, end] : live) {
            if (start > from) ASAN_POISON_MEMORY_REGION(memory + from, start - from);
            from = end;
        }
        ASAN_POISON_MEMORY_REGION(memory + from, DOS_MEMORY_SIZE - from);
    }
    ~poison_guard() { ASAN_UNPOISON_MEMORY_REGION(memory, DOS_MEMORY_SIZE); }
};

// The timer callback of the sequencer, `ticks` times, then a few samples of
// output (a full write queue applies its oldest writes at once).
inline void run(int ticks)
{
    for (int t = 0; t < ticks; ++t) audio_sequence_timer();
    int16_t block[32];
    OPL2_GenerateStream(chip(), block, 32);
}

} // namespace audio_fuzz
