// SPDX-License-Identifier: GPL-2.0-or-later
// The car sounds, each one track on an effect channel. One-shots end when
// their last note has died away; the skids restart their track until the car
// stops sliding and the game stops the channel.
#include "tools/sampledata/music/effects.h"

namespace {

// The instrument list shared by every effect score. The constants below are positions in it, so
// reordering it changes which voice each hit plays.
const std::vector<std::string> effect_instruments = {"FXNZ", "FXTH", "FXSQ", "FXGR", "FXCL", "FXST"};
// Each constant is its instrument's index in effect_instruments. Note values are taken per hit,
// not from these.
constexpr uint8_t NOISE = 0, THUMP = 1, SQUEAL = 2, GRAVEL = 3, CLANK = 4, STARTER = 5;

// One note of an effect, given in the effect's own steps.
struct hit {
    uint32_t step; // timer ticks from the start
    // Length of the note in steps. A hit may end before the score's length: STAR's last thump runs
    // from 54 to 68 of 72 steps.
    uint32_t steps;
    uint8_t note; // the driver's note (72 is middle C)
    uint8_t instrument;
};

// Builds a score with a single part whose notes are the hits in order. Each note keeps its hit's
// instrument, so an effect that mixes instruments, such as BLOW (THUMP, NOISE, CLANK), plays every
// hit on its own voice whatever the part's instrument is.
effect_entry effect(const char* name, uint32_t length, bool loops, std::vector<hit> hits, const char* what)
{
    score s;
    s.name = name;
    // The sound file check compares the linked header's kind byte with this value.
    s.kind = 1;
    s.instruments = effect_instruments;
    s.tempo = 0;
    s.ticks_per_step = EFFECT_TICKS_PER_STEP;
    // For looping effects the hits should fill this length. SKI2's four 5-step crunches cover
    // exactly 20 steps, so the loop restarts with no silence.
    s.steps = length;
    s.loops = loops;
    score_part p;
    p.chunk = "trk1";
    // The part takes the first hit's instrument; an effect with no hits falls back to index 0.
    p.instrument = hits.empty() ? 0 : hits.front().instrument;
    p.volume = 127;
    p.velocity = 127;
    for (const hit& h : hits) p.notes.push_back({h.step, h.steps, h.note, PART_VELOCITY, h.instrument});
    s.parts = {p};
    return {s, what};
}

} // namespace

std::vector<effect_entry> sample_effects()
{
    // Each length leaves room for the last note to finish. In CRAS the last noise starts at step
    // 30 and runs for 24 steps, ending at 54, and the first noise ends at 60, so 84 steps leaves a
    // quiet tail.
    return {
        effect("STAR", 72, false,
               {{0, 6, 44, STARTER},
                {9, 6, 44, STARTER},
                {18, 6, 45, STARTER},
                {27, 6, 45, STARTER},
                {36, 6, 46, STARTER},
                {45, 6, 47, STARTER},
                {54, 14, 52, THUMP}},
               "engine start: six turns of the starter, then the engine catches"),
        effect("STOP", 60, false,
               {{0, 8, 50, THUMP}, {8, 8, 47, THUMP}, {18, 8, 44, THUMP}, {30, 8, 41, THUMP}, {44, 10, 38, THUMP}},
               "engine stop: slowing thumps"),
        effect("BLOW", 92, false, {{0, 20, 40, THUMP}, {0, 80, 60, NOISE}, {10, 10, 70, CLANK}, {25, 10, 64, CLANK}},
               "engine failure: a bang, a hiss and two clanks"),
        effect("CRAS", 84, false,
               {{0, 30, 36, THUMP},
                {0, 60, 72, NOISE},
                {6, 12, 76, CLANK},
                {14, 12, 70, CLANK},
                {24, 10, 82, CLANK},
                {30, 24, 84, NOISE}},
               "crash: a boom, noise and falling debris"),
        effect("SKID", 100, true, {{0, 100, 86, SQUEAL}}, "paved skid: a wavering squeal, looped"),
        effect("SKI2", 20, true, {{0, 5, 52, GRAVEL}, {5, 5, 56, GRAVEL}, {10, 5, 50, GRAVEL}, {15, 5, 55, GRAVEL}},
               "off-road skid: gravel crunches, looped"),
        effect("BUMP", 16, false, {{0, 10, 46, THUMP}}, "bump: a short thud"),
        effect("SCRA", 24, false, {{0, 18, 78, CLANK}, {2, 14, 80, NOISE}}, "scrape: grinding metal"),
    };
}
