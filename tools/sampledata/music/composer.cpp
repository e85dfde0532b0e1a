// SPDX-License-Identifier: GPL-2.0-or-later
// The small composer: note names, melodies and drum grids read from text into
// parts, the checks of a score, and its tracks and sound written with the
// data kit's sound writers.
#include "tools/sampledata/music/composer.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "audio/audio_container.h"
#include "audio/sequencer.h"

namespace {

// A token without ":n" keeps the previous length, and a melody starts at this one.
constexpr uint32_t FIRST_LENGTH = 4; // a quarter note until a length is given
constexpr int NAME_CHARS = 4;
constexpr int SEMITONES = 12;
// The octave is shifted by two so that "C4" is 12 * (4 + 2) + 0 = 72.
constexpr int DRIVER_OCTAVE_OFFSET = 2; // C4 is 72: 12 * (octave + 2)
constexpr uint32_t TEMPO_DIVIDEND = SEQ_TEMPO_DIVIDEND;
// The tempo period is in 1/128 timer ticks, so score_timer_ticks divides by this, rounding up.
constexpr uint32_t TIMER_TICK_SHARE = 128; // the period counts 1/128 timer ticks

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// "1".."999" as a step count, else 0.
uint32_t length_of(const std::string& text)
{
    // Only one to three digits are accepted: "1000", "" and "4a" give 0, and "0" also gives 0,
    // which score_melody treats as a bad length.
    if (text.empty() || text.size() > 3) return 0;
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n;
}

// Splits on the same blanks as the melody parser and drops empty words, so repeated spaces inside
// a chord make no empty note names.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (blank(c)) {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// Instrument, sound and chunk names must be exactly four bytes and contain no NUL.
bool name_ok(const std::string& name) { return name.size() == NAME_CHARS && name.find('\0') == std::string::npos; }

} // namespace

int score_note_number(const std::string& name)
{
    // Semitones above C for each letter, indexed by letter - 'A'.
    static const int letter_semitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (name.size() < 2 || name.size() > 3) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = letter_semitone[letter - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one octave digit must remain, so "C10" and "C" give -1. With an accidental, "Bb3"
    // gives 12 * 5 + 11 - 1 = 70, and "Cb0" gives 23.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return -1;
    const int note = SEMITONES * (name[at] - '0' + DRIVER_OCTAVE_OFFSET) + semitone;
    // Names past the track grammar's highest note are rejected: "G9" would be 139.
    return note >= 0 && note <= TRACK_NOTE_HIGHEST ? note : -1;
}

uint32_t score_melody(score_part& part, uint32_t at, const std::string& text, std::vector<std::string>& errors)
{
    uint32_t length = FIRST_LENGTH;
    const uint32_t first = at;
    size_t i = 0;
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '|') {
            // The bar position counts from this call's first step, not from step 0. After "C4 C4
            // C4" (12 steps), a "|" reports 12.
            if ((at - first) % STEPS_PER_BAR != 0)
                errors.push_back("a bar line " + std::to_string((at - first) % STEPS_PER_BAR) +
                                 " steps into a bar in \"" + text + "\"");
            ++i;
            continue;
        }
        const size_t start = i;
        bool accent = false;
        if (text[i] == '!') {
            accent = true;
            ++i;
        }
        std::vector<std::string> names;
        bool rest = false;
        if (i < text.size() && text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos) {
                errors.push_back("an unclosed chord in \"" + text.substr(start) + "\"");
                // An unclosed chord stops parsing, and the steps reached so far are returned.
                return at;
            }
            names = words(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !blank(text[end]) && text[end] != ':') ++end;
            const std::string word = text.substr(i, end - i);
            if (word == "-") {
                rest = true;
            } else {
                names.push_back(word);
            }
            i = end;
        }
        if (i < text.size() && text[i] == ':') {
            size_t end = i + 1;
            while (end < text.size() && !blank(text[end])) ++end;
            length = length_of(text.substr(i + 1, end - i - 1));
            i = end;
        }
        const std::string token = text.substr(start, i - start);
        // A bad token adds no notes and uses no steps. The carried length is reset to 4, so later
        // tokens without ":n" do not inherit a bad value.
        if (length == 0 || (rest && accent) || (!rest && names.empty())) {
            errors.push_back("a bad token \"" + token + "\"");
            length = FIRST_LENGTH;
            continue;
        }
        for (const std::string& n : names) {
            const int note = score_note_number(n);
            if (note < 0) {
                errors.push_back("a bad note \"" + n + "\" in \"" + token + "\"");
                // A bad name in a chord is skipped, but the chord's other notes are still added
                // and the step still advances.
                continue;
            }
            part.notes.push_back(
                {at, length, static_cast<uint8_t>(note), accent ? ACCENT_VELOCITY : PART_VELOCITY, PART_INSTRUMENT});
        }
        at += length;
    }
    return at;
}

void score_grid(score_part& part, uint32_t at, uint8_t note, uint32_t steps, const std::string& grid,
                std::vector<std::string>& errors)
{
    for (size_t i = 0; i < grid.size(); ++i) {
        const char c = grid[i];
        if (c == '.') continue;
        if (c != 'x' && c != 'X') {
            errors.push_back("a bad grid character in \"" + grid + "\"");
            continue;
        }
        // Character i is a hit at step at + i, so the grid's length sets how many steps it spans.
        part.notes.push_back(
            {at + static_cast<uint32_t>(i), steps, note, c == 'X' ? ACCENT_VELOCITY : PART_VELOCITY, PART_INSTRUMENT});
    }
}

std::vector<std::string> score_problems(const score& s)
{
    std::vector<std::string> out;
    const std::string where = "sound \"" + s.name + "\": ";
    if (!name_ok(s.name)) out.push_back(where + "a sound name of other than 4 characters");
    if (s.parts.empty() || s.parts.size() > AUDIO_HEADER_MAX_TRACKS) out.push_back(where + "no parts or too many");
    if (s.instruments.empty() || s.instruments.size() > 255) out.push_back(where + "no instruments or too many");
    for (const std::string& n : s.instruments) {
        if (!name_ok(n)) out.push_back(where + "an instrument name of other than 4 characters: \"" + n + "\"");
    }
    if (s.steps == 0 || s.ticks_per_step == 0) out.push_back(where + "no length");
    const uint32_t end = score_ticks(s);
    std::set<std::string> chunks;
    for (const score_part& p : s.parts) {
        const std::string in = where + "part \"" + p.chunk + "\": ";
        // "hdr1" is reserved for the sound's header. A duplicate is caught by set::insert
        // returning false.
        if (!name_ok(p.chunk) || p.chunk == "hdr1" || !chunks.insert(p.chunk).second)
            out.push_back(in + "a chunk name that is not 4 characters, is the header's or is taken");
        if (p.instrument >= s.instruments.size()) out.push_back(in + "an instrument index past the list");
        // A part's default velocity must be a real value, because notes with PART_VELOCITY take
        // it.
        if (p.velocity == PART_VELOCITY || p.velocity > 127) out.push_back(in + "a default velocity outside 1..127");
        for (const score_note& n : p.notes) {
            const std::string at = in + "the note at step " + std::to_string(n.step) + ": ";
            if (n.note > TRACK_NOTE_HIGHEST) out.push_back(at + "a note past the track grammar's");
            if (n.velocity > 127) out.push_back(at + "a velocity above 127");
            if (n.instrument != PART_INSTRUMENT && n.instrument >= s.instruments.size())
                out.push_back(at + "an instrument index past the list");
            // compose_track subtracts gap_ticks from each note's length in ticks, so the length
            // must exceed the gap or the sounding length would be zero or wrap.
            if (n.steps == 0 || n.steps * s.ticks_per_step <= p.gap_ticks)
                out.push_back(at + "no length left after the gap");
            // Because of this check, a checked score's last note starts no later than its end, and
            // the final delta in compose_track does not wrap.
            if ((n.step + n.steps) * s.ticks_per_step > end) out.push_back(at + "it sounds past the score's end");
        }
    }
    return out;
}

sound_bytes compose_track(const score& s, const score_part& part, bool leads_tempo)
{
    sound_bytes t;
    // Only the leading track of a sound with a nonzero tempo sets the tempo.
    if (leads_tempo && s.tempo != 0) track_byte_command(t, 0, SEQ_TEMPO, s.tempo);
    track_byte_command(t, 0, SEQ_INSTRUMENT, part.instrument);
    track_byte_command(t, 0, SEQ_VOLUME, part.volume);
    track_byte_command(t, 0, SEQ_VELOCITY, part.velocity);

    std::vector<const score_note*> notes;
    for (const score_note& n : part.notes) notes.push_back(&n);
    // The stable sort keeps notes that share a step, such as a chord's, in the order they were
    // written.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const score_note* a, const score_note* b) { return a->step < b->step; });

    // Deltas are measured from the previous note's start, because note lengths go inside each note
    // event.
    uint32_t now = 0;
    uint8_t instrument = part.instrument;
    uint8_t velocity = part.velocity;
    for (const score_note* n : notes) {
        const uint32_t tick = n->step * s.ticks_per_step;
        uint32_t delta = tick - now;
        const uint8_t wanted_instrument = n->instrument == PART_INSTRUMENT ? part.instrument : n->instrument;
        // Instrument and velocity commands are only written on a change. The change takes the
        // pending delta, and the note follows it at delta 0 on the same tick.
        if (wanted_instrument != instrument) {
            track_byte_command(t, delta, SEQ_INSTRUMENT, wanted_instrument);
            instrument = wanted_instrument;
            delta = 0;
        }
        const uint8_t wanted_velocity = n->velocity == PART_VELOCITY ? part.velocity : n->velocity;
        if (wanted_velocity != velocity) {
            track_byte_command(t, delta, SEQ_VELOCITY, wanted_velocity);
            velocity = wanted_velocity;
            delta = 0;
        }
        track_note(t, delta, n->note, n->steps * s.ticks_per_step - part.gap_ticks);
        now = tick;
    }
    // The restart or end falls exactly at the score's length, which also marks the loop point of a
    // looping sound.
    track_command(t, score_ticks(s) - now, s.loops ? SEQ_RESTART : SEQ_END);
    return t;
}

sound_bytes compose_sound(const score& s)
{
    sound_spec sound;
    sound.kind = s.kind;
    sound.instruments = s.instruments;
    for (size_t i = 0; i < s.parts.size(); ++i) {
        sound.tracks.push_back(s.parts[i].chunk);
        // The chunk list and the track order match the part order, and only part 0 leads.
        sound.chunks.push_back({s.parts[i].chunk, compose_track(s, s.parts[i], i == 0)});
    }
    return build_sound(sound);
}

uint32_t score_ticks(const score& s) { return s.steps * s.ticks_per_step; }

uint32_t score_timer_ticks(const score& s)
{
    // Without a tempo the channel ticks are already timer ticks, as for an effect.
    if (s.tempo == 0) return score_ticks(s);
    const uint32_t period = TEMPO_DIVIDEND / s.tempo;
    // The product of ticks and the per-tick period in 1/128 timer ticks is divided by 128 with a
    // ceiling, so a partial timer tick counts as a whole one.
    return (score_ticks(s) * period + TIMER_TICK_SHARE - 1) / TIMER_TICK_SHARE;
}
