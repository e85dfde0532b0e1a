// SPDX-License-Identifier: GPL-2.0-or-later
// Mode 13h presentation under SDL's dummy video driver: palette conversion,
// partial palette updates, change-driven refresh and frame brackets, frame
// timing, screenshots and their numbering, environment switches, batch mode.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/platform_reset.h"
#include "platform/video.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// One SDL log call caught while a test runs. video_messages filters these records, so a test can
// compare the exact texts the video layer logged at a given priority.
struct log_line {
    int category;
    SDL_LogPriority priority;
    std::string text;
};
// Filled by capture_log and emptied in TearDown. The switch tests also empty it before each row,
// so a row sees only its own warnings.
std::vector<log_line> log_lines;

// Has the shape of an SDL log output function and ignores its user data. The message is copied
// into a std::string, so the record outlives the call.
void capture_log(void*, int category, SDL_LogPriority priority, const char* message)
{
    log_lines.push_back({category, priority, message});
}

// Returns the texts, in the order they were logged, of the video-category lines at exactly this
// priority. A warning does not appear among the INFO lines, and the reverse also holds.
std::vector<std::string> video_messages(SDL_LogPriority priority)
{
    std::vector<std::string> out;
    for (const log_line& l : log_lines)
        if (l.category == SDL_LOG_CATEGORY_VIDEO && l.priority == priority) out.push_back(l.text);
    return out;
}

// Each test starts in a fresh temporary directory, with the virtual clock at 1000 ms and SDL's log
// captured. Tests that open a window get VSync off and a normal window unless they set the
// switches themselves.
class VideoTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // This is the baseline for every test; the two switch tests overwrite these variables row
        // by row.
        setenv("MOLTAVEX_VSYNC", "0", 1);
        unsetenv("MOLTAVEX_BORDERLESS");
        // The 1000 ms start is why AnUnchangedPictureIsNotPresentedAgain expects 1100: 1000 plus
        // five steps of 20 ms.
        clock_use_virtual(1000);
        SDL_SetLogOutputFunction(capture_log, nullptr);
    }
    void TearDown() override
    {
        // The window goes before SDL_Quit. platform_reset then puts back what tests changed in the
        // layer, such as batch mode and hooks. The base class's TearDown runs last, the reverse of
        // SetUp.
        sdl3_video_shutdown();
        SDL_Quit();
        platform_reset();
        clock_use_platform();
        SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
        log_lines.clear();
        TempDirTest::TearDown();
    }
    // Gives entry i the gray level i & 63 in all three components. Index i of the 768 bytes
    // belongs to entry i / 3, so entry 7 is 7,7,7 and entry 249 is 249 & 63 = 57, which scales to
    // 230 (0xE6).
    static void set_gray_palette()
    {
        uint8_t dac[VGA_PALETTE_COLORS * 3];
        for (int i = 0; i < VGA_PALETTE_COLORS * 3; i++) dac[i] = static_cast<uint8_t>((i / 3) & 0x3F);
        dos_video_set_palette(0, VGA_PALETTE_COLORS, dac);
    }
    // The ARGB value at index of the page currently shown; front_page chooses which of the
    // presentation pages that is.
    static uint32_t front_pixel(int index)
    {
        return sdl3_video.presentation_pages[sdl3_video.front_page].pixels[index];
    }
};

// The DAC keeps only its low 6 bits, then scales by v * 255 / 63, rounded down. For example, 32
// gives 8160 / 63 = 129, and 0xC1 is masked to 1, which gives 4.
TEST_F(VideoTest, SixBitColoursScaleTo8BitsIgnoringTheUpperBits)
{
    struct row {
        uint8_t dac;
        uint8_t expected;
    };
    // 0x7F and 0x40 check the mask: 0x7F becomes 63, which scales to 255, and 0x40 becomes 0.
    const std::vector<row> rows = {{63, 255}, {32, 129}, {1, 4}, {0, 0}, {31, 125}, {0x7F, 255}, {0xC1, 4}, {0x40, 0}};
    for (const row& r : rows) {
        const uint8_t dac[3] = {r.dac, 0, r.dac};
        dos_video_set_palette(7, 1, dac);
        EXPECT_EQ(sdl3_video.palette_colors[7][0], r.expected) << int(r.dac);
        EXPECT_EQ(sdl3_video.palette_colors[7][1], 0);
        EXPECT_EQ(sdl3_video.palette_colors[7][2], r.expected);
        EXPECT_EQ(sdl3_video.palette_colors[7][3], 255);
        // The packed pixel is alpha 0xFF, red shifted by 16, green by 8 and blue in the low byte;
        // green is 0 here.
        EXPECT_EQ(sdl3_video.palette_pixels[7], 0xFF000000u | (uint32_t(r.expected) << 16) | r.expected);
    }
}

TEST_F(VideoTest, APaletteWritePastTheEndChangesOnlyTheEntriesThatExist)
{
    set_gray_palette();
    // The flag is cleared so that the expectation below reflects only this one write.
    sdl3_video.palette_changed = false;
    // Only six colours are read: a heap block of exactly six triples lets the
    // sanitizer catch a read of the four that do not exist.
    std::vector<uint8_t> six(6 * 3, 63);
    // Start 250 with count 10 reaches past entry 255, so only entries 250 to 255 change. Their
    // level 63 scales to 255, which gives 0xFFFFFFFF.
    dos_video_set_palette(250, 10, six.data());
    EXPECT_TRUE(sdl3_video.palette_changed);
    EXPECT_EQ(sdl3_video.palette_pixels[249], 0xFFE6E6E6u) << "entry 249 keeps its gray 57";
    for (int i = 250; i < 256; i++) EXPECT_EQ(sdl3_video.palette_pixels[i], 0xFFFFFFFFu) << i;

    sdl3_video.palette_changed = false;
    // A start past the last entry changes nothing and leaves the flag down; the null data pointer
    // is not read, or the test would crash.
    dos_video_set_palette(256, 1, nullptr);
    EXPECT_FALSE(sdl3_video.palette_changed);
}

// A pump looks for changes in video memory only once 10 ms have passed since the last check. A
// frame bracket holds back any presentation until the bracket ends.
TEST_F(VideoTest, VideoMemoryChangesShowAtTheFirstPumpTenMillisecondsLater)
{
    dos_video_set_mode_13h();
    ASSERT_NE(sdl3_video_window(), nullptr);
    // The new window's repaint is handled here, so the timed checks below start from a settled
    // state.
    sdl3_platform_pump(); // the new window's own events: a repaint
    set_gray_palette();
    clock_virtual_advance_ms(10);
    sdl3_platform_pump(); // the palette change
    // Entry 0 of the gray palette is black; the byte at index 5 is still 0.
    EXPECT_EQ(front_pixel(5), 0xFF000000u);

    // Entry 63 of the gray palette scales to 255, which is white.
    video_vga_page()[5] = 63;
    clock_virtual_advance_ms(9);
    sdl3_platform_pump();
    EXPECT_EQ(front_pixel(5), 0xFF000000u) << "less than 10 ms since the last check";
    clock_virtual_advance_ms(1);
    sdl3_platform_pump();
    EXPECT_EQ(front_pixel(5), 0xFFFFFFFFu);

    // Inside a frame bracket nothing is presented until the bracket ends.
    sdl3_video_begin_track_frame(0);
    video_vga_page()[5] = 1;
    clock_virtual_advance_ms(50);
    sdl3_platform_pump();
    sdl3_video_present();
    EXPECT_EQ(front_pixel(5), 0xFFFFFFFFu);
    sdl3_video_end_frame();
    // Entry 1 scales to 1 * 255 / 63 = 4, so the pixel is 0xFF040404.
    EXPECT_EQ(front_pixel(5), 0xFF040404u);
}

TEST_F(VideoTest, AnUnchangedPictureIsNotPresentedAgain)
{
    dos_video_set_mode_13h();
    const int front = sdl3_video.front_page;
    for (int i = 0; i < 5; i++) {
        clock_virtual_advance_ms(20);
        sdl3_platform_pump();
    }
    // Five pumps 20 ms apart with nothing changed leave the same page in front. last_present still
    // follows the clock to 1000 + 5 * 20 = 1100.
    EXPECT_EQ(sdl3_video.front_page, front);
    EXPECT_EQ(sdl3_video.last_present, 1100u);
}

// Filled by the hooks below. Each row clears them, so a row counts only the calls its own bracket
// caused.
std::vector<uint64_t> timing_records;
std::vector<uint64_t> adaptive_records;
int scale_set = 0;
// The preset the adaptive hook reports; 0 is the automatic preset in the rows below.
int preset = 0;
void record_timing(uint64_t ns) { timing_records.push_back(ns); }
void record_adaptive(uint64_t ns) { adaptive_records.push_back(ns); }
void remember_scale(int s) { scale_set = s; }
int current_preset() { return preset; }

// Each bracket reports its render time: 7 ms of virtual time inside it plus 0.5 ms of work added
// before it ends, so 7 500 000 ns. A scene frame sets a render scale from the preset: 0 gives 4, 3
// gives 2, and 4 gives 1. A track frame leaves scale_set at 0. Only an adaptive track frame under
// the automatic preset feeds the adaptive controller.
TEST_F(VideoTest, FrameBracketsMeasureRenderTimeAndFeedTheAdaptiveController)
{
    platform_hooks.frame_render_timing_record = record_timing;
    platform_hooks.frame_adaptive_record = record_adaptive;
    platform_hooks.hires_set_render_scale = remember_scale;
    platform_hooks.frame_adaptive_preset = current_preset;
    dos_video_set_mode_13h();

    struct row {
        const char* what;
        int preset;
        int kind; // 0 scene frame, 1 track frame not adaptive, 2 track frame adaptive
        int expected_scale;
        bool expected_adaptive;
    };
    const std::vector<row> rows = {
        {"scene, automatic preset", 0, 0, 4, false}, {"scene, fixed preset", 3, 0, 2, false},
        {"scene, preset Low", 4, 0, 1, false},
        {"track, adaptive", 0, 2, 0, true},          {"track, adaptive asked, fixed preset", 3, 2, 0, false},
        {"track, not adaptive", 0, 1, 0, false},
    };
    for (const row& r : rows) {
        preset = r.preset;
        scale_set = 0;
        timing_records.clear();
        adaptive_records.clear();
        if (r.kind == 0)
            sdl3_video_begin_frame();
        else
            sdl3_video_begin_track_frame(r.kind == 2);
        clock_virtual_advance_ns(7000000);
        sdl3_video_add_render_work(500000); // done before the bracket opened
        sdl3_video_end_frame();
        EXPECT_EQ(scale_set, r.expected_scale) << r.what;
        ASSERT_EQ(timing_records.size(), 1u) << r.what;
        EXPECT_EQ(timing_records[0], 7500000u) << r.what;
        EXPECT_EQ(adaptive_records.size(), r.expected_adaptive ? 1u : 0u) << r.what;
        // The bracket's measuring flag is down again after each end, so the next row starts
        // unmeasured.
        EXPECT_FALSE(sdl3_video.measured_frame);
    }
}

// A PNG begins with an 8-byte signature, then the first chunk's 4-byte length and its type IHDR at
// offset 12. Width and height follow as big-endian 32-bit numbers at offsets 16 and 20. A failed
// ASSERT returns only from this helper.
void write_png_header_check(const std::vector<uint8_t>& file, int width, int height)
{
    ASSERT_GE(file.size(), 24u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);
    EXPECT_EQ(std::memcmp(file.data() + 12, "IHDR", 4), 0);
    const uint32_t w = (uint32_t(file[16]) << 24) | (uint32_t(file[17]) << 16) | (uint32_t(file[18]) << 8) | file[19];
    const uint32_t h = (uint32_t(file[20]) << 24) | (uint32_t(file[21]) << 16) | (uint32_t(file[22]) << 8) | file[23];
    EXPECT_EQ(w, uint32_t(width));
    EXPECT_EQ(h, uint32_t(height));
}

// Names go by the first free number. SHOT0001 and SHOT0003 are files and SHOT0004 is a directory,
// so the two shots take 2 and 5. The test then checks that neither existing file was touched:
// "mine too" is 8 bytes.
TEST_F(VideoTest, AScreenshotTakesTheFirstFreeNumberAndOverwritesNothing)
{
    dos_video_set_mode_13h();
    set_gray_palette();
    // Pixel i gets entry i % 64, so the saved gray can be worked out from the index alone.
    for (int i = 0; i < VGA_PIXELS; i++) video_vga_page()[i] = static_cast<uint8_t>(i % 64);
    sdl3_video_present();
    write_text("SHOT0001.PNG", "mine");
    write_text("SHOT0003.PNG", "mine too");
    make_dir("SHOT0004.PNG");

    sdl3_video_screenshot();
    sdl3_video_screenshot();
    sdl3_video_screenshot_wait(); // the PNG is written on a thread of its own
    EXPECT_EQ(read_file("SHOT0001.PNG"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    EXPECT_EQ(read_file("SHOT0003.PNG").size(), 8u);
    ASSERT_TRUE(exists("SHOT0002.PNG"));
    ASSERT_TRUE(exists("SHOT0005.PNG"));
    EXPECT_EQ(video_messages(SDL_LOG_PRIORITY_INFO),
              std::vector<std::string>({"Screenshot saved to SHOT0002.PNG", "Screenshot saved to SHOT0005.PNG"}));

    const std::vector<uint8_t> png = read_file("SHOT0002.PNG");
    write_png_header_check(png, VGA_WIDTH, VGA_HEIGHT);
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    // The sampled pixels are the first two, the last and first of a run of 64, and the very last
    // pixel. The last is 63999 % 64 = 63, which scales to 255.
    for (int i : {0, 1, 63, 64, 320 * 199 + 319}) {
        const uint8_t gray = static_cast<uint8_t>((i % 64) * 255 / 63);
        EXPECT_EQ(pixels[i * 4 + 0], gray) << i;
        EXPECT_EQ(pixels[i * 4 + 1], gray) << i;
        EXPECT_EQ(pixels[i * 4 + 2], gray) << i;
        EXPECT_EQ(pixels[i * 4 + 3], 255) << i;
    }
    stbi_image_free(pixels);
}

// Every number from 1 to SCREENSHOT_LAST_NUMBER is taken by an empty file. The shot only warns;
// SHOT0001 stays at zero bytes, which shows nothing was written.
TEST_F(VideoTest, AScreenshotWithEveryNumberTakenWarnsAndWritesNothing)
{
    dos_video_set_mode_13h();
    for (unsigned n = 1; n <= SCREENSHOT_LAST_NUMBER; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "SHOT%04u.PNG", n);
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    sdl3_video_screenshot();
    EXPECT_EQ(video_messages(SDL_LOG_PRIORITY_WARN),
              std::vector<std::string>({"Cannot save screenshot: all SHOTxxxx.PNG names are in use"}));
    EXPECT_EQ(std::filesystem::file_size("SHOT0001.PNG"), 0u);
}

TEST_F(VideoTest, AScreenshotThatCannotBeCreatedWarnsOnce)
{
    dos_video_set_mode_13h();
    // A working directory that no longer exists: creating any file fails.
    make_dir("gone");
    // The directory is entered first and then removed, so the process's working directory no
    // longer exists.
    std::filesystem::current_path(dir() + "/gone");
    std::filesystem::remove(dir() + "/gone");
    sdl3_video_screenshot();
    const std::vector<std::string> warnings = video_messages(SDL_LOG_PRIORITY_WARN);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 checks a prefix. Only the name and the colon are fixed; the reason
    // that follows comes from the system.
    EXPECT_EQ(warnings[0].rfind("Cannot save screenshot SHOT0001.PNG: ", 0), 0u) << warnings[0];
}

// Stub high-resolution hooks: always on, a generation that the test bumps, and a 640 x 400
// picture. hires_fill ignores the page and palette and writes green equal to x & 0xFF. pitch is in
// bytes, so it is divided by 4 to index 32-bit pixels.
int hires_on() { return 1; }
int hires_changes = 0;
int hires_generation_now() { return hires_changes; }
int hires_width() { return 640; }
int hires_height() { return 400; }
void hires_fill(const uint8_t*, const uint32_t*, uint32_t* pixels, int pitch)
{
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) pixels[y * (pitch / 4) + x] = 0xFF000000u | uint32_t(x & 0xFF) << 8;
}

TEST_F(VideoTest, TheHighResolutionPictureIsPresentedAndSavedAtItsOwnSize)
{
    dos_video_set_mode_13h();
    platform_hooks.hires_enabled = hires_on;
    platform_hooks.hires_render_width = hires_width;
    platform_hooks.hires_render_height = hires_height;
    platform_hooks.hires_copy_framebuffer_argb = hires_fill;
    platform_hooks.hires_generation = hires_generation_now;
    sdl3_video_present();
    EXPECT_EQ(sdl3_video.texture_width, 640);
    EXPECT_EQ(sdl3_video.texture_height, 400);
    // With video memory and palette unchanged, a new high-resolution
    // generation alone brings a new presentation at the next refresh.
    const int front = sdl3_video.front_page;
    // Video memory, palette and generation are all unchanged, so this refresh brings no new page.
    clock_virtual_advance_ms(10);
    sdl3_video_refresh();
    EXPECT_EQ(sdl3_video.front_page, front);
    hires_changes++;
    clock_virtual_advance_ms(10);
    sdl3_video_refresh();
    EXPECT_NE(sdl3_video.front_page, front);
    sdl3_video_screenshot();
    sdl3_video_screenshot_wait();
    write_png_header_check(read_file("SHOT0001.PNG"), 640, 400);
}

// A high-resolution picture of 640 x 400 that the test changes: its pixels,
// the part of it changed since presentation last asked, and the parts
// presentation composed (-1 in left: the whole picture).
std::vector<uint32_t> truth(640 * 400);
// The changed part since the last time presentation asked, in 320 x 200 coordinates; the zero box
// means nothing changed.
pixel_box truth_changed;
std::vector<pixel_box> composed;

// Hands over the change so far and resets it to the zero box, so each ask reports only what
// changed since the previous one.
pixel_box truth_take(const uint8_t*)
{
    const pixel_box p = truth_changed;
    truth_changed = pixel_box{0, 0, 0, 0};
    return p;
}
// part is in 320 x 200 coordinates and is doubled into the 640 x 400 picture. Each call is
// recorded, then only that part of truth is copied into the page.
void truth_part(const uint8_t*, const uint32_t*, uint32_t* pixels, int pitch, pixel_box part)
{
    composed.push_back(part);
    for (int y = part.top * 2; y < part.bottom * 2; y++)
        for (int x = part.left * 2; x < part.right * 2; x++) pixels[y * (pitch / 4) + x] = truth[y * 640 + x];
}
// Composes the whole picture through truth_part, then sets the record's left to -1. This tells a
// whole composition apart from a part that happens to cover everything.
void truth_whole(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch)
{
    truth_part(page, palette, pixels, pitch, PICTURE_WHOLE);
    composed.back().left = -1;
}

// Only what changed since a page was last filled is composed into it (the
// two pages take turns, so each one catches up with the changes of both
// presentations), and only what changed since the last presentation goes to
// the window, which shows the whole picture all the same. New bytes in video
// memory count as changes where they lie; a new palette changes everything.
TEST_F(VideoTest, OnlyTheChangedPartIsComposedAndUploaded)
{
    dos_video_set_mode_13h();
    platform_hooks.hires_enabled = hires_on;
    platform_hooks.hires_render_width = hires_width;
    platform_hooks.hires_render_height = hires_height;
    platform_hooks.hires_copy_framebuffer_argb = truth_whole;
    platform_hooks.hires_copy_framebuffer_argb_part = truth_part;
    platform_hooks.hires_take_changes = truth_take;
    // Varied pixel values, so a part copied from the wrong place or left uncomposed shows up in
    // the comparison below.
    for (size_t i = 0; i < truth.size(); i++) truth[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    truth_changed = pixel_box{0, 0, 0, 0};
    // Two presentations fill both pages from the whole picture, so the steps start with no
    // catching up left.
    sdl3_video_present();
    sdl3_video_present();
    composed.clear();
    // Changes the truth within part (of the 320 x 200 picture) and says so.
    auto change = [](pixel_box part, uint32_t colour) {
        for (int y = part.top * 2; y < part.bottom * 2; y++)
            for (int x = part.left * 2; x < part.right * 2; x++) truth[y * 640 + x] = colour;
        truth_changed = part;
    };
    auto same = [](const pixel_box& a, const pixel_box& b) {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    };
    // Worked through: step 2's page missed step 1's {10,20,30,40}, and joined with {100,110,5,6}
    // that gives {10,110,5,40}. Step 3's byte is {319,320,199,200}, joined with step 2's box. Step
    // 4 catches up only on that byte, and step 5 has nothing to compose. The palette at step 7
    // makes both pages compose the whole picture, at steps 7 and 8. Step 9 is back to its own box.
    const struct {
        pixel_box part;        // changed in the high-resolution picture
        int byte_at;              // a changed video byte, or -1
        bool palette;
        pixel_box composed;    // left -1: the whole picture
    } steps[] = {
        {{10, 20, 30, 40}, -1, false, {10, 20, 30, 40}},
        // The other page missed the change before, too.
        {{100, 110, 5, 6}, -1, false, {10, 110, 5, 40}},
        {{0, 0, 0, 0}, 199 * 320 + 319, false, {100, 320, 5, 200}},
        {{0, 0, 0, 0}, -1, false, {319, 320, 199, 200}},
        {{0, 0, 0, 0}, -1, false, {0, 0, 0, 0}},
        {{300, 320, 190, 200}, -1, false, {300, 320, 190, 200}},
        {{0, 0, 0, 0}, -1, true, {-1, 320, 0, 200}},
        {{0, 0, 0, 0}, -1, false, {-1, 320, 0, 200}},
        {{50, 51, 60, 61}, -1, false, {50, 51, 60, 61}},
    };
    int n = 0;
    for (const auto& s : steps) {
        ++n;
        composed.clear();
        change(s.part, 0xFF000000u | static_cast<uint32_t>(n * 0x1F3D5B));
        if (s.byte_at >= 0) {
            // XOR with 0x55 changes the byte whatever it held before.
            video_vga_page()[s.byte_at] ^= 0x55;
            // The picture shows the byte where it lies.
            const int x = s.byte_at % VGA_WIDTH, y = s.byte_at / VGA_WIDTH;
            for (int sy = 0; sy < 2; sy++)
                for (int sx = 0; sx < 2; sx++) truth[(y * 2 + sy) * 640 + x * 2 + sx] = 0xFF123456u;
        }
        if (s.palette) set_gray_palette();
        sdl3_video_present();
        // An empty box, including the zero box, means nothing was composed at all. A whole picture
        // has left -1, below right, so it takes the other branch.
        if (s.composed.right <= s.composed.left) {
            EXPECT_TRUE(composed.empty()) << "step " << n;
        } else {
            ASSERT_EQ(composed.size(), 1u) << "step " << n;
            EXPECT_TRUE(same(composed[0], s.composed))
                << "step " << n << ": " << composed[0].left << ".." << composed[0].right << " x " << composed[0].top
                << ".." << composed[0].bottom;
        }
        // The presented page and the window show the whole picture.
        const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
        // The shown page is compared as one block with truth, so its rows must lie back to back,
        // 640 pixels wide.
        ASSERT_EQ(std::memcmp(page.pixels, truth.data(), truth.size() * 4), 0) << "step " << n;
        SDL_Surface* shown = SDL_RenderReadPixels(sdl3_video.renderer, nullptr);
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        int wrong = 0;
        for (int y = 0; y < 400; y++) {
            for (int x = 0; x < 640; x++) {
                // The middle of the picture's pixel in the 960 x 720 window.
                uint8_t r = 0, g = 0, b = 0, a = 0;
                // In the 960 x 720 window, each picture pixel is 1.5 columns wide and 1.8 rows
                // high. x * 3 / 2 + 1 and (y + 0.5) * 1.8 land inside it; for example, x = 1 gives
                // column 2 and y = 0 gives row 0.
                ASSERT_TRUE(SDL_ReadSurfacePixel(shown, x * 3 / 2 + 1, static_cast<int>((y + 0.5) * 1.8), &r, &g, &b, &a));
                const uint32_t v = truth[y * 640 + x];
                wrong += r != ((v >> 16) & 0xFF) || g != ((v >> 8) & 0xFF) || b != (v & 0xFF);
            }
        }
        SDL_DestroySurface(shown);
        EXPECT_EQ(wrong, 0) << "step " << n;
    }
}

// The page pointer the forget hook received; null until the hook is called.
const uint8_t* forgotten = nullptr;
void remember_forget(const uint8_t* page) { forgotten = page; }

// In batch mode, a mode set clears video memory, tells the high-resolution hook to forget the page
// and opens no window. Screenshots and presentations then do nothing, and SDL's video subsystem is
// never initialized.
TEST_F(VideoTest, BatchModeClearsVideoMemoryAndNeverOpensAWindow)
{
    sdl3_batch_mode = 1;
    platform_hooks.hires_forget = remember_forget;
    std::memset(video_vga_page(), 9, VGA_PIXELS);
    dos_video_set_mode_13h();
    EXPECT_EQ(sdl3_video_window(), nullptr);
    EXPECT_EQ(forgotten, video_vga_page());
    for (int i : {0, VGA_PIXELS / 2, VGA_PIXELS - 1}) EXPECT_EQ(video_vga_page()[i], 0) << i;
    // The byte just past the picture, which the memset did not reach, is also 0 here.
    EXPECT_EQ(video_vga_page()[VGA_PIXELS], 0);
    sdl3_video_screenshot();
    sdl3_video_present();
    EXPECT_FALSE(exists("SHOT0001.PNG"));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The error box is modal over the game's window while it is open (a new mode
// set makes a new window), and over no window once it has closed or in batch
// mode.
TEST_F(VideoTest, TheErrorBoxGoesOverTheWindowWhileItIsOpen)
{
    // No mode has been set yet, so there is no window for the box to sit over.
    EXPECT_EQ(dos_error_box_parent, nullptr);
    dos_video_set_mode_13h();
    ASSERT_NE(sdl3_video_window(), nullptr);
    EXPECT_EQ(dos_error_box_parent, sdl3_video_window());
    // A second mode set opens a new window, and the error box follows it.
    dos_video_set_mode_13h();
    EXPECT_EQ(dos_error_box_parent, sdl3_video_window()) << "the second window";
    sdl3_video_shutdown();
    EXPECT_EQ(dos_error_box_parent, nullptr);
    sdl3_batch_mode = 1;
    dos_video_set_mode_13h();
    EXPECT_EQ(dos_error_box_parent, nullptr) << "batch mode";
}

// An unset or empty variable means on, as does "1", and "0" means off. Any other value turns VSync
// on and logs exactly one warning.
TEST_F(VideoTest, TheVsyncSwitchAcceptsZeroOrOneAndWarnsOtherwise)
{
    struct row {
        const char* value; // null: unset
        int expected_vsync;
        bool warns;
    };
    const std::vector<row> rows = {{nullptr, 1, false}, {"", 1, false}, {"1", 1, false}, {"0", 0, false}, {"yes", 1, true}};
    for (const row& r : rows) {
        log_lines.clear();
        if (r.value)
            setenv("MOLTAVEX_VSYNC", r.value, 1);
        else
            unsetenv("MOLTAVEX_VSYNC");
        dos_video_set_mode_13h();
        int vsync = -1;
        // VSync is read back from the renderer, so the test checks what SDL was actually given.
        ASSERT_TRUE(SDL_GetRenderVSync(sdl3_video.renderer, &vsync));
        EXPECT_EQ(vsync, r.expected_vsync) << (r.value ? r.value : "unset");
        const std::vector<std::string> expected_warnings =
            r.warns ? std::vector<std::string>{"Invalid MOLTAVEX_VSYNC: use 0 or 1; enabling VSync."}
                    : std::vector<std::string>{};
        EXPECT_EQ(video_messages(SDL_LOG_PRIORITY_WARN), expected_warnings) << (r.value ? r.value : "unset");
    }
}

// An empty variable or "0" gives a normal window and "1" a borderless one. Any other value gives a
// normal window and one warning. Every window is resizable.
TEST_F(VideoTest, TheBorderlessSwitchAcceptsZeroOrOneAndWarnsOtherwise)
{
    struct row {
        const char* value;
        bool borderless;
        bool warns;
    };
    const std::vector<row> rows = {{"", false, false}, {"0", false, false}, {"1", true, false}, {"on", false, true}};
    for (const row& r : rows) {
        log_lines.clear();
        setenv("MOLTAVEX_BORDERLESS", r.value, 1);
        dos_video_set_mode_13h();
        const SDL_WindowFlags flags = SDL_GetWindowFlags(sdl3_video_window());
        EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, r.borderless) << r.value;
        EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u) << r.value;
        EXPECT_EQ(video_messages(SDL_LOG_PRIORITY_WARN).size(), r.warns ? 1u : 0u) << r.value;
        if (r.warns) {
            EXPECT_EQ(video_messages(SDL_LOG_PRIORITY_WARN)[0],
                      "Invalid MOLTAVEX_BORDERLESS: use 0 or 1; using a normal window.");
        }
    }
}

// At 1200 x 720, a point's x is (wx - 120) / 3 and its y is wy / 3 * 200 / 240. For example,
// 600,360 maps to 160,100. Points in the bars map outside 0 to 320, such as 60 to -20, and the
// reverse mapping gives back the window point.
TEST_F(VideoTest, TheWindowIsTitledAndItsPictureLetterboxedTo4By3)
{
    dos_video_set_mode_13h();
    EXPECT_STREQ(SDL_GetWindowTitle(sdl3_video_window()), "Tarvendal Vrombo");
    ASSERT_TRUE(SDL_SetWindowSize(sdl3_video_window(), 1200, 720));
    SDL_SyncWindow(sdl3_video_window());
    struct row {
        float wx, wy, gx, gy;
    };
    // 1200 x 720: a 960 x 720 picture with 120-pixel bars left and right; 3 window
    // pixels per logical pixel, and 200 game lines over 240 logical ones.
    const std::vector<row> rows = {
        {120, 0, 0, 0}, {600, 360, 160, 100}, {1080, 720, 320, 200}, {60, 360, -20, 100}, {1140, 0, 340, 0},
    };
    for (const row& r : rows) {
        float gx = 0, gy = 0;
        sdl3_video_window_to_game(r.wx, r.wy, &gx, &gy);
        EXPECT_NEAR(gx, r.gx, 0.01) << r.wx << "," << r.wy;
        EXPECT_NEAR(gy, r.gy, 0.01) << r.wx << "," << r.wy;
        float wx = 0, wy = 0;
        sdl3_video_game_to_window(r.gx, r.gy, &wx, &wy);
        EXPECT_NEAR(wx, r.wx, 0.01);
        EXPECT_NEAR(wy, r.wy, 0.01);
    }
}

// The picture is copied to the window, not blended over what was there: the
// window shows the palette colours exactly, scaled 3 x 3.6 into the 960 x 720
// window, whatever the previous picture was.
TEST_F(VideoTest, ThePictureIsCopiedIntoTheWindowUnblended)
{
    dos_video_set_mode_13h();
    set_gray_palette();
    uint8_t* vga = video_vga_page();
    // An all-white first picture: if the second picture were blended over it, traces of the white
    // would show.
    for (int i = 0; i < VGA_PIXELS; i++) vga[i] = 63;
    sdl3_video_present();
    for (int i = 0; i < VGA_PIXELS; i++) vga[i] = static_cast<uint8_t>((i % VGA_WIDTH + i / VGA_WIDTH) & 0x3F);
    sdl3_video_present();

    ASSERT_NE(sdl3_video.texture, nullptr);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    ASSERT_TRUE(SDL_GetTextureBlendMode(sdl3_video.texture, &mode));
    // The texture's blend mode is read back and must be none, so the copy replaces rather than
    // mixes.
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);

    SDL_Surface* shown = SDL_RenderReadPixels(sdl3_video.renderer, nullptr);
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    ASSERT_EQ(shown->w, VIDEO_WINDOW_WIDTH);
    ASSERT_EQ(shown->h, VIDEO_WINDOW_HEIGHT);
    int wrong = 0;
    for (int y = 0; y < VGA_HEIGHT; y++) {
        for (int x = 0; x < VGA_WIDTH; x++) {
            // The middle of the game pixel in the window.
            const int wx = x * 3 + 1;
            // 3.6 is 720 / 200, and adding 0.5 picks the middle of the game row. For example, y =
            // 0 gives window row 1.
            const int wy = static_cast<int>((y + 0.5) * 3.6);
            uint8_t r = 0, g = 0, b = 0, a = 0;
            ASSERT_TRUE(SDL_ReadSurfacePixel(shown, wx, wy, &r, &g, &b, &a));
            // With the gray palette all three channels are equal, so the red entry is the expected
            // value for each of them.
            const uint8_t v = sdl3_video.palette_colors[vga[y * VGA_WIDTH + x]][0];
            if (r != v || g != v || b != v) {
                // Only the first five wrong pixels are reported, so a failure does not flood the
                // output; all of them are still counted.
                if (wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << int{r} << " " << int{g} << " " << int{b};
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    SDL_DestroySurface(shown);
}

TEST_F(VideoTest, TheStatusRegisterShowsRetraceTwoMillisecondsInFourteen)
{
    struct row {
        uint64_t ms;
        uint8_t status;
    };
    // The value 8 shows for the first 2 ms of each 14 ms period. 1400 ms is 100 periods exactly,
    // so 1400 and 1401 show 8, 1402 and 1413 show 0, and 1414 starts the next period.
    for (const row& r : std::vector<row>{{1400, 8}, {1401, 8}, {1402, 0}, {1413, 0}, {1414, 8}}) {
        clock_virtual_set_ns(r.ms * 1000000);
        EXPECT_EQ(dos_video_get_status(), r.status) << r.ms;
    }
}

TEST_F(VideoTest, FullscreenTogglesBackAndForth)
{
    dos_video_set_mode_13h();
    sdl3_video_toggle_fullscreen();
    // SDL_SyncWindow waits for the pending state change, so the flags read next reflect the
    // toggle.
    SDL_SyncWindow(sdl3_video_window());
    EXPECT_NE(SDL_GetWindowFlags(sdl3_video_window()) & SDL_WINDOW_FULLSCREEN, 0u);
    sdl3_video_toggle_fullscreen();
    SDL_SyncWindow(sdl3_video_window());
    EXPECT_EQ(SDL_GetWindowFlags(sdl3_video_window()) & SDL_WINDOW_FULLSCREEN, 0u);
}


TEST_F(VideoTest, APlatformFailureWhileSettingTheModeNamesTheStepAndExitsWithOne)
{
    struct row {
        const char* variable;
        const char* step;
    };
    // Each row names an SDL driver variable and the step whose failure it causes, so the test
    // checks which step the message names.
    for (const row& r : std::vector<row>{{"SDL_VIDEO_DRIVER", "Initialize video"}, {"SDL_RENDER_DRIVER", "Create renderer"}}) {
        // The block runs in a child process, so the bad driver name never reaches the tests that
        // follow. The child must exit with 1 and print one line: the step, a colon, a space and
        // some detail.
        EXPECT_EXIT(
            {
                setenv(r.variable, "no-such-driver", 1);
                dos_video_set_mode_13h();
            },
            ::testing::ExitedWithCode(1), std::string("^") + r.step + ": .+\n$")
            << r.variable;
    }
}

} // namespace
