// SPDX-License-Identifier: GPL-2.0-or-later
// The title's 3D intro scene on the classic path: the "title" shapes (the two
// logos and the car), the starry sky, the camera of each phase (from the car,
// from a fixed point, then gliding up and back over the logo), and one
// picture drawn into the render window and put on the screen.
#pragma once

#include <cstdint>

#include "render/shape3d.h"
#include "runtime/fixed_math.h"
#include "runtime/rect.h"

struct car_state;

constexpr int INTRO_STARS = 100;
constexpr int INTRO_PAGES = 2;
// The star colour steps through 1 .. INTRO_STAR_COLOURS - 1.
constexpr uint16_t INTRO_STAR_COLOURS = 16;
// Stars are drawn only beyond this camera depth.
constexpr int16_t INTRO_STAR_NEAR_Z = 200;
// Phases in simulation ticks per second: from the car until 6 s, from the
// fixed point until 11 s, then the glide; the scene ends at 23 s.
constexpr uint16_t INTRO_FIXED_SECONDS = 6;
constexpr uint16_t INTRO_GLIDE_SECONDS = 11;
constexpr uint16_t INTRO_END_SECONDS = 23;
// Where the logo lies, and the camera's points.
constexpr int16_t INTRO_LOGO_X = 1024;
constexpr int16_t INTRO_LOGO_Z = 1024;
constexpr int16_t INTRO_GLIDE_START_Y = 300;
constexpr int16_t INTRO_FIXED_Y = 90;
constexpr int16_t INTRO_CAR_EYE_Y = 20;
constexpr int16_t INTRO_GLIDE_RISE = 20;
constexpr int16_t INTRO_GLIDE_BACK = 5;
constexpr int16_t INTRO_GLIDE_SIDE_STEP = 10;
constexpr uint16_t INTRO_SHAPE_RADIUS = 1024;

struct intro_star {
    int16_t x, y, z;
};

// What one run of the scene keeps: the "title" bank, the stars, per page the
// stars' screen points of its last picture, the shapes' rectangle and the
// whole drawn rectangle of the last picture, the redraw flag (set by each
// simulation tick, cleared by each picture) and the page drawn next.
struct intro_session {
    uint8_t* title_resource;
    intro_star stars[INTRO_STARS];
    int16_t star_points[INTRO_PAGES][INTRO_STARS][2];
    uint16_t star_count[INTRO_PAGES];
    rect shapes_rect;
    rect drawn_rect;
    uint16_t redraw;
    uint16_t page;
};

// One picture's camera and car.
struct intro_scene_params {
    int16_t camera_x, camera_y, camera_z;
    int16_t car_x, car_y, car_z;
    uint16_t car_yaw, heading, pitch;  // 10-bit
    uint16_t draw_car;
    uint16_t logo;  // 0 "log2", 1 "logo"
};

// The camera's own motion: the gliding camera c, its target t, the
// simulation ticks run so far and the logo flag.
struct intro_glide {
    vector3 camera;
    vector3 target;
    uint16_t tick;
    uint16_t logo;
};

extern shape3d logoshape;
extern shape3d logo2shape;
extern shape3d bravshape;
extern int16_t intro_elapsed_ticks;
extern uint16_t intro_colorvalue;
extern uint16_t intro_palette_color_count;
extern rect intro_cliprect;
extern rect intro_redraw_cliprect;

// Loads the 3D bank "title" into the session and sets up "logo", "log2" and
// "brav" (a missing bank is asked for again, a missing shape is fatal).
void intro_load_shapes(intro_session* session);
// The 100 stars, three random draws each (x, y, z).
void intro_make_stars(intro_session* session);
// The projection, the glide's start, the full-view rectangles, the
// frame-rate reading and the redraw flag of a new run.
void intro_scene_begin(intro_session* session, intro_glide* glide);
// Puts the shapes' and drawn rectangles and layers 0..2 back to the full view.
void intro_reset_rects(intro_session* session);
// One simulation tick of the camera (ticks_per_second: 10 or 20).
void intro_glide_tick(intro_glide* glide, uint16_t ticks_per_second);
// The picture's parameters for the car at the glide's tick; the fixed phase
// sets the glide's camera and target.
intro_scene_params intro_scene_parameters(intro_glide* glide, const car_state* car, uint16_t ticks_per_second);
// The high-resolution mode's in-between picture: the parameters of the
// latest set moved on by e = min(since, tick) ns, since being the time since
// the latest set was taken and tick one simulation tick's length, along the
// span ns that lay between the previous set and the latest (latest + (latest
// - previous) * e / span, integer, toward zero); the three angles move the
// shorter way round.
intro_scene_params intro_extrapolate(const intro_scene_params* latest, const intro_scene_params* previous,
                                     int64_t since, int64_t tick, int64_t span);
// One picture: drawn into the render window (or the back buffer when pages
// flip) and put on the screen, whole or by dirty rectangles.
void intro_render_session(intro_session* session, const intro_scene_params* parameters);
// Queues and draws the scene into the current target. shapes_rect holds the
// shapes' rectangle of the last picture and receives this one's; in
// dirty-rectangle mode the stars' points are recorded and drawn_rect
// receives the whole drawn area.
void intro_render_scene_impl(const intro_scene_params* parameters, const intro_star* stars,
                             int16_t (*star_points)[2], uint16_t* star_count, const rect* old_rect,
                             rect* shapes_rect, rect* drawn_rect);
// The same with the opponent car of the live race state as the car (its
// position and yaw replace those of the parameters). The game does not call
// it.
void intro_render_scene(const intro_scene_params* parameters, const intro_star* stars, int16_t (*star_points)[2],
                        uint16_t* star_count, const rect* old_rect, rect* shapes_rect, rect* drawn_rect);
// Gives back the "title" bank.
void intro_free_shapes(intro_session* session);

void intro_scene_reset();
