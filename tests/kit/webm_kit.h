// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the opponents' clips (header only): VP8 frames from libvpx's
// encoder (solid or two-tone pictures a test can tell apart) and WebM files
// written element by element, so that a test can make any document, well
// formed or damaged: tracks, times, durations, laced and grouped blocks.
#pragma once

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using webm_kit_bytes = std::vector<uint8_t>;

// --- VP8 frames -----------------------------------------------------------

// A picture: luma left of `split` columns, luma_right from there; chroma 128.
struct webm_kit_picture {
    // Luma of columns 0 to split - 1.
    uint8_t luma;
    uint8_t luma_right;
    // Column where luma_right begins. With 0, every column takes luma_right; with a value of width
    // or more, every column takes luma.
    int split;
};

// The pictures encoded as one VP8 stream of width x height: one frame each
// (the first a key frame, then every `key_every`-th).
inline std::vector<webm_kit_bytes> webm_kit_encode(int width, int height, const std::vector<webm_kit_picture>& pictures,
                                                   int key_every = 0)
{
    // Built from the encoder's default VP8 settings. The time base is milliseconds. Lag is zero,
    // so each encode call can hand back its packet at once. Automatic key frames are off, so only
    // the forced ones are key frames. Constant quality runs at CQ level 4.
    vpx_codec_enc_cfg_t cfg;
    vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
    cfg.g_w = static_cast<unsigned>(width);
    cfg.g_h = static_cast<unsigned>(height);
    cfg.g_timebase = {1, 1000};
    cfg.g_threads = 1;
    cfg.g_lag_in_frames = 0;
    cfg.rc_target_bitrate = 800;
    cfg.rc_end_usage = VPX_CQ;
    cfg.kf_mode = VPX_KF_DISABLED;
    vpx_codec_ctx_t encoder;
    std::vector<webm_kit_bytes> frames;
    // If the encoder fails to start, the result is an empty list, and no image has been allocated
    // yet.
    if (vpx_codec_enc_init(&encoder, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return frames;
    vpx_codec_control(&encoder, VP8E_SET_CQ_LEVEL, 4);
    vpx_image_t image;
    // One I420 image, with alignment 1, is reused for every picture and freed after the loop.
    vpx_img_alloc(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(width), static_cast<unsigned>(height), 1);
    for (size_t n = 0; n < pictures.size(); ++n) {
        const webm_kit_picture& p = pictures[n];
        // Rows are addressed through the stride, which can be wider than the picture.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.planes[0][y * image.stride[0] + x] = x < p.split ? p.luma : p.luma_right;
        // Chroma planes are half size, rounded up: a width of 5 gives 3 chroma columns.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < (height + 1) / 2; ++y)
                std::memset(image.planes[plane] + y * image.stride[plane], 128, static_cast<size_t>((width + 1) / 2));
        // Frame 0 is always a key frame. With key_every 3, frames 0, 3, 6 and so on are too; with
        // key_every 0, only frame 0 is.
        const bool key = n == 0 || (key_every > 0 && n % static_cast<size_t>(key_every) == 0);
        // The presentation time is the picture's index and its duration is 1 tick of the
        // millisecond time base.
        vpx_codec_encode(&encoder, &image, static_cast<vpx_codec_pts_t>(n), 1, key ? VPX_EFLAG_FORCE_KF : 0,
                         VPX_DL_REALTIME);
        vpx_codec_iter_t it = nullptr;
        // Drains every packet the call produced and keeps only compressed-frame packets, in order.
        while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&encoder, &it))
            if (pkt->kind == VPX_CODEC_CX_FRAME_PKT) {
                const uint8_t* d = static_cast<const uint8_t*>(pkt->data.frame.buf);
                frames.emplace_back(d, d + pkt->data.frame.sz);
            }
    }
    vpx_img_free(&image);
    vpx_codec_destroy(&encoder);
    return frames;
}

// Solid pictures of these lumas.
inline std::vector<webm_kit_picture> webm_kit_solid(const std::vector<uint8_t>& lumas)
{
    std::vector<webm_kit_picture> out;
    // Split 0 and equal lumas give one flat picture.
    for (uint8_t l : lumas) out.push_back({l, l, 0});
    return out;
}

// --- EBML -------------------------------------------------------------------

inline void webm_kit_put(webm_kit_bytes& out, const webm_kit_bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// An element: its id bytes, an 8-byte size and the payload.
inline webm_kit_bytes webm_kit_element(uint32_t id, const webm_kit_bytes& payload)
{
    // Id bytes are written most significant first, with leading zero bytes skipped: 0x1A45DFA3
    // takes four bytes and 0xD7 one. The size is the 0x01 marker plus seven big-endian bytes, an
    // eight-byte EBML size; for example, a 5-byte payload gives 01 00 00 00 00 00 00 05.
    webm_kit_bytes out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0) out.push_back(static_cast<uint8_t>(id >> shift));
    out.push_back(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(payload.size() >> shift));
    webm_kit_put(out, payload);
    return out;
}

inline webm_kit_bytes webm_kit_uint(uint32_t id, uint64_t value)
{
    webm_kit_bytes payload;
    // Big-endian with leading zero bytes dropped. The shift == 0 test keeps one byte for the value
    // 0, so 0 becomes 00 and 1000000 becomes 0F 42 40.
    for (int shift = 56; shift >= 0; shift -= 8)
        if (!payload.empty() || (value >> shift) != 0 || shift == 0) payload.push_back(static_cast<uint8_t>(value >> shift));
    return webm_kit_element(id, payload);
}

inline webm_kit_bytes webm_kit_float(uint32_t id, double value)
{
    uint64_t bits = 0;
    // The double's IEEE bits are copied out, then written in eight big-endian bytes.
    std::memcpy(&bits, &value, sizeof bits);
    webm_kit_bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8) payload.push_back(static_cast<uint8_t>(bits >> shift));
    return webm_kit_element(id, payload);
}

inline webm_kit_bytes webm_kit_string(uint32_t id, const std::string& s)
{
    // The string's bytes with no terminator.
    return webm_kit_element(id, webm_kit_bytes(s.begin(), s.end()));
}

// --- documents --------------------------------------------------------------

struct webm_kit_track {
    uint64_t number = 1;
    // Written as the TrackType element.
    uint64_t type = 1; // 1 video, 2 audio
    std::string codec = "V_VP8";
    // A width of 0 or more adds a Video element with this width and height.
    int64_t width = -1, height = -1; // -1: no Video element
    uint64_t default_duration_ns = 0;
    // When either value is nonzero, a Colour element goes inside Video; so there is no Colour
    // without a width.
    uint64_t matrix = 0, range = 0; // 0: no Colour element
    // Adds ContentEncodings with one encryption ContentEncoding.
    bool encrypted = false;
};

struct webm_kit_block {
    uint64_t track = 1;
    // A block returning to an earlier value still opens a new cluster, because only the previous
    // block's value is compared.
    uint64_t cluster_ms = 0; // the cluster it opens (a new one when it differs from the previous block's)
    int16_t offset_ms = 0;   // relative to the cluster
    std::vector<webm_kit_bytes> frames;
    // When -1, the block is written as a SimpleBlock.
    int64_t duration_ms = -1; // >= 0: a BlockGroup with this BlockDuration
};

struct webm_kit_document {
    std::string doc_type = "webm";
    int64_t duration_ms = -1; // -1: none in Info
    uint64_t timecode_scale = 1000000;
    std::vector<webm_kit_track> tracks = {webm_kit_track{}};
    std::vector<webm_kit_block> blocks;
};

// The body of a Block or SimpleBlock: track, time, flags, Xiph-laced frames.
inline webm_kit_bytes webm_kit_block_body(const webm_kit_block& b, bool key)
{
    // The track number is written as a one-byte vint, 0x80 | track, so only numbers below 128 come
    // out intact; track 1 gives 0x81. The offset is a big-endian int16, so -2 gives FF FE.
    webm_kit_bytes out = {static_cast<uint8_t>(0x80 | b.track), static_cast<uint8_t>(static_cast<uint16_t>(b.offset_ms) >> 8),
                          static_cast<uint8_t>(b.offset_ms & 0xFF)};
    const bool laced = b.frames.size() > 1;
    // Flag 0x80 marks a key frame and 0x02 marks Xiph lacing, which is used only when there are
    // two or more frames.
    out.push_back(static_cast<uint8_t>((key ? 0x80 : 0) | (laced ? 0x02 : 0)));
    if (laced) {
        // The frame count minus one, then the size of each frame but the last. Each size is
        // written as 255 bytes while 255 or more remains, then the rest: 600 gives 255 255 90, and
        // 510 gives 255 255 0.
        out.push_back(static_cast<uint8_t>(b.frames.size() - 1));
        for (size_t i = 0; i + 1 < b.frames.size(); ++i) {
            size_t n = b.frames[i].size();
            while (n >= 255) {
                out.push_back(255);
                n -= 255;
            }
            out.push_back(static_cast<uint8_t>(n));
        }
    }
    // The last frame's size is not written; it is whatever remains of the body.
    for (const webm_kit_bytes& f : b.frames) webm_kit_put(out, f);
    return out;
}

inline webm_kit_bytes webm_kit_file(const webm_kit_document& d)
{
    // The EBML header carries only DocType. The Segment gets Info, Tracks, then the clusters.
    webm_kit_bytes out = webm_kit_element(0x1A45DFA3, webm_kit_string(0x4282, d.doc_type));
    webm_kit_bytes info = webm_kit_uint(0x2AD7B1, d.timecode_scale);
    // The millisecond count is written as a float in Info, to be read in units of timecode_scale.
    if (d.duration_ms >= 0) webm_kit_put(info, webm_kit_float(0x4489, static_cast<double>(d.duration_ms)));
    webm_kit_bytes tracks;
    for (const webm_kit_track& t : d.tracks) {
        webm_kit_bytes e = webm_kit_uint(0xD7, t.number);
        webm_kit_put(e, webm_kit_uint(0x83, t.type));
        webm_kit_put(e, webm_kit_string(0x86, t.codec));
        if (t.default_duration_ns != 0) webm_kit_put(e, webm_kit_uint(0x23E383, t.default_duration_ns));
        if (t.width >= 0) {
            webm_kit_bytes v = webm_kit_uint(0xB0, static_cast<uint64_t>(t.width));
            webm_kit_put(v, webm_kit_uint(0xBA, static_cast<uint64_t>(t.height)));
            if (t.matrix != 0 || t.range != 0) {
                webm_kit_bytes c = webm_kit_uint(0x55B1, t.matrix);
                webm_kit_put(c, webm_kit_uint(0x55B9, t.range));
                webm_kit_put(v, webm_kit_element(0x55B0, c));
            }
            webm_kit_put(e, webm_kit_element(0xE0, v));
        }
        if (t.encrypted) {
            webm_kit_bytes encoding = webm_kit_uint(0x5033, 1); // ContentEncodingType: encryption
            webm_kit_put(encoding, webm_kit_element(0x5035, webm_kit_uint(0x47E1, 5)));
            webm_kit_put(e, webm_kit_element(0x6D80, webm_kit_element(0x6240, encoding)));
        }
        webm_kit_put(tracks, webm_kit_element(0xAE, e));
    }
    webm_kit_bytes segment = webm_kit_element(0x1549A966, info);
    webm_kit_put(segment, webm_kit_element(0x1654AE6B, tracks));
    webm_kit_bytes cluster;
    // -1 means no cluster is open. close_cluster writes only an open one, so a document with no
    // blocks has no Cluster.
    int64_t cluster_ms = -1;
    auto close_cluster = [&] {
        if (cluster_ms >= 0) webm_kit_put(segment, webm_kit_element(0x1F43B675, cluster));
        cluster.clear();
    };
    for (size_t i = 0; i < d.blocks.size(); ++i) {
        const webm_kit_block& b = d.blocks[i];
        if (static_cast<int64_t>(b.cluster_ms) != cluster_ms) {
            close_cluster();
            cluster_ms = static_cast<int64_t>(b.cluster_ms);
            // Each cluster begins with its Timecode, the block's cluster_ms.
            cluster = webm_kit_uint(0xE7, b.cluster_ms);
        }
        // In VP8, a clear low bit in a frame's first byte marks a key frame. An empty block or an
        // empty first frame counts as not key.
        const bool key = !b.frames.empty() && !b.frames[0].empty() && (b.frames[0][0] & 1) == 0;
        if (b.duration_ms >= 0) {
            // A Block inside a BlockGroup gets no key bit; the group adds BlockDuration after the
            // Block.
            webm_kit_bytes group = webm_kit_element(0xA1, webm_kit_block_body(b, false));
            webm_kit_put(group, webm_kit_uint(0x9B, static_cast<uint64_t>(b.duration_ms)));
            webm_kit_put(cluster, webm_kit_element(0xA0, group));
        } else {
            webm_kit_put(cluster, webm_kit_element(0xA3, webm_kit_block_body(b, key)));
        }
    }
    // Writes the cluster still open after the last block.
    close_cluster();
    webm_kit_put(out, webm_kit_element(0x18538067, segment));
    return out;
}

// A plain clip: one VP8 track of width x height, frame i at i x step_ms in
// one cluster, each in a SimpleBlock.
inline webm_kit_document webm_kit_clip(int width, int height, const std::vector<webm_kit_bytes>& frames, int step_ms,
                                       int64_t duration_ms = -1)
{
    // Every block keeps cluster_ms 0, so all of them share one cluster. Each offset is stored as
    // int16; for example, a step of 40 puts frame 3 at 120.
    webm_kit_document d;
    d.tracks[0].width = width;
    d.tracks[0].height = height;
    d.duration_ms = duration_ms;
    for (size_t i = 0; i < frames.size(); ++i) {
        webm_kit_block b;
        b.offset_ms = static_cast<int16_t>(static_cast<int>(i) * step_ms);
        b.frames = {frames[i]};
        d.blocks.push_back(b);
    }
    return d;
}
