// SPDX-License-Identifier: GPL-2.0-or-later
// Ogg replacement music on recordings made here with a real encoder (oggenc
// of vorbis-tools, installed by scripts/setup.sh): the search by song name,
// the stream at the recording's rate, the queue of 100 ms, the start at the
// FM song's elapsed time, pause and resume with the game, gain, looping, and
// files that are refused or damaged.
#include "audio/ogg_music.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/timer_interrupt.h"
#include "runtime/mmgr.h"

namespace {

// A 16-bit PCM WAV file of `seconds` of a sine of `hz` on every channel; the
// first `silent` seconds are silence.
void write_wav(const std::string& path, int rate, int channels, double seconds, double hz, double silent = 0)
{
    // Frame count truncates: 22050 Hz for 1.0 s gives 22050 frames, and stereo 16-bit makes data
    // 22050·2·2 = 88200 bytes.
    const uint32_t frames = static_cast<uint32_t>(rate * seconds);
    const uint32_t data = frames * channels * 2;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk with its
    // header, 8 of the data header, then the samples.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt body with format tag 1, plain PCM, which is what oggenc reads here.
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Byte rate and block align follow from 16-bit samples: 2 bytes per sample per channel.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Amplitude 12000 leaves headroom below 32767, so the encoded tone does not clip; samples
        // before `silent` are exact zeros.
        const int16_t v = t < silent ? 0 : static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * t));
        // Frames are interleaved with the same sample on every channel, so channel 0 alone carries
        // the whole tone.
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(v));
    }
}

class OggMusicTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Without the encoder no recording can be made, so every test of the fixture is skipped
        // rather than failed.
        if (!kit_have_oggenc()) GTEST_SKIP() << "oggenc (vorbis-tools) is missing: scripts/setup.sh installs it";
        kit_fresh_program();
        audio_reset();
        mmgr_init_conventional_arena();
        // A virtual clock starting at 0 makes tick counts, and so music_elapsed_ticks, exact and
        // repeatable.
        clock_use_virtual(0);
        dos_timer_setup_interrupt();
        audio_install_hooks();
        // The driver must load before any song can be finalized or played.
        ASSERT_EQ(audio_load_dos_driver(), 0);
        // The songs below name their instrument "PIAN", which this voice file supplies.
        voice = kit_chunk("voice", kit_voice_file({{"PIAN", kit_sine_instrument()}}));
    }
    void TearDown() override
    {
        // Teardown runs in roughly the reverse order of SetUp: audio first, then the timer, then
        // the real clock back.
        dos_audio_shutdown();
        audio_reset();
        dos_timer_shutdown();
        clock_use_platform();
        TempDirTest::TearDown();
    }

    // assets/music/<name>.ogg from a WAV of the given shape.
    void make_ogg(const std::string& name, int rate, int channels, double seconds, double hz, double silent = 0)
    {
        make_dir("assets/music");
        // The same tone.wav is overwritten on each call; only the .ogg is kept under the name
        // looked up.
        const std::string wav = dir() + "/tone.wav";
        write_wav(wav, rate, channels, seconds, hz, silent);
        const std::string ogg = dir() + "/assets/music/" + name + ".ogg";
        // The paths are single-quoted for the shell, and a nonzero exit status from oggenc fails
        // the test at once.
        ASSERT_EQ(std::system(("oggenc -Q -o '" + ogg + "' '" + wav + "'").c_str()), 0);
    }

    // A linked song named `name` of one long track.
    uint8_t* song(const char* name)
    {
        sound_bytes t;
        track_byte_command(t, 0, SEQ_INSTRUMENT, 0);
        // Forty notes of pitch 60, each 10 ticks after the last and 5 long, so the FM song
        // outlasts every test.
        for (int i = 0; i < 40; ++i) track_note(t, 10, 60, 5);
        track_command(t, 10, SEQ_END);
        sound_spec spec;
        spec.instruments = {"PIAN"};
        spec.tracks = {"trka"};
        spec.chunks = {{"trka", t}};
        uint8_t* file = kit_chunk("song", build_sound_file({{name, build_sound(spec)}}));
        // Returns the song's header, or null when it cannot be linked; the tests pass this to the
        // music calls.
        return init_audio_resources(file, voice, name);
    }

    // What the music stream holds, mono (channel 0) floats; with `frames`,
    // that many frames taken as a device takes them, however much is queued.
    std::vector<float> drain_music(int frames = 0)
    {
        std::vector<float> out;
        SDL_AudioSpec src{}, dst{};
        SDL_GetAudioStreamFormat(music_stream, &src, &dst);
        // The output side's rate is kept in `rate`, which the frequency and silence checks measure
        // against.
        rate = dst.freq;
        const int frame = SDL_AUDIO_FRAMESIZE(dst);
        std::vector<uint8_t> buffer(65536);
        // `left` counts bytes still wanted when `frames` is set; with no `frames` the loop takes
        // only what is already queued.
        for (int left = frames * frame;;) {
            // Asked for more than it holds, the stream decodes on as for a
            // device that finds it dry.
            int want = frames > 0 ? std::min(left, static_cast<int>(buffer.size()))
                                  : std::min(SDL_GetAudioStreamAvailable(music_stream), static_cast<int>(buffer.size()));
            // Requests are rounded down to whole frames so a frame is never split between reads.
            want = want / frame * frame;
            if (want <= 0) break;
            const int got = SDL_GetAudioStreamData(music_stream, buffer.data(), want);
            if (got <= 0) break;
            left -= got;
            // Only the first sample of each frame is kept, so stereo output becomes channel 0
            // alone.
            for (int at = 0; at + frame <= got; at += frame) {
                if (dst.format == SDL_AUDIO_F32) {
                    float v;
                    std::memcpy(&v, buffer.data() + at, 4);
                    out.push_back(v);
                } else {
                    int16_t v;
                    std::memcpy(&v, buffer.data() + at, 2);
                    // 16-bit output is scaled into [-1, 1) to match the float path.
                    out.push_back(v / 32768.0f);
                }
            }
        }
        return out;
    }

    uint8_t* voice = nullptr;
    // Zero until the first drain_music call sets it.
    int rate = 0;
};

TEST_F(OggMusicTest, RecordingReplacesTheSongAndQueuesAHundredMilliseconds)
{
    make_ogg("titl", 22050, 2, 1.0, 440);
    uint8_t* header = song("TITL"); // the name matches ignoring case
    ASSERT_NE(header, nullptr);
    sdl3_music_set_enabled(1);
    ASSERT_EQ(sdl3_music_start(header), 1);
    // The name resolves to replacement 0; a song without one leaves music_track at -1, as the last
    // test shows.
    EXPECT_EQ(music_track, 0);
    EXPECT_EQ(music_channels, 2);
    // 100 ms at 22050 Hz stereo 16-bit: 2205 frames · 2 channels · 2 bytes = 8820 bytes.
    EXPECT_EQ(music_queue_bytes, 8820);
    EXPECT_EQ(music_paused, 1) << "no song is active yet: the device stays paused";
    const int queued = SDL_GetAudioStreamQueued(music_stream);
    EXPECT_GE(queued, 8820);
    // The fill can overshoot the target by less than one decode chunk of MUSIC_DECODE_FRAMES
    // stereo 16-bit frames.
    EXPECT_LT(queued, 8820 + MUSIC_DECODE_FRAMES * 4);
    EXPECT_EQ(adlib_music_muted, 1) << "the FM music is muted meanwhile";
    sdl3_music_stop();
    EXPECT_EQ(music_stream, nullptr);
    EXPECT_EQ(adlib_music_muted, 0);
}

TEST_F(OggMusicTest, RecordingPlaysAtItsOwnSampleRate)
{
    make_ogg("slct", 22050, 1, 1.0, 440);
    uint8_t* header = song("slct");
    sdl3_music_set_enabled(1);
    ASSERT_EQ(sdl3_music_start(header), 1);
    std::vector<float> samples;
    // Each pass takes everything queued and refills, so the samples form one unbroken run of the
    // recording.
    for (int i = 0; i < 6; ++i) {
        const std::vector<float> more = drain_music();
        samples.insert(samples.end(), more.begin(), more.end());
        ASSERT_EQ(music_fill(), 1);
    }
    ASSERT_GT(samples.size(), 10000u);
    // Trimming 2000 samples at each end keeps the stream's start and cut-off out of the
    // measurement.
    const std::vector<float> steady(samples.begin() + 2000, samples.end() - 2000);
    // Fed as if it were at some other rate r, the tone would measure 440·r/22050 Hz instead of
    // 440.
    EXPECT_NEAR(kit_zero_crossing_frequency(steady, rate), 440.0, 2.0) << "at the device's " << rate << " Hz";
}

TEST_F(OggMusicTest, SwitchingOnMidSongStartsAtTheElapsedTimeModuloTheLength)
{
    make_ogg("over", 8000, 1, 1.0, 500, 0.5); // silent first half, tone second half
    uint8_t* header = song("over");
    load_audio_finalize(header);
    EXPECT_EQ(music_stream, nullptr) << "switched off: the FM song plays";
    // The FM song runs for 150 ticks before the switch, so the recording must not start at its
    // beginning.
    kit_run_ticks(150);
    EXPECT_EQ(music_elapsed_ticks, 150u);
    sdl3_music_set_enabled(1);
    ASSERT_NE(music_stream, nullptr);
    // Pausing the device leaves the test as the stream's only reader.
    SDL_PauseAudioStreamDevice(music_stream);
    // 150 ticks at 8000 Hz: sample 12000, modulo 8000 = 4000, the tone half.
    const std::vector<float> start = drain_music();
    ASSERT_GT(start.size(), 1000u);
    // Starting at 0 would give silence here; a nonzero peak shows playback began in the tone half.
    EXPECT_GT(kit_peak(std::vector<float>(start.begin(), start.begin() + 1000)), 0.1f);
}

TEST_F(OggMusicTest, RecordingFollowsTheGamesPauseAndTheMusicSwitch)
{
    make_ogg("vict", 11025, 1, 1.0, 300);
    load_audio_finalize(song("vict"));
    sdl3_music_set_enabled(1);
    ASSERT_NE(music_stream, nullptr);
    EXPECT_EQ(music_paused, 0) << "a song is active: it plays";
    // Each pause source is set and cleared in turn: the timer's callbacks, the FM music switch,
    // then audio suspend.
    dos_timer_set_callbacks_suspended(1);
    EXPECT_EQ(music_paused, 1);
    dos_timer_set_callbacks_suspended(0);
    EXPECT_EQ(music_paused, 0);
    audio_toggle_music();
    EXPECT_EQ(music_paused, 1);
    audio_toggle_music();
    audio_suspend();
    EXPECT_EQ(music_paused, 1);
    audio_resume();
    EXPECT_EQ(music_paused, 0);
    // sdl3_music_toggle returns 1 when it switched the recording off or on.
    EXPECT_EQ(sdl3_music_toggle(), 1);
    EXPECT_EQ(music_stream, nullptr) << "Shift+F10 switched it off";
    EXPECT_EQ(sdl3_music_toggle(), 1);
    EXPECT_NE(music_stream, nullptr);
    audio_stop_music();
    // Once the music is stopped, no active song has a replacement, so the toggle reports 0 and
    // does nothing.
    EXPECT_EQ(sdl3_music_toggle(), 0) << "no song with a replacement";
}

// The main thread stalls for 700 ms while the recording plays: the device
// takes all of it, decoded on as it asks, with no gap in the tone, and the
// main thread's next fill goes on from there.
TEST_F(OggMusicTest, AStalledMainThreadLeavesNoGapInTheRecording)
{
    make_ogg("vict", 22050, 1, 0.5, 400); // loops during the stall
    load_audio_finalize(song("vict"));
    sdl3_music_set_enabled(1);
    ASSERT_NE(music_stream, nullptr);
    SDL_PauseAudioStreamDevice(music_stream); // the test takes the device's part
    // A first 2205 frames sets `rate`, which the stall length below needs.
    std::vector<float> out = drain_music(2205);
    ASSERT_GT(rate, 0);
    // 700 ms of device frames: at 48000 Hz, 33600 frames, well past the 100 ms queued before the
    // stall.
    const int stall_frames = rate * 7 / 10;
    const std::vector<float> stalled = drain_music(stall_frames);
    EXPECT_EQ(stalled.size(), static_cast<size_t>(stall_frames)) << "no frame made up";
    out.insert(out.end(), stalled.begin(), stalled.end());
    // One tick runs the main thread's fill, which must pick up where the device's decoding left
    // off.
    kit_run_ticks(1);
    ASSERT_NE(music_stream, nullptr) << "the recording plays on";
    const std::vector<float> after = drain_music(rate / 10);
    out.insert(out.end(), after.begin(), after.end());
    const kit_silence silence = kit_silent_stretches(out, rate, 5.0);
    EXPECT_EQ(silence.stretches, 0) << "the longest " << silence.longest_ms << " ms";
    // 50 ms are trimmed at each end before the frequency is measured.
    const std::vector<float> steady(out.begin() + rate / 20, out.end() - rate / 20);
    EXPECT_NEAR(kit_zero_crossing_frequency(steady, rate), 400.0, 4.0);
}

// A thread of the test takes periods from the music stream as SDL's device
// thread does, faster than the main thread's ticks fill it, so it decodes
// on itself between the fills. Run by the ThreadSanitizer build.
TEST_F(OggMusicTest, TheDeviceThreadDecodesWhileTheMainThreadFills)
{
    make_ogg("titl", 11025, 1, 0.3, 300);
    load_audio_finalize(song("titl"));
    sdl3_music_set_enabled(1);
    ASSERT_NE(music_stream, nullptr);
    SDL_PauseAudioStreamDevice(music_stream);
    // The thread works on this copy, so it never reads music_stream while the main thread runs
    // ticks.
    SDL_AudioStream* stream = music_stream;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> periods{0};
    // Only the device thread writes this, and it is read only after join, so it needs no atomic.
    uint32_t short_periods = 0;
    std::thread device([&] {
        std::vector<uint8_t> buffer(4096);
        while (!stop.load()) {
            if (SDL_GetAudioStreamData(stream, buffer.data(), static_cast<int>(buffer.size())) !=
                static_cast<int>(buffer.size()))
                ++short_periods;
            periods.fetch_add(1);
        }
    });
    for (int tick = 1; tick <= 300; ++tick) {
        kit_run_ticks(1);
        if (tick % 50 == 0) {
            // Every 50 ticks the main thread waits out 20 device periods without filling, so only
            // the device thread's own decoding can keep them full.
            const uint32_t until = periods.load() + 20; // a stall
            while (periods.load() < until) std::this_thread::yield();
        }
    }
    stop.store(true);
    device.join();
    EXPECT_EQ(short_periods, 0u) << "periods the stream could not fill";
    EXPECT_NE(music_stream, nullptr) << "the recording plays on";
}

TEST_F(OggMusicTest, GainFollowsTheMusicVolume)
{
    make_ogg("titl", 11025, 1, 0.5, 300);
    uint8_t* header = song("titl");
    sdl3_music_set_enabled(1);
    ASSERT_EQ(sdl3_music_start(header), 1);
    struct row {
        int32_t volume;
        float gain;
    } rows[] = {{127, 1.0f}, {0, 0.0f}, {200, 1.0f}, {-5, 0.0f}};
    for (const row& r : rows) {
        sdl3_music_set_volume(r.volume);
        EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(music_stream), r.gain) << r.volume;
    }
    sdl3_music_set_volume(64);
    // Between the ends the gain is linear: 64/127 ≈ 0.504.
    EXPECT_NEAR(SDL_GetAudioStreamGain(music_stream), 64.0f / 127.0f, 1e-6);
}

TEST_F(OggMusicTest, EndOfTheRecordingLoopsAtOnce)
{
    make_ogg("titl", 8000, 1, 0.3, 400);
    uint8_t* header = song("titl");
    sdl3_music_set_enabled(1);
    ASSERT_EQ(sdl3_music_start(header), 1);
    size_t total = 0;
    for (int i = 0; i < 20; ++i) {
        total += drain_music().size();
        ASSERT_EQ(music_fill(), 1) << "pass " << i;
    }
    // Twenty passes of about 100 ms each give roughly 2 s from a 0.3 s recording, so it must have
    // looped.
    EXPECT_GT(total, static_cast<size_t>(rate)) << "more than a second from a 0.3 s recording";
    EXPECT_NE(music_stream, nullptr);
}

TEST_F(OggMusicTest, RefusedOrDamagedRecordingsLeaveTheFmSong)
{
    struct row {
        const char* what;
        int channels;
        size_t keep; // bytes kept of the file, 0 all
        bool garbage;
        bool comment_count; // the comment count raised past its packet
    } rows[] = {
        {"three channels", 3, 0, false, false},
        {"garbage", 1, 0, true, false},
        {"cut short", 1, 300, false, false},
        {"a comment count past its packet", 1, 0, false, true}, // Mend: refused before the decoder
    };
    for (const row& r : rows) {
        make_ogg("titl", 11025, r.channels, 0.5, 300);
        std::vector<uint8_t> bytes = read_file("assets/music/titl.ogg");
        if (r.garbage) {
            // 4000 bytes of 'x' are not an Ogg stream at all.
            bytes.assign(4000, 'x');
        } else if (r.keep != 0) {
            // Only the first 300 bytes are kept, which cuts the file inside its headers.
            bytes.resize(r.keep);
        } else if (r.comment_count) {
            // The comment header packet opens with type byte 3 followed by "vorbis".
            const uint8_t tag[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
            const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 7) - bytes.begin();
            ASSERT_LT(static_cast<size_t>(at), bytes.size());
            // Only the low two bytes of the 4-byte little-endian vendor length are read; the high
            // two are taken as zero.
            const size_t vendor = bytes[at + 7] | bytes[at + 8] << 8;
            // After the tag (7 bytes) and the length (4 bytes) come the vendor bytes, then the
            // comment count.
            const size_t count = at + 11 + vendor;
            const uint8_t huge[] = {0x01, 0x00, 0x00, 0x20}; // 2^29 + 1 comments
            std::copy(huge, huge + 4, bytes.begin() + static_cast<std::ptrdiff_t>(count));
        }
        write_file("assets/music/titl.ogg", bytes);
        uint8_t* header = song("titl");
        sdl3_music_set_enabled(1);
        load_audio_finalize(header);
        // Twenty ticks give any later fill the chance to start a stream that the refusal should
        // have prevented.
        for (int t = 0; t < 20; ++t) kit_run_ticks(1);
        EXPECT_EQ(music_stream, nullptr) << r.what;
        EXPECT_EQ(adlib_music_muted, 0) << r.what;
        EXPECT_EQ(audio_music_active, 1) << r.what << ": the FM song plays";
        // Switching off between rows makes each row start from the same state.
        sdl3_music_set_enabled(0);
    }
}

TEST_F(OggMusicTest, OnlyTheFourSongNamesHaveReplacements)
{
    make_ogg("titl", 11025, 1, 0.5, 300);
    uint8_t* other = song("menu");
    sdl3_music_set_enabled(1);
    EXPECT_EQ(sdl3_music_start(other), 0);
    EXPECT_EQ(music_track, -1);
    stb_vorbis* decoder = music_open("", "assets/music/", 0);
    EXPECT_NE(decoder, nullptr);
    stb_vorbis_close(decoder);
    std::string long_base(1100, 'a');
    // The base name alone exceeds the limit, so the call refuses before any file is opened.
    EXPECT_EQ(music_open(long_base.c_str(), "assets/music/", 0), nullptr) << "a path over 1023 characters";
}

} // namespace
