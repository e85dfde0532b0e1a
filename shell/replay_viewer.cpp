// SPDX-License-Identifier: GPL-2.0-or-later
// The replay viewer (see the header).
#include "shell/replay_viewer.h"

#include <cstring>

#include "audio/car_state_feed.h"
#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/mouse_cursor.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/rle_blit.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/fixed_math.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/ghost.h"
#include "shell/file_dialog.h"
#include "shell/ingame_keys.h"
#include "shell/race_resources.h"
#include "shell/hot_key_dialogs.h"
#include "shell/startup.h"
#include "simulation/car_setup.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"
#include "simulation/track_tables.h"

uint8_t* rplyshapes[REPLAY_SHAPES];
const menu_button_rect game_camera_buttons[REPLAY_CONTROLS] = {
    {272, 314, 176, 193}, {109, 151, 176, 193}, {274, 314, 156, 173}, {232, 274, 156, 173}, {190, 232, 156, 173},
    {151, 190, 156, 173}, {108, 151, 156, 173}, {66, 91, 156, 193},   {10, 47, 156, 193}};
const uint8_t game_camera_buttons_count[4] = {6, 6, 8, 7};
const int16_t replay_zoom_button_top = 156;
const int16_t replay_zoom_button_bottom = 193;
const int16_t replay_pan_button_top = 156;
const int16_t replay_pan_button_bottom = 193;
const int16_t replay_pan_button_left = 10;
const int16_t replay_pan_button_right = 47;
const menu_button_rect replay_hidden_bar_camera_button = {0, 104, 151, 200};
const uint8_t replay_control_up_neighbor[REPLAY_CONTROLS] = {2, 6, 2, 3, 4, 5, 6, 7, 8};
const uint8_t replay_control_down_neighbor[REPLAY_CONTROLS] = {0, 1, 0, 0, 1, 1, 1, 7, 8};
const uint8_t replay_control_left_neighbor[REPLAY_CONTROLS] = {1, 7, 3, 4, 5, 6, 7, 8, 8};
const uint8_t replay_control_right_neighbor[REPLAY_CONTROLS] = {0, 0, 2, 2, 3, 4, 5, 1, 7};
uint8_t replay_selected_control = REPLAY_CONTROL_MENU;
uint8_t replay_control_active[REPLAY_CONTROLS];
const uint8_t replay_timeline_background_color = 1;
const uint8_t replay_marker_color = 4;

namespace {

constexpr uint8_t CACHE_NONE = 255;
constexpr int32_t CACHE_NONE_WORD = -1;

// A page whose bar is not known: everything is drawn on the next pass.
constexpr replay_page_cache forgotten_page()
{
    replay_page_cache c{};
    for (uint8_t& p : c.pressed) p = CACHE_NONE;
    c.camera = CACHE_NONE;
    c.selection = CACHE_NONE;
    c.time = CACHE_NONE_WORD;
    c.current = CACHE_NONE_WORD;
    c.target = CACHE_NONE_WORD;
    return c;
}

} // namespace

static_assert(VIDEO_PAGES == 2);
replay_page_cache replay_page_caches[VIDEO_PAGES] = {forgotten_page(), forgotten_page()};

namespace {
constexpr uint16_t INPUT_ACTIVATION_HELD = 0x30;
constexpr uint16_t PC_SCAN_CTRL = 29;
constexpr uint16_t KEY_NEXT_CAMERA = 'c';
constexpr uint16_t KEY_CONTROL_MOVED = 1;
// The bar's texts and marks.
constexpr int16_t TOTAL_TIME_X = 216;
constexpr int16_t CURRENT_TIME_X = 152;
constexpr int16_t TIME_Y = 187;
constexpr int16_t TIMELINE_X = 154;
constexpr int16_t TIMELINE_Y = 177;
constexpr int16_t TIMELINE_BAR_WIDTH = 116;
constexpr int16_t TIMELINE_MARK = 6;
constexpr int16_t WAIT_TEXT_Y = 100;
constexpr int32_t BACK_TO_START_WAIT_TICKS = 50;
constexpr uint16_t SEEK_SETTLE_ELAPSED = 1000;
constexpr int TIME_CHARS = 16;
constexpr int RACE_TEXT_CHARS = 256;
constexpr uint8_t LOAD_WAIT_ROW = 150;
constexpr const char* REPLAY_SHAPE_IDS =
    "rplyrpicrpacrpmcrptcbof6bof5bof4bof3bof2bof1bof0zoompannbon6bon5bon4bon3bon2bon1bof0zoompann";

enum class pass_step { end, go_on };

// --- drawing -----------------------------------------------------------------

// The bar is drawn into the current target, the mouse pointer hidden
// meanwhile; the caller's target, clip and font are given back afterwards.
// The race frame's full redraw draws the whole bar into its render window,
// which the presentation then copies to the screen with the rest of the
// picture; the viewer's own drawing goes straight to the screen (see
// on_screen_begin).
struct bar_drawing {
    sprite_context context;
    uint8_t* font;
    uint8_t pointer_shown;
};

void bar_begin(bar_drawing* d)
{
    sprite_save_context(&d->context);
    d->font = active_font_definition;
    d->pointer_shown = mouse_transparent_mode;
    mouse_draw_opaque_check();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);
}

void bar_end(const bar_drawing* d)
{
    if (d->font != nullptr && d->font != active_font_definition) font_set_fontdef2(d->font);
    sprite_restore_context(&d->context);
    if (d->pointer_shown != 0) mouse_draw_transparent_check();
}

// The viewer's input pass, its seeking and its menu draw on the screen (with
// page flipping on the page being drawn); the caller's target comes back at
// the end.
void on_screen_begin(sprite_context* saved)
{
    sprite_save_context(saved);
    if (video_uses_page_flipping == 0) sprite_select_screen();
}

void on_screen_end(const sprite_context* saved) { sprite_restore_context(saved); }

void draw_shape(const uint8_t* shape)
{
    if (shape != nullptr) shape2d_rle_copy_position_clipped(shape);
}

const uint8_t* control_image(uint8_t control, bool pressed)
{
    if (control >= REPLAY_CONTROLS) return nullptr;
    if (pressed) return rplyshapes[REPLAY_SHAPE_PRESSED + control];
    return rplyshapes[REPLAY_SHAPE_NORMAL + control];
}

// A race time in the LED font.
void draw_time(uint16_t ticks, int16_t x)
{
    if (fontledresptr == nullptr) return;
    char text[TIME_CHARS];
    format_frame_as_string(text, sizeof text, ticks, 1);
    font_set_fontdef2(fontledresptr);
    font_set_colors(as_u8(dialog_fnt_colour), 0);
    font_draw_text_opaque(text, x, TIME_Y);
}

void forget_page(replay_page_cache* c)
{
    // Byte for byte as at program start, the padding too (a copy of a
    // record need not copy its padding).
    std::memset(c, 0, sizeof *c);
    std::memset(c->pressed, CACHE_NONE, sizeof c->pressed);
    c->camera = CACHE_NONE;
    c->selection = CACHE_NONE;
    c->time = CACHE_NONE_WORD;
    c->current = CACHE_NONE_WORD;
    c->target = CACHE_NONE_WORD;
}

uint8_t mode_count() { return game_camera_buttons_count[cameramode & 3]; }

// What changed on the bar, drawn on the screen.
void draw_bar_on_screen(uint16_t current, uint16_t target)
{
    sprite_context saved;
    on_screen_begin(&saved);
    replay_controls_draw(current, target);
    on_screen_end(&saved);
}

void draw_bar() { draw_bar_on_screen(state.frame, elapsed_time2); }

void press_only(uint16_t control)
{
    std::memset(replay_control_active, 0, sizeof replay_control_active);
    if (control < REPLAY_CONTROLS) replay_control_active[control] = 1;
}

// --- texts -------------------------------------------------------------------

// "wai" in the middle of the screen while a seek re-simulates (the text up to
// its dialog line end).
void draw_wait_text()
{
    char buffer[RACE_TEXT_CHARS];
    const char* text = dialog_race_text("wai", buffer, sizeof buffer);
    if (text == nullptr) return;
    char line[RACE_TEXT_CHARS];
    size_t n = 0;
    for (; text[n] != '\0' && text[n] != DIALOG_LINE_BREAK && n + 1 < sizeof line; ++n) line[n] = text[n];
    line[n] = '\0';
    sprite_context saved;
    on_screen_begin(&saved);
    bar_drawing d;
    bar_begin(&d);
    font_set_colors(as_u8(dialog_fnt_colour), 0);
    font_draw_text(line, font_centered_text_x(line), WAIT_TEXT_Y);
    bar_end(&d);
    on_screen_end(&saved);
}

// --- camera ------------------------------------------------------------------

// "+": the trackside camera higher, any other camera closer. 1 when changed.
bool zoom_in()
{
    if (cameramode == CAMERA_TRACKSIDE) {
        if (camera_track_height_offset >= REPLAY_HEIGHT_MAX) return false;
        camera_track_height_offset = as_i16(camera_track_height_offset + REPLAY_ZOOM_STEP);
        return true;
    }
    if (custom_camera.distance <= REPLAY_DISTANCE_MIN) return false;
    custom_camera.distance = as_i16(custom_camera.distance - REPLAY_ZOOM_STEP);
    return true;
}

bool zoom_out()
{
    if (cameramode == CAMERA_TRACKSIDE) {
        if (camera_track_height_offset <= 0) return false;
        camera_track_height_offset = as_i16(camera_track_height_offset - REPLAY_ZOOM_STEP);
        return true;
    }
    if (custom_camera.distance > REPLAY_DISTANCE_MAX) return false;
    custom_camera.distance = as_i16(custom_camera.distance + REPLAY_ZOOM_STEP);
    return true;
}

bool pitch_by(int16_t step)
{
    const int32_t pitch = int32_t{custom_camera.elevation} + step;
    if (pitch > REPLAY_PITCH_LIMIT || pitch < -REPLAY_PITCH_LIMIT) return false;
    custom_camera.elevation = as_i16(pitch);
    return true;
}

pass_step changed(bool change) { return change ? pass_step::end : pass_step::go_on; }

// With Ctrl, or while the pan control is held, the keys move the camera.
// Returns false for the keys it does not take.
bool camera_keys(uint16_t k, pass_step* step)
{
    switch (k) {
    case '+': *step = changed(zoom_in()); return true;
    case '-': *step = changed(zoom_out()); return true;
    case KEY_UP: *step = changed(pitch_by(REPLAY_PAN_STEP)); return true;
    case KEY_DOWN: *step = changed(pitch_by(-REPLAY_PAN_STEP)); return true;
    case KEY_LEFT:
        custom_camera.heading_offset = as_i16(custom_camera.heading_offset - REPLAY_PAN_STEP);
        *step = pass_step::end;
        return true;
    case KEY_RIGHT:
        custom_camera.heading_offset = as_i16(custom_camera.heading_offset + REPLAY_PAN_STEP);
        *step = pass_step::end;
        return true;
    default: return false;
    }
}

// The direction of the mouse from the pan button's centre as an arrow key.
uint16_t pan_direction_key()
{
    const int16_t cx = legacy_s16_div_or_zero(as_i16(replay_pan_button_left + replay_pan_button_right), 2);
    const int16_t cy = legacy_s16_div_or_zero(as_i16(replay_pan_button_top + replay_pan_button_bottom), 2);
    const int16_t angle = polarAngle(as_i16(mouse_xpos - cx), as_i16(cy - mouse_ypos));
    static constexpr uint16_t keys[4] = {KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT};
    return keys[sar16(as_i16(angle + 128), 8) & 3];
}

// --- seeking -----------------------------------------------------------------

// Holding seek forward or backward moves a target; on release the race is
// re-simulated up to it.
void seek(uint8_t control)
{
    const bool forward = control == REPLAY_CONTROL_SEEK_FORWARD;
    is_in_replay = 1;
    audio_carstate();
    press_only(control);
    const uint16_t from = elapsed_time2;
    const uint16_t length = gameconfig.replay_length;
    const uint16_t room = forward ? (from < length ? as_u16(length - from) : 0) : from;
    auto target_of = [&](int32_t g) {
        const uint16_t ticks = as_u16(legacy_s32_div_or_zero(g, REPLAY_SEEK_UNITS_PER_TICK));
        return forward ? as_u16(from + ticks) : as_u16(from - ticks);
    };
    int32_t g = replay_seek_grow(REPLAY_SEEK_START, 0, room);
    for (;;) {
        const uint32_t d = timer_get_delta_alt();
        g = replay_seek_grow(g, d, room);
        draw_bar_on_screen(state.frame, target_of(g));
        input_do_checking(as_u16(d));
        if ((input_combined_flags & INPUT_ACTIVATION_HELD) == 0) break;
    }
    uint16_t target = target_of(g);
    if (forward && target > length) target = length;
    if (forward || target != from) {
        press_only(REPLAY_CONTROL_PAUSE);
        draw_wait_text();
        frame_keenscan_reset();
        restore_gamestate(target);
        const uint16_t snapshot = state.frame;
        elapsed_time2 = target;
        while (state.frame < target) {
            update_gamestate();
            if (forward) {
                draw_bar_on_screen(state.frame, target);
            } else {
                const uint32_t slide = replay_rewind_interpolate(as_u16(from - target), as_u16(target - state.frame),
                                                                 as_u16(target - snapshot));
                draw_bar_on_screen(as_u16(target + slide), target);
                input_do_checking(1);
            }
        }
    }
    draw_bar();
    input_do_checking(SEEK_SETTLE_ELAPSED);
}

void back_to_start()
{
    is_in_replay = 1;
    audio_carstate();
    press_only(REPLAY_CONTROL_START);
    draw_bar();
    frame_keenscan_reset();
    restore_gamestate(0);
    timer_wait_ticks(BACK_TO_START_WAIT_TICKS);
    press_only(REPLAY_CONTROL_PAUSE);
    draw_bar();
}

pass_step activate(uint8_t control)
{
    switch (control) {
    case REPLAY_CONTROL_SEEK_FORWARD:
    case REPLAY_CONTROL_SEEK_BACKWARD:
        seek(control);
        return pass_step::end;
    case REPLAY_CONTROL_FAST:
        is_in_replay = 0;
        replay_playback_speed = 3;
        press_only(control);
        return pass_step::go_on;
    case REPLAY_CONTROL_PLAY:
        is_in_replay = 0;
        replay_playback_speed = 0;
        press_only(control);
        return pass_step::go_on;
    case REPLAY_CONTROL_PAUSE:
        is_in_replay = 1;
        audio_carstate();
        press_only(control);
        return pass_step::go_on;
    case REPLAY_CONTROL_START:
        back_to_start();
        return pass_step::end;
    case REPLAY_CONTROL_MENU:
        replay_pause_menu();
        return pass_step::end;
    default:
        return pass_step::go_on;
    }
}

// The other keys: selection moves, zoom, the menu and the buttons.
pass_step control_keys(uint16_t k, uint8_t count)
{
    uint8_t& selected = replay_selected_control;
    switch (k) {
    case '+': return changed(zoom_in());
    case '-': return changed(zoom_out());
    case KEY_UP:
        if (selected == REPLAY_CONTROL_ZOOM) return changed(zoom_in());
        selected = replay_control_up_neighbor[selected];
        return pass_step::go_on;
    case KEY_DOWN:
        if (selected == REPLAY_CONTROL_ZOOM) return changed(zoom_out());
        selected = replay_control_down_neighbor[selected];
        return pass_step::go_on;
    case KEY_LEFT:
        if (replay_control_left_neighbor[selected] <= count) selected = replay_control_left_neighbor[selected];
        return pass_step::go_on;
    case KEY_RIGHT:
        selected = replay_control_right_neighbor[selected];
        return pass_step::go_on;
    case KEY_ESC:
        // The race menu holds Esc off as it opens (check_input).
        replay_pause_menu();
        return pass_step::end;
    case KEY_ENTER:
    case KEY_SPACE:
        return selected < REPLAY_BUTTONS ? activate(selected) : pass_step::go_on;
    default:
        return pass_step::go_on;
    }
}

void input_pass()
{
    const uint8_t count = mode_count();
    if (replay_selected_control >= REPLAY_CONTROLS) replay_selected_control = REPLAY_CONTROL_MENU;
    if (replay_selected_control > count && cameramode != CAMERA_CUSTOM) replay_selected_control = count;
    for (;;) {
        // Keys, and the mouse over the controls. Paused, the look waits for
        // input or the next tick (nothing moves in between); playing, it
        // takes no time, for the race loop paces the pictures.
        uint16_t k = input_checking(as_u16(is_in_replay != 0 ? timer_poll_delta() : timer_get_delta_alt()));
        const int16_t hit = mouse_multi_hittest(as_i16(count + 1), game_camera_buttons);
        if (hit >= 0) {
            if (hit != replay_selected_control && k == 0) k = KEY_CONTROL_MOVED;
            replay_selected_control = static_cast<uint8_t>(hit);
            if (k == KEY_ENTER || k == KEY_SPACE) {
                if (hit == REPLAY_CONTROL_ZOOM) {
                    const int16_t middle =
                        legacy_s16_div_or_zero(as_i16(replay_zoom_button_top + replay_zoom_button_bottom), 2);
                    k = mouse_ypos > middle ? KEY_DOWN : KEY_UP;
                } else if (hit == REPLAY_CONTROL_PAN) {
                    k = pan_direction_key();
                }
            }
        } else if ((k == KEY_ENTER || k == KEY_SPACE) && mouse_multi_hittest(1, &replay_hidden_bar_camera_button) == 0) {
            k = KEY_NEXT_CAMERA;
        }
        // The race keys first.
        if (k != 0 && k != KEY_ESC && handle_ingame_kb_shortcuts(k) != 0) return;
        // Playing with nothing to do: the pass ends. Else the bar is shown.
        if (is_in_replay == 0 && k == 0) {
            if (replaybar_enabled != 0) draw_bar();
            return;
        }
        if (replaybar_enabled == 0) {
            is_in_replay_copy = 255;
            viewport_bottom_cache = -1;
        }
        draw_bar();
        // Camera keys, then the bar's own keys.
        if (k != 0) {
            pass_step step = pass_step::go_on;
            const bool pan_held =
                replay_selected_control == REPLAY_CONTROL_PAN && (input_combined_flags & INPUT_ACTIVATION_HELD) != 0;
            const bool camera = kb_get_key_state(PC_SCAN_CTRL) != 0 || pan_held;
            if (!(camera && camera_keys(k, &step))) step = control_keys(k, count);
            if (step == pass_step::end) return;
        }
        // Paused: the pass goes on until a frame is due; playing: until no key.
        if (is_in_replay != 0) {
            if (frame_fps_expire_idle() != 0) return;
            draw_bar();
        }
    }
}

// --- pause menu ----------------------------------------------------------------

// The set-up shared by restart and drive on: the race goes on from the state
// as it is, driven by the player.
void driving_setup()
{
    replay_filename[0] = '\0';
    camera_select_mode(0);
    press_only(REPLAY_CONTROL_PLAY);
    draw_bar();
    state.end_countdown = 0;
    state.end_reason = 0;
    dashb_toggle = 1;
    show_penalty_counter = 0;
    followOpponentFlag = 0;
    game_replay_mode = 0;
    is_in_replay = 0;
    replay_playback_speed = 0;
    mouse_minmax_position(mouse_driving_enabled);
    check_input();
    kbormouse = 0;
}

void restart()
{
    check_input();
    frame_keenscan_reset();
    init_game_state_with_frame_rate_byte(as_u8(configured_frame_rate));
    replay_recording_flags = 1;
    gameconfig.replay_length = 0;
    elapsed_time2 = 0;
    replay_overflow_acknowledged_word &= 0xFF00u;
    driving_setup();
}

// Drive on from the shown position; false when the player cancelled.
bool drive_on()
{
    if ((replay_recording_flags & 2u) == 0) {
        if (state.frame < gameconfig.replay_length) {
            char buffer[RACE_TEXT_CHARS];
            const int16_t answer = show_dialog(DIALOG_MENU, 1, dialog_race_text("con", buffer, sizeof buffer),
                                               DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
            if (answer != 0) return false;
            replay_recording_flags = 3;
        } else {
            replay_recording_flags = 1;
        }
    } else {
        replay_recording_flags = 3;
    }
    elapsed_time2 = state.frame;
    gameconfig.replay_length = state.frame;
    return true;
}

bool same_id(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

void load_replay()
{
    replay_recording_flags = 0;
    audio_carstate();
    if (do_fileselect_dialog(replay_directory, replay_filename_input, sizeof replay_filename_input, ".rpl",
                             dialog_text("rep")) == 0)
        return;
    waitflag = LOAD_WAIT_ROW;
    show_waiting();
    const game_config before = gameconfig;
    const uint8_t previous_scenery = track_element_map[TRACK_SCENERY_BYTE];
    // Mend: the DOS program loaded with the fatal reader (a bad file ended the
    // game) and read straight over the race; a replay that the checked load
    // refuses (unreadable, damaged, a scenery without a sky, a car that is not
    // there, a track that cannot be set up) leaves the race as it was and
    // says so. The load sets the track up itself.
    if (file_load_replay_checked(replay_directory, replay_filename_input) != 0) {
        show_message(DIALOG_REPLAY_REFUSED_TEXT);
        return;
    }
    dashb_toggle = 0;
    ghost_end_race();
    ghost_check_track();
    const game_config& now = gameconfig;
    if (!same_id(now.player_car_id, before.player_car_id) || track_element_map[TRACK_SCENERY_BYTE] != previous_scenery ||
        now.opponent_number != before.opponent_number ||
        (now.opponent_number != 0 && !same_id(now.opponent_car_id, before.opponent_car_id))) {
        free_player_cars();
        // Mend: a set-up that fails here (memory) left the DOS program racing
        // with half its resources; the race ends instead, without results.
        if (setup_player_cars() != 0) {
            replay_recording_flags = 0;
            race_exit_request = 2;
            return;
        }
    } else if (now.opponent_number != 0) {
        ensure_file_exists(2);
        load_opponent_data();
    }
    framespersec = gameconfig.frames_per_second;
    frame_keenscan_reset();
    init_game_state(-1);
}

void save_replay()
{
    audio_carstate();
    for (;;) {
        if (do_savefile_dialog(replay_directory, replay_filename_input, dialog_text("rep")) == 0) return;
        char path[FILE_PATH_BUF_CHARS];
        if (file_build_path(replay_directory, replay_filename_input, ".rpl", path, sizeof path) != 0) {
            if (file_find(path) != nullptr) {
                const int16_t answer = show_dialog(DIALOG_MENU, 1, dialog_text("fex"), DIALOG_CENTRED, DIALOG_CENTRED,
                                                   dialog_border_color, nullptr, 0, 0);
                if (answer < 1) return;
            }
            if (file_write_replay(path) == 0) return;
        }
        show_message(dialog_text("ser"));
    }
}

void view_options()
{
    int16_t disabled[REPLAY_VIEW_CHOICES] = {};
    disabled[4] = gameconfig.opponent_number == 0 && ghost_car_state() == nullptr ? 1 : 0;
    char buffer[RACE_TEXT_CHARS];
    switch (show_dialog(DIALOG_MENU, 1, dialog_race_text("mdo", buffer, sizeof buffer), DIALOG_CENTRED, DIALOG_CENTRED,
                        dialog_border_color, disabled, REPLAY_VIEW_CHOICES, 0)) {
    case 0: dashb_toggle = dashb_toggle == 0 ? 1 : 0; break;
    case 1: replaybar_toggle = replaybar_toggle == 0 ? 1 : 0; break;
    case 2: camera_select_mode(static_cast<uint8_t>((cameramode + 1) & 3)); break;
    case 3: show_graphic_levels_menu(); break;
    case 4: followOpponentFlag = followOpponentFlag == 0 ? 1 : 0; break;
    default: break;
    }
}

} // namespace

int32_t replay_seek_grow(int32_t g, uint32_t d, uint16_t limit)
{
    int32_t rate = legacy_s32_div_or_zero(g, 50) + 3;
    if (rate > REPLAY_SEEK_RATE_MAX) rate = REPLAY_SEEK_RATE_MAX;
    int64_t next = int64_t{g} + int64_t{d} * rate;
    const int64_t most = int64_t{limit} * REPLAY_SEEK_UNITS_PER_TICK;
    if (next > most) next = most;
    return static_cast<int32_t>(next);
}

void replay_controls_draw(uint16_t a, uint16_t b)
{
    if (rplyshapes[REPLAY_SHAPE_BAR] == nullptr) return;
    const uint8_t page = dashboard_buffer_index < VIDEO_PAGES ? dashboard_buffer_index : 0;
    replay_page_cache& c = replay_page_caches[page];
    bar_drawing d;
    bar_begin(&d);
    // 1. The bar, and the total time.
    if (replay_controls_drawn[page] == 0) {
        replay_controls_drawn[page] = 1;
        // Mend: the DOS program forgot only the buttons, the camera icon and
        // the selection here, so a bar drawn again over a paused replay showed
        // no current time and no timeline until they changed.
        forget_page(&c);
        draw_shape(rplyshapes[REPLAY_SHAPE_BAR]);
        draw_time(as_u16(elapsed_time1 + gameconfig.replay_length), TOTAL_TIME_X);
    }
    // 2. The current time.
    const uint16_t shown = as_u16(elapsed_time1 + b);
    if (shown != c.time) {
        c.time = shown;
        draw_time(shown, CURRENT_TIME_X);
    }
    // 3. The camera icon.
    const uint8_t mode = cameramode & 3;
    if (mode != c.camera) {
        c.camera = mode;
        draw_shape(rplyshapes[REPLAY_SHAPE_CAMERA + mode]);
        if (replay_selected_control > game_camera_buttons_count[mode]) replay_selected_control = game_camera_buttons_count[mode];
        if (c.selection != CACHE_NONE && c.selection > REPLAY_CONTROL_MENU) c.selection = CACHE_NONE;
    }
    // 4. The timeline.
    const uint16_t length = gameconfig.replay_length;
    const int32_t e = static_cast<int32_t>(replay_timeline_position(a, length, REPLAY_TIMELINE_WIDTH));
    const int32_t f = static_cast<int32_t>(replay_timeline_position(b, length, REPLAY_TIMELINE_WIDTH));
    if (e != c.current || f != c.target) {
        c.current = e;
        c.target = f;
        sprite_fill_rect_clipped(TIMELINE_X, TIMELINE_Y, TIMELINE_BAR_WIDTH, TIMELINE_MARK, replay_timeline_background_color);
        sprite_fill_rect_clipped(as_i16(TIMELINE_X + e), TIMELINE_Y, TIMELINE_MARK, TIMELINE_MARK, as_u8(dialog_fnt_colour));
        sprite_draw_rect_outline(as_i16(TIMELINE_X + f), TIMELINE_Y, as_i16(TIMELINE_X + TIMELINE_MARK - 1 + f),
                                 TIMELINE_Y + TIMELINE_MARK - 1, replay_marker_color);
    }
    // 5. The buttons and the selection.
    bool same = replay_selected_control == c.selection;
    for (int i = 0; i < REPLAY_BUTTONS; ++i) same = same && replay_control_active[i] == c.pressed[i];
    if (!same) {
        if (c.selection < REPLAY_CONTROLS) draw_shape(control_image(c.selection, replay_control_active[c.selection] != 0));
        for (int i = 0; i < REPLAY_BUTTONS; ++i)
            if (replay_control_active[i] == 0 && c.pressed[i] != 0) draw_shape(control_image(static_cast<uint8_t>(i), false));
        for (int i = 0; i < REPLAY_BUTTONS; ++i)
            if (replay_control_active[i] != 0) draw_shape(control_image(static_cast<uint8_t>(i), true));
        const uint8_t s = replay_selected_control < REPLAY_CONTROLS ? replay_selected_control : REPLAY_CONTROL_MENU;
        const menu_button_rect& r = game_camera_buttons[s];
        sprite_draw_rect_outline(r.x1, r.y1, r.x2, r.y2, replay_marker_color);
        std::memcpy(c.pressed, replay_control_active, sizeof c.pressed);
        c.selection = s;
    }
    bar_end(&d);
}

void replay_pause_menu_disabled(int16_t disabled[REPLAY_MENU_CHOICES])
{
    for (int i = 0; i < REPLAY_MENU_CHOICES; ++i) disabled[i] = 0;
    disabled[1] = (replay_recording_flags & 4u) == 0 ? 1 : 0;
    disabled[3] = state.player.crash_state != 0 ? 1 : 0;
    disabled[5] = gameconfig.replay_length == 0 || elapsed_time1 != 0 ? 1 : 0;
}

void replay_pause_menu()
{
    is_in_replay = 1;
    audio_carstate();
    press_only(REPLAY_CONTROL_PAUSE);
    draw_bar();
    full_redraw_frames_remaining = as_u8(video_page_count);
    int16_t disabled[REPLAY_MENU_CHOICES];
    replay_pause_menu_disabled(disabled);
    char buffer[RACE_TEXT_CHARS];
    const int16_t choice = show_dialog(DIALOG_MENU, 1, dialog_race_text("men", buffer, sizeof buffer), DIALOG_CENTRED,
                                       DIALOG_CENTRED, dialog_border_color, disabled, REPLAY_MENU_CHOICES, 0);
    switch (choice) {
    case 1:
    case 7:
        update_crash_state(CRASH_TYPE_ABORT, 0);
        race_exit_request = 2;
        if (choice == 7) replay_recording_flags = 0;
        break;
    case 2:
        restart();
        return;
    case 3:
        if (!drive_on()) break;
        driving_setup();
        return;
    case 4: load_replay(); break;
    case 5: save_replay(); break;
    case 6: view_options(); break;
    default: break;
    }
    check_input();
}

void loop_game(int16_t mode, uint16_t a, uint16_t b)
{
    switch (mode) {
    case LOOP_GAME_LOCATE:
        if (sdgameresptr != nullptr) locate_many_resources(sdgameresptr, REPLAY_SHAPE_IDS, rplyshapes);
        else std::memset(rplyshapes, 0, sizeof rplyshapes);
        press_only(REPLAY_CONTROL_PAUSE);
        break;
    case LOOP_GAME_DRAW: replay_controls_draw(a, b); break;
    case LOOP_GAME_PRESS: press_only(a); break;
    case LOOP_GAME_INPUT: input_pass(); break;
    default: break;
    }
}

void replay_viewer_reset()
{
    std::memset(rplyshapes, 0, sizeof rplyshapes);
    replay_selected_control = REPLAY_CONTROL_MENU;
    std::memset(replay_control_active, 0, sizeof replay_control_active);
    for (replay_page_cache& c : replay_page_caches) forget_page(&c);
}
