// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the sequencer on tracks that no loader checked. The input is
// split into two track chunks of one song, linked by hand and played on the
// music channels and as an effect: calls, loops, jumps, instrument indexes and
// truncated events must all stay inside the chunks.
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio_fuzz_kit.h"
#include "tools/datakit/sound_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x4000) return 0;
    audio_fuzz::start();
    instrument_spec drum;
    drum.type = 5;
    instrument_spec vibrato;
    vibrato.vibrato_destination = 144;
    vibrato.vibrato_depth = 30;
    vibrato.vibrato_step = 7;
    vibrato.vibrato_duration = 0x7FFF;
    vibrato.arpeggio_destination = 145;
    vibrato.arpeggio_speed = 1;
    vibrato.arpeggio_duration = 200;
    const sound_bytes voices = build_voice_file(
        {{"PIAN", build_instrument({})}, {"DRUM", build_instrument(drum)}, {"VIBR", build_instrument(vibrato)}});
    uint8_t* voice = audio_fuzz::chunk("voice", voices.data(), voices.size());
    const size_t split = data[0] % size;
    sound_spec spec;
    spec.instruments = {"PIAN", "DRUM", "VIBR"};
    spec.tracks = {"trka", "trkb"};
    spec.chunks = {{"trka", sound_bytes(data + 1, data + 1 + split)}, {"trkb", sound_bytes(data + 1 + split, data + size)}};
    const sound_bytes file = build_sound_file({{"song", build_sound(spec)}});
    uint8_t* song = audio_fuzz::chunk("song", file.data(), file.size());
    audio_fuzz::poison_guard guard;
    uint8_t* header = init_audio_resources(song, voice, "song");
    load_audio_finalize(header);
    audio_fuzz::run(150);
    audio_play_effect(header, -1, 64);
    audio_fuzz::run(150);
    return 0;
}
