// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's sky, horizon panorama and ground: level, strips, polygons,
// and the dirty-rectangle repaint of the sky.
#include "render/skybox.h"

#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/legacy_render_stack.h"
#include "render/line_draw.h"
#include "render/line_setup.h"
#include "render/polygon_raster.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape_blit.h"
#include "runtime/legacy_int.h"
#include "runtime/vector_helpers.h"
#include "runtime/video_geometry.h"

namespace {

// Detail level at which the panorama pictures are left out: a level horizon then gets a one-row
// sky layer, skybox_render_level_rect fills sky right down to the horizon, and a rolled camera
// never takes the strip path.
constexpr uint8_t DETAIL_PLAIN_COLOURS = 4;

// Both colours come from entries of the loaded skybox table, and every sky or ground fill in this
// file reads them here.
uint8_t sky_colour() { return as_u8(skybox[SKYBOX_SKY_COLOUR]); }
uint8_t ground_colour() { return as_u8(skybox[SKYBOX_GROUND_COLOUR]); }

// Fills (left, right, top, bottom) of the current target with the colour.
void fill_area(int16_t left, int16_t right, int16_t top, int16_t bottom, uint8_t colour)
{
    // Setting the clip bounds first is what limits the clear to the rectangle; the bounds are not
    // restored afterwards.
    sprite_set_target_clip_bounds(left, right, top, bottom);
    sprite_clear_target(colour);
}

void retain_rect(const rect& r)
{
    // Only the left, right and top edges are passed on; the bottom is not part of the retained
    // words.
    const int16_t words[3] = {r.left, r.right, r.top};
    shape3d_retain_legacy_skybox_rect(words);
}

bool rect_equals(const rect& a, const rect& b)
{
    // All four edges must match; a sky layer equal to the active one lets an unchanged frame skip
    // repainting the sky.
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// Merges the previous rectangles of every layer and, for the layers flagged
// 3, the current ones, clipped to clip, into merged_redraw_rects.
void merge_layers(const rect* clip)
{
    // The count is passed by pointer and filled in by the merge, so it is zeroed before every
    // merge.
    redraw_rect_count = 0;
    rectlist_add_rects(FRAME_RECT_LAYERS, frame_rect_change_flags, active_frame_rects, frame_layer_rects, clip,
                       &redraw_rect_count, merged_redraw_rects, MERGED_REDRAW_RECTS_MAX);
}

void set_change_flags(uint8_t sky_flag)
{
    // Every other layer is flagged 1; only the sky layer's flag varies, 0 when its rectangle and
    // heading are unchanged and 3 when its current rectangle must be merged as well.
    for (uint8_t& f : frame_rect_change_flags) f = 1;
    frame_rect_change_flags[FRAME_LAYER_SKY] = sky_flag;
}

// A level camera (roll 0).
int16_t render_level(uint16_t page, const rect& view, int16_t up_sign, const matrix3* m, uint16_t heading,
                     int16_t camera_y)
{
    // A point straight ahead at horizon depth and at ground level relative to the camera (y is
    // minus camera_y); up_sign of -1 negates the depth for an upside-down camera, and projecting
    // the rotated point gives the horizon row.
    const vector3 far_point = {0, as_i16(-camera_y), as_i16(up_sign * SKYBOX_HORIZON_DEPTH)};
    vector3 v;
    mat_mul_vector(&far_point, m, &v);
    if (v.z < 0) {
        // The horizon lies behind the camera.
        fill_area(0, SCREEN_WIDTH, view.top, view.bottom, sky_colour());
        // In dirty-rectangle mode the whole view becomes the sky layer and 1 asks for the whole
        // view to be repainted; otherwise 0 is returned.
        if (slow_video_mgmt_copy != 0) {
            frame_layer_rects[FRAME_LAYER_SKY] = {0, SCREEN_WIDTH, view.top, view.bottom};
            return 1;
        }
        return 0;
    }
    int16_t point[2];
    vector_to_point(&v, point);
    // The horizon row is clamped to the view's top, e.g. a projected row of 10 with view.top 20
    // gives g = 20.
    const int16_t g = point[1] > view.top ? point[1] : view.top;

    // Upside down, ground is painted from the top of the view and sky below g; ground_rows is
    // capped at the view height, so with top 0, bottom 100 and g 150 the ground fill covers
    // exactly 100 rows.
    if (up_sign == -1) {
        const int32_t height = view.bottom - view.top;
        const int32_t ground_rows = g - view.top < height ? g - view.top : height;
        fill_area(0, SCREEN_WIDTH, view.top, as_i16(view.top + ground_rows), ground_colour());
        fill_area(0, SCREEN_WIDTH, g, view.bottom, sky_colour());
        return 1;
    }

    // The sky layer reaches from the tallest panorama picture's top down to the horizon, e.g. g 80
    // and a maximum height of 30 give rows 50 to 80; in plain mode it is just the row above g.
    const int16_t top = detail_level == DETAIL_PLAIN_COLOURS ? as_i16(g - 1) : as_i16(g - skybox[SKYBOX_MAX_HEIGHT]);
    const rect sky_layer = {0, SCREEN_WIDTH, top, g};
    // The dirty-rectangle path is taken only while no full redraws are pending; it repaints only
    // the merged rectangles.
    if (slow_video_mgmt_copy != 0 && full_redraw_frames_remaining == 0) {
        frame_layer_rects[FRAME_LAYER_SKY] = sky_layer;
        // The stored heading belongs to one of two buffers, chosen by the page's low bit; in plain
        // mode it is first overwritten with last_rendered_camera_heading, so the test below
        // compares against that value.
        if (detail_level == DETAIL_PLAIN_COLOURS) frame_buffer_camera_headings[page & 1u] = last_rendered_camera_heading;
        const bool unchanged = heading == frame_buffer_camera_headings[page & 1u] &&
                               rect_equals(active_frame_rects[FRAME_LAYER_SKY], sky_layer);
        set_change_flags(unchanged ? 0 : 3);
        merge_layers(&view);
        // Each merged rectangle is painted as its own level area with the same horizon row g; only
        // part of the view is repainted, so the result is 0.
        for (int8_t i = 0; i < redraw_rect_count; ++i) skybox_render_level_rect(&merged_redraw_rects[i], heading, g);
        return 0;
    }
    // Full-repaint path: the sky layer is still recorded in dirty-rectangle mode, then the whole
    // view is retained and painted in one pass.
    if (slow_video_mgmt_copy != 0) frame_layer_rects[FRAME_LAYER_SKY] = sky_layer;
    const rect whole = {0, SCREEN_WIDTH, view.top, view.bottom};
    retain_rect(whole);
    skybox_render_level_rect(&whole, heading, g);
    return 0;
}

// A slightly tilted horizon from (0, y_left) to (319, y_right), painted in
// level strips.
void render_strips(const rect& view, uint16_t heading, int16_t y_left, int16_t y_right)
{
    shape3d_retain_legacy_skybox_horizon(y_left);
    rect band = {0, SCREEN_WIDTH, view.top, view.bottom};
    // Dirty path: the layer runs from the tallest picture's top above the higher end of the
    // horizon (smaller row) down to its lower end (larger row), clipped to view.top; above it lies
    // only sky and below it only ground, each filled only inside the merged redraw rectangles.
    if (slow_video_mgmt_copy != 0 && full_redraw_frames_remaining == 0) {
        const int16_t low = y_left < y_right ? y_left : y_right;
        const int16_t high = y_left > y_right ? y_left : y_right;
        const int16_t layer_top = as_i16(low - skybox[SKYBOX_MAX_HEIGHT]);
        const rect layer = {0, SCREEN_WIDTH, layer_top > view.top ? layer_top : view.top, high};
        frame_layer_rects[FRAME_LAYER_SKY] = layer;
        set_change_flags(3);
        rect sky_part = {0, SCREEN_WIDTH, 0, layer.top};
        // A nonzero result from rect_intersect is treated as nothing left inside the view, so that
        // part is skipped.
        const int16_t sky_hidden = rect_intersect(&sky_part, &view);
        retain_rect(sky_part);
        if (sky_hidden == 0) {
            merge_layers(&sky_part);
            for (int8_t i = 0; i < redraw_rect_count; ++i) {
                const rect& r = merged_redraw_rects[i];
                fill_area(r.left, r.right, r.top, r.bottom, sky_colour());
            }
        }
        rect ground_part = {0, SCREEN_WIDTH, layer.bottom, SCREEN_HEIGHT};
        const int16_t ground_hidden = rect_intersect(&ground_part, &view);
        retain_rect(ground_part);
        if (ground_hidden == 0) {
            merge_layers(&ground_part);
            for (int8_t i = 0; i < redraw_rect_count; ++i) {
                const rect& r = merged_redraw_rects[i];
                fill_area(r.left, r.right, r.top, r.bottom, ground_colour());
            }
        }
        // Only the layer band is left for the strips; the plain sky and ground parts were filled
        // above.
        band = layer;
    } else if (slow_video_mgmt_copy != 0) {
        frame_layer_rects[FRAME_LAYER_SKY] = view;
        band = view;
    }
    retain_rect(band);
    const int16_t hidden = rect_intersect(&band, &view);
    retain_rect(band);
    if (hidden != 0) return;

    // One strip per row of tilt plus one, at most SKYBOX_MAX_STRIPS: dy 10 gives 11 strips, dy -50
    // gives 32. Strip i ends at i*SCREEN_WIDTH/n masked to the video alignment, and its horizon
    // row is y_left + (i-1)*dy/n, so with dy 10 and n 11 strip 6 uses y_left + 5.
    const int32_t dy = y_right - y_left;
    const int32_t magnitude = dy < 0 ? -dy : dy;
    const int16_t n = magnitude + 1 < SKYBOX_MAX_STRIPS ? as_i16(magnitude + 1) : SKYBOX_MAX_STRIPS;
    int16_t left = band.left;
    rect strip = band;
    for (int16_t i = 1; i <= n; ++i) {
        const int16_t right = as_i16(legacy_s32_div_or_zero(i * SCREEN_WIDTH, n) & video_x_alignment_mask);
        // The alignment mask can make consecutive edges equal; such empty strips are skipped and
        // left stays where it is.
        if (right == left) continue;
        strip = {left, right, band.top, band.bottom};
        skybox_render_level_rect(&strip, heading, as_i16(y_left + legacy_s32_div_or_zero((i - 1) * dy, n)));
        left = right;
    }
    retain_rect(strip);
}

// A rolled camera.
int16_t render_rolled(const rect& view, int16_t up_sign, const matrix3* m, uint16_t heading, int16_t camera_y)
{
    // Two far points beside the camera at horizon depth; their projections are the ends of the
    // horizon line, and up_sign flips both the side and the depth.
    const vector3 right_far = {as_i16(up_sign * SKYBOX_HORIZON_SIDE), as_i16(-camera_y),
                               as_i16(up_sign * SKYBOX_HORIZON_DEPTH)};
    const vector3 left_far = {as_i16(-up_sign * SKYBOX_HORIZON_SIDE), as_i16(-camera_y),
                              as_i16(up_sign * SKYBOX_HORIZON_DEPTH)};
    vector3 p1, p2;
    mat_mul_vector(&right_far, m, &p1);
    mat_mul_vector(&left_far, m, &p2);
    auto fill_view = [&](uint8_t colour) {
        fill_area(0, SCREEN_WIDTH, view.top, view.bottom, colour);
        return int16_t{1};
    };
    // If either end falls behind the camera, the whole view is filled with sky and 1 is returned.
    if (p1.z < 0 || p2.z < 0) return fill_view(sky_colour());
    int16_t a[2], b[2];
    vector_to_point(&p1, a);
    vector_to_point(&p2, b);
    const int16_t x1 = a[0], y1 = a[1], x2 = b[0], y2 = b[1];
    // The horizon lies wholly beside, below or above the view.
    if (x1 < 0 && x2 < 0) return fill_view(y2 < y1 ? sky_colour() : ground_colour());
    if (x1 > SCREEN_WIDTH && x2 > SCREEN_WIDTH) return fill_view(y1 < y2 ? sky_colour() : ground_colour());
    if (y1 > view.bottom && y2 > view.bottom) return fill_view(x2 < x1 ? sky_colour() : ground_colour());
    if (y1 < view.top && y2 < view.top) return fill_view(x1 < x2 ? sky_colour() : ground_colour());

    // Strips are tried only when the projected horizon crosses the whole width, entering left of
    // column 0 and leaving right of the screen.
    if (detail_level != DETAIL_PLAIN_COLOURS && x2 < 0 && x1 > SCREEN_WIDTH) {
        line_setup s;
        if (line_prepare_clipped(x2, y2, x1, y1, &s) == LINE_VISIBLE) {
            int16_t y_left = s.y, y_right = s.y_end;
            // The clipped line must touch column 0 or the last column; if it starts at the right
            // edge its ends are swapped so y_left is the row at the left edge, and a tilt beyond
            // ±SKYBOX_STRIP_TILT_LIMIT rows falls through to the polygons.
            bool from_edge = s.x == 0;
            if (!from_edge && s.x == SCREEN_WIDTH - 1) {
                from_edge = true;
                y_left = s.y_end;
                y_right = s.y;
            }
            const int32_t tilt = y_right - y_left;
            if (from_edge && tilt <= SKYBOX_STRIP_TILT_LIMIT && tilt >= -SKYBOX_STRIP_TILT_LIMIT) {
                render_strips(view, heading, y_left, y_right);
                return 0;
            }
        }
    }

    // Two large polygons.
    const uint16_t l = static_cast<uint16_t>(polarAngle(as_i16(x1 - x2), as_i16(y1 - y2)) & 1023);
    screen_point q[4];
    for (int i = 0; i < 4; ++i) {
        const int16_t x = i < 2 ? x1 : x2, y = i < 2 ? y1 : y2;
        const uint16_t angle = as_u16(l + SKYBOX_CORNER_ANGLES[i]);
        q[i].x = as_i16(x + multiply_and_scale(sin_fast(angle), SKYBOX_POLYGON_REACH));
        q[i].y = as_i16(y + multiply_and_scale(cos_fast(angle), SKYBOX_POLYGON_REACH));
    }
    const int16_t words[4] = {q[0].x, q[0].y, q[1].x, q[1].y};
    shape3d_retain_legacy_skybox_points(words);
    const screen_point sky[4] = {{x1, y1}, {x2, y2}, q[1], q[0]};
    const screen_point ground[4] = {{x1, y1}, {x2, y2}, q[2], q[3]};
    skybox_fill_polygon(sky_colour(), 4, sky);
    skybox_fill_polygon(ground_colour(), 4, ground);
    return 1;
}

} // namespace

void skybox_copy_image(int16_t index, int16_t x, int16_t y)
{
    // An index out of range or a slot with no picture loaded draws nothing, not even in the
    // high-resolution sky.
    if (index < 0 || index >= SKYBOX_PICTURES || skyboxes[index] == nullptr) return;
    const uint8_t* picture = skyboxes[index];
    sprite_copy_image_at(picture, x, y);
    // The hook receives the picture's size and position so the high-resolution sky draws the same
    // picture in the same place.
    render_hooks.skybox_hires_draw(&drawing_sprite, loaded_skybox_index, index, shape2d_get_width(picture),
                                   shape2d_get_height(picture), x, y);
}

void skybox_render_level_rect(const rect* r, uint16_t heading, int16_t horizon_y)
{
    const bool panorama = detail_level != DETAIL_PLAIN_COLOURS;
    // Rows of plain sky above the pictures, capped at the rectangle's height; e.g. top 20, horizon
    // 100 and a minimum picture height of 30 give 50 rows (20 to 70), leaving the pictures to
    // cover the rest.
    int32_t n = horizon_y - r->top;
    if (panorama) n -= skybox[SKYBOX_MIN_HEIGHT];
    if (r->bottom - r->top < n) n = r->bottom - r->top;
    if (n >= 1) fill_area(r->left, r->right, r->top, as_i16(r->top + n), sky_colour());

    if (panorama && r->top < horizon_y) {
        // The pictures are skipped when the rectangle ends above the tallest picture's top.
        if (!(r->bottom < horizon_y - skybox[SKYBOX_MAX_HEIGHT])) {
            sprite_set_target_clip_bounds(r->left, r->right, r->top, r->bottom);
            // With heading 0 the origin is 512, so the pictures land at x -512, -192, 0, 320 and
            // 512; each one sits on the horizon, using the skybox table's entry at its index as
            // its height.
            const int16_t origin = as_i16((heading + 512) & 1023);
            for (int k = 0; k < SKYBOX_PANORAMA_SLOTS; ++k) {
                const int picture = SKYBOX_PANORAMA_PICTURES[k];
                skybox_copy_image(static_cast<int16_t>(picture), as_i16(origin + SKYBOX_PANORAMA_OFFSETS[k]),
                                  as_i16(horizon_y - skybox[picture]));
            }
        }
    } else if (horizon_y < r->top) {
        // The horizon lies above the rectangle, so all of it is ground.
        if (r->bottom > r->top) fill_area(r->left, r->right, r->top, r->bottom, ground_colour());
        return;
    }
    // Ground from the horizon row down to the rectangle's bottom, when any rows remain.
    if (r->bottom - horizon_y >= 1) fill_area(r->left, r->right, horizon_y, r->bottom, ground_colour());
}

int16_t skybox_render(uint16_t page, const rect* view, int16_t up_sign, const matrix3* roll_pitch, uint16_t roll,
                      uint16_t heading, int16_t camera_y)
{
    // Zeroed so that paths which merge no rectangles leave an empty list.
    redraw_rect_count = 0;
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, view->top, view->bottom);
    int16_t result = roll == 0 ? render_level(page, *view, up_sign, roll_pitch, heading, camera_y)
                               : render_rolled(*view, up_sign, roll_pitch, heading, camera_y);

    // The high-resolution sky replaces what was painted, where it draws.
    sprite target = drawing_sprite;
    target.clip_top = view->top;
    target.clip_bottom = view->bottom;
    target.clip3d_left = static_cast<uint16_t>(view->left);
    target.clip3d_right = static_cast<uint16_t>(view->right);
    if (render_hooks.skybox_hires_render(&target, skybox, skyboxes, loaded_skybox_index, roll_pitch, up_sign, heading,
                                         camera_y, detail_level) != 0) {
        frame_layer_rects[FRAME_LAYER_SKY] = *view;
        result = 1;
    }
    return result;
}
