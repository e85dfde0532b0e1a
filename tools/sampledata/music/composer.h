// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's small composer: melodies and drum grids written as text,
// parts of notes on a grid of steps, and the track events and sounds of the
// game's song and effect formats made from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/sound_writer.h"

// Music runs at 24 ticks a quarter note, so a song's tempo byte is its beats
// per minute (the sequencer plays tempo * 0.4 music ticks a second), and a
// step is a sixteenth note. Effects run once per 10 ms timer tick; there a
// step is one tick.
constexpr uint32_t MUSIC_TICKS_PER_STEP = 6;
constexpr uint32_t EFFECT_TICKS_PER_STEP = 1;
constexpr uint32_t STEPS_PER_BAR = 16;
constexpr uint8_t PART_INSTRUMENT = 255; // a note played with its part's instrument
constexpr uint8_t PART_VELOCITY = 0;     // a note at its part's velocity
constexpr uint8_t ACCENT_VELOCITY = 127;
// The highest note the voices can play: note / 12 is the block, 0..7.
constexpr int DRIVER_NOTE_HIGHEST = 95;
// Notes of the track grammar (0..128 at the channel's velocity).
constexpr int TRACK_NOTE_HIGHEST = 128;

struct score_note {
    uint32_t step;      // start
    uint32_t steps;     // length
    uint8_t note;       // the driver's note number: middle C ("C4") is 72
    uint8_t velocity;   // PART_VELOCITY or 1..127
    uint8_t instrument; // PART_INSTRUMENT or an index in the sound's list
};

struct score_part {
    std::string chunk;      // track chunk name, 4 characters
    uint8_t instrument = 0; // index in the sound's instrument list
    uint8_t volume = 127;   // channel volume
    uint8_t velocity = 127; // the channel's default velocity
    uint32_t gap_ticks = 0; // ticks cut from the end of every note
    std::vector<score_note> notes;
};

struct score {
    std::string name;                     // sound name, 4 characters
    uint8_t kind = 0;                     // 0 a song, 1 an effect
    std::vector<std::string> instruments; // names in the voice file
    uint8_t tempo = 0;                    // beats per minute; 0: no tempo command
    uint32_t ticks_per_step = MUSIC_TICKS_PER_STEP;
    uint32_t steps = 0;            // where every track restarts or ends
    bool loops = false;            // restart at the end, else end
    std::vector<score_part> parts; // tracks, one channel each
};

// The driver note of a name such as "C4", "F#5" or "Bb3" (C4 is middle C,
// 261.6 Hz on a carrier of multiplier 1), or -1.
int score_note_number(const std::string& name);

// Appends a melody written as text, starting at step `at`; returns the step
// after it. Tokens are separated by blanks: a note ("C4", "F#5"), a chord of
// notes in brackets ("[D4 F#4 A4]") or a rest ("-"), each followed by an
// optional ":n", its length in steps, which carries over to the following
// tokens (4 at first), and each note or chord optionally prefixed by "!" for
// an accent. A bar line "|" must fall on a whole bar from the start. A token
// that does not parse, or a misplaced bar line, is reported in `errors`.
uint32_t score_melody(score_part& part, uint32_t at, const std::string& text, std::vector<std::string>& errors);

// Appends hits of one drum note from a grid with one character per step
// ("x" a hit, "X" an accent, "." nothing), each `steps` long.
void score_grid(score_part& part, uint32_t at, uint8_t note, uint32_t steps, const std::string& grid,
                std::vector<std::string>& errors);

// The problems of a score: names, lengths, indexes, notes outside the track
// grammar or past the score's end. Empty when it can be written.
std::vector<std::string> score_problems(const score& s);

// The events of one part: the tempo (for the leading part of a song), the
// instrument, volume and velocity, the notes, then a restart or an end at the
// score's length.
sound_bytes compose_track(const score& s, const score_part& part, bool leads_tempo);
// The sound: its header and one track per part, the first part leading.
sound_bytes compose_sound(const score& s);

// The score's length in ticks of its channels (music ticks for a song, timer
// ticks for an effect).
uint32_t score_ticks(const score& s);
// The timer ticks (10 ms) a song's length takes at its tempo, rounded up.
uint32_t score_timer_ticks(const score& s);
