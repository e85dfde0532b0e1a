// The whole sound path measured on its real output: songs, effects and engines
// rendered by the chip every timer tick into the SDL stream (SDL's dummy
// device, kept paused so that the test reads the stream itself), driven by
// the virtual clock. Pitch, mixing, the engine's rise with rpm, silence with
// sound off, and the bounded queue.
#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cmath>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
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
    uint8_t* horn = init_audio_resources(file, voice, "HORN");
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
    clock_virtual_advance_ms(5000); // a long stall: 500 ticks in one pump
    sdl3_timer_pump();
    EXPECT_EQ(dos_timer.realtime_counter, 500u);
    const int queued = SDL_GetAudioStreamQueued(adlib_stream);
    EXPECT_LE(queued, AUDIO_QUEUE_LIMIT_BYTES + 882);
    EXPECT_GT(queued, 0);
}

} // namespace
