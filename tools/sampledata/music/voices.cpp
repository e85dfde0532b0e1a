// SPDX-License-Identifier: GPL-2.0-or-later
// The instrument designs: two OPL2 operators each (modulator and carrier, or
// two added operators), with the driver's fields around them: transpose,
// velocity, and the software envelope that keeps a released note's voice.
#include "tools/sampledata/music/voices.h"

#include "audio/audio_data.h"

namespace {

constexpr uint8_t ADDITIVE = 1; // connection: both operators sound
constexpr uint8_t FM = 0;       // connection: the modulator bends the carrier
constexpr uint16_t ENVELOPE_FULL = 100;

// An operator: rates 0..15 (15 fastest), sustain level 0..15 (0 loudest),
// total level 0..63 (0 loudest, 0.75 dB a step), multiplier 0..15 (0 is one
// half), held: the level stays at the sustain level while the key is down.
operator_spec op(uint8_t attack, uint8_t decay, uint8_t sustain_level, uint8_t release, uint8_t level,
                 uint8_t multiplier, bool held)
{
    operator_spec o;
    o.attack = attack;
    o.decay = decay;
    o.sustain_level = sustain_level;
    o.release = release;
    o.total_level = level;
    o.key_scale_level = 0;
    o.multiplier = multiplier;
    o.key_scale_rate = 0;
    o.sustaining = held ? 1 : 0;
    o.vibrato = 0;
    o.tremolo = 0;
    o.waveform = 0;
    return o;
}

operator_spec with_vibrato(operator_spec o)
{
    o.vibrato = 1;
    return o;
}

operator_spec with_tremolo(operator_spec o)
{
    o.tremolo = 1;
    return o;
}

// A voice whose released note keeps its slot for about `tail` timer ticks, so
// the chip's own release is heard before the driver mutes the voice.
instrument_spec voice(uint8_t connection, uint8_t feedback, operator_spec modulator, operator_spec carrier,
                      int8_t transpose, uint16_t tail)
{
    instrument_spec s;
    s.connection = connection;
    s.feedback = feedback;
    s.modulator = modulator;
    s.carrier = carrier;
    s.transpose = transpose;
    s.envelope_start = 0;
    s.envelope_peak = ENVELOPE_FULL;
    s.envelope_attack = ENVELOPE_FULL;
    s.envelope_sustain = ENVELOPE_FULL;
    s.envelope_release = static_cast<uint16_t>((ENVELOPE_FULL + tail - 1) / tail);
    return s;
}

instrument_spec velocity_sensitive(instrument_spec s)
{
    s.velocity_sensitive = 1;
    return s;
}

instrument_spec drum_kit()
{
    instrument_spec s;
    s.type = AUDIO_INSTRUMENT_DRUM_KIT;
    return s;
}

// The engine: a plain FM patch (every rate at its extreme, the carrier at
// multiplier 0), so the driver plays its frequency-mode note with the doubled
// multipliers and one block lower; it sounds at pitch / 32 Hz: 35 Hz at idle
// (900 rpm), 130 Hz at 7000 rpm. Notes start at velocity 0, so it must not be
// velocity sensitive, and its envelope holds while the key is down. A tail of
// three keeps a stopped engine's voice a tick after its key is released, so
// the chip's quick release (about 1.5 ms) is heard before the driver mutes
// the voice: the engine fades instead of stopping mid-waveform.
instrument_spec engine()
{
    instrument_spec s = voice(FM, 5, op(15, 0, 0, 15, 24, 1, true), op(15, 0, 0, 15, 2, 0, true), 0, 3);
    s.rpm_divisor = 2;
    s.base_pitch = 42;
    return s;
}

// Percussion notes are transposed so that the kit's note for each drum lands
// on the drum's pitch (the carrier at multiplier 1 sounds the note).
const std::vector<voice_design> music = {
    {"LEAD",
     velocity_sensitive(voice(FM, 4, op(15, 3, 4, 7, 26, 2, true), with_vibrato(op(15, 2, 2, 7, 3, 2, true)), -12, 12)),
     "bright lead, both operators at multiplier 2 (notes sound as written)"},
    {"BASS", voice(FM, 5, op(15, 5, 7, 8, 20, 1, true), op(15, 3, 4, 8, 0, 1, true), 0, 10),
     "plucked FM bass whose brightness decays"},
    {"CHRD", voice(FM, 1, op(10, 2, 3, 6, 34, 1, true), with_vibrato(op(7, 1, 1, 6, 10, 1, true)), 0, 15),
     "soft pad for held chords, slow attack"},
    {"PLCK", voice(FM, 3, op(15, 6, 10, 7, 28, 2, false), op(15, 5, 8, 7, 4, 2, false), -12, 10),
     "short pluck for arpeggios"},
    {"BELL", velocity_sensitive(voice(FM, 0, op(15, 4, 8, 5, 30, 7, false), op(15, 3, 9, 5, 2, 2, false), -12, 20)),
     "bell, modulator at 3.5 times the carrier"},
    {"BRAS", voice(FM, 5, op(12, 2, 3, 7, 22, 1, true), op(13, 2, 2, 7, 4, 1, true), 0, 12),
     "brass for fanfare chords"},
    {"DRUM", drum_kit(), "the drum kit: the note picks the percussion instrument"},
    {"BASD", velocity_sensitive(voice(FM, 4, op(15, 9, 15, 9, 10, 0, false), op(15, 7, 15, 8, 0, 1, false), 22, 2)),
     "bass drum near 58 Hz, a fast-decaying modulator for the punch"},
    {"SNAR",
     velocity_sensitive(voice(ADDITIVE, 7, op(15, 8, 15, 8, 10, 8, false), op(15, 9, 15, 9, 8, 1, false), 41, 2)),
     "snare: a noisy modulator (feedback 7) added to a 196 Hz body"},
    {"TOMM", velocity_sensitive(voice(FM, 3, op(15, 8, 15, 8, 16, 1, false), op(15, 6, 15, 7, 2, 1, false), 24, 2)),
     "tom, tuned by the note"},
    {"RIDE", velocity_sensitive(voice(FM, 5, op(15, 4, 12, 5, 14, 7, false), op(15, 5, 13, 5, 14, 4, false), 51, 4)),
     "ride cymbal: metallic ping"},
    {"CRSH", velocity_sensitive(voice(FM, 7, op(15, 3, 15, 4, 0, 15, false), op(15, 4, 15, 4, 10, 6, false), 49, 6)),
     "crash cymbal: long noise"},
    {"CHHT",
     velocity_sensitive(voice(FM, 7, op(15, 10, 15, 10, 0, 15, false), op(15, 10, 15, 10, 14, 8, false), 58, 2)),
     "closed hi-hat: a short burst of noise"},
    {"OHHT", velocity_sensitive(voice(FM, 7, op(15, 6, 15, 6, 0, 15, false), op(15, 6, 15, 6, 14, 8, false), 56, 3)),
     "open hi-hat: longer noise"},
};

const std::vector<voice_design> engines = {
    {"ENGI", engine(), "the engine: pitch follows the rpm (base pitch 42 * 16 + rpm / 2)"},
    {"FXNZ", voice(FM, 7, op(15, 0, 0, 8, 0, 15, true), op(15, 3, 15, 7, 0, 4, false), 0, 8), "noise burst"},
    {"FXTH", voice(FM, 4, op(15, 8, 15, 8, 8, 0, false), op(15, 6, 15, 7, 0, 1, false), 0, 4), "low thump"},
    {"FXSQ",
     voice(FM, 2, with_vibrato(op(13, 0, 0, 8, 36, 3, true)), with_tremolo(with_vibrato(op(12, 0, 0, 8, 6, 2, true))),
           0, 6),
     "tyre squeal: a held high tone that wavers"},
    {"FXGR", voice(ADDITIVE, 7, op(15, 9, 15, 9, 6, 5, false), op(15, 9, 15, 9, 14, 1, false), 0, 2), "gravel crunch"},
    {"FXCL",
     voice(FM, 6, with_tremolo(op(15, 4, 8, 6, 8, 7, false)), with_tremolo(op(15, 5, 10, 6, 2, 3, false)), 0, 6),
     "metal clank and scrape"},
    {"FXST", voice(FM, 6, op(15, 6, 10, 7, 14, 1, false), op(15, 5, 8, 7, 0, 1, false), 0, 4), "starter motor turn"},
};

const std::vector<voice_design> speaker = {engines[0]};

} // namespace

const std::vector<voice_design>& music_voices() { return music; }
const std::vector<voice_design>& engine_voices() { return engines; }
const std::vector<voice_design>& speaker_engine_voices() { return speaker; }

const char* drum_voice_name(uint8_t note)
{
    switch (note) {
    case DRUM_KICK:
        return "BASD";
    case DRUM_SNARE:
        return "SNAR";
    case DRUM_CLOSED_HAT:
        return "CHHT";
    case DRUM_OPEN_HAT:
        return "OHHT";
    case DRUM_RIDE:
        return "RIDE";
    case DRUM_CRASH:
        return "CRSH";
    case DRUM_TOM_LOW:
    case DRUM_TOM_MID:
    case DRUM_TOM_HIGH:
        return "TOMM";
    default:
        return nullptr;
    }
}

const voice_design* find_voice(const std::vector<voice_design>& voices, const std::string& name)
{
    for (const voice_design& v : voices) {
        if (v.name == name) return &v;
    }
    return nullptr;
}

sound_bytes voice_file_bytes(const std::vector<voice_design>& voices)
{
    std::vector<resource_entry_spec> entries;
    for (const voice_design& v : voices) entries.push_back({v.name, build_instrument(v.record)});
    return build_voice_file(entries);
}
