// SPDX-License-Identifier: GPL-2.0-or-later
// Presentation pictures of a page. Both buffers are allocated once and kept
// until every buffer is released (a scale change, the mode switch, shutdown).
#include "hires/hires_present.h"

#include <cstdlib>
#include <cstring>

#include "hires/hires_surface.h"
#include "platform/platform_hooks.h"

namespace {

uint8_t* framebuffer;
uint32_t* argb_framebuffer;
// The surfaces as changes were last taken: their epoch, and whether it
// holds (not after the buffers were released).
uint32_t taken_epoch;
bool taken;

constexpr uint32_t OVERLAY_WHITE_ENTRY = 15;

// The overlay's channel values scaled by the colour of palette entry 15:
// o * w / 255 for each channel (blue, green, red) and value o.
struct overlay_scale {
    uint8_t channel[3][256];
};

overlay_scale scale_of(uint32_t white)
{
    overlay_scale t;
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t w = (white >> (8 * c)) & 0xFFu;
        for (uint32_t o = 0; o < 256; ++o) t.channel[c][o] = static_cast<uint8_t>(o * w / 255u);
    }
    return t;
}

// Overlay value over palette colour p: per channel, with the overlay's
// alpha a, ((o * w / 255) * a + p * (255 - a)) / 255.
inline uint32_t blend(uint32_t p, uint32_t overlay, const overlay_scale& t)
{
    const uint32_t a = overlay >> 24;
    if (a == 0) return p;
    const uint32_t rest = 255u - a;
    uint32_t out = 0xFF000000u;
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t shift = 8 * c;
        const uint32_t o = t.channel[c][(overlay >> shift) & 0xFFu];
        out |= ((o * a + ((p >> shift) & 0xFFu) * rest) / 255u) << shift;
    }
    return out;
}

// The cells of one low-resolution row, columns left .. right - 1, into the
// picture's rows from line (pitch pixels apart), at render scale S.
template <int32_t S>
void compose_row(const uint8_t* page, const hires_surface* s, const uint32_t* palette, const overlay_scale& t,
                 uint32_t* line, size_t pitch, int32_t row, int32_t left, int32_t right)
{
    for (int32_t column = left; column < right; ++column) {
        const uint32_t k = static_cast<uint32_t>(row * HIRES_LOW_WIDTH + column);
        uint32_t* block = line + static_cast<size_t>(column * S);
        const uint8_t state = s != nullptr ? s->state[k] : HIRES_CELL_STALE;
        if (state == HIRES_CELL_STALE) {
            const uint32_t p = palette[page[k]];
            for (int32_t sy = 0; sy < S; ++sy)
                for (int32_t sx = 0; sx < S; ++sx) block[static_cast<size_t>(sy) * pitch + sx] = p;
            continue;
        }
        const uint8_t* cell = hires_cell(s, k);
        if (state == HIRES_CELL_OVERLAY && s->overlay != nullptr) {
            const uint32_t* overlay = hires_overlay_cell(s, k);
            for (int32_t sy = 0; sy < S; ++sy)
                for (int32_t sx = 0; sx < S; ++sx)
                    block[static_cast<size_t>(sy) * pitch + sx] =
                        blend(palette[cell[sy * S + sx]], overlay[sy * S + sx], t);
        } else {
            for (int32_t sy = 0; sy < S; ++sy)
                for (int32_t sx = 0; sx < S; ++sx) block[static_cast<size_t>(sy) * pitch + sx] = palette[cell[sy * S + sx]];
        }
    }
}

// A part of the page into out (rows pitch pixels apart) at the render scale.
void compose(const uint8_t* page, const hires_surface* s, const uint32_t* palette, uint32_t* out, size_t pitch,
             pixel_box part)
{
    const int32_t scale = hires.render_scale;
    const overlay_scale t = scale_of(palette[OVERLAY_WHITE_ENTRY]);
    const pixel_box in = pixel_box_within(part, PICTURE_WHOLE);
    const int32_t left = in.left, right = in.right;
    for (int32_t row = in.top; row < in.bottom; ++row) {
        uint32_t* line = out + static_cast<size_t>(row * scale) * pitch;
        if (scale == 4) compose_row<4>(page, s, palette, t, line, pitch, row, left, right);
        else if (scale == 2) compose_row<2>(page, s, palette, t, line, pitch, row, left, right);
        else compose_row<1>(page, s, palette, t, line, pitch, row, left, right);
    }
}

} // namespace

uint8_t* hires_framebuffer(uint8_t* page, int32_t* width, int32_t* height)
{
    if (!hires_enabled()) {
        *width = HIRES_LOW_WIDTH;
        *height = HIRES_LOW_HEIGHT;
        return page;
    }
    const int32_t scale = hires.render_scale;
    const size_t w = static_cast<size_t>(hires.render_width);
    if (framebuffer == nullptr) {
        framebuffer = static_cast<uint8_t*>(hires.allocate(w * static_cast<size_t>(hires.render_height), false));
        if (framebuffer == nullptr) hires_out_of_memory();
    }
    const hires_surface* s = hires_surface_find(page);
    for (int32_t row = 0; row < HIRES_LOW_HEIGHT; ++row) {
        uint8_t* line = framebuffer + static_cast<size_t>(row * scale) * w;
        for (int32_t column = 0; column < HIRES_LOW_WIDTH; ++column) {
            const uint32_t k = static_cast<uint32_t>(row * HIRES_LOW_WIDTH + column);
            uint8_t* block = line + static_cast<size_t>(column * scale);
            if (s == nullptr || s->state[k] == HIRES_CELL_STALE) {
                for (int32_t sy = 0; sy < scale; ++sy) std::memset(block + static_cast<size_t>(sy) * w, page[k], scale);
            } else {
                const uint8_t* cell = hires_cell(s, k);
                for (int32_t sy = 0; sy < scale; ++sy)
                    std::memcpy(block + static_cast<size_t>(sy) * w, cell + sy * scale, static_cast<size_t>(scale));
            }
        }
    }
    *width = hires.render_width;
    *height = hires.render_height;
    return framebuffer;
}

uint32_t* hires_framebuffer_argb(const uint8_t* page, const uint32_t* palette)
{
    const hires_surface* s = hires_enabled() ? hires_surface_find(page) : nullptr;
    if (s == nullptr || s->overlay_cells <= 0) {
        std::free(argb_framebuffer);
        argb_framebuffer = nullptr;
        return nullptr;
    }
    if (argb_framebuffer == nullptr) {
        const size_t pixels = static_cast<size_t>(hires.render_width) * static_cast<size_t>(hires.render_height);
        argb_framebuffer = static_cast<uint32_t*>(hires.allocate(pixels * sizeof(uint32_t), false));
        if (argb_framebuffer == nullptr) return nullptr;
    }
    compose(page, s, palette, argb_framebuffer, static_cast<size_t>(hires.render_width), PICTURE_WHOLE);
    return argb_framebuffer;
}

void hires_copy_framebuffer_argb(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch)
{
    hires_copy_framebuffer_argb_part(page, palette, pixels, pitch, PICTURE_WHOLE);
}

void hires_copy_framebuffer_argb_part(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch,
                                      pixel_box part)
{
    if (!hires_enabled()) {
        video_palette_picture_part(page, palette, pixels, pitch, part);
        return;
    }
    // A pitch narrower than a picture row would write past the buffer's end.
    if (pitch < hires.render_width * 4) return;
    compose(page, hires_surface_find(page), palette, pixels, static_cast<size_t>(pitch) / 4, part);
}

pixel_box hires_take_changes(const uint8_t* page)
{
    hires_surface* s = hires_enabled() ? hires_surface_find(page) : nullptr;
    const bool known = taken && taken_epoch == hires_surface_epoch();
    taken = true;
    taken_epoch = hires_surface_epoch();
    pixel_box part = {0, 0, 0, 0};
    if (s != nullptr) {
        part = s->changed;
        s->changed = pixel_box{};
    }
    // A surface made or freed since (of this page or another): anything.
    return known ? part : PICTURE_WHOLE;
}

void hires_present_release()
{
    std::free(framebuffer);
    std::free(argb_framebuffer);
    framebuffer = nullptr;
    argb_framebuffer = nullptr;
    taken = false;
    taken_epoch = 0;
}
