// SPDX-License-Identifier: GPL-2.0-or-later
// The clips' demuxer: headers and packets with their times, segments and
// clusters of unknown size, blocks of undeclared tracks, and the limits that
// keep damaged documents from growing the parser's records (elements past
// the image, blocks per cluster, elements per packet).
#include <gtest/gtest.h>

#include "kit/webm_kit.h"
#include "shell/webm_demux.h"

namespace {

const webm_kit_bytes FRAME = {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a, 32, 0, 24, 0};

webm_kit_document two_blocks()
{
    webm_kit_document d = webm_kit_clip(32, 24, {FRAME, FRAME}, 40, 80);
    d.tracks[0].default_duration_ns = 40'000'000;
    d.tracks[0].matrix = WEBM_MATRIX_BT709;
    d.tracks[0].range = WEBM_RANGE_FULL;
    d.blocks.push_back({9, 7, -3, {FRAME, {1, 2}}, 5}); // an undeclared track, in a cluster of its own
    return d;
}

struct demuxed {
    int init = 0;
    std::vector<webm_packet> packets;
    int end = 1;
};

demuxed demux(const webm_kit_bytes& file)
{
    demuxed out;
    webm_demuxer* d = webm_demux_init(file.data(), file.size());
    out.init = d != nullptr ? 1 : 0;
    if (d == nullptr) return out;
    webm_packet p;
    while ((out.end = webm_demux_read_packet(d, &p)) == 1) out.packets.push_back(p);
    webm_demux_destroy(d);
    return out;
}

TEST(WebmDemux, HeadersAndPacketsWithTheirTimes)
{
    webm_kit_document doc = two_blocks();
    doc.timecode_scale = 500000; // half milliseconds
    const webm_kit_bytes file = webm_kit_file(doc);
    EXPECT_EQ(webm_demux_sniff(file.data(), file.size()), 1);
    webm_demuxer* d = webm_demux_init(file.data(), file.size());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(webm_demux_track_count(d), 1u);
    const webm_track* t = webm_demux_track(d, 0);
    EXPECT_TRUE(t->video);
    EXPECT_STREQ(t->codec, "V_VP8");
    EXPECT_EQ(t->width, 32u);
    EXPECT_EQ(t->height, 24u);
    EXPECT_EQ(t->matrix_coefficients, WEBM_MATRIX_BT709);
    EXPECT_EQ(t->range, WEBM_RANGE_FULL);
    EXPECT_EQ(t->default_duration_ns, 40'000'000u);
    EXPECT_FALSE(t->encrypted);
    uint64_t duration = 0;
    ASSERT_EQ(webm_demux_duration(d, &duration), 1);
    EXPECT_EQ(duration, 40'000'000u);
    webm_packet p;
    ASSERT_EQ(webm_demux_read_packet(d, &p), 1);
    EXPECT_EQ(p.track, 0u);
    EXPECT_EQ(p.timestamp_ns, 0u);
    EXPECT_EQ(p.frame_count, 1u);
    EXPECT_EQ(p.frame_size[0], FRAME.size());
    EXPECT_EQ(std::memcmp(file.data() + p.frame_offset[0], FRAME.data(), FRAME.size()), 0);
    ASSERT_EQ(webm_demux_read_packet(d, &p), 1);
    EXPECT_EQ(p.timestamp_ns, 20'000'000u);
    ASSERT_EQ(webm_demux_read_packet(d, &p), 1);
    EXPECT_EQ(p.track, WEBM_MAX_TRACKS);
    EXPECT_EQ(p.timestamp_ns, 2'000'000u); // (7 - 3) x 0.5 ms
    EXPECT_EQ(p.frame_count, 2u);
    EXPECT_EQ(p.frame_size[1], 2u);
    EXPECT_TRUE(p.has_duration);
    EXPECT_EQ(p.duration_ns, 2'500'000u);
    EXPECT_EQ(webm_demux_read_packet(d, &p), 0);
    EXPECT_EQ(webm_demux_read_packet(d, &p), 0);
    webm_demux_destroy(d);
}

// A live stream's segment and clusters have no size.
TEST(WebmDemux, SegmentsAndClustersOfUnknownSize)
{
    webm_kit_bytes file = webm_kit_file(two_blocks());
    const uint8_t unknown[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const uint32_t id : {0x18538067u, 0x1F43B675u})
        for (size_t i = 0; i + 4 < file.size(); ++i)
            if (file[i] == (id >> 24) && file[i + 1] == ((id >> 16) & 0xFF) && file[i + 2] == ((id >> 8) & 0xFF) &&
                file[i + 3] == (id & 0xFF) && file[i + 4] == 0x01)
                std::memcpy(&file[i + 4], unknown, sizeof unknown);
    const demuxed r = demux(file);
    ASSERT_EQ(r.init, 1);
    EXPECT_EQ(r.packets.size(), 3u);
    EXPECT_EQ(r.end, 0);
}

TEST(WebmDemux, DocumentsThatAreNotWebm)
{
    webm_kit_document matroska = two_blocks();
    matroska.doc_type = "matroska";
    const webm_kit_bytes m = webm_kit_file(matroska);
    EXPECT_EQ(webm_demux_sniff(m.data(), m.size()), 0);
    EXPECT_EQ(webm_demux_init(m.data(), m.size()), nullptr);
    const webm_kit_bytes junk(64, 0xA3);
    EXPECT_EQ(webm_demux_sniff(junk.data(), junk.size()), 0);
    EXPECT_EQ(webm_demux_sniff(nullptr, 0), 0);
    EXPECT_EQ(webm_demux_init(nullptr, 0), nullptr);
}

// Damage the parser would keep records of is refused where it starts.
TEST(WebmDemux, DamagedDocumentsMeetTheLimits)
{
    // A codec id that claims more bytes than the image has.
    webm_kit_bytes long_codec = webm_kit_file(two_blocks());
    for (size_t i = 0; i + 1 < long_codec.size(); ++i)
        if (long_codec[i] == 0x86 && long_codec[i + 1] == 0x01) {
            long_codec[i + 2] = 0x7F;
            break;
        }
    EXPECT_EQ(demux(long_codec).init, 0);

    webm_kit_document scale0 = two_blocks();
    scale0.timecode_scale = 0;
    EXPECT_EQ(demux(webm_kit_file(scale0)).init, 0);

    // More blocks in one cluster than a clip has.
    webm_kit_document many = webm_kit_clip(32, 24, {}, 0);
    for (uint32_t i = 0; i <= WEBM_MAX_CLUSTER_BLOCKS; ++i) many.blocks.push_back({1, 0, 0, {{1}}, -1});
    const demuxed r = demux(webm_kit_file(many));
    EXPECT_EQ(r.packets.size(), WEBM_MAX_CLUSTER_BLOCKS);
    EXPECT_EQ(r.end, -1);

    // A block group with thousands of references.
    webm_kit_document refs = webm_kit_clip(32, 24, {}, 0);
    refs.blocks.push_back({1, 0, 0, {FRAME}, 10});
    webm_kit_bytes file = webm_kit_file(refs);
    webm_kit_bytes extra;
    for (uint32_t i = 0; i < WEBM_MAX_ELEMENTS_PER_STEP; ++i) webm_kit_put(extra, webm_kit_uint(0xFB, 1));
    // Rewrite with the references inside the group (sizes are recomputed).
    webm_kit_bytes group = webm_kit_element(0xA1, webm_kit_block_body(refs.blocks[0], false));
    webm_kit_put(group, extra);
    webm_kit_bytes cluster = webm_kit_uint(0xE7, 0);
    webm_kit_put(cluster, webm_kit_element(0xA0, group));
    webm_kit_document headers = webm_kit_clip(32, 24, {}, 0);
    webm_kit_bytes doc = webm_kit_file(headers);
    // The headers-only document's segment, with the cluster appended.
    const size_t segment_at = 4 + 8 + webm_kit_string(0x4282, "webm").size();
    webm_kit_bytes segment(doc.begin() + static_cast<long>(segment_at) + 12, doc.end());
    webm_kit_put(segment, webm_kit_element(0x1F43B675, cluster));
    webm_kit_bytes whole(doc.begin(), doc.begin() + static_cast<long>(segment_at));
    webm_kit_put(whole, webm_kit_element(0x18538067, segment));
    const demuxed g = demux(whole);
    ASSERT_EQ(g.init, 1);
    EXPECT_EQ(g.packets.size(), 0u);
    EXPECT_EQ(g.end, -1);
}

// An image cut inside a frame ends the document before that frame.
TEST(WebmDemux, AnImageCutInsideAFrameEndsBeforeIt)
{
    webm_kit_bytes file = webm_kit_file(webm_kit_clip(32, 24, {FRAME, FRAME, FRAME}, 40));
    file.resize(file.size() - 4);
    const demuxed r = demux(file);
    ASSERT_EQ(r.init, 1);
    EXPECT_EQ(r.packets.size(), 2u);
    EXPECT_EQ(r.end, 0);
}

} // namespace
