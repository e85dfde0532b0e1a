// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: the sound-format writers (track events, chunks, headers, sounds,
// instruments and the containers around them).
#include "tools/datakit/sound_writer.h"

#include "platform/le_access.h"

namespace {

// Command bytes that these helpers emit themselves.
constexpr uint8_t COMMAND_CONTROLLER = 223;
constexpr uint8_t COMMAND_BEND = 229;
constexpr uint8_t COMMAND_CALL = 230;

void put_name(sound_bytes& out, const std::string& name)
{
    // Always exactly four bytes: longer names are cut and shorter ones padded with NUL.
    for (size_t i = 0; i < 4; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

void put_operator(uint8_t* at, const operator_spec& op)
{
    // Twelve fields in this fixed order, so `at` must have 12 writable bytes.
    const uint8_t fields[12] = {op.attack, op.decay,      op.sustain_level, op.release,  op.total_level, op.key_scale_level,
                                op.multiplier, op.key_scale_rate, op.sustaining, op.vibrato, op.tremolo, op.waveform};
    for (int i = 0; i < 12; ++i) at[i] = fields[i];
}

} // namespace

// Seven-bit groups are written most significant first, with the high bit set on all but the last.
// 300 splits into 0x2C and 0x02 and is written as 0x82 0x2C. Zero writes a single 0. Five groups
// cover all 32 bits.
void track_number(sound_bytes& track, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 5);
    for (int i = n - 1; i >= 0; --i) track.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

void track_note(sound_bytes& track, uint32_t delta, uint8_t note, uint32_t duration)
{
    track_number(track, delta);
    track.push_back(note);
    track_number(track, duration);
}

void track_note_velocity(sound_bytes& track, uint32_t delta, uint8_t note, uint8_t velocity, uint32_t duration)
{
    track_number(track, delta);
    // The set high bit tells the reader a velocity byte follows.
    track.push_back(static_cast<uint8_t>(note | 0x80));
    track.push_back(velocity);
    track_number(track, duration);
}

void track_command(sound_bytes& track, uint32_t delta, uint8_t command)
{
    track_number(track, delta);
    track.push_back(command);
}

void track_byte_command(sound_bytes& track, uint32_t delta, uint8_t command, uint8_t value)
{
    track_command(track, delta, command);
    track.push_back(value);
}

void track_controller(sound_bytes& track, uint32_t delta, uint8_t controller, uint8_t value)
{
    track_command(track, delta, COMMAND_CONTROLLER);
    // The controller number precedes its value.
    track.push_back(controller);
    track.push_back(value);
}

void track_bend(sound_bytes& track, uint32_t delta, uint8_t low, uint8_t high)
{
    track_command(track, delta, COMMAND_BEND);
    // The low byte precedes the high byte.
    track.push_back(low);
    track.push_back(high);
}

void track_call(sound_bytes& track, uint32_t delta, const std::string& chunk)
{
    track_command(track, delta, COMMAND_CALL);
    // A zero byte sits between the command and the four-byte chunk name.
    track.push_back(0);
    put_name(track, chunk);
}

void track_block(sound_bytes& track, uint32_t delta, uint8_t command, const sound_bytes& data)
{
    track_command(track, delta, command);
    // One length byte precedes the data.
    track.push_back(static_cast<uint8_t>(data.size()));
    track.insert(track.end(), data.begin(), data.end());
}

sound_bytes sound_chunk(const sound_bytes& body)
{
    // Four zero bytes are reserved for the length, then overwritten. A 10-byte body gives length
    // 14 and a 14-byte chunk.
    sound_bytes out(4);
    out.reserve(4 + body.size());
    le_write_u32(out.data(), static_cast<uint32_t>(body.size() + 4));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The body is kind, 0, instrument count, 4 bytes per instrument, track count, then 5 bytes per
// track. One instrument and two tracks give 3 + 4 + 1 + 10 = 18 body bytes and a 22-byte chunk.
sound_bytes sound_header_chunk(uint8_t kind, const std::vector<std::string>& instruments, const std::vector<std::string>& tracks)
{
    sound_bytes body;
    body.push_back(kind);
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(instruments.size()));
    for (const std::string& name : instruments) put_name(body, name);
    body.push_back(static_cast<uint8_t>(tracks.size()));
    for (const std::string& name : tracks) {
        put_name(body, name);
        body.push_back(0);
    }
    return sound_chunk(body);
}

sound_bytes build_sound(const sound_spec& spec)
{
    std::vector<resource_entry_spec> entries;
    // "hdr1" is always the first entry, ahead of the track chunks in their given order.
    entries.push_back({"hdr1", sound_header_chunk(spec.kind, spec.instruments, spec.tracks)});
    // Each chunk's events get their own length word here, so specs hold bare event bytes.
    for (const resource_entry_spec& chunk : spec.chunks) entries.push_back({chunk.id, sound_chunk(chunk.bytes)});
    return build_resource_file(entries);
}

sound_bytes build_sound_file(const std::vector<resource_entry_spec>& sounds) { return build_resource_file(sounds); }

sound_bytes build_instrument(const instrument_spec& s)
{
    // The record is zero-filled, so offsets never written below stay 0: 4, 6 to 11, 19 to 20, 26
    // to 27 and 50 to 51.
    sound_bytes out(94, 0);
    uint8_t* p = out.data();
    // The size field is copied from the spec and can differ from the 94 bytes actually written.
    le_write_u32(p + 0, s.size);
    p[5] = s.type;
    le_write_u16(p + 12, s.context_mask);
    p[14] = s.rpm_divisor;
    p[15] = s.base_pitch;
    // Signed transpose and detune keep their two's-complement bits.
    p[16] = static_cast<uint8_t>(s.transpose);
    p[17] = static_cast<uint8_t>(s.detune);
    p[18] = s.bend_range;
    p[21] = s.velocity_sensitive;
    for (int i = 0; i < 3; ++i) p[22 + i] = s.controller_destinations[i];
    p[25] = s.envelope_destination;
    le_write_u16(p + 28, s.envelope_start);
    le_write_u16(p + 30, s.envelope_peak);
    le_write_u16(p + 32, s.envelope_attack);
    le_write_u16(p + 34, s.envelope_decay);
    le_write_u16(p + 36, s.envelope_sustain);
    le_write_u16(p + 38, s.envelope_release);
    p[40] = s.vibrato_destination;
    p[41] = s.vibrato_speed;
    le_write_u16(p + 42, s.vibrato_delay);
    le_write_u16(p + 44, s.vibrato_duration);
    le_write_u16(p + 46, s.vibrato_depth);
    le_write_u16(p + 48, s.vibrato_step);
    p[52] = s.vibrato_direction;
    p[53] = s.arpeggio_destination;
    le_write_u16(p + 54, s.arpeggio_delay);
    le_write_u16(p + 56, s.arpeggio_duration);
    p[58] = s.arpeggio_speed;
    for (int i = 0; i < 8; ++i) p[59 + i] = s.arpeggio_offsets[i];
    p[67] = s.driver_voice;
    p[68] = s.connection;
    p[69] = s.feedback;
    // The modulator fills 70 to 81 and the carrier 82 to 93, ending exactly at byte 94.
    put_operator(p + 70, s.modulator);
    put_operator(p + 82, s.carrier);
    return out;
}

// Same container as sounds: each instrument record is an entry by name.
sound_bytes build_voice_file(const std::vector<resource_entry_spec>& instruments) { return build_resource_file(instruments); }
