// SPDX-License-Identifier: GPL-2.0-or-later
// The car menu (see the header): the car list and its checks, the car's
// static panel (acceleration graph, description, buttons), the turning car
// drawn into the window and copied to the screen, and the buttons.
#include "shell/car_menu.h"

#include <cstring>

#include "hires/hires_drawn.h"
#include "hires/hires_surface.h"
#include "hires/scene_start.h"
#include "hires/shadow_casters.h"
#include "hires/shape3d_hires.h"
#include "platform/input.h"
#include "platform/pixel_box.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/car_shapes.h"
#include "render/drawing_target.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/shape3d_transform.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"
#include "shell/menu_art.h"
#include "shell/opponent_menu.h"
#include "shell/presentation_clock.h"
#include "shell/race_resources.h"
#include "shell/text_entry.h"
#include "simulation/car_data.h"
#include "simulation/car_setup.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"

const menu_button_rect carmenu_buttons[CAR_MENU_BUTTONS] = {
    {229, 316, 107, 124}, {229, 316, 125, 142}, {229, 316, 143, 160}, {229, 316, 161, 178}, {229, 316, 179, 196}};
const vector3 carmenu_carpos = {0, -840, 2880};
const rect carmenu_cliprect = {0, 320, 0, 95};
rect car_menu_redraw_cliprect = carmenu_cliprect;
char carmenu_car_ids[CAR_MENU_MAX_CARS][4];
int16_t carmenu_car_count;
int16_t carmenu_current;
uint16_t carmenu_angle;
int16_t carmenu_ground_height;

namespace {

constexpr int16_t TITLE_FILE_GROUP = 2;          // "sdtitl.*": the data files are there
constexpr int16_t SHOWROOM_BACKGROUND = 1;       // the menu's index among the menu backgrounds
constexpr double CAR_MENU_MODEL_SCALE = 20.0;    // line widths of the high-resolution car
// The showroom's light for the car's ground shadow: from the front left, 30
// degrees up (cotangent 1.732051).
constexpr uint16_t CAR_MENU_LIGHT_ANGLE = 128;
constexpr double CAR_MENU_LIGHT_COTANGENT = 1.732051;
// The car's box in its car_spec: half width, height, half length.
constexpr int CAR_BOX_HALF_WIDTH = 0;
constexpr int CAR_BOX_HALF_LENGTH = 2;
// In the high-resolution mode the turning angle follows presentation time,
// one unit per 10 ms, and the menu looks at its input every 10 ms.
constexpr int64_t TURN_UNIT_NS = 10000000;
constexpr int64_t INPUT_POLL_NS = 10000000;
constexpr uint8_t MENU_BUTTON_TEXT_COLOUR = 0;
constexpr int CAR_TEXT_CHARS = 512;              // a description or a button label, copied out
constexpr int CAR_NAME_CHARS = 8;                // "car" + id, "st" + id
constexpr int CAR_FILE_NAME_CHARS = 11;          // "car" + id + ".res"
constexpr uint16_t TURN_MASK = CAR_MENU_TURN_UNITS - 1;
// The projection of the turntable, and the cull radius of the car on it.
constexpr int16_t CAR_VIEW_HALF_FOV_X = 36;
constexpr int16_t CAR_VIEW_HALF_FOV_Y = 17;
constexpr int16_t CAR_VIEW_HEIGHT = 100;
constexpr uint16_t CAR_CULL_RADIUS = 1024;
// The opponent's portrait stands right of the turntable.
constexpr int16_t PORTRAIT_X = 240;
constexpr int16_t PORTRAIT_Y = 0;
// The static panel: the big panel, the graph's and the description's panels.
constexpr int16_t PANEL_Y = 103;
constexpr int16_t GRAPH_PANEL_X = 5, GRAPH_PANEL_Y = 109, GRAPH_PANEL_WIDTH = 70, GRAPH_PANEL_HEIGHT = 85;
constexpr int16_t TEXT_PANEL_X = 82, TEXT_PANEL_Y = 109, TEXT_PANEL_WIDTH = 140, TEXT_PANEL_HEIGHT = 85;
// The acceleration graph is stepped at this rate whatever the game's.
constexpr uint16_t GRAPH_FRAMES_PER_SECOND = 20;
constexpr int16_t WHOLE_WINDOW_BOTTOM = SCREEN_HEIGHT;

constexpr const char* NO_CAR_TEXT = "No car can be shown.]";

const struct {
    const char* text;
    int16_t x, y;
} axis_labels[] = {{"150", 9, 115}, {"100", 9, 135}, {" 50", 9, 155}, {"  0", 9, 175}, {"0  20  40", 26, 185}};

struct car_menu_view {
    uint8_t* colour;
    uint8_t* transmission;
    int16_t opponent;
    uint8_t* sdcsel;
    const uint8_t* grap;
    const uint8_t* stop;
    uint8_t* misc;
    bool misc_loaded_here;
    const uint8_t* portrait; // the opponent's, or null
    uint8_t* car_file;       // the shown car's resource file
    bool shapes_loaded;
    sprite* window;
    uint16_t pitch;
    rect previous;           // the car's rectangle in the last picture
    bool picture_shown;
    // In the high-resolution mode, after a picture of the turntable's view
    // alone: the part of that view in the window where the picture drew the
    // car and its shadow over the showroom (valid: the last picture was such
    // a one).
    pixel_box changed;
    bool changed_valid;
};
car_menu_view view;

// The high-resolution mode's pacing: the 60 Hz pictures, the time and angle
// the turning counts from, and when the input is looked at next.
struct car_menu_pacing {
    bool running; // the mode was on at the last pass
    presentation_clock pictures;
    int64_t turn_start;
    uint16_t turn_start_angle;
    int64_t next_poll;
};
car_menu_pacing pacing;

void pacing_restart(int64_t now)
{
    pacing.running = true;
    presentation_clock_restart(&pacing.pictures, now);
    pacing.turn_start = now;
    pacing.turn_start_angle = carmenu_angle;
    pacing.next_poll = now;
}

// The turning angle at presentation time now: one unit per 10 ms since the
// turning was last counted from.
uint16_t turning_angle(int64_t now)
{
    const int64_t e = now > pacing.turn_start ? now - pacing.turn_start : 0;
    return static_cast<uint16_t>((pacing.turn_start_angle + static_cast<uint64_t>(e / TURN_UNIT_NS)) & TURN_MASK);
}

bool same_letters(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// The id of a car file name "car" + 4 letters or digits + ".res" (letters in
// either case), or false.
bool car_file_id(const char* name, char id[4])
{
    if (std::strlen(name) != CAR_FILE_NAME_CHARS) return false;
    if (!same_letters(name, "car", 3) || !same_letters(name + 7, ".res", 4)) return false;
    char candidate[CAR_ID_LENGTH + 1] = {name[3], name[4], name[5], name[6], '\0'};
    if (car_id_is_valid(candidate) == 0 || std::strlen(candidate) != CAR_ID_LENGTH) return false;
    std::memcpy(id, candidate, CAR_ID_LENGTH);
    return true;
}

void car_file_name(const char* prefix, const char* id, char out[CAR_NAME_CHARS])
{
    const size_t n = std::strlen(prefix);
    std::memcpy(out, prefix, n);
    std::memcpy(out + n, id, CAR_ID_LENGTH);
    out[n + CAR_ID_LENGTH] = '\0';
}

shape3d* shown_shape() { return &game3dshapes[GAME_SHAPE_PLAYER_CAR0]; }

const char* button_text_id(int16_t button)
{
    switch (button) {
    case CAR_BUTTON_DONE: return "bdo";
    case CAR_BUTTON_NEXT: return "bnx";
    case CAR_BUTTON_PREVIOUS: return "bla";
    case CAR_BUTTON_TRANSMISSION: return *view.transmission != 0 ? "bau" : "bma";
    default: return "bco";
    }
}

void draw_car_button(int16_t button)
{
    char label[CAR_TEXT_CHARS];
    resource_text_copy(view.misc, button_text_id(button), label, sizeof label);
    draw_button(label, CAR_BUTTON_X, as_i16(carmenu_buttons[button].y1 + 1), CAR_BUTTON_WIDTH, CAR_BUTTON_HEIGHT,
                button_top_color, button_bottom_color, button_fill_color, MENU_BUTTON_TEXT_COLOUR);
}

// Full throttle from the start line with the automatic gearbox: the drive
// speed after each step, until it leaves the graph.
void draw_acceleration_graph()
{
    const uint16_t frames_per_second = framespersec;
    framespersec = GRAPH_FRAMES_PER_SECOND;
    init_game_state(-2);
    state.player.auto_gearbox = 1;
    for (int k = 0; k < CAR_GRAPH_STEPS; ++k) {
        update_car_speed(CAR_INPUT_ACCELERATE, 0, &state.player, &simd_player);
        const int16_t x = as_i16(CAR_GRAPH_X + legacy_s16_div_or_zero(as_i16(CAR_GRAPH_WIDTH * k), CAR_GRAPH_STEPS));
        const int16_t speed = as_i16(state.player.drive_speed >> 8);
        const int16_t y = as_i16(CAR_GRAPH_BOTTOM -
                                 legacy_s16_div_or_zero(as_i16(speed * CAR_GRAPH_HEIGHT), CAR_GRAPH_SPEED_SCALE));
        if (y <= CAR_GRAPH_TOP) break;
        sprite_putpixel_clipped(x, y, as_u8(performGraphColor));
    }
    framespersec = frames_per_second;
}

// The panel below the turntable for the shown car: the graph with its axis
// labels, the description and the buttons.
void draw_static_part()
{
    sprite_select_target(view.window);
    draw_button(nullptr, 0, PANEL_Y, SCREEN_WIDTH, as_i16(SCREEN_HEIGHT - PANEL_Y), button_top_color, button_bottom_color,
                button_fill_color, 0);
    draw_button(nullptr, GRAPH_PANEL_X, GRAPH_PANEL_Y, GRAPH_PANEL_WIDTH, GRAPH_PANEL_HEIGHT, button_top_color,
                button_bottom_color, button_fill_color, 0);
    draw_button(nullptr, TEXT_PANEL_X, TEXT_PANEL_Y, TEXT_PANEL_WIDTH, TEXT_PANEL_HEIGHT, button_top_color,
                button_bottom_color, button_fill_color, 0);
    sprite_putimage(view.grap);
    font_set_fontdef2(fontnptr);
    font_set_colors(0, as_u8(dialog_fnt_colour));
    for (const auto& l : axis_labels) font_draw_text(l.text, l.x, l.y);
    draw_acceleration_graph();
    char text[CAR_TEXT_CHARS];
    resource_text_copy(view.car_file, "des", text, sizeof text);
    draw_text_lines(text, CAR_DESCRIPTION_X, CAR_DESCRIPTION_Y);
    font_set_fontdef();
    for (int16_t b = 0; b < CAR_MENU_BUTTONS; ++b) draw_car_button(b);
}

void release_car()
{
    if (view.car_file != nullptr) unload_resource(view.car_file);
    view.car_file = nullptr;
    if (view.shapes_loaded) shape3d_free_car_shapes();
    view.shapes_loaded = false;
}

void load_car(const char* id)
{
    release_car();
    const char no_opponent[CAR_ID_LENGTH] = {static_cast<char>(CAR_NO_OPPONENT), 0, 0, 0};
    shape3d_load_car_shapes(id, no_opponent);
    view.shapes_loaded = true;
    std::memcpy(car_resource_name + 3, id, CAR_ID_LENGTH);
    view.car_file = file_load_resfile(car_resource_name);
    setup_aero_trackdata(view.car_file, 0);
    carmenu_ground_height = shape3d_car_ground_height(shown_shape());
    draw_static_part();
}

// The box of a rectangle of the screen.
pixel_box box_of(const rect& r) { return pixel_box{r.left, r.right, r.top, r.bottom}; }

// The target's clip rectangle: a box of the screen.
void clip_target_to(const pixel_box& b)
{
    sprite_set_target_clip_bounds(as_i16(b.left), as_i16(b.right), as_i16(b.top), as_i16(b.bottom));
}

// The window to the screen within b, the mouse cursor kept off it meanwhile.
void copy_to_screen(const pixel_box& b)
{
    sprite_select_screen();
    clip_target_to(b);
    mouse_draw_opaque_check();
    sprite_putimage_at(sprite_window_image(view.window), 0, 0, BLIT_COPY);
    mouse_draw_transparent_check();
    sprite_select_screen();
}

// Keeps the cells of the turntable's view where the render passes since
// hires_drawn_clear drew, for the next picture: it can reuse the rest of the
// view when this picture drew the view alone (view_alone). (Where the passes
// drew over all of it, the next picture puts all of it back, as a redraw of
// the view would.)
void keep_drawn(bool view_alone)
{
    view.changed = pixel_box_within(hires_drawn_cells(), box_of(car_menu_redraw_cliprect));
    view.changed_valid = view_alone;
}

// A high-resolution picture that reuses the last one, which drew the
// turntable's view alone: the view in the window holds the showroom and its
// background everywhere but where the last picture drew the car and its
// shadow. They are put back there, the car is drawn within the whole view as
// the picture that redraws the view draws it, and only where the last and
// this picture drew is copied to the screen. The pictures are the same as
// those that redraw the view, since the car and its shadow never leave the
// box round what was given to draw; what such a picture draws beyond the view
// (the background below it, the opponent's portrait beside it) is already
// there as it draws it.
void draw_reused_picture()
{
    const pixel_box view_box = box_of(car_menu_redraw_cliprect);
    const pixel_box restored = pixel_box_within(view.changed, view_box);
    sprite_select_target(view.window);
    if (!pixel_box_empty(restored)) {
        clip_target_to(restored);
        sprite_putimage(view.stop);
        menu_background_draw(&drawing_sprite, view.stop, SHOWROOM_BACKGROUND);
    }
    clip_target_to(view_box);
    hires_drawn_clear();
    shape3d_render_queued_primitives();
    keep_drawn(true);
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);
    pixel_box copied = restored;
    pixel_box_join(&copied, view.changed);
    if (!pixel_box_empty(copied)) copy_to_screen(copied);
}

// One picture of the turning car. whole: the window's whole picture is
// redrawn and copied (a new car, or a forced redraw). In the high-resolution
// mode a picture of the turntable's view alone after another one reuses it.
void draw_picture(bool whole)
{
    shape3d* car = shown_shape();
    if (*view.colour >= car->paint_count) *view.colour = 0;
    select_cliprect_rotate(0, view.pitch, 0, &carmenu_cliprect, 0);
    const bool hires = hires_enabled() != 0;
    if (hires) {
        // The showroom's car is seen from close by: its lines keep the width
        // of a low-resolution pixel in the high-resolution picture.
        shape3d_hires_set_model_scale(CAR_MENU_MODEL_SCALE);
        // Its shadow on the floor under its lowest point, the camera
        // standing that high above the floor.
        const int16_t floor = as_i16(carmenu_carpos.y + carmenu_ground_height);
        shape3d_hires_shadows_begin(0, as_i16(-floor), 0);
        shape3d_hires_set_shadow_light(CAR_MENU_LIGHT_ANGLE, CAR_MENU_LIGHT_COTANGENT);
        shape3d_hires_shadow_car(carmenu_carpos.x, floor, carmenu_carpos.z, carmenu_angle,
                                 simd_player.collision_box[CAR_BOX_HALF_WIDTH],
                                 simd_player.collision_box[CAR_BOX_HALF_LENGTH]);
        shape3d_hires_shadow_projected_model(car, carmenu_ground_height);
    }
    rect car_rect = empty_rect;
    transformed_shape t{};
    t.x = carmenu_carpos.x;
    t.y = carmenu_carpos.y;
    t.z = carmenu_carpos.z;
    t.shape = car;
    t.bounds = &car_rect;
    t.yaw = as_i16(carmenu_angle);
    t.cull_radius = CAR_CULL_RADIUS;
    t.flags = SHAPE_FLAG_GROW_RECT;
    t.material = *view.colour;
    shape3d_transform_and_queue(&t);

    rect redraw = car_menu_redraw_cliprect;
    if (whole) {
        redraw = rect{0, SCREEN_WIDTH, 0, WHOLE_WINDOW_BOTTOM};
    } else if (slow_video_mgmt_copy != 0 && !hires) {
        // Mend: in the high-resolution mode the car's rectangle does not hold
        // its shadow, which would be left behind where the car turned from;
        // the whole turntable view is redrawn there.
        rect_union(&car_rect, &view.previous, &redraw);
        if (rect_intersect(&redraw, &car_menu_redraw_cliprect) != 0) redraw = rect{0, 0, 0, 0};
    }
    const bool overlay = frame_display_overlay_active() != 0;
    view.previous = car_rect;
    const bool view_alone = hires && !whole && !overlay;
    if (view_alone && view.changed_valid) {
        draw_reused_picture();
        frame_fps_record_presented();
        return;
    }
    if (overlay) {
        const rect fps = frame_fps_area();
        const rect status = frame_status_area();
        rect_union(&redraw, &fps, &redraw);
        rect_union(&redraw, &status, &redraw);
    }

    sprite_select_target(view.window);
    sprite_set_target_clip_bounds(redraw.left, redraw.right, redraw.top, redraw.bottom);
    sprite_putimage(view.stop);
    menu_background_draw(view.window, view.stop, SHOWROOM_BACKGROUND);
    hires_drawn_clear();
    shape3d_render_queued_primitives();
    keep_drawn(view_alone);
    if (overlay) frame_fps_draw_text();
    if (view.portrait != nullptr) {
        sprite_putimage_transparent(view.portrait, PORTRAIT_X, PORTRAIT_Y);
        opponent_portrait_draw_at(view.window, view.portrait, as_u8(view.opponent), PORTRAIT_X, PORTRAIT_Y);
    }
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);

    if (!view.picture_shown) {
        mouse_draw_opaque_check();
        sprite_blit_to_video(view.window, 0);
        mouse_draw_opaque_check();
        mouse_draw_transparent_check();
        view.picture_shown = true;
    } else {
        copy_to_screen(box_of(redraw));
    }
    // The highlight's outline went under a whole picture.
    if (whole) menu_reset_animation_timers();
    frame_fps_record_presented();
}

void leave()
{
    menu_background_unload();
    release_car();
    if (view.window != nullptr) sprite_free_wnd(view.window);
    if (view.misc_loaded_here) unload_resource(view.misc);
    mmgr_free(view.sdcsel);
    view = car_menu_view{};
    idle_expired = 0;
}

void insertion_sort_ids()
{
    for (int i = 1; i < carmenu_car_count; ++i) {
        char key[CAR_ID_LENGTH];
        std::memcpy(key, carmenu_car_ids[i], CAR_ID_LENGTH);
        int j = i - 1;
        while (j >= 0 && std::memcmp(carmenu_car_ids[j], key, CAR_ID_LENGTH) > 0) {
            std::memcpy(carmenu_car_ids[j + 1], carmenu_car_ids[j], CAR_ID_LENGTH);
            --j;
        }
        std::memcpy(carmenu_car_ids[j + 1], key, CAR_ID_LENGTH);
    }
}

// What the menu's loop carries from one pass to the next.
struct car_menu_passes {
    int16_t selection;   // the button the highlight is on
    int16_t highlighted; // the button whose outline the screen shows
    int16_t shown;       // the car whose files are loaded (-1: none yet)
    bool whole;          // the next picture is redrawn and copied whole
    uint16_t drawn_angle;
    uint8_t drawn_colour;
};

// The menu's start: the list of cars whose files load, the shapes and texts
// it shows, the turntable's projection and its window.
void enter(const char* car_id, uint8_t* colour, uint8_t* transmission, int16_t opponent)
{
    slow_video_mgmt_copy = slow_video_mgmt;
    ensure_file_exists(TITLE_FILE_GROUP);
    carmenu_current = car_menu_build_list(car_id);
    waitflag = CAR_MENU_WAIT_Y;
    // The back lights show as their own paint on the stand.
    backlights_paint_override = BACKLIGHT_PAINT;
    view = car_menu_view{};
    view.colour = colour;
    view.transmission = transmission;
    view.opponent = opponent;
    view.sdcsel = file_load_shape2d_fatal("sdcsel");
    view.grap = locate_shape_fatal(view.sdcsel, "grap");
    view.stop = locate_shape_fatal(view.sdcsel, "stop");
    if (opponent == 0) {
        view.misc = file_load_resfile("misc");
        view.misc_loaded_here = true;
    } else {
        // The menus never flip pages, so the portrait needs no window of its
        // own: it is drawn into the window beside the turntable.
        view.misc = opponent_menu_misc;
        view.portrait = oppresources[opponent >= 0 && opponent <= OPPONENT_MENU_LAST ? opponent : 0];
    }
    car_menu_redraw_cliprect = carmenu_cliprect;
    if (view.portrait != nullptr) car_menu_redraw_cliprect.right = PORTRAIT_X;
    set_projection(CAR_VIEW_HALF_FOV_X, CAR_VIEW_HALF_FOV_Y, SCREEN_WIDTH, CAR_VIEW_HEIGHT);
    view.pitch = as_u16(polarAngle(carmenu_carpos.y, carmenu_carpos.z));
    view.previous = empty_rect;
    view.window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    menu_reset_animation_timers();
    pacing = car_menu_pacing{};
}

// With the high-resolution mode on, the turning angle is taken from the exact
// presentation time (not from the counted timer ticks).
void follow_presentation_time(bool hires, int64_t now)
{
    if (!hires) {
        pacing.running = false;
        return;
    }
    if (!pacing.running) pacing_restart(now);
    carmenu_angle = turning_angle(now);
}

// The pass's picture, when one falls due and something in it changed.
void show_picture(car_menu_passes* passes, bool hires, int64_t now)
{
    if (hires && !presentation_clock_due(&pacing.pictures, now)) return;
    if (passes->whole || carmenu_angle != passes->drawn_angle || *view.colour != passes->drawn_colour ||
        frame_status_expire_idle() != 0) {
        const bool dissolve = !view.picture_shown;
        draw_picture(passes->whole);
        passes->whole = false;
        passes->drawn_angle = carmenu_angle;
        passes->drawn_colour = *view.colour;
        if (hires && dissolve) {
            // The first picture's dissolve took its ticks: the pictures
            // count on from its end (the turning does not).
            presentation_clock_restart(&pacing.pictures, presentation_clock_now());
            presentation_clock_advance(&pacing.pictures, presentation_clock_now());
        } else if (hires) {
            presentation_clock_advance(&pacing.pictures, now);
        }
    } else if (hires) {
        // Nothing new to show: the next picture falls due at the next
        // sixtieth (the wait for the next look must not end at once).
        presentation_clock_advance(&pacing.pictures, now);
    }
}

// With the high-resolution mode on, the input is looked at every 10 ms; false
// while that look is not due.
bool input_look_due(bool hires, int64_t now)
{
    if (!hires) return true;
    if (now < pacing.next_poll) {
        // Until the next picture or look at the input, the menu waits for
        // input or the next tick (the counted ticks are left for the look).
        timer_poll_counter_within(presentation_clock_wait_ms(&pacing.pictures, pacing.next_poll, now));
        return false;
    }
    pacing.next_poll = now + INPUT_POLL_NS;
    return true;
}

// The selection after a click on a button (hit, -1: none) and a key.
int16_t moved_selection(int16_t selection, int16_t hit, uint16_t key)
{
    if (hit >= 0) selection = hit;
    if (key == KEY_UP) selection = selection == 0 ? as_i16(CAR_MENU_BUTTONS - 1) : as_i16(selection - 1);
    if (key == KEY_DOWN) selection = selection == CAR_MENU_BUTTONS - 1 ? as_i16(0) : as_i16(selection + 1);
    return selection;
}

// One look at the input: the highlight, the classic turning, the hot keys and
// the selection moved. Returns the button taken (-1: none).
int16_t look_at_input(car_menu_passes* passes, bool hires)
{
    sprite_select_screen();
    const uint16_t elapsed = menu_animate_button_highlight(passes->selection, carmenu_buttons,
                                                           menu_highlight_second_color, menu_highlight_first_color);
    // One angle unit per timer tick (10 ms): a turn in about ten seconds.
    if (!hires) carmenu_angle = as_u16((carmenu_angle + elapsed) & TURN_MASK);
    const uint16_t key = input_checking(elapsed);
    const int16_t hit = mouse_multi_hittest(CAR_MENU_BUTTONS, carmenu_buttons);
    menu_update_idle_counter(as_i16(elapsed), CAR_MENU_IDLE_TICKS);
    passes->selection = moved_selection(passes->selection, hit, key);
    if (key == KEY_F11 || key == KEY_F12 || key == KEY_SHIFT_F12) {
        handle_ingame_kb_shortcuts(key);
        passes->whole = true;
        // The timer stood still while a hot key's dialog was open: the
        // pictures and the turning count on from now.
        pacing.running = false;
    }
    if (passes->selection != passes->highlighted) {
        // The window again over the old button's outline.
        copy_to_screen(pixel_box{0, SCREEN_WIDTH, 0, SCREEN_HEIGHT});
        menu_reset_animation_timers();
        passes->highlighted = passes->selection;
    }
    if (idle_expired != 0) return CAR_BUTTON_DONE;
    // DOS quirk: Esc takes the selected button like Enter (on "done" it
    // leaves). Kept on purpose: it is how the menu was played.
    if (key == KEY_ENTER || key == KEY_SPACE || key == KEY_ESC) return passes->selection;
    return -1;
}

void switch_transmission()
{
    *view.transmission = as_u8(*view.transmission ^ 1);
    sprite_select_target(view.window);
    draw_car_button(CAR_BUTTON_TRANSMISSION);
    sprite_select_screen();
    mouse_draw_opaque_check();
    draw_car_button(CAR_BUTTON_TRANSMISSION);
    mouse_draw_transparent_check();
}

// What the button taken does (-1: none). True when the menu is left, the
// shown car's id then in car_id.
bool take_button(int16_t taken, char* car_id)
{
    switch (taken) {
    case CAR_BUTTON_DONE:
        if (!view.picture_shown) return false;
        kb_consume_last_key();
        std::memcpy(car_id, carmenu_car_ids[carmenu_current], CAR_ID_LENGTH);
        leave();
        return true;
    case CAR_BUTTON_NEXT:
        carmenu_current = as_i16(carmenu_current + 1 >= carmenu_car_count ? 0 : carmenu_current + 1);
        return false;
    case CAR_BUTTON_PREVIOUS:
        carmenu_current = as_i16(carmenu_current == 0 ? carmenu_car_count - 1 : carmenu_current - 1);
        return false;
    case CAR_BUTTON_TRANSMISSION:
        switch_transmission();
        return false;
    case CAR_BUTTON_COLOUR:
        *view.colour = as_u8(*view.colour + 1);
        return false;
    default:
        return false;
    }
}

} // namespace

int car_menu_car_loads(const char* car_id)
{
    if (car_id_is_valid(car_id) == 0) return 0;
    char name[CAR_NAME_CHARS];
    car_file_name("car", car_id, name);
    uint8_t* file = file_try_load_resfile(name);
    if (file == nullptr) return 0;
    const uint8_t* simd = locate_resource(file, "simd", RESOURCE_MODE_NOFATAL);
    bool usable = simd != nullptr && car_spec_check(simd, resource_entry_length(file, simd)) == nullptr &&
                  locate_resource(file, "gnam", RESOURCE_MODE_NOFATAL) != nullptr &&
                  locate_resource(file, "gsna", RESOURCE_MODE_NOFATAL) != nullptr;
    mmgr_release(file);
    if (!usable) return 0;
    car_file_name("st", car_id, name);
    uint8_t* bank = file_try_load_3dres(name);
    if (bank == nullptr) return 0;
    for (const char* shape : {"car0", "car1", "car2", "exp0", "exp1", "exp2", "exp3"})
        if (locate_resource(bank, shape, RESOURCE_MODE_NOFATAL) == nullptr) usable = false;
    mmgr_release(bank);
    return usable ? 1 : 0;
}

int16_t car_menu_build_list(const char* car_id)
{
    // The names first: loading a car looks for files itself.
    carmenu_car_count = 0;
    char found[CAR_MENU_MAX_CARS][CAR_ID_LENGTH];
    int found_count = 0;
    for (file_find_buffer* f = file_find("car*.res"); f != nullptr && found_count < CAR_MENU_MAX_CARS;
         f = file_find_next_alt())
        if (car_file_id(f->name, found[found_count])) ++found_count;
    for (int i = 0; i < found_count; ++i) {
        const char id[CAR_ID_LENGTH + 1] = {found[i][0], found[i][1], found[i][2], found[i][3], '\0'};
        if (car_menu_car_loads(id) == 0) continue;
        std::memcpy(carmenu_car_ids[carmenu_car_count++], found[i], CAR_ID_LENGTH);
    }
    insertion_sort_ids();
    for (int16_t i = 0; i < carmenu_car_count; ++i)
        if (car_id != nullptr && std::memcmp(carmenu_car_ids[i], car_id, CAR_ID_LENGTH) == 0) return i;
    return 0;
}

void run_car_menu(char* car_id, uint8_t* colour, uint8_t* transmission, int16_t opponent)
{
    enter(car_id, colour, transmission, opponent);
    if (carmenu_car_count == 0) {
        // Mend: with no car whose files load there is nothing to show; the
        // car stays as it was.
        show_message(NO_CAR_TEXT);
        leave();
        return;
    }
    car_menu_passes passes{CAR_BUTTON_DONE, CAR_BUTTON_DONE, -1, true, 0, 0};
    for (;;) {
        if (carmenu_current != passes.shown) {
            load_car(carmenu_car_ids[carmenu_current]);
            passes.shown = carmenu_current;
            passes.whole = true;
        }
        // The classic picture is drawn once per angle unit. With the
        // high-resolution mode on, at most 60 pictures a second are drawn,
        // the angle taken from the exact presentation time, and the input is
        // looked at every 10 ms.
        const bool hires = hires_enabled() != 0;
        const int64_t now = presentation_clock_now();
        follow_presentation_time(hires, now);
        show_picture(&passes, hires, now);
        if (!input_look_due(hires, now)) continue;
        if (take_button(look_at_input(&passes, hires), car_id)) return;
    }
}

void car_menu_reset()
{
    std::memset(carmenu_car_ids, 0, sizeof carmenu_car_ids);
    carmenu_car_count = 0;
    carmenu_current = 0;
    carmenu_angle = 0;
    carmenu_ground_height = 0;
    car_menu_redraw_cliprect = carmenu_cliprect;
    view = car_menu_view{};
    pacing = car_menu_pacing{};
}
