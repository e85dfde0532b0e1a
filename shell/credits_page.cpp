// SPDX-License-Identifier: GPL-2.0-or-later
// The credits page (see the header).
#include "shell/credits_page.h"

#include "platform/timer_interrupt.h"
#include "render/drawing_target.h"
#include "render/raster_2d.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/menu_input.h"
#include "shell/text_entry.h"

namespace {

constexpr int CREDITS_TEXT_CHARS = 64;
constexpr int16_t DISSOLVE = 0;

// The shapes of "sdcred" in the order they are located.
enum credits_shape { ARROW_FINAL, ARROW_FLYING, FLASH_FIRST, TYPE = FLASH_FIRST + CREDITS_FLASH_FRAMES, SHAPES };
constexpr const char* CREDITS_SHAPE_IDS = "arowarrwarw1arw2arw3arw4arw5arw6arw7arw8type";

struct credits_line {
    int heading;  // index into credits_heading_ids, or -1 for an entry
    int entry;    // index into credits_entry_keys
    int16_t x, y;
    uint8_t colour, shadow;
};

constexpr credits_line heading(int h, int16_t x, int16_t y, uint8_t colour, uint8_t shadow)
{
    return {h, -1, x, y, colour, shadow};
}
constexpr credits_line entry(int e, int16_t x, int16_t y)
{
    return {-1, e, x, y, credits_entry_color, credits_entry_shadow_color};
}

constexpr credits_line page_layout[CREDITS_HEADINGS + CREDITS_ENTRIES] = {
    heading(0, 120, 0, credits_title_color, credits_title_shadow_color),
    entry(0, 60, 12),
    entry(1, 104, 20),
    heading(1, 20, 32, credits_design_color, credits_design_shadow_color),
    entry(2, 20, 44),
    entry(3, 20, 52),
    entry(4, 20, 60),
    entry(5, 20, 68),
    entry(6, 20, 76),
    heading(2, 20, 92, credits_music_color, credits_music_shadow_color),
    entry(7, 20, 104),
    entry(8, 20, 112),
    entry(9, 20, 120),
    heading(3, 172, 32, credits_production_color, credits_production_shadow_color),
    entry(10, 172, 44),
    heading(4, 172, 56, credits_production_color, credits_production_shadow_color),
    entry(11, 172, 64),
    entry(12, 172, 72),
    heading(5, 172, 84, credits_art_color, credits_art_shadow_color),
    entry(13, 172, 96),
    entry(14, 172, 104),
    entry(15, 172, 112),
    entry(16, 172, 120),
};

// A text of "cred" copied into out, bounded by its entry and by out.
// Mend: the DOS program drew the entry as a string up to its first zero, so
// a text without one was read on past its entry (and its file); here it ends
// with its entry.
const char* bounded_text(uint8_t* file, const uint8_t* entry_data, char (&out)[CREDITS_TEXT_CHARS])
{
    uint32_t length = resource_entry_length(file, entry_data);
    if (length > CREDITS_TEXT_CHARS - 1) length = CREDITS_TEXT_CHARS - 1;
    uint32_t i = 0;
    for (; i < length && entry_data[i] != 0; ++i) out[i] = static_cast<char>(entry_data[i]);
    out[i] = '\0';
    return out;
}

void draw_texts(uint8_t* file)
{
    for (const credits_line& line : page_layout) {
        // A missing text ends the game with the shape message, as a missing
        // picture does.
        const uint8_t* data = line.heading >= 0
                                  ? reinterpret_cast<const uint8_t*>(locate_text_res(file, credits_heading_ids[line.heading]))
                                  : locate_shape_alt(file, credits_entry_keys[line.entry]);
        char text[CREDITS_TEXT_CHARS];
        intro_draw_text(bounded_text(file, data, text), line.x, line.y, line.colour, line.shadow);
    }
}

// The window's rows from y down in colour 0 (the clip is left on them).
void clear_band(int16_t y)
{
    sprite_select_render_window();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, y, SCREEN_HEIGHT);
    sprite_clear_target(0);
}

// The window's rows from y down copied to the screen.
void show_band(int16_t y)
{
    sprite_select_screen();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, y, SCREEN_HEIGHT);
    mouse_draw_opaque_check();
    sprite_putimage_at(sprite_window_image(render_window_sprite), 0, 0, BLIT_COPY);
    mouse_draw_transparent_check();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);
}

// The arrow flies in from the right until it would pass its own place: true
// when it arrived, false when a key cut the flight short.
bool fly_arrow(const uint8_t* arrow)
{
    const int16_t home = as_i16(shape2d_get_pos_x(arrow));
    const int16_t y = as_i16(shape2d_get_pos_y(arrow));
    const int16_t width = as_i16(shape2d_get_width(arrow));
    const int16_t height = as_i16(shape2d_get_height(arrow));
    int16_t x = CREDITS_ARROW_START_X;
    sprite_select_screen();
    for (;;) {
        const uint32_t elapsed = timer_poll_delta();
        if (input_checking(as_u16(static_cast<int32_t>(elapsed))) != 0) return false;
        const int32_t next = x - CREDITS_ARROW_STEP * static_cast<int32_t>(elapsed);
        if (next < home) return true;
        x = as_i16(next);
        mouse_draw_opaque_check();
        sprite_copy_image_at(arrow, x, y);
        sprite_fill_rect_clipped(as_i16(x + width), y, CREDITS_ARROW_STRIP, height, 0);
        mouse_draw_transparent_check();
    }
}

// The flash: the eight frames in the band below the final arrow's row.
void flash_arrow(uint8_t* const* shapes, int16_t band)
{
    timer_get_delta_alt();
    uint32_t passed = 0;
    for (int i = 1; i <= CREDITS_FLASH_FRAMES; ++i) {
        clear_band(band);
        sprite_putimage(shapes[FLASH_FIRST + i - 1]);
        show_band(band);
        uint16_t key = 0;
        while (passed < CREDITS_FLASH_TICKS * static_cast<uint32_t>(i)) {
            const uint32_t elapsed = timer_poll_delta();
            passed += elapsed;
            key = input_checking(as_u16(static_cast<int32_t>(elapsed)));
        }
        if (key != 0) return;
    }
}

} // namespace

int16_t load_intro_resources(uint8_t* bank)
{
    uint8_t* file = file_load_resfile(CREDITS_RESOURCE);
    uint8_t* shapes[SHAPES] = {};
    locate_many_resources(bank, CREDITS_SHAPE_IDS, shapes);
    waitflag = CREDITS_WAIT_Y;
    sprite_select_render_window();
    sprite_clear_target(0);

    draw_texts(file);
    unload_resource(file);
    sprite_blit_to_video(render_window_sprite, DISSOLVE);
    sprite_select_screen();

    const int16_t band = as_i16(shape2d_get_pos_y(shapes[ARROW_FINAL]));
    if (fly_arrow(shapes[ARROW_FLYING])) flash_arrow(shapes, band);

    // The final picture: the screen as it is, the band below the arrow
    // cleared and the arrow and the last line drawn in it.
    sprite_select_screen();
    mouse_draw_opaque_check();
    sprite_clear_shape(sprite_window_image(render_window_sprite));
    mouse_draw_transparent_check();
    clear_band(band);
    sprite_putimage(shapes[ARROW_FINAL]);
    sprite_putimage(shapes[TYPE]);
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);
    if (sprite_blit_to_video(render_window_sprite, DISSOLVE) != 0) return 1;
    return input_repeat_check(CREDITS_FINAL_WAIT_TICKS) != 0 ? 1 : 0;
}
