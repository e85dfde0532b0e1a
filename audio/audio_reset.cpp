// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of the sound layer.
#include "audio/audio_reset.h"

#include "audio/adlib_voice.h"
#include "audio/audio_container.h"
#include "audio/audio_hooks.h"
#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "audio/car_state_feed.h"
#include "audio/engine_sounds.h"
#include "audio/ogg_music.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"

void audio_reset()
{
    ogg_music_reset();
    // Closes the SDL stream and frees the chip without writing to it, so the device thread no
    // longer renders from the chip while the voice, driver and sequencer state below is reset.
    audio_output_reset();
    adlib_voice_reset();
    sound_driver_reset();
    sequencer_reset();
    audio_resources_reset();
    engine_sounds_reset();
    car_state_feed_reset();
    audio_container_reset();
    // Puts back the default hooks, which leave the ghost car's listener points unchanged and
    // record no register writes.
    audio_hooks_reset();
}
