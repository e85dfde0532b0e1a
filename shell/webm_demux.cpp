// SPDX-License-Identifier: GPL-2.0-or-later
// The clips' WebM demuxer over libwebm's parser: a memory reader, a callback
// that keeps the headers and stops the parser after each block (the parser
// calls the same method again when fed on), and the limits on elements and
// blocks. The parser may throw (memory); that is caught here and counts as
// damage.
#include "shell/webm_demux.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The bound on every timestamp and duration in nanoseconds. Products are checked by dividing the
// limit by timecode_scale first, so they never overflow. With a scale of 1,000,000, at most
// 4,611,686,018,427 units pass.
constexpr uint64_t TIME_LIMIT_NS = uint64_t{1} << 62;
constexpr const char* WEBM_DOC_TYPE = "webm";

// Reads, skips and tells positions in the file image.
class memory_reader : public webm::Reader {
public:
    // The reader only points at the image; the bytes must outlive it and every packet's frame
    // offsets.
    memory_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override
    {
        // take advances position_ first, so the copy source is position_ - n.
        const size_t n = take(count);
        if (n > 0) std::memcpy(buffer, data_ + position_ - n, n);
        *done = n;
        // Example with 10 bytes left: a read of 16 gives 10 bytes and kOkPartial, and the next
        // read gives 0 bytes and kEndOfFile.
        return status_of(n, count);
    }
    webm::Status Skip(std::uint64_t count, std::uint64_t* done) override
    {
        const size_t n = take(count);
        *done = n;
        return status_of(n, count);
    }
    std::uint64_t Position() const override { return position_; }
    size_t size() const { return size_; }

private:
    size_t take(uint64_t count)
    {
        // position_ never passes size_, so left cannot wrap. The comparison is made in 64 bits
        // before the cast, so huge counts clamp to what is left.
        const size_t left = size_ - position_;
        const size_t n = count < left ? static_cast<size_t>(count) : left;
        position_ += n;
        return n;
    }
    static webm::Status status_of(size_t n, uint64_t wanted)
    {
        if (n == 0) return webm::Status(webm::Status::kEndOfFile);
        return webm::Status(n == wanted ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

enum class stop_reason { none, headers, packet };

// Elements that only hold others (or frames) and may run past a cut image.
bool may_end_past_image(webm::Id id)
{
    return id == webm::Id::kSegment || id == webm::Id::kCluster || id == webm::Id::kBlockGroup ||
           id == webm::Id::kBlock || id == webm::Id::kSimpleBlock;
}

// Keeps what the demuxer hands out, and stops the parser where it must.
class demux_callback : public webm::Callback {
public:
    explicit demux_callback(size_t file_size) : file_size_(file_size) {}

    // Set only for a sniff: the parser then stops straight after the EBML header.
    bool sniffing = false;
    bool is_webm = false;
    webm_track tracks[WEBM_MAX_TRACKS] = {};
    uint32_t track_count = 0;
    // One timecode unit in nanoseconds, with the Matroska default of 1 ms until an Info element
    // sets another.
    uint64_t timecode_scale = 1000000;
    bool has_duration = false;
    // In timecode units, not nanoseconds; it is only meaningful when has_duration is set.
    double duration = 0;
    bool headers_done = false;
    // The block being read; begin_block resets it, and the frame and group callbacks fill it in.
    webm_packet packet = {};
    // Why the last Feed returned kWouldBlock; feed clears it before each call.
    stop_reason stopped = stop_reason::none;

    webm::Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* action) override
    {
        // elements_ is reset at each stop, so this limits the elements parsed between two stops,
        // not in the whole file.
        if (++elements_ > WEBM_MAX_ELEMENTS_PER_STEP) return webm::Status(webm::Status::kInvalidElementValue);
        // Every element with a known size starts inside the file image, and
        // ends inside it unless it only holds others (a file cut short ends
        // inside its last cluster): the parser keeps the values of the
        // others, so their sizes are bounded by the image.
        if (m.size != webm::kUnknownElementSize && m.position != webm::kUnknownElementPosition &&
            m.header_size != webm::kUnknownHeaderSize) {
            const uint64_t start = m.position + m.header_size;
            // Example with a 1000-byte image: an element at 990 with a 4-byte header and size 20
            // starts at 994 and would end at 1014, so it is refused unless it is one of the
            // container kinds. start < m.position catches a sum that wrapped.
            if (start < m.position || start > file_size_) return webm::Status(webm::Status::kElementOverflow);
            if (m.size > file_size_ - start && !may_end_past_image(m.id))
                return webm::Status(webm::Status::kElementOverflow);
        }
        switch (m.id) {
        // Indexes, chapters, tags and seek heads are skipped unread, since nothing here uses them.
        case webm::Id::kCues:
        case webm::Id::kChapters:
        case webm::Id::kTags:
        case webm::Id::kSeekHead:
            *action = webm::Action::kSkip;
            break;
        default:
            *action = webm::Action::kRead;
            break;
        }
        return ok();
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override
    {
        // The type is recorded before any stop, so a sniff can report it. Outside a sniff, a
        // non-webm document fails here.
        is_webm = ebml.doc_type.value() == WEBM_DOC_TYPE;
        if (sniffing) return stop(stop_reason::headers);
        return is_webm ? ok() : webm::Status(webm::Status::kInvalidElementValue);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        timecode_scale = info.timecode_scale.value();
        // Zero is refused because the duration and timestamp checks divide by it.
        if (timecode_scale == 0) return webm::Status(webm::Status::kInvalidElementValue);
        has_duration = info.duration.is_present();
        duration = info.duration.value();
        return ok();
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        // Extra tracks fail the whole parse rather than being dropped.
        if (track_count >= WEBM_MAX_TRACKS) return webm::Status(webm::Status::kInvalidElementValue);
        webm_track& t = tracks[track_count++];
        // Reset first, so the codec buffer's last byte stays zero and ends the truncated codec id.
        t = webm_track{};
        t.number = entry.track_number.value();
        t.video = entry.track_type.value() == webm::TrackType::kVideo;
        const std::string& codec = entry.codec_id.value();
        std::memcpy(t.codec, codec.data(), codec.size() < WEBM_CODEC_CHARS - 1 ? codec.size() : WEBM_CODEC_CHARS - 1);
        if (entry.video.is_present()) {
            const webm::Video& v = entry.video.value();
            // Width and height are copied even when absent; has_video_params tells whether both
            // were present.
            t.has_video_params = v.pixel_width.is_present() && v.pixel_height.is_present();
            t.width = v.pixel_width.value();
            t.height = v.pixel_height.value();
            if (v.colour.is_present()) {
                const webm::Colour& c = v.colour.value();
                t.matrix_coefficients = static_cast<uint64_t>(c.matrix_coefficients.value());
                t.range = static_cast<uint64_t>(c.range.value());
            }
        }
        // A track counts as encrypted if any of its encodings is of the encryption type or carries
        // encryption settings.
        if (entry.content_encodings.is_present())
            for (const auto& e : entry.content_encodings.value().encodings)
                if (e.value().type.value() == webm::ContentEncodingType::kEncryption || e.value().encryption.is_present())
                    t.encrypted = true;
        t.default_duration_ns = entry.default_duration.is_present() ? entry.default_duration.value() : 0;
        return ok();
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // The headers end at the first cluster (and the parser, fed again,
        // comes back here once more).
        if (!headers_done || resuming_) {
            headers_done = true;
            const webm::Status s = stop(stop_reason::headers);
            if (s.code != webm::Status::kOkCompleted) return s;
        }
        // The cluster's timecode is kept for begin_block; the per-cluster block count starts over.
        cluster_has_timecode_ = cluster.timecode.is_present();
        cluster_timecode_ = cluster.timecode.value();
        cluster_blocks_ = 0;
        return ok();
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override
    {
        return begin_block(block, action);
    }
    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        // A simple block ends the packet at once. A Block waits for its group's end, so the
        // group's duration can join the packet.
        return stop(stop_reason::packet);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        return begin_block(block, action);
    }
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        if (group.duration.is_present()) {
            const uint64_t d = group.duration.value();
            // Checked before the multiplication: d * timecode_scale stays at or below
            // TIME_LIMIT_NS.
            if (d > TIME_LIMIT_NS / timecode_scale) return webm::Status(webm::Status::kInvalidElementValue);
            packet.has_duration = true;
            packet.duration_ns = d * timecode_scale;
        }
        return stop(stop_reason::packet);
    }

    webm::Status OnFrame(const webm::FrameMetadata& m, webm::Reader* reader, std::uint64_t* remaining) override
    {
        // The count is checked before writing, so frame_offset and frame_size are never indexed
        // past WEBM_MAX_PACKET_FRAMES.
        if (packet.frame_count >= WEBM_MAX_PACKET_FRAMES) return webm::Status(webm::Status::kInvalidElementValue);
        // A frame cut off by the image's end: the document ends before it.
        if (m.position > file_size_ || m.size > file_size_ - m.position) return webm::Status(webm::Status::kEndOfFile);
        // Only the frame's place in the image is kept; the frame bytes are skipped, not copied.
        packet.frame_offset[packet.frame_count] = static_cast<uint32_t>(m.position);
        packet.frame_size[packet.frame_count] = static_cast<uint32_t>(m.size);
        ++packet.frame_count;
        return Skip(reader, remaining);
    }

private:
    webm::Status ok() { return webm::Status(webm::Status::kOkCompleted); }

    // Stops the parser once; fed again, the parser calls the same method,
    // which then lets it go on.
    webm::Status stop(stop_reason why)
    {
        if (resuming_) {
            resuming_ = false;
            return ok();
        }
        resuming_ = true;
        stopped = why;
        elements_ = 0;
        return webm::Status(webm::Status::kWouldBlock);
    }

    webm::Status begin_block(const webm::Block& block, webm::Action* action)
    {
        *action = webm::Action::kRead;
        // cluster_blocks_ bounds the blocks per cluster, and the frame count must be
        // 1..WEBM_MAX_PACKET_FRAMES.
        if (++cluster_blocks_ > WEBM_MAX_CLUSTER_BLOCKS || block.num_frames < 1 ||
            block.num_frames > static_cast<int>(WEBM_MAX_PACKET_FRAMES))
            return webm::Status(webm::Status::kInvalidElementValue);
        packet = webm_packet{};
        // WEBM_MAX_TRACKS marks a block whose track number matches no track. If numbers repeat,
        // the last matching track wins.
        packet.track = WEBM_MAX_TRACKS;
        for (uint32_t i = 0; i < track_count; ++i)
            if (tracks[i].number == block.track_number) packet.track = i;
        if (cluster_has_timecode_) {
            // A cluster timecode above the limit becomes -1 and fails below. Example: cluster 1000
            // and block -20 give 980 units, which at scale 1,000,000 is 980,000,000 ns. Without a
            // cluster timecode, the packet has no timestamp.
            const int64_t base = cluster_timecode_ > TIME_LIMIT_NS ? -1 : static_cast<int64_t>(cluster_timecode_);
            const int64_t units = base + block.timecode;
            if (base < 0 || units < 0 || static_cast<uint64_t>(units) > TIME_LIMIT_NS / timecode_scale)
                return webm::Status(webm::Status::kInvalidElementValue);
            packet.has_timestamp = true;
            packet.timestamp_ns = static_cast<uint64_t>(units) * timecode_scale;
        }
        return ok();
    }

    size_t file_size_;
    bool resuming_ = false;
    uint32_t elements_ = 0;
    bool cluster_has_timecode_ = false;
    uint64_t cluster_timecode_ = 0;
    uint32_t cluster_blocks_ = 0;
};

// Feeds the parser until it stops; the stop reason, or none with *status.
stop_reason feed(webm::WebmParser& parser, demux_callback& callback, memory_reader& reader, webm::Status* status)
{
    // Cleared so a stop reason from an earlier feed is never reported again.
    callback.stopped = stop_reason::none;
    try {
        *status = parser.Feed(&callback, &reader);
    } catch (...) {
        *status = webm::Status(webm::Status::kNotEnoughMemory);
        return stop_reason::none;
    }
    // Only kWouldBlock comes from stop, so only then is callback.stopped meaningful.
    return status->code == webm::Status::kWouldBlock ? callback.stopped : stop_reason::none;
}

} // namespace

struct webm_demuxer {
    memory_reader reader;
    demux_callback callback;
    webm::WebmParser parser;
    bool ended = false;
    bool failed = false;
    // The reader and the callback are constructed before the parser, in declaration order, and
    // both are given the image size the bounds checks use.
    webm_demuxer(const uint8_t* data, size_t size) : reader(data, size), callback(size) {}
};

namespace {

webm_demuxer* make_demuxer(const uint8_t* data, size_t size)
{
    try {
        // The nothrow new answers null when it cannot allocate; the catch also turns an exception
        // from a constructor into null.
        return new (std::nothrow) webm_demuxer(data, size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

int webm_demux_sniff(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0) return 0;
    webm_demuxer* d = make_demuxer(data, size);
    if (d == nullptr) return 0;
    d->callback.sniffing = true;
    webm::Status status;
    // A sniff succeeds only if the parser stopped at the EBML header and the document type was
    // webm; the demuxer is thrown away either way.
    const bool webm = feed(d->parser, d->callback, d->reader, &status) == stop_reason::headers && d->callback.is_webm;
    delete d;
    return webm ? 1 : 0;
}

webm_demuxer* webm_demux_init(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0) return nullptr;
    webm_demuxer* d = make_demuxer(data, size);
    if (d == nullptr) return nullptr;
    webm::Status status;
    // The first feed runs up to the first cluster and stops there, so the next feed, in
    // webm_demux_read_packet, resumes inside that cluster.
    if (feed(d->parser, d->callback, d->reader, &status) == stop_reason::headers) return d;
    // A document (or an image) that ends before any cluster: headers only.
    if (status.completed_ok() || status.code == webm::Status::kEndOfFile) {
        // Marked ended, so webm_demux_read_packet answers 0 at once while the tracks and duration
        // stay readable.
        d->ended = true;
        return d;
    }
    delete d;
    return nullptr;
}

void webm_demux_destroy(webm_demuxer* demuxer) { delete demuxer; }

// demuxer must not be null here or in the other accessors.
uint32_t webm_demux_track_count(const webm_demuxer* demuxer) { return demuxer->callback.track_count; }

const webm_track* webm_demux_track(const webm_demuxer* demuxer, uint32_t index)
{
    return index < demuxer->callback.track_count ? &demuxer->callback.tracks[index] : nullptr;
}

int webm_demux_duration(const webm_demuxer* demuxer, uint64_t* ns)
{
    const demux_callback& c = demuxer->callback;
    if (!c.has_duration) return 0;
    // Example: a duration of 5000.0 at scale 1,000,000 gives 5,000,000,000 ns. The negated range
    // test also refuses NaN, which fails every comparison.
    const double value = c.duration * static_cast<double>(c.timecode_scale);
    if (!(value >= 0.0 && value < static_cast<double>(TIME_LIMIT_NS))) return 0;
    *ns = static_cast<uint64_t>(value);
    return 1;
}

int webm_demux_read_packet(webm_demuxer* demuxer, webm_packet* packet)
{
    // Both flags are sticky: after a failure every call returns -1, and after the end every call
    // returns 0.
    if (demuxer->failed) return -1;
    if (demuxer->ended) return 0;
    webm::Status status;
    if (feed(demuxer->parser, demuxer->callback, demuxer->reader, &status) == stop_reason::packet) {
        *packet = demuxer->callback.packet;
        return 1;
    }
    // The document's end, or the image's end before it: no more packets.
    if (status.completed_ok() || status.code == webm::Status::kEndOfFile) {
        demuxer->ended = true;
        return 0;
    }
    demuxer->failed = true;
    return -1;
}
