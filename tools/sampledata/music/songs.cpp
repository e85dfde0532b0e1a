// SPDX-License-Identifier: GPL-2.0-or-later
// The four songs. Melodies, chords and bass lines are written as text for the
// composer (a step is a sixteenth note, "|" a bar line), drums as grids of
// steps on the driver's drum kit.
#include "tools/sampledata/music/songs.h"

#include <initializer_list>

#include "tools/sampledata/music/voices.h"

namespace {

// One instrument row of a drum bar: the drum note, the length given to each of its hits, and a
// grid string passed to score_grid with one character per step.
struct drum_line {
    uint8_t note;
    uint32_t steps; // length of each hit
    const char* grid;
};

// Searches by position, so the score's instruments must already be set when a part is made. With
// duplicate names the first one wins.
uint8_t instrument_index(const score& s, const std::string& name)
{
    for (size_t i = 0; i < s.instruments.size(); ++i) {
        if (s.instruments[i] == name) return static_cast<uint8_t>(i);
    }
    return 255; // reported by the score's checks
}

// Resolves the instrument name against s.instruments and copies the other settings as given. Every
// builder below calls it after assigning s.instruments.
score_part make_part(const score& s, const char* chunk, const char* instrument, uint8_t volume, uint8_t velocity,
                     uint32_t gap_ticks)
{
    score_part p;
    p.chunk = chunk;
    p.instrument = instrument_index(s, instrument);
    p.volume = volume;
    p.velocity = velocity;
    p.gap_ticks = gap_ticks;
    return p;
}

// The bar number times STEPS_PER_BAR gives the start step, and every line of the call starts
// there. A second call for the same bar adds its lines on top of the first, as the crash calls do.
void drum_bar(score_part& p, uint32_t bar, std::initializer_list<drum_line> lines, std::vector<std::string>& errors)
{
    for (const drum_line& l : lines) score_grid(p, bar * STEPS_PER_BAR, l.note, l.steps, l.grid, errors);
}

// A bar (or half a bar) of eighth notes jumping between a root and its octave.
std::string octave_eighths(const std::string& low, const std::string& high, int pairs)
{
    std::string s;
    // Only the first note names its length (:2); the notes after it give none. Example: "D2",
    // "D3", 2 gives "D2:2 D3 D2 D3 ", which is 4 eighths or half a bar. With pairs 4 it gives 8
    // eighths, or 16 steps.
    for (int i = 0; i < pairs; ++i) s += (i == 0 ? low + ":2 " : low + " ") + high + " ";
    return s;
}

// The tones of a chord for an arpeggio: root, third, fifth, octave.
struct chord_tones {
    const char* root;
    const char* third;
    const char* fifth;
    const char* octave;
};

// A bar of eighth notes over a chord (1 3 5 8 5 3 1 3), or half a bar (1 3 5 8).
std::string arpeggio(const chord_tones& c, bool half)
{
    // A full bar is 8 eighths (16 steps) and a half bar is 4 (8 steps). The trailing space lets
    // two halves be joined directly, as the menu does.
    std::string s = std::string(c.root) + ":2 " + c.third + " " + c.fifth + " " + c.octave;
    if (!half) s += std::string(" ") + c.fifth + " " + c.third + " " + c.root + " " + c.third;
    return s + " ";
}

// Title: D major, 132 beats a minute, 18 bars that loop: two bars of drums and
// bass, then a tune of 8 bars over D Bm G A and 8 more over G A F#m Bm.
score title(std::vector<std::string>& e)
{
    // 18 bars in all: two intro bars and the 16-bar tune.
    score s;
    s.name = "TITL";
    s.instruments = {"LEAD", "BASS", "CHRD", "DRUM"};
    s.tempo = 132;
    s.steps = 18 * STEPS_PER_BAR;
    s.loops = true;

    // The melody starts at bar 2, after the two intro bars of drums and bass.
    score_part lead = make_part(s, "lead", "LEAD", 124, 104, 3);
    score_melody(
        lead, 2 * STEPS_PER_BAR,
        "| !A4:2 D5 F#5 !A5:4 F#5:2 E5 D5 | !F#5:4 E5:2 D5 B4:8 | !G4:2 B4 D5 !G5:4 F#5:2 E5 D5 | !E5:6 C#5:2 A4:8 "
        "| !A4:2 D5 F#5 !A5:4 B5:2 A5 F#5 | !D6:4 B5:2 A5 F#5:8 | !G5:2 F#5 E5 D5 !E5 F#5 G5 E5 | !D5:12 -:4 "
        "| !B5:4 A5:2 G5 D5:4 G5 | !A5:4 G5:2 F#5 E5:8 | !F#5:4 E5:2 C#5 A4:4 C#5 | !D5:4 C#5:2 B4 F#4:8 "
        "| !G4:2 B4 D5 G5 !B5:4 A5:2 G5 | !A5:4 E5:2 C#5 A5:4 C#6 | !D6:4 B5 G5 B5 | !A5:6 E5:2 C#5 B4 A4:4 |",
        e);

    score_part bass = make_part(s, "bass", "BASS", 110, 127, 2);
    // One bass bar. A bar with a second chord plays two pairs of eighths on each root.
    struct bar_roots {
        const char* low;
        const char* high;
        const char* second_low; // a second chord from the bar's middle, or null
        const char* second_high;
    };
    // Eighteen entries, one for each bar from step 0, so the bass covers the intro as well.
    // Removing or adding an entry shifts every later bar against the melody.
    const bar_roots roots[] = {
        {"D2", "D3", nullptr, nullptr}, {"D2", "D3", nullptr, nullptr}, // intro
        {"D2", "D3", nullptr, nullptr}, {"B1", "B2", nullptr, nullptr}, {"G1", "G2", nullptr, nullptr},
        {"A1", "A2", nullptr, nullptr}, {"D2", "D3", nullptr, nullptr}, {"B1", "B2", nullptr, nullptr},
        {"G1", "G2", "A1", "A2"},       {"D2", "D3", nullptr, nullptr}, // first half of the tune
        {"G1", "G2", nullptr, nullptr}, {"A1", "A2", nullptr, nullptr}, {"F#1", "F#2", nullptr, nullptr},
        {"B1", "B2", nullptr, nullptr}, {"G1", "G2", nullptr, nullptr}, {"A1", "A2", nullptr, nullptr},
        {"B1", "B2", "G1", "G2"},       {"A1", "A2", nullptr, nullptr}, // second half
    };
    std::string b;
    for (const bar_roots& r : roots) {
        b += "| ";
        if (r.second_low == nullptr) {
            b += octave_eighths(r.low, r.high, 4);
        } else {
            b += octave_eighths(r.low, r.high, 2) + octave_eighths(r.second_low, r.second_high, 2);
        }
    }
    // The final "|" closes the last bar that the loop opened.
    score_melody(bass, 0, b + "|", e);

    score_part pads = make_part(s, "pads", "CHRD", 100, 127, 4);
    // Each chord after the first bar gives no length and keeps the :16 of a whole bar. The split
    // bars switch to :8 and back.
    score_melody(pads, 2 * STEPS_PER_BAR,
                 "| [D4 F#4 A4]:16 | [D4 F#4 B4] | [D4 G4 B4] | [C#4 E4 A4] | [D4 F#4 A4] | [D4 F#4 B4] "
                 "| [D4 G4 B4]:8 [C#4 E4 A4] | [D4 F#4 A4]:16 "
                 "| [D4 G4 B4] | [C#4 E4 A4] | [C#4 F#4 A4] | [D4 F#4 B4] | [D4 G4 B4] | [C#4 E4 A4] "
                 "| [D4 F#4 B4]:8 [D4 G4 B4] | [C#4 E4 A4]:16 |",
                 e);

    score_part drums = make_part(s, "drum", "DRUM", 112, 100, 0);
    // The two intro bars. Bar 1 adds a snare pickup leading into the tune.
    drum_bar(drums, 0, {{DRUM_KICK, 2, "X...x...X...x..."}, {DRUM_CLOSED_HAT, 1, "..x...x...x...x."}}, e);
    drum_bar(drums, 1,
             {{DRUM_KICK, 2, "X...x...X...x..."},
              {DRUM_CLOSED_HAT, 1, "..x...x...x....."},
              {DRUM_SNARE, 2, "..........x.x.XX"}},
             e);
    // Bars 2 and 10 start each 8-bar half. Bar 9 fills into the second half, and bar 17 turns back
    // toward the loop's start at bar 0.
    for (uint32_t n = 2; n < 18; ++n) {
        const bool section_start = n == 2 || n == 10;
        const bool fill = n == 9;
        const bool turnaround = n == 17;
        if (turnaround) {
            drum_bar(drums, n,
                     {{DRUM_KICK, 2, "X.....x........."},
                      {DRUM_SNARE, 2, "....X..........."},
                      {DRUM_SNARE, 1, "..............XX"},
                      {DRUM_CLOSED_HAT, 1, "x.x.x.x........."},
                      {DRUM_TOM_HIGH, 2, "........Xx......"},
                      {DRUM_TOM_MID, 2, "..........Xx...."},
                      {DRUM_TOM_LOW, 2, "............Xx.."}},
                     e);
            // Skips the regular groove, so the turnaround bar holds only its own rows.
            continue;
        }
        drum_bar(drums, n,
                 {{DRUM_KICK, 2, "X.....x.X.x....."},
                  {DRUM_SNARE, 2, fill ? "....X.......XxXX" : "....X.......X..."},
                  {DRUM_CLOSED_HAT, 1, section_start ? "..x.x.x.x.x.x.x." : "x.x.x.x.x.x.x.x."}},
                 e);
        // A second call on the same bar adds the crash over the groove.
        if (section_start) drum_bar(drums, n, {{DRUM_CRASH, 8, "X..............."}}, e);
    }
    s.parts = {lead, bass, pads, drums};
    return s;
}

// Menu: G major, 112 beats a minute, 16 bars that loop: a bell tune over a
// plucked arpeggio, a walking bass and a light ride pattern.
score menu(std::vector<std::string>& e)
{
    score s;
    s.name = "SLCT";
    s.instruments = {"BELL", "PLCK", "BASS", "DRUM"};
    s.tempo = 112;
    // 16 bars that loop, with every part starting at step 0.
    s.steps = 16 * STEPS_PER_BAR;
    s.loops = true;

    score_part tune = make_part(s, "tune", "BELL", 112, 100, 2);
    score_melody(tune, 0,
                 "| !B4:4 D5 !G5:6 F#5:2 | !E5:8 D5:4 B4 | !C5:4 E5 !G5 E5 | !D5:4 F#5 !A5:8 "
                 "| !B5:6 A5:2 G5:4 D5 | !E5:4 G5 B4:8 | !C5:4 E5 !D5 F#5 | !G5:12 -:4 "
                 "| !E5:4 G5 !C6:6 B5:2 | !A5:8 F#5:4 D5 | !D5:4 F#5 !B5:6 A5:2 | !G5:8 E5 "
                 "| !E5:4 G5 !C6 B5 | !A5:4 F#5 D5:8 | !C5:4 E5 !A5:8 | !F#5:8 D5:4 -:4 |",
                 e);

    score_part arp = make_part(s, "arpg", "PLCK", 100, 127, 2);
    // c and am start on E3, not on their root, so all the chords stay in one low range.
    const chord_tones g{"G3", "B3", "D4", "G4"}, em{"E3", "G3", "B3", "E4"}, c{"E3", "G3", "C4", "E4"},
        d{"F#3", "A3", "D4", "F#4"}, am{"E3", "A3", "C4", "E4"}, bm{"F#3", "B3", "D4", "F#4"};
    std::string a;
    // Six full bars, then one bar split between am and d, then nine more full bars: 16 bars,
    // matching s.steps.
    for (const chord_tones* t : {&g, &em, &c, &d, &g, &em}) a += "| " + arpeggio(*t, false);
    a += "| " + arpeggio(am, true) + arpeggio(d, true);
    for (const chord_tones* t : {&g, &c, &d, &bm, &em, &c, &d, &am, &d}) a += "| " + arpeggio(*t, false);
    score_melody(arp, 0, a + "|", e);

    score_part bass = make_part(s, "bass", "BASS", 104, 127, 3);
    score_melody(bass, 0,
                 "| G2:4 D3 G2 D3 | E2 B2 E2 B2 | C2 G2 C3 G2 | D2 A2 D3 A2 | G2 D3 G2 D3 | E2 B2 E2 B2 | A1 E2 D2 A2 "
                 "| G2 D3 G2 F#2 | C2 G2 C3 G2 | D2 A2 D3 A2 | B1 F#2 B2 F#2 | E2 B2 E2 D2 | C2 G2 C3 G2 | D2 A2 D3 A2 "
                 "| A1 E2 A2 E2 | D2 A2 D3 C3 |",
                 e);

    score_part drums = make_part(s, "drum", "DRUM", 104, 88, 0);
    for (uint32_t n = 0; n < 16; ++n) {
        drum_bar(drums, n,
                 {{DRUM_KICK, 2, "X.......x.x....."},
                  {DRUM_SNARE, 2, "....x.......x..."},
                  {DRUM_RIDE, 2, n == 0 || n == 8 ? "..x.X.x.X.x.X.x." : "X.x.X.x.X.x.X.x."}},
                 e);
        // Bars 0 and 8 start each half. The ride grid above drops its first hit on these bars,
        // where the crash sounds.
        if (n == 0 || n == 8) drum_bar(drums, n, {{DRUM_CRASH, 8, "x..............."}}, e);
    }
    s.parts = {tune, arp, bass, drums};
    return s;
}

// Victory: a C major fanfare at 120 beats a minute, four bars and a second
// of ring, then the song ends.
score victory(std::vector<std::string>& e)
{
    score s;
    s.name = "VICT";
    s.instruments = {"LEAD", "BRAS", "BASS", "DRUM"};
    s.tempo = 120;
    // Four bars plus 8 steps (half a bar) in which the last chord and crash ring, because the song
    // does not loop.
    s.steps = 4 * STEPS_PER_BAR + 8;
    s.loops = false;

    score_part lead = make_part(s, "lead", "LEAD", 120, 108, 2);
    score_melody(lead, 0, "| !G4:2 C5 E5 !G5:6 E5:2 G5 | !A5:4 F5:2 A5 !C6:8 | !B5:2 A5 G5 F5 !E5 F5 G5 B5 | !C6:16 |",
                 e);

    score_part brass = make_part(s, "bras", "BRAS", 104, 127, 3);
    // "-:3" is a 3-step rest between stabs. Each stab pattern adds up to 16 steps per bar.
    score_melody(brass, 0,
                 "| [C4 E4 G4]:3 -:3 [C4 E4 G4]:2 [C4 E4 G4]:4 -:4 | [C4 F4 A4]:3 -:3 [C4 F4 A4]:2 [C4 F4 A4]:4 -:4 "
                 "| [B3 D4 G4]:3 -:3 [B3 D4 G4]:2 [B3 D4 G4]:4 -:4 | [C4 E4 G4 C5]:16 |",
                 e);

    score_part bass = make_part(s, "bass", "BASS", 110, 127, 2);
    score_melody(bass, 0, "| C2:3 -:3 C2:2 G1:4 C2 | F1:3 -:3 F1:2 C2:4 F2 | G1:3 -:3 G1:2 D2:4 G2 | C2:16 |", e);

    score_part drums = make_part(s, "drum", "DRUM", 112, 100, 0);
    drum_bar(
        drums, 0,
        {{DRUM_KICK, 2, "X.....X.X......."}, {DRUM_SNARE, 2, "....X.......X.x."}, {DRUM_CRASH, 8, "X..............."}},
        e);
    drum_bar(drums, 1, {{DRUM_KICK, 2, "X.....X.X......."}, {DRUM_SNARE, 2, "....X.......X.x."}}, e);
    drum_bar(drums, 2, {{DRUM_KICK, 2, "X.....X.X......."}, {DRUM_SNARE, 2, "....X...x.x.XxXX"}}, e);
    // The crash is given the full 16 steps of the last bar so it rings on into the extra half bar.
    drum_bar(drums, 3, {{DRUM_KICK, 2, "X..............."}, {DRUM_CRASH, 16, "X..............."}}, e);
    s.parts = {lead, brass, bass, drums};
    return s;
}

// The end of a race without a victory: a calm A minor phrase that settles on
// C major, 96 beats a minute, four bars and half a bar of ring, then the end.
score race_end(std::vector<std::string>& e)
{
    score s;
    s.name = "OVER";
    s.instruments = {"BELL", "CHRD", "BASS", "DRUM"};
    s.tempo = 96;
    // As in victory, half a bar is added after the four written bars for the ending to ring.
    s.steps = 4 * STEPS_PER_BAR + 8;
    s.loops = false;

    score_part tune = make_part(s, "tune", "BELL", 112, 100, 2);
    score_melody(tune, 0, "| !E5:4 A5 !C6 B5 | !A5:6 G5:2 F5:8 | !G5:4 B5 !D6 B5 | !C6:16 |", e);

    score_part pads = make_part(s, "pads", "CHRD", 100, 127, 4);
    score_melody(pads, 0, "| [A3 C4 E4]:16 | [A3 C4 F4] | [B3 D4 G4] | [C4 E4 G4] |", e);

    score_part bass = make_part(s, "bass", "BASS", 104, 127, 3);
    score_melody(bass, 0, "| A1:8 E2 | F1 C2 | G1 D2 | C2:16 |", e);

    score_part drums = make_part(s, "drum", "DRUM", 96, 80, 0);
    // The same quiet groove for bars 0 to 2; bar 3 holds only the final kick and crash.
    for (uint32_t n = 0; n < 3; ++n)
        drum_bar(drums, n,
                 {{DRUM_KICK, 2, "X.......x......."},
                  {DRUM_SNARE, 2, "........x......."},
                  {DRUM_RIDE, 2, "x...x...x...x..."}},
                 e);
    drum_bar(drums, 3, {{DRUM_KICK, 2, "X..............."}, {DRUM_CRASH, 16, "x..............."}}, e);
    s.parts = {tune, pads, bass, drums};
    return s;
}

} // namespace

// All builders append to the same errors vector. Elements of a braced list are built left to
// right, so reported errors follow the order of the songs.
std::vector<song_entry> sample_songs(std::vector<std::string>& errors)
{
    return {
        {"skidtitl", title(errors), "title tune: D major, 132 bpm, 18 bars, loops (about 33 s)"},
        {"skidslct", menu(errors), "menu loop: G major, 112 bpm, 16 bars, loops (about 34 s)"},
        {"skidvict", victory(errors), "victory jingle: C major fanfare, 120 bpm, 4.5 bars, ends (about 9 s)"},
        {"skidover", race_end(errors), "race-end jingle: A minor to C major, 96 bpm, 4.5 bars, ends (about 11 s)"},
    };
}
