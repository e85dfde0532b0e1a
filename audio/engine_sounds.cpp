// SPDX-License-Identifier: GPL-2.0-or-later
// Engine handles and car sounds: handle set-up with the sound table resolved
// from the engine voice and effect files, the listener geometry that sets
// target volume and pitch, the 10 ms smoothing timer, engine start and stop,
// one-shots and skids.
#include "audio/engine_sounds.h"

#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/car_state_feed.h"
#include "audio/sound_driver.h"
#include "audio/adlib_voice.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/fixed_math.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"

namespace {

// Engine handles live in audio_timers: audio_init_engine claims a free one, resolves its engine
// instrument from the voice file and its other sounds from the effect file, and reserves the first
// idle effect channel for the engine note. The car-state feed calls audio_update_engine_spatial
// with listener offsets and rpm to set a target volume and pitch. audio_driver_timer, registered
// by audio_add_driver_timer, eases the smoothed values toward those targets on each tick and sends
// any change to the engine channel, its note context and the one-shot and skid channels stored on
// the handle. Setting the refresh flag forces the next tick to send both values again.
constexpr int16_t ENGINE_BASE_RPM = 500;
constexpr int16_t ENGINE_WORD_A = 10000;
constexpr int16_t ENGINE_WORD_B = 9000;
constexpr uint8_t ONESHOT_PRIORITY = 64;
constexpr uint8_t CRASH_PRIORITY = 100;
constexpr uint8_t SKID_PRIORITY = 64;
constexpr int32_t ONESHOT_VOLUME_DROP = 10;

bool handle_valid(int handle) { return handle >= 0 && handle < AUDIO_ENGINE_HANDLES; }
// Also rejects -1, so the stop calls below never touch a channel the handle does not hold.
bool effect_channel(int c) { return c >= AUDIO_FIRST_EFFECT_CHANNEL && c <= AUDIO_LAST_EFFECT_CHANNEL; }

const uint8_t* engine_instrument(const audio_engine_handle& h) { return audio_instrument_bytes(h.sounds[ENGINE_SOUND_ENGINE]); }

// base pitch * 16 + rpm / rpm divisor (16-bit, 0 for divisor 0).
uint16_t engine_pitch(const uint8_t* instrument, uint16_t rpm)
{
    if (instrument == nullptr) return 0;
    // For example, base pitch 40, divisor 4 and rpm 800 give 640 + 200 = 840.
    return as_u16(instrument[instrument_ofs::BASE_PITCH] * 16 +
                  legacy_u16_div_or_zero(rpm, instrument[instrument_ofs::RPM_DIVISOR]));
}

// Null unless at least the 8-byte sound header can be read, since callers read bytes 5 and 6 and
// the entries that follow it.
uint8_t* sound_header(const audio_engine_handle& h, int entry)
{
    uint32_t available = 0;
    uint8_t* header = audio_far_bytes(h.sounds[entry], &available);
    return available >= 8 ? header : nullptr;
}

// A channel is idle when nothing plays on it and no other engine has reserved it; -1 when every
// effect channel is taken.
int first_idle_effect_channel()
{
    for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c) {
        if (far_is_null(audio_channels[c].position) && !audio_channel_reserved[c]) return c;
    }
    return -1;
}

// Plays only if effects are on and header byte 5 is 1; the data length is 8 + 4 * header[6], so 3
// entries give 20 bytes. The volume is smoothed_volume >> 4, which settles at the target volume.
// The channel, or -1 when nothing played, is stored so the timer can set its volume, and refresh
// makes that happen on the next tick.
void play_oneshot(int handle, int entry, uint8_t priority)
{
    audio_engine_handle& h = audio_timers[handle];
    int channel = -1;
    const uint8_t* header = sound_header(h, entry);
    if (audio_effects_enabled && header != nullptr && header[5] == 1) {
        const uint8_t volume = audio_effect_volume(h.smoothed_volume >> 4);
        channel = audio_choose_effect_channel(priority);
        if (channel >= 0) audio_init_channel_range(channel, channel, header, 8u + 4u * header[6], volume, priority);
    }
    h.oneshot_channel = static_cast<int16_t>(channel);
    h.refresh = 1;
}

} // namespace

// The names follow the ENGINE_SOUND_* entry order; the engine entry is looked up in the voice file
// and the others through init_audio_resources.
const audio_engine_definition player_engine_definition = {
    ENGINE_BASE_RPM,
    {ENGINE_WORD_A, ENGINE_WORD_B},
    0,
    {"ENGI", "ENGI", "STAR", "STOP", "BLOW", "CRAS", "SKID", "SKI2", "BUMP", "SCRA"}};
const audio_engine_definition opponent_engine_definition = player_engine_definition;

audio_engine_handle audio_timers[AUDIO_ENGINE_HANDLES];
int16_t audio_player_engine_channel;
int16_t audio_opponent_engine_channel;
int16_t audio_driver_timer_divider;

void audio_add_driver_timer()
{
    // Frees every handle left from an earlier race before the timer starts using them.
    for (audio_engine_handle& h : audio_timers) h.in_use = 0;
    timer_reg_callback(audio_driver_timer);
}

void audio_remove_driver_timer()
{
    // Finishes any waiting channel reset and releases each handle's reserved engine channel before
    // the callback is removed.
    audio_car_state_finish_reset();
    for (audio_engine_handle& h : audio_timers) {
        if (h.in_use && h.engine_channel >= 0 && h.engine_channel < AUDIO_CHANNEL_COUNT) {
            audio_channel_reserved[h.engine_channel] = 0;
            if (effect_channel(h.engine_channel)) audio_stop_effect_channel(h.engine_channel);
        }
        h.in_use = 0;
    }
    timer_remove_callback(audio_driver_timer);
}

int16_t audio_init_engine(int16_t, const audio_engine_definition* definition, uint8_t* voice_file, uint8_t* effect_file)
{
    int handle = -1;
    for (int i = 0; i < AUDIO_ENGINE_HANDLES && handle < 0; ++i) {
        if (!audio_timers[i].in_use) handle = i;
    }
    // fatal_error is reached only when every handle is in use.
    if (handle < 0) fatal_error("InitEngine: All handles used.");
    audio_engine_handle& h = audio_timers[handle];
    h.base_rpm = definition->base_rpm;
    h.words[0] = definition->words[0];
    h.words[1] = definition->words[1];
    h.resolved = definition->resolved;
    for (legacy_far_address& s : h.sounds) s = AUDIO_FAR_NULL;
    if (h.resolved == 0) {
        h.sounds[ENGINE_SOUND_ENGINE] = audio_far_of(locate_shape_fatal(voice_file, pad_id(definition->names[ENGINE_SOUND_ENGINE])));
        for (int entry = ENGINE_SOUND_START; entry < AUDIO_ENGINE_SOUNDS; ++entry)
            h.sounds[entry] = audio_far_of(init_audio_resources(effect_file, voice_file, pad_id(definition->names[entry])));
        h.resolved = 1;
    }
    // When no effect channel is free the engine gets -1 and stays silent, because
    // audio_start_engine refuses a negative channel.
    const int channel = first_idle_effect_channel();
    if (channel >= 0) {
        audio_channel_reserved[channel] = 1;
        audio_channels[channel].priority = AUDIO_ENGINE_CHANNEL_PRIORITY;
    }
    h.engine_channel = static_cast<int16_t>(channel);
    h.running = 0;
    h.smoothed_volume = 0;
    h.smoothed_pitch = 0;
    h.target_volume = 0;
    h.target_pitch = engine_pitch(engine_instrument(h), static_cast<uint16_t>(h.base_rpm));
    // 255 and -1 differ from the first computed values, so the first tick always sends both volume
    // and pitch.
    h.last_volume = 255;
    h.last_pitch = -1;
    h.engine_context = -1;
    h.oneshot_channel = -1;
    h.skid_channel = -1;
    h.base_rpm_copy = h.base_rpm;
    h.refresh = 0;
    h.start_pending = 0;
    h.in_use = 1;
    return static_cast<int16_t>(handle);
}

void audio_update_engine_spatial(int handle, uint16_t rpm, int16_t previous_dx, int16_t previous_dy, int16_t previous_dz,
                                 int16_t current_dx, int16_t current_dy, int16_t current_dz, int16_t interval)
{
    if (!handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    // DOS quirk: the horizontal distance is passed on as a signed word.
    const int32_t d = polarRadius2D(as_i16(polarRadius2D(current_dx, current_dz)), current_dy);
    if (d > AUDIO_ENGINE_DISTANCE_LIMIT) {
        h.target_volume = 0;
        return;
    }
    // The previous distance is measured the same way, so p - d is how far the car closed in during
    // the interval.
    const int32_t p = polarRadius2D(as_i16(polarRadius2D(previous_dx, previous_dz)), previous_dy);
    // Closing speed in units per second, positive when car and listener
    // approach; the 16-bit wrap is the DOS program's.
    const int16_t w = as_i16((p - d) * legacy_s16_div_or_zero(100, interval));
    // Volume falls linearly from 127 at distance 0 to 0 at the limit; at half the limit it is 64,
    // and an approaching car loses 1/16 of that, giving 60.
    int32_t v = 127 - legacy_s32_div_or_zero(d * 127, AUDIO_ENGINE_DISTANCE_LIMIT);
    if (w > 0) v -= legacy_s32_div_or_zero(v, 16);
    // The pitch is base * limit / (limit - w): an approaching car raises it, so w at half the
    // limit doubles it; when w equals the limit the previous target pitch is kept.
    if (w != AUDIO_ENGINE_DISTANCE_LIMIT) {
        const uint32_t base = engine_pitch(engine_instrument(h), rpm);
        h.target_pitch = as_u16(static_cast<int64_t>(legacy_u32_div_or_zero(base * AUDIO_ENGINE_DISTANCE_LIMIT,
                                                                            as_u16(AUDIO_ENGINE_DISTANCE_LIMIT - w))));
    }
    h.target_volume = as_u8(v);
}

void audio_driver_timer()
{
    // When the data and stack segments differ the tick does nothing.
    if (!dos_data_stack_segments_match()) return;
    audio_driver_timer_divider = as_i16(audio_driver_timer_divider + 1);
    // The divider only counts 0, 1, 0, 1 across ticks.
    if (audio_driver_timer_divider > 1) audio_driver_timer_divider = 0;
    for (int handle = 0; handle < AUDIO_ENGINE_HANDLES; ++handle) {
        audio_engine_handle& h = audio_timers[handle];
        if (!h.in_use || !audio_effects_enabled) continue;
        // Both smoothings move 1/8 of the way to the target per tick.
        const int32_t b = h.target_volume * 16 + h.smoothed_volume * 7;
        h.smoothed_volume = as_u16(b >> 3);
        const uint8_t v = as_u8(b >> 7);
        if (v != h.last_volume || h.refresh) {
            // Mend: an engine without a channel (none was free) stays silent
            // instead of setting the volume of channel -1.
            if (h.engine_channel >= 0) dos_audio_set_channel_volume(h.engine_channel, v);
            // The one-shot and skid play 10 below the engine, never below 0.
            const uint8_t quieter = static_cast<uint8_t>(v > ONESHOT_VOLUME_DROP ? v - ONESHOT_VOLUME_DROP : 0);
            if (h.oneshot_channel != -1) dos_audio_set_channel_volume(h.oneshot_channel, quieter);
            if (h.skid_channel != -1) dos_audio_set_channel_volume(h.skid_channel, quieter);
            h.last_volume = v;
        }
        // The pitch uses the same scale: a target of 840 from 0 gives smoothed 1680 and q = 105 on
        // the first tick.
        const int32_t c = h.smoothed_pitch * 7 + static_cast<int32_t>(h.target_pitch) * 16;
        h.smoothed_pitch = c >> 3;
        const int16_t q = as_i16(c >> 7);
        if ((q != h.last_pitch || h.refresh) && h.engine_context != -1) {
            // Mend: the pitch is handed on as unsigned, so a pitch above 32767
            // stays high instead of turning negative.
            dos_audio_set_context_pitch(h.engine_context, as_u16(q));
            h.last_pitch = q;
        }
        h.refresh = 0;
        // A pending start waits until the start one-shot's channel falls silent; if the engine was
        // started meanwhile, the one-shot is cut instead.
        if (h.start_pending) {
            if (h.running) {
                if (effect_channel(h.oneshot_channel)) audio_stop_effect_channel(h.oneshot_channel);
                h.start_pending = 0;
            } else if (!effect_channel(h.oneshot_channel) || far_is_null(audio_channels[h.oneshot_channel].position)) {
                audio_start_engine(handle);
                h.start_pending = 0;
            }
        }
    }
    // Each tick also lets a waiting replay channel reset check whether the engine notes have
    // faded.
    audio_car_state_tick();
}

void audio_start_engine(int handle)
{
    if (!handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    // Mend: without an engine channel nothing starts.
    if (!h.in_use || h.running || h.engine_channel < 0) return;
    // The note starts at base-rpm pitch with volume 0, so the timer's smoothing fades it in from
    // silence.
    dos_audio_bind_channel_context(h.engine_channel, h.sounds[ENGINE_SOUND_ENGINE]);
    h.target_pitch = engine_pitch(engine_instrument(h), static_cast<uint16_t>(h.base_rpm));
    h.engine_context = static_cast<int16_t>(audio_start_note(h.engine_channel, h.target_pitch, AUDIO_ENGINE_NOTE_LENGTH,
                                                             AUDIO_FREQUENCY_NOTE, 0, h.engine_channel));
    h.running = 1;
    h.refresh = 1;
    dos_audio_set_channel_volume(h.engine_channel, 0);
}

void audio_stop_engine(int handle)
{
    if (!handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    if (!h.in_use || !h.running) return;
    h.running = 0;
    h.refresh = 1;
    // Mend: a note that never got a slot (-1) has nothing to release.
    if (h.engine_context >= 0) audio_request_context_fade(h.engine_context);
    h.engine_context = -1;
}

void audio_play_engine_start(int handle)
{
    if (!handle_valid(handle)) return;
    play_oneshot(handle, ENGINE_SOUND_START, ONESHOT_PRIORITY);
    // The engine itself starts from the timer once this one-shot has finished.
    audio_timers[handle].start_pending = 1;
}

void audio_play_engine_stop(int handle)
{
    if (!handle_valid(handle)) return;
    play_oneshot(handle, ENGINE_SOUND_STOP, ONESHOT_PRIORITY);
    audio_stop_engine(handle);
}

void audio_play_engine_failure(int handle)
{
    if (!handle_valid(handle)) return;
    play_oneshot(handle, ENGINE_SOUND_FAILURE, ONESHOT_PRIORITY);
    audio_stop_engine(handle);
}

void audio_play_crash_and_stop_engine(int handle)
{
    if (!handle_valid(handle)) return;
    // The crash uses priority 100, above the 64 of the other one-shots.
    play_oneshot(handle, ENGINE_SOUND_CRASH, CRASH_PRIORITY);
    audio_stop_engine(handle);
}

void audio_play_bump(int handle)
{
    if (handle_valid(handle)) play_oneshot(handle, ENGINE_SOUND_BUMP, ONESHOT_PRIORITY);
}

void audio_play_scrape(int handle)
{
    if (handle_valid(handle)) play_oneshot(handle, ENGINE_SOUND_SCRAPE, ONESHOT_PRIORITY);
}

namespace {

void play_skid(int handle, int entry)
{
    if (!handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    // Only one skid plays per handle, so a new skid replaces the old one.
    if (effect_channel(h.skid_channel)) audio_stop_effect_channel(h.skid_channel);
    h.skid_channel = static_cast<int16_t>(audio_play_effect_at_rate(sound_header(h, entry), -1, SKID_PRIORITY, h.smoothed_volume >> 4));
    h.refresh = 1;
}

} // namespace

void audio_play_paved_skid(int handle) { play_skid(handle, ENGINE_SOUND_SKID); }
void audio_play_offroad_skid(int handle) { play_skid(handle, ENGINE_SOUND_OFFROAD_SKID); }

void audio_stop_skid_sound(int handle)
{
    if (!handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    if (effect_channel(h.skid_channel)) audio_stop_effect_channel(h.skid_channel);
    h.skid_channel = -1;
}

void audio_play_car_events(uint8_t flags, int handle)
{
    if (!audio_car_state_ready || !handle_valid(handle)) return;
    audio_engine_handle& h = audio_timers[handle];
    // Bit 0x10 plays the scrape and 0x20 the bump; when both are set the bump's channel overwrites
    // the scrape's in oneshot_channel.
    const int entries[2][2] = {{0x10, ENGINE_SOUND_SCRAPE}, {0x20, ENGINE_SOUND_BUMP}};
    for (const auto& e : entries) {
        if ((flags & e[0]) == 0) continue;
        h.oneshot_channel = static_cast<int16_t>(
            audio_play_effect_at_rate(sound_header(h, e[1]), -1, ONESHOT_PRIORITY, (h.smoothed_volume >> 4) & 0xFFF));
        h.refresh = 1;
    }
}

int audio_timer_effect_idle(int handle)
{
    // Reports idle (1) for an invalid handle, no effect channel, effects turned off or a channel
    // that has finished playing.
    if (!handle_valid(handle)) return 1;
    const int c = audio_timers[handle].oneshot_channel;
    if (!effect_channel(c) || !audio_effects_enabled) return 1;
    return far_is_null(audio_channels[c].position) ? 1 : 0;
}

int audio_engine_note_sounding(int handle)
{
    if (!handle_valid(handle)) return 0;
    const audio_engine_handle& h = audio_timers[handle];
    if (!h.in_use || h.engine_channel < 0) return 0;
    // Any context slot that is not free and is owned by the engine's channel counts, including a
    // note still fading after audio_stop_engine.
    for (int slot = 0; slot < dos_audio_context_count && slot < AUDIO_CONTEXT_SLOTS; ++slot) {
        const dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.state != AUDIO_SLOT_FREE && ctx.owner == h.engine_channel) return 1;
    }
    return 0;
}

void engine_sounds_reset()
{
    for (audio_engine_handle& h : audio_timers) h = audio_engine_handle{};
    audio_player_engine_channel = 0;
    audio_opponent_engine_channel = 0;
    audio_driver_timer_divider = 0;
}
