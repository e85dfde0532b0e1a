// SPDX-License-Identifier: GPL-2.0-or-later
// VGA mode 13h presentation on SDL3: palette tables, presentation pages, the
// streaming texture scaled to a 320 x 240 letterboxed area, change-driven
// refresh, frame timing, fullscreen and PNG screenshots (encoded on a thread
// of their own).
#include "platform/video.h"

#include <SDL3/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ampliview_presets.h"
#include "platform/clock.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/error_text.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// The one video state: window, renderer, texture, the two presentation pages, the palette tables,
// the last presented bytes and the frame-timing flags.
sdl3_video_state sdl3_video;

namespace {

constexpr const char* WINDOW_TITLE = "Tarvendal Vrombo";
// A logical row maps to a game row by 200 / 240: logical y 120 is game y 100; the factor below is
// its reciprocal.
constexpr float LOGICAL_TO_GAME_Y = 0.8333333f; // 200 / 240
constexpr float GAME_TO_LOGICAL_Y = 1.2f;
// The status byte reports retrace for 2 ms of every 14 ms of clock time.
constexpr uint8_t VGA_STATUS_RETRACE = 8;
constexpr uint64_t VGA_RETRACE_PERIOD_MS = 14;
constexpr uint64_t VGA_RETRACE_LENGTH_MS = 2;

// Prints the failed step and SDL's error, then ends the process with status 1; callers need no
// error path after it.
[[noreturn]] void video_fail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, sdl3_error_text());
    std::fflush(stderr);
    dos_process_exit(1);
}

// Our warnings go to the video category, which SDL filters below error level
// unless told otherwise; let them through unless the user configured logging.
void video_log_let_warnings_through()
{
    // A logging hint means the user set priorities, which are then left alone; otherwise the
    // priority is only ever lowered to info, never raised.
    if (SDL_GetHint(SDL_HINT_LOGGING)) return;
    if (SDL_GetLogPriority(SDL_LOG_CATEGORY_VIDEO) > SDL_LOG_PRIORITY_INFO)
        SDL_SetLogPriority(SDL_LOG_CATEGORY_VIDEO, SDL_LOG_PRIORITY_INFO);
}

enum class env_choice { unset, off, on, invalid };

// Only exactly "0" or "1" count; unset or empty gives unset, and anything else, such as "yes",
// gives invalid, which the callers warn about and then keep their default.
env_choice read_switch_env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] == '\0') return env_choice::unset;
    if (std::strcmp(value, "0") == 0) return env_choice::off;
    if (std::strcmp(value, "1") == 0) return env_choice::on;
    return env_choice::invalid;
}

// A page without pixels never matches, so the first prepare always allocates.
bool page_matches(const presentation_page& page, int32_t width, int32_t height)
{
    return page.pixels && page.width == width && page.height == height;
}

// Resets every field, so a freed page has zero size and an empty stale part.
void page_free(presentation_page& page)
{
    SDL_free(page.pixels);
    page = presentation_page{};
}

// The size of the next picture: 320 x 200, or the high-resolution render size.
void picture_size(int32_t* width, int32_t* height)
{
    *width = VGA_WIDTH;
    *height = VGA_HEIGHT;
    // With the default hooks this mode is off and the size stays 320 x 200.
    if (platform_hooks.hires_enabled()) {
        *width = platform_hooks.hires_render_width();
        *height = platform_hooks.hires_render_height();
    }
}

void page_prepare(presentation_page& page, int32_t width, int32_t height)
{
    // A page of the same size keeps its pixels and its stale part; only a size change reallocates.
    if (page_matches(page, width, height)) return;
    page_free(page);
    // A non-positive render size is fatal, with the size in the error text.
    if (width <= 0 || height <= 0) {
        SDL_SetError("picture size %d x %d", static_cast<int>(width), static_cast<int>(height));
        video_fail("Allocate presentation page");
    }
    // The product is taken in size_t, so 3840 x 2400 x 4 = 36,864,000 bytes cannot overflow an
    // int.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    page.pixels = static_cast<uint32_t*>(SDL_malloc(bytes));
    if (!page.pixels) video_fail("Allocate presentation page");
    page.width = width;
    page.height = height;
    // A new page's content is unknown, so all of it is stale and the next page_fill composes the
    // whole picture.
    page.stale = PICTURE_WHOLE;
}

// Boxes reaching beyond the picture count as whole too.
bool part_whole(const pixel_box& p)
{
    return p.left <= 0 && p.top <= 0 && p.right >= VGA_WIDTH && p.bottom >= VGA_HEIGHT;
}

// The part of the picture whose bytes differ from the last presented ones.
pixel_box bytes_changed(const uint8_t* now, const uint8_t* before)
{
    pixel_box p = {0, 0, 0, 0};
    for (int y = 0; y < VGA_HEIGHT; y++) {
        const uint8_t* a = now + y * VGA_WIDTH;
        const uint8_t* b = before + y * VGA_WIDTH;
        // Equal rows are skipped. A row that differs has a differing byte, so both scans below
        // stop there and left < right: a row differing only at columns 5 and 9 gives {5, 10, y, y
        // + 1}.
        if (std::memcmp(a, b, VGA_WIDTH) == 0) continue;
        int left = 0, right = VGA_WIDTH;
        while (a[left] == b[left]) left++;
        while (a[right - 1] == b[right - 1]) right--;
        pixel_box_join(&p, pixel_box{left, right, y, y + 1});
    }
    return p;
}

// What changed in the picture since the last presentation.
pixel_box picture_changes()
{
    const uint8_t* vga = video_vga_page();
    // The hook is called before the palette test, so its record of changes is taken, and cleared,
    // on every presentation, even when the palette forces the whole picture.
    pixel_box changed = platform_hooks.hires_take_changes(vga);
    if (sdl3_video.palette_changed) return PICTURE_WHOLE;
    pixel_box_join(&changed, bytes_changed(vga, sdl3_video.previous_pixels));
    return changed;
}

// The page shows the picture again: its stale part composed anew.
void page_fill(presentation_page& page)
{
    const uint8_t* vga = video_vga_page();
    // A whole stale part uses the whole-picture composer, a partial one the part composer, and an
    // empty one composes nothing; then the page is up to date.
    if (part_whole(page.stale)) {
        // The pitch is in bytes: width times 4 for ARGB pixels.
        platform_hooks.hires_copy_framebuffer_argb(vga, sdl3_video.palette_pixels, page.pixels, page.width * 4);
    } else if (!pixel_box_empty(page.stale)) {
        platform_hooks.hires_copy_framebuffer_argb_part(vga, sdl3_video.palette_pixels, page.pixels, page.width * 4,
                                                        page.stale);
    }
    page.stale = pixel_box{0, 0, 0, 0};
}

// The page into the texture, which holds the picture before `changed`
// changed it (all of it when the texture is new).
void texture_upload(const presentation_page& page, pixel_box changed)
{
    // A new texture is made when none exists or the render size changed; its content is undefined,
    // so the whole picture is then uploaded.
    if (!sdl3_video.texture || sdl3_video.texture_width != page.width || sdl3_video.texture_height != page.height) {
        if (sdl3_video.texture) SDL_DestroyTexture(sdl3_video.texture);
        sdl3_video.texture = SDL_CreateTexture(sdl3_video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, page.width, page.height);
        if (!sdl3_video.texture) video_fail("Create presentation texture");
        // The page is opaque and covers the whole logical area: a plain copy,
        // not the renderer's default blending (which its software path does
        // as a much slower blend-and-scale).
        if (!SDL_SetTextureScaleMode(sdl3_video.texture, SDL_SCALEMODE_NEAREST) ||
            !SDL_SetTextureBlendMode(sdl3_video.texture, SDL_BLENDMODE_NONE))
            video_fail("Create presentation texture");
        sdl3_video.texture_width = page.width;
        sdl3_video.texture_height = page.height;
        changed = PICTURE_WHOLE;
    }
    // Changes outside the picture are cut off; nothing left means no upload.
    changed = pixel_box_within(changed, PICTURE_WHOLE);
    if (pixel_box_empty(changed)) return;
    // The changed part in the page's pixels; the whole page when its size is
    // not 320 x 200 times a whole scale.
    SDL_Rect area = {0, 0, page.width, page.height};
    // Integer scale: a 960 x 600 page gives 3 and matches both sides; a 1000 x 600 page also gives
    // 3 but fails the test, so the whole page is uploaded.
    const int32_t scale = page.width / VGA_WIDTH;
    if (!part_whole(changed) && scale * VGA_WIDTH == page.width && scale * VGA_HEIGHT == page.height) {
        // With scale 3, the change {10, 20, 5, 7} becomes the area x 30, y 15, w 30, h 6.
        area = SDL_Rect{changed.left * scale, changed.top * scale, (changed.right - changed.left) * scale,
                        (changed.bottom - changed.top) * scale};
    }
    void* target = nullptr;
    int pitch = 0;
    // The locked area's pitch can differ from the copied row length, so rows are copied one by
    // one.
    if (!SDL_LockTexture(sdl3_video.texture, &area, &target, &pitch)) video_fail("Lock video texture");
    const size_t row_bytes = static_cast<size_t>(area.w) * sizeof(uint32_t);
    for (int32_t y = 0; y < area.h; y++) {
        std::memcpy(static_cast<uint8_t*>(target) + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                    page.pixels + static_cast<size_t>(area.y + y) * static_cast<size_t>(page.width) + area.x,
                    row_bytes);
    }
    SDL_UnlockTexture(sdl3_video.texture);
}

// Clears to black and draws the uploaded texture over the logical area.
void render_texture()
{
    // The black clear fills the letterbox bars around the logical area; with no texture only black
    // is shown.
    if (!SDL_SetRenderDrawColor(sdl3_video.renderer, 0, 0, 0, 255) || !SDL_RenderClear(sdl3_video.renderer))
        video_fail("Render video texture");
    if (sdl3_video.texture && !SDL_RenderTexture(sdl3_video.renderer, sdl3_video.texture, nullptr, nullptr))
        video_fail("Render video texture");
}

void render_present()
{
    if (!SDL_RenderPresent(sdl3_video.renderer)) video_fail("Present video");
}

// Presents a new picture from video memory (or the high-resolution picture).
void present_new_frame()
{
    int32_t width = 0, height = 0;
    picture_size(&width, &height);
    // The page that is not in front is filled and shown; the front one keeps the previous picture.
    const int next = 1 - sdl3_video.front_page;
    presentation_page& page = sdl3_video.presentation_pages[next];
    // A resize here makes the page wholly stale.
    page_prepare(page, width, height);
    const pixel_box changed = picture_changes();
    // Both pages take the changes: the back one is composed now, and the front one, which becomes
    // the back page next time, still lacks them.
    pixel_box_join(&sdl3_video.presentation_pages[0].stale, changed);
    pixel_box_join(&sdl3_video.presentation_pages[1].stale, changed);
    page_fill(page);
    // The flip comes before the upload, so the front page is always the one last shown, which the
    // screenshot reads.
    sdl3_video.front_page = next;
    texture_upload(page, changed);
    render_texture();
    // The measured time runs from the frame's start to after the draw, before the present, so a
    // wait for vertical sync is not counted.
    if (sdl3_video.measured_frame) {
        const uint64_t now = clock_nanoseconds();
        // A clock that is not ahead of the start records 0.
        const uint64_t spent = now > sdl3_video.render_frame_started ? now - sdl3_video.render_frame_started : 0;
        platform_hooks.frame_render_timing_record(spent);
        if (sdl3_video.adaptive_frame) platform_hooks.frame_adaptive_record(spent);
        sdl3_video.measured_frame = false;
        sdl3_video.adaptive_frame = false;
    }
    render_present();
    // The bytes, the generation and the palette flag recorded here are what the next change tests
    // compare against.
    std::memcpy(sdl3_video.previous_pixels, video_vga_page(), VGA_PIXELS);
    sdl3_video.previous_generation = platform_hooks.hires_generation();
    sdl3_video.palette_changed = false;
    sdl3_video.last_present = clock_milliseconds();
}

// Time spent presenting or saving inside a measured frame is not rendering.
void exclude_from_measured_frame(uint64_t started_ns)
{
    // Moves the frame's start forward by the excluded time: started at 1,000,000 ns, a 300,000 ns
    // redraw moves it to 1,300,000, so the recorded time leaves the redraw out.
    if (!sdl3_video.measured_frame) return;
    const uint64_t now = clock_nanoseconds();
    if (now > started_ns) sdl3_video.render_frame_started += now - started_ns;
}

void clear_vga()
{
    // The high-resolution picture of the page is dropped before its bytes are zeroed.
    platform_hooks.hires_forget(video_vga_page());
    std::memset(video_vga_page(), 0, VGA_PIXELS);
}

// The encoder's output target: the file and whether any write to it failed.
struct png_sink {
    std::FILE* file;
    bool failed;
};

void png_sink_write(void* context, void* data, int size)
{
    png_sink* sink = static_cast<png_sink*>(context);
    // After the first failed write the rest are skipped; the flag reports it at the end.
    if (sink->failed || size <= 0) return;
    if (std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size)) sink->failed = true;
}

// Writes the picture to a file that this call creates; false (with errno or
// the reason in *reason) when any write or the close fails.
bool write_png(std::FILE* file, const uint8_t* rgba, int width, int height, const char** reason)
{
    png_sink sink{file, false};
    const int encoded = stbi_write_png_to_func(png_sink_write, &sink, width, height, 4, rgba, width * 4);
    // The file is closed on every path, the failed encoding included.
    const bool closed = std::fclose(file) == 0;
    // A failed encoding has its own reason; failed writes or a failed close report errno.
    if (!encoded) {
        *reason = "cannot encode PNG";
        return false;
    }
    if (sink.failed || !closed) {
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// The segment shifted left by 4 gives its linear address in the memory image, as in real-mode
// addressing.
uint8_t* video_vga_page() { return memory + (static_cast<uint32_t>(DOS_VIDEO_SEGMENT) << 4); }

void dos_video_set_mode_13h()
{
    // In batch mode there is no window: setting the mode only clears video memory.
    if (sdl3_batch_mode) {
        clear_vga();
        return;
    }
    // Any earlier window is torn down first, so a second mode set builds a fresh one.
    sdl3_video_shutdown();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_InitSubSystem(SDL_INIT_VIDEO)) video_fail("Initialize video");
    video_log_let_warnings_through();

    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE;
    // The borderless switch gives a borderless, maximized window; an invalid value only warns.
    switch (read_switch_env("MOLTAVEX_BORDERLESS")) {
    case env_choice::on:
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED;
        break;
    case env_choice::invalid:
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Invalid MOLTAVEX_BORDERLESS: use 0 or 1; using a normal window.");
        break;
    default:
        break;
    }
    sdl3_video.window = SDL_CreateWindow(WINDOW_TITLE, VIDEO_WINDOW_WIDTH, VIDEO_WINDOW_HEIGHT, flags);
    if (!sdl3_video.window) video_fail("Create game window");
    // Error boxes are parented to this window until shutdown clears it.
    dos_error_box_parent = sdl3_video.window;
    clear_vga();
    sdl3_video.renderer = SDL_CreateRenderer(sdl3_video.window, nullptr);
    if (!sdl3_video.renderer) video_fail("Create renderer");

    // VSync is on unless the switch turns it off; failing to set it is only a warning.
    bool vsync = true;
    switch (read_switch_env("MOLTAVEX_VSYNC")) {
    case env_choice::off:
        vsync = false;
        break;
    case env_choice::invalid:
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Invalid MOLTAVEX_VSYNC: use 0 or 1; enabling VSync.");
        break;
    default:
        break;
    }
    if (!SDL_SetRenderVSync(sdl3_video.renderer, vsync ? 1 : 0))
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot %s VSync: %s", vsync ? "enable" : "disable", sdl3_error_text());

    // The picture is drawn into a fixed logical area that SDL scales and letterboxes to the
    // window.
    if (!SDL_SetRenderLogicalPresentation(sdl3_video.renderer, VIDEO_LOGICAL_WIDTH, VIDEO_LOGICAL_HEIGHT,
                                          SDL_LOGICAL_PRESENTATION_LETTERBOX))
        video_fail("Configure framebuffer scaling");
    if (!SDL_SetRenderDrawColor(sdl3_video.renderer, 0, 0, 0, 255)) video_fail("Configure framebuffer scaling");
    SDL_HideCursor();
    // Forces the first presentation to compose and upload the whole picture.
    sdl3_video.palette_changed = true;
    present_new_frame();
}

void dos_video_set_mode4() { dos_video_set_mode_13h(); }

// Mode 7 has no picture here: the window is closed.
void dos_video_set_mode7() { sdl3_video_shutdown(); }

void dos_video_set_palette(uint16_t first, uint16_t count, const uint8_t* data)
{
    // Colours past the palette's end are dropped; data holds 3 bytes per colour, starting at
    // colour first.
    if (first >= VGA_PALETTE_COLORS) return;
    int end = first + count;
    if (end > VGA_PALETTE_COLORS) end = VGA_PALETTE_COLORS;
    for (int color = first; color < end; color++) {
        const uint8_t* dac = data + static_cast<size_t>(color - first) * 3;
        uint8_t rgb[3];
        // 6-bit DAC values scale to 8 bits: 63 gives 255, 32 gives 8160 / 63 = 129.
        for (int c = 0; c < 3; c++) rgb[c] = static_cast<uint8_t>(((dac[c] & 0x3Fu) * 255u) / 63u);
        sdl3_video.palette_colors[color][0] = rgb[0];
        sdl3_video.palette_colors[color][1] = rgb[1];
        sdl3_video.palette_colors[color][2] = rgb[2];
        sdl3_video.palette_colors[color][3] = 255;
        // The ARGB layout matches the texture's pixel format.
        sdl3_video.palette_pixels[color] = 0xFF000000u | (static_cast<uint32_t>(rgb[0]) << 16) |
                                           (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
    }
    sdl3_video.palette_changed = true;
}

uint8_t dos_video_get_status()
{
    sdl3_platform_pump();
    // At clock 29 ms, 29 % 14 = 1 < 2, so retrace is reported.
    return clock_milliseconds() % VGA_RETRACE_PERIOD_MS < VGA_RETRACE_LENGTH_MS ? VGA_STATUS_RETRACE : 0;
}

// Planar pages are refused and plane selection is ignored; showing a page presents the picture.
int dos_video_enable_planar_pages() { return 0; }
void dos_video_set_write_planes(uint16_t) {}
void dos_video_set_read_plane(uint16_t) {}
void dos_video_show_page(uint16_t) { sdl3_video_present(); }

void sdl3_video_present()
{
    // Inside a begin/end frame pair nothing is presented; the end of the frame presents.
    if (!sdl3_video.window || sdl3_video.drawing_frame) return;
    present_new_frame();
}

void sdl3_video_refresh()
{
    if (!sdl3_video.window || sdl3_video.drawing_frame) return;
    const uint64_t now = clock_milliseconds();
    // Refreshes at most once per interval; a clock that went back lets the refresh through.
    if (now >= sdl3_video.last_present && now - sdl3_video.last_present < VIDEO_REFRESH_INTERVAL_MS) return;
    // The cheap tests come first; the full page comparison runs only when both find nothing.
    const bool changed = sdl3_video.palette_changed ||
                         platform_hooks.hires_generation() != sdl3_video.previous_generation ||
                         std::memcmp(video_vga_page(), sdl3_video.previous_pixels, VGA_PIXELS) != 0;
    if (changed) present_new_frame();
    // The time is recorded even with nothing changed, so the next comparison waits a whole
    // interval.
    sdl3_video.last_present = now;
}

// Shows the uploaded texture again without composing anything; its time is excluded from a
// measured frame.
void sdl3_video_redraw()
{
    if (!sdl3_video.window) return;
    const uint64_t started = clock_nanoseconds();
    render_texture();
    render_present();
    exclude_from_measured_frame(started);
    sdl3_video.last_present = clock_milliseconds();
}

void sdl3_video_begin_frame()
{
    // The render scale comes from the controller's preset before drawing starts; such a frame is
    // measured but not fed to the controller.
    const int preset = platform_hooks.frame_adaptive_preset();
    platform_hooks.hires_set_render_scale(ampliview_preset_render_scale(static_cast<uint16_t>(preset)));
    sdl3_video.drawing_frame = true;
    sdl3_video.measured_frame = true;
    sdl3_video.adaptive_frame = false;
    sdl3_video.render_frame_started = clock_nanoseconds();
}

void sdl3_video_begin_track_frame(int adaptive)
{
    sdl3_video.drawing_frame = true;
    sdl3_video.measured_frame = true;
    // The frame feeds the controller only when asked and the controller's preset is 0.
    sdl3_video.adaptive_frame = adaptive != 0 && platform_hooks.frame_adaptive_preset() == 0;
    sdl3_video.render_frame_started = clock_nanoseconds();
}

void sdl3_video_add_render_work(uint64_t ns)
{
    if (!sdl3_video.measured_frame) return;
    // Moving the start back by ns adds that work to the measured time; the start is clamped at 0.
    sdl3_video.render_frame_started = ns < sdl3_video.render_frame_started ? sdl3_video.render_frame_started - ns : 0;
}

void sdl3_video_end_frame()
{
    // Cleared first, since presenting is skipped while it is set; the timing flags stay set
    // through present_new_frame so it records the frame.
    sdl3_video.drawing_frame = false;
    if (sdl3_video.window) present_new_frame();
    sdl3_video.measured_frame = false;
    sdl3_video.adaptive_frame = false;
}

void sdl3_video_toggle_fullscreen()
{
    if (!sdl3_video.window) return;
    // Switches between fullscreen and a window; a failure is only a warning.
    const bool fullscreen = (SDL_GetWindowFlags(sdl3_video.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!SDL_SetWindowFullscreen(sdl3_video.window, !fullscreen))
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot change fullscreen mode: %s", sdl3_error_text());
}

namespace {

// A screenshot being encoded: the copy of the picture and the file created
// for it, handed to the saving thread.
struct screenshot_job {
    // RGBA copy of the picture, owned by the job and freed with it.
    uint8_t* rgba;
    int width;
    int height;
    std::FILE* file;
    // Room for names such as SHOT0001.PNG and their terminator.
    char name[16];
};

// The one running save, if any; sdl3_video_screenshot_wait joins it and clears it.
SDL_Thread* screenshot_thread;

// Owns the job: writes it, removes a partly written file on failure, and frees the copy and the
// job.
void save_screenshot(screenshot_job* job)
{
    const char* reason = "";
    if (write_png(job->file, job->rgba, job->width, job->height, &reason)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_VIDEO, "Screenshot saved to %s", job->name);
    } else {
        std::remove(job->name);
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot save screenshot %s: %s", job->name, reason);
    }
    SDL_free(job->rgba);
    SDL_free(job);
}

int SDLCALL screenshot_thread_main(void* job)
{
    save_screenshot(static_cast<screenshot_job*>(job));
    return 0;
}

} // namespace

void sdl3_video_screenshot()
{
    if (!sdl3_video.window) return;
    // The front page holds the picture last presented.
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    if (!page.pixels) return;
    const uint64_t started = clock_nanoseconds();
    // A previous save is joined first, so at most one save thread runs and its handle is never
    // overwritten.
    sdl3_video_screenshot_wait();

    const size_t count = static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
    screenshot_job* job = static_cast<screenshot_job*>(SDL_malloc(sizeof(screenshot_job)));
    uint8_t* rgba = static_cast<uint8_t*>(SDL_malloc(count * 4));
    if (!job || !rgba) {
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot capture screenshot: %s", sdl3_error_text());
        SDL_free(job);
        SDL_free(rgba);
        exclude_from_measured_frame(started);
        return;
    }
    // The pages hold ARGB words; the encoder wants R, G, B, A bytes.
    for (size_t i = 0; i < count; i++) {
        const uint32_t argb = page.pixels[i];
        rgba[i * 4 + 0] = static_cast<uint8_t>(argb >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(argb >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(argb);
        rgba[i * 4 + 3] = static_cast<uint8_t>(argb >> 24);
    }
    *job = screenshot_job{rgba, page.width, page.height, nullptr, {}};

    bool done = false;
    // The first free number from 1 up is taken.
    for (unsigned n = 1; n <= SCREENSHOT_LAST_NUMBER && !done; n++) {
        SDL_snprintf(job->name, sizeof job->name, "SHOT%04u.PNG", n);
        // Created exclusively: an existing file, even one made a moment ago by
        // someone else, is never overwritten; its number is skipped.
        errno = 0;
        // The "x" mode fails with EEXIST when the name is taken.
        job->file = std::fopen(job->name, "wbx");
        if (!job->file) {
            // A taken name moves on to the next number; any other error ends the attempt.
            if (errno == EEXIST) continue;
            SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot save screenshot %s: %s", job->name, std::strerror(errno));
            done = true;
            break;
        }
        // Encoding a high-resolution picture as PNG takes a tenth of a
        // second and more: a thread of its own does it from the copy, so the
        // game goes on meanwhile (the file is named and created here, so the
        // next screenshot takes the next number). Without that thread it is
        // done here.
        screenshot_thread = SDL_CreateThread(screenshot_thread_main, "screenshot", job);
        // Without a thread the save runs here; either way the job now belongs to save_screenshot.
        if (!screenshot_thread) save_screenshot(job);
        job = nullptr;
        done = true;
    }
    // Still not done means every number from 1 to the last was taken.
    if (!done) SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "Cannot save screenshot: all SHOTxxxx.PNG names are in use");
    // A job left here has no file: only its copy and itself are freed.
    if (job) {
        SDL_free(job->rgba);
        SDL_free(job);
    }
    // The capture and copy are not counted as rendering time.
    exclude_from_measured_frame(started);
}

void sdl3_video_screenshot_wait()
{
    if (!screenshot_thread) return;
    SDL_WaitThread(screenshot_thread, nullptr);
    screenshot_thread = nullptr;
}

void sdl3_video_window_to_game(float x, float y, float* gx, float* gy)
{
    // Without a window or renderer, coordinates pass through unchanged.
    if (!sdl3_video.window || !sdl3_video.renderer) {
        *gx = x;
        *gy = y;
        return;
    }
    float lx = 0, ly = 0;
    // Window coordinates become logical ones first; then y is scaled from 240 rows to 200.
    SDL_RenderCoordinatesFromWindow(sdl3_video.renderer, x, y, &lx, &ly);
    *gx = lx;
    *gy = ly * LOGICAL_TO_GAME_Y;
}

void sdl3_video_game_to_window(float gx, float gy, float* x, float* y)
{
    if (!sdl3_video.window || !sdl3_video.renderer) {
        *x = gx;
        *y = gy;
        return;
    }
    SDL_RenderCoordinatesToWindow(sdl3_video.renderer, gx, gy * GAME_TO_LOGICAL_Y, x, y);
}

SDL_Window* sdl3_video_window() { return sdl3_video.window; }

void sdl3_video_shutdown()
{
    // A save still running is joined first, so no screenshot thread outlives the window.
    sdl3_video_screenshot_wait();
    if (sdl3_video.texture) SDL_DestroyTexture(sdl3_video.texture);
    sdl3_video.texture = nullptr;
    sdl3_video.texture_width = 0;
    sdl3_video.texture_height = 0;
    page_free(sdl3_video.presentation_pages[0]);
    page_free(sdl3_video.presentation_pages[1]);
    sdl3_video.front_page = 0;
    if (sdl3_video.renderer) SDL_DestroyRenderer(sdl3_video.renderer);
    sdl3_video.renderer = nullptr;
    // Error boxes stop using the window before it is destroyed.
    dos_error_box_parent = nullptr;
    if (sdl3_video.window) SDL_DestroyWindow(sdl3_video.window);
    sdl3_video.window = nullptr;
    sdl3_video.drawing_frame = false;
    sdl3_video.measured_frame = false;
    sdl3_video.adaptive_frame = false;
    sdl3_video.render_frame_started = 0;
    // The render-time statistics start again with the next window.
    platform_hooks.frame_render_timing_reset();
}
