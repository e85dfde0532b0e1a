// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's songs and car sounds played from the written files by the
// game's driver and sequencer on the emulated chip (SDL's dummy audio device,
// the virtual clock): every note of a song starts, on the channel of its
// part, within the song's length; loops go round and jingles end; the title
// tune's first second is heard and no song ever reaches the rail; the drum
// kit picks the intended percussion; the car sounds end or loop as designed;
// the engine runs in the driver's doubled-multiplier mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_hooks.h"
#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "platform/dos_file.h"
#include "platform/timer_interrupt.h"
#include "runtime/file_load.h"
#include "tools/sampledata/music/sound_files.h"
#include "tools/sampledata/music/voices.h"

namespace fs = std::filesystem;

namespace {

// The float a full-scale positive 16-bit sample becomes once divided by 32768. Every peak check
// wants the output strictly below it, so any sample that reaches it fails as clipped.
constexpr float RAIL = 32767.0f / 32768.0f;

// One chip write seen as a key-on: the virtual clock's tick when it was written, the voice taken
// from the register number, and that voice's owner at that moment.
struct key_on {
    uint32_t tick;
    int voice;
    int16_t owner; // the channel whose note it is
};

// Filled by record_key_on and read by the tests. SetUp clears it, and a test clears it again
// before a fresh capture window so that only that window's notes are counted.
std::vector<key_on> key_ons;

// A write to one of the registers 0xB0..0xB8 with bit 0x20 set counts as a key-on, and the voice
// is its distance from 0xB0. For example, 0x32 written to 0xB3 records voice 3, while 0x12 to 0xB3
// or any write to 0xA3 records nothing. The third argument is ignored.
void record_key_on(uint8_t reg, uint8_t value, int)
{
    if (reg >= 0xB0 && reg <= 0xB8 && (value & 0x20) != 0)
        key_ons.push_back({dos_timer.realtime_counter, reg - 0xB0, adlib_voices[reg - 0xB0].owner});
}

// The number of notes of one part: exactly how many key-ons that part's channel must show for one
// pass.
size_t note_count(const score_part& p) { return p.notes.size(); }

class SampleSounds : public AudioTest {
protected:
    // The order matters here. The temporary directory becomes current before the set is written,
    // and the driver starts only once the files exist. The key-on hook is registered last and the
    // list is cleared, so nothing left over from an earlier test is counted.
    void SetUp() override
    {
        AudioTest::SetUp();
        old_cwd_ = fs::current_path();
        // mkdtemp fills the XXXXXX in the string's own buffer, so tmpl names the created directory
        // afterwards; a null return ends setup.
        std::string tmpl = (fs::temp_directory_path() / "moltavex-sounds-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The loaders below are given bare file names such as the song's file, so they find the
        // files written into this directory. old_cwd_ keeps the previous directory for TearDown.
        fs::current_path(dir_);
        set_ = build_sound_set();
        std::string error;
        ASSERT_TRUE(write_sound_set(set_, dir_, &error)) << error;
        start_driver();
        // A null stream means no audio device opened; the message names the SDL driver the test
        // expects.
        ASSERT_NE(adlib_stream, nullptr) << "SDL's dummy audio driver";
        audio_hooks.register_written = record_key_on;
        key_ons.clear();
    }
    // The sample data's player engine started with the driver's timer and
    // the listener at the car, its sound settled (40 ticks of smoothing); -1
    // (a failure recorded) when its files do not load.
    static int16_t settled_engine()
    {
        // Failures here are recorded with EXPECT rather than ASSERT, because a helper that returns
        // a value cannot use a fatal assertion. The -1 return lets the caller's ASSERT_GE stop the
        // test.
        uint8_t* voices = file_try_load_resource(RESOURCE_TYPE_VOICE, ENGINE_VOICES_NAME);
        uint8_t* effects = file_try_load_resource(RESOURCE_TYPE_SFX, ENGINE_EFFECTS_NAME);
        EXPECT_NE(voices, nullptr);
        EXPECT_NE(effects, nullptr);
        if (voices == nullptr || effects == nullptr) return -1;
        // The driver timer is added before the engine is created. Each test that uses this helper
        // removes the timer again at its end.
        audio_add_driver_timer();
        const int16_t handle = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, voices, effects);
        audio_start_engine(handle);
        audio_update_engine_spatial(handle, 3000, 0, 0, 0, 0, 0, 0, 5); // the listener at the car
        // Forty ticks are run and the captured output is discarded, so that later windows start
        // from a settled sound.
        kit_capture_ticks(40);
        return handle;
    }
    void TearDown() override
    {
        // The base teardown runs first, then the file layer is reset and the directory restored.
        // The error_code overloads keep a failed restore or removal from throwing out of teardown.
        AudioTest::TearDown();
        dos_file_reset();
        std::error_code ec;
        fs::current_path(old_cwd_, ec);
        fs::remove_all(dir_, ec);
    }

    uint8_t* prepare(const song_entry& song)
    {
        // Loads the song's file with the music voices and looks up the song's sound by its name.
        // Null means the song could not be prepared.
        return file_prepare_audiores(song.file.c_str(), MUSIC_VOICES_NAME, song.music.name.c_str());
    }

    sound_set set_;
    fs::path dir_;
    fs::path old_cwd_;
};

// The parameter indexes set_.songs.
class SampleSong : public SampleSounds, public ::testing::WithParamInterface<int> {};

TEST_P(SampleSong, EveryNoteStartsOnItsPartsChannelAndTheSongLoopsOrEnds)
{
    const song_entry& song = set_.songs[static_cast<size_t>(GetParam())];
    const score& s = song.music;
    uint8_t* header = prepare(song);
    ASSERT_NE(header, nullptr);
    // After finalizing, the driver must show one music channel per part of the score.
    load_audio_finalize(header);
    ASSERT_EQ(audio_music_channel_count, s.parts.size());

    // One pass of the song: its restart or end falls on the next tick.
    const uint32_t ticks = score_timer_ticks(s);
    // The hook fills key_ons throughout this capture; out holds the mixed samples of exactly one
    // pass.
    const std::vector<float> out = kit_capture_ticks(ticks);
    std::vector<size_t> per_channel(s.parts.size(), 0);
    // Every key-on must belong to a music channel from 0 to parts-1; a voice owned by no channel
    // or by an effect channel fails here. Counting per channel then catches both missed and
    // repeated notes: a part of 12 notes needs exactly 12 key-ons on its channel.
    for (const key_on& k : key_ons) {
        ASSERT_GE(k.owner, 0) << song.file;
        ASSERT_LT(static_cast<size_t>(k.owner), s.parts.size()) << song.file << ": a key-on on channel " << k.owner;
        ++per_channel[static_cast<size_t>(k.owner)];
    }
    for (size_t p = 0; p < s.parts.size(); ++p)
        EXPECT_EQ(per_channel[p], note_count(s.parts[p])) << song.file << ", part " << s.parts[p].chunk;
    EXPECT_GT(kit_peak(out), 0.05f) << song.file;
    EXPECT_LT(kit_peak(out), RAIL) << song.file << ": no sample at the rail";

    // A second window of 40 ticks tells the two endings apart. A looping song starts notes again
    // and keeps every channel's position set. A song that ends plays nothing, clears every
    // channel's position, frees every context slot, and its last 441 samples stay under 0.001.
    key_ons.clear();
    const std::vector<float> after = kit_capture_ticks(40);
    if (s.loops) {
        EXPECT_FALSE(key_ons.empty()) << song.file << ": the second pass plays";
        for (size_t c = 0; c < s.parts.size(); ++c) EXPECT_FALSE(far_is_null(audio_channels[c].position)) << song.file;
    } else {
        EXPECT_TRUE(key_ons.empty()) << song.file << ": nothing after the end";
        for (size_t c = 0; c < s.parts.size(); ++c) EXPECT_TRUE(far_is_null(audio_channels[c].position)) << song.file;
        for (int slot = 0; slot < dos_audio_context_count; ++slot)
            EXPECT_EQ(dos_audio_contexts[slot].state, AUDIO_SLOT_FREE) << song.file << ", slot " << slot;
        EXPECT_LT(kit_peak(std::vector<float>(after.end() - 441, after.end())), 0.001f) << song.file << ": silence";
    }
}

// Indexes 0 to 3, one for each of the four songs the set holds.
INSTANTIATE_TEST_SUITE_P(Songs, SampleSong, ::testing::Range(0, 4));

TEST_F(SampleSounds, FirstSecondOfTheTitleTuneIsHeardAndNeverClips)
{
    uint8_t* header = prepare(set_.songs.front());
    ASSERT_NE(header, nullptr);
    load_audio_finalize(header);
    // A hundred ticks; the size check below ties them to about one second of output.
    const std::vector<float> out = kit_capture_ticks(100);
    const int rate = kit_capture_rate();
    // At least 99% of one second of samples. For example, a rate of 44100 needs at least 43659
    // samples.
    ASSERT_GE(out.size(), static_cast<size_t>(rate * 99 / 100));
    double energy = 0;
    // The RMS is summed in double. It shows the second is loud on average, not only at one peak,
    // which kit_peak alone would accept.
    for (float x : out) energy += static_cast<double>(x) * x;
    const double rms = std::sqrt(energy / static_cast<double>(out.size()));
    EXPECT_GT(rms, 0.02) << "not silent";
    EXPECT_GT(kit_peak(out), 0.1f);
    EXPECT_LT(kit_peak(out), RAIL) << "no sample at the rail";
}

TEST_F(SampleSounds, DrumKitPicksTheIntendedPercussion)
{
    // The song is only prepared, not finalized. Channel 0 is then given the DRUM instrument by
    // hand, so each note below goes through the drum mapping.
    ASSERT_NE(prepare(set_.songs.front()), nullptr);
    audio_channels[0].instrument = audio_far_of(audioresource_find(voicefileptr, "DRUM"));
    const uint8_t notes[] = {DRUM_KICK,  DRUM_SNARE,   DRUM_CLOSED_HAT, DRUM_OPEN_HAT, DRUM_RIDE,
                             DRUM_CRASH, DRUM_TOM_LOW, DRUM_TOM_MID,    DRUM_TOM_HIGH};
    for (uint8_t note : notes) {
        // Each note starts on channel 0, and the slot it gets must be 1 or more. That slot's
        // context must carry the voice that drum_voice_name gives for the note.
        const int slot = audio_start_note(0, 0, 5, note, 127, 0);
        ASSERT_GE(slot, 1) << int{note};
        EXPECT_TRUE(far_equal(dos_audio_contexts[slot].instrument,
                              audio_far_of(audioresource_find(voicefileptr, drum_voice_name(note)))))
            << int{note} << " should play " << drum_voice_name(note);
        // One tick is run between notes, so each note gets its own tick.
        kit_run_ticks(1);
    }
}

// The parameter indexes set_.effects.
class SampleEffect : public SampleSounds, public ::testing::WithParamInterface<int> {};

TEST_P(SampleEffect, EndsOrLoopsAsDesigned)
{
    const effect_entry& e = set_.effects[static_cast<size_t>(GetParam())];
    uint8_t* voices = file_try_load_resource(RESOURCE_TYPE_VOICE, ENGINE_VOICES_NAME);
    uint8_t* effects = file_try_load_resource(RESOURCE_TYPE_SFX, ENGINE_EFFECTS_NAME);
    ASSERT_NE(voices, nullptr);
    ASSERT_NE(effects, nullptr);
    // The effect is looked up by its sound name in the loaded car sounds, linked against the
    // engine voices.
    uint8_t* header = init_audio_resources(effects, voices, e.sound.name.c_str());
    ASSERT_NE(header, nullptr) << e.sound.name;
    // The effect is started with -1 and the default priority. It must land on an effect channel,
    // not a music one.
    const int channel = audio_play_effect(header, -1, AUDIO_DEFAULT_EFFECT_PRIORITY);
    ASSERT_GE(channel, AUDIO_FIRST_EFFECT_CHANNEL);

    // Ten ticks more than the sound's length, so a sound that ends does so inside the window.
    const std::vector<float> out = kit_capture_ticks(score_ticks(e.sound) + 10);
    size_t notes = 0;
    // Every key-on in the window must be owned by the effect's own channel.
    for (const key_on& k : key_ons) {
        EXPECT_EQ(k.owner, channel) << e.sound.name;
        ++notes;
    }
    EXPECT_GT(kit_peak(out), 0.02f) << e.sound.name;
    EXPECT_LT(kit_peak(out), RAIL) << e.sound.name;
    // A looping sound plays more notes than its first part holds and is still playing. It is
    // stopped here so that the slot check below can pass. A sound that ends plays its notes
    // exactly once and leaves the channel idle.
    if (e.sound.loops) {
        EXPECT_GT(notes, note_count(e.sound.parts[0])) << e.sound.name << ": it starts again";
        EXPECT_EQ(audio_effect_channel_idle(channel), 0) << e.sound.name << ": still playing";
        audio_stop_effect_channel(channel);
    } else {
        EXPECT_EQ(notes, note_count(e.sound.parts[0])) << e.sound.name;
        EXPECT_EQ(audio_effect_channel_idle(channel), 1) << e.sound.name << ": over";
    }
    for (int slot = 0; slot < dos_audio_context_count; ++slot)
        EXPECT_EQ(dos_audio_contexts[slot].state, AUDIO_SLOT_FREE) << e.sound.name << ", slot " << slot;
}

// Indexes 0 to 7, one for each car sound.
INSTANTIATE_TEST_SUITE_P(CarSounds, SampleEffect, ::testing::Range(0, 8));

TEST_F(SampleSounds, EngineRunsInTheDoubledModeAndCrashStopsIt)
{
    const int16_t handle = settled_engine();
    ASSERT_GE(handle, 0);
    const audio_engine_handle& h = audio_timers[handle];
    // engine_context is kept one above the index that the multiplier query takes, so it must be at
    // least 1.
    ASSERT_GE(h.engine_context, 1);
    const std::vector<float> running = kit_capture_ticks(50);
    // The test expects the value 1 for the engine's context index.
    EXPECT_EQ(adlib_continuous_multiplier(h.engine_context - 1), 1);
    EXPECT_GT(kit_peak(running), 0.05f);
    EXPECT_LT(kit_peak(running), RAIL);

    // The crash must take an effect channel for its one-shot and clear running at once, before any
    // tick has run.
    audio_play_crash_and_stop_engine(handle);
    EXPECT_GE(h.oneshot_channel, AUDIO_FIRST_EFFECT_CHANNEL);
    EXPECT_EQ(h.running, 0);
    // A hundred ticks of the crash. It must be heard, stay below the rail, and leave its channel
    // idle by the end.
    const std::vector<float> crash = kit_capture_ticks(100);
    EXPECT_GT(kit_peak(crash), 0.05f);
    EXPECT_LT(kit_peak(crash), RAIL);
    EXPECT_EQ(audio_effect_channel_idle(h.oneshot_channel), 1) << "the crash is over";
    // Removes the timer that settled_engine added.
    audio_remove_driver_timer();
}

// The engine stops as the device plays it: its released note keeps its voice
// until the chip's release is heard, so no sample jumps by half the engine's
// height from the one before, and silence follows.
TEST_F(SampleSounds, TheEngineFadesWhenItStops)
{
    const int16_t handle = settled_engine();
    ASSERT_GE(handle, 0);
    std::vector<float> heard = kit_capture_ticks(20);
    // The engine's height is the peak of the 20 ticks heard before the stop.
    const float height = kit_peak(heard);
    ASSERT_GT(height, 0.05f);
    audio_stop_engine(handle);
    const std::vector<float> after = kit_capture_ticks(30);
    heard.insert(heard.end(), after.begin(), after.end());
    float step = 0;
    // The largest jump between two neighbouring samples across the 50 joined ticks. For example, a
    // height of 0.4 allows no step of 0.2 or more.
    for (size_t i = 1; i < heard.size(); ++i) step = std::max(step, std::fabs(heard[i] - heard[i - 1]));
    EXPECT_LT(step, height / 2);
    // The last 441 samples must be exactly zero, not merely quiet.
    EXPECT_EQ(kit_peak(std::vector<float>(heard.end() - 441, heard.end())), 0.0f) << "then silence";
    audio_remove_driver_timer();
}

} // namespace
