// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every render global. A global added to a render
// module gets its line here (or in its module's reset, called from here).
#include "render/render_reset.h"

#include <cstring>

#include "render/ampliview_scene.h"
#include "render/bitmap_font.h"
#include "render/car_shapes.h"
#include "render/dialog_background.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/frame_present.h"
#include "render/frame_camera.h"
#include "render/frame_scene.h"
#include "render/intro_scene.h"
#include "render/legacy_render_stack.h"
#include "render/line_draw.h"
#include "render/material_lists.h"
#include "render/mouse_cursor.h"
#include "render/polygon_raster.h"
#include "render/polyinfo_queue.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/race_frame.h"
#include "render/race_overlays.h"
#include "render/render_hooks.h"
#include "render/rle_blit.h"
#include "render/shape2d_bank.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform.h"
#include "render/shape3d_transform_hires.h"
#include "render/span_fill.h"
#include "render/text_format.h"
#include "render/track_preview.h"
#include "render/window_pool.h"

// Holds no state of its own: it calls the module resets in this fixed sequence and clears the 3D
// shape globals directly.
void render_reset()
{
    // The hook table returns to its no-op defaults first, so any front-end entries are dropped
    // before the other modules' resets run.
    render_hooks_reset();
    drawing_target_reset();
    window_pool_reset();
    dialog_background_reset();
    mouse_cursor_reset();
    legacy_render_stack_reset();
    line_draw_reset();
    span_fill_reset();
    polygon_raster_reset();
    rle_blit_reset();
    // sizeof measures the whole object only while game3dshapes is an array; if it became a
    // pointer, only the pointer's own bytes would be zeroed.
    std::memset(game3dshapes, 0, sizeof game3dshapes);
    // These three shape pointers are set here directly rather than through a module's reset call.
    game1ptr = nullptr;
    game2ptr = nullptr;
    curshapeptr = nullptr;
    projection_reset();
    shape3d_camera_reset();
    polyinfo_queue_reset();
    ampliview_scene_reset();
    shape3d_transform_reset();
    shape3d_transform_hires_reset();
    material_lists_reset();
    shape2d_bank_reset();
    bitmap_font_reset();
    text_format_reset();
    frame_present_reset();
    race_assets_reset();
    race_overlays_reset();
    car_shapes_reset();
    frame_camera_reset();
    race_frame_reset();
    frame_adaptive_module_reset();
    frame_scene_reset();
    intro_scene_reset();
    // track_preview_reset ends the sequence; a reset added for a new module joins this list.
    track_preview_reset();
}
