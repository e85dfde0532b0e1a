// SPDX-License-Identifier: GPL-2.0-or-later
// The composer: note names, melodies and drum grids read from text (lengths
// that carry over, chords, rests, accents, bar lines), the problems of a
// score, and its tracks as the sequencer's own decoder reads them.
#include "tools/sampledata/music/composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_container.h"
#include "audio/sequencer.h"
#include "platform/le_access.h"

namespace {

// C0 is note 24 and each octave adds 12, so C4 is 72 and A3 is 69. Letters may be lower case, Cb4
// drops to 71 and B#3 rises to 72. G8 (127) is the highest accepted; A8 would be 129 and gives -1,
// as do a missing or two-digit octave, trailing text, an unknown letter and the empty name.
TEST(Composer, NoteNames)
{
    const struct {
        const char* name;
        int note;
    } rows[] = {
        {"C4", 72},  {"A3", 69}, {"F#5", 90}, {"Bb3", 70}, {"c4", 72}, {"Cb4", 71}, {"B#3", 72},  {"C0", 24},
        {"G8", 127}, {"A8", -1}, {"H4", -1},  {"C", -1},   {"C#", -1}, {"C10", -1}, {"C#4x", -1}, {"", -1},
    };
    for (const auto& r : rows) EXPECT_EQ(score_note_number(r.name), r.note) << r.name;
}

TEST(Composer, MelodyLengthsCarryOverAndChordsShareAStep)
{
    score_part p;
    std::vector<std::string> errors;
    // The melody starts at step 16 with a length of 4. D4:2 sets 2, and E4 reuses it, ending at
    // 24. The chord puts three notes at 24 for 8 steps. The rest takes 32 to 40, and !G4:8 ends at
    // 48.
    const uint32_t end = score_melody(p, 16, "| C4 D4:2 E4 [C4 E4 G4]:8 - !G4:8 |", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(end, 48u); // the rest takes the carried 8
    ASSERT_EQ(p.notes.size(), 7u);
    const struct {
        uint32_t step, steps;
        uint8_t note, velocity;
    } expected[] = {{16, 4, 72, 0}, {20, 2, 74, 0}, {22, 2, 76, 0},  {24, 8, 72, 0},
                    {24, 8, 76, 0}, {24, 8, 79, 0}, {40, 8, 79, 127}};
    for (size_t i = 0; i < p.notes.size(); ++i) {
        EXPECT_EQ(p.notes[i].step, expected[i].step) << i;
        EXPECT_EQ(p.notes[i].steps, expected[i].steps) << i;
        EXPECT_EQ(p.notes[i].note, expected[i].note) << i;
        EXPECT_EQ(p.notes[i].velocity, expected[i].velocity) << i;
        EXPECT_EQ(p.notes[i].instrument, PART_INSTRUMENT) << i;
    }
}

TEST(Composer, BadTextIsReported)
{
    const struct {
        const char* text;
        const char* found;
    } rows[] = {
        {"C4:0", "a bad token"},     {"C4:x", "a bad token"},         {"!-", "a bad token"},
        {"H4", "a bad note"},        {"[C4 E4", "an unclosed chord"}, {"C4:3 |", "a bar line 3 steps into a bar"},
        {"[C4 Q4]:4", "a bad note"},
    };
    // Each bad text must give exactly one error, and its message must name the kind of fault.
    for (const auto& r : rows) {
        score_part p;
        std::vector<std::string> errors;
        score_melody(p, 0, r.text, errors);
        ASSERT_EQ(errors.size(), 1u) << r.text;
        EXPECT_NE(errors.front().find(r.found), std::string::npos) << r.text << ": " << errors.front();
    }
    score_part p;
    std::vector<std::string> errors;
    // Each grid character is one step. "x" at 0 and "X" at 2 become notes, the "X" one accented.
    // The unknown "o" is the single error, and the notes before it are kept.
    score_grid(p, 0, 24, 2, "x.X.o", errors);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[1].step, 2u);
    EXPECT_EQ(p.notes[1].velocity, ACCENT_VELOCITY);
}

// A 16-step song with a lead melody starting at step 2 and a drum grid. The hand-added note at
// step 15 lasts one step, so it ends exactly at the score's end, which ProblemsOfAScore relies on.
score small_song()
{
    score s;
    s.name = "TEST";
    s.instruments = {"LEAD", "DRUM"};
    s.tempo = 120;
    s.steps = 16;
    s.loops = true;
    score_part a;
    a.chunk = "lead";
    a.velocity = 100;
    a.gap_ticks = 1;
    std::vector<std::string> errors;
    score_melody(a, 2, "C4:4 !E4:2 [G4 C5]:8", errors);
    // Fields are step, steps, note, velocity and instrument, so this one note switches the lead
    // part to instrument 1.
    a.notes.push_back({15, 1, 60, PART_VELOCITY, 1}); // another instrument for one note
    score_part b;
    b.chunk = "drum";
    b.instrument = 1;
    score_grid(b, 0, 24, 2, "x...x...x...x...", errors);
    s.parts = {a, b};
    return s;
}

TEST(Composer, TracksReadBackThroughTheSequencersDecoder)
{
    const score s = small_song();
    ASSERT_TRUE(score_problems(s).empty()) << score_problems(s).front();
    // The true flag makes this the leading part, the only one whose track opens with the tempo.
    const sound_bytes t = compose_track(s, s.parts[0], true);
    struct event {
        uint32_t tick;
        uint8_t command;
        uint32_t value; // byte argument or note duration
    };
    std::vector<event> got;
    uint32_t at = 0, tick = 0;
    // Walks the track event by event, summing deltas into absolute ticks. Any event the decoder
    // rejects stops the test at its byte offset.
    while (at < t.size()) {
        audio_sequence_event e;
        ASSERT_EQ(audio_parse_event_bytes(t.data() + at, static_cast<uint32_t>(t.size() - at), &e), 1) << at;
        tick += e.delta;
        // For note commands the value is the note's duration; for other commands it is the byte
        // argument.
        got.push_back({tick, e.command, e.command <= SEQ_NOTE_LAST ? e.value : e.byte_argument});
        at += e.length;
    }
    // There are 6 ticks per step (96 over 16 steps). C4 at step 2 starts at tick 12 and lasts 24 -
    // 1 = 23 after the one-tick gap. The accented E4 switches velocity to 127 and back. The
    // step-15 note switches instrument at tick 90 and lasts 6 - 1 = 5. The loop restarts at tick
    // 96.
    const std::vector<event> expected = {
        {0, SEQ_TEMPO, 120},
        {0, SEQ_INSTRUMENT, 0},
        {0, SEQ_VOLUME, 127},
        {0, SEQ_VELOCITY, 100},
        {12, 72, 23},
        {36, SEQ_VELOCITY, 127},
        {36, 76, 11},
        {48, SEQ_VELOCITY, 100},
        {48, 79, 47},
        {48, 84, 47},
        {90, SEQ_INSTRUMENT, 1},
        {90, 60, 5},
        {96, SEQ_RESTART, 0},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].tick, expected[i].tick) << i;
        EXPECT_EQ(got[i].command, expected[i].command) << i;
        EXPECT_EQ(got[i].value, expected[i].value) << i;
    }
    // Only the leading part sets the tempo; a score that does not loop ends.
    score ends = s;
    ends.loops = false;
    const sound_bytes drums = compose_track(ends, ends.parts[1], false);
    // Byte 1 of the drum track is already the instrument command, with no tempo ahead of it.
    // Without looping, the track ends in SEQ_END rather than SEQ_RESTART.
    EXPECT_EQ(drums[1], SEQ_INSTRUMENT);
    EXPECT_EQ(drums.back(), SEQ_END);

    // The sound passes the checks the game's loader makes.
    sound_bytes file = build_sound_file({{"TEST", compose_sound(s)}});
    EXPECT_TRUE(audio_sound_file_valid(file.data(), static_cast<uint32_t>(file.size()), false))
        << audio_container_error;
}

TEST(Composer, ProblemsOfAScore)
{
    const struct {
        const char* what;
        void (*damage)(score&);
    } rows[] = {
        {"a sound name", [](score& s) { s.name = "TOOLONG"; }},
        {"instrument name", [](score& s) { s.instruments[0] = "LED"; }},
        {"chunk name", [](score& s) { s.parts[1].chunk = "lead"; }},
        {"chunk name", [](score& s) { s.parts[1].chunk = "hdr1"; }},
        {"instrument index", [](score& s) { s.parts[0].instrument = 2; }},
        {"instrument index", [](score& s) { s.parts[0].notes[0].instrument = 7; }},
        {"default velocity", [](score& s) { s.parts[0].velocity = 0; }},
        {"past the score's end", [](score& s) { s.steps = 15; }},
        {"no length left", [](score& s) { s.parts[0].gap_ticks = 6; }},
        {"past the track grammar", [](score& s) { s.parts[0].notes[0].note = 129; }},
        {"no parts", [](score& s) { s.parts.clear(); }},
        {"no length", [](score& s) { s.steps = 0; }},
    };
    // Each row damages a fresh song in one way, and the first problem reported must name it. The
    // cases include a seven-letter sound name and a three-letter instrument name. A duplicate
    // chunk name is also caught. Fifteen steps leave the step-15 note past the end. A 6-tick gap
    // consumes all 6 ticks of a one-step note.
    for (const auto& r : rows) {
        score s = small_song();
        r.damage(s);
        const std::vector<std::string> problems = score_problems(s);
        ASSERT_FALSE(problems.empty()) << r.what;
        EXPECT_NE(problems.front().find(r.what), std::string::npos) << r.what << ": " << problems.front();
    }
}

TEST(Composer, SongLengthInTimerTicks)
{
    score s = small_song();
    // 64 steps at 6 ticks each give 384 music ticks.
    s.steps = 64;  // 384 music ticks
    s.tempo = 132; // a music tick every 242 / 128 timer ticks
    EXPECT_EQ(score_ticks(s), 384u);
    // The conversion rounds up: 384 * 242 = 92928 divides evenly by 128 to 726, so the added 127
    // changes nothing here.
    EXPECT_EQ(score_timer_ticks(s), (384u * 242 + 127) / 128);
    // With tempo 0, 64 steps come to 64 timer ticks.
    s.tempo = 0; // effects: one tick per timer tick
    s.ticks_per_step = EFFECT_TICKS_PER_STEP;
    EXPECT_EQ(score_timer_ticks(s), 64u);
}

} // namespace
