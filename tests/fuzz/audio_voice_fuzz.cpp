// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: a voice file as it loads, then, when it passes, a fixed song
// that uses its first instruments (a drum kit among them) linked to it and
// played, so every instrument field reaches the driver and the voices.
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/sequencer.h"
#include "audio_fuzz_kit.h"
#include "tools/datakit/sound_writer.h"

namespace {

sound_bytes fixed_song(const std::vector<std::string>& instruments)
{
    sound_bytes a, b;
    for (uint8_t i = 0; i < instruments.size(); ++i) {
        track_byte_command(a, 0, SEQ_INSTRUMENT, i);
        track_note(a, 0, static_cast<uint8_t>(24 + 5 * i), 30);
        track_note(a, 3, static_cast<uint8_t>(60 + i), 10);
        track_bend(a, 2, 0x10, static_cast<uint8_t>(0x30 + i));
        track_controller(a, 1, 1, static_cast<uint8_t>(40 * i));
        track_controller(a, 1, 64, static_cast<uint8_t>(i & 1));
    }
    track_command(a, 40, SEQ_END);
    track_byte_command(b, 0, SEQ_INSTRUMENT, 0);
    track_note(b, 5, 40, 200);
    track_command(b, 50, SEQ_END);
    sound_spec spec;
    spec.instruments = instruments;
    spec.tracks = {"trka", "trkb"};
    spec.chunks = {{"trka", a}, {"trkb", b}};
    return build_sound_file({{"song", build_sound(spec)}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > 0x8000) return 0;
    audio_fuzz::start();
    uint8_t* voice = audio_fuzz::chunk("voice", data, size);
    std::vector<std::string> names;
    audio_container_view file;
    if (audio_container_open(voice, audio_bytes_available(voice), &file)) {
        for (uint16_t i = 0; i < file.count && names.size() < 6; ++i) {
            const uint8_t* n = audio_container_name(file, i);
            names.push_back(std::string(reinterpret_cast<const char*>(n), 4));
        }
    }
    const sound_bytes songs = fixed_song(names);
    uint8_t* song = audio_fuzz::chunk("song", songs.data(), songs.size());
    audio_fuzz::poison_guard guard;
    if (!audio_voice_file_valid(voice, audio_bytes_available(voice))) return 0;
    load_audio_finalize(init_audio_resources(song, voice, "song"));
    audio_fuzz::run(400);
    return 0;
}
