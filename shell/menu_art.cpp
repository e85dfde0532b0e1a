// SPDX-License-Identifier: GPL-2.0-or-later
// The menu backgrounds and opponent portraits: their lookup through the
// asset places and the checked PNG loader, their conversion to ARGB8888 (the
// portraits scaled to 296 x 316), and their sampling into the overlay.
#include "shell/menu_art.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hires/asset_lookup.h"
#include "hires/hires_pixel.h"
#include "hires/hires_surface.h"
#include "hires/png_load.h"
#include "platform/pixel_box.h"
#include "render/raster_2d.h"

// Backgrounds by index: 0 main menu, 1 showroom, 2 opponent screen.
const char* const menu_background_filenames[MENU_BACKGROUNDS] = {"main.png", "showroom.png", "opponent.png"};
// The heights of the 8-bit pictures; a PNG must be 640 wide and twice as high, so the showroom
// background must be 640 x 206.
const int16_t menu_background_heights[MENU_BACKGROUNDS] = {200, 103, 182};
SDL_Surface* menu_background_images[MENU_BACKGROUNDS];
// Set before the lookup, so a missing or refused file is not looked for again until
// menu_background_unload clears it.
uint8_t menu_background_attempted[MENU_BACKGROUNDS];
SDL_Surface* portrait_image;
// Zero means no portrait was attempted; opponents start at 1, so 0 never matches a real one.
uint8_t attempted_opponent;

namespace {

constexpr const char* MENU_FOLDER = "menus/";
constexpr const char* PORTRAIT_FOLDER = "opponents/";
constexpr const char* GAME_PORTRAIT_FOLDER = "opponents/game/";
// The portrait's rows and columns (low resolution) where the frame may
// cover it.
constexpr int32_t COVER_FIRST_ROW = 2, COVER_LAST_ROW = 10;
// Low-resolution portrait rows and columns in which frame pixels of the cover colour are left
// visible instead of being drawn over.
constexpr int32_t COVER_FIRST_COLUMN = 64, COVER_LAST_COLUMN = 69;

// A shape's pixel (x, y) inside its width, read through its page.
uint8_t shape_pixel(page_ref shape, int32_t width, int32_t x, int32_t y)
{
    // The index is kept to 16 bits, so an offset past the page's end wraps to its start.
    const uint32_t at = uint32_t{shape.offset} + SHAPE2D_HEADER_BYTES + static_cast<uint32_t>(y * width + x);
    return shape.page[at & 0xFFFFu];
}

uint32_t surface_pixel(const SDL_Surface* s, int32_t x, int32_t y)
{
    // Reads four bytes at x * 4 in row y * pitch, so it expects a 32-bit format. Callers keep x
    // and y inside the surface. The memcpy reads the value without an aligned load.
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
    uint32_t value = 0;
    std::memcpy(&value, row + static_cast<size_t>(x) * 4, sizeof value);
    return value;
}

// A decoded picture as an RGBA surface of its own pixels (the picture is
// freed in every case), or none.
SDL_Surface* rgba_surface(png_picture& picture)
{
    // The view wraps the decoded pixels without copying them. The duplicate gets its own pixels,
    // which is why the picture can be freed right after. A failed view or duplicate yields null.
    SDL_Surface* view = SDL_CreateSurfaceFrom(picture.width, picture.height, SDL_PIXELFORMAT_RGBA32, picture.rgba,
                                              picture.width * 4);
    SDL_Surface* copy = view != nullptr ? SDL_DuplicateSurface(view) : nullptr;
    if (view != nullptr) SDL_DestroySurface(view);
    png_picture_free(&picture);
    return copy;
}

// The first usable picture of `name` in the folder at the asset places, as
// an RGBA surface; refused files count as missing.
SDL_Surface* find_picture(const char* folder, const char* name, png_size_test accept, const void* context)
{
    // Places are tried in order, and the first that yields a surface wins. A failed path or
    // refused PNG skips silently; a failed surface is logged as out of memory and the next place
    // is tried.
    for (int place = 0; place < ASSET_PLACES; ++place) {
        char path[ASSET_PATH_CHARS];
        if (!asset_lookup_path(place, folder, name, path)) continue;
        png_picture picture{};
        if (png_load_checked(path, accept, context, &picture) != PNG_LOADED) continue;
        SDL_Surface* s = rgba_surface(picture);
        if (s != nullptr) return s;
        asset_log_refused(path, "out of memory");
    }
    return nullptr;
}

bool is_background_size(int32_t width, int32_t height, const void* index)
{
    // The context points at the int16_t background index; for index 2 only 640 x 364 is accepted.
    return width == MENU_BACKGROUND_WIDTH && height == 2 * menu_background_heights[*static_cast<const int16_t*>(index)];
}

bool is_portrait_size(int32_t width, int32_t height, const void* game)
{
    // The context points at an int variant. The menu variant (0) accepts any size; the game
    // variant accepts only 296 x 316 or 160 x 166.
    if (*static_cast<const int*>(game) == 0) return true; // any size the loader takes
    return (width == PORTRAIT_WIDTH && height == PORTRAIT_HEIGHT) ||
           (width == PORTRAIT_SMALL_WIDTH && height == PORTRAIT_SMALL_HEIGHT);
}

// The portrait at 296 x 316 in ARGB8888: unchanged at that size, the inner
// part of a small game portrait with nearest sampling, any other picture
// whole with linear sampling; none on failure.
SDL_Surface* portrait_of(SDL_Surface* found)
{
    if (found->w == PORTRAIT_WIDTH && found->h == PORTRAIT_HEIGHT)
        return SDL_ConvertSurface(found, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* out = SDL_CreateSurface(PORTRAIT_WIDTH, PORTRAIT_HEIGHT, SDL_PIXELFORMAT_ARGB8888);
    if (out == nullptr) return nullptr;
    // With blending off, the scaled blit copies pixels, alpha included, instead of blending them
    // into the new surface.
    bool ok = SDL_SetSurfaceBlendMode(found, SDL_BLENDMODE_NONE);
    if (ok && found->w == PORTRAIT_SMALL_WIDTH && found->h == PORTRAIT_SMALL_HEIGHT) {
        // The 148 x 158 inner picture doubles exactly to 296 x 316, which is why nearest sampling
        // suffices there.
        const SDL_Rect inner = {PORTRAIT_SMALL_BORDER, PORTRAIT_SMALL_BORDER, PORTRAIT_SMALL_INNER_WIDTH,
                                PORTRAIT_SMALL_INNER_HEIGHT};
        ok = SDL_BlitSurfaceScaled(found, &inner, out, nullptr, SDL_SCALEMODE_NEAREST);
    } else if (ok) {
        ok = SDL_BlitSurfaceScaled(found, nullptr, out, nullptr, SDL_SCALEMODE_LINEAR);
    }
    if (!ok) {
        SDL_DestroySurface(out);
        return nullptr;
    }
    return out;
}

SDL_Surface* prepare_portrait(uint8_t opponent)
{
    // One portrait is cached. Asking for the same opponent again returns the cached surface even
    // when it is null, so a failed lookup is not repeated until unload.
    if (opponent == attempted_opponent) return portrait_image;
    opponent_portrait_unload();
    attempted_opponent = opponent;
    // The game variant is tried first and the menu variant second. The found surface is destroyed
    // after conversion, and a failed conversion falls through to the next variant.
    for (int game : {1, 0}) {
        SDL_Surface* found = portrait_find(opponent, game);
        if (found == nullptr) continue;
        portrait_image = portrait_of(found);
        SDL_DestroySurface(found);
        if (portrait_image != nullptr) break;
    }
    return portrait_image;
}

// An area cut to the target's 3D clip columns, its clip rows and the screen.
pixel_box clipped(const sprite& target, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    const pixel_box clip = {target.clip3d_left, target.clip3d_right, target.clip_top, target.clip_bottom};
    // The box is first cut to the target's clip, then to the low-resolution screen.
    return pixel_box_within(pixel_box_within(pixel_box{left, right, top, bottom}, clip),
                            pixel_box{0, HIRES_LOW_WIDTH, 0, HIRES_LOW_HEIGHT});
}

// A background that can be drawn: the mode on, a known index and its picture.
SDL_Surface* usable_background(const sprite* target, int16_t index)
{
    if (!hires_enabled() || target == nullptr || index < 0 || index >= MENU_BACKGROUNDS) return nullptr;
    return menu_background_image(index);
}

} // namespace

SDL_Surface* menu_background_image(int16_t index)
{
    if (index < 0 || index >= MENU_BACKGROUNDS) return nullptr;
    if (menu_background_attempted[index] == 0) {
        menu_background_attempted[index] = 1;
        // The address of the int16_t index is the context that is_background_size reads.
        SDL_Surface* found = find_picture(MENU_FOLDER, menu_background_filenames[index], is_background_size, &index);
        if (found != nullptr) {
            menu_background_images[index] = SDL_ConvertSurface(found, SDL_PIXELFORMAT_ARGB8888);
            SDL_DestroySurface(found);
        }
    }
    return menu_background_images[index];
}

SDL_Surface* portrait_find(uint8_t opponent, int game)
{
    if (opponent < OPPONENT_FIRST || opponent > OPPONENT_LAST) return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "opp%u.png", static_cast<unsigned>(opponent));
    const int variant = game != 0 ? 1 : 0;
    return find_picture(variant != 0 ? GAME_PORTRAIT_FOLDER : PORTRAIT_FOLDER, name, is_portrait_size, &variant);
}

void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index)
{
    if (picture == nullptr || index < 0 || index >= MENU_BACKGROUNDS) return;
    const int32_t height = menu_background_heights[index];
    // Only an 8-bit picture of exactly 320 x the expected height gets the background, so a
    // different picture in that slot is left as it is.
    if (shape2d_get_width(picture) != MENU_PICTURE_WIDTH || shape2d_get_height(picture) != height) return;
    SDL_Surface* image = usable_background(target, index);
    if (image == nullptr) return;
    // Positions are read as signed 16-bit values, so a picture placed left of or above the screen
    // has a negative origin.
    const int32_t px = static_cast<int16_t>(shape2d_get_pos_x(picture));
    const int32_t py = static_cast<int16_t>(shape2d_get_pos_y(picture));
    const pixel_box a = clipped(*target, px, px + MENU_PICTURE_WIDTH, py, py + height);
    if (pixel_box_empty(a) || hires_begin_argb(target) == 0) return;
    const int32_t s = hires_render_scale();
    // Each high-resolution pixel spans 2 / s background pixels. With scale 1, o picks the second
    // pixel of each pair: low column px + 10 samples background column 21. With scale 2 it samples
    // 2 * 21 / 2 = 21; with scale 4, high column 21 samples 42 / 4 = 10.
    const int32_t o = s == 1 ? 1 : 0;
    // The picture's column of each high-resolution column, and a row of
    // values written at once.
    int32_t columns[HIRES_LOW_WIDTH * HIRES_MAX_SCALE];
    uint32_t values[HIRES_LOW_WIDTH * HIRES_MAX_SCALE];
    const int32_t first = a.left * s, count = (a.right - a.left) * s;
    // Column indices are computed once, and each row only looks them up before writing the whole
    // row with one call.
    for (int32_t i = 0; i < count; ++i) columns[i] = o + 2 * (first + i - px * s) / s;
    for (int32_t y = a.top * s; y < a.bottom * s; ++y) {
        const int32_t row = o + 2 * (y - py * s) / s;
        for (int32_t i = 0; i < count; ++i) values[i] = surface_pixel(image, columns[i], row);
        hires_argb_row(first, y, values, count);
    }
    hires_end();
}

void menu_background_draw_overlay(const sprite* target, const uint8_t* shape, int16_t index)
{
    if (shape == nullptr) return;
    SDL_Surface* image = usable_background(target, index);
    if (image == nullptr) return;
    const int32_t width = shape2d_get_width(shape);
    const int32_t sx = static_cast<int16_t>(shape2d_get_pos_x(shape));
    const int32_t sy = static_cast<int16_t>(shape2d_get_pos_y(shape));
    pixel_box a = clipped(*target, sx, sx + width, sy, sy + shape2d_get_height(shape));
    // Rows below the background picture's height are not drawn, since the background has no pixels
    // for them.
    a.bottom = std::min<int32_t>(a.bottom, menu_background_heights[index]);
    if (pixel_box_empty(a) || hires_begin_argb(target) == 0) return;
    const page_ref ref = render_page_ref(shape);
    const int32_t s = hires_render_scale();
    const int32_t o = s == 1 ? 1 : 0;
    for (int32_t y = a.top * s; y < a.bottom * s; ++y) {
        for (int32_t x = a.left * s; x < a.right * s; ++x) {
            const uint8_t colour = shape_pixel(ref, width, x / s - sx, y / s - sy);
            // A shape colour that the palette map sends to 255 is transparent, so the background
            // is only drawn where the shape is opaque.
            if (sprite_palette_map[colour] == 255) continue;
            hires_argb_pixel(x, y, surface_pixel(image, o + 2 * x / s, o + 2 * y / s));
        }
    }
    hires_end();
}

void menu_background_unload()
{
    for (int i = 0; i < MENU_BACKGROUNDS; ++i) {
        if (menu_background_images[i] != nullptr) SDL_DestroySurface(menu_background_images[i]);
        // Clearing the attempted flags makes the next menu_background_image look for the file
        // again.
        menu_background_images[i] = nullptr;
        menu_background_attempted[i] = 0;
    }
}

void opponent_portrait_draw(const sprite* target, const uint8_t* frame, uint8_t opponent)
{
    if (frame == nullptr) return;
    opponent_portrait_draw_at(target, frame, opponent, static_cast<int16_t>(shape2d_get_pos_x(frame)),
                              static_cast<int16_t>(shape2d_get_pos_y(frame)));
}

void opponent_portrait_draw_at(const sprite* target, const uint8_t* frame, uint8_t opponent, int16_t x, int16_t y)
{
    if (!hires_enabled() || target == nullptr || frame == nullptr || opponent < OPPONENT_FIRST ||
        opponent > OPPONENT_LAST)
        return;
    // Only an 80 x 83 frame gets the portrait.
    if (shape2d_get_width(frame) != PORTRAIT_FRAME_WIDTH || shape2d_get_height(frame) != PORTRAIT_FRAME_HEIGHT) return;
    SDL_Surface* image = prepare_portrait(opponent);
    if (image == nullptr || hires_begin_argb(target) == 0) return;
    const page_ref ref = render_page_ref(frame);
    const int32_t s = hires_render_scale();
    // Scale 1 gives step 4, scale 2 gives 2, scale 4 gives 1. Sampling at step / 2 + i * step
    // takes the centre of each block; for scale 1, the first pixel reads portrait column 2.
    const int32_t step = PORTRAIT_WIDTH / PORTRAIT_LOW_WIDTH / s; // 4 / S
    const int32_t x0 = (x + PORTRAIT_INSET) * s, y0 = (y + PORTRAIT_INSET) * s;
    for (int32_t j = 0; j < PORTRAIT_LOW_HEIGHT * s; ++j) {
        const int32_t row = j / s;
        const bool coverable = row >= COVER_FIRST_ROW && row <= COVER_LAST_ROW;
        for (int32_t i = 0; i < PORTRAIT_LOW_WIDTH * s; ++i) {
            const int32_t column = i / s;
            // Inside the cover rows and columns, a frame pixel of the cover colour (read at the
            // portrait pixel plus the inset) keeps the frame's pixel in place of the portrait.
            if (coverable && column >= COVER_FIRST_COLUMN && column <= COVER_LAST_COLUMN &&
                shape_pixel(ref, PORTRAIT_FRAME_WIDTH, column + PORTRAIT_INSET, row + PORTRAIT_INSET) ==
                    PORTRAIT_FRAME_COVER_COLOUR)
                continue;
            hires_argb_pixel(x0 + i, y0 + j, surface_pixel(image, step / 2 + i * step, step / 2 + j * step));
        }
    }
    hires_end();
}

void opponent_portrait_unload()
{
    if (portrait_image != nullptr) SDL_DestroySurface(portrait_image);
    portrait_image = nullptr;
    // Resetting to 0 lets the next prepare_portrait load again, even for the same opponent.
    attempted_opponent = 0;
}

void menu_art_reset()
{
    menu_background_unload();
    opponent_portrait_unload();
}
