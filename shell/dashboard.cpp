// SPDX-License-Identifier: GPL-2.0-or-later
// The cockpit dashboard (see the header): loading and freeing its pictures
// and panels, the background, the per-page redraw of gearbox, wheel,
// instruments and steering marker, and the part drawn over the 3D view.
#include "shell/dashboard.h"

#include <algorithm>
#include <cstring>

#include "render/drawing_target.h"
#include "render/frame_present.h"
#include "render/frame_camera.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/rle_blit.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/video_geometry.h"
#include "shell/menu_input.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

// The loaded "stdb" bank of the player's car. dashboard_free releases it and sets it back to null,
// so a second free does nothing.
uint8_t* stdbresptr;
// Shapes of "stda" in the order of the id string given to locate_many_resources in dashboard_load.
// dashboard_update indexes the first three directly by the wheel position 0, 1 or 2.
uint8_t* whlshapes[DASHBOARD_WHEEL_SHAPES];
// Shapes of "stdb" in the order of their id string. The marker's buffers sit at
// DASHBOARD_MARKER_BUFFER + page, one per video page, each holding what the marker covered on that
// page.
uint8_t* gnobshapes[DASHBOARD_KNOB_SHAPES];
// Located only when the car's speedometer is digital. Otherwise every entry stays null and
// draw_digit skips it.
uint8_t* digshapes[DASHBOARD_DIGITS];
// Located with locate_shape_fatal, so it is set after every load that returns. setup_car_shapes
// draws the background and updates only while it is non-null.
uint8_t* dashshapeptr;
// Optional: null when "stda" has no "roof", and roofbmpheight is then 0.
uint8_t* roofshapeptr;
// Kept only together with dasmshapeptr: dashboard_load clears both when either is missing.
uint8_t* dastshapeptr;
uint8_t* dasmshapeptr;
// The y of "dast", or 0 when it is absent. dashboard_draw_overlap draws nothing while this is 0.
int16_t dastbmp_y;
// Sized to the instruments shape, with its width multiplied by video_shape_width_scale.
sprite* dashboard_instrument_sprite;
// Either the same sprite as the instrument panel (when the gearbox fits inside it) or its own.
// dashboard_free frees it only in the second case.
sprite* dashboard_gearbox_sprite;

// Per-page caches of what each video page shows, so that with page flipping each buffer is
// compared with its own last picture. They are indexed by dashboard_page.
uint8_t dashboard_gear_knob_visible_cache[VIDEO_PAGES];
int16_t dashboard_gear_knob_x_cache[VIDEO_PAGES];
int16_t dashboard_gear_knob_y_cache[VIDEO_PAGES];
int16_t dashboard_wheel_shape_cache[VIDEO_PAGES];
int16_t dashboard_speed_index_cache[VIDEO_PAGES];
int16_t dashboard_rpm_index_cache[VIDEO_PAGES];
int16_t dashboard_steering_position_cache[VIDEO_PAGES];
int16_t dashboard_steering_dot_x_cache[VIDEO_PAGES];
int16_t dashboard_steering_dot_y_cache[VIDEO_PAGES];

namespace {

// Byte offsets of the instrument geometry in the car's "simd" record.
constexpr int32_t SPEC_NEEDLE_COLOURS = 174;
// Pairs of bytes (x, y), one per steering marker entry. Entry 0 is the centre, and entries for the
// left side are mirrored from the right-hand ones.
constexpr int32_t SPEC_MARKER_TABLE = 234;
constexpr int32_t SPEC_SPEEDOMETER_X = 296;
constexpr int32_t SPEC_SPEEDOMETER_Y = 298;
constexpr int32_t SPEC_SPEEDOMETER_POSITIONS = 300;
constexpr int32_t SPEC_SPEEDOMETER_POINTS = 302; // digital: hundreds, tens, units
constexpr int32_t SPEC_RPM_X = 510; // its y follows at 512
constexpr int32_t SPEC_RPM_POSITIONS = 514;
constexpr int32_t SPEC_RPM_POINTS = 516;

// Analog speedometer index = drive_speed / 640. For example, a drive_speed of 6400 gives position
// 10.
constexpr uint16_t SPEED_PER_NEEDLE_POSITION = 640;
// Rev counter index = rpm >> 7. For example, an rpm of 3840 gives position 30.
constexpr unsigned RPM_SHIFT = 7;
// Digital speed shown = drive_speed >> 8. For example, 25600 shows 100.
constexpr unsigned DIGITAL_SPEED_SHIFT = 8;
// Marker entry = steering / 8. For example, steering 20 gives entry 2.
constexpr int16_t MARKER_STEERING_STEP = 8;
// Steering at which the wheel shows turned.
constexpr int16_t WHEEL_TURN_STEERING = 88;

// "stda" / "stdb" and four characters of the car id.
constexpr int BANK_NAME_CHARS = 9;

// The drawing target the dashboard was asked to draw on (the screen or, with
// page flipping, the back buffer), with the clip it has now.
sprite dashboard_screen_target;

// A byte of the player's record; 0 outside it.
uint8_t spec_byte(int32_t offset)
{
    // Offsets outside the record read as 0, so a bad table offset draws at 0 instead of reading
    // past the record.
    return offset >= 0 && offset < CAR_SPEC_RECORD_SIZE ? simd_player.record[offset] : 0;
}
int16_t spec_word(int32_t offset)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234, taken as signed.
    return as_i16(spec_byte(offset) | (spec_byte(offset + 1) << 8));
}

// Writes the four-character prefix, then the car id up to its first NUL or four characters, then a
// terminator. The result is at most 8 characters plus the NUL, which is BANK_NAME_CHARS.
void make_bank_name(char* out, const char* prefix)
{
    std::memcpy(out, prefix, 4);
    int n = 4;
    for (int i = 0; i < 4 && gameconfig.player_car_id[i] != '\0'; ++i) out[n++] = gameconfig.player_car_id[i];
    out[n] = '\0';
}

// Only the low bit of the buffer index is used, so the caches are read at page 0 or 1.
uint8_t dashboard_page() { return static_cast<uint8_t>(dashboard_buffer_index & 1u); }

// While frames of a full redraw remain, dashboard_update redraws the wheel, the instruments and
// the marker whatever the caches say.
bool full_redraw_pending() { return full_redraw_frames_remaining != 0; }

// Saves the current target, with its clip, before switching to the panel, so that the next
// select_screen returns to it. Calls must pair in that order.
void select_panel(const sprite* panel)
{
    dashboard_screen_target = drawing_sprite;
    sprite_select_target(panel);
}
void select_screen() { sprite_select_target(&dashboard_screen_target); }

// The clamp of a needle index to the positions of the car's dial.
// Mend: the DOS program capped the index at positions - 1 only, so a count of
// 0 gave index -1 and a count past the table read its end points past the
// record; the cap is the table's size and a count of 0 or less shows no needle.
int16_t needle_index(uint16_t value, int16_t positions, int16_t table_entries)
{
    // With positions 40 and a table of 32 entries, last is 31: a value of 50 shows at 31, and a
    // value of 10 at 10.
    if (positions <= 0) return DASHBOARD_NO_INDEX;
    const int16_t last = static_cast<int16_t>(std::min(positions, table_entries) - 1);
    return value > static_cast<uint16_t>(last) ? last : static_cast<int16_t>(value);
}

// Puts back what lay under the marker on the page; true when it did.
bool erase_marker(uint8_t page)
{
    // A cached y of 0 means nothing is drawn on this page. Clearing it afterwards makes a second
    // call do nothing.
    if (dashboard_steering_dot_y_cache[page] == 0) return false;
    sprite_putimage(gnobshapes[DASHBOARD_MARKER_BUFFER + page]);
    dashboard_steering_dot_y_cache[page] = 0;
    return true;
}

// Redraws the gearbox panel only when this page's cached knob differs from the car's, then copies
// the panel to the screen. The knob is drawn by AND with its mask, then OR with its picture.
void draw_gearbox(uint8_t page, const car_state& car)
{
    uint8_t* gbox = whlshapes[DASHBOARD_GEARBOX];
    if (car.shifting != 0 || car.shift_timer != 0) {
        const uint8_t shown = dashboard_gear_knob_visible_cache[page];
        const bool knob_still = car.knob_x == dashboard_gear_knob_x_cache[page] &&
                                car.knob_y == dashboard_gear_knob_y_cache[page] &&
                                (car.shift_timer == 0 || shown != 0);
        // DOS quirk: once the knob has arrived (shifting 0) the panel is drawn
        // again on every frame until the shift timer runs out, since the
        // shifting byte then differs from the shown flag. Kept on purpose.
        if (car.shifting == shown && knob_still) return;
        select_panel(dashboard_gearbox_sprite);
        shape2d_render_rle_clipped(gbox, 0, 0, BLIT_COPY);
        sprite_and_image_at_anchor(gnobshapes[DASHBOARD_KNOB_MASK], car.knob_x, car.knob_y);
        sprite_or_image_at_anchor(gnobshapes[DASHBOARD_KNOB], car.knob_x, car.knob_y);
        dashboard_gear_knob_visible_cache[page] = 1;
        dashboard_gear_knob_x_cache[page] = car.knob_x;
        dashboard_gear_knob_y_cache[page] = car.knob_y;
        select_screen();
        dashboard_copy_panel(dashboard_gearbox_sprite, gbox);
    } else if (dashboard_gear_knob_visible_cache[page] != 0) {
        // The panel as the dashboard picture shows it, without the knob.
        select_panel(dashboard_gearbox_sprite);
        // Draws the dashboard picture shifted by the dash position minus the gearbox position, so
        // the panel's origin lands on the gearbox's place. For example, dash at x 0 and gearbox at
        // x 100 renders at -100.
        shape2d_render_rle_clipped(dashshapeptr, as_i16(shape2d_get_pos_x(dashshapeptr) - shape2d_get_pos_x(gbox)),
                                   as_i16(shape2d_get_pos_y(dashshapeptr) - shape2d_get_pos_y(gbox)), BLIT_COPY);
        select_screen();
        dashboard_copy_panel(dashboard_gearbox_sprite, gbox);
        dashboard_gear_knob_visible_cache[page] = 0;
    }
}

// Digit place 0, 1 or 2 takes its (x, y) from the place-th byte pair after
// SPEC_SPEEDOMETER_POINTS. A digit outside 0..9, or one without a shape, is skipped.
void draw_digit(int16_t digit, int32_t place)
{
    const int32_t at = SPEC_SPEEDOMETER_POINTS + 2 * place;
    if (digit < 0 || digit >= DASHBOARD_DIGITS || digshapes[digit] == nullptr) return;
    shape2d_render_rle_clipped(digshapes[digit], spec_byte(at), spec_byte(at + 1), BLIT_COPY);
}

// The three-digit display: tens (unless 0) and units below 100; else the
// hundreds digit 1 or 2, then tens and units of the rest, the tens always.
void draw_digits(int16_t v)
{
    // Traces: 235 draws 2, 3, 5; 105 draws 1, 0, 5; 42 draws 4, 2; 7 draws only 7. From 300 up,
    // the tens value is 10 or more, and draw_digit draws nothing for it.
    int16_t rest = v;
    bool tens_always = false;
    if (v >= 200) {
        draw_digit(2, 0);
        rest = as_i16(v - 200);
        tens_always = true;
    } else if (v >= 100) {
        draw_digit(1, 0);
        rest = as_i16(v - 100);
        tens_always = true;
    }
    const int16_t tens = legacy_s16_div_or_zero(rest, 10);
    if (tens_always || tens != 0) draw_digit(tens, 1);
    draw_digit(legacy_s16_rem_or_zero(rest, 10), 2);
}

// A line from the dial centre (two words at centre and centre + 2) to the index-th byte pair of
// the point table.
void draw_needle(int32_t centre, int32_t points, int16_t index, uint16_t colour)
{
    const int32_t at = points + 2 * index;
    preRender_line(spec_word(centre), spec_word(centre + 2), spec_byte(at), spec_byte(at + 1), colour);
}

void draw_instruments(int16_t wheel, int16_t speedometer_y, int16_t speed, int16_t rpm)
{
    // The low byte colours the speedometer needle. The rev needle uses the high byte unless the
    // word is below 256: 0x0F0C gives 0x0C and 0x0F, while 0x000C gives 0x0C for both.
    const uint16_t colours = static_cast<uint16_t>(spec_word(SPEC_NEEDLE_COLOURS));
    select_panel(dashboard_instrument_sprite);
    shape2d_render_rle_clipped(whlshapes[DASHBOARD_INSTRUMENTS], 0, 0, BLIT_COPY);
    if (speedometer_y == DASHBOARD_DIGITAL_SPEEDOMETER) {
        draw_digits(speed);
    } else if (speedometer_y != DASHBOARD_NO_SPEEDOMETER && speed != DASHBOARD_NO_INDEX) {
        draw_needle(SPEC_SPEEDOMETER_X, SPEC_SPEEDOMETER_POINTS, speed, colours & 0xFFu);
    }
    if (rpm != DASHBOARD_NO_INDEX)
        draw_needle(SPEC_RPM_X, SPEC_RPM_POINTS, rpm, colours < 256 ? (colours & 0xFFu) : (colours >> 8));
    // Wheel 1 (centred) needs no cover. A turned wheel covers part of the instruments by AND with
    // its mask, then OR with its picture.
    if (wheel != 1) {
        const bool left = wheel == 0;
        shape2d_render_rle_clipped(whlshapes[left ? DASHBOARD_COVER_LEFT_MASK : DASHBOARD_COVER_RIGHT_MASK], 0, 0, BLIT_AND);
        shape2d_render_rle_clipped(whlshapes[left ? DASHBOARD_COVER_LEFT : DASHBOARD_COVER_RIGHT], 0, 0, BLIT_OR);
    }
    select_screen();
    dashboard_copy_panel(dashboard_instrument_sprite, whlshapes[DASHBOARD_INSTRUMENTS]);
}

void draw_marker(uint8_t page, int16_t m)
{
    // Keeps the marker above the replay bar.
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, height_above_replaybar);
    erase_marker(page);
    // The table holds the right-hand points only, so its entry is the magnitude of m.
    const int32_t entry = m >= 0 ? m : -static_cast<int32_t>(m);
    const int32_t at = SPEC_MARKER_TABLE + 2 * entry;
    int16_t x = spec_byte(at);
    const int16_t y = spec_byte(at + 1);
    // Left of centre the right-hand points mirrored about the x of entry 0.
    if (m < 0) x = as_i16(2 * spec_byte(SPEC_MARKER_TABLE) - x);
    uint8_t* buffer = gnobshapes[DASHBOARD_MARKER_BUFFER + page];
    // Captures what lies under the marker's place into this page's buffer, with x aligned by
    // video_x_alignment_mask, before the marker is drawn. This is what erase_marker puts back
    // later.
    sprite_clear_shape_alt(buffer, as_i16(shape2d_anchored_x(buffer, x) & video_x_alignment_mask),
                           shape2d_anchored_y(buffer, y));
    sprite_and_image_at_anchor(gnobshapes[DASHBOARD_MARKER_MASK], x, y);
    sprite_or_image_at_anchor(gnobshapes[DASHBOARD_MARKER], x, y);
    dashboard_steering_position_cache[page] = m;
    dashboard_steering_dot_x_cache[page] = x;
    // DOS quirk: y 0 also means "no marker drawn", so a marker on row 0 is
    // never put back. Kept on purpose.
    dashboard_steering_dot_y_cache[page] = y;
}

// Needs the player's "simd" record and gameconfig.player_car_id set first: the bank names and the
// digital check come from them.
void dashboard_load()
{
    char name[BANK_NAME_CHARS];
    make_bank_name(name, "stda");
    stdaresptr = file_load_resource(RESOURCE_TYPE_SHAPE2D_RES, name);
    make_bank_name(name, "stdb");
    stdbresptr = file_load_resource(RESOURCE_TYPE_SHAPE2D, name);
    locate_many_resources(stdaresptr, "whl1whl2whl3ins2gboxins1ins3inm1inm3", whlshapes);
    locate_many_resources(stdbresptr, "gnobgnabdot dotadot1dot2", gnobshapes);
    // Cleared first, so a car with an analog dial leaves every digit null.
    std::memset(digshapes, 0, sizeof digshapes);
    if (spec_word(SPEC_SPEEDOMETER_Y) == DASHBOARD_DIGITAL_SPEEDOMETER)
        locate_many_resources(stdaresptr, "dig0dig1dig2dig3dig4dig5dig6dig7dig8dig9", digshapes);

    const uint8_t* instruments = whlshapes[DASHBOARD_INSTRUMENTS];
    const uint8_t* gbox = whlshapes[DASHBOARD_GEARBOX];
    const uint16_t w = shape2d_get_width(instruments), h = shape2d_get_height(instruments);
    dashboard_instrument_sprite = sprite_make_wnd(as_i16(w * video_shape_width_scale), as_i16(h));
    // The gearbox shares the instrument panel when both its width and its height fit within the
    // instruments shape.
    if (shape2d_get_width(gbox) <= w && shape2d_get_height(gbox) <= h) {
        dashboard_gearbox_sprite = dashboard_instrument_sprite;
    } else {
        dashboard_gearbox_sprite =
            sprite_make_wnd(as_i16(shape2d_get_width(gbox) * video_shape_width_scale), as_i16(shape2d_get_height(gbox)));
    }

    dashshapeptr = locate_shape_fatal(stdaresptr, "dash");
    dashbmp_y = as_i16(shape2d_get_pos_y(dashshapeptr));
    roofshapeptr = locate_shape_nofatal(stdaresptr, "roof");
    roofbmpheight = roofshapeptr != nullptr ? as_i16(shape2d_get_height(roofshapeptr)) : 0;
    dastshapeptr = locate_shape_nofatal(stdaresptr, "dast");
    dasmshapeptr = locate_shape_nofatal(stdaresptr, "dasm");
    // Mend: the DOS program took "dasm" as present whenever "dast" was and
    // would have masked through a missing shape; without its mask the
    // overlapping part is not drawn.
    if (dasmshapeptr == nullptr) dastshapeptr = nullptr;
    // Together with the line above, keeps both overlap shapes or neither.
    if (dastshapeptr == nullptr) dasmshapeptr = nullptr;
    dastbmp_y = dastshapeptr != nullptr ? as_i16(shape2d_get_pos_y(dastshapeptr)) : 0;
    sprite_select_screen();
}

// Draws the roof (if any), the dash and the centred wheel. It then resets this page's caches:
// marker y 0 and knob flag 0 mean there is nothing to put back.
void dashboard_background()
{
    mouse_draw_opaque_check();
    if (roofshapeptr != nullptr) shape2d_rle_copy_at_position(roofshapeptr);
    shape2d_rle_copy_position_clipped(dashshapeptr);
    shape2d_rle_copy_position_clipped(whlshapes[DASHBOARD_WHEEL_CENTRE]);
    const uint8_t page = dashboard_page();
    dashboard_steering_dot_y_cache[page] = 0;
    dashboard_gear_knob_visible_cache[page] = 0;
    dashboard_wheel_shape_cache[page] = 0;
    // DASHBOARD_NO_INDEX here makes any needle index computed by the next update differ from the
    // cache.
    dashboard_speed_index_cache[page] = DASHBOARD_NO_INDEX;
    dashboard_rpm_index_cache[page] = DASHBOARD_NO_INDEX;
    replay_controls_drawn[page] = 0;
    mouse_draw_transparent_check();
}

// Draws in a fixed order: gearbox, wheel, instruments, then the marker last. The wheel and the
// instruments erase the marker before painting, and the marker is then drawn again on top.
void dashboard_update()
{
    const uint8_t page = dashboard_page();
    const car_state& car = state.player;
    // Without page flipping the drawing goes straight to the visible screen, so the mouse pointer
    // is handled around it.
    const bool hide_pointer = video_uses_page_flipping == 0;
    if (hide_pointer) mouse_draw_opaque_check();
    dashboard_screen_target = drawing_sprite;

    // 1. Gearbox panel.
    draw_gearbox(page, car);

    // 2. Wheel.
    const int16_t steering = car.steering;
    const int16_t m = legacy_s16_div_or_zero(steering, MARKER_STEERING_STEP);
    // Steering of -88 or less shows wheel 0, of 88 or more wheel 2, otherwise 1. For example,
    // steering 100 gives wheel 2 and m = 12.
    const int16_t wheel = steering <= -WHEEL_TURN_STEERING ? 0 : steering >= WHEEL_TURN_STEERING ? 2 : 1;
    bool erased = false;
    bool wheel_drawn = false;
    if (wheel != dashboard_wheel_shape_cache[page] || full_redraw_pending()) {
        // Puts back the marker's background before the wheel overwrites it. erased then forces the
        // marker to be redrawn in step 4.
        erased = erase_marker(page) || erased;
        shape2d_rle_copy_position_clipped(whlshapes[wheel]);
        dashboard_wheel_shape_cache[page] = wheel;
        wheel_drawn = true;
    }

    // 3. Instruments.
    const int16_t speedometer_y = spec_word(SPEC_SPEEDOMETER_Y);
    int16_t speed = DASHBOARD_NO_INDEX;
    if (speedometer_y == DASHBOARD_DIGITAL_SPEEDOMETER) {
        // The digital display shows this value itself, not an index into a table.
        speed = static_cast<int16_t>(car.drive_speed >> DIGITAL_SPEED_SHIFT);
    } else if (speedometer_y != DASHBOARD_NO_SPEEDOMETER) {
        speed = needle_index(legacy_u16_div_or_zero(car.drive_speed, SPEED_PER_NEEDLE_POSITION),
                             spec_word(SPEC_SPEEDOMETER_POSITIONS), DASHBOARD_SPEED_ENTRIES);
    }
    const int16_t rpm = needle_index(static_cast<uint16_t>(car.rpm >> RPM_SHIFT), spec_word(SPEC_RPM_POSITIONS),
                                     DASHBOARD_RPM_ENTRIES);
    // A new wheel picture forces the instruments too, since the wheel's cover overlaps them.
    if (wheel_drawn || full_redraw_pending() || speed != dashboard_speed_index_cache[page] ||
        rpm != dashboard_rpm_index_cache[page]) {
        erased = erase_marker(page) || erased;
        dashboard_speed_index_cache[page] = speed;
        dashboard_rpm_index_cache[page] = rpm;
        draw_instruments(wheel, speedometer_y, speed, rpm);
    }

    // 4. Steering marker.
    if (m != dashboard_steering_position_cache[page] || full_redraw_pending() || erased) draw_marker(page, m);

    if (hide_pointer) mouse_draw_transparent_check();
}

void dashboard_free()
{
    // A shared gearbox sprite is the instrument sprite, which is freed just below, so it must not
    // be freed twice.
    if (dashboard_gearbox_sprite != nullptr && dashboard_gearbox_sprite != dashboard_instrument_sprite)
        sprite_free_wnd(dashboard_gearbox_sprite);
    if (dashboard_instrument_sprite != nullptr) sprite_free_wnd(dashboard_instrument_sprite);
    dashboard_gearbox_sprite = nullptr;
    dashboard_instrument_sprite = nullptr;
    if (stdbresptr != nullptr) mmgr_free(stdbresptr);
    if (stdaresptr != nullptr) mmgr_free(stdaresptr);
    stdbresptr = nullptr;
    stdaresptr = nullptr;
    std::memset(whlshapes, 0, sizeof whlshapes);
    std::memset(gnobshapes, 0, sizeof gnobshapes);
    std::memset(digshapes, 0, sizeof digshapes);
    dashshapeptr = roofshapeptr = dastshapeptr = dasmshapeptr = nullptr;
    dastbmp_y = 0;
}

} // namespace

// LOAD and FREE always run. BACKGROUND and UPDATE do nothing while no dash shape is loaded. Any
// other mode is ignored.
void setup_car_shapes(int16_t mode)
{
    switch (mode) {
    case DASHBOARD_LOAD: dashboard_load(); break;
    case DASHBOARD_BACKGROUND:
        if (dashshapeptr != nullptr) dashboard_background();
        break;
    case DASHBOARD_UPDATE:
        if (dashshapeptr != nullptr) dashboard_update();
        break;
    case DASHBOARD_FREE: dashboard_free(); break;
    default: break;
    }
}

void dashboard_copy_panel(sprite* panel, const uint8_t* shape)
{
    // The clip is widened to SCREEN_WIDTH * video_shape_width_scale for the copy and set back to
    // SCREEN_WIDTH at the end. Its bottom stays at the top of the replay bar.
    sprite_set_target_clip_bounds(0, as_i16(SCREEN_WIDTH * video_shape_width_scale), 0, height_above_replaybar);
    const sprite& target = drawing_sprite;
    const int32_t x = as_i16(shape2d_get_pos_x(shape));
    const int32_t y = as_i16(shape2d_get_pos_y(shape));
    // The shape's part of the panel (all of it unless the panel is shared).
    const int32_t w = std::min<int32_t>(shape2d_get_width(shape), panel->width);
    const int32_t h = std::min<int32_t>(shape2d_get_height(shape), panel->row_count);
    const int32_t left = std::max<int32_t>(x, target.clip_left);
    const int32_t right = std::min<int32_t>(x + w, target.clip_right);
    const int32_t top = std::max<int32_t>(y, target.clip_top);
    const int32_t bottom = std::min<int32_t>(y + h, target.clip_bottom);
    if (left < right) {
        uint8_t* to_page = sprite_page(target);
        const uint8_t* from_page = sprite_page(*panel);
        const uint16_t count = static_cast<uint16_t>(right - left);
        for (int32_t row = top; row < bottom; ++row) {
            const int32_t to = sprite_row(target, row);
            const int32_t from = sprite_row(*panel, row - y);
            // Rows whose sprite_row is negative in either sprite are skipped.
            if (to < 0 || from < 0) continue;
            const uint16_t to_offset = as_u16(to + left);
            const uint16_t from_offset = as_u16(from + (left - x));
            // Each row goes to the hires hook, then is copied with blit_combine_run.
            render_hooks.hires_raster(to_page, to_offset, from_page, from_offset, count, BLIT_COPY, nullptr);
            blit_combine_run(to_page, to_offset, from_page, from_offset, count, BLIT_COPY);
        }
    }
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, height_above_replaybar);
}

void dashboard_draw_overlap(int16_t clipped)
{
    // Draws nothing while the dashboard is hidden or either overlap shape is missing.
    if (dashboard_visible == 0 || dastbmp_y == 0 || dastshapeptr == nullptr || dasmshapeptr == nullptr) return;
    // In both paths the mask is drawn first, then the picture is ORed over it.
    if (clipped != 0) {
        sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, height_above_replaybar);
        shape2d_rle_mask_position_clipped(dasmshapeptr);
        shape2d_rle_or_position_clipped(dastshapeptr);
    } else {
        shape2d_render_bmp_as_mask(dasmshapeptr);
        shape2d_render_rle(dastshapeptr, as_i16(shape2d_get_pos_x(dastshapeptr)), as_i16(shape2d_get_pos_y(dastshapeptr)),
                           BLIT_OR);
    }
}

// Sets every pointer and cache back to zero without freeing anything. Unlike dashboard_background,
// the speed and rpm caches become 0 here, not DASHBOARD_NO_INDEX.
void dashboard_reset()
{
    stdbresptr = nullptr;
    std::memset(whlshapes, 0, sizeof whlshapes);
    std::memset(gnobshapes, 0, sizeof gnobshapes);
    std::memset(digshapes, 0, sizeof digshapes);
    dashshapeptr = roofshapeptr = dastshapeptr = dasmshapeptr = nullptr;
    dastbmp_y = 0;
    dashboard_instrument_sprite = nullptr;
    dashboard_gearbox_sprite = nullptr;
    dashboard_screen_target = sprite{};
    for (int p = 0; p < VIDEO_PAGES; ++p) {
        dashboard_gear_knob_visible_cache[p] = 0;
        dashboard_gear_knob_x_cache[p] = 0;
        dashboard_gear_knob_y_cache[p] = 0;
        dashboard_wheel_shape_cache[p] = 0;
        dashboard_speed_index_cache[p] = 0;
        dashboard_rpm_index_cache[p] = 0;
        dashboard_steering_position_cache[p] = 0;
        dashboard_steering_dot_x_cache[p] = 0;
        dashboard_steering_dot_y_cache[p] = 0;
    }
}
