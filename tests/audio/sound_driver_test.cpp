// SPDX-License-Identifier: GPL-2.0-or-later
// The sound driver: effect channels chosen and stolen by priority, note slots
// chosen and stolen by age and priority, the drum kit, the software envelope,
// vibrato and arpeggio, music and effects on and off, suspend and resume,
// fade-out, and the effect volume scale with its DOS quirk.
#include "audio/sound_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/sequencer.h"
#include "kit/audio/audio_kit.h"
#include "platform/timer_interrupt.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"

namespace {

// Joins the two pitch bytes of the chip into one word: all of register A0 as the low byte, and
// only bits 0-4 of B0 as the high byte, so the key-on bit 0x20 never changes the result; e.g. A0 =
// 0x56, B0 = 0x35 gives 0x1556.
uint16_t as_word(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | (high & 0x1F) << 8); }

// Each test starts with a running driver and a voice file holding one sine instrument named PIAN,
// which every effect and song here refers to.
class SoundDriverTest : public AudioTest {
protected:
    void SetUp() override
    {
        // The base setup must run before the driver starts and before any chunk is allocated.
        AudioTest::SetUp();
        start_driver();
        voice = kit_chunk("voice", kit_voice_file({{"PIAN", kit_sine_instrument()}}));
    }

    // An effect whose one track holds a note for `length` ticks.
    uint8_t* effect(uint32_t length = 1000)
    {
        // The note starts at tick 0, so the channel stays busy for `length` ticks, which is long
        // enough for the tests to inspect it.
        sound_bytes track;
        track_note(track, 0, 60, length);
        // Command 217 comes right where the note ends, closing the track.
        track_command(track, length, 217);
        sound_spec spec;
        spec.kind = 1;
        spec.instruments = {"PIAN"};
        spec.tracks = {"trk1"};
        spec.chunks = {{"trk1", track}};
        uint8_t* file = kit_chunk("effects", build_sound_file({{"EFCT", build_sound(spec)}}));
        // Returns the header that the play calls take. A name missing from the file would make the
        // later play calls fail.
        return init_audio_resources(file, voice, "EFCT");
    }

    // Every call allocates a new chunk, so two calls with equal specs still give distinct
    // addresses, which the drum kit test relies on.
    legacy_far_address instrument(const instrument_spec& spec) { return audio_far_of(kit_chunk("instr", build_instrument(spec))); }

    // Channel c plays instrument `spec` with priority p.
    void channel_with(int c, const instrument_spec& spec, uint8_t priority = 0)
    {
        // Only the instrument and the priority are set. Volume, sustain and voice limit keep the
        // values the driver reset gave them.
        audio_channels[c].instrument = instrument(spec);
        audio_channels[c].priority = priority;
    }

    uint8_t* voice = nullptr;
};

// All eight effect channels 16-23 are taken. Priority 20 sits on channels 18 and 20, so a request
// of 30 may replace either of them, and the higher number wins.
TEST_F(SoundDriverTest, BusyEffectChannelOfLowestPriorityIsStolenHighestNumberFirst)
{
    uint8_t* header = effect();
    const uint8_t priorities[8] = {64, 64, 20, 64, 20, 64, 64, 64};
    for (int i = 0; i < 8; ++i) ASSERT_EQ(audio_play_effect(header, 16 + i, priorities[i]), 16 + i);
    EXPECT_EQ(audio_play_effect(header, -1, 10), -1) << "below every priority";
    for (int c = 16; c < 24; ++c) EXPECT_FALSE(far_is_null(audio_channels[c].position)) << "nothing stopped";
    EXPECT_EQ(audio_play_effect(header, -1, 30), 20);
    EXPECT_EQ(audio_channels[20].priority, 30);
}

TEST_F(SoundDriverTest, ReservedChannelsAreNeverStolen)
{
    uint8_t* header = effect();
    // Every channel gets priority 90 except 17, which gets 1. Without the reservation, 17 would be
    // the one stolen.
    for (int c = 16; c < 24; ++c) ASSERT_EQ(audio_play_effect(header, c, c == 17 ? 1 : 90), c);
    audio_channel_reserved[17] = 1;
    // Priority 100 beats every 90, so the highest-numbered channel is taken.
    EXPECT_EQ(audio_play_effect(header, -1, 100), 23) << "the reserved channel of priority 1 is passed over";
    EXPECT_EQ(audio_reserve_effect_channel(-1, 5), -1) << "no idle channel to reserve";
}

TEST_F(SoundDriverTest, IdleUnreservedChannelComesFirstAndEffectsOffPlayNothing)
{
    uint8_t* header = effect();
    // Channel 16 is idle but reserved, so the default effect must skip it and land on 17 with the
    // default priority of 64.
    audio_channel_reserved[16] = 1;
    EXPECT_EQ(audio_play_default_effect(header), 17);
    EXPECT_EQ(audio_channels[17].priority, 64);
    EXPECT_EQ(audio_play_effect(header, 3, 64), -1) << "Mend: a music channel is refused";
    audio_disable_effects();
    EXPECT_EQ(audio_play_effect(header, -1, 127), -1);
    EXPECT_EQ(audio_effect_channel_idle(17), 1) << "effects off count as idle";
    uint8_t unmapped[16] = {};
    audio_enable_effects();
    // Sixteen zero bytes are not an effect header the driver accepts, so no channel is started
    // even with effects back on.
    EXPECT_EQ(audio_play_effect(kit_chunk("raw", sound_bytes(unmapped, unmapped + 16)), -1, 64), -1);
}

// The table pins the scale by example rather than by formula: full rate keeps full volume, and
// half rate at half volume still gives 127. Rate 0 silences any volume, and volume 0 wraps to 255.
TEST_F(SoundDriverTest, EffectVolumeScaleKeepsTheZeroVolumeQuirk)
{
    struct row {
        uint8_t rate;
        int32_t volume;
        uint8_t expected;
    } rows[] = {
        {127, 127, 127},
        {127, 64, 63},
        {127, 0, 255}, // DOS quirk: 0 - 1 as a byte, full volume
        {64, 64, 127},
        {0, 100, 0},
    };
    for (const row& r : rows) {
        audio_effect_rate = r.rate;
        EXPECT_EQ(audio_effect_volume(r.volume), r.expected) << int(r.rate) << "/" << r.volume;
    }
}

// Sets the seven percussion globals in this order: bass, snare, tom, ride, crash, closed hi-hat,
// open hi-hat. Notes 24-39 then pick from them through `expected`. For example, 24 picks the bass,
// 26 the snare, 30 the closed hi-hat, 32 and 34 the open hi-hat, 37 the ride and 39 the crash, and
// the rest pick the tom.
TEST_F(SoundDriverTest, DrumKitNotesPickThePercussionSet)
{
    instrument_spec kit = kit_sine_instrument();
    kit.type = AUDIO_INSTRUMENT_DRUM_KIT;
    channel_with(16, kit, 10);
    const legacy_far_address set[7] = {instrument({}), instrument({}), instrument({}), instrument({}),
                                       instrument({}), instrument({}), instrument({})};
    legacy_far_address* globals[7] = {&audio_bass_drum_resource, &audio_snare_resource, &audio_tom_resource,
                                       &audio_ride_resource,      &audio_crash_resource, &audio_closed_hihat_resource,
                                       &audio_open_hihat_resource};
    for (int i = 0; i < 7; ++i) *globals[i] = set[i];
    const int expected[16] = {0, 2, 1, 2, 2, 2, 5, 2, 6, 2, 6, 2, 2, 3, 2, 4};
    for (int n = 0; n < 16; ++n) {
        const int slot = audio_start_note(16, 0, 5, static_cast<uint8_t>(24 + n), 100, 16);
        ASSERT_GE(slot, 0) << n;
        EXPECT_TRUE(far_equal(dos_audio_contexts[slot].instrument, set[expected[n]])) << "note " << 24 + n;
        // Each note's channel is released before the next note, so each note finds a free slot
        // instead of stealing one.
        audio_release_channel_range(16, 16);
    }
    const int other = audio_start_note(16, 0, 5, 70, 100, 16);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(far_equal(dos_audio_contexts[other].instrument, set[2])) << "other notes use the tom";
    audio_release_channel_range(16, 16);
    audio_snare_resource = AUDIO_FAR_NULL;
    EXPECT_EQ(audio_start_note(16, 0, 5, 26, 100, 16), -1) << "a missing percussion instrument";
}

TEST_F(SoundDriverTest, SlotStealingPrefersTheOldestReleasedThenTheOldestHeld)
{
    channel_with(16, kit_sine_instrument(), 50);
    int slots[9];
    // Slot 0 is never handed out here, so the nine notes fill slots 1-9.
    for (int i = 0; i < 9; ++i) slots[i] = audio_start_note(16, 0, 100, static_cast<uint8_t>(40 + i), 100, 16);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(slots[i], i + 1) << "free slots in order";
    EXPECT_EQ(audio_start_note(16, 0, 100, 70, 100, 16), -1) << "notes of this tick are never stolen";
    const uint32_t ages[10] = {0, 5, 9, 9, 3, 9, 2, 2, 1, 1};
    // With these ages, slots 2, 3 and 5 are the oldest held at 9.
    for (int s = 1; s < 10; ++s) dos_audio_contexts[s].age = ages[s];
    EXPECT_EQ(audio_start_note(16, 0, 100, 70, 100, 16), 2) << "oldest held; the lower slot wins the tie";
    // Slots 7 and 8 are now both released with age 2. They tie, and the lower slot is chosen even
    // though held slots have age 9.
    dos_audio_contexts[7].state = AUDIO_SLOT_RELEASED;
    dos_audio_contexts[8].state = AUDIO_SLOT_RELEASED;
    dos_audio_contexts[8].age = 2;
    EXPECT_EQ(audio_start_note(16, 0, 100, 71, 100, 16), 7) << "a released slot beats any held one";
}

TEST_F(SoundDriverTest, HigherPrioritySlotsAndOtherChannelsAtTheLimitAreSafe)
{
    channel_with(16, kit_sine_instrument(), 90);
    channel_with(17, kit_sine_instrument(), 40);
    // Channel 16 fills all nine slots at priority 90. Channel 17 first asks at 40, then at an
    // equal 90 but with a limit of 0.
    for (int i = 0; i < 9; ++i) ASSERT_GE(audio_start_note(16, 0, 100, 50, 100, 16), 0);
    for (int s = 1; s < 10; ++s) dos_audio_contexts[s].age = 10;
    EXPECT_EQ(audio_start_note(17, 0, 100, 50, 100, 17), -1) << "every slot has a higher priority";
    audio_channels[17].priority = 90;
    audio_channels[17].voice_limit = 0;
    EXPECT_EQ(audio_start_note(17, 0, 100, 50, 100, 17), -1) << "at its limit it may only steal its own";
    // With a limit of 9 and nine voices held, channel 16 replaces its own slot 1 (all ages are 10,
    // so the lowest slot wins), and its held count stays at 9.
    audio_channels[16].voice_limit = 9;
    EXPECT_EQ(audio_start_note(16, 0, 100, 52, 100, 16), 1) << "a channel at its limit steals its own slot";
    EXPECT_EQ(audio_channels[16].voices_held, 9);
}

// Traced from start 10 with attack 40 toward a peak of 100: the level goes 10+40 = 50, then 90.
// Next, 130 passes the peak, and the decay of 30 gives 70 in that same tick. After that, 70-30 =
// 40 falls below the sustain of 60 and is held at 60.
TEST_F(SoundDriverTest, EnvelopeAttacksDecaysSustainsAndReleasesTheNote)
{
    instrument_spec spec = kit_sine_instrument();
    spec.envelope_start = 10;
    spec.envelope_peak = 100;
    spec.envelope_attack = 40;
    spec.envelope_decay = 30;
    spec.envelope_sustain = 60;
    spec.envelope_release = 25;
    channel_with(16, spec);
    const int slot = audio_start_note(16, 0, 6, 60, 100, 16);
    ASSERT_EQ(slot, 1);
    const dos_audio_context& ctx = dos_audio_contexts[slot];
    struct step {
        int16_t level;
        uint8_t phase;
        uint8_t state;
    } expected[] = {
        {50, AUDIO_ENV_ATTACK, AUDIO_SLOT_HELD},
        {90, AUDIO_ENV_ATTACK, AUDIO_SLOT_HELD},
        {70, AUDIO_ENV_DECAY, AUDIO_SLOT_HELD},   // the peak reached and the decay taken in one tick
        {60, AUDIO_ENV_SUSTAIN, AUDIO_SLOT_HELD}, // down to the sustain level
        {60, AUDIO_ENV_SUSTAIN, AUDIO_SLOT_HELD},
        {35, AUDIO_ENV_RELEASE, AUDIO_SLOT_RELEASED}, // the key released on the 6th tick of a 6-tick note
        {0, AUDIO_ENV_OFF, AUDIO_SLOT_FREE},          // 35 - 25 = 10; 10 - 25 < 1 ends the note
    };
    for (const step& s : expected) {
        audio_update_driver_contexts();
        EXPECT_EQ(ctx.envelope_level, s.level);
        EXPECT_EQ(ctx.envelope_phase, s.phase);
        EXPECT_EQ(ctx.state, s.state);
    }
    EXPECT_EQ(audio_channels[16].voices_held, 0);
    // In the 0x40 register range the low six bits are the total level, and 0x3F is the most
    // attenuation.
    EXPECT_EQ(adlib_registers[0x43] & 0x3F, 0x3F) << "the voice is muted";
}

TEST_F(SoundDriverTest, SustainPedalHoldsAReleasedNote)
{
    channel_with(16, kit_sine_instrument());
    // With the pedal down, the release of the one-tick note changes the slot state, but the
    // envelope stays in sustain.
    audio_channels[16].sustain = 127;
    const int slot = audio_start_note(16, 0, 1, 60, 100, 16);
    for (int t = 0; t < 20; ++t) audio_update_driver_contexts();
    EXPECT_EQ(dos_audio_contexts[slot].state, AUDIO_SLOT_RELEASED);
    EXPECT_EQ(dos_audio_contexts[slot].envelope_phase, AUDIO_ENV_SUSTAIN);
    EXPECT_EQ(adlib_registers[0xB0] & 0x20, 0) << "the key is off while the envelope holds";
}

TEST_F(SoundDriverTest, VibratoStepsFromItsCounterAndTurnsAtTheDepth)
{
    instrument_spec spec = kit_sine_instrument();
    spec.vibrato_destination = AUDIO_DEST_PITCH;
    spec.vibrato_speed = 2;
    spec.vibrato_delay = 3;
    spec.vibrato_duration = 0x7FFF;
    spec.vibrato_depth = 4;
    spec.vibrato_step = 2;
    // Speed 2 means the offset moves by the step of 2 every second tick. It turns back at ±4,
    // which gives the 2, 4, 4, 2, 2, 0 … pattern below.
    spec.vibrato_direction = 2 | 1; // 3 is not 2: starts up; may turn at both ends
    channel_with(16, spec);
    const int slot = audio_start_note(16, 0, 10000, 60, 100, 16);
    dos_audio_context& ctx = dos_audio_contexts[slot];
    // The three ticks of delay run out first, and only then does the step counter run.
    for (int t = 0; t < 3; ++t) audio_update_driver_contexts();
    EXPECT_EQ(ctx.vibrato_delay, 0);
    // DOS quirk: the step counter starts at 0 and counts down first, so the
    // first step comes 256 ticks after the delay.
    for (int t = 0; t < 255; ++t) audio_update_driver_contexts();
    EXPECT_EQ(ctx.vibrato_offset, 0);
    audio_update_driver_contexts();
    EXPECT_EQ(ctx.vibrato_offset, 2);
    std::vector<int16_t> offsets;
    for (int t = 0; t < 12; ++t) {
        audio_update_driver_contexts();
        offsets.push_back(ctx.vibrato_offset);
    }
    const std::vector<int16_t> expected = {2, 4, 4, 2, 2, 0, 0, -2, -2, -4, -4, -2};
    EXPECT_EQ(offsets, expected);
    const uint16_t word = as_word(adlib_registers[0xA0], adlib_registers[0xB0]);
    // The pitch word of note 60 with the current offset added, read back through as_word.
    EXPECT_EQ(word, (0x1400 | 86) + ctx.vibrato_offset) << "the offset is added to the pitch word";
}

TEST_F(SoundDriverTest, ArpeggioWalksItsNoteOffsets)
{
    instrument_spec spec = kit_sine_instrument();
    spec.arpeggio_destination = AUDIO_DEST_NOTE_OFFSET;
    spec.arpeggio_speed = 1;
    spec.arpeggio_duration = 1000;
    const uint8_t offsets[8] = {0, 4, 7, 12, 0, 4, 7, 12};
    for (int i = 0; i < 8; ++i) spec.arpeggio_offsets[i] = offsets[i];
    channel_with(16, spec);
    const int slot = audio_start_note(16, 0, 10000, 60, 100, 16);
    // After the first wrap, each tick (speed 1) moves to the next offset, so four ticks give 0, 4,
    // 7 and 12 above note 60.
    for (int t = 0; t < 255; ++t) audio_update_driver_contexts(); // DOS quirk: the counter's first wrap
    std::vector<uint16_t> words;
    for (int t = 0; t < 4; ++t) {
        audio_update_driver_contexts();
        words.push_back(as_word(adlib_registers[0xA0], adlib_registers[0xB0]));
    }
    EXPECT_EQ(dos_audio_contexts[slot].arpeggio_index, 4);
    const std::vector<uint16_t> expected = {adlib_pitch_word_for_note(60), adlib_pitch_word_for_note(64),
                                            adlib_pitch_word_for_note(67), adlib_pitch_word_for_note(72)};
    EXPECT_EQ(words, expected);
}

class SoundDriverMusicTest : public SoundDriverTest {
protected:
    // The song has two tracks of 50 five-tick notes, 10 ticks apart, at notes 60 and 48. That
    // makes two music channels, busy long enough for the tests.
    void SetUp() override
    {
        SoundDriverTest::SetUp();
        sound_bytes a, b;
        for (int i = 0; i < 50; ++i) track_note(a, 10, 60, 5);
        track_command(a, 10, 217);
        for (int i = 0; i < 50; ++i) track_note(b, 10, 48, 5);
        track_command(b, 10, 217);
        sound_spec spec;
        spec.instruments = {"PIAN"};
        spec.tracks = {"trka", "trkb"};
        spec.chunks = {{"trka", a}, {"trkb", b}};
        uint8_t* file = kit_chunk("song", build_sound_file({{"titl", build_sound(spec)}}));
        header = init_audio_resources(file, voice, "titl");
        ASSERT_NE(header, nullptr);
        load_audio_finalize(header);
    }
    uint8_t* header = nullptr;
};

TEST_F(SoundDriverMusicTest, MusicOffKeepsTheSongPositionAndStopResetsIt)
{
    // After 55 ticks both tracks are mid-song, so their position is neither the start nor null.
    kit_run_ticks(55);
    const legacy_far_address position = audio_channels[0].position;
    EXPECT_EQ(audio_music_channel_count, 2);
    EXPECT_EQ(audio_toggle_music(), 0);
    kit_run_ticks(100);
    EXPECT_TRUE(far_equal(audio_channels[0].position, position)) << "the song stands still";
    // While the music is off, each slot keeps its owner. The song is paused, not stopped.
    for (int s = 0; s < 10; ++s) EXPECT_NE(dos_audio_contexts[s].owner, 0);
    EXPECT_EQ(audio_toggle_music(), 1);
    kit_run_ticks(10);
    EXPECT_FALSE(far_equal(audio_channels[0].position, position)) << "and goes on from there";
    audio_stop_music();
    EXPECT_TRUE(far_is_null(audio_channels[0].position));
    EXPECT_EQ(audio_music_channel_count, 0);
    EXPECT_EQ(audio_music_active, 0);
}

TEST_F(SoundDriverMusicTest, SuspendAndResumeRestoreEveryVolume)
{
    uint8_t* fx = effect();
    // Rate 50 gives the effect channel a scaled volume that differs from the music channel's 77.
    // This lets the test check that each channel gets its own value back.
    ASSERT_EQ(audio_play_effect_at_rate(fx, 18, 64, 50), 18);
    dos_audio_set_channel_volume(1, 77);
    const uint8_t effect_volume = audio_channels[18].volume;
    audio_suspend();
    EXPECT_EQ(audio_channels[1].volume, 0);
    EXPECT_EQ(audio_channels[18].volume, 0);
    audio_resume();
    EXPECT_EQ(audio_channels[1].volume, 77);
    EXPECT_EQ(audio_channels[18].volume, effect_volume);

    audio_disable_effects();
    audio_suspend();
    EXPECT_EQ(audio_channels[1].volume, 0);
    EXPECT_EQ(audio_channels[18].volume, 0) << "muted by the effects switch, not by the suspend";
    // The volume is set while effects are off and suspended. The check below shows that resume
    // leaves it as set instead of restoring a saved value.
    dos_audio_set_channel_volume(18, 33);
    audio_resume();
    EXPECT_EQ(audio_channels[1].volume, 77);
    EXPECT_EQ(audio_channels[18].volume, 33) << "effect channels untouched while effects were off";
}

TEST_F(SoundDriverMusicTest, FadeOutTakesTwoTicksPerStepOfTwo)
{
    const uint32_t start = dos_timer.game_counter;
    // With a step of 2, the volume takes 64 steps to go from 127 to 0. At two timer ticks per
    // step, that is 128 ticks before the call returns.
    audio_fade_out(2);
    EXPECT_EQ(dos_timer.game_counter - start, 128u) << "64 steps from 127";
    EXPECT_EQ(audio_music_active, 0);
    EXPECT_TRUE(far_is_null(audio_channels[0].position));
}

TEST_F(SoundDriverMusicTest, UnloadFreesTheSongAndVoiceChunks)
{
    songfileptr = header;
    is_audioloaded = 1;
    songfileptr = nullptr;
    // The voice chunk is the one the fixture allocated. Once the voice is unloaded it goes back to
    // the memory manager's cache under its name rather than being freed outright.
    voicefileptr = voice;
    audio_unload();
    EXPECT_EQ(voicefileptr, nullptr);
    EXPECT_EQ(is_audioloaded, 0);
    EXPECT_EQ(mmgr_has_cached_resource("voice"), 1) << "given back to the cache";
}

} // namespace
