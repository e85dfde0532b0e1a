// SPDX-License-Identifier: GPL-2.0-or-later
// In-race texts, windshield crack, sinking, and the frame-rate and status
// overlays with their timing samples.
#include "render/race_overlays.h"

#include <cstdio>
#include <cstring>

#include "platform/timer_interrupt.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/legacy_render_stack.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/rle_blit.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/track_tables.h"

// Union of everything the last call to draw_ingame_text, init_crak or do_sinking touched. Each of
// them restarts it from empty_rect and returns it.
rect rect_ingame_text = empty_rect;

// A ring of the last RENDER_TIME_SAMPLES render times in nanoseconds. render_time_next is the slot
// to overwrite next, render_time_count how many slots are filled, and render_time_sum always the
// total of the filled slots.
uint64_t render_time_samples[RENDER_TIME_SAMPLES];
uint16_t render_time_next;
uint16_t render_time_count;
uint64_t render_time_sum;

// The frame-rate sample: the window starts at fps_sample_start and counts presented frames into
// fps_sample_frames. fps_sample_value holds the last computed rate, and fps_last_presented is when
// a frame was last presented.
uint8_t fps_display_enabled;
uint8_t fps_sample_started;
uint32_t fps_sample_start;
uint16_t fps_sample_frames;
uint16_t fps_sample_value;
uint32_t fps_last_presented;

// The status line. It stays active while shown. expired_pending marks an expiry not yet drawn
// over, and clear_frames counts the draws that still cover its area after it ends.
char keenscan_status_text[KEENSCAN_STATUS_CHARS];
uint8_t keenscan_status_active;
int32_t keenscan_status_start;
uint8_t keenscan_status_expired_pending;
uint8_t keenscan_status_clear_frames;

// A pending copy of the roof area to the screen, and the bounds of that copy.
uint8_t fps_present_pending;
rect fps_present_bounds = empty_rect;

namespace {

// Copied without its terminating zero, since the word follows straight after it.
constexpr char STATUS_PREFIX[] = "Ampliview: ";
// Where the status line is drawn over the race and the menus, and how wide
// its area is.
constexpr int16_t STATUS_X = 8, STATUS_Y = 27, STATUS_AREA_WIDTH = 153;

// Times are differences of this counter taken in unsigned arithmetic, so a wrap of the counter
// still gives the right difference.
uint32_t now() { return dos_timer_get_realtime_counter(); }

// The union goes into a temporary first, so into is never both an input and the output of
// rect_union.
void unite(rect* into, const rect& r)
{
    rect out;
    rect_union(into, &r, &out);
    *into = out;
}

// Reads b as left, right, top, bottom, the order intro_draw_text returns.
rect bounds_rect(const int16_t* b) { return rect{b[0], b[1], b[2], b[3]}; }

// Status update: the line ends KEENSCAN_STATUS_TICKS after it was shown.
void status_update()
{
    // The elapsed ticks are computed unsigned, then compared as signed. The line ends once
    // KEENSCAN_STATUS_TICKS have passed and is marked as still to be drawn over.
    if (keenscan_status_active != 0 &&
        static_cast<int32_t>(now() - static_cast<uint32_t>(keenscan_status_start)) >= KEENSCAN_STATUS_TICKS) {
        keenscan_status_active = 0;
        keenscan_status_expired_pending = 1;
    }
}

// The text with the id from the race's "game" resources, copied into
// resID_buffer (bounded by the entry and the buffer).
const char* game_text(const char* id)
{
    // A missing id yields an empty string.
    resID_buffer[0] = '\0';
    char* text = locate_text_res(gameresptr, id);
    if (text == nullptr) return resID_buffer;
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(text);
    uint32_t length = resource_entry_length(gameresptr, entry);
    // Leaves room for the terminator: at most 127 characters are copied.
    if (length > RESID_BUFFER_CHARS - 1) length = RESID_BUFFER_CHARS - 1;
    uint32_t i = 0;
    // Stops at the entry's length or at its first zero, whichever comes first.
    for (; i < length && text[i] != '\0'; ++i) resID_buffer[i] = text[i];
    resID_buffer[i] = '\0';
    return resID_buffer;
}

void draw_text_at(const char* text, int16_t x, int16_t y)
{
    // Draws in the dialog colour and grows rect_ingame_text by the bounds the text covered.
    unite(&rect_ingame_text, bounds_rect(intro_draw_text(text, x, y, as_u8(dialog_fnt_colour), 0)));
}

void draw_centred(const char* text, int16_t y) { draw_text_at(text, font_centered_text_x(text), y); }

// The dirty rectangle assumes a 24 by 15 arrow. An unloaded arrow draws nothing and adds no area.
void draw_arrow(int which, int16_t x, int16_t y)
{
    const uint8_t* arrow = sdgame2shapes[which];
    if (arrow == nullptr) return;
    sprite_putimage_transparent(arrow, x, y);
    unite(&rect_ingame_text, rect{x, as_i16(x + 24), y, as_i16(y + 15)});
}

// The replay name in right-aligned lines, then the blinking replay marker.
void draw_replay_lines(int16_t first_width)
{
    // Line widths in characters: the first is the caller's, the second is narrower beside the
    // frame-rate lines, the third narrower beside the status line, and any later line is full
    // width.
    const int16_t widths[3] = {first_width,
                               fps_display_enabled != 0 ? OVERLAY_LINE_CHARS_BESIDE_FPS : OVERLAY_LINE_CHARS,
                               keenscan_status_active != 0 ? OVERLAY_LINE_CHARS_BESIDE_STATUS : OVERLAY_LINE_CHARS};
    int16_t y = 3;
    const char* rest = replay_filename;
    size_t left = strnlen(replay_filename, REPLAY_FILENAME_CHARS);
    char line[OVERLAY_LINE_CHARS + 1];
    // Splits the name into consecutive chunks, one per row, 12 pixels apart, starting at y 3.
    for (int n = 0; left > 0; ++n, y = as_i16(y + 12)) {
        const size_t width = static_cast<size_t>(n < 3 ? widths[n] : OVERLAY_LINE_CHARS);
        const size_t take = left < width ? left : width;
        std::memcpy(line, rest, take);
        line[take] = '\0';
        // Right-aligned on 8-pixel columns so every line ends at column 39. For example, 10
        // characters start at x (39-10)*8 = 232.
        draw_text_at(line, as_i16((39 - static_cast<int32_t>(take)) * 8), y);
        rest += take;
        left -= take;
    }
    // phase is the frame's place within a second. In replay mode 2 the marker shows in the first
    // half of each second. For example, at 20 frames per second it shows for phases 0 to 9, so it
    // blinks once a second.
    const uint16_t phase = framespersec == 0 ? 0 : static_cast<uint16_t>(state.frame % framespersec);
    if (game_replay_mode == 2 && phase < legacy_u16_div_or_zero(framespersec, 2)) {
        const char* marker = game_text("rpl");
        // The marker goes on the row below the last name line.
        draw_text_at(marker, as_i16((39 - static_cast<int32_t>(std::strlen(marker))) * 8), y);
    }
}

// The entry's bytes as little-endian words, reading nothing past it.
struct word_table {
    // word_table: the entry's bytes and its length in bytes.
    const uint8_t* data;
    uint32_t bytes;
    // True only when both bytes of the word lie inside the entry. For example, 6 bytes allow
    // indexes 0 to 2.
    bool has(int32_t index) const { return index >= 0 && static_cast<uint32_t>(index) * 2u + 2u <= bytes; }
    int16_t at(int32_t index) const
    {
        // Low byte first, then sign-extended from 16 bits.
        return static_cast<int16_t>(static_cast<uint16_t>(data[2 * index] | (data[2 * index + 1] << 8)));
    }
};

word_table game_entry(const char* id)
{
    // A missing resource, or no "game" resources at all, gives an empty table whose has() is
    // always false.
    uint8_t* entry = gameresptr != nullptr ? locate_resource(gameresptr, id, RESOURCE_MODE_NOFATAL) : nullptr;
    if (entry == nullptr) return {nullptr, 0};
    return {entry, resource_entry_length(gameresptr, entry)};
}

} // namespace

// Covers both frame-rate lines at y 3 and 15: x 8 to 81, rows 3 to the glyph height plus 16.
rect frame_fps_area() { return rect{8, 81, 3, as_i16(font_glyph_height + 16)}; }
rect frame_status_area() { return frame_status_area_at(STATUS_X, STATUS_Y); }
rect frame_status_area_at(int16_t x, int16_t y)
{
    // STATUS_AREA_WIDTH pixels wide and one glyph height plus 1 tall, from the given corner.
    return rect{x, as_i16(x + STATUS_AREA_WIDTH), y, as_i16(y + font_glyph_height + 1)};
}

void frame_keenscan_show_status(const char* word)
{
    // Zeroing the whole buffer first leaves zeros after the copied word. A null word shows the
    // prefix alone. The word is cut at KEENSCAN_STATUS_WORD_CHARS.
    std::memset(keenscan_status_text, 0, sizeof keenscan_status_text);
    std::memcpy(keenscan_status_text, STATUS_PREFIX, sizeof STATUS_PREFIX - 1);
    for (int i = 0; i < KEENSCAN_STATUS_WORD_CHARS && word != nullptr && word[i] != '\0'; ++i)
        keenscan_status_text[sizeof STATUS_PREFIX - 1 + i] = word[i];
    keenscan_status_active = 1;
    // Restarts the timer, so showing a new word extends the display and drops any expiry still
    // pending.
    keenscan_status_start = static_cast<int32_t>(now());
    keenscan_status_expired_pending = 0;
}

uint16_t frame_status_overlay_active()
{
    // Updates expiry first. The overlay counts as active while shown, while an expiry is pending,
    // and while clear frames remain.
    status_update();
    if (keenscan_status_active != 0) return 1;
    return (keenscan_status_expired_pending != 0 || keenscan_status_clear_frames != 0) ? 1 : 0;
}

uint16_t frame_display_overlay_active()
{
    return (frame_status_overlay_active() != 0 || fps_display_enabled != 0) ? 1 : 0;
}

// Returns 0 without reading the clock when there is no status at all. Returns 1 when the line has
// just expired or is already ended but not yet cleared. While it is still shown, it returns the
// pending flag.
uint16_t frame_status_expire_idle()
{
    if (keenscan_status_active == 0 && keenscan_status_expired_pending == 0 && keenscan_status_clear_frames == 0)
        return 0;
    const uint8_t was_active = keenscan_status_active;
    status_update();
    if (was_active != 0) return keenscan_status_active == 0 ? 1 : keenscan_status_expired_pending;
    return 1;
}

uint16_t frame_fps_expire_idle()
{
    // Also drops a frame-rate value once no frame has been presented for FPS_SAMPLE_TICKS,
    // returning 1 so the area is drawn again.
    uint16_t result = frame_status_expire_idle();
    if (fps_display_enabled != 0 && fps_sample_value != 0 && fps_sample_started != 0 &&
        now() - fps_last_presented >= FPS_SAMPLE_TICKS) {
        frame_fps_reset();
        result = 1;
    }
    return result;
}

rect frame_status_draw_text() { return frame_status_draw_text_at(STATUS_X, STATUS_Y); }

rect frame_status_draw_text_at(int16_t x, int16_t y)
{
    status_update();
    if (keenscan_status_active != 0) {
        intro_draw_text(keenscan_status_text, x, y, as_u8(dialog_fnt_colour), 0);
        // After a shown line the area must be drawn over on both pages with page flipping (2),
        // otherwise on the one page (1).
        keenscan_status_clear_frames = video_uses_page_flipping != 0 ? 2 : 1;
        keenscan_status_expired_pending = 0;
        return frame_status_area_at(x, y);
    }
    // After expiry the area is returned for each remaining clear frame, so the old text gets
    // covered.
    if (keenscan_status_clear_frames != 0) {
        --keenscan_status_clear_frames;
        keenscan_status_expired_pending = 0;
        return frame_status_area_at(x, y);
    }
    keenscan_status_expired_pending = 0;
    return empty_rect;
}

rect frame_fps_draw_text()
{
    status_update();
    rect drawn = empty_rect;
    if (fps_display_enabled != 0) {
        char text[24];
        // The rate is drawn in the warning colour below the limit of the current mode.
        const uint16_t limit = keenscan_enabled != 0 ? FPS_WARN_KEENSCAN : FPS_WARN_CLASSIC;
        std::snprintf(text, sizeof text, "%u FPS", static_cast<unsigned>(fps_sample_value));
        intro_draw_text(text, 8, 3, fps_sample_value < limit ? FPS_COLOUR_WARN : FPS_COLOUR_GOOD, 0);
        uint64_t tenths = 0;
        // The mean in nanoseconds, rounded half up to tenths of a millisecond. A mean of
        // 12,345,678 gives (12,345,678 + 50,000) / 100,000 = 123, drawn as "12.3ms".
        if (render_time_count != 0) tenths = (render_time_sum / render_time_count + 50000u) / 100000u;
        std::snprintf(text, sizeof text, "%llu.%llums", static_cast<unsigned long long>(tenths / 10u),
                      static_cast<unsigned long long>(tenths % 10u));
        intro_draw_text(text, 8, 15, as_u8(dialog_fnt_colour), 0);
        drawn = frame_fps_area();
    }
    // The status line draws after the frame-rate lines, and its area joins theirs.
    unite(&drawn, frame_status_draw_text());
    return drawn;
}

void frame_fps_reset()
{
    fps_sample_started = 0;
    fps_sample_frames = 0;
    fps_sample_value = 0;
}

void frame_fps_record_presented()
{
    // With the display off, the sample restarts, so turning it on starts a fresh window.
    if (fps_display_enabled == 0) {
        frame_fps_reset();
        return;
    }
    const uint32_t t = now();
    fps_last_presented = t;
    // The first presentation only opens the window, so the frame that opened it is not counted.
    if (fps_sample_started == 0) {
        fps_sample_started = 1;
        fps_sample_start = t;
        fps_sample_frames = 0;
        return;
    }
    // Saturates rather than wrapping.
    if (fps_sample_frames != UINT16_MAX) ++fps_sample_frames;
    const uint32_t span = t - fps_sample_start;
    if (span >= FPS_SAMPLE_TICKS) {
        // Frames times 100 over the span. For example, 50 frames over a span of 100 ticks gives
        // 50. Then a new window opens at t.
        fps_sample_value = as_u16(static_cast<int64_t>(fps_sample_frames) * 100 / span);
        fps_sample_start = t;
        fps_sample_frames = 0;
    }
}

void frame_render_timing_reset()
{
    render_time_count = 0;
    render_time_next = 0;
    render_time_sum = 0;
}

void frame_render_timing_record(uint64_t ns)
{
    // Capping limits what a single sample adds to the sum to RENDER_TIME_SAMPLE_CAP.
    if (ns > RENDER_TIME_SAMPLE_CAP) ns = RENDER_TIME_SAMPLE_CAP;
    // Once the ring is full, the oldest sample (the one in the slot about to be overwritten)
    // leaves the sum first, so the sum stays the total of the stored samples.
    if (render_time_count == RENDER_TIME_SAMPLES)
        render_time_sum -= render_time_samples[render_time_next];
    else
        ++render_time_count;
    render_time_samples[render_time_next] = ns;
    render_time_sum += ns;
    render_time_next = static_cast<uint16_t>((render_time_next + 1) % RENDER_TIME_SAMPLES);
}

void frame_fps_present_roof()
{
    // The pending flag is cleared before any check, so each request from draw_ingame_text copies
    // at most once.
    if (fps_present_pending == 0) return;
    fps_present_pending = 0;
    // The copy happens only without page flipping, with the dashboard shown, and with a render
    // window to copy from.
    if (video_uses_page_flipping != 0 || dashboard_visible == 0 || render_window_sprite == nullptr) return;
    sprite_context saved;
    // The drawing context is saved and restored, so the caller's target and clip are unchanged.
    sprite_save_context(&saved);
    sprite_select_screen();
    sprite_set_target_clip_bounds(fps_present_bounds.left, fps_present_bounds.right, fps_present_bounds.top,
                                  fps_present_bounds.bottom);
    // The copy is bracketed by the mouse hooks.
    render_hooks.mouse_draw_opaque_check();
    sprite_putimage_at(sprite_window_image(render_window_sprite), 0, 0, BLIT_COPY);
    render_hooks.mouse_draw_transparent_check();
    sprite_restore_context(&saved);
}

rect draw_ingame_text()
{
    rect_ingame_text = empty_rect;
    status_update();
    rect area = fps_display_enabled != 0 ? frame_fps_area() : empty_rect;
    if (keenscan_status_active != 0 || keenscan_status_clear_frames != 0) unite(&area, frame_status_area());
    fps_present_pending = 0;
    // When an overlay area exists and reaches above the roof's bottom with the dashboard shown,
    // the roof picture is redrawn under it, clipped to the roof rows. A screen copy is then
    // requested. For example, a roof 20 rows high cuts the bounds at row 20.
    if (area.left <= area.right && dashboard_visible != 0 && area.top < roofbmpheight_copy) {
        fps_present_bounds = area;
        if (fps_present_bounds.bottom > roofbmpheight_copy) fps_present_bounds.bottom = roofbmpheight_copy;
        fps_present_pending = 1;
        const uint8_t* roof = stdaresptr != nullptr ? locate_shape_nofatal(stdaresptr, "roof") : nullptr;
        if (roof != nullptr && render_window_sprite != nullptr) {
            sprite_context saved;
            sprite_save_context(&saved);
            sprite_select_render_window();
            sprite_set_target_clip_bounds(fps_present_bounds.left, fps_present_bounds.right, fps_present_bounds.top,
                                          fps_present_bounds.bottom);
            shape2d_rle_copy_position_clipped(roof);
            sprite_restore_context(&saved);
        }
    }
    // The overlay area counts as touched even when nothing was drawn, so a vanished overlay gets
    // drawn over.
    unite(&rect_ingame_text, area);
    const int16_t first_width = fps_display_enabled != 0 ? OVERLAY_LINE_CHARS_BESIDE_FPS : OVERLAY_LINE_CHARS;

    // The attract demonstration shows its two lines, a replay shows its name, and a race shows its
    // texts.
    if (idle_expired != 0) {
        draw_centred(game_text("dm1"), 170);
        draw_centred(game_text("dm2"), 182);
    } else if (game_replay_mode != 0) {
        draw_replay_lines(first_width);
    } else {
        // "pre" shows until the race starts.
        if (state.race_mode == 0) draw_centred(game_text("pre"), 90);
        // The hints appear only in the in-car view of the player's own, uncrashed car.
        if (followOpponentFlag == 0 && cameramode == 0 && state.player.crash_state == 0) {
            // Indicator 1 draws the left arrow, 2 the right arrow, and 3 the "www" text.
            switch (state.direction_indicator) {
            case 1: draw_arrow(SDGAME2_LEFT, 148, 93); break;
            case 2: draw_arrow(SDGAME2_RIGHT, 148, 93); break;
            case 3: draw_centred(game_text("www"), 93); break;
            default: break;
            }
            // The opponent is marked by an arrow at its side, x 68 for 1 or 228 for 2, plus the
            // "opp" text when present.
            if (state.opponent_proximity == 1 || state.opponent_proximity == 2) {
                if (state.opponent_proximity == 1)
                    draw_arrow(SDGAME2_LEFT, 68, 113);
                else
                    draw_arrow(SDGAME2_RIGHT, 228, 113);
                const char* opp = game_text("opp");
                if (opp[0] != '\0') draw_centred(opp, 116);
            }
            if (show_penalty_counter != 0) {
                char text[RESID_BUFFER_CHARS];
                const char* pen = game_text("pen");
                // The label is copied out because game_text reuses resID_buffer. The penalty time
                // is then appended within the same 128 characters.
                std::snprintf(text, sizeof text, "%s", pen);
                const size_t used = std::strlen(text);
                format_frame_as_string(text + used, sizeof text - used, penalty_time, 0);
                draw_centred(text, 102);
            }
        }
    }
    return rect_ingame_text;
}

// "cinf" word 0 is the number of steps n. A step passes every framespersec/7 ticks, and cinf[k]
// gives how many "crak" lines to draw. For example, at 20 frames per second a step is 2 ticks, so
// tick 5 gives s 2 and k 3 when n exceeds 2.
rect init_crak(int16_t ticks, int16_t view_top, int16_t view_height)
{
    rect_ingame_text = empty_rect;
    const word_table lines = game_entry("crak");
    const word_table steps = game_entry("cinf");
    if (!steps.has(0)) return rect_ingame_text;
    const int16_t n = steps.at(0);
    const int16_t per_step = legacy_s16_div_or_zero(static_cast<int16_t>(framespersec), 7);
    const int16_t s = legacy_s16_div_or_zero(ticks, per_step);
    const int32_t k = s < n ? s + 1 : n;
    // DOS quirk: a tick before the end tick (a snapshot drawn with the live
    // end tick) gives k 0, which reads the step count itself as the number of
    // lines; kept, it lies inside the entry. Mend: k below 0 or past the entry
    // (the DOS program read outside the table there) draws no lines, and only
    // lines that lie wholly inside "crak" are drawn.
    const int16_t count = steps.has(k) ? steps.at(k) : 0;
    // The offset of the "crak" entry within the game resources, passed with each line's index to
    // shape3d_retain_legacy_crack_bounds.
    const uint16_t table_offset =
        lines.data != nullptr ? static_cast<uint16_t>(lines.data - gameresptr) : static_cast<uint16_t>(0);
    for (int16_t i = 0; i < count; ++i) {
        // Each line is four words, x1, y1, x2, y2. The y values are scaled from CRACK_HEIGHT_SCALE
        // units to the view's height.
        if (!lines.has(4 * i + 3)) break;
        const int16_t x1 = lines.at(4 * i), y1 = lines.at(4 * i + 1);
        const int16_t x2 = lines.at(4 * i + 2), y2 = lines.at(4 * i + 3);
        const int16_t sy1 = as_i16(view_top + legacy_s32_div_or_zero(int32_t{view_height} * y1, CRACK_HEIGHT_SCALE));
        const int16_t sy2 = as_i16(view_top + legacy_s32_div_or_zero(int32_t{view_height} * y2, CRACK_HEIGHT_SCALE));
        // Colour-0 lines one row above and one row below frame the crack line drawn in the text
        // colour.
        preRender_crack_line(x1, as_i16(sy1 - 1), x2, as_i16(sy2 - 1), 0);
        preRender_crack_line(x1, as_i16(sy1 + 1), x2, as_i16(sy2 + 1), 0);
        preRender_crack_line(x1, sy1, x2, sy2, dialog_fnt_colour);
        if (slow_video_mgmt_copy != 0) {
            const int16_t corners[4][2] = {{x1, as_i16(sy1 - 1)}, {x2, as_i16(sy2 - 1)}, {x1, as_i16(sy1 + 1)},
                                           {x2, as_i16(sy2 + 1)}};
            // The four outer end points widen the dirty rectangle.
            for (const auto& p : corners) rect_adjust_from_point(p, &rect_ingame_text);
            shape3d_retain_legacy_crack_bounds(i, static_cast<int16_t>(table_offset));
        }
    }
    return rect_ingame_text;
}

// The water rises linearly from the view's bottom over four seconds of frames. For example, at 20
// frames per second full is 80, and with a height of 120, tick 40 fills 60 rows.
rect do_sinking(int16_t ticks, int16_t view_top, int16_t view_height)
{
    const int32_t full = int32_t{framespersec} * 4;
    const int32_t d = ticks < full ? ticks : full;
    const int16_t f = as_i16(legacy_s32_div_or_zero(int32_t{view_height} * d, full));
    const int16_t bottom = as_i16(view_top + view_height);
    rect_ingame_text = {0, SCREEN_WIDTH, as_i16(bottom - f), bottom};
    // The water is drawn in the skybox's third colour.
    sprite_fill_rect_clipped(0, rect_ingame_text.top, SCREEN_WIDTH, f, as_u8(skybox[SKYBOX_THIRD_COLOUR]));
    return rect_ingame_text;
}

// Restores program-start values; the frame-rate display starts switched off.
void race_overlays_reset()
{
    rect_ingame_text = empty_rect;
    std::memset(render_time_samples, 0, sizeof render_time_samples);
    render_time_next = 0;
    render_time_count = 0;
    render_time_sum = 0;
    fps_display_enabled = 0;
    fps_sample_started = 0;
    fps_sample_start = 0;
    fps_sample_frames = 0;
    fps_sample_value = 0;
    fps_last_presented = 0;
    std::memset(keenscan_status_text, 0, sizeof keenscan_status_text);
    keenscan_status_active = 0;
    keenscan_status_start = 0;
    keenscan_status_expired_pending = 0;
    keenscan_status_clear_frames = 0;
    fps_present_pending = 0;
    fps_present_bounds = empty_rect;
}
