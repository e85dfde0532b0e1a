// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen's clip: its lookup and whole-file read, the start
// (track, times, colour space, decoder, first picture), the packets of the
// video track with their times, the decoding of one frame into the ARGB
// picture, the playback clock with its loop, and the scaled drawing.
#include "shell/opponent_animation.h"

#include <vpx/vp8dx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hires/hires_pixel.h"
#include "hires/hires_surface.h"
#include "platform/clock.h"

// The single clip. opponent_animation_unload resets it to all zeros, so a null file means there is
// no clip, and every step below reads and writes it directly.
opponent_animation_state animation;

namespace {

// Handed to asset_lookup_path together with the file name, once for each asset place.
constexpr const char* ANIMATION_FOLDER = "opponents/animations/";
constexpr const char* VP8_CODEC = "V_VP8";
// An opponent number outside this range gets no clip; opponent_animation_load returns before any
// lookup.
constexpr uint8_t OPPONENT_FIRST = 1, OPPONENT_LAST = 6;

// The clip's YUV colour space: its matrix and range. SDL converts YUV to RGB
// only where the primaries are already sRGB's (BT.709), so a BT.601 clip is
// taken with those primaries, as players of such clips commonly do.
SDL_Colorspace yuv_colorspace(bool bt709, bool full)
{
    // Transfer characteristics and chroma siting are fixed for every clip. Only the matrix and the
    // range come from the track: a limited-range BT.601 track gets the limited range and the
    // BT.601 matrix.
    return static_cast<SDL_Colorspace>(SDL_DEFINE_COLORSPACE(
        SDL_COLOR_TYPE_YCBCR, full ? SDL_COLOR_RANGE_FULL : SDL_COLOR_RANGE_LIMITED, SDL_COLOR_PRIMARIES_BT709,
        SDL_TRANSFER_CHARACTERISTICS_BT601, bt709 ? SDL_MATRIX_COEFFICIENTS_BT709 : SDL_MATRIX_COEFFICIENTS_BT601,
        SDL_CHROMA_LOCATION_LEFT));
}

// Ends the clip with a line in the log saying why.
int drop(const char* why)
{
    // Logs only while a file is held. Everything is then freed, so a caller that returns drop's
    // result must not touch the clip again.
    if (animation.file != nullptr) asset_log_refused(animation.path, why);
    opponent_animation_unload();
    // Always 0, so `return drop(...)` makes the failing step report 0.
    return 0;
}

// Frees only the demuxer and the decoder, keeping the file and the buffers, so
// animation_first_frame can restart the same image on each loop. The flags make a second call do
// nothing.
void release_stream()
{
    animation.has_packet = false;
    if (animation.demuxer != nullptr) webm_demux_destroy(animation.demuxer);
    animation.demuxer = nullptr;
    if (animation.decoder_ready) vpx_codec_destroy(&animation.decoder);
    animation.decoder_ready = false;
}

// The first VP8 video track, checked; false when there is none fit to play.
bool choose_track(const char** why)
{
    const uint32_t count = webm_demux_track_count(animation.demuxer);
    for (uint32_t i = 0; i < count; ++i) {
        const webm_track* t = webm_demux_track(animation.demuxer, i);
        if (!t->video || std::strcmp(t->codec, VP8_CODEC) != 0) continue;
        // Only the first VP8 video track is weighed: if a check fails, why is set and false is
        // returned without trying later tracks.
        if (!t->has_video_params) *why = "video track without a size";
        else if (t->encrypted) *why = "encrypted video";
        else if (t->width < 1 || t->width > ANIMATION_MAX_SIDE || t->height < 1 || t->height > ANIMATION_MAX_SIDE)
            *why = "video of an unsupported size";
        else if (t->default_duration_ns > ANIMATION_TIME_LIMIT_NS) *why = "frame duration too long";
        else {
            animation.track = i;
            animation.width = static_cast<int32_t>(t->width);
            animation.height = static_cast<int32_t>(t->height);
            animation.colorspace =
                yuv_colorspace(t->matrix_coefficients == WEBM_MATRIX_BT709, t->range == WEBM_RANGE_FULL);
            // A default duration of 0 in the file falls back to ANIMATION_DEFAULT_FRAME_NS.
            animation.default_duration = t->default_duration_ns != 0 ? t->default_duration_ns : ANIMATION_DEFAULT_FRAME_NS;
            return true;
        }
        return false;
    }
    *why = "no VP8 video track";
    return false;
}

// The picture and the plane buffer for the clip's size (kept across loops).
bool ensure_buffers()
{
    // The buffers are allocated once per clip and reused on every loop; unload frees them.
    if (animation.picture != nullptr) return true;
    const size_t w = static_cast<size_t>(animation.width), h = static_cast<size_t>(animation.height);
    // Chroma planes are half the size, rounded up: a 5x3 clip has 3x2 chroma planes, so yuv needs
    // 15 + 2*6 = 27 bytes.
    const size_t chroma = ((w + 1) / 2) * ((h + 1) / 2);
    animation.picture = static_cast<uint32_t*>(std::malloc(w * h * 4));
    animation.yuv = static_cast<uint8_t*>(std::malloc(w * h + 2 * chroma));
    return animation.picture != nullptr && animation.yuv != nullptr;
}

// One picture of the decoder into the clip's picture.
bool take_picture(const vpx_image_t* image)
{
    // Only 4:2:0 pictures of exactly the track's size are taken, which keeps the copies inside the
    // buffers sized by ensure_buffers.
    if ((image->fmt != VPX_IMG_FMT_I420 && image->fmt != VPX_IMG_FMT_YV12) ||
        image->d_w != static_cast<unsigned>(animation.width) || image->d_h != static_cast<unsigned>(animation.height))
        return false;
    const int32_t w = animation.width, h = animation.height;
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    // I420 order: Y, U, V (YV12 keeps V in the U plane's place).
    const int u_plane = image->fmt == VPX_IMG_FMT_YV12 ? VPX_PLANE_V : VPX_PLANE_U;
    const int v_plane = image->fmt == VPX_IMG_FMT_YV12 ? VPX_PLANE_U : VPX_PLANE_V;
    const struct {
        int plane;
        int32_t width, height;
    } planes[3] = {{VPX_PLANE_Y, w, h}, {u_plane, cw, ch}, {v_plane, cw, ch}};
    // Rows are copied one by one to leave out the decoder's stride padding, packing the planes
    // tightly as IYUV with pitch w expects.
    uint8_t* out = animation.yuv;
    for (const auto& p : planes) {
        for (int32_t row = 0; row < p.height; ++row) {
            std::memcpy(out, image->planes[p.plane] + static_cast<ptrdiff_t>(row) * image->stride[p.plane],
                        static_cast<size_t>(p.width));
            out += p.width;
        }
    }
    // Converts into the ARGB picture with a pitch of w*4; SDL's success becomes the result.
    return SDL_ConvertPixelsAndColorspace(w, h, SDL_PIXELFORMAT_IYUV, animation.colorspace, 0, animation.yuv, w,
                                          SDL_PIXELFORMAT_ARGB8888, SDL_COLORSPACE_SRGB, 0, animation.picture, w * 4);
}

} // namespace

int animation_open_image(uint8_t* file, uint32_t size, const char* path)
{
    // Any earlier clip is freed first. The file is taken over before the checks, so drop frees it
    // on failure as well.
    opponent_animation_unload();
    animation.file = file;
    animation.file_size = size;
    std::snprintf(animation.path, sizeof animation.path, "%s", path);
    if (file == nullptr || size == 0 || size > ANIMATION_MAX_FILE_BYTES) return drop("file empty or too large");
    if (webm_demux_sniff(file, size) == 0) return drop("not a WebM file");
    // 1 only once the first picture has been decoded.
    return animation_first_frame();
}

int animation_first_frame()
{
    // Runs at the start and again on each loop: the stream and the timing fields start over, the
    // file and the buffers stay.
    release_stream();
    animation.last_decoded_time = 0;
    animation.last_interval = ANIMATION_DEFAULT_FRAME_NS;
    animation.next_frame_time = 0;
    animation.has_base = false;
    animation.end_of_stream = false;
    animation.frame_decoded = false;
    animation.demuxer = webm_demux_init(animation.file, animation.file_size);
    if (animation.demuxer == nullptr) return drop("damaged WebM headers");
    const char* why = "";
    if (!choose_track(&why)) return drop(why);
    uint64_t duration = 0;
    animation.clip_duration = 0;
    // A nonzero return means the file states a duration; otherwise clip_duration stays 0
    // (unknown).
    if (webm_demux_duration(animation.demuxer, &duration) != 0) {
        if (duration > ANIMATION_TIME_LIMIT_NS) return drop("clip too long");
        animation.clip_duration = duration;
    }
    // The track's frame duration serves until a packet gives its own.
    animation.frame_duration = animation.default_duration;
    animation.last_interval = animation.default_duration;
    vpx_codec_dec_cfg_t config = {};
    config.threads = 1;
    config.w = static_cast<unsigned>(animation.width);
    config.h = static_cast<unsigned>(animation.height);
    if (vpx_codec_dec_init(&animation.decoder, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK)
        return drop("cannot start the VP8 decoder");
    animation.decoder_ready = true;
    if (!ensure_buffers()) return drop("out of memory");
    // A 0 means the clip was already dropped. A 1 without a packet means the stream ended before
    // any video.
    if (animation_next_packet() == 0) return 0;
    if (!animation.has_packet) return drop("no video frames");
    // Made relative to the first packet, like every other time: a duration of 5 s with a first
    // timestamp of 1 s gives 4 s. A first timestamp at or past the duration gives 0 (unknown).
    animation.clip_duration =
        animation.clip_duration > animation.first_timestamp ? animation.clip_duration - animation.first_timestamp : 0;
    // Frames are decoded until one yields a picture, up to ANIMATION_DECODE_STEPS; a frame can
    // decode without leaving a picture.
    for (int i = 0; i < ANIMATION_DECODE_STEPS && !animation.frame_decoded; ++i) {
        if (!animation.has_packet) return drop("no picture in the clip");
        if (animation_decode_frame() == 0) return 0;
    }
    return animation.frame_decoded ? 1 : drop("no picture in the clip's first frames");
}

int animation_next_packet()
{
    // Cleared first, so both the end of the stream and a failure leave no packet.
    animation.has_packet = false;
    for (int i = 0; i < ANIMATION_PACKET_READS; ++i) {
        webm_packet& p = animation.packet;
        const int r = webm_demux_read_packet(animation.demuxer, &p);
        // The end of the stream counts as success without a packet; animation_advance then loops
        // the clip.
        if (r == 0) {
            animation.end_of_stream = true;
            return 1;
        }
        if (r < 0) return drop("damaged WebM data");
        if (p.track != animation.track) continue;
        if (!p.has_timestamp || p.frame_count == 0) return drop("video packet without time or frames");
        if (webm_demux_track(animation.demuxer, animation.track)->encrypted) return drop("encrypted video");
        // The first video packet sets the clip's zero.
        if (!animation.has_base) {
            animation.has_base = true;
            animation.first_timestamp = p.timestamp_ns;
        }
        if (p.timestamp_ns < animation.first_timestamp) return drop("video packet before the first");
        const uint64_t time = p.timestamp_ns - animation.first_timestamp;
        // A packet may not start before the last decoded frame's time. Example: a packet at 1.00 s
        // with 40 ms frames decodes at 1.00, 1.04 and 1.08 s, so the next packet must be at 1.08 s
        // or later.
        if (time < animation.next_frame_time || time >= ANIMATION_TIME_LIMIT_NS) return drop("video packet out of time");
        animation.packet_time = time;
        animation.next_frame_time = time;
        animation.next_frame = 0;
        // The packet's duration is split evenly among its frames (120 ms over 3 frames gives 40 ms
        // each); otherwise the track's default is used.
        const uint64_t duration = p.has_duration ? p.duration_ns / p.frame_count : animation.default_duration;
        // Bounding the duration by the limit divided by the frame count keeps frame_count times
        // duration within ANIMATION_TIME_LIMIT_NS.
        if (duration == 0 || duration > ANIMATION_TIME_LIMIT_NS / p.frame_count)
            return drop("video frames of no or too long duration");
        animation.frame_duration = duration;
        animation.has_packet = true;
        return 1;
    }
    return drop("no video among the next packets");
}

int animation_decode_frame()
{
    if (!animation.has_packet || animation.next_frame >= animation.packet.frame_count) return drop("no frame to decode");
    const uint32_t offset = animation.packet.frame_offset[animation.next_frame];
    const uint32_t size = animation.packet.frame_size[animation.next_frame];
    // offset is checked against file_size first, so file_size - offset cannot wrap and offset +
    // size stays inside the file.
    if (size < 1 || size > ANIMATION_MAX_FILE_BYTES || offset > animation.file_size || size > animation.file_size - offset)
        return drop("frame outside the file");
    const uint8_t* data = animation.file + offset;
    // A key frame must announce the track's size before the decoder sees it.
    if ((data[0] & 1) == 0) {
        vpx_codec_stream_info_t info = {};
        info.sz = sizeof info;
        if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data, size, &info) != VPX_CODEC_OK ||
            info.w != static_cast<unsigned>(animation.width) || info.h != static_cast<unsigned>(animation.height))
            return drop("key frame of another size");
    }
    if (vpx_codec_decode(&animation.decoder, data, size, nullptr, 0) != VPX_CODEC_OK) return drop("damaged VP8 frame");
    int corrupted = 0;
    if (vpx_codec_control(&animation.decoder, VP8D_GET_FRAME_CORRUPTED, &corrupted) != VPX_CODEC_OK || corrupted != 0)
        return drop("corrupted VP8 frame");
    vpx_codec_iter_t iterator = nullptr;
    // Each picture the decoder hands out overwrites the clip's picture; frame_decoded records that
    // there is one to draw.
    while (const vpx_image_t* image = vpx_codec_get_frame(&animation.decoder, &iterator)) {
        if (!take_picture(image)) return drop("VP8 picture of another format or size");
        animation.frame_decoded = true;
    }
    // The gap between decoded frames, kept only when time moves forward; at the end of the stream
    // it stretches a clip whose length is unknown.
    if (animation.next_frame_time > animation.last_decoded_time)
        animation.last_interval = animation.next_frame_time - animation.last_decoded_time;
    animation.last_decoded_time = animation.next_frame_time;
    ++animation.next_frame;
    // After a packet's last frame the next packet is read, and its result becomes this call's
    // result.
    if (animation.next_frame >= animation.packet.frame_count) return animation_next_packet();
    // Example: packet_time 1.0 s, frame_duration 40 ms and next_frame 2 give 1.08 s.
    animation.next_frame_time = animation.next_frame * animation.frame_duration + animation.packet_time;
    if (animation.next_frame_time >= ANIMATION_TIME_LIMIT_NS) return drop("video frame out of time");
    return 1;
}

int animation_advance(uint64_t now)
{
    if (animation.file == nullptr || !animation.frame_decoded) return 0;
    // The first call, or a clock that went backwards, starts playback at now.
    if (!animation.started || now < animation.start_time) {
        animation.started = true;
        animation.start_time = now;
    }
    uint64_t t = now - animation.start_time;
    const uint64_t work_start = clock_nanoseconds();
    bool limited = true;
    // Decoding per call is bounded both by steps and by ANIMATION_WORK_NS of clock time.
    for (int step = 0; step < ANIMATION_DECODE_STEPS; ++step) {
        if (clock_nanoseconds() - work_start >= ANIMATION_WORK_NS) break;
        if (animation.end_of_stream) {
            // The clip's length: as the file says, or as far as its frames go.
            uint64_t length = animation.clip_duration;
            // With no duration in the file (0) and the last frame at 3.96 s with a 40 ms interval,
            // the length is 4.0 s.
            if (animation.last_decoded_time >= length) length = animation.last_decoded_time + animation.last_interval;
            if (length > ANIMATION_TIME_LIMIT_NS) length = ANIMATION_TIME_LIMIT_NS;
            if (t < length) {
                limited = false;
                break;
            }
            // Wraps around: t = 4.1 s in a 4.0 s clip gives 0.1 s. start_time moves to match, the
            // stream restarts, and continue lets decoding catch up to 0.1 s.
            t %= length;
            animation.start_time = now - t;
            if (animation_first_frame() == 0) return 0;
            continue;
        }
        if (t < animation.next_frame_time) {
            limited = false;
            break;
        }
        if (animation_decode_frame() == 0) return 0;
    }
    // Behind by more than one drawing's work: the clock waits for the clip.
    if (limited) animation.start_time = now - animation.last_decoded_time;
    // The picture from the last decode stays current.
    return 1;
}

void opponent_animation_load(uint8_t opponent, int win)
{
    // The earlier clip goes first, so a failed load leaves none.
    opponent_animation_unload();
    if (opponent < OPPONENT_FIRST || opponent > OPPONENT_LAST) return;
    char name[32];
    // For example "opp3win.webm".
    std::snprintf(name, sizeof name, "opp%u%s.webm", static_cast<unsigned>(opponent), win != 0 ? "win" : "lose");
    // Asset places are tried in order, and the first file that starts as a clip wins. Missing
    // files are skipped silently; unreadable ones are logged and skipped.
    for (int place = 0; place < ASSET_PLACES; ++place) {
        char path[ASSET_PATH_CHARS];
        if (!asset_lookup_path(place, ANIMATION_FOLDER, name, path)) continue;
        uint8_t* file = nullptr;
        uint32_t size = 0;
        const asset_read_result read = asset_read_file(path, ANIMATION_MAX_FILE_BYTES, &file, &size);
        if (read == ASSET_READ_MISSING) continue;
        if (read != ASSET_READ_OK) {
            asset_log_refused(path, asset_read_text(read));
            continue;
        }
        // animation_open_image owns the file in every case, so nothing is freed here when it
        // fails.
        if (animation_open_image(file, size, path) != 0) return;
    }
}

int opponent_animation_draw(const sprite* target, int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!hires_enabled() || target == nullptr || width <= 0 || height <= 0 || !animation.frame_decoded) return 0;
    // Advancing can drop the clip, and then nothing is drawn.
    if (animation_advance(clock_nanoseconds()) == 0 || hires_begin_argb(target) == 0) return 0;
    // The rectangle is in low-resolution units, scaled by the render scale to overlay pixels.
    const int64_t s = hires_render_scale();
    const int64_t w = width * s, h = height * s;
    for (int64_t j = 0; j < h; ++j) {
        // Nearest neighbour: overlay row j reads clip row j*height/h, so a 100-row clip drawn 200
        // pixels high shows each row twice.
        const uint32_t* row = animation.picture + (j * animation.height / h) * animation.width;
        for (int64_t i = 0; i < w; ++i)
            hires_argb_pixel(static_cast<int32_t>(x * s + i), static_cast<int32_t>(y * s + j),
                             row[i * animation.width / w]);
    }
    hires_end();
    return 1;
}

void opponent_animation_unload()
{
    release_stream();
    std::free(animation.file);
    std::free(animation.picture);
    std::free(animation.yuv);
    // Zeroing after the frees leaves file and both buffers null, which every other step reads as
    // no clip.
    animation = opponent_animation_state{};
}

void opponent_animation_reset() { opponent_animation_unload(); }
