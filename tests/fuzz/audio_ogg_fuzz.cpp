// Fuzz target: a recording as the Ogg music opens and plays it: the file
// check of music_open (channels, rate), then the length, a seek into the
// middle and the decoding with the loop back to the start.
// Run it with ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0: on some
// damaged headers stb_vorbis asks malloc for absurd sizes (refused: the open
// fails, as it does without the sanitizer) and leaks small blocks on some of
// its error paths; neither is a crash. The decoder's codebook set-up also
// converts out-of-range floats to int, which UBSan stops at within seconds;
// the decoder then refuses the file.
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
            stb_vorbis_seek(decoder, length / 2);
            short samples[MUSIC_DECODE_SAMPLES];
            for (int pass = 0; pass < 8; ++pass) {
                const int frames = stb_vorbis_get_samples_short_interleaved(decoder, info.channels, samples,
                                                                            MUSIC_DECODE_FRAMES * info.channels);
                if (stb_vorbis_get_error(decoder) != VORBIS__no_error) break;
                if (frames == 0 && !stb_vorbis_seek_start(decoder)) break;
            }
        }
        stb_vorbis_close(decoder);
    }
    std::remove(path.c_str());
    return 0;
}
