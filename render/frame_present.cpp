// SPDX-License-Identifier: GPL-2.0-or-later
// The merge work area of the race view's dirty rectangles and the
// presentation of the render window on the screen (frame_present).
#include "render/frame_present.h"

#include <algorithm>
#include <cstring>

#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/line_draw.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"

// Per-layer flags handed to rectlist_add_rects. frame_present sets every layer to 3 (both bits
// set) and clears only the sky's entry to 0 when the sky needs no copy.
uint8_t frame_rect_change_flags[FRAME_RECT_LAYERS];
rect merged_redraw_rects[MERGED_REDRAW_RECTS_MAX];
int8_t redraw_rect_count;
// Indices into merged_redraw_rects in order of top edge; rect_array_sort_by_top fills the first
// redraw_rect_count of them.
uint16_t redraw_rect_sort_indices[MERGED_REDRAW_RECTS_MAX];
// Entry 1 holds the camera heading of the last frame presented in dirty-rectangle mode, to be
// compared with last_rendered_camera_heading.
uint16_t frame_buffer_camera_headings[2];
uint16_t last_rendered_camera_heading;
uint8_t full_redraw_frames_remaining;
uint16_t slow_video_mgmt;

namespace {

bool same_rect(const rect& a, const rect& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// The render window's picture at (0, 0) in copy mode, within the current clip.
void put_render_window()
{
    // With no render window sprite nothing is copied, though the caller may already have set the
    // clip.
    if (render_window_sprite == nullptr) return;
    sprite_putimage_at(sprite_window_image(render_window_sprite), 0, 0, BLIT_COPY);
}

} // namespace

void frame_present(const rect* view)
{
    sprite_select_screen_compat();
    // While the full-redraw countdown runs, no bounds are set, so the copy uses whatever clip is
    // current.
    if (full_redraw_frames_remaining != 0) {
        render_hooks.mouse_draw_opaque_check();
        put_render_window();
    } else if (slow_video_mgmt_copy != 0) {
        std::fill(std::begin(frame_rect_change_flags), std::end(frame_rect_change_flags), uint8_t{3});
        // At detail level 4 the stored heading is made equal to the current one, so the sky test
        // below depends on the rectangles alone.
        if (detail_level == 4) frame_buffer_camera_headings[1] = last_rendered_camera_heading;
        // The sky is left out when it lies where it lay and shows what it showed.
        if ((detail_level == 4 || last_rendered_camera_heading == frame_buffer_camera_headings[1]) &&
            same_rect(frame_rects_page0[FRAME_LAYER_SKY], frame_rects_page1[FRAME_LAYER_SKY])) {
            frame_rect_change_flags[FRAME_LAYER_SKY] = 0;
        }
        redraw_rect_count = 0;
        rectlist_add_rects(FRAME_RECT_LAYERS, frame_rect_change_flags, frame_rects_page0, frame_rects_page1, view,
                           &redraw_rect_count, merged_redraw_rects, MERGED_REDRAW_RECTS_MAX);
        // Each merged rectangle clips its own copy of the whole window, in order of top edge: tops
        // 40 and 10 at indices 0 and 1 are copied as index 1, then index 0.
        if (redraw_rect_count > 0) {
            rect_array_sort_by_top(redraw_rect_count, merged_redraw_rects, redraw_rect_sort_indices);
            render_hooks.mouse_draw_opaque_check();
            for (int i = 0; i < redraw_rect_count; ++i) {
                const rect& r = merged_redraw_rects[redraw_rect_sort_indices[i]];
                sprite_set_target_clip_bounds(r.left, r.right, r.top, r.bottom);
                put_render_window();
            }
        } else {
            // With no merged rectangle the copy spans columns 0 to 320 between the view's top and
            // bottom.
            sprite_set_target_clip_bounds(0, 320, view->top, view->bottom);
            render_hooks.mouse_draw_opaque_check();
            put_render_window();
        }
    } else {
        sprite_set_target_clip_bounds(view->left, view->right, view->top, view->bottom);
        render_hooks.mouse_draw_opaque_check();
        put_render_window();
    }
    render_hooks.mouse_draw_transparent_check();
    // Page 0 and the current heading become the previous frame for the next call's comparison;
    // outside dirty-rectangle mode both are left alone.
    if (slow_video_mgmt_copy != 0) {
        frame_buffer_camera_headings[1] = last_rendered_camera_heading;
        std::memcpy(frame_rects_page1, frame_rects_page0, sizeof frame_rects_page1);
    }
}

void frame_present_reset()
{
    // Leaves full_redraw_frames_remaining at 0, so the next frame_present takes one of the other
    // two branches until it is set again.
    std::memset(frame_rect_change_flags, 0, sizeof frame_rect_change_flags);
    std::memset(merged_redraw_rects, 0, sizeof merged_redraw_rects);
    redraw_rect_count = 0;
    std::memset(redraw_rect_sort_indices, 0, sizeof redraw_rect_sort_indices);
    frame_buffer_camera_headings[0] = 0;
    frame_buffer_camera_headings[1] = 0;
    last_rendered_camera_heading = 0;
    full_redraw_frames_remaining = 0;
    slow_video_mgmt = 0;
}
