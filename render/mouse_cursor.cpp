// SPDX-License-Identifier: GPL-2.0-or-later
// The cursor's save, draw and restore on the screen target.
#include "render/mouse_cursor.h"

#include "render/raster_2d.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/video_geometry.h"

sprite* mouse_background_sprite;
sprite* mouse_medium_sprite;
sprite* mouse_small_sprite;
int16_t mouse_xpos;
int16_t mouse_ypos;
uint16_t mouse_background_dirty;

void mouse_draw_transparent()
{
    if (mouse_background_sprite == nullptr || mouse_medium_sprite == nullptr || mouse_small_sprite == nullptr) return;
    const sprite saved = drawing_sprite;
    drawing_sprite = screen_sprite;
    const int16_t x0 = as_i16(mouse_xpos - legacy_s16_rem_or_zero(mouse_xpos, video_x_alignment));
    // Mend: near the bottom edge the capture reached rows past the screen's
    // table; those rows are skipped (the restore is clipped to the screen).
    sprite_clear_shape_alt(sprite_window_image(mouse_background_sprite), x0, mouse_ypos);
    sprite_putimage_and(sprite_window_image(mouse_medium_sprite), mouse_xpos, mouse_ypos);
    sprite_putimage_or(sprite_window_image(mouse_small_sprite), mouse_xpos, mouse_ypos);
    mouse_background_dirty = 1;
    drawing_sprite = saved;
}

void mouse_draw_opaque()
{
    if (mouse_background_sprite == nullptr) return;
    const sprite saved = drawing_sprite;
    drawing_sprite = screen_sprite;
    sprite_putimage(sprite_window_image(mouse_background_sprite));
    mouse_background_dirty = 0;
    drawing_sprite = saved;
}

void mouse_cursor_reset()
{
    mouse_background_sprite = nullptr;
    mouse_medium_sprite = nullptr;
    mouse_small_sprite = nullptr;
    mouse_xpos = 0;
    mouse_ypos = 0;
    mouse_background_dirty = 0;
}
