// SPDX-License-Identifier: GPL-2.0-or-later
// The intro scene's shapes, stars, camera phases and pictures (see the header).
#include "render/intro_scene.h"

#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/projection.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/shape3d_transform.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "runtime/vector_helpers.h"
#include "simulation/game_state.h"

// The three shapes drawn by the intro, filled from the "title" resource by intro_load_shapes and
// emptied again by intro_free_shapes and intro_scene_reset.
shape3d logoshape;
shape3d logo2shape;
shape3d bravshape;
int16_t intro_elapsed_ticks;
// The palette index of the next star; each drawn star takes it and advances it, wrapping from
// intro_palette_color_count back to 1, so index 0 (the clearing colour) is never used and the
// cycle carries over from frame to frame.
uint16_t intro_colorvalue = 1;
uint16_t intro_palette_color_count = INTRO_STAR_COLOURS;
// intro_cliprect bounds the view for rotation, clearing and stars; a dirty rectangle is cleared or
// presented only after rect_intersect against intro_redraw_cliprect returns 0.
rect intro_cliprect = {0, SCREEN_WIDTH, 0, SCREEN_HEIGHT};
rect intro_redraw_cliprect = {0, SCREEN_WIDTH, 0, SCREEN_HEIGHT};

namespace {

// A star coordinate is a random draw scaled by STAR_SPREAD and shifted: a draw of 100 gives x =
// 100 * 128 - 16384 = -3584 and y = 5000 - 12800 = -7800.
constexpr int16_t STAR_SPREAD = 128;
constexpr int16_t STAR_OFFSET = 16384;
constexpr int16_t STAR_TOP = 5000;
constexpr int16_t FOV_DEGREES = 40;
constexpr uint8_t FLAGS_SHAPE = 0x04;
constexpr uint8_t FLAGS_SHAPE_GROWING = FLAGS_SHAPE | SHAPE_FLAG_GROW_RECT;
// Angles have 1024 steps per turn; HALF_TURN lets differences be folded into -512..511.
constexpr uint16_t ANGLE_MASK = 1023;
constexpr int32_t HALF_TURN = 512;
// Once the camera's x is within 9 units of the logo's x it is set to it rather than stepped again.
constexpr int16_t SIDE_SNAP = 9;
// Layers of frame_layer_rects the scene keeps: 0 and 1 the pages' shapes
// rectangles, 2 the drawn rectangle of the last picture.
constexpr int LAYER_DRAWN = 2;

const rect full_view = {0, SCREEN_WIDTH, 0, SCREEN_HEIGHT};

// One step toward the goal without clamping; with a step of 1 it lands on the goal exactly and
// then stays there.
int16_t toward(int16_t value, int16_t goal, int16_t step)
{
    if (value < goal) return as_i16(value + step);
    if (value > goal) return as_i16(value - step);
    return value;
}

// Shapes are queued at camera-relative positions, and the renderer grows the rectangle behind
// bounds; in the slow-video mode the grow-rect flag is added, since that mode clears only the area
// covered by the previous frame's shapes.
transformed_shape scene_object(const shape3d* shape, int16_t x, int16_t y, int16_t z, int16_t yaw, rect* bounds)
{
    transformed_shape t{};
    t.x = x;
    t.y = y;
    t.z = z;
    t.shape = shape;
    t.bounds = bounds;
    t.yaw = yaw;
    t.cull_radius = INTRO_SHAPE_RADIUS;
    t.flags = slow_video_mgmt_copy != 0 ? FLAGS_SHAPE_GROWING : FLAGS_SHAPE;
    t.material = 0;
    return t;
}

// Clears only r: the clip is set to it before filling with colour 0.
void clear_area(const rect& r)
{
    sprite_set_target_clip_bounds(r.left, r.right, r.top, r.bottom);
    sprite_clear_target(0);
}

// Copies the whole render window onto the current target at its origin; without a window nothing
// is drawn.
void put_render_window()
{
    if (render_window_sprite == nullptr) return;
    sprite_putimage_at(sprite_window_image(render_window_sprite), 0, 0, BLIT_COPY);
}

} // namespace

// The resource stays owned by the session until intro_free_shapes releases it; the shapes are set
// up from three named entries in it.
void intro_load_shapes(intro_session* s)
{
    s->title_resource = file_load_3dres("title");
    shape3d_init_shape(locate_shape_fatal(s->title_resource, "logo"), &logoshape);
    shape3d_init_shape(locate_shape_fatal(s->title_resource, "log2"), &logo2shape);
    shape3d_init_shape(locate_shape_fatal(s->title_resource, "brav"), &bravshape);
}

// Three random draws per star give a field spread in x and z and lying below STAR_TOP in y.
void intro_make_stars(intro_session* s)
{
    for (intro_star& star : s->stars) {
        star.x = as_i16(get_tobalrandom() * STAR_SPREAD - STAR_OFFSET);
        star.y = as_i16(STAR_TOP - get_tobalrandom() * STAR_SPREAD);
        star.z = as_i16(get_tobalrandom() * STAR_SPREAD - STAR_OFFSET);
    }
}

// slow_video_mgmt is copied once here, so the dirty-rectangle mode stays the same for the whole
// scene; the reset rectangles make the first frame clear and present the full view.
void intro_scene_begin(intro_session* s, intro_glide* g)
{
    set_projection(FOV_DEGREES, FOV_DEGREES, SCREEN_WIDTH, SCREEN_HEIGHT);
    *g = intro_glide{};
    g->camera = {INTRO_LOGO_X, INTRO_GLIDE_START_Y, INTRO_LOGO_Z};
    slow_video_mgmt_copy = slow_video_mgmt;
    intro_reset_rects(s);
    frame_fps_reset();
    s->redraw = 1;
}

// Every rectangle becomes the full screen, so the next dirty-mode frame erases and shows
// everything.
void intro_reset_rects(intro_session* s)
{
    for (int layer = 0; layer <= LAYER_DRAWN; ++layer) frame_layer_rects[layer] = full_view;
    s->shapes_rect = full_view;
    s->drawn_rect = full_view;
}

// Counts one simulation tick; up to INTRO_GLIDE_SECONDS seconds nothing else changes. After that
// every tick switches to the first logo shape, lifts the camera and pulls it back in z, steers its
// x onto the logo, and moves the look target one unit per tick toward the logo in x and z.
void intro_glide_tick(intro_glide* g, uint16_t ticks_per_second)
{
    g->tick = as_u16(g->tick + 1);
    if (g->tick <= INTRO_GLIDE_SECONDS * ticks_per_second) return;
    g->logo = 1;
    g->camera.y = as_i16(g->camera.y + INTRO_GLIDE_RISE);
    g->camera.z = as_i16(g->camera.z - INTRO_GLIDE_BACK);
    if (absolute_word(g->camera.x - INTRO_LOGO_X) <= SIDE_SNAP) g->camera.x = INTRO_LOGO_X;
    else g->camera.x = toward(g->camera.x, INTRO_LOGO_X, INTRO_GLIDE_SIDE_STEP);
    g->target.x = toward(g->target.x, INTRO_LOGO_X, 1);
    g->target.z = toward(g->target.z, INTRO_LOGO_Z, 1);
}

namespace {

// The car's place in world units and its yaw.
void place_car(intro_scene_params* p, const car_state* car)
{
    // Positions are divided by 64 with sign kept: pos_x 6400 becomes 100.
    p->car_x = as_i16(sar32(car->pos_x, 6));
    p->car_y = as_i16(sar32(car->pos_y, 6));
    p->car_z = as_i16(sar32(car->pos_z, 6));
    p->car_yaw = as_u16(car->yaw);
}

} // namespace

// Three phases by tick: first the camera rides in the car at eye height along its yaw and the car
// is hidden; until the glide time the camera is parked above the logo and the target follows the
// car, both reset every call; afterwards g is left to intro_glide_tick. In the last two phases
// heading and pitch aim the camera at the target.
intro_scene_params intro_scene_parameters(intro_glide* g, const car_state* car, uint16_t ticks_per_second)
{
    intro_scene_params p{};
    place_car(&p, car);
    p.logo = g->logo;
    if (g->tick < INTRO_FIXED_SECONDS * ticks_per_second) {
        p.camera_x = p.car_x;
        p.camera_y = as_i16(p.car_y + INTRO_CAR_EYE_Y);
        p.camera_z = p.car_z;
        p.heading = as_u16(car->yaw & ANGLE_MASK);
        p.pitch = 0;
        p.draw_car = 0;
        return p;
    }
    if (g->tick < INTRO_GLIDE_SECONDS * ticks_per_second) {
        g->target = {p.car_x, p.car_y, p.car_z};
        g->camera = {INTRO_LOGO_X, INTRO_FIXED_Y, INTRO_LOGO_Z};
    }
    const int16_t dx = as_i16(g->target.x - g->camera.x);
    const int16_t dy = as_i16(g->target.y - g->camera.y);
    const int16_t dz = as_i16(g->target.z - g->camera.z);
    p.camera_x = g->camera.x;
    p.camera_y = g->camera.y;
    p.camera_z = g->camera.z;
    p.heading = as_u16(-polarAngle(dx, dz) & ANGLE_MASK);
    p.pitch = as_u16(polarAngle(dy, as_i16(polarRadius2D(dx, dz))) & ANGLE_MASK);
    p.draw_car = 1;
    return p;
}

// Pushes each value ahead by its last change times since/span, with since held to 0..tick. For
// example, with camera_x 90 then 100, since 25 and span 50, the result is 100 + 10 * 25 / 50 =
// 105; the logo and draw_car flags come from latest unchanged.
intro_scene_params intro_extrapolate(const intro_scene_params* latest, const intro_scene_params* previous,
                                     int64_t since, int64_t tick, int64_t span)
{
    intro_scene_params p = *latest;
    if (span <= 0) return p;
    // At most one tick ahead: a stalled simulation does not run the scene away.
    const int64_t e = since < 0 ? 0 : since < tick ? since : tick;
    auto ahead = [&](int32_t difference) { return static_cast<int32_t>(static_cast<int64_t>(difference) * e / span); };
    auto position = [&](int16_t now, int16_t before) { return as_i16(now + ahead(now - before)); };
    // The difference of two 10-bit angles the shorter way: -512..511.
    auto angle = [&](uint16_t now, uint16_t before) {
        // For example, now 10 and before 1000 give ((10 - 1000 + 512) & 1023) - 512 = 34, so the
        // angle moves forward through 0 instead of backward by 990.
        const int32_t d = static_cast<int32_t>((now - before + HALF_TURN) & ANGLE_MASK) - HALF_TURN;
        return static_cast<uint16_t>((now + ahead(d)) & ANGLE_MASK);
    };
    p.camera_x = position(latest->camera_x, previous->camera_x);
    p.camera_y = position(latest->camera_y, previous->camera_y);
    p.camera_z = position(latest->camera_z, previous->camera_z);
    p.car_x = position(latest->car_x, previous->car_x);
    p.car_y = position(latest->car_y, previous->car_y);
    p.car_z = position(latest->car_z, previous->car_z);
    p.car_yaw = angle(latest->car_yaw, previous->car_yaw);
    p.heading = angle(latest->heading, previous->heading);
    p.pitch = angle(latest->pitch, previous->pitch);
    return p;
}

// Shapes are only queued before the clearing and stars, and are rendered last, so they cover the
// stars. In the dirty mode the stars stored for this page are first painted over in colour 0, and
// only the union of old_rect and the previous shapes rectangle is cleared; otherwise the whole
// clip is cleared.
void intro_render_scene_impl(const intro_scene_params* p, const intro_star* stars, int16_t (*star_points)[2],
                             uint16_t* star_count, const rect* old_rect, rect* shapes_rect, rect* drawn_rect)
{
    const bool dirty = slow_video_mgmt_copy != 0;
    const rect old_shapes = *shapes_rect;
    rect shapes = empty_rect;
    select_cliprect_rotate(0, p->pitch, p->heading, &intro_cliprect, 0);

    const shape3d* logo = p->logo != 0 ? &logoshape : &logo2shape;
    const transformed_shape logo_object =
        scene_object(logo, as_i16(INTRO_LOGO_X - p->camera_x), as_i16(-p->camera_y), as_i16(INTRO_LOGO_Z - p->camera_z),
                     0, &shapes);
    shape3d_transform_and_queue(&logo_object);
    if (p->draw_car != 0) {
        const transformed_shape car =
            scene_object(&bravshape, as_i16(p->car_x - p->camera_x), as_i16(p->car_y - p->camera_y),
                         as_i16(p->car_z - p->camera_z), as_i16(-static_cast<int32_t>(p->car_yaw)), &shapes);
        shape3d_transform_and_queue(&car);
    }

    if (dirty) {
        sprite_set_target_clip_bounds(intro_cliprect.left, intro_cliprect.right, intro_cliprect.top,
                                      intro_cliprect.bottom);
        for (uint16_t i = 0; i < *star_count && i < INTRO_STARS; ++i)
            sprite_putpixel_clipped(star_points[i][0], star_points[i][1], 0);
        rect cleared;
        rect_union(&old_shapes, old_rect, &cleared);
        if (rect_intersect(&cleared, &intro_redraw_cliprect) == 0) clear_area(cleared);
    } else {
        clear_area(intro_cliprect);
    }

    rect drawn = shapes;
    sprite_set_target_clip_bounds(intro_cliprect.left, intro_cliprect.right, intro_cliprect.top, intro_cliprect.bottom);
    uint16_t recorded = 0;
    for (int i = 0; i < INTRO_STARS; ++i) {
        const vector3 relative = {as_i16(stars[i].x - p->camera_x), as_i16(stars[i].y - p->camera_y),
                                  as_i16(stars[i].z - p->camera_z)};
        vector3 v;
        mat_mul_vector(&relative, &mat_temp, &v);
        // Stars at or behind the near distance are not projected or recorded.
        if (v.z <= INTRO_STAR_NEAR_Z) continue;
        int16_t point[2];
        vector_to_point(&v, point);
        sprite_putpixel_clipped(point[0], point[1], as_u8(intro_colorvalue));
        intro_colorvalue = as_u16(intro_colorvalue + 1);
        if (intro_colorvalue >= intro_palette_color_count) intro_colorvalue = 1;
        // Points are kept only in the dirty mode, so the next frame on this page can erase them;
        // each one also widens the drawn rectangle.
        if (dirty) {
            star_points[recorded][0] = point[0];
            star_points[recorded][1] = point[1];
            ++recorded;
            rect_adjust_from_point(point, &drawn);
        }
    }
    if (dirty) *star_count = recorded;

    shape3d_render_queued_primitives();
    if (dirty) {
        *shapes_rect = shapes;
        *drawn_rect = drawn;
    }
}

// Uses p's camera and phase but puts the car at the opponent's position and yaw.
void intro_render_scene(const intro_scene_params* p, const intro_star* stars, int16_t (*star_points)[2],
                        uint16_t* star_count, const rect* old_rect, rect* shapes_rect, rect* drawn_rect)
{
    intro_scene_params with_opponent = *p;
    place_car(&with_opponent, &state.opponent);
    intro_render_scene_impl(&with_opponent, stars, star_points, star_count, old_rect, shapes_rect, drawn_rect);
}

// With page flipping each of the two pages keeps its own star points, count and frame_layer_rects
// entry, because a page's old contents are erased on the next frame that draws to it; without
// flipping page 0 is always used.
void intro_render_session(intro_session* s, const intro_scene_params* p)
{
    sdl3_video_begin_frame();
    s->redraw = 0;
    const bool flipping = video_uses_page_flipping != 0;
    const uint16_t page = flipping ? as_u16(s->page & 1u) : 0;
    if (flipping) sprite_select_mcga_backbuffer();
    else sprite_select_render_window();
    intro_render_scene_impl(p, s->stars, s->star_points[page], &s->star_count[page], &frame_layer_rects[page],
                            &s->shapes_rect, &s->drawn_rect);
    if (frame_display_overlay_active() != 0) {
        const rect text = frame_fps_draw_text();
        if (slow_video_mgmt_copy != 0) {
            // The overlay text joins the dirty rectangles, so it is erased and presented like the
            // shapes.
            rect_union(&s->shapes_rect, &text, &s->shapes_rect);
            rect_union(&s->drawn_rect, &text, &s->drawn_rect);
        }
    }
    if (flipping) {
        render_hooks.mouse_draw_opaque_check();
        sprite_present_mcga_backbuffer();
        render_hooks.mouse_draw_transparent_check();
        frame_layer_rects[page] = s->shapes_rect;
        s->page = as_u16(s->page ^ 1u);
    } else {
        sprite_select_screen();
        render_hooks.mouse_draw_opaque_check();
        if (slow_video_mgmt_copy != 0) {
            rect shown;
            // The previous drawn area is shown too, so the screen also loses whatever was drawn
            // there last frame.
            rect_union(&s->drawn_rect, &frame_layer_rects[LAYER_DRAWN], &shown);
            if (rect_intersect(&shown, &intro_redraw_cliprect) == 0) {
                sprite_set_target_clip_bounds(shown.left, shown.right, shown.top, shown.bottom);
                put_render_window();
            }
            frame_layer_rects[0] = s->shapes_rect;
            frame_layer_rects[LAYER_DRAWN] = s->drawn_rect;
        } else {
            put_render_window();
        }
        render_hooks.mouse_draw_transparent_check();
    }
    frame_fps_record_presented();
    sdl3_video_end_frame();
}

// The shapes are emptied once the resource they were set up from is freed.
void intro_free_shapes(intro_session* s)
{
    if (s->title_resource != nullptr) mmgr_free(s->title_resource);
    s->title_resource = nullptr;
    logoshape = shape3d{};
    logo2shape = shape3d{};
    bravshape = shape3d{};
}

// Returns every global to its initial value; the session's resource is not released here.
void intro_scene_reset()
{
    logoshape = shape3d{};
    logo2shape = shape3d{};
    bravshape = shape3d{};
    intro_elapsed_ticks = 0;
    intro_colorvalue = 1;
    intro_palette_color_count = INTRO_STAR_COLOURS;
    intro_cliprect = full_view;
    intro_redraw_cliprect = full_view;
}
