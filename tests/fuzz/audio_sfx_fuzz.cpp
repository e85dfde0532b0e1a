// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: an effect file as it loads, then, when it passes, every sound
// linked to a fixed voice file and played on the effect channels at once.
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio_fuzz_kit.h"
#include "tools/datakit/sound_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > 0x8000) return 0;
    audio_fuzz::start();
    instrument_spec engine;
    engine.rpm_divisor = 20;
    engine.base_pitch = 50;
    const sound_bytes voices = build_voice_file({{"ENGI", build_instrument(engine)}, {"SKID", build_instrument({})}});
    uint8_t* voice = audio_fuzz::chunk("voice", voices.data(), voices.size());
    uint8_t* effects = audio_fuzz::chunk("effects", data, size);
    audio_fuzz::poison_guard guard;
    if (!audio_sound_file_valid(effects, audio_bytes_available(effects), false)) return 0;
    audio_container_view file;
    if (!audio_container_open(effects, audio_bytes_available(effects), &file)) std::abort();
    for (uint16_t i = 0; i < file.count && i < 12; ++i) {
        char name[5] = {};
        std::memcpy(name, audio_container_name(file, i), 4);
        audio_play_effect_at_rate(init_audio_resources(effects, voice, name), -1, static_cast<uint8_t>(i * 20), 100);
    }
    audio_fuzz::run(400);
    return 0;
}
