// SPDX-License-Identifier: GPL-2.0-or-later
// Loading the palette and making the mouse cursor's windows.
#include "shell/palette_cursor.h"

#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/mouse_cursor.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/video_geometry.h"

// The "sdmain" bank is loaded twice. The first load gives the palette and the size of "smou", and
// it is freed before the three cursor windows are made. The second load supplies the two cursor
// images that are copied into those windows.
void load_palandcursor()
{
    uint8_t* bank = file_load_shape2d_fatal("sdmain");
    uint8_t* palette = locate_shape_fatal(bank, "!pal");
    // Mend: a "!pal" entry too short for 256 colours leaves the palette as it
    // was instead of reading past the entry.
    if (resource_entry_length(bank, palette) >= SHAPE2D_HEADER_BYTES + PALETTE_BYTES) {
        // The colours follow the entry's header, and 768 bytes give 256 colours of 3 bytes each.
        // The high-resolution skybox receives the same colours.
        dos_video_set_palette(0, 256, palette + SHAPE2D_HEADER_BYTES);
        render_hooks.skybox_hires_set_palette(palette + SHAPE2D_HEADER_BYTES);
    }
    const uint8_t* cursor = locate_shape_fatal(bank, "smou");
    // The shape width is multiplied by video_x_alignment, so the windows are sized in alignment
    // units and not in the shape's own width.
    const int16_t width = static_cast<int16_t>(shape2d_get_width(cursor) * video_x_alignment);
    const int16_t height = static_cast<int16_t>(shape2d_get_height(cursor));
    mmgr_free(bank);

    mouse_small_sprite = sprite_make_wnd(width, height);
    mouse_medium_sprite = sprite_make_wnd(width, height);
    // The background window is one alignment unit wider than the cursor windows.
    mouse_background_sprite = sprite_make_wnd(static_cast<int16_t>(width + video_x_alignment), height);

    // The first load was freed, so every shape pointer taken from it is stale, and the bank is
    // loaded again.
    bank = file_load_shape2d_fatal("sdmain");
    sprite_select_target(mouse_small_sprite);
    sprite_copy_image_at(locate_shape_fatal(bank, "smou"), 0, 0);
    sprite_select_target(mouse_medium_sprite);
    sprite_copy_image_at(locate_shape_fatal(bank, "mmou"), 0, 0);
    mmgr_free(bank);
    // Drawing goes back to the screen once both images are copied.
    sprite_select_screen();
}
