// SPDX-License-Identifier: GPL-2.0-or-later
// The whole sound path measured on its real output: songs, effects and engines
// rendered by the chip every timer tick into the SDL stream, played by the
// kit's device on the virtual clock (SDL's dummy device paused). Pitch,
// mixing, the engine's rise with rpm, silence with sound off, the bounded
// queue, and a minute of sound without a gap at the main thread's paces and
// stalls.
#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "kit/reset_check.h"
#include "platform/clock.h"
#include "platform/timer_interrupt.h"

namespace {

// The chip's output rate against its native rate: 100 blocks of 441 samples
// run 49732 native samples, so every tone sounds 49732 / 49716 higher.
constexpr double HOST_STRETCH = 49732.0 / 49716.0;

// The frequency a pitch word gives a carrier of multiplier `mt` (the chip's
// table value: 1 for multiplier 0, 2 for 1).
double word_frequency(uint16_t word, int mt)
{
    const double f = (word & 0x3FF) * std::pow(2.0, (word >> 10) & 7) * 49716.0 / (1 << 20) * mt / 2.0;
    return f * HOST_STRETCH;
}

class AudioOutputTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver();
        ASSERT_NE(adlib_stream, nullptr) << "SDL's dummy audio driver";
        instrument_spec loud = kit_sine_instrument();
        voice = kit_chunk("voice", kit_voice_file({{"PIAN", kit_sine_instrument()}, {"LOUD", loud}}));
    }

    // A sound effect of one loud note lasting 300 ticks.
    uint8_t* loud_horn()
    {
        sound_bytes t;
        track_byte_command(t, 0, SEQ_INSTRUMENT, 0);
        track_note(t, 0, 76, 300);
        track_command(t, 300, SEQ_END);
        sound_spec spec;
        spec.kind = 1;
        spec.instruments = {"LOUD"};
        spec.tracks = {"trk1"};
        spec.chunks = {{"trk1", t}};
        uint8_t* file = kit_chunk("effects", build_sound_file({{"HORN", build_sound(spec)}}));
        return init_audio_resources(file, voice, "HORN");
    }

    uint8_t* song(const std::vector<uint8_t>& notes, uint32_t length)
    {
        sound_spec spec;
        spec.instruments = {"PIAN"};
        for (size_t i = 0; i < notes.size(); ++i) {
            sound_bytes t;
            track_byte_command(t, 0, SEQ_INSTRUMENT, 0);
            track_note(t, 0, notes[i], length);
            track_command(t, length, SEQ_END);
            spec.tracks.push_back("trk" + std::to_string(i));
            spec.chunks.push_back({"trk" + std::to_string(i), t});
        }
        uint8_t* file = kit_chunk("song", build_sound_file({{"song", build_sound(spec)}}));
        return init_audio_resources(file, voice, "song");
    }

    uint8_t* voice = nullptr;
};

TEST_F(AudioOutputTest, SongNoteSoundsAtThePitchOfItsFNumber)
{
    load_audio_finalize(song({69}, 200));
    kit_capture_ticks(10);
    const std::vector<float> out = kit_capture_ticks(100);
    const int rate = kit_capture_rate();
    ASSERT_GT(out.size(), static_cast<size_t>(rate / 2));
    const double expected = word_frequency(adlib_pitch_word_for_note(69), 2); // F 144, block 5
    EXPECT_NEAR(kit_zero_crossing_frequency(out, rate), expected, expected * 0.002);
    EXPECT_NEAR(expected, 218.55, 0.01);
}

TEST_F(AudioOutputTest, FrequencyModeNoteIsTenCentsFlatByDesign)
{
    audio_channels[16].instrument = audio_far_of(audioresource_find(voice, "PIAN"));
    ASSERT_GE(audio_start_note(16, 7040, -32, AUDIO_FREQUENCY_NOTE, 127, 16), 0); // 440 Hz asked
    kit_capture_ticks(5);
    const std::vector<float> out = kit_capture_ticks(100);
    const double measured = kit_zero_crossing_frequency(out, kit_capture_rate());
    // DOS quirk: F-numbers computed for 50000 Hz give 436.96 Hz, and the host
    // rate adds 0.036 %.
    EXPECT_NEAR(measured, 436.96 * HOST_STRETCH, 0.3);
}

TEST_F(AudioOutputTest, MusicAndEffectsMixWithinTheDacsRange)
{
    load_audio_finalize(song({45, 52, 57, 61, 64, 69}, 300));
    uint8_t* horn = loud_horn();
    for (int i = 0; i < 3; ++i) ASSERT_GE(audio_play_effect(horn, -1, 64), 16);
    kit_capture_ticks(5);
    const std::vector<float> out = kit_capture_ticks(100);
    const int rate = kit_capture_rate();
    const float peak = kit_peak(out);
    EXPECT_GT(peak, 0.2f) << "nine voices sound";
    EXPECT_LT(peak, 32767.0f / 32768.0f) << "no sample at the rail";
    const double music = kit_goertzel(out, rate, word_frequency(adlib_pitch_word_for_note(45), 2));
    const double effect = kit_goertzel(out, rate, word_frequency(adlib_pitch_word_for_note(76), 2));
    const double between = kit_goertzel(out, rate, 1000.0);
    EXPECT_GT(music, 20 * between);
    EXPECT_GT(effect, 20 * between);
}

TEST_F(AudioOutputTest, EnginePitchRisesWithRpm)
{
    instrument_spec engine;
    engine.rpm_divisor = 4;
    engine.base_pitch = 200;
    engine.modulator = {15, 0, 0, 15, 63, 0, 2, 0, 1, 0, 0, 0}; // plain patch: the doubled mode
    engine.carrier = {15, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 0};
    uint8_t* engine_voice = kit_chunk("engvoice", kit_voice_file({{"ENGI", engine}}));
    uint8_t* no_effects = kit_chunk("engfx", build_sound_file({}));
    audio_add_driver_timer();
    const int16_t handle = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, engine_voice, no_effects);
    audio_start_engine(handle);
    double previous = 0;
    for (uint16_t rpm : {2000, 4000, 6000}) {
        audio_update_engine_spatial(handle, rpm, 0, 0, 0, 0, 0, 0, 5);
        kit_capture_ticks(60); // the smoothing settles
        const std::vector<float> out = kit_capture_ticks(60);
        const double measured = kit_zero_crossing_frequency(out, kit_capture_rate());
        // Carrier multiplier 0 halves the frequency the pitch word is made for.
        const double expected = word_frequency(adlib_pitch_word_for_frequency(audio_timers[handle].last_pitch), 1);
        EXPECT_NEAR(measured, expected, expected * 0.003) << rpm;
        EXPECT_NEAR(measured, (200 * 16 + rpm / 4) / 32.0, 2.5) << rpm << ": about pitch / 16 / 2 Hz";
        EXPECT_GT(measured, previous * 1.05) << rpm;
        previous = measured;
    }
    audio_remove_driver_timer();
}

TEST_F(AudioOutputTest, SoundOffIsSilent)
{
    audio_toggle_music();
    audio_toggle_effects();
    load_audio_finalize(song({60, 64, 67}, 300));
    uint8_t* file = kit_chunk("effects", build_sound_file({{"HORN", build_sound(sound_spec{1, {"PIAN"}, {}, {}})}}));
    EXPECT_EQ(audio_play_default_effect(init_audio_resources(file, voice, "HORN")), -1);
    const std::vector<float> out = kit_capture_ticks(50);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(kit_peak(out), 0.0f);

    // An engine still starts from the car's events, at channel volume 0: its
    // carrier at level 63 stays below -54 dB of full scale.
    instrument_spec engine;
    engine.base_pitch = 100;
    uint8_t* engine_voice = kit_chunk("engvoice", kit_voice_file({{"ENGI", engine}}));
    audio_add_driver_timer();
    const int16_t handle = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, engine_voice, file);
    audio_start_engine(handle);
    audio_update_engine_spatial(handle, 3000, 0, 0, 0, 0, 0, 0, 5);
    EXPECT_LT(kit_peak(kit_capture_ticks(50)), 0.002f);
    audio_remove_driver_timer();
}

TEST_F(AudioOutputTest, QueueStaysBoundedWhenTheTimerCatchesUp)
{
    load_audio_finalize(song({60}, 2000));
    // A long stall: 485 ticks in one pump, the last of which finds the queue
    // beyond its limit.
    clock_virtual_advance_ms(4850);
    sdl3_timer_pump();
    EXPECT_EQ(dos_timer.realtime_counter, 485u);
    const int queued = SDL_GetAudioStreamQueued(adlib_stream);
    EXPECT_LE(queued, audio_output_limit_bytes() + AUDIO_BLOCK_BYTES);
    EXPECT_GE(queued, audio_output_lead_bytes()) << "the drop leaves the lead queued";
}

// How the main thread pumps (the gaps between pumps, repeated) and how the
// device keeps time.
struct pump_pace {
    const char* name;
    std::vector<uint32_t> gaps_ms;
    kit_device_pace device;
    bool mute_switches; // Ogg music starting and stopping every 2 s
    bool stalls;        // gaps longer than the lead: the device thread renders
    uint32_t device_frames = 0; // the device's period (SDL_AUDIO_DEVICE_SAMPLE_FRAMES); 0: SDL's own
};

void PrintTo(const pump_pace& pace, std::ostream* os) { *os << pace.name; }

class AudioOutputPaceTest : public AudioOutputTest, public ::testing::WithParamInterface<pump_pace> {
protected:
    // The device's period is chosen before SDL opens the device.
    void SetUp() override
    {
        if (GetParam().device_frames != 0)
            SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, std::to_string(GetParam().device_frames).c_str());
        AudioOutputTest::SetUp();
    }
    void TearDown() override
    {
        AudioOutputTest::TearDown();
        SDL_ResetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES);
    }
    void start_engine_and_song() { kit_start_engine_and_song(voice); }
};

// Whatever the pace of a normally running main thread (at least a pump every
// lead: two device periods, 46 ms with SDL's usual 1024 frames, and never
// under 50 ms however short the period) and whatever period the device
// takes, the device never finds the queue short: a minute of engine and
// music without a stretch of silence, and never a drop of queued sound; all
// of it rendered by the main thread, so the sound is the same as with no
// device thread at all. A main thread that stalls longer than the lead (a
// long picture, a load, the window system holding the display) lets the
// queue run dry: the chip plays on from the device thread, with no frame
// made up and no silence.
TEST_P(AudioOutputPaceTest, AMinuteOfEngineAndMusicPlaysWithoutAGap)
{
    const pump_pace& pace = GetParam();
    start_engine_and_song();
    kit_run_ticks(1);
    kit_device_start(0, pace.device);
    const uint32_t period = pace.device_frames != 0 ? pace.device_frames : 1024;
    ASSERT_EQ(kit_device_period_frames(), period) << "SDL's device period at 44100 Hz";
    EXPECT_EQ(audio_output_device_period_frames(), period) << "the period the output found";
    EXPECT_GE(audio_output_lead_bytes(), static_cast<int32_t>(2 * 2 * period)) << "the lead lasts two periods";
    const uint64_t end_ms = clock_milliseconds() + 60000;
    int max_queued = 0;
    bool muted = false;
    uint64_t next_switch = clock_milliseconds() + 2000;
    for (size_t i = 0; clock_milliseconds() < end_ms; ++i) {
        clock_virtual_advance_ms(pace.gaps_ms[i % pace.gaps_ms.size()]);
        sdl3_timer_pump();
        if (pace.mute_switches && clock_milliseconds() >= next_switch) {
            muted = !muted;
            sdl3_audio_set_music_muted(muted ? 1 : 0);
            next_switch += 2000;
        }
        max_queued = std::max(max_queued, SDL_GetAudioStreamQueued(adlib_stream));
    }
    kit_device_catch_up();
    const std::vector<float>& out = kit_device_output();
    const int rate = kit_capture_rate();
    ASSERT_GE(out.size(), static_cast<size_t>(rate) * 59);
    EXPECT_EQ(kit_device_short_frames(), 0u) << pace.name << ": frames the device made up with silence";
    const kit_silence silence = kit_silent_stretches(out, rate, 5.0);
    EXPECT_EQ(silence.stretches, 0) << pace.name << ", the longest " << silence.longest_ms << " ms";
    EXPECT_GT(kit_peak(out), 0.05f);
    if (pace.stalls) {
        // The catch-up after a stall drops what goes beyond the limit.
        EXPECT_LE(max_queued, audio_output_limit_bytes() + AUDIO_BLOCK_BYTES) << pace.name << ": the queue stays bounded";
        EXPECT_GT(audio_output_device_rendered_frames(), 0u) << pace.name << ": the device thread played on";
    } else {
        EXPECT_LE(max_queued, audio_output_limit_bytes()) << pace.name << ": nothing queued is dropped";
        EXPECT_EQ(audio_output_device_rendered_frames(), 0u) << pace.name << ": the main thread rendered everything";
    }
}

// SDL's dummy and disk devices run 1 % fast (the figures of the disk device
// before the lead: pairs of 13 ms gaps every few seconds); a sound card runs
// to its own crystal, a little off the system clock either way.
const std::vector<uint32_t> PICTURES_60_HZ = {17, 17, 16};
const std::vector<uint32_t> PICTURES_30_HZ_AND_A_SLOW_ONE = {33, 33, 33, 33, 33, 33, 33, 33, 33, 33,
                                                             33, 33, 33, 33, 33, 33, 33, 33, 33, 33,
                                                             33, 33, 33, 33, 33, 33, 33, 33, 45};
// The gaps of `pictures` for `every_ms`, then a stall of `stall_ms`.
std::vector<uint32_t> pace_with_stalls(const std::vector<uint32_t>& pictures, uint32_t every_ms, uint32_t stall_ms)
{
    std::vector<uint32_t> gaps;
    for (uint32_t t = 0; t < every_ms; t += gaps.back()) gaps.push_back(pictures[gaps.size() % pictures.size()]);
    gaps.push_back(stall_ms);
    return gaps;
}

INSTANTIATE_TEST_SUITE_P(
    Paces, AudioOutputPaceTest,
    ::testing::Values(pump_pace{"menu polls every millisecond", {1}, kit_device_pace::exact, false, false},
                      pump_pace{"menu polls, SDL's device", {1}, kit_device_pace::whole_milliseconds, false, false},
                      pump_pace{"race pictures at 60 Hz", PICTURES_60_HZ, kit_device_pace::exact, false, false},
                      pump_pace{"race pictures at 60 Hz, SDL's device", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, false, false},
                      pump_pace{"pictures at 30 Hz, a slow one each second, SDL's device",
                                PICTURES_30_HZ_AND_A_SLOW_ONE, kit_device_pace::whole_milliseconds, false, false},
                      pump_pace{"a pump every 46 ms", {46}, kit_device_pace::exact, false, false},
                      pump_pace{"Ogg music starting and stopping, SDL's device", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, true, false},
                      pump_pace{"pictures at 60 Hz and a 200 ms stall every 3 s, SDL's device",
                                pace_with_stalls(PICTURES_60_HZ, 3000, 200), kit_device_pace::whole_milliseconds, false, true},
                      pump_pace{"pictures at 60 Hz and a 700 ms stall every 3 s, SDL's device",
                                pace_with_stalls(PICTURES_60_HZ, 3000, 700), kit_device_pace::whole_milliseconds, false, true},
                      pump_pace{"a 700 ms stall every 3 s and Ogg music starting and stopping, SDL's device",
                                pace_with_stalls(PICTURES_60_HZ, 3000, 700), kit_device_pace::whole_milliseconds, true, true},
                      pump_pace{"a pump every 120 ms", {120}, kit_device_pace::exact, false, true},
                      pump_pace{"pictures at 30 Hz, a slow one each second, a device of 512 frames",
                                PICTURES_30_HZ_AND_A_SLOW_ONE, kit_device_pace::exact, false, false, 512},
                      pump_pace{"race pictures at 60 Hz, a device of 256 frames", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, false, false, 256},
                      pump_pace{"race pictures at 60 Hz, a device of 2048 frames", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, false, false, 2048},
                      pump_pace{"race pictures at 60 Hz, a device of 4096 frames", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, false, false, 4096},
                      pump_pace{"pictures at 30 Hz, a slow one each second, a device of 4096 frames",
                                PICTURES_30_HZ_AND_A_SLOW_ONE, kit_device_pace::exact, false, false, 4096},
                      pump_pace{"Ogg music starting and stopping, a device of 8192 frames", PICTURES_60_HZ,
                                kit_device_pace::whole_milliseconds, true, false, 8192},
                      pump_pace{"a pump every 180 ms, a device of 4096 frames", {180}, kit_device_pace::exact, false,
                                false, 4096},
                      pump_pace{"a 700 ms stall every 3 s, a device of 4096 frames",
                                pace_with_stalls(PICTURES_60_HZ, 3000, 700), kit_device_pace::whole_milliseconds, false,
                                true, 4096}),
    [](const ::testing::TestParamInfo<pump_pace>& info) {
        std::string name;
        for (const char* c = info.param.name; *c != 0; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// The register-write trace counts on the chip's clock. A pump 100 ms late lets
// the queue run dry and the device renders on (its callback, as SDL's device
// thread calls it); those samples count too, so when the race is over the
// trace's clock stands at what the device played plus what is still queued
// (the late pump's catch-up stays under the limit, whatever the device's
// period: nothing was dropped).
class AudioOutputTraceTest : public AudioOutputTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The device's period (0: SDL's own) is chosen before SDL opens the device.
    void SetUp() override
    {
        path = kit_trace_start();
        ASSERT_FALSE(path.empty());
        if (GetParam() != 0) SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, std::to_string(GetParam()).c_str());
        AudioOutputTest::SetUp();
    }
    void TearDown() override
    {
        AudioOutputTest::TearDown();
        SDL_ResetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES);
        kit_trace_stop(path);
    }
    std::string path;
};

TEST_P(AudioOutputTraceTest, TheTracesClockCountsWhatTheDeviceRenderedItself)
{
    kit_start_engine_and_song(voice);
    kit_run_ticks(1);
    kit_device_start(0, kit_device_pace::exact);
    if (GetParam() != 0) {
        ASSERT_EQ(audio_output_device_period_frames(), GetParam());
    }
    const std::vector<uint32_t> gaps = {17, 17, 16, 17, 17, 16, 100, 17, 17, 16};
    for (uint32_t gap : gaps) {
        clock_virtual_advance_ms(gap);
        sdl3_timer_pump();
    }
    kit_device_catch_up();
    const uint64_t played = kit_device_output().size() - kit_device_short_frames();
    const uint64_t queued = static_cast<uint64_t>(SDL_GetAudioStreamQueued(adlib_stream)) / 2;
    const uint64_t by_the_device = audio_output_device_rendered_frames();
    EXPECT_GT(by_the_device, 0u) << "the late pump let the queue run dry";
    dos_audio_shutdown();

    const kit_trace trace = kit_trace_read(path);
    ASSERT_TRUE(trace.ended);
    EXPECT_GT(trace.writes, 0);
    ASSERT_EQ(trace.cleared, 0) << "nothing dropped";
    EXPECT_EQ(trace.end_frames, played + queued) << by_the_device << " samples rendered by the device";
}

INSTANTIATE_TEST_SUITE_P(DevicePeriods, AudioOutputTraceTest, ::testing::Values(0u, 512u, 256u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 0 ? std::string("SDLsOwn")
                                                    : std::to_string(info.param) + "Frames";
                         });

// The sound layer's reset after a song, three effects and an engine played
// and the music switched off: every global of the layer is back as at
// program start.
TEST_F(AudioOutputTest, TheSoundLayersResetPutsBackEveryGlobalOfTheLayer)
{
    load_audio_finalize(song({45, 52, 57}, 300));
    uint8_t* horn = loud_horn();
    for (int i = 0; i < 3; ++i) ASSERT_GE(audio_play_effect(horn, -1, 64), 16);
    kit_run_ticks(20);
    audio_toggle_music();
    ASSERT_EQ(audio_music_enabled, 0);
    kit_run_ticks(20);

    kit_expect_reset_puts_back("audio", audio_reset, 10);
}

} // namespace
