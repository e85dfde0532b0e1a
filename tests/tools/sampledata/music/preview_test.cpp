// SPDX-License-Identifier: GPL-2.0-or-later
// The optional WAV previews: a 16-bit mono WAV header around the samples, and
// one preview per song rendered from the written files, as long as the song
// (and a jingle's ring), audible and never at the rail.
#include "tools/sampledata/music/preview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/audio_reset.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "tools/sampledata/music/sound_files.h"

namespace {

TEST(Preview, WavHeaderDescribesTheSamples)
{
    const std::vector<uint8_t> wav = wav_file_bytes({1, -2, 32767}, 44100);
    ASSERT_EQ(wav.size(), 44u + 6);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(le_read_u32(wav.data() + 4), 36u + 6);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le_read_u16(wav.data() + 20), 1); // PCM
    EXPECT_EQ(le_read_u16(wav.data() + 22), 1); // mono
    EXPECT_EQ(le_read_u32(wav.data() + 24), 44100u);
    EXPECT_EQ(le_read_u32(wav.data() + 28), 88200u);
    EXPECT_EQ(le_read_u16(wav.data() + 34), 16);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(le_read_u32(wav.data() + 40), 6u);
    EXPECT_EQ(le_read_i16(wav.data() + 46), -2);
}

class Previews : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_fresh_program();
        audio_reset();
        mmgr_init_conventional_arena();
    }
    void TearDown() override
    {
        audio_reset();
        dos_file_reset();
        TempDirTest::TearDown();
    }
};

TEST_F(Previews, OnePerSongAsLongAsTheSongAndItsRing)
{
    const sound_set set = build_sound_set();
    std::string error;
    ASSERT_TRUE(write_sound_set(set, dir(), &error)) << error;
    // The two jingles, the shortest songs, keep the test quick.
    const std::vector<song_entry> jingles(set.songs.begin() + 2, set.songs.end());
    ASSERT_TRUE(write_song_previews(jingles, dir(), dir() + "/previews", &error)) << error;
    EXPECT_FALSE(exists("previews/skidtitl.wav"));
    for (const song_entry& song : jingles) {
        const std::vector<uint8_t> wav = read_file("previews/" + song.file + ".wav");
        ASSERT_GT(wav.size(), 44u) << song.file;
        const uint32_t rate = le_read_u32(wav.data() + 24);
        const double seconds = static_cast<double>(wav.size() - 44) / 2 / rate;
        const double expected = (score_timer_ticks(song.music) + (song.music.loops ? 0 : 50)) / 100.0;
        EXPECT_NEAR(seconds, expected, 0.05) << song.file;
        int32_t peak = 0;
        for (size_t at = 44; at + 1 < wav.size(); at += 2)
            peak = std::max<int32_t>(peak, std::abs(le_read_i16(wav.data() + at)));
        EXPECT_GT(peak, 1000) << song.file;
        EXPECT_LT(peak, 32767) << song.file;
    }
}

} // namespace
