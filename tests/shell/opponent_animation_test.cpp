// SPDX-License-Identifier: GPL-2.0-or-later
// The opponents' clips: decoded frame by frame on the virtual clock (frame
// count, times, the loop at the end, laced and grouped frames, other tracks
// left out), drawn scaled into the overlay, and every kind of damage
// (truncated, bad header, wrong or oversized dimensions, damaged frames,
// times out of order or too late) treated as a missing clip with a log line,
// or the clip dropped where it fails while playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/hires_kit.h"
#include "kit/media_kit.h"
#include "kit/webm_kit.h"
#include "platform/clock.h"
#include "shell/opponent_animation.h"

namespace {

constexpr int CLIP_W = 32, CLIP_H = 24;
constexpr const char* CLIP = "opponents/animations/opp3win.webm";
const std::vector<uint8_t> GREYS = {30, 60, 90, 120, 150, 180, 210, 235};

// The red of luma y after BT.601 limited-range conversion.
int red_of(int y) { return std::clamp(static_cast<int>((y - 16) * 255.0 / 219.0 + 0.5), 0, 255); }

// Which of the lumas the clip's picture shows (its middle pixel), or -1.
int shown(const std::vector<uint8_t>& lumas)
{
    if (animation.picture == nullptr) return -1;
    const uint32_t p = animation.picture[(animation.height / 2) * animation.width + animation.width / 2];
    const int red = static_cast<int>((p >> 16) & 0xFF);
    for (size_t i = 0; i < lumas.size(); ++i)
        if (std::abs(red - red_of(lumas[i])) <= 6) return static_cast<int>(i);
    return -1;
}

std::vector<webm_kit_bytes> frames_of(const std::vector<uint8_t>& lumas, int key_every = 0)
{
    return webm_kit_encode(CLIP_W, CLIP_H, webm_kit_solid(lumas), key_every);
}

class ClipTest : public HiresTest {
protected:
    std::unique_ptr<media_kit_work_dir> dir;
    media_kit_log_capture log;
    sprite* window = nullptr;

    void SetUp() override
    {
        HiresTest::SetUp();
        dir = std::make_unique<media_kit_work_dir>();
        clock_use_virtual(1000);
        window = sprite_make_wnd(320, 200);
    }
    void TearDown() override
    {
        opponent_animation_unload();
        clock_use_platform();
        dir.reset();
        HiresTest::TearDown();
    }
    void write_clip(const webm_kit_bytes& bytes, const char* path = CLIP) { dir->write(path, bytes); }
    bool load(const webm_kit_document& d)
    {
        write_clip(webm_kit_file(d));
        opponent_animation_load(3, 1);
        return animation.file != nullptr && draw_at(0) == 1;
    }
    // Draws at virtual time ms after the time of the first drawing, which
    // starts the clip's clock (load draws once at 0).
    int draw_at(uint64_t ms)
    {
        clock_virtual_set_ns(1'000'000'000 + ms * 1'000'000);
        return opponent_animation_draw(window, 10, 20, 16, 12);
    }
};

// Frames at 0, 100, ... 500 ms: each shown from its time to the next.
TEST_F(ClipTest, FramesAreShownAtTheirTimes)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 6);
    ASSERT_TRUE(load(webm_kit_clip(CLIP_W, CLIP_H, frames_of(lumas), 100)));
    EXPECT_EQ(animation.width, CLIP_W);
    EXPECT_EQ(animation.height, CLIP_H);
    EXPECT_EQ(shown(lumas), 0);
    const struct {
        uint64_t ms;
        int frame;
    } steps[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {300, 3}, {399, 3}, {500, 5}, {599, 5}};
    for (const auto& s : steps) {
        ASSERT_EQ(draw_at(s.ms), 1) << s.ms;
        EXPECT_EQ(shown(lumas), s.frame) << s.ms;
    }
    EXPECT_EQ(animation.last_decoded_time, 500'000'000u);
    EXPECT_TRUE(animation.end_of_stream);
    // Past its last frame's interval it starts again.
    ASSERT_EQ(draw_at(600), 1);
    EXPECT_EQ(shown(lumas), 0);
    EXPECT_EQ(draw_at(1350), 1);
    EXPECT_EQ(shown(lumas), 1);
}

// A clip of 2 seconds (its duration in the file) drawn for 5 seconds loops
// and shows the frame of second 1.
TEST_F(ClipTest, ATwoSecondClipDrawnForFiveSecondsShowsSecondOne)
{
    std::vector<uint8_t> lumas;
    for (int i = 0; i < 8; ++i) lumas.push_back(GREYS[static_cast<size_t>(i)]);
    ASSERT_TRUE(load(webm_kit_clip(CLIP_W, CLIP_H, frames_of(lumas, 3), 250, 2000)));
    EXPECT_EQ(animation.clip_duration, 2'000'000'000u);
    for (uint64_t ms = 0; ms <= 5000; ms += 125) ASSERT_EQ(draw_at(ms), 1) << ms;
    EXPECT_EQ(shown(lumas), 4);
    // Drawn only once more after a long pause: the same place in the loop.
    ASSERT_EQ(draw_at(11000), 1);
    EXPECT_EQ(shown(lumas), 4);
}

// Frames laced into one grouped block share its duration; blocks of another
// track are left out.
TEST_F(ClipTest, LacedFramesAndOtherTracks)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 4);
    const std::vector<webm_kit_bytes> f = frames_of(lumas);
    webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, {}, 0);
    webm_kit_track audio;
    audio.number = 2;
    audio.type = 2;
    audio.codec = "A_VORBIS";
    d.tracks.push_back(audio);
    webm_kit_block sound;
    sound.track = 2;
    sound.frames = {{1, 2, 3}};
    d.blocks = {sound, {1, 0, 0, {f[0], f[1], f[2]}, 300}, sound, {1, 0, 300, {f[3]}, -1}};
    ASSERT_TRUE(load(d));
    const struct {
        uint64_t ms;
        int frame;
    } steps[] = {{0, 0}, {100, 1}, {199, 1}, {200, 2}, {300, 3}};
    for (const auto& s : steps) {
        ASSERT_EQ(draw_at(s.ms), 1) << s.ms;
        EXPECT_EQ(shown(lumas), s.frame) << s.ms;
    }
}

// The default frame duration of the track times frames of a block without
// its own.
TEST_F(ClipTest, TheTracksDefaultDurationTimesLacedFrames)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 3);
    const std::vector<webm_kit_bytes> f = frames_of(lumas);
    webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, {}, 0);
    d.tracks[0].default_duration_ns = 40'000'000;
    d.blocks = {{1, 0, 0, {f[0], f[1], f[2]}, -1}};
    ASSERT_TRUE(load(d));
    EXPECT_EQ(draw_at(79), 1);
    EXPECT_EQ(shown(lumas), 1);
    EXPECT_EQ(draw_at(80), 1);
    EXPECT_EQ(shown(lumas), 2);
}

// A file cut inside its frames plays the frames it has and loops.
TEST_F(ClipTest, AClipThatEndsEarlyLoopsOverWhatItHas)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 6);
    webm_kit_bytes file = webm_kit_file(webm_kit_clip(CLIP_W, CLIP_H, frames_of(lumas), 100, 600));
    const std::vector<webm_kit_bytes> f = frames_of(lumas);
    file.resize(file.size() - f[5].size() - f[4].size() / 2 - 20); // into frame 4's block
    write_clip(file);
    opponent_animation_load(3, 1);
    ASSERT_NE(animation.file, nullptr);
    ASSERT_EQ(draw_at(0), 1);
    ASSERT_EQ(draw_at(350), 1);
    EXPECT_EQ(shown(lumas), 3);
    ASSERT_EQ(draw_at(650), 1);
    EXPECT_EQ(shown(lumas), 0);
}

// Files that cannot be used count as missing: no clip, a line in the log.
TEST_F(ClipTest, DamagedFilesAreTreatedAsMissing)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 3);
    const std::vector<webm_kit_bytes> f = frames_of(lumas);
    auto with_track = [&](auto change) {
        webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, f, 100);
        change(d.tracks[0]);
        return webm_kit_file(d);
    };
    webm_kit_document matroska = webm_kit_clip(CLIP_W, CLIP_H, f, 100);
    matroska.doc_type = "matroska";
    webm_kit_document late = webm_kit_clip(CLIP_W, CLIP_H, f, 100, 61000);
    webm_kit_document garbage_key = webm_kit_clip(CLIP_W, CLIP_H, {webm_kit_bytes{0x50, 0x01, 0x00, 0x9d, 0x01, 0x2a, 7, 7}}, 100);
    webm_kit_document inter_first = webm_kit_clip(CLIP_W, CLIP_H, {f[1], f[2]}, 100);
    webm_kit_document no_frames = webm_kit_clip(CLIP_W, CLIP_H, {}, 100);
    webm_kit_bytes truncated = webm_kit_file(webm_kit_clip(CLIP_W, CLIP_H, f, 100));
    truncated.resize(120);
    webm_kit_bytes not_webm(200, 0x42);
    const struct {
        const char* name;
        webm_kit_bytes file;
        const char* reason;
    } cases[] = {
        {"not EBML", not_webm, "not a WebM file"},
        {"matroska document", webm_kit_file(matroska), "not a WebM file"},
        {"cut in the headers", truncated, "damaged WebM headers"},
        {"no video size", with_track([](webm_kit_track& t) { t.width = -1; }), "video track without a size"},
        {"other codec", with_track([](webm_kit_track& t) { t.codec = "V_VP9"; }), "no VP8 video track"},
        {"wider than 2048", with_track([](webm_kit_track& t) { t.width = 4096; }), "unsupported size"},
        {"height 0", with_track([](webm_kit_track& t) { t.height = 0; }), "unsupported size"},
        {"size other than the frames'", with_track([](webm_kit_track& t) { t.width = 64; }), "key frame of another size"},
        {"encrypted", with_track([](webm_kit_track& t) { t.encrypted = true; }), "encrypted"},
        {"longer than a minute", webm_kit_file(late), "clip too long"},
        {"damaged key frame", webm_kit_file(garbage_key), "key frame of another size"},
        {"no key frame first", webm_kit_file(inter_first), "VP8"},
        {"no frames", webm_kit_file(no_frames), "no video frames"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        write_clip(c.file);
        opponent_animation_load(3, 1);
        EXPECT_EQ(animation.file, nullptr) << c.name;
        EXPECT_EQ(opponent_animation_draw(window, 0, 0, 10, 10), 0) << c.name;
        EXPECT_TRUE(log.has({CLIP, c.reason})) << c.name << ": " << (log.lines.empty() ? "" : log.lines.back());
    }
    // Larger than a clip may be: refused before it is read.
    write_clip(webm_kit_file(webm_kit_clip(CLIP_W, CLIP_H, f, 100)));
    std::filesystem::resize_file(dir->path() / CLIP, uintmax_t{ANIMATION_MAX_FILE_BYTES} + 1);
    opponent_animation_load(3, 1);
    EXPECT_EQ(animation.file, nullptr);
    EXPECT_TRUE(log.has({CLIP, "file too large"}));
}

// Damage met while playing drops the clip (the 8-bit pictures stay) and
// says so once.
TEST_F(ClipTest, DamageWhilePlayingDropsTheClip)
{
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 4);
    std::vector<webm_kit_bytes> f = frames_of(lumas, 2);
    webm_kit_bytes broken_key = f[2];
    broken_key[6] = 0x55; // the key frame's size bytes
    const struct {
        const char* name;
        webm_kit_document document;
        uint64_t fails_at;
        const char* reason;
    } cases[] = {
        {"key frame of another size", webm_kit_clip(CLIP_W, CLIP_H, {f[0], f[1], broken_key, f[3]}, 100), 200,
         "key frame of another size"},
        {"frame 70 s late",
         [&] {
             webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, {f[0], f[1]}, 100);
             d.blocks.push_back({1, 70000, 0, {f[2]}, -1});
             return d;
         }(),
         100, "out of time"},
        {"time going back",
         [&] {
             webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, {f[0], f[1]}, 100);
             d.blocks.push_back({1, 0, 50, {f[2]}, -1});
             return d;
         }(),
         100, "out of time"},
        {"frame of no duration",
         [&] {
             webm_kit_document d = webm_kit_clip(CLIP_W, CLIP_H, {f[0], f[1]}, 100);
             d.blocks.push_back({1, 0, 200, {f[2], f[3]}, 0});
             return d;
         }(),
         100, "no or too long duration"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        ASSERT_TRUE(load(c.document)) << c.name;
        EXPECT_EQ(draw_at(c.fails_at - 1), 1) << c.name;
        EXPECT_EQ(draw_at(c.fails_at), 0) << c.name;
        EXPECT_EQ(animation.file, nullptr) << c.name;
        EXPECT_EQ(draw_at(c.fails_at + 100), 0) << c.name;
        EXPECT_TRUE(log.has({CLIP, c.reason})) << c.name;
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
    }
}

// Each high-resolution pixel of the rectangle takes the clip pixel at its
// share of the clip's size: a picture dark left of column 16 and light from
// there fills the rectangle's left and right halves.
TEST_F(ClipTest, ThePictureIsScaledIntoTheRectangle)
{
    ASSERT_TRUE(load(webm_kit_clip(CLIP_W, CLIP_H, webm_kit_encode(CLIP_W, CLIP_H, {{40, 220, 16}}), 100)));
    hires_set_render_scale(2);
    ASSERT_EQ(draw_at(0), 1);
    const hires_surface* s = hires_surface_find(sprite_page(*window));
    ASSERT_NE(s, nullptr);
    auto overlay = [&](int32_t x, int32_t y) {
        const uint32_t k = (uint32_t{window->row_offsets[y / 2]} + uint32_t(x / 2)) & 0xFFFFu;
        return s->state[k] == HIRES_CELL_OVERLAY ? hires_overlay_cell(s, k)[(y % 2) * 2 + x % 2] : 0u;
    };
    // The rectangle (10, 20) 16 x 12 is (20..51, 40..63) at S = 2.
    for (int32_t y = 40; y < 64; y += 5) {
        EXPECT_EQ(overlay(19, y), 0u);
        EXPECT_NEAR((overlay(20, y) >> 16) & 0xFF, red_of(40), 8);
        EXPECT_NEAR((overlay(35, y) >> 16) & 0xFF, red_of(40), 8);
        EXPECT_NEAR((overlay(36, y) >> 16) & 0xFF, red_of(220), 8);
        EXPECT_NEAR((overlay(51, y) >> 16) & 0xFF, red_of(220), 8);
        EXPECT_EQ(overlay(52, y), 0u);
        EXPECT_EQ(overlay(30, y) >> 24, 0xFFu);
    }
    EXPECT_EQ(overlay(30, 39), 0u);
    EXPECT_EQ(overlay(30, 64), 0u);
}

TEST_F(ClipTest, OnlyOpponentsOneToSixHaveClipsAndOnlyTheModeDrawsThem)
{
    const std::vector<webm_kit_bytes> f = frames_of({100});
    for (uint8_t n : {0, 7}) {
        write_clip(webm_kit_file(webm_kit_clip(CLIP_W, CLIP_H, f, 100)),
                   ("opponents/animations/opp" + std::to_string(n) + "lose.webm").c_str());
        opponent_animation_load(n, 0);
        EXPECT_EQ(animation.file, nullptr) << int{n};
    }
    write_clip(webm_kit_file(webm_kit_clip(CLIP_W, CLIP_H, f, 100)), "opponents/animations/opp6lose.webm");
    opponent_animation_load(6, 0);
    EXPECT_NE(animation.file, nullptr);
    EXPECT_EQ(opponent_animation_draw(window, 0, 0, 0, 10), 0);
    hires_set_enabled(0);
    EXPECT_EQ(opponent_animation_draw(window, 0, 0, 10, 10), 0);
}

// A clip made by vpxenc, the encoder and muxer of the machine's vpx-tools,
// read to its end and looped.
TEST_F(ClipTest, AClipMadeByVpxencPlays)
{
    if (std::system("command -v vpxenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "vpxenc is not installed (vpx-tools)";
    std::vector<uint8_t> y4m;
    const std::string header = "YUV4MPEG2 W32 H24 F10:1 Ip A1:1 C420jpeg\n";
    y4m.insert(y4m.end(), header.begin(), header.end());
    const std::vector<uint8_t> lumas(GREYS.begin(), GREYS.begin() + 5);
    for (uint8_t luma : lumas) {
        const std::string frame = "FRAME\n";
        y4m.insert(y4m.end(), frame.begin(), frame.end());
        y4m.insert(y4m.end(), CLIP_W * CLIP_H, luma);
        y4m.insert(y4m.end(), CLIP_W * CLIP_H / 2, 128);
    }
    dir->write("in.y4m", y4m);
    std::filesystem::create_directories(dir->path() / "opponents/animations");
    ASSERT_EQ(std::system("vpxenc --codec=vp8 --good --cpu-used=4 --passes=1 --end-usage=q --cq-level=4 --debug -q "
                          "-o opponents/animations/opp3win.webm in.y4m >/dev/null 2>&1"),
              0);
    opponent_animation_load(3, 1);
    ASSERT_NE(animation.file, nullptr);
    ASSERT_EQ(draw_at(0), 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(draw_at(static_cast<uint64_t>(i) * 100 + 50), 1);
        EXPECT_EQ(shown(lumas), i);
    }
    ASSERT_EQ(draw_at(550), 1);
    EXPECT_EQ(shown(lumas), 0);
}

} // namespace
