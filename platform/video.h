// SPDX-License-Identifier: GPL-2.0-or-later
// Presentation of the emulated VGA mode 13h picture (or the high-resolution
// picture) in a resizable window, letterboxed to 4:3: palette, change-driven
// refresh, frame brackets and their timing, fullscreen, screenshots, and the
// mapping between window and game coordinates.
#pragma once

#include <cstdint>

#include "platform/platform_hooks.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

constexpr int VGA_WIDTH = 320;
constexpr int VGA_HEIGHT = 200;
constexpr int VGA_PIXELS = VGA_WIDTH * VGA_HEIGHT;
constexpr int VGA_PALETTE_COLORS = 256;
constexpr int VIDEO_LOGICAL_WIDTH = 320;
constexpr int VIDEO_LOGICAL_HEIGHT = 240;
constexpr int VIDEO_WINDOW_WIDTH = 960;
constexpr int VIDEO_WINDOW_HEIGHT = 720;
constexpr uint64_t VIDEO_REFRESH_INTERVAL_MS = 10;
constexpr unsigned SCREENSHOT_LAST_NUMBER = 9999;

struct presentation_page {
    uint32_t* pixels; // ARGB8888, rows packed
    int32_t width;
    int32_t height;
    // The part of the 320 x 200 picture that changed since the page was
    // last filled (the whole picture before its first filling).
    pixel_box stale;
};

struct sdl3_video_state {
    uint8_t palette_colors[VGA_PALETTE_COLORS][4]; // red, green, blue, alpha
    uint32_t palette_pixels[VGA_PALETTE_COLORS];   // ARGB8888
    presentation_page presentation_pages[2];
    int front_page;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int32_t texture_width;
    int32_t texture_height;
    uint8_t previous_pixels[VGA_PIXELS];
    int32_t previous_generation;
    bool palette_changed = true; // set at start and after every palette write or mode set
    uint64_t last_present; // milliseconds
    bool drawing_frame;
    bool measured_frame;
    bool adaptive_frame;
    uint64_t render_frame_started; // nanoseconds
};

extern sdl3_video_state sdl3_video;

// The VGA page of the memory image (segment 0xA000).
uint8_t* video_vga_page();

void dos_video_set_mode_13h();
void dos_video_set_mode4();
void dos_video_set_mode7();
// Colours first .. min(first + count, 256) - 1 from 6-bit red, green, blue
// triples (upper two bits ignored).
void dos_video_set_palette(uint16_t first, uint16_t count, const uint8_t* data);
uint8_t dos_video_get_status();
int dos_video_enable_planar_pages();
void dos_video_set_write_planes(uint16_t planes);
void dos_video_set_read_plane(uint16_t plane);
void dos_video_show_page(uint16_t page);

void sdl3_video_present();
void sdl3_video_refresh();
void sdl3_video_redraw();
void sdl3_video_begin_frame();
void sdl3_video_begin_track_frame(int adaptive);
void sdl3_video_add_render_work(uint64_t ns);
void sdl3_video_end_frame();
void sdl3_video_toggle_fullscreen();
// Copies the picture as presented and creates the next free SHOT####.PNG;
// the PNG is encoded and written on a thread of its own, and its message
// comes from there.
void sdl3_video_screenshot();
// Waits until the screenshot being written is done (also part of the
// shut-down).
void sdl3_video_screenshot_wait();
void sdl3_video_window_to_game(float x, float y, float* gx, float* gy);
void sdl3_video_game_to_window(float gx, float gy, float* x, float* y);
SDL_Window* sdl3_video_window();
void sdl3_video_shutdown();
