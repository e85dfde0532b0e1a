// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: a recording as the Ogg music opens and plays it: the header
// check and the file check of music_open (channels, rate), then the length,
// music_seek into the middle and the decoding of music_fill with the loop back
// to the start. The default sanitizer options hold: the decoder allocates
// nothing of its own, and leaks are reported.
#include <unistd.h>

#include <cstdio>
#include <string>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "audio/ogg_music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = "/tmp/moltavex-ogg-fuzz-" + std::to_string(getpid()) + "-";
    const std::string path = folder + "titl.ogg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    stb_vorbis* decoder = music_open("", folder.c_str(), 0);
    if (decoder != nullptr) {
        const stb_vorbis_info info = stb_vorbis_get_info(decoder);
        const unsigned length = stb_vorbis_stream_length_in_samples(decoder);
        if (length != 0 && stb_vorbis_get_error(decoder) == VORBIS__no_error) {
            music_seek(decoder, info.channels, length / 2);
            short samples[MUSIC_DECODE_SAMPLES];
            for (int pass = 0; pass < 8; ++pass) {
                const int frames = music_decode(decoder, info.channels, samples, MUSIC_DECODE_FRAMES);
                if (stb_vorbis_get_error(decoder) != VORBIS__no_error) break;
                if (frames == 0 && !stb_vorbis_seek_start(decoder)) break;
            }
        }
        stb_vorbis_close(decoder);
    }
    std::remove(path.c_str());
    return 0;
}
