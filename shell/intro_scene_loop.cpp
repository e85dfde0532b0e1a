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
#include "shell/startup.h"
#include "simulation/car_setup.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {

bool is_view_key(uint16_t key) { return key == KEY_F11 || key == KEY_F12 || key == KEY_SHIFT_F12; }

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
    for (;;) {
        const uint32_t delta = timer_get_delta();
        intro_elapsed_ticks = as_i16(intro_elapsed_ticks + static_cast<int32_t>(delta));
        while (intro_elapsed_ticks > static_cast<int32_t>(timer_ticks_per_frame)) {
            intro_elapsed_ticks = as_i16(intro_elapsed_ticks - static_cast<int32_t>(timer_ticks_per_frame));
            update_opponent();
            intro_glide_tick(&glide, framespersec);
            session.redraw = 1;
        }
        if (session.redraw != 0) {
            const intro_scene_params parameters = intro_scene_parameters(&glide, &state.opponent, framespersec);
            intro_render_session(&session, &parameters);
        }
        const uint16_t key = input_do_checking(as_u16(static_cast<int32_t>(delta)));
        if (is_view_key(key)) {
            handle_ingame_kb_shortcuts(key);
            intro_reset_rects(&session);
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
