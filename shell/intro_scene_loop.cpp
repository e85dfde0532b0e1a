// SPDX-License-Identifier: GPL-2.0-or-later
// The intro scene's run (see the header).
#include "shell/intro_scene_loop.h"

#include "platform/timer_interrupt.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/intro_scene.h"
#include "render/race_overlays.h"
#include "render/raster_effects.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "shell/ingame_keys.h"
#include "shell/menu_input.h"
#include "shell/presentation_clock.h"
#include "shell/startup.h"
#include "simulation/car_setup.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {

// The high-resolution mode looks at the input every 10 ms.
constexpr int64_t INPUT_POLL_NS = 10000000;
constexpr int64_t TIMER_TICK_NS = 10000000;

bool is_view_key(uint16_t key) { return key == KEY_F11 || key == KEY_F12 || key == KEY_SHIFT_F12; }

// A picture's parameters as a simulation tick left them, with that tick and
// the presentation time they were taken at.
struct parameter_set {
    intro_scene_params parameters;
    uint16_t tick;
    int64_t taken;
    bool valid;
};

// The high-resolution mode's state: the last two parameter sets, the 60 Hz
// pictures, and the input's next look and the ticks since its last one.
struct intro_pacing {
    parameter_set latest, previous;
    presentation_clock pictures;
    int64_t next_poll;
    uint32_t poll_elapsed;
};

// The picture of the latest set, moved on by the time since it was taken (at
// most one simulation tick) along the way from the previous one; not moved
// when the previous set showed another phase or no earlier tick.
intro_scene_params extrapolated(const intro_pacing& p, int64_t now)
{
    const parameter_set& a = p.latest;
    const parameter_set& b = p.previous;
    if (!b.valid || b.tick >= a.tick || b.parameters.draw_car != a.parameters.draw_car ||
        b.parameters.logo != a.parameters.logo)
        return a.parameters;
    const int64_t tick_ns = static_cast<int64_t>(timer_ticks_per_frame) * TIMER_TICK_NS;
    const int64_t since = now > a.taken ? now - a.taken : 0;
    const int64_t span = static_cast<int64_t>(a.tick - b.tick) * tick_ns;
    return intro_extrapolate(&a.parameters, &b.parameters, since, tick_ns, span);
}

} // namespace

int16_t setup_intro()
{
    intro_session session{};
    intro_load_shapes(&session);
    if (video_uses_page_flipping == 0) render_window_sprite = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    intro_make_stars(&session);
    intro_glide glide{};
    intro_scene_begin(&session, &glide);
    uint8_t* car = file_load_resfile(INTRO_CAR_RESOURCE);
    setup_aero_trackdata(car, 1);
    unload_resource(car);
    init_plantrak();
    timer_get_delta();

    int16_t result = 0;
    intro_pacing pacing{};
    for (;;) {
        // Between ticks the loop waits for input or the next tick; in the
        // high-resolution mode no longer than the next picture or look at the
        // input falls due.
        const uint32_t delta = keenscan_enabled != 0 && pacing.latest.valid
                                   ? timer_poll_delta_within(presentation_clock_wait_ms(
                                         &pacing.pictures, pacing.next_poll, presentation_clock_now()))
                                   : timer_poll_delta();
        intro_elapsed_ticks = as_i16(intro_elapsed_ticks + static_cast<int32_t>(delta));
        while (intro_elapsed_ticks > static_cast<int32_t>(timer_ticks_per_frame)) {
            intro_elapsed_ticks = as_i16(intro_elapsed_ticks - static_cast<int32_t>(timer_ticks_per_frame));
            update_opponent();
            intro_glide_tick(&glide, framespersec);
            session.redraw = 1;
        }
        const bool full_grid = keenscan_enabled != 0;
        if (!full_grid) {
            // The classic mode: a picture for every tick that moved the scene.
            if (session.redraw != 0) {
                const intro_scene_params parameters = intro_scene_parameters(&glide, &state.opponent, framespersec);
                intro_render_session(&session, &parameters);
            }
            pacing.latest.valid = false;
        } else {
            // The high-resolution mode: the tick's parameters are kept, and
            // at most 60 pictures a second move them on.
            const int64_t now = presentation_clock_now();
            if (session.redraw != 0 || !pacing.latest.valid) {
                // The pictures count from the first set the mode takes.
                if (!pacing.latest.valid) presentation_clock_restart(&pacing.pictures, now);
                pacing.previous = pacing.latest;
                pacing.latest = {intro_scene_parameters(&glide, &state.opponent, framespersec), glide.tick, now, true};
                session.redraw = 0;
            }
            if (presentation_clock_due(&pacing.pictures, now)) {
                const intro_scene_params parameters = extrapolated(pacing, now);
                intro_render_session(&session, &parameters);
                presentation_clock_advance(&pacing.pictures, now);
            }
        }
        uint16_t key = 0;
        if (!full_grid) {
            key = input_do_checking(as_u16(static_cast<int32_t>(delta)));
        } else {
            pacing.poll_elapsed += delta;
            const int64_t now = presentation_clock_now();
            if (now >= pacing.next_poll) {
                pacing.next_poll = now + INPUT_POLL_NS;
                key = input_do_checking(as_u16(static_cast<int32_t>(pacing.poll_elapsed)));
                pacing.poll_elapsed = 0;
            }
        }
        if (is_view_key(key)) {
            handle_ingame_kb_shortcuts(key);
            intro_reset_rects(&session);
            presentation_clock_restart(&pacing.pictures, presentation_clock_now());
        } else if (key != 0) {
            result = 1;
            break;
        }
        if (glide.tick >= INTRO_END_SECONDS * framespersec) break;
    }

    if (video_uses_page_flipping == 0) {
        sprite_free_wnd(render_window_sprite);
        render_window_sprite = nullptr;
    } else if (video_backbuffer_copy_required() != 0) {
        mouse_draw_opaque_check();
        sprite_select_mcga_backbuffer();
        sprite_copy_rect_shifted(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
        sprite_select_screen();
        mouse_draw_transparent_check();
    }
    intro_free_shapes(&session);
    frame_fps_reset();
    return result;
}
