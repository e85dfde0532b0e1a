// SPDX-License-Identifier: GPL-2.0-or-later
// The opponent's clip on the results screen in the high-resolution mode: a
// WebM file of VP8 video ("opp<n>win.webm" or "opp<n>lose.webm"), read whole,
// demuxed from memory, decoded frame by frame on the playback clock and
// drawn scaled into a rectangle of the overlay, looping. A clip that cannot
// be read or fails while it plays is dropped (with a line in the log) and the
// 8-bit pictures stay.
#pragma once

#include <vpx/vpx_decoder.h>

#include <SDL3/SDL.h>

#include <cstdint>

#include "hires/asset_lookup.h"
#include "render/drawing_target.h"
#include "shell/webm_demux.h"

constexpr uint32_t ANIMATION_MAX_FILE_BYTES = 32u << 20;
constexpr uint64_t ANIMATION_MAX_SIDE = 2048;
// Every time of a clip stays below this (nanoseconds).
constexpr uint64_t ANIMATION_TIME_LIMIT_NS = 60'000'000'000;
constexpr uint64_t ANIMATION_DEFAULT_FRAME_NS = 33'333'333;
// Packets looked through for one of the video track.
constexpr int ANIMATION_PACKET_READS = 256;
// Frames decoded for the first picture, and work per drawing (steps and time).
constexpr int ANIMATION_DECODE_STEPS = 120;
constexpr uint64_t ANIMATION_WORK_NS = 10'000'000;

// The one clip.
struct opponent_animation_state {
    uint8_t* file; // the whole file (malloc memory), none without a clip
    uint32_t file_size;
    char path[ASSET_PATH_CHARS];
    webm_demuxer* demuxer;
    webm_packet packet;
    bool has_packet;
    vpx_codec_ctx_t decoder;
    bool decoder_ready;
    uint32_t track;
    int32_t width, height;
    SDL_Colorspace colorspace;
    uint32_t next_frame;        // index of the packet's next frame
    bool has_base;
    uint64_t first_timestamp;   // of the first packet, the clip's zero
    uint64_t packet_time;       // of the current packet, from the clip's zero
    uint64_t next_frame_time;
    uint64_t frame_duration;    // of the current packet's frames
    uint64_t default_duration;  // of a frame of the clip
    uint64_t last_decoded_time;
    uint64_t last_interval;
    uint64_t clip_duration;     // 0: unknown
    bool end_of_stream;
    bool frame_decoded;
    uint64_t start_time;        // of playback, on the clock
    bool started;
    uint32_t* picture;          // width x height ARGB8888
    uint8_t* yuv;               // the planes of one picture, packed
};
extern opponent_animation_state animation;

// Prepares the clip of opponent 1..6 winning (win nonzero) or losing; no clip
// on any failure.
void opponent_animation_load(uint8_t opponent, int win);
// Advances the clip to the clock's time and draws it scaled into the
// rectangle (low-resolution units): 1 when a picture was drawn.
int opponent_animation_draw(const sprite* target, int16_t x, int16_t y, int16_t width, int16_t height);
void opponent_animation_unload();

// The steps, for the tests and the fuzz target: a clip from a whole file
// image (malloc memory, taken over in every case; 1 when it starts), its
// start, the next packet of its track, one frame decoded, and the clip
// advanced to a clock time (1 with a picture; 0 when it failed and is gone).
int animation_open_image(uint8_t* file, uint32_t size, const char* path);
int animation_first_frame();
int animation_next_packet();
int animation_decode_frame();
int animation_advance(uint64_t now);

void opponent_animation_reset();
