// SPDX-License-Identifier: GPL-2.0-or-later
// The sound layer's entries in the platform, runtime and simulation hook
// tables, with the small adapters from car numbers to engine handles.
#include "audio/audio_install.h"

#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "audio/car_state_feed.h"
#include "audio/engine_sounds.h"
#include "audio/ogg_music.h"
#include "platform/platform_hooks.h"
#include "runtime/file_load.h"
#include "runtime/runtime_hooks.h"
#include "simulation/simulation_hooks.h"

namespace {

int16_t engine_handle_of(int16_t car) { return car == 0 ? audio_player_engine_channel : audio_opponent_engine_channel; }

// The crash sound waits until the engine sounds have their first record.
void crash_sound(int16_t car)
{
    if (audio_car_state_ready) audio_play_crash_and_stop_engine(engine_handle_of(car));
}

void car_events(uint8_t flags, int16_t car) { audio_play_car_events(flags, engine_handle_of(car)); }

} // namespace

void audio_install_hooks()
{
    platform_hooks.audio_update = sdl3_audio_update;
    platform_hooks.music_sync = sdl3_music_sync;
    platform_hooks.music_toggle = sdl3_music_toggle;
    platform_hooks.audio_shutdown = dos_audio_shutdown;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SONG] = load_song_file;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_VOICE] = load_voice_file;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SFX] = load_sfx_file;
    runtime_hooks.init_audio_resources = init_audio_resources;
    runtime_hooks.load_audio_finalize = load_audio_finalize;
    simulation_hooks.audio_carstate = audio_carstate;
    simulation_hooks.crash_sound = crash_sound;
    simulation_hooks.audio_play_car_events = car_events;
}
