// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 8 of a race picture: sky, 3D queue, explosions, in-car effects, race
// clock, in-race texts and the layers of the dirty rectangles; the default
// font selector.
#include "render/race_frame_draw.h"

#include <algorithm>

#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/frame_scene.h"
#include "render/line_draw.h"
#include "render/polyinfo_queue.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/raster_effects.h"
#include "render/shape3d_render.h"
#include "render/skybox.h"
#include "render/text_format.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

namespace {

// draw_explosion cycles its picture index through this many "sdgame2" explosion shapes (indices 0
// to 2).
constexpr int EXPLOSION_PICTURES = 3;

// Grows the layer's rectangle in place to also cover r, because rect_union writes its result back
// into the layer.
void unite_into_layer(int layer, const rect& r)
{
    rect_union(&frame_layer_rects[layer], &r, &frame_layer_rects[layer]);
}

// The clip for 3D drawing: the full 320-pixel width, but only the view's rows.
void set_3d_clip(const rect& view) { sprite_set_target_clip_bounds(0, 320, view.top, view.bottom); }

// The explosion over a car drawn while crashed, scaled to the car's rectangle.
void draw_explosion(int slot, const rect& view, uint16_t frame)
{
    // With slow video management the car's own dirty-rectangle layer is used; otherwise it is the
    // crash rectangle recorded in the car slot.
    rect* r = slow_video_mgmt_copy != 0 ? &frame_layer_rects[FRAME_LAYER_PLAYER_CAR + slot]
                                        : &frame_car_slots[slot].crash_rect;
    // rect_intersect clips the rectangle itself to the view.
    if (rect_intersect(r, &view) != 0) return;
    sprite_set_target_clip_bounds(r->left, r->right, r->top, r->bottom);
    // The picture changes every 4 frames and cycles 0, 1, 2. For example, frame 29 gives quarter
    // 7, and k = 7 - 3*2 = 1.
    const uint16_t quarter = legacy_u16_div_or_zero(frame, 4);
    const int k = quarter - EXPLOSION_PICTURES * legacy_u16_div_or_zero(quarter, EXPLOSION_PICTURES);
    const int32_t width = static_cast<int32_t>(r->right) - r->left;
    const int32_t height = static_cast<int32_t>(r->bottom) - r->top;
    // The scale is the rectangle's larger side in 1/256 units of the picture's width. A 64-pixel
    // side over a 32-wide picture gives 64*256/32 = 512, twice the size. A zero width gives 0.
    const int32_t scale = legacy_s32_div_or_zero(std::max(width, height) * 256, sdgame2_widths[k]);
    // An unloaded shape draws nothing. The narrowed clip is reset by update_frame_draw after its
    // loop.
    if (sdgame2shapes[k] == nullptr) return;
    // The picture is centred on the rectangle: each coordinate is the halved sum of its two edges.
    shape2d_draw_scaled_transparent_clipped(as_u16(scale), sdgame2shapes[k],
                                            as_i16(sar32(static_cast<int32_t>(r->left) + r->right, 1)),
                                            as_i16(sar32(static_cast<int32_t>(r->top) + r->bottom, 1)));
}

// The crack or the water of the in-car view of a car whose race ended.
void draw_in_car_effect(const frame_followed_car& followed, const rect& view)
{
    const car_state* car = followed.car;
    if (car == nullptr) return;
    int16_t tick, end_tick;
    // A followed car with a camera record takes that record's tick and end tick. Otherwise it uses
    // the live frame counter and the end frame of the opponent or the player.
    if (followed.record != nullptr) {
        tick = static_cast<int16_t>(followed.record->tick);
        end_tick = followed.record->end_tick;
    } else {
        tick = static_cast<int16_t>(frame_state->frame);
        end_tick = static_cast<int16_t>(followed.is_opponent != 0 ? frame_state->oEndFrame : frame_state->pEndFrame);
    }
    // d is the number of ticks since the race ended, the progress of the effect. For example, tick
    // 130 and end tick 100 give d = 30.
    const int16_t d = as_i16(static_cast<int32_t>(tick) - end_tick);
    const int16_t height = as_i16(static_cast<int32_t>(view.bottom) - view.top);
    rect drawn;
    // crash_state 1 draws the crack and 2 the sinking. Any other state draws nothing.
    if (car->crash_state == 1) {
        drawn = init_crak(d, view.top, height);
    } else if (car->crash_state == 2) {
        drawn = do_sinking(d, view.top, height);
    } else {
        return;
    }
    // The drawn area is kept in the texts layer only when slow video management keeps layers at
    // all.
    if (slow_video_mgmt_copy != 0) unite_into_layer(FRAME_LAYER_TEXTS, drawn);
}

// The race time while driving, after the first input, in the LED font.
void draw_race_clock()
{
    // There is no clock in replays, and none while race_mode is still 0.
    if (game_replay_mode != 0 || frame_state->race_mode == 0) return;
    // The shown time is the sum of both elapsed counters, truncated to 16 bits.
    format_frame_as_string(resID_buffer, RESID_BUFFER_CHARS, as_u16(elapsed_time2 + elapsed_time1), 0);
    font_set_fontdef2(fontledresptr);
    // Drawn at x 140, two rows below the roof picture's height. The returned bounds are left,
    // right, top, bottom, in rect order.
    const int16_t* bounds = intro_draw_text(resID_buffer, 140, as_i16(roofbmpheight + 2),
                                            static_cast<uint8_t>(dialog_fnt_colour), 0);
    if (slow_video_mgmt_copy != 0) {
        const rect r = {bounds[0], bounds[1], bounds[2], bounds[3]};
        unite_into_layer(FRAME_LAYER_CLOCK, r);
    }
    // Switches back to the default font so later texts do not draw in the LED font.
    font_set_fontdef();
}

} // namespace

// Draws in a fixed order so each part covers the one before: sky, queued 3D primitives,
// explosions, in-car effect, clock, texts. Reads the camera that update_frame_queue left in
// frame_current_view.
void update_frame_draw(uint16_t page, const rect* view_rect)
{
    const rect view = *view_rect;
    const frame_view& in = frame_current_view;
    // A nonzero result marks a sky that filled the whole view; the layer bookkeeping below relies
    // on it.
    const int16_t full_view = skybox_render(page, &view, in.camera.up_sign, &in.roll_pitch, in.camera.roll,
                                            in.camera_heading, in.camera.y);

    set_3d_clip(view);
    shape3d_render_queued_primitives();

    // Slot 0 and slot 1 are the two cars placed by the queue stage.
    for (int slot = 0; slot < 2; ++slot) {
        if (frame_car_slots[slot].drawn_while_crashed != 0) draw_explosion(slot, view, frame_state->frame);
    }
    // draw_explosion narrows the clip to a car's rectangle, so the view's clip is set again here.
    set_3d_clip(view);

    // The crack and sinking are drawn only in camera mode 0.
    if (cameramode == 0) draw_in_car_effect(in.followed, view);
    draw_race_clock();

    const rect texts = draw_ingame_text();
    if (slow_video_mgmt_copy != 0) {
        unite_into_layer(FRAME_LAYER_TEXTS, texts);
        // When the whole view was redrawn, the texts layer takes the whole view and every layer
        // from index 1 on is emptied.
        if (full_view != 0) {
            frame_layer_rects[FRAME_LAYER_TEXTS] = view;
            for (int i = 1; i < FRAME_LAYERS; ++i) frame_layer_rects[i] = empty_rect;
        }
        // Hands all FRAME_LAYERS rectangles to the page chosen in update_frame_queue's second
        // stage.
        std::copy(std::begin(frame_layer_rects), std::end(frame_layer_rects), active_frame_rects);
        // Without page flipping the page drawn is always 0.
        frame_buffer_camera_headings[page & 1] = in.camera_heading;
        last_rendered_camera_heading = in.camera_heading;
    }
    // Ends with the extended queue off, whatever mode the first stage chose.
    polyinfo_set_keenscan(0);
}

// Makes the "fontdef" font pointer the current font.
void font_set_fontdef() { font_set_fontdef2(fontdefptr); }
