// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution sky: its pictures (looked for once per scenery,
// converted to the palette with the timer pumped), the panorama of a banked
// horizon, the per-frame horizon terms and tables, the band jobs, and the
// mirror of the classic picture blits.
#include "hires/skybox_hires.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hires/asset_lookup.h"
#include "hires/hires_band.h"
#include "hires/hires_pixel.h"
#include "hires/hires_surface.h"
#include "hires/png_load.h"
#include "hires/render_workers.h"
#include "platform/timer_interrupt.h"
#include "render/raster_2d.h"
#include "render/race_assets.h"
#include "runtime/fixed_math.h"
#include "runtime/projection_state.h"

// Constant-initialised, so it is usable before any dynamic initialiser runs; loaded_theme starts
// at -1 through its member initialiser, meaning no scenery yet.
constinit skybox_hires_state skybox_hires{};

namespace {

// Indexed by theme and by picture to form the first file name tried, e.g. theme 2 picture 1 gives
// "alpine-sce2.png".
const char* const theme_names[SKYBOX_HIRES_THEMES] = {"desert", "tropical", "alpine", "city", "country"};
const char* const image_names[SKYBOX_HIRES_PICTURES] = {"scen", "sce2", "sce3", "sce4"};
// What the panorama was built from.
uint8_t panorama_sky_color;
// The strips the current panorama was built from; prepare_panorama compares them with strips_equal
// to decide between reuse and rebuild.
skybox_strip panorama_strips[SKYBOX_HIRES_PICTURES];

constexpr const char* SKYBOX_FOLDER = "skyboxes/";
// Equal to the picture count, so it never collides with a real strip index 0..3 and still fits in
// a uint8_t.
constexpr int32_t NO_STRIP = SKYBOX_HIRES_PICTURES;
// Scratch of the panorama's build: per panorama column its strip (NO_STRIP:
// none) and the strip's pixel column.
uint8_t panorama_column_strip[SKYBOX_PANORAMA_COLUMNS];
// Already divided by the strip's step, so the row loop only adds it to that strip's row start.
uint32_t panorama_column_offset[SKYBOX_PANORAMA_COLUMNS];
// 4095; with two's complement the & wraps negatives as well, e.g. -1 & 4095 = 4095.
constexpr int32_t PANORAMA_MASK = SKYBOX_PANORAMA_COLUMNS - 1;
// High-resolution columns of the widest view at the largest scale; sizes the per-column tables of
// sky_context.
constexpr int32_t MAX_COLUMNS = HIRES_LOW_WIDTH * HIRES_MAX_SCALE;
// One low-resolution row of cells at the largest cell size; sizes the row buffers of draw_band and
// draw_cells.
constexpr int32_t ROW_BYTES = HIRES_LOW_WIDTH * HIRES_MAX_CELL_PIXELS;
// Beyond this a panorama column is not taken from a double.
constexpr double COLUMN_LIMIT = 1099511627776.0; // 2^40

// What the band jobs share, read-only while they run.
struct sky_context {
    // right and bottom are exclusive: the loops stop before them.
    int32_t left, right, top, bottom; // the view, low-resolution
    uint8_t sky, ground;
    skybox_strip strips[SKYBOX_HIRES_PICTURES];
    // Set only for a banked horizon; level and flat skies read the strips or nothing.
    const uint8_t* panorama; // none: the strips are sampled directly
    // scale is S high-resolution pixels per low-resolution side; the code indexes with x >> shift
    // and x & (S - 1), so shift is log2 S and a cell holds 1 << cell_shift bytes. n is the tallest
    // strip in 4x units.
    int32_t scale, shift, cell_shift, n;
    bool level; // a level horizon: one strip row per sub-row
    bool flat;  // no horizon direction: all sky or all ground
    // Horizon height is h0 + j x - d y, with x and y in 4x units from the projection centre; kx is
    // 4x units per high-resolution pixel (4 / S); margin bounds how far a cell's sub-pixels lie
    // from its centre in height.
    double h0, j, d, column_per_row, f4, kx, cx4, cy4, margin;
    // Per high-resolution column of the view: level, the strip (NO_STRIP:
    // none) and its column; banked, J x X and X x D.
    uint8_t column_strip[MAX_COLUMNS];
    int32_t column_source[MAX_COLUMNS];
    // j times the column's centre position; added to the per-row term h0 - d y.
    double column_h[MAX_COLUMNS];
    // The column's position times d; added to f4 + y * column_per_row to give the panorama column.
    double column_u[MAX_COLUMNS];
};

// One band's work; its band.reverted count is summed by draw_sky after all jobs run.
struct sky_band_job {
    const sky_context* context;
    hires_band band;
};

// A single file-scope context reused every frame, which keeps its large per-column tables off the
// stack; the band jobs point at it.
sky_context context;
sky_band_job band_jobs[SKYBOX_MAX_BANDS];

// Compares where and how pixels are read (pointer, base, mask, sizes, pitch, step), not the pixel
// bytes themselves.
bool strips_equal(const skybox_strip& a, const skybox_strip& b)
{
    return a.pixels == b.pixels && a.base == b.base && a.mask == b.mask && a.width == b.width &&
           a.height == b.height && a.pitch == b.pitch && a.step == b.step;
}

// Resetting the slot also clears tried, so the next skybox_hires_image call searches for the
// picture again.
void drop_pictures()
{
    for (skybox_image& slot : skybox_hires.images) {
        if (slot.surface != nullptr) SDL_DestroySurface(slot.surface);
        slot = skybox_image{};
    }
}

// Clearing the height, colour and recorded strips ensures the next prepare_panorama call builds
// anew.
void drop_panorama()
{
    std::free(skybox_hires.panorama_pixels);
    skybox_hires.panorama_pixels = nullptr;
    skybox_hires.panorama_height = 0;
    panorama_sky_color = 0;
    for (skybox_strip& s : panorama_strips) s = skybox_strip{};
}

// Passed through a void pointer to png_load_checked, which hands it back to is_exact_size.
struct exact_size {
    int32_t width, height;
};

// Accepts only the exact size; anything else makes png_load_checked report PNG_WRONG_SIZE.
bool is_exact_size(int32_t width, int32_t height, const void* wanted)
{
    const exact_size* size = static_cast<const exact_size*>(wanted);
    return width == size->width && height == size->height;
}

// The decoded picture as an 8-bit picture of the game palette, converted in
// pieces with the timer pumped after each; none on any failure.
SDL_Surface* convert_to_palette(const png_picture& picture)
{
    // Wraps the decoded RGBA bytes with a pitch of 4 bytes per pixel; it is destroyed before the
    // caller frees the decoded picture.
    SDL_Surface* source = SDL_CreateSurfaceFrom(picture.width, picture.height, SDL_PIXELFORMAT_RGBA32, picture.rgba,
                                                picture.width * 4);
    SDL_Surface* indexed = SDL_CreateSurface(picture.width, picture.height, SDL_PIXELFORMAT_INDEX8);
    // With blending off, the blit maps each RGBA pixel to a palette index instead of mixing it
    // with the target's contents.
    bool ok = source != nullptr && indexed != nullptr && SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE) &&
              SDL_SetSurfaceColorspace(indexed, SDL_COLORSPACE_SRGB);
    if (ok) {
        // The target's palette is filled from original_palette, the game palette at 8 bits with
        // alpha 255.
        SDL_Palette* palette = SDL_CreateSurfacePalette(indexed);
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {skybox_hires.original_palette[i][0], skybox_hires.original_palette[i][1],
                          skybox_hires.original_palette[i][2], skybox_hires.original_palette[i][3]};
        ok = palette != nullptr && SDL_SetPaletteColors(palette, colours, 0, 256);
    }
    // The ok in each loop condition stops the conversion at the first failed piece.
    for (int32_t y = 0; ok && y < picture.height; ++y) {
        for (int32_t x = 0; ok && x < picture.width; x += SKYBOX_CONVERT_PIECE) {
            // The last piece of a row is narrower, e.g. a 1000-pixel row gives pieces of 256, 256,
            // 256 and 232, each followed by a timer pump.
            const SDL_Rect piece = {x, y, std::min(SKYBOX_CONVERT_PIECE, picture.width - x), 1};
            ok = SDL_BlitSurface(source, &piece, indexed, &piece);
            sdl3_timer_pump();
        }
    }
    if (source != nullptr) SDL_DestroySurface(source);
    // On failure the half-converted picture is destroyed, so the caller gets either a full picture
    // or none.
    if (!ok && indexed != nullptr) {
        SDL_DestroySurface(indexed);
        indexed = nullptr;
    }
    return indexed;
}

// The first picture of the places and names that loads, converted; none
// when it is not 4 times the strip's size (the later names are not looked
// at then) or cannot be converted.
SDL_Surface* load_picture(int32_t theme, int32_t picture, int32_t width, int32_t height)
{
    // Two names per place, tried in order: the named form and then a numeric one such as
    // "sky2-1.png" for theme 2 picture 1.
    char names[2][64];
    std::snprintf(names[0], sizeof names[0], "%s-%s.png", theme_names[theme], image_names[picture]);
    std::snprintf(names[1], sizeof names[1], "sky%d-%d.png", static_cast<int>(theme), static_cast<int>(picture));
    // Four times the low-resolution strip, e.g. an 80 x 25 strip wants a 320 x 100 picture.
    const exact_size wanted = {SKYBOX_HIRES_FACTOR * width, SKYBOX_HIRES_FACTOR * height};
    // Places form the outer loop, so a file at an earlier place wins over either name at a later
    // place.
    for (int place = 0; place < ASSET_PLACES; ++place) {
        for (const char* name : names) {
            char path[ASSET_PATH_CHARS];
            if (!asset_lookup_path(place, SKYBOX_FOLDER, name, path)) continue;
            sdl3_timer_pump();
            png_picture loaded{};
            const png_result result = png_load_checked(path, is_exact_size, &wanted, &loaded);
            sdl3_timer_pump();
            // A file of the wrong size ends the whole search; later names and places are not
            // tried.
            if (result == PNG_WRONG_SIZE) return nullptr;
            // Any other failure moves on to the next candidate.
            if (result != PNG_LOADED) continue;
            SDL_Surface* converted = convert_to_palette(loaded);
            png_picture_free(&loaded);
            if (converted == nullptr) asset_log_refused(path, "cannot convert the picture to the palette");
            // A failed conversion also ends the search, returning none.
            return converted;
        }
    }
    return nullptr;
}

// --- sampling ------------------------------------------------------------

uint8_t strip_pixel(const skybox_strip& s, int32_t row, int32_t column)
{
    // Row and column are in 4x units; step turns them into source pixels. E.g. a shape strip (step
    // 4, pitch 80) at row 9, column 13 reads base + 2 * 80 + 3, masked into its page.
    const uint32_t at = s.base + static_cast<uint32_t>(row / s.step) * static_cast<uint32_t>(s.pitch) +
                        static_cast<uint32_t>(column / s.step);
    return s.pixels[at & s.mask];
}

// The strip and its column of panorama column u (0..4095): false where the
// panorama has no strip pixels.
bool strip_at(const sky_context& c, int32_t u, int32_t* strip, int32_t* column)
{
    // Finds the last slot whose 4x start is at or below u: the starts are 0, 1280, 2048 and 3328,
    // so u = 1500 gives k = 1 and inside = 220.
    int32_t k = 0;
    while (k + 1 < SKYBOX_HIRES_PICTURES && u >= SKYBOX_HIRES_FACTOR * SKYBOX_STRIP_OFFSETS[k + 1]) ++k;
    const int32_t inside = u - SKYBOX_HIRES_FACTOR * SKYBOX_STRIP_OFFSETS[k];
    // A missing strip, or a strip narrower than its slot, leaves sky in the gap.
    if (c.strips[k].pixels == nullptr || inside >= c.strips[k].width) return false;
    *strip = k;
    *column = inside;
    return true;
}

// Panorama pixel (row 0..n-1, column 0..4095): the strips bottom-aligned
// on row n, sky elsewhere.
uint8_t panorama_sample(const sky_context& c, int32_t row, int32_t u)
{
    int32_t k = 0, column = 0;
    if (!strip_at(c, u, &k, &column)) return c.sky;
    // Bottom-aligned: with n = 800 and a strip 400 high, rows 0..399 are sky and row 400 is the
    // strip's row 0.
    const int32_t strip_row = row - (c.n - c.strips[k].height);
    return strip_row < 0 ? c.sky : strip_pixel(c.strips[k], strip_row, column);
}

// floor(u) modulo 4096; 0 for a value no horizon produces.
int32_t panorama_column(double u)
{
    // NaN fails both comparisons and yields 0; the 2^40 bound keeps floor within int64 before the
    // cast.
    if (!(u > -COLUMN_LIMIT && u < COLUMN_LIMIT)) return 0;
    // E.g. u = -0.5 floors to -1 and wraps to 4095.
    return static_cast<int32_t>(static_cast<int64_t>(std::floor(u)) & PANORAMA_MASK);
}

// A sub-pixel of a banked horizon at height h and panorama position u.
uint8_t banked_pixel(const sky_context& c, double h, double u)
{
    // Also catches NaN: any height that is not above the horizon is ground.
    if (!(h > 0.0)) return c.ground;
    if (h > c.n) return c.sky;
    // Truncation maps h = n to row 0 and h = 0.3 with n = 800 to row 799.
    const int32_t row = static_cast<int32_t>(c.n - h); // in [0, n)
    const int32_t column = panorama_column(u);
    if (c.panorama != nullptr)
        return c.panorama[static_cast<size_t>(row) * SKYBOX_PANORAMA_COLUMNS + static_cast<size_t>(column)];
    // Without a panorama (none allocated, or n <= 0) the strips are sampled directly, giving the
    // same pixels more slowly.
    return panorama_sample(c, row, column);
}

// The panorama for the context's strips, built when they changed; none when
// it cannot be had.
const uint8_t* prepare_panorama(const sky_context& c)
{
    // Ground does not enter the key: the panorama holds only strip pixels and sky.
    bool same = skybox_hires.panorama_pixels != nullptr && skybox_hires.panorama_height == c.n &&
                panorama_sky_color == c.sky;
    for (int k = 0; same && k < SKYBOX_HIRES_PICTURES; ++k) same = strips_equal(panorama_strips[k], c.strips[k]);
    if (same) return skybox_hires.panorama_pixels;
    drop_panorama();
    // With no strips there is nothing to build; banked_pixel then gives sky above the horizon and
    // ground below.
    if (c.n <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(SKYBOX_PANORAMA_COLUMNS) * static_cast<size_t>(c.n);
    skybox_hires.panorama_pixels = static_cast<uint8_t*>(hires.allocate(bytes, false));
    // A failed allocation leaves panorama_pixels null, so the next frame tries again.
    if (skybox_hires.panorama_pixels == nullptr) return nullptr;
    // The pixels of panorama_sample, row by row: each column's strip and
    // strip column are found once, each strip's row once per row.
    for (int32_t u = 0; u < SKYBOX_PANORAMA_COLUMNS; ++u) {
        // First pass, once per column: the strip and its source column, or NO_STRIP where strip_at
        // finds none.
        int32_t k = 0, column = 0;
        if (strip_at(c, u, &k, &column)) {
            panorama_column_strip[u] = static_cast<uint8_t>(k);
            panorama_column_offset[u] = static_cast<uint32_t>(column / c.strips[k].step);
        } else {
            panorama_column_strip[u] = NO_STRIP;
        }
    }
    for (int32_t row = 0; row < c.n; ++row) {
        uint8_t* line = skybox_hires.panorama_pixels + static_cast<size_t>(row) * SKYBOX_PANORAMA_COLUMNS;
        // Strips that are missing or not yet reached at this row stay unshown and give sky.
        bool shown[SKYBOX_HIRES_PICTURES] = {};
        uint32_t row_start[SKYBOX_HIRES_PICTURES] = {};
        for (int k = 0; k < SKYBOX_HIRES_PICTURES; ++k) {
            const skybox_strip& s = c.strips[k];
            if (s.pixels == nullptr) continue;
            // The same bottom alignment as panorama_sample, e.g. n = 800 with a 400-high strip
            // starts showing it at row 400.
            const int32_t strip_row = row - (c.n - s.height);
            shown[k] = strip_row >= 0;
            if (shown[k])
                row_start[k] = s.base + static_cast<uint32_t>(strip_row / s.step) * static_cast<uint32_t>(s.pitch);
        }
        for (int32_t u = 0; u < SKYBOX_PANORAMA_COLUMNS; ++u) {
            const uint8_t k = panorama_column_strip[u];
            // The same address strip_pixel computes, split into a per-row start and a per-column
            // offset.
            line[u] = k == NO_STRIP || !shown[k]
                          ? c.sky
                          : c.strips[k].pixels[(row_start[k] + panorama_column_offset[u]) & c.strips[k].mask];
        }
    }
    // The inputs are recorded only after a complete build, so an equal frame afterwards reuses the
    // pixels.
    skybox_hires.panorama_height = c.n;
    panorama_sky_color = c.sky;
    for (int k = 0; k < SKYBOX_HIRES_PICTURES; ++k) panorama_strips[k] = c.strips[k];
    ++skybox_hires.panorama_builds;
    return skybox_hires.panorama_pixels;
}

// --- rows ----------------------------------------------------------------

// Cell centre and sub-pixel positions, in 4x units from the view's centre.
double cell_x(const sky_context& c, int32_t column) { return (column + 0.5) * SKYBOX_HIRES_FACTOR - c.cx4; }
// Centre of low-resolution row r in 4x units, relative to the projection centre.
double cell_y(const sky_context& c, int32_t row) { return (row + 0.5) * SKYBOX_HIRES_FACTOR - c.cy4; }
// Centre of high-resolution sub-row y, e.g. S = 2 (kx = 2) gives sub-row 5 at 11 - cy4.
double sub_y(const sky_context& c, int32_t y) { return (y + 0.5) * c.kx - c.cy4; }

// The uniform colour of a height outside [-margin, n + margin], or -1.
int32_t clear_colour(const sky_context& c, double h)
{
    // The margin is half the spread of sub-pixel centres times |j| + |d|, plus 1, so a cell centre
    // beyond it means every sub-pixel of the cell is on the same side.
    if (h > c.n + c.margin) return c.sky;
    if (h < -c.margin) return c.ground;
    return -1;
}

// Low-resolution row r of the view: its uniform colour, or -1 with its cells
// (S x S bytes each, from the view's left column) in bytes.
int32_t sky_row(const sky_context& c, int32_t r, uint8_t* bytes)
{
    const int32_t s = c.scale;
    const int32_t cells = c.right - c.left;
    const int32_t cell_bytes = 1 << c.cell_shift;
    // With no horizon direction the sign of h0 alone decides the whole view.
    if (c.flat) return c.h0 > 0.0 ? c.sky : c.ground;
    const double yc = cell_y(c, r);
    if (c.level) {
        // Level means j = 0, so h depends only on y and the row's centre decides the whole row.
        const int32_t colour = clear_colour(c, c.h0 - c.d * yc);
        if (colour >= 0) return colour;
        for (int32_t i = 0; i < s; ++i) {
            // Within a sub-row h is fixed; each column only looks up its precomputed strip and
            // source column.
            const double h = c.h0 - c.d * sub_y(c, r * s + i);
            for (int32_t x = 0; x < cells * s; ++x) {
                uint8_t v = c.ground;
                if (h > 0.0) {
                    v = c.sky;
                    const int32_t k = c.column_strip[x];
                    // The strip stands on the horizon (h = 0 at its bottom); above its top the
                    // pixel is sky.
                    if (k != NO_STRIP && h <= c.strips[k].height) {
                        // E.g. a strip 400 high at h = 100.5 reads strip row 299.
                        const int32_t row = static_cast<int32_t>(c.strips[k].height - h);
                        v = strip_pixel(c.strips[k], row, c.column_source[x]);
                    }
                }
                // Cells are S x S row-major blocks side by side: with S = 2, column x = 5 is byte
                // 8 + 2i + 1.
                bytes[((x >> c.shift) << c.cell_shift) + (i << c.shift) + (x & (s - 1))] = v;
            }
        }
        return -1;
    }
    // Banked: the row is clear when both ends are (h is linear along it).
    const double h_first = c.h0 + c.j * cell_x(c, c.left) - c.d * yc;
    const double h_last = c.h0 + c.j * cell_x(c, c.right - 1) - c.d * yc;
    const int32_t first = clear_colour(c, h_first);
    if (first >= 0 && first == clear_colour(c, h_last)) return first;
    for (int32_t cell = 0; cell < cells; ++cell) {
        uint8_t* out = bytes + (static_cast<size_t>(cell) << c.cell_shift);
        // Each cell is first tested at its centre; a clear cell is filled whole.
        const int32_t colour = clear_colour(c, c.h0 + c.j * cell_x(c, c.left + cell) - c.d * yc);
        if (colour >= 0) {
            std::memset(out, colour, static_cast<size_t>(cell_bytes));
            continue;
        }
        for (int32_t i = 0; i < s; ++i) {
            const double y = sub_y(c, r * s + i);
            const double hy = c.h0 - c.d * y;
            // The row's share of the panorama column; the column's share comes from column_u.
            const double uy = c.f4 + y * c.column_per_row;
            for (int32_t k = 0; k < s; ++k) {
                const int32_t x = cell * s + k;
                out[(i << c.shift) + k] = banked_pixel(c, hy + c.column_h[x], uy + c.column_u[x]);
            }
        }
    }
    return -1;
}

void draw_band(void* job_context, int32_t index)
{
    // Each call picks its job by index from the array given to render_workers_run.
    sky_band_job& job = static_cast<sky_band_job*>(job_context)[index];
    const sky_context& c = *job.context;
    // Each call has its own row buffer on the stack.
    uint8_t bytes[ROW_BYTES];
    // Band rows are high-resolution; shifting by log2 S turns them into low-resolution rows.
    const int32_t first = job.band.first_row >> c.shift;
    const int32_t end = job.band.end_row >> c.shift;
    for (int32_t r = first; r < end; ++r) {
        const int32_t colour = sky_row(c, r, bytes);
        // Uniform rows are filled; other rows are written cell by cell from the buffer.
        if (colour >= 0) hires_raster_fill_row(&job.band, r, static_cast<uint8_t>(colour));
        else hires_raster_write_row(&job.band, r, bytes);
    }
}

// Without banded writers (rows of the target share cells): cell by cell on
// this thread.
void draw_cells(const sky_context& c)
{
    uint8_t bytes[ROW_BYTES];
    // The same rows as draw_band, written one cell at a time through the per-pixel calls.
    for (int32_t r = c.top; r < c.bottom; ++r) {
        const int32_t colour = sky_row(c, r, bytes);
        for (int32_t x = c.left; x < c.right; ++x) {
            if (colour >= 0) hires_fill_pixel(x, r, static_cast<uint8_t>(colour));
            else hires_write_pixel(x, r, bytes + (static_cast<size_t>(x - c.left) << c.cell_shift));
        }
    }
}

void draw_sky(const sky_context& c)
{
    hires_target target;
    // Where no banded target can be prepared, the whole view is drawn on this thread.
    if (hires_raster_prepare(&target) == 0) {
        draw_cells(c);
        return;
    }
    const int64_t work = static_cast<int64_t>(target.clip_right - target.clip_left) *
                         static_cast<int64_t>(target.clip_bottom - target.clip_top);
    // A large view with workers gets bands of 16 S rows, otherwise one band covering the height;
    // e.g. a 640 x 400 clip at S = 2 is 256000 pixels, giving 32-row bands.
    const int32_t band_rows = work > SKYBOX_BAND_WORK_LIMIT && render_workers_count() > 0
                                  ? SKYBOX_BAND_ROWS * c.scale
                                  : HIRES_LOW_HEIGHT * c.scale;
    int32_t count = 0;
    // No more than SKYBOX_MAX_BANDS bands are made.
    for (int32_t row = target.clip_top; row < target.clip_bottom && count < SKYBOX_MAX_BANDS; row += band_rows) {
        // The last band is cut at clip_bottom; reverted starts at 0 and each job adds to it.
        band_jobs[count] = {&c, hires_band{&target, row, std::min(row + band_rows, target.clip_bottom), 0}};
        ++count;
    }
    render_workers_run(count, draw_band, band_jobs);
    int32_t reverted = 0;
    // Summed from every band and handed to hires_raster_finish.
    for (int32_t i = 0; i < count; ++i) reverted += band_jobs[i].band.reverted;
    hires_raster_finish(&target, reverted);
}

// A strip of the shape, or none when the shape is missing or not 1..320 x
// 1..200.
skybox_strip shape_strip(const uint8_t* shape)
{
    // A missing or oversized shape gives an empty strip, which counts as no strip.
    if (shape == nullptr) return skybox_strip{};
    const int32_t width = shape2d_get_width(shape);
    const int32_t height = shape2d_get_height(shape);
    if (width < 1 || width > SKYBOX_HIRES_MAX_STRIP_WIDTH || height < 1 || height > SKYBOX_HIRES_MAX_STRIP_HEIGHT)
        return skybox_strip{};
    // Read through its page: base skips the shape header, mask 0xFFFF wraps within the 64 KiB
    // page, and sizes are in 4x units with step 4.
    const page_ref ref = render_page_ref(shape);
    return skybox_strip{ref.page,
                        static_cast<uint32_t>(ref.offset) + SHAPE2D_HEADER_BYTES,
                        0xFFFFu,
                        SKYBOX_HIRES_FACTOR * width,
                        SKYBOX_HIRES_FACTOR * height,
                        width,
                        SKYBOX_HIRES_FACTOR};
}

} // namespace

// Pictures are dropped because they were converted to the previous palette.
void skybox_hires_set_palette(const uint8_t* vga_palette)
{
    drop_pictures();
    drop_panorama();
    skybox_hires.loaded_theme = -1;
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k)
            skybox_hires.original_palette[i][k] = static_cast<uint8_t>((vga_palette[3 * i + k] & 0x3F) * 255 / 63);
        skybox_hires.original_palette[i][3] = 255;
    }
    // Pictures are used by draw and render only once this is set.
    skybox_hires.palette_ready = 1;
}

void skybox_hires_unload()
{
    drop_pictures();
    drop_panorama();
    skybox_hires.loaded_theme = -1;
}

SDL_Surface* skybox_hires_image(int32_t theme, int32_t picture, int32_t strip_width, int32_t strip_height)
{
    // Checked before the theme and picture index name tables and slots.
    if (theme < 0 || theme >= SKYBOX_HIRES_THEMES || picture < 0 || picture >= SKYBOX_HIRES_PICTURES) return nullptr;
    if (strip_width < 1 || strip_width > SKYBOX_HIRES_MAX_STRIP_WIDTH || strip_height < 1 ||
        strip_height > SKYBOX_HIRES_MAX_STRIP_HEIGHT)
        return nullptr;
    // A new scenery drops pictures and panorama together, since the panorama may have been built
    // from the old pictures.
    if (theme != skybox_hires.loaded_theme) {
        drop_pictures();
        drop_panorama();
        skybox_hires.loaded_theme = theme;
    }
    skybox_image& slot = skybox_hires.images[picture];
    // Marked as tried before loading, so a failed search is not repeated until the pictures are
    // dropped.
    if (slot.tried == 0) {
        slot.tried = 1;
        slot.surface = load_picture(theme, picture, strip_width, strip_height);
    }
    SDL_Surface* s = slot.surface;
    // A strip of another size than the one the picture was found for.
    if (s == nullptr || s->w != SKYBOX_HIRES_FACTOR * strip_width || s->h != SKYBOX_HIRES_FACTOR * strip_height)
        return nullptr;
    // Only a picture exactly four times the asked strip size is returned.
    return s;
}

void skybox_hires_draw(const sprite* target, int16_t theme, int16_t picture, uint16_t width, uint16_t height,
                       int16_t x, int16_t y)
{
    // At S = 1 there are no high-resolution cells, so the classic blit stays alone.
    const int32_t s = hires_render_scale();
    if (target == nullptr || s == 1 || !hires_enabled() || skybox_hires.palette_ready == 0 || theme < 0 ||
        theme >= SKYBOX_HIRES_THEMES || picture < 0 || picture >= SKYBOX_HIRES_PICTURES || width < 1 ||
        width > SKYBOX_HIRES_MAX_STRIP_WIDTH || height < 1 || height > SKYBOX_HIRES_MAX_STRIP_HEIGHT)
        return;
    // The drawn area is the blit's rectangle cut to the target's clip and to the low-resolution
    // screen.
    const int32_t left = std::max({int32_t{x}, int32_t{target->clip_left}, int32_t{0}});
    const int32_t right = std::min({x + int32_t{width}, int32_t{target->clip_right}, HIRES_LOW_WIDTH});
    const int32_t top = std::max({int32_t{y}, int32_t{target->clip_top}, int32_t{0}});
    const int32_t bottom = std::min({y + int32_t{height}, int32_t{target->clip_bottom}, HIRES_LOW_HEIGHT});
    if (right <= left || bottom <= top) return;
    // No picture for this strip size leaves the classic blit as it is.
    SDL_Surface* image = skybox_hires_image(theme, picture, width, height);
    if (image == nullptr) return;
    // A copy of the target with the narrowed clip, given to hires_begin.
    sprite area = *target;
    area.clip_left = static_cast<int16_t>(left);
    area.clip_right = static_cast<int16_t>(right);
    area.clip_top = static_cast<int16_t>(top);
    area.clip_bottom = static_cast<int16_t>(bottom);
    if (hires_begin(&area) == 0) return;
    const uint8_t* pixels = static_cast<const uint8_t*>(image->pixels);
    // 4x pixels per high-resolution pixel, e.g. 2 at S = 2.
    const int32_t step = SKYBOX_HIRES_FACTOR / s;
    uint8_t bytes[HIRES_MAX_CELL_PIXELS];
    for (int32_t r = top; r < bottom; ++r) {
        for (int32_t c = left; c < right; ++c) {
            for (int32_t i = 0; i < s; ++i) {
                // Samples the centre of each sub-pixel: at S = 2, sub-row i of row r reads picture
                // row 4(r - y) + 1 + 2i.
                const int32_t py = SKYBOX_HIRES_FACTOR * (r - y) + step / 2 + step * i;
                for (int32_t j = 0; j < s; ++j) {
                    const int32_t px = SKYBOX_HIRES_FACTOR * (c - x) + step / 2 + step * j;
                    bytes[i * s + j] = pixels[static_cast<size_t>(py) * static_cast<size_t>(image->pitch) +
                                              static_cast<size_t>(px)];
                }
            }
            hires_write_pixel(c, r, bytes);
        }
    }
    // Closes the hires_begin above.
    hires_end();
}

int skybox_hires_render(const sprite* target, const uint16_t* layout, uint8_t* const* strips, int16_t theme,
                        const void* matrix, int16_t direction_sign, uint16_t heading, int16_t camera_height,
                        uint8_t detail)
{
    if (!hires_enabled() || target == nullptr || layout == nullptr || matrix == nullptr) return 0;
    // The focal lengths divide each other below, so either being zero ends the render.
    if (projection_focal_length_x == 0 || projection_focal_length_y == 0) return 0;
    sky_context& c = context;
    // Across, the view is the target's 3D clip (the classic sky leaves the
    // clip rectangle's sides at its last strip).
    c.left = std::max<int32_t>(target->clip3d_left, 0);
    c.right = std::min<int32_t>(target->clip3d_right, HIRES_LOW_WIDTH);
    c.top = std::max<int32_t>(target->clip_top, 0);
    c.bottom = std::min<int32_t>(std::min<int32_t>(target->clip_bottom, HIRES_LOW_HEIGHT), target->row_count);
    if (c.right <= c.left || c.bottom <= c.top) return 0;
    c.scale = hires_render_scale();
    c.shift = hires.render_shift;
    c.cell_shift = hires.render_cell_shift;
    // Layout entries hold palette indices; only their low byte is kept.
    c.sky = static_cast<uint8_t>(layout[SKYBOX_SKY_COLOUR]);
    c.ground = static_cast<uint8_t>(layout[SKYBOX_GROUND_COLOUR]);

    // The strips, a 4x picture in place of each where one is found.
    c.n = 0;
    for (int k = 0; k < SKYBOX_HIRES_PICTURES; ++k) {
        // Plain detail or no strip list leaves every strip empty, so n stays 0 and the view is
        // only sky and ground.
        c.strips[k] = detail == SKYBOX_PLAIN_DETAIL || strips == nullptr ? skybox_strip{} : shape_strip(strips[k]);
        skybox_strip& s = c.strips[k];
        if (s.pixels == nullptr) continue;
        // A picture replaces the strip only when cells exist (S != 1) and the palette is
        // converted; the strip size goes back to low resolution for the lookup.
        if (c.scale != 1 && skybox_hires.palette_ready != 0 && theme >= 0 && theme < SKYBOX_HIRES_THEMES) {
            SDL_Surface* image = skybox_hires_image(theme, k, s.width / SKYBOX_HIRES_FACTOR, s.height / SKYBOX_HIRES_FACTOR);
            // Same 4x size, read directly: base 0, no wrapping mask, the surface's pitch and step
            // 1.
            if (image != nullptr)
                s = skybox_strip{static_cast<const uint8_t*>(image->pixels), 0, 0xFFFFFFFFu, s.width, s.height,
                                 image->pitch, 1};
        }
        // n is the tallest strip in 4x units, the height of the panorama.
        c.n = std::max(c.n, s.height);
    }

    sprite view = *target;
    view.clip_left = static_cast<int16_t>(c.left);
    view.clip_right = static_cast<int16_t>(c.right);
    view.clip_top = static_cast<int16_t>(c.top);
    view.clip_bottom = static_cast<int16_t>(c.bottom);
    if (hires_begin(&view) == 0) return 0;

    // The horizon seen 15000 units ahead: the plane through the eye and that
    // line, its normal in camera space (C, D, E), normalised in the picture.
    const matrix3& m = *static_cast<const matrix3*>(matrix);
    // The direction sign times the camera height over 15000 mixes the matrix's third row into the
    // second to give (cc, d, e).
    const double b = static_cast<double>(direction_sign) * camera_height / SKYBOX_HIRES_HORIZON_DEPTH;
    double cc = m.m[2][0] * b + m.m[1][0];
    double d = m.m[2][1] * b + m.m[1][1];
    double e = m.m[2][2] * b + m.m[1][2];
    // Normalised by the picture-plane part only, so cc² + d² = 1 and e is scaled with them.
    const double l = std::sqrt(cc * cc + d * d);
    if (l > 0.0) {
        cc /= l;
        d /= l;
        e /= l;
    }
    const double fx = projection_focal_length_x, fy = projection_focal_length_y;
    c.kx = static_cast<double>(SKYBOX_HIRES_FACTOR) / c.scale;
    c.cx4 = SKYBOX_HIRES_FACTOR * static_cast<double>(projection_center_x);
    c.cy4 = SKYBOX_HIRES_FACTOR * static_cast<double>(projection_center_y);
    // Slopes in 4x picture units: height changes by j per unit across, and the panorama column by
    // column_per_row per unit down.
    c.j = cc * fy / fx;
    c.d = d;
    c.h0 = e * fy * SKYBOX_HIRES_FACTOR;
    c.column_per_row = cc * fx / fy;
    // The view centre's panorama column in low-resolution units: heading + 512 wrapped to 0..1023,
    // e.g. heading 0 with centre 160 gives -352; a negative direction adds half a turn.
    int32_t f = projection_center_x - ((heading + 512) & 0x3FF);
    if (direction_sign < 0) f += 512;
    c.f4 = SKYBOX_HIRES_FACTOR * static_cast<double>(f);
    // A zero or NaN length gives no horizon direction.
    c.flat = !(l > 0.0);
    // cc = 0 makes j and column_per_row zero: a horizontal horizon.
    c.level = !c.flat && cc == 0.0;
    c.margin = (SKYBOX_HIRES_FACTOR - c.kx) * 0.5 * (std::fabs(c.j) + std::fabs(c.d)) + 1.0;

    const int32_t columns = (c.right - c.left) * c.scale;
    for (int32_t x = 0; x < columns; ++x) {
        // Centre of high-resolution column x in 4x units from the projection centre.
        const double px = (c.left * c.scale + x + 0.5) * c.kx - c.cx4;
        if (c.level) {
            int32_t k = NO_STRIP, column = 0;
            // strip_at writes nothing on failure, so k is set back to NO_STRIP explicitly.
            if (!strip_at(c, panorama_column(c.f4 + px * c.d), &k, &column)) k = NO_STRIP;
            c.column_strip[x] = static_cast<uint8_t>(k);
            c.column_source[x] = column;
        } else {
            // Banked: the column's parts of height and panorama column, which sky_row adds to its
            // per-row terms.
            c.column_h[x] = c.j * px;
            c.column_u[x] = px * c.d;
        }
    }
    // Only a banked horizon builds or reuses the panorama.
    c.panorama = c.level || c.flat ? nullptr : prepare_panorama(c);
    draw_sky(c);
    hires_end();
    return 1;
}

// Returns every piece of state to its zero value, including the palette, the build count, the
// context and the jobs.
void skybox_hires_reset()
{
    drop_pictures();
    drop_panorama();
    skybox_hires.loaded_theme = -1;
    std::memset(skybox_hires.original_palette, 0, sizeof skybox_hires.original_palette);
    skybox_hires.palette_ready = 0;
    skybox_hires.panorama_builds = 0;
    context = sky_context{};
    for (sky_band_job& job : band_jobs) job = sky_band_job{};
    std::memset(panorama_column_strip, 0, sizeof panorama_column_strip);
    std::memset(panorama_column_offset, 0, sizeof panorama_column_offset);
}
