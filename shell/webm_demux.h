// SPDX-License-Identifier: GPL-2.0-or-later
// The WebM demuxer of the opponents' clips: a small layer over libwebm's
// parser that reads a file image in memory through a reader of our own and
// hands out the document's tracks and then its packets one at a time (a
// packet: one block of frames of one track, with its time in nanoseconds).
// Every element must lie inside the file image; nothing the parser throws
// leaves this layer.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t WEBM_MAX_TRACKS = 16;
// A block holds at most 256 laced frames.
constexpr uint32_t WEBM_MAX_PACKET_FRAMES = 256;
// Blocks in one cluster; more is taken for damage (the parser keeps a record
// of each block of the open cluster).
constexpr uint32_t WEBM_MAX_CLUSTER_BLOCKS = 8192;
// Elements between two packets (or in the headers); more is taken for
// damage (the parser keeps a record of many of them, such as a block's
// references).
constexpr uint32_t WEBM_MAX_ELEMENTS_PER_STEP = 4096;
constexpr size_t WEBM_CODEC_CHARS = 24;

// Matrix coefficients and range of a video track's colour (as the container
// codes them; 0 when absent).
constexpr uint64_t WEBM_MATRIX_BT709 = 1;
constexpr uint64_t WEBM_RANGE_FULL = 2;

struct webm_track {
    uint64_t number;
    bool video;
    char codec[WEBM_CODEC_CHARS]; // the codec id, cut to fit
    bool has_video_params;
    uint64_t width, height;
    uint64_t matrix_coefficients, range;
    bool encrypted;
    uint64_t default_duration_ns; // 0: none
};

struct webm_packet {
    uint32_t track; // index into the tracks; WEBM_MAX_TRACKS for a track the document did not declare
    bool has_timestamp;
    uint64_t timestamp_ns;
    bool has_duration;
    uint64_t duration_ns;
    uint32_t frame_count;
    // Where each frame lies in the file image.
    uint32_t frame_offset[WEBM_MAX_PACKET_FRAMES];
    uint32_t frame_size[WEBM_MAX_PACKET_FRAMES];
};

struct webm_demuxer;

// 1 when the file image starts with an EBML header of document type "webm".
int webm_demux_sniff(const uint8_t* data, size_t size);
// Reads the headers (up to the first cluster): the demuxer, or none when the
// document is damaged or memory is short. The image must outlive it.
webm_demuxer* webm_demux_init(const uint8_t* data, size_t size);
void webm_demux_destroy(webm_demuxer* demuxer);

uint32_t webm_demux_track_count(const webm_demuxer* demuxer);
const webm_track* webm_demux_track(const webm_demuxer* demuxer, uint32_t index);
// The document's duration: 1 with it, 0 when unknown (or not representable).
int webm_demux_duration(const webm_demuxer* demuxer, uint64_t* ns);
// The next packet: 1, 0 at the end of the document (also where the image
// ends early), -1 for damage.
int webm_demux_read_packet(webm_demuxer* demuxer, webm_packet* packet);
