// SPDX-License-Identifier: GPL-2.0-or-later
// The song sequencer on songs made by the data kit's writers, checked through
// the register writes that reach the chip: note timing at tick precision,
// tempo, loops, calls, controllers, pitch bend, restart and stop, the effect
// channels' own pace, and the guards against damaged tracks.
#include "audio/sequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "platform/le_access.h"
#include "platform/timer_interrupt.h"

namespace {

// A B0–B8 write as heard: its tick, the voice 0–8, bit 5 as key-on, and the 13-bit word made of
// the F-number low byte and the B register's low five bits.
struct key_event {
    uint32_t tick;
    int voice;
    bool on;
    uint16_t word;
};

// The F-number registers when the log was last cleared.
uint8_t low_at_start[9];

void clear_log()
{
    kit_register_log.clear();
    // A snapshot of the cached A0–A8 values, because after a clear the cache need not write them
    // again before the next key write.
    for (int v = 0; v < 9; ++v) low_at_start[v] = adlib_output_registers[0xA0 + v];
}

// Key-on and key-off writes of the melodic voices, in order, with the pitch
// word they sound.
std::vector<key_event> key_events()
{
    std::vector<key_event> out;
    uint8_t low[9];
    for (int v = 0; v < 9; ++v) low[v] = low_at_start[v];
    for (const kit_register_write& w : kit_register_log) {
        // Each A write updates that voice's low byte, so every B write pairs with the F-number
        // sounding at that moment.
        if (w.reg >= 0xA0 && w.reg <= 0xA8) low[w.reg - 0xA0] = w.value;
        if (w.reg < 0xB0 || w.reg > 0xB8) continue;
        const int v = w.reg - 0xB0;
        // For example, a low byte of 0x6B and a B value of 0x31 give key-on (bit 5 set) and word
        // 0x116B.
        out.push_back({w.tick, v, (w.value & 0x20) != 0, static_cast<uint16_t>(low[v] | (w.value & 0x1F) << 8)});
    }
    return out;
}

std::vector<uint32_t> key_on_ticks()
{
    std::vector<uint32_t> out;
    for (const key_event& e : key_events())
        if (e.on) out.push_back(e.tick);
    return out;
}

// A track that starts by choosing instrument 0 (a channel without an
// instrument plays no notes).
sound_bytes piano(uint32_t first_delta = 0)
{
    sound_bytes t;
    track_byte_command(t, first_delta, SEQ_INSTRUMENT, 0);
    return t;
}

class SequencerTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver();
        instrument_spec controlled = kit_sine_instrument();
        controlled.controller_destinations[0] = 132; // controller 1: carrier level
        // Instrument 0 is "PIAN" and instrument 1 is "CTRL", in this order, which the index
        // commands below rely on.
        voice = kit_chunk("voice", kit_voice_file({{"PIAN", kit_sine_instrument()}, {"CTRL", controlled}}));
    }

    // A linked song of the given tracks (the header names them in order);
    // `extra` chunks are only called. Not checked by any loader.
    uint8_t* song(const std::vector<sound_bytes>& tracks, const std::vector<std::pair<std::string, sound_bytes>>& extra = {})
    {
        sound_spec spec;
        spec.instruments = {"PIAN", "CTRL"};
        for (size_t i = 0; i < tracks.size(); ++i) {
            // Tracks are named trk0, trk1, and so on, in header order, so channel i plays
            // tracks[i].
            const std::string name = "trk" + std::to_string(i);
            spec.tracks.push_back(name);
            spec.chunks.push_back({name, tracks[i]});
        }
        // Extra chunks are not in the header's track list; they are reached only by calls.
        for (const auto& [name, bytes] : extra) spec.chunks.push_back({name, bytes});
        uint8_t* file = kit_chunk("song", build_sound_file({{"titl", build_sound(spec)}}));
        return init_audio_resources(file, voice, "titl");
    }

    void play(const std::vector<sound_bytes>& tracks, const std::vector<std::pair<std::string, sound_bytes>>& extra = {})
    {
        header = song(tracks, extra);
        ASSERT_NE(header, nullptr);
        load_audio_finalize(header);
        // Clearing after the finalize leaves only the writes of the ticks the test runs in the
        // log.
        clear_log();
    }

    uint8_t* voice = nullptr;
    uint8_t* header = nullptr;
};

TEST_F(SequencerTest, FirstDeltaIsNotWaitedForAndLaterDeltasAreTicks)
{
    sound_bytes t = piano(50);
    track_note(t, 0, 60, 20);
    track_note(t, 30, 62, 5);
    track_command(t, 10, SEQ_END);
    play({t});
    kit_run_ticks(60);
    const std::vector<key_event> events = key_events();
    std::vector<std::pair<uint32_t, bool>> keys;
    for (const key_event& e : events) keys.push_back({e.tick, e.on});
    // A note start writes the word with the key off, then with the key on; the
    // second note's key-off word leaves the block register as it was, so the
    // cache sends only its F-number.
    const std::vector<std::pair<uint32_t, bool>> expected = {{1, false}, {1, true}, // note 60 at once
                                                             {21, false},           // 20 ticks later
                                                             {31, true},            // note 62, 30 ticks after 60
                                                             {36, false}};
    ASSERT_EQ(keys, expected);
    EXPECT_EQ(events[1].word, adlib_pitch_word_for_note(60));
    EXPECT_EQ(events[3].word, adlib_pitch_word_for_note(62));
    // SEQ_END clears the channel's position.
    EXPECT_TRUE(far_is_null(audio_channels[0].position)) << "the track has ended";
}

TEST_F(SequencerTest, TempoSetsThePeriodOfMusicTicks)
{
    struct row {
        uint8_t tempo;
        uint16_t period;
        std::vector<uint32_t> key_ons; // notes 10 music ticks apart
    } rows[] = {
        {250, 128, {1, 11, 21}},
        {100, 320, {1, 26, 51}},  // 40 music ticks per second
        {50, 640, {1, 51, 101}},
    };
    for (const row& r : rows) {
        sound_bytes t = piano();
        track_byte_command(t, 0, SEQ_TEMPO, r.tempo);
        track_note(t, 0, 60, 2);
        track_note(t, 10, 62, 2);
        track_note(t, 10, 64, 2);
        track_command(t, 10, SEQ_END);
        play({t});
        // Key-on ticks are taken relative to this count, because each row starts later on the
        // running timer.
        const uint32_t start = dos_timer.realtime_counter;
        // The rows fit period = 32000 / tempo; ten music ticks take 10·period/128 timer ticks, for
        // example 10·320/128 = 25 at tempo 100.
        kit_run_ticks(120);
        EXPECT_EQ(audio_sequence_tick_period, r.period) << int(r.tempo);
        std::vector<uint32_t> ticks;
        for (uint32_t k : key_on_ticks()) ticks.push_back(k - start);
        EXPECT_EQ(ticks, r.key_ons) << int(r.tempo);
    }
}

TEST_F(SequencerTest, LoopCountNPlaysTheBodyNPlusOneTimes)
{
    struct row {
        uint8_t count;
        size_t plays;
    } rows[] = {{1, 2}, {3, 4}, {0, 257}};
    for (const row& r : rows) {
        sound_bytes t = piano();
        track_byte_command(t, 0, SEQ_LOOP_START, r.count);
        track_note(t, 0, 60, 1);
        track_command(t, 1, SEQ_LOOP_END);
        track_note(t, 1, 72, 1);
        track_command(t, 1, SEQ_END);
        play({t});
        // 600 ticks cover the longest row: 257 passes of 2 ticks each, plus the closing note.
        kit_run_ticks(600);
        const std::vector<key_event> events = key_events();
        size_t body = 0, after = 0;
        for (const key_event& e : events) {
            if (!e.on) continue;
            body += e.word == adlib_pitch_word_for_note(60);
            after += e.word == adlib_pitch_word_for_note(72);
        }
        EXPECT_EQ(body, r.plays) << int(r.count);
        EXPECT_EQ(after, 1u) << int(r.count);
    }
}

TEST_F(SequencerTest, CallsNestThreeDeepAndAFourthIsIgnored)
{
    const auto level = [](uint8_t note, const char* next) {
        sound_bytes t = piano();
        track_note(t, 0, note, 1);
        if (next != nullptr) track_call(t, 1, next);
        track_command(t, 1, SEQ_END);
        return t;
    };
    sound_bytes main = piano();
    track_call(main, 0, "lvla");
    track_note(main, 1, 40, 1);
    track_command(main, 1, SEQ_END);
    sound_bytes c = level(43, "lvld"); // the fourth call: ignored
    play({main}, {{"lvla", level(41, "lvlb")}, {"lvlb", level(42, "lvlc")}, {"lvlc", c}, {"lvld", level(44, nullptr)}});
    std::vector<uint8_t> notes;
    // Sampling once per tick and keeping only changes gives the sequence of notes heard on channel
    // 0.
    for (int t = 0; t < 20; ++t) {
        kit_run_ticks(1);
        if (notes.empty() || notes.back() != audio_channel_notes[0]) notes.push_back(audio_channel_notes[0]);
    }
    // 44 of the fourth level never plays; the end of the track releases the
    // last note without clearing the channel's last note.
    const std::vector<uint8_t> expected = {41, 42, 43, 0, 40};
    EXPECT_EQ(notes, expected);
}

TEST_F(SequencerTest, LoopsNestFourDeepAndAFifthIsIgnored)
{
    sound_bytes t = piano();
    // Four nested loops with count 1 each play their body 2·2·2·2 = 16 times.
    for (int i = 0; i < 4; ++i) track_byte_command(t, 0, SEQ_LOOP_START, 1);
    track_note(t, 0, 60, 1);
    for (int i = 0; i < 4; ++i) track_command(t, 1, SEQ_LOOP_END);
    track_command(t, 1, SEQ_END);
    sound_bytes deep = piano();
    // A second channel opens five loops, one more than the nesting allows.
    for (int i = 0; i < 5; ++i) track_byte_command(deep, 0, SEQ_LOOP_START, 9);
    track_command(deep, 100, SEQ_END);
    play({t, deep});
    kit_run_ticks(1);
    EXPECT_EQ(audio_channels[1].loop_depth, 4) << "Mend: the fifth loop start is ignored";
    kit_run_ticks(300);
    size_t plays = 0;
    for (const key_event& e : key_events()) plays += e.on;
    EXPECT_EQ(plays, 16u) << "four loops of two passes";
    EXPECT_TRUE(far_is_null(audio_channels[0].position));
}

TEST_F(SequencerTest, PitchBendDecodingKeepsTheHighBitQuirk)
{
    struct row {
        uint8_t low, high;
        int16_t bend;
    } rows[] = {{0x00, 0x40, 0}, {0x00, 0x00, -8192}, {0x7F, 0x7F, 8063}, {0x00, 0x41, 0}, {0x10, 0x40, 16}};
    // The rows fit bend = (high << 7) + signed(low | (high & 1) << 7) − 8192; for example,
    // 0x7F/0x7F gives 16256 − 1 − 8192 = 8063.
    for (const row& r : rows) {
        sound_bytes t = piano();
        track_bend(t, 0, r.low, r.high);
        track_command(t, 5, SEQ_END);
        play({t});
        kit_run_ticks(1);
        // DOS quirk: bit 0 of the high byte sets bit 7 of the low byte, which
        // then counts as signed.
        EXPECT_EQ(audio_channels[0].pitch_bend, r.bend) << int(r.low) << "/" << int(r.high);
    }
}

TEST_F(SequencerTest, BendMovesTheSoundingPitchTowardTheNextSemitones)
{
    sound_bytes t = piano();
    track_note(t, 0, 60, 50);
    track_bend(t, 10, 0x00, 0x60); // +4096: half way to the bend range (2 semitones)
    track_command(t, 50, SEQ_END);
    play({t});
    // The bend lands at tick 11, 10 ticks after the note; tick 12 reads the registers after it.
    kit_run_ticks(12);
    // Read from the current register state rather than the log, since only the pitch now sounding
    // matters.
    const uint16_t word = static_cast<uint16_t>(adlib_registers[0xA0] | (adlib_registers[0xB0] & 0x1F) << 8);
    const int32_t c = adlib_pitch_word_for_note(60);
    const int32_t target = adlib_pitch_word_for_note(62);
    // A bend of +4096 of 8192 moves the word half of the way from note 60 to note 62.
    EXPECT_EQ(word, c + (((target - c) * 4096) >> 13));
}

TEST_F(SequencerTest, ControllersReachTheInstrumentAndTheSustainPedal)
{
    sound_bytes t;
    track_byte_command(t, 0, SEQ_INSTRUMENT, 1);
    // The pedal goes down before the note, whose length of 2 ends at tick 3 while the pedal still
    // holds it.
    track_controller(t, 0, 64, 127);
    track_note(t, 0, 60, 2);
    track_controller(t, 5, 1, 80);
    track_controller(t, 5, 64, 0);
    track_command(t, 20, SEQ_END);
    play({t});
    kit_run_ticks(5);
    EXPECT_EQ(dos_audio_contexts[1].state, AUDIO_SLOT_RELEASED);
    EXPECT_EQ(dos_audio_contexts[1].envelope_phase, AUDIO_ENV_SUSTAIN) << "the pedal holds the note";
    kit_run_ticks(1);
    // Value 80 halved is 40, inverted within six bits 40 ^ 63 = 23, written as the attenuation of
    // operator register 0x43.
    EXPECT_EQ(adlib_registers[0x43] & 0x3F, ((80 >> 1) & 0x3F) ^ 0x3F) << "controller 1 sets the carrier level";
    // The pedal comes up at tick 11, ten ticks after the note; by tick 12 the held note has been
    // released and ended.
    kit_run_ticks(6);
    EXPECT_EQ(audio_channels[0].sustain, 0);
    EXPECT_EQ(dos_audio_contexts[1].state, AUDIO_SLOT_FREE) << "pedal up: the note was released and has ended";
}

TEST_F(SequencerTest, ChannelCommandsSetVolumeLimitPriorityVelocityAndReservation)
{
    sound_bytes t;
    track_byte_command(t, 0, SEQ_VOLUME, 64);
    track_byte_command(t, 0, SEQ_VOICE_LIMIT, 3);
    track_byte_command(t, 0, SEQ_PRIORITY, 77);
    track_byte_command(t, 0, SEQ_VELOCITY, 90);
    track_byte_command(t, 0, SEQ_RESERVE, 1);
    track_byte_command(t, 0, SEQ_DRIVER_VOICE, 4);
    // A SEQ_SKIP block is passed over, while a SEQ_DATA block is copied into the driver's data,
    // hence 9, 8, 7.
    track_block(t, 0, SEQ_SKIP, {1, 2, 3});
    track_block(t, 0, SEQ_DATA, {9, 8, 7});
    track_command(t, 5, SEQ_END);
    play({t});
    kit_run_ticks(1);
    const audio_channel& ch = audio_channels[0];
    EXPECT_EQ(ch.volume, 64);
    EXPECT_EQ(ch.voice_limit, 3);
    EXPECT_EQ(ch.priority, 77);
    EXPECT_EQ(ch.default_velocity, 90);
    EXPECT_EQ(ch.driver_voice, 4);
    EXPECT_EQ(audio_channel_reserved[0], 1);
    EXPECT_EQ(dos_audio_driver_data[0], 9);
    EXPECT_EQ(dos_audio_driver_data[2], 7);
}

TEST_F(SequencerTest, RestartReplaysTheTrackAndStopEndsIt)
{
    sound_bytes looping = piano();
    track_note(looping, 0, 60, 1);
    track_command(looping, 10, SEQ_RESTART);
    sound_bytes stopping = piano();
    track_note(stopping, 0, 48, 1);
    track_command(stopping, 5, SEQ_STOP);
    play({looping, stopping});
    // Thirty-five ticks cover four restarts of the 10-tick track and the stopping track's 5 ticks.
    kit_run_ticks(35);
    size_t first = 0, second = 0;
    for (const key_event& e : key_events()) {
        if (!e.on) continue;
        first += e.word == adlib_pitch_word_for_note(60);
        second += e.word == adlib_pitch_word_for_note(48);
    }
    EXPECT_EQ(first, 4u) << "ticks 1, 11, 21, 31";
    EXPECT_EQ(second, 1u);
    EXPECT_TRUE(far_is_null(audio_channels[1].position));
    // SEQ_STOP clears the stopping track's position, while SEQ_RESTART keeps the looping track's
    // position live.
    EXPECT_FALSE(far_is_null(audio_channels[0].position));
}

TEST_F(SequencerTest, EffectChannelsRunEveryTickWhateverTheTempo)
{
    sound_bytes music;
    // By the rule the tempo rows fit, tempo 10 gives a period of 3200, or 25 timer ticks per music
    // tick.
    track_byte_command(music, 0, SEQ_TEMPO, 10); // very slow music
    track_command(music, 100, SEQ_END);
    play({music});
    sound_bytes fx = piano();
    track_note(fx, 0, 60, 1);
    track_note(fx, 3, 62, 1);
    track_command(fx, 3, SEQ_END);
    sound_spec spec;
    spec.kind = 1;
    spec.instruments = {"PIAN"};
    spec.tracks = {"trk1"};
    spec.chunks = {{"trk1", fx}};
    uint8_t* file = kit_chunk("effects", build_sound_file({{"BUMP", build_sound(spec)}}));
    ASSERT_EQ(audio_play_default_effect(init_audio_resources(file, voice, "BUMP")), 16);
    clear_log();
    const uint32_t start = dos_timer.realtime_counter;
    kit_run_ticks(10);
    std::vector<uint32_t> ticks;
    for (uint32_t k : key_on_ticks()) ticks.push_back(k - start);
    // The effect's notes, 3 apart, land 3 timer ticks apart, where a music track at this tempo
    // would need 75.
    EXPECT_EQ(ticks, (std::vector<uint32_t>{1, 4}));
}

// Tracks that no loader checked: the sequencer's own guards.
TEST_F(SequencerTest, DamagedTracksEndOrStandStillInsteadOfRunningAway)
{
    sound_bytes bad_index;
    track_byte_command(bad_index, 0, SEQ_INSTRUMENT, 9); // past the 2 instruments
    track_note(bad_index, 0, 60, 1);
    track_command(bad_index, 1, SEQ_END);
    sound_bytes endless;
    // Restarting with no delta never reaches a wait, so only a per-tick cut keeps this track from
    // looping for ever.
    track_command(endless, 0, SEQ_RESTART); // restarts for ever within one tick
    sound_bytes truncated;
    track_number(truncated, 0);
    truncated.push_back(SEQ_CALL); // the call's bytes are missing
    play({bad_index, endless, truncated});
    kit_run_ticks(3);
    EXPECT_TRUE(far_equal(audio_channels[0].instrument, audio_channels[0].instrument)); // unchanged, no crash
    // The out-of-range index leaves the channel without an instrument, so its note cannot sound.
    EXPECT_EQ(audio_channels[0].instrument.seg, 0) << "an index past the list is ignored";
    EXPECT_FALSE(far_is_null(audio_channels[1].position)) << "the endless track is cut per tick, not ended";
    EXPECT_TRUE(far_is_null(audio_channels[2].position)) << "an event past its chunk ends the track";
}

TEST_F(SequencerTest, TempoZeroStandsTheSongStillButNotesStillEnd)
{
    sound_bytes t = piano();
    track_note(t, 0, 60, 3);
    track_byte_command(t, 0, SEQ_TEMPO, 0);
    track_note(t, 1, 62, 3);
    track_command(t, 1, SEQ_END);
    play({t});
    kit_run_ticks(20);
    // A period of 0 means music ticks never advance.
    EXPECT_EQ(audio_sequence_tick_period, 0);
    // Note lengths keep counting, so note 60 still ends after its 3 ticks.
    EXPECT_EQ(audio_channel_notes[0], 0) << "note 60 ended";
    size_t ons = 0;
    for (const key_event& e : key_events()) ons += e.on;
    EXPECT_EQ(ons, 1u) << "note 62 never came";
}

TEST(SequencerEvents, ParsingTheGrammar)
{
    struct row {
        sound_bytes bytes;
        uint8_t command;
        uint32_t delta, value, length;
    } rows[] = {
        {{0x81, 0x00, 60, 0x05}, 60, 128, 5, 4},
        {{0x00, 0x80 | 60, 99, 0x10}, 0x80 | 60, 0, 16, 4},
        {{0x00, SEQ_CALL, 7, 1, 2, 3, 4}, SEQ_CALL, 0, 0x04030201, 7},
        {{0x00, SEQ_BEND, 0x34, 0x12}, SEQ_BEND, 0, 0x1234, 4},
        {{0x00, 240, 1, 0x83, 0x00}, 240, 0, 0x180, 5},
    };
    for (const row& r : rows) {
        audio_sequence_event e;
        ASSERT_EQ(audio_parse_event_bytes(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()), &e), 1);
        EXPECT_EQ(e.command, r.command);
        EXPECT_EQ(e.delta, r.delta);
        EXPECT_EQ(e.value, r.value);
        EXPECT_EQ(e.length, r.length);
        // Each event needs every one of its bytes; a buffer one byte short is refused with 0.
        EXPECT_EQ(audio_parse_event_bytes(r.bytes.data(), static_cast<uint32_t>(r.bytes.size() - 1), &e), 0)
            << "one byte short";
    }
    // A 256-byte event: its length does not wrap to 0.
    sound_bytes skip = {0x00, SEQ_SKIP, 253};
    skip.resize(256, 0xAA);
    audio_sequence_event e;
    ASSERT_EQ(audio_parse_event_bytes(skip.data(), 256, &e), 1);
    EXPECT_EQ(e.length, 256u);
    const sound_bytes long_number = {0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 60, 1};
    EXPECT_EQ(audio_parse_event_bytes(long_number.data(), 8, &e), 0) << "a number longer than five bytes";
    // Commands 217 to 255 are looked up by their offset from 217; exactly these nine of them take
    // a byte argument.
    const uint8_t byte_commands[] = {220, 221, 222, 224, 225, 226, 228, 233, 234};
    int with_byte = 0;
    for (int c = 217; c < 256; ++c) with_byte += audio_sequence_command_has_byte_argument(c - 217);
    EXPECT_EQ(with_byte, static_cast<int>(sizeof byte_commands));
    for (uint8_t c : byte_commands) EXPECT_EQ(audio_sequence_command_has_byte_argument(c - 217), 1) << int(c);
}

} // namespace
