// SPDX-License-Identifier: GPL-2.0-or-later
// The sound driver's channels and note slots: channel reset and track start,
// note start with slot choice and stealing, the per-tick envelope, vibrato and
// arpeggio of every slot, effect channels by priority, and the switches of
// music and effects.
#include "audio/sound_driver.h"

#include <cstring>

#include "audio/adlib_voice.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/ogg_music.h"
#include "audio/sequencer.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"

namespace {

// Program start (and the reset): channels numbered, without a driver voice;
// every context free.
constexpr audio_channel channel_at_start(uint8_t number)
{
    // Every field except the number and the driver voice is value-initialized to zero; constexpr
    // lets the tables below be filled at compile time and lets sound_driver_reset copy the same
    // start values.
    audio_channel c{};
    c.channel_number = number;
    c.driver_voice = AUDIO_NO_DRIVER_VOICE;
    return c;
}

// Only the owner is marked unowned; state, priority, age and the envelope fields start at zero.
constexpr dos_audio_context context_at_start()
{
    dos_audio_context c{};
    c.owner = AUDIO_NO_OWNER;
    return c;
}

} // namespace

// The two initializer lists below name one element per channel and per slot, so this assert ties
// them to the counts; a change to either count must change its list too.
static_assert(AUDIO_CHANNEL_COUNT == 24 && AUDIO_CONTEXT_SLOTS == 16);
audio_channel audio_channels[AUDIO_CHANNEL_COUNT] = {
    channel_at_start(0),  channel_at_start(1),  channel_at_start(2),  channel_at_start(3),  channel_at_start(4),
    channel_at_start(5),  channel_at_start(6),  channel_at_start(7),  channel_at_start(8),  channel_at_start(9),
    channel_at_start(10), channel_at_start(11), channel_at_start(12), channel_at_start(13), channel_at_start(14),
    channel_at_start(15), channel_at_start(16), channel_at_start(17), channel_at_start(18), channel_at_start(19),
    channel_at_start(20), channel_at_start(21), channel_at_start(22), channel_at_start(23)};
// Note slots of the driver; only the first dos_audio_context_count of them are ever searched,
// stepped or released.
dos_audio_context dos_audio_contexts[AUDIO_CONTEXT_SLOTS] = {
    context_at_start(), context_at_start(), context_at_start(), context_at_start(),
    context_at_start(), context_at_start(), context_at_start(), context_at_start(),
    context_at_start(), context_at_start(), context_at_start(), context_at_start(),
    context_at_start(), context_at_start(), context_at_start(), context_at_start()};
// Zero after sound_driver_reset, and every slot loop here stops at it, so no note can start until
// it is set.
uint8_t dos_audio_context_count;

uint8_t audio_music_enabled;
uint8_t audio_effects_enabled;
uint8_t audio_music_active;
uint8_t audio_suspended;
// A flag, not a counter: each guarded section stores 1 and then 0 around its changes to channels
// and slots.
uint16_t audio_update_lock;
uint8_t audio_music_channel_count;
uint8_t audio_music_rate;
uint8_t audio_effect_rate;
// Nonzero marks a channel that audio_choose_effect_channel and the idle search in
// audio_reserve_effect_channel pass over.
uint8_t audio_channel_reserved[AUDIO_CHANNEL_COUNT];
// Effect channel volumes kept by audio_disable_effects and given back by audio_enable_effects.
uint8_t audio_effect_channel_volumes[AUDIO_CHANNEL_COUNT];
// Volumes kept by audio_suspend and given back by audio_resume, for the same channel range.
uint8_t audio_saved_channel_volumes[AUDIO_CHANNEL_COUNT];
uint8_t audio_channel_values[AUDIO_CHANNEL_COUNT];
// The last note started for each owner number; cleared by reset_channel and when that owner's note
// envelope ends.
uint8_t audio_channel_notes[AUDIO_CHANNEL_COUNT];
uint8_t dos_audio_uses_direct_channels;
uint8_t dos_audio_special_mode;
uint8_t dos_audio_master_volume;

namespace {

// Each track entry is 5 bytes and begins with a 4-byte far pointer to the track's chunk, read at
// header + entry.
constexpr uint32_t TRACK_ENTRY_BYTES = 5;
// A chunk begins with its 4-byte length; the track's events start right after it.
constexpr uint32_t CHUNK_LENGTH_BYTES = 4;
// A vibrato duration with this value is never counted down, so the vibrato runs for as long as the
// note lasts.
constexpr int16_t ENDLESS_VIBRATO = 0x7FFF;
// The fade lowers the volume by 2 per wait: a music rate of 100 takes 50 waits.
constexpr int FADE_VOLUME_STEP = 2;
constexpr int DRUM_NOTE_BASE = 24;
constexpr int DRUM_NOTES = 16;

// Percussion instrument by note - 24: bass drum, snare, tom, ride, crash,
// closed and open hi-hat.
constexpr uint8_t drum_map[DRUM_NOTES] = {0, 2, 1, 2, 2, 2, 5, 2, 6, 2, 6, 2, 2, 3, 2, 4};

bool channel_valid(int c) { return c >= 0 && c < AUDIO_CHANNEL_COUNT; }
bool effect_channel(int c) { return c >= AUDIO_FIRST_EFFECT_CHANNEL && c <= AUDIO_LAST_EFFECT_CHANNEL; }
bool slot_valid(int slot) { return slot >= 0 && slot < AUDIO_CONTEXT_SLOTS; }

// Leaves instrument_table, instrument_count and the return points as they were; with position set
// to null the channel stays idle until audio_init_channel_range gives it a track.
void reset_channel(int c, uint8_t volume, uint8_t priority)
{
    audio_channel_values[c] = 0;
    audio_channel_notes[c] = 0;
    audio_channel& ch = audio_channels[c];
    ch.finish_routine = nullptr;
    ch.default_velocity = AUDIO_START_VELOCITY;
    ch.channel_number = static_cast<uint8_t>(c);
    ch.loop_depth = 0;
    ch.call_depth = 0;
    ch.priority = priority;
    ch.voices_held = 0;
    ch.voice_limit = AUDIO_START_VOICE_LIMIT;
    ch.delay = 0;
    ch.instrument = AUDIO_FAR_NULL;
    ch.volume = volume;
    ch.sustain = 0;
    ch.pitch_bend = 0;
    std::memset(ch.controller_values, 0, sizeof ch.controller_values);
    ch.driver_voice = AUDIO_NO_DRIVER_VOICE;
    ch.position = AUDIO_FAR_NULL;
}

// Age, voice and the envelope fields keep their values; a later audio_start_note sets them all
// again.
void free_slot(dos_audio_context& ctx)
{
    ctx.owner = AUDIO_NO_OWNER;
    ctx.state = AUDIO_SLOT_FREE;
    ctx.priority = 0;
    ctx.instrument = AUDIO_FAR_NULL;
}

// The header's instrument count and the entry offset of its first track.
uint32_t first_track_entry(const uint8_t* header) { return 8u + 4u * header[6]; }

// A header is usable only when at least 8 of its bytes are mapped and byte 5 is 1; start_effect
// refuses any other header.
bool header_mapped(const uint8_t* header) { return header != nullptr && audio_bytes_available(header) >= 8 && header[5] == 1; }

void set_volumes(int first, int count, uint8_t volume)
{
    // Stops at the end of the table; a count of 0 sets nothing.
    for (int c = first; c < first + count && c < AUDIO_CHANNEL_COUNT; ++c) dos_audio_set_channel_volume(c, volume);
}

// The percussion instrument for a note of a drum kit.
legacy_far_address drum_instrument(uint8_t note)
{
    // Notes below 24 or from 40 up fall back to kind 2, the tom. Note 30 gives index 6, and
    // drum_map[6] is 5, the closed hi-hat.
    const int index = note - DRUM_NOTE_BASE;
    const uint8_t kind = index >= 0 && index < DRUM_NOTES ? drum_map[index] : 2;
    // The order of these addresses must match the kinds 0..6 used by drum_map; every entry of
    // drum_map is at most 6, so the lookup stays inside the array.
    const legacy_far_address* set[] = {&audio_bass_drum_resource,  &audio_snare_resource,        &audio_tom_resource,
                                       &audio_ride_resource,       &audio_crash_resource,        &audio_closed_hihat_resource,
                                       &audio_open_hihat_resource};
    return *set[kind];
}

} // namespace

// Channel c takes the track entry (c - first) past entry_offset. With a header listing 2
// instruments, entry_offset is 8 + 4 * 2 = 16, so a range starting at channel 16 reads its track
// pointer at header + 16 and the next channel reads it at header + 21.
void audio_init_channel_range(int first, int last, const uint8_t* header, uint32_t entry_offset, uint8_t volume,
                              uint8_t priority)
{
    // An empty range changes nothing, not even the channel resets.
    if (last < first) return;
    const uint32_t header_bytes = audio_bytes_available(header);
    for (int c = first; c <= last; ++c) {
        // Mend: a channel outside the 24 is never written.
        if (!channel_valid(c)) continue;
        reset_channel(c, volume, priority);
        // A null header only resets the channels, which leaves them idle.
        if (header == nullptr) continue;
        audio_channel& ch = audio_channels[c];
        // The instrument table starts at byte 7 of the header. The count is 0 when byte 6 is not
        // mapped.
        ch.instrument_table = audio_far_of(header + 7);
        ch.instrument_count = header_bytes > 6 ? header[6] : 0;
        const uint32_t entry = entry_offset + TRACK_ENTRY_BYTES * static_cast<uint32_t>(c - first);
        // Mend: an entry past the header's chunk leaves the channel idle.
        if (entry + 4 > header_bytes) continue;
        uint32_t chunk_bytes = 0;
        uint8_t* chunk = audio_far_bytes(audio_read_far_pointer(header + entry), &chunk_bytes);
        // A missing chunk, or one too short to hold its own length, leaves the channel idle with
        // the null position set by reset_channel.
        if (chunk == nullptr || chunk_bytes < CHUNK_LENGTH_BYTES) continue;
        ch.position = audio_far_of(chunk + CHUNK_LENGTH_BYTES);
        // The track start is also kept as the bottom return point.
        ch.return_points[0] = ch.position;
    }
}

// Slots are handed back to the driver before they are marked free. Unowned slots are skipped. The
// voice counts of the range are then zeroed, so they agree with the slots that were just freed.
void audio_release_channel_range(int first, int last)
{
    for (int slot = 0; slot < dos_audio_context_count; ++slot) {
        dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.owner == AUDIO_NO_OWNER || ctx.owner < first || ctx.owner > last) continue;
        dos_audio_driver_release_channel(slot);
        free_slot(ctx);
    }
    for (int c = first; c <= last; ++c) {
        if (channel_valid(c)) audio_channels[c].voices_held = 0;
    }
}

// Channel and slot state is cleared under the lock before the driver is reset and started again,
// so the driver never sees slots that still look held.
void audio_reset_channels()
{
    audio_update_lock = 1;
    for (int c = 0; c < AUDIO_CHANNEL_COUNT; ++c) reset_channel(c, AUDIO_FULL_VOLUME, 0);
    for (int slot = 0; slot < dos_audio_context_count; ++slot) {
        free_slot(dos_audio_contexts[slot]);
        dos_audio_contexts[slot].voice = 255;
    }
    dos_audio_driver_reset();
    dos_audio_driver_start();
    audio_update_lock = 0;
}

legacy_far_address audio_read_far_pointer(const uint8_t* address) { return dos_memory_read_far(address); }
void audio_write_far_pointer(uint8_t* address, legacy_far_address pointer) { dos_memory_write_far(address, pointer); }
uint8_t audio_get_channel_value(int channel) { return channel_valid(channel) ? audio_channel_values[channel] : 0; }
uint8_t audio_get_channel_note(int channel) { return channel_valid(channel) ? audio_channel_notes[channel] : 0; }

void audio_set_finish_callback(int channel, audio_finish_routine routine)
{
    if (channel_valid(channel)) audio_channels[channel].finish_routine = routine;
}

// channel supplies the instrument, priority and voice limit; number is the owner recorded on the
// slot and the index of audio_channel_notes. The mask bits pick the slots the instrument may use
// (0x0005 allows slots 0 and 2). The lowest free allowed slot wins. If none is free, the oldest
// released slot is stolen, and failing that the oldest held one; slots of higher priority are
// never stolen. Returns the slot, or -1.
int audio_start_note(int channel, uint16_t pitch, int32_t length, uint8_t note, uint8_t velocity, int number)
{
    if (!channel_valid(channel) || !channel_valid(number)) return -1;
    audio_channel& ch = audio_channels[channel];
    legacy_far_address instrument_address = ch.instrument;
    const uint8_t* instrument = audio_instrument_bytes(instrument_address);
    if (instrument == nullptr) return -1;
    // A drum kit swaps in the percussion instrument for this note, and that instrument's mask,
    // envelope and transpose are used from here on.
    if (instrument[instrument_ofs::TYPE] == AUDIO_INSTRUMENT_DRUM_KIT) {
        instrument_address = drum_instrument(note);
        instrument = audio_instrument_bytes(instrument_address);
        if (instrument == nullptr) return -1;
    }
    const uint16_t mask = le_read_u16(instrument + instrument_ofs::CONTEXT_MASK);
    if (mask == 0) return -1;

    int chosen = -1;
    bool stolen = false;
    int best_released = -1, best_held = -1;
    for (int i = 0; i < dos_audio_context_count && i < AUDIO_CONTEXT_SLOTS; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const dos_audio_context& ctx = dos_audio_contexts[i];
        // Once the channel is at its voice limit, it may only take slots that its owner number
        // already holds.
        if (!(ch.voices_held < ch.voice_limit || ctx.owner == number)) continue;
        if (ctx.state == AUDIO_SLOT_FREE) {
            chosen = i;
            ch.voices_held = as_u8(ch.voices_held + 1);
            break;
        }
        // A note started in this very tick (age 0) is never stolen.
        if (ctx.priority > ch.priority || ctx.age == 0) continue;
        int& best = ctx.state == AUDIO_SLOT_RELEASED ? best_released : best_held;
        // Strictly older wins, so among slots of equal age the lowest index is kept.
        if (best < 0 || ctx.age > dos_audio_contexts[best].age) best = i;
    }
    if (chosen < 0) {
        chosen = best_released >= 0 ? best_released : best_held;
        if (chosen < 0) return -1;
        stolen = true;
    }
    dos_audio_context& ctx = dos_audio_contexts[chosen];
    // The old note is ended in the driver first. The voice count moves to this channel only when
    // it is under its limit and takes a slot from another owner; reusing its own slot leaves both
    // counts as they were.
    if (stolen) {
        dos_audio_driver_end_context(chosen);
        if (ch.voices_held < ch.voice_limit && ctx.owner != number) {
            if (channel_valid(ctx.owner)) audio_channels[ctx.owner].voices_held = as_u8(audio_channels[ctx.owner].voices_held - 1);
            ch.voices_held = as_u8(ch.voices_held + 1);
        }
    }
    // The driver prepares the slot only when its instrument changes.
    if (!far_equal(ctx.instrument, instrument_address)) {
        ctx.instrument = instrument_address;
        dos_audio_driver_prepare_context(chosen, channel, instrument_address);
    }
    ctx.owner = static_cast<uint8_t>(number);
    ctx.state = AUDIO_SLOT_HELD;
    ctx.age = 0;
    ctx.priority = ch.priority;
    // DOS quirk: a length of 0 or less starts below 0 and counts away from 0,
    // so such a note (the engine's) is never released by its length.
    ctx.duration = as_i32(static_cast<int64_t>(length) - 1);
    ctx.envelope_phase = AUDIO_ENV_ATTACK;
    ctx.envelope_level = le_read_i16(instrument + instrument_ofs::ENVELOPE_START);
    ctx.vibrato_delay = le_read_i16(instrument + instrument_ofs::VIBRATO_DELAY);
    ctx.vibrato_duration = le_read_i16(instrument + instrument_ofs::VIBRATO_DURATION);
    ctx.vibrato_step = le_read_u16(instrument + instrument_ofs::VIBRATO_STEP);
    ctx.vibrato_direction = instrument[instrument_ofs::VIBRATO_DIRECTION];
    ctx.vibrato_offset = 0;
    ctx.arpeggio_delay = le_read_i16(instrument + instrument_ofs::ARPEGGIO_DELAY);
    ctx.arpeggio_duration = le_read_i16(instrument + instrument_ofs::ARPEGGIO_DURATION);
    ctx.arpeggio_offset = 0;
    ctx.vibrato_counter = 0;
    ctx.arpeggio_counter = 0;
    ctx.arpeggio_index = 0;
    ctx.voice = static_cast<uint8_t>(chosen);
    // In frequency mode the raw pitch goes to the driver before the slot is activated.
    if (note == AUDIO_FREQUENCY_NOTE) dos_audio_driver_set_context_value(chosen, pitch);
    // DOS quirk: the note is taken as a signed byte, so frequency mode (255)
    // counts as -1 before the transpose is added.
    const int16_t played = as_i16(static_cast<int8_t>(note) + static_cast<int8_t>(instrument[instrument_ofs::TRANSPOSE]));
    // Note 60 on an instrument whose transpose byte is 0xF4 (-12) plays as 48.
    dos_audio_driver_activate_context(chosen, number, played, velocity, instrument_address);
    audio_channel_notes[number] = note;
    return chosen;
}

// The sample owns its own channel. A length of -32 gives a duration of -33, which counts away from
// 0, so only a fade request or a release of the channel ends the sample.
int audio_start_sample(uint16_t pitch, int channel)
{
    return audio_start_note(channel, pitch, -32, AUDIO_FREQUENCY_NOTE, 0, channel);
}

// Age grows on every call, and a slot at age 0 cannot be stolen. While the duration is nonzero it
// only counts down. At 0 the driver is told, the slot becomes released, and the envelope moves to
// sustain if the owner's channel holds sustain, otherwise to release. The duration then stays 0,
// so every later call repeats these release steps.
void audio_advance_driver_context(int slot)
{
    if (!slot_valid(slot)) return;
    dos_audio_context& ctx = dos_audio_contexts[slot];
    ctx.age = ctx.age + 1;
    if (ctx.duration != 0) {
        ctx.duration = as_i32(static_cast<int64_t>(ctx.duration) - 1);
        return;
    }
    dos_audio_driver_start_context(slot);
    ctx.state = AUDIO_SLOT_RELEASED;
    const bool sustained = channel_valid(ctx.owner) && audio_channels[ctx.owner].sustain != 0;
    ctx.envelope_phase = sustained ? AUDIO_ENV_SUSTAIN : AUDIO_ENV_RELEASE;
}

// A duration of 1 counts down to 0 on the next advance, and the advance after that releases the
// note.
void audio_request_context_fade(int slot)
{
    if (slot_valid(slot)) dos_audio_contexts[slot].duration = 1;
}

namespace {

// The software envelope of one slot; false when the note has ended.
bool step_envelope(int slot, dos_audio_context& ctx, const uint8_t* instrument)
{
    const int32_t peak = le_read_u16(instrument + instrument_ofs::ENVELOPE_PEAK);
    const int32_t attack = le_read_u16(instrument + instrument_ofs::ENVELOPE_ATTACK);
    const int32_t decay = le_read_u16(instrument + instrument_ofs::ENVELOPE_DECAY);
    const int32_t sustain = le_read_u16(instrument + instrument_ofs::ENVELOPE_SUSTAIN);
    const int32_t release = le_read_u16(instrument + instrument_ofs::ENVELOPE_RELEASE);
    // Mend: levels are compared in 32 bits; the stored level keeps its 16-bit
    // wrap, but a peak above 32767 is still reached instead of never.
    int32_t level = ctx.envelope_level;
    // Phases can follow one another in a single call. With peak 100, attack 40, decay 10, sustain
    // 60 and level 80, the level reaches 120, is cut to 100, and then decays to 90 in the same
    // tick.
    if (ctx.envelope_phase == AUDIO_ENV_ATTACK) {
        level += attack;
        if (level >= peak) {
            level = peak;
            // A sustain level at or above the peak skips the decay.
            ctx.envelope_phase = sustain < peak ? AUDIO_ENV_DECAY : AUDIO_ENV_SUSTAIN;
        }
    }
    if (ctx.envelope_phase == AUDIO_ENV_DECAY) {
        level -= decay;
        if (level <= sustain) {
            level = sustain;
            ctx.envelope_phase = AUDIO_ENV_SUSTAIN;
        }
    }
    if (ctx.envelope_phase == AUDIO_ENV_SUSTAIN) {
        // A sustain level of 0 switches to release here, but the else keeps the first release step
        // for the next call.
        if (sustain == 0) ctx.envelope_phase = AUDIO_ENV_RELEASE;
    } else if (ctx.envelope_phase == AUDIO_ENV_RELEASE) {
        // The step is taken, then the level less one more step decides.
        level -= release;
        // With level 50 and release 20 the level drops to 30, and 10 is still at least 1, so the
        // note goes on. The next call drops it to 10, and -10 ends the note. A release of 0 ends
        // only a level already below 1. When the note ends, the slot is freed, the owner's voice
        // count drops, its note is cleared, and false makes the caller skip vibrato and arpeggio.
        if (level - release < 1) {
            ctx.envelope_phase = AUDIO_ENV_OFF;
            ctx.envelope_level = 0;
            ctx.state = AUDIO_SLOT_FREE;
            if (channel_valid(ctx.owner)) {
                audio_channels[ctx.owner].voices_held = as_u8(audio_channels[ctx.owner].voices_held - 1);
                audio_channel_notes[ctx.owner] = 0;
            }
            dos_audio_driver_end_context(slot);
            return false;
        }
    }
    // Stored with a 16-bit wrap.
    ctx.envelope_level = as_i16(level);
    return true;
}

void step_vibrato(dos_audio_context& ctx, const uint8_t* instrument)
{
    // A destination of 0 turns the vibrato off; the delay and duration then stay untouched.
    if (instrument[instrument_ofs::VIBRATO_DESTINATION] == 0) return;
    if (ctx.vibrato_delay != 0) {
        ctx.vibrato_delay = as_i16(ctx.vibrato_delay - 1);
        return;
    }
    if (ctx.vibrato_duration == 0) return;
    if (ctx.vibrato_duration != ENDLESS_VIBRATO) ctx.vibrato_duration = as_i16(ctx.vibrato_duration - 1);
    // DOS quirk: the counter starts at 0 and counts down before it is tested,
    // so the first step comes 256 ticks after the delay.
    ctx.vibrato_counter = as_u8(ctx.vibrato_counter - 1);
    if (ctx.vibrato_counter != 0) return;
    // The counter is refilled from the speed, so a speed of 3 steps every third tick. A speed of 0
    // is decremented to 255 next time and so acts as 256.
    ctx.vibrato_counter = instrument[instrument_ofs::VIBRATO_SPEED];
    const bool down = ctx.vibrato_direction == AUDIO_VIBRATO_DOWN;
    int32_t offset = ctx.vibrato_offset + (down ? -static_cast<int32_t>(ctx.vibrato_step) : ctx.vibrato_step);
    const int32_t depth = le_read_u16(instrument + instrument_ofs::VIBRATO_DEPTH);
    const uint8_t bits = instrument[instrument_ofs::VIBRATO_DIRECTION];
    // Going up with step 3 and depth 8, the offsets are 3, 6 and 9. At 9, bit 1 of the
    // instrument's direction byte turns the vibrato down and keeps 9, giving 6 next. Without bit 1
    // the offset snaps back to 0. Going down, bit 0 does the same job. The offset is never clamped
    // to the depth.
    if ((offset < 0 ? -offset : offset) >= depth) {
        if (down) {
            if (bits & 1) {
                ctx.vibrato_direction = 1;
            } else {
                offset = 0;
            }
        } else if (bits & 2) {
            ctx.vibrato_direction = AUDIO_VIBRATO_DOWN;
        } else {
            offset = 0;
        }
    }
    ctx.vibrato_offset = as_i16(offset);
}

// Works like the vibrato's delay and counter, but with no endless duration: every value, 0x7FFF
// included, counts down.
void step_arpeggio(dos_audio_context& ctx, const uint8_t* instrument)
{
    if (instrument[instrument_ofs::ARPEGGIO_DESTINATION] == 0) return;
    if (ctx.arpeggio_delay != 0) {
        ctx.arpeggio_delay = as_i16(ctx.arpeggio_delay - 1);
        return;
    }
    if (ctx.arpeggio_duration == 0) return;
    ctx.arpeggio_duration = as_i16(ctx.arpeggio_duration - 1);
    ctx.arpeggio_counter = as_u8(ctx.arpeggio_counter - 1);
    if (ctx.arpeggio_counter != 0) return;
    ctx.arpeggio_counter = instrument[instrument_ofs::ARPEGGIO_SPEED];
    const uint8_t index = ctx.arpeggio_index;
    ctx.arpeggio_index = as_u8(index + 1);
    // The index runs through the 8 offsets in turn. The byte wraps at 256, a multiple of 8, so the
    // cycle never skips an entry. Offsets are read as unsigned bytes.
    ctx.arpeggio_offset = instrument[instrument_ofs::ARPEGGIO_OFFSETS + (index & 7)];
}

} // namespace

// Run once per tick. Only slots owned by channels above the music range have their length counted
// here, and before the envelope, so a release due this tick is stepped at once. A slot whose
// instrument cannot be read is left as it is. A note that ends skips the remaining steps, and the
// driver call comes last, after the envelope, vibrato and arpeggio steps.
void audio_update_driver_contexts()
{
    for (int slot = 0; slot < dos_audio_context_count && slot < AUDIO_CONTEXT_SLOTS; ++slot) {
        dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.state == AUDIO_SLOT_FREE) continue;
        if (ctx.owner >= AUDIO_MUSIC_CHANNEL_COUNT) audio_advance_driver_context(slot);
        const uint8_t* instrument = audio_instrument_bytes(ctx.instrument);
        if (instrument == nullptr) continue;
        if (!step_envelope(slot, ctx, instrument)) continue;
        step_vibrato(ctx, instrument);
        step_arpeggio(ctx, instrument);
        dos_audio_driver_suspend_context(slot);
    }
}

// Scales the volume by 128 / rate in 16 bits, less 1: rate 64 and volume 32 give 4096 / 64 - 1 =
// 63, and a volume equal to the rate gives 127. A volume from 512 up wraps before the division.
uint8_t audio_effect_volume(int32_t volume)
{
    if (audio_effect_rate == 0) return 0;
    // DOS quirk: volume 0 gives 0 - 1, stored as 255: an effect started while
    // its engine is still silent plays at full volume.
    return as_u8(legacy_u16_div_or_zero(as_u16(volume * 128), audio_effect_rate) - 1);
}

// The lowest idle, unreserved effect channel is taken first. Otherwise the unreserved channel of
// lowest priority is stopped and returned, but only if the request's priority is at least that
// high. With priorities 5, 3 and 3 on channels 16, 17 and 18, a request of 3 stops channel 18, and
// a request of 2 gets -1.
int audio_choose_effect_channel(uint8_t priority)
{
    for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c) {
        if (far_is_null(audio_channels[c].position) && !audio_channel_reserved[c]) return c;
    }
    int lowest = -1;
    for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c) {
        if (audio_channel_reserved[c]) continue;
        // Equal or lower priority replaces: the higher channel wins a tie.
        if (lowest < 0 || audio_channels[c].priority <= audio_channels[lowest].priority) lowest = c;
    }
    if (lowest < 0 || priority < audio_channels[lowest].priority) return -1;
    audio_stop_effect_channel(lowest);
    return lowest;
}

namespace {

// Only the header's first track is read, because the range is a single channel. A given channel is
// reset over whatever it was playing.
int start_effect(const uint8_t* header, int channel, uint8_t priority, uint8_t volume)
{
    if (!header_mapped(header) || !audio_effects_enabled) return -1;
    if (channel < 0) {
        channel = audio_choose_effect_channel(priority);
        if (channel < 0) return -1;
    } else if (!effect_channel(channel)) {
        // Mend: a given channel outside 16..23 is refused instead of indexing
        // past the channel table.
        return -1;
    }
    audio_init_channel_range(channel, channel, header, first_track_entry(header), volume, priority);
    return channel;
}

} // namespace

int audio_play_effect(const uint8_t* header, int channel, uint8_t priority)
{
    // Full volume, or silence while the effect rate is 0.
    return start_effect(header, channel, priority, audio_effect_rate == 0 ? 0 : AUDIO_FULL_VOLUME);
}

int audio_play_effect_at_rate(const uint8_t* header, int channel, uint8_t priority, int32_t volume)
{
    return start_effect(header, channel, priority, audio_effect_volume(volume));
}

int audio_play_default_effect(const uint8_t* header) { return audio_play_effect(header, -1, AUDIO_DEFAULT_EFFECT_PRIORITY); }

// With -1, the lowest idle, unreserved effect channel is reserved. A given channel may be any of
// the 24, music channels included. The priority stored here is what audio_choose_effect_channel
// compares against when the reservation is later released.
int audio_reserve_effect_channel(int channel, uint8_t priority)
{
    if (channel < 0) {
        for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL && channel < 0; ++c) {
            if (far_is_null(audio_channels[c].position) && !audio_channel_reserved[c]) channel = c;
        }
        if (channel < 0) return -1;
    }
    if (!channel_valid(channel)) return -1;
    audio_channel_reserved[channel] = 1;
    audio_channels[channel].priority = priority;
    return channel;
}

void audio_release_effect_channel(int channel)
{
    if (!channel_valid(channel)) return;
    // Music channels only lose their mark; effect channels are also stopped.
    audio_channel_reserved[channel] = 0;
    if (effect_channel(channel)) audio_stop_effect_channel(channel);
}

void audio_stop_effect_channel(int channel)
{
    if (!effect_channel(channel)) return;
    audio_channels[channel].position = AUDIO_FAR_NULL;
    audio_release_channel_range(channel, channel);
    // The freed channel takes the effect rate as its volume and priority 0, so any request may
    // claim it.
    reset_channel(channel, audio_effect_rate, 0);
}

int audio_effect_channel_idle(int channel)
{
    // Reports idle when effects are off or the channel is not an effect channel, so callers
    // waiting on it never block.
    if (!audio_effects_enabled || !effect_channel(channel)) return 1;
    return far_is_null(audio_channels[channel].position) ? 1 : 0;
}

int audio_effect_range_idle()
{
    // Checks the first effect channels, as many as there are music channels and at most 8. It
    // reports idle while suspended, with music off, or with no music channels.
    if (audio_suspended || !audio_music_enabled || audio_music_channel_count == 0) return 1;
    const int n = audio_music_channel_count < 8 ? audio_music_channel_count : 8;
    for (int i = 0; i < n; ++i) {
        if (!far_is_null(audio_channels[AUDIO_FIRST_EFFECT_CHANNEL + i].position)) return 0;
    }
    return 1;
}

int audio_enable_effects()
{
    // The volumes saved when effects were turned off are given back. A second call changes
    // nothing.
    if (!audio_effects_enabled) {
        for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c)
            dos_audio_set_channel_volume(c, audio_effect_channel_volumes[c]);
        audio_effects_enabled = 1;
    }
    // Returns the new state, as do the other switches below.
    return 1;
}

int audio_disable_effects()
{
    // Each effect channel's volume is saved before it is set to 0, so enabling effects can give it
    // back.
    if (audio_effects_enabled) {
        for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c) {
            audio_effect_channel_volumes[c] = audio_channels[c].volume;
            dos_audio_set_channel_volume(c, 0);
        }
        audio_effects_enabled = 0;
    }
    return 0;
}

int audio_toggle_effects() { return audio_effects_enabled ? audio_disable_effects() : audio_enable_effects(); }

int audio_enable_music()
{
    audio_music_enabled = 1;
    sdl3_music_sync();
    return 1;
}

int audio_disable_music()
{
    audio_update_lock = 1;
    audio_music_enabled = 0;
    // A music channel count of 0 gives an empty range here, and no slot is released.
    audio_release_channel_range(0, audio_music_channel_count - 1);
    // One pass runs under the lock, so the released slots free themselves at once.
    audio_update_driver_contexts();
    audio_update_lock = 0;
    sdl3_music_sync();
    return 0;
}

int audio_toggle_music() { return audio_music_enabled ? audio_disable_music() : audio_enable_music(); }

void audio_stop_music()
{
    audio_update_lock = 1;
    sdl3_music_stop();
    audio_music_active = 0;
    // Every music channel is released and reset to the music rate, not only the counted ones, and
    // the count then drops to 0.
    audio_release_channel_range(0, AUDIO_MUSIC_CHANNEL_COUNT - 1);
    for (int c = 0; c < AUDIO_MUSIC_CHANNEL_COUNT; ++c) reset_channel(c, audio_music_rate, 0);
    audio_music_channel_count = 0;
    audio_update_driver_contexts();
    audio_update_lock = 0;
}

// Blocks the caller. Rate 5 plays at 5, 3 and 1, with one wait of step after each, and then stops
// the music. Rate 0 stops at once. audio_music_rate itself is never lowered.
void audio_fade_out(int16_t step)
{
    int32_t v = audio_music_rate;
    if (v != 0) {
        do {
            audio_update_lock = 1;
            sdl3_music_set_volume(v);
            set_volumes(0, audio_music_channel_count, static_cast<uint8_t>(v));
            audio_update_lock = 0;
            timer_set_deadline(step);
            timer_wait_for_deadline();
            v -= FADE_VOLUME_STEP;
        } while (v > 0);
    }
    audio_stop_music();
}

void audio_unload()
{
    audio_fade_out(2);
    // The music fades and stops before the song and voice data it plays from are freed.
    if (songfileptr != nullptr) mmgr_free(songfileptr);
    if (voicefileptr != nullptr) mmgr_free(voicefileptr);
    songfileptr = nullptr;
    voicefileptr = nullptr;
    is_audioloaded = 0;
}

void audio_set_music_volume(uint8_t volume)
{
    audio_music_rate = volume;
    sdl3_music_set_volume(volume);
    set_volumes(0, audio_music_channel_count, volume);
}

// Unlike audio_set_music_volume, the stored music rate stays as it was, so later channel resets
// still use the old rate.
void audio_set_music_channel_volume(uint8_t volume)
{
    sdl3_music_set_volume(volume);
    set_volumes(0, audio_music_channel_count, volume);
}

int audio_suspend()
{
    audio_suspended = 1;
    sdl3_music_sync();
    audio_update_lock = 1;
    // Effect channels are silenced only while effects are on. audio_resume picks its range the
    // same way, so effects should not be switched on or off between the two calls.
    const int last = audio_effects_enabled ? AUDIO_LAST_EFFECT_CHANNEL : AUDIO_MUSIC_CHANNEL_COUNT - 1;
    for (int c = 0; c <= last; ++c) {
        audio_saved_channel_volumes[c] = audio_channels[c].volume;
        dos_audio_set_channel_volume(c, 0);
    }
    // Every one of the 16 slots goes to the driver, not only the counted ones.
    for (int slot = 0; slot < AUDIO_CONTEXT_SLOTS; ++slot) dos_audio_driver_suspend_context(slot);
    audio_update_lock = 0;
    return 0;
}

void audio_resume()
{
    audio_update_lock = 1;
    const int last = audio_effects_enabled ? AUDIO_LAST_EFFECT_CHANNEL : AUDIO_MUSIC_CHANNEL_COUNT - 1;
    for (int c = 0; c <= last; ++c) dos_audio_set_channel_volume(c, audio_saved_channel_volumes[c]);
    audio_suspended = 0;
    audio_update_lock = 0;
    sdl3_music_sync();
}

// Returns to the program-start state without calling the driver, unlike audio_reset_channels.
void sound_driver_reset()
{
    for (int c = 0; c < AUDIO_CHANNEL_COUNT; ++c) audio_channels[c] = channel_at_start(static_cast<uint8_t>(c));
    for (dos_audio_context& ctx : dos_audio_contexts) ctx = context_at_start();
    dos_audio_context_count = 0;
    audio_music_enabled = 0;
    audio_effects_enabled = 0;
    audio_music_active = 0;
    audio_suspended = 0;
    audio_update_lock = 0;
    audio_music_channel_count = 0;
    audio_music_rate = 0;
    audio_effect_rate = 0;
    std::memset(audio_channel_reserved, 0, sizeof audio_channel_reserved);
    std::memset(audio_effect_channel_volumes, 0, sizeof audio_effect_channel_volumes);
    std::memset(audio_saved_channel_volumes, 0, sizeof audio_saved_channel_volumes);
    std::memset(audio_channel_values, 0, sizeof audio_channel_values);
    std::memset(audio_channel_notes, 0, sizeof audio_channel_notes);
    dos_audio_uses_direct_channels = 0;
    dos_audio_special_mode = 0;
    dos_audio_master_volume = 0;
}
