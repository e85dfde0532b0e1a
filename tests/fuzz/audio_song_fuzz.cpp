// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: a song file as it loads (the checks of the loader), then, when
// it passes, every sound linked to a fixed voice file, started on the music
// channels and played for a few seconds.
#include <algorithm>

#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio_fuzz_kit.h"
#include "tools/datakit/sound_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > 0x8000) return 0;
    audio_fuzz::start();
    instrument_spec drum;
    drum.type = 5;
    const sound_bytes voices = build_voice_file(
        {{"PIAN", build_instrument(instrument_spec{})}, {"DRUM", build_instrument(drum)}, {"CHHT", build_instrument({})}});
    uint8_t* voice = audio_fuzz::chunk("voice", voices.data(), voices.size());
    uint8_t* song = audio_fuzz::chunk("song", data, size);
    audio_fuzz::poison_guard guard;
    if (!audio_sound_file_valid(song, audio_bytes_available(song), false)) return 0;
    audio_container_view file;
    if (!audio_container_open(song, audio_bytes_available(song), &file)) std::abort();
    for (uint16_t i = 0; i < file.count && i < 4; ++i) {
        char name[5] = {};
        std::memcpy(name, audio_container_name(file, i), 4);
        uint8_t* header = init_audio_resources(song, voice, name);
        load_audio_finalize(header);
        audio_fuzz::run(300);
        audio_play_effect(header, -1, 64);
        audio_fuzz::run(100);
    }
    return 0;
}
