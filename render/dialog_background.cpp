// SPDX-License-Identifier: GPL-2.0-or-later
// Saving and restoring dialog backgrounds through windows of the pool.
#include "render/dialog_background.h"

#include <cstring>

#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/video_geometry.h"

// Keeps a stack of up to four saved screen areas for dialogs. sprite_push_background takes a
// window from the pool and copies the screen area into it. It stores the area's top-left corner
// and the current target context in the slot at the current depth, then raises the depth.
// sprite_pop_background lowers the depth, writes the newest window back at its corner, restores
// that slot's context and frees the window. Pops must therefore mirror pushes in reverse order.
uint8_t sprite_background_stack_depth;
sprite* sprite_ptrs[SPRITE_BACKGROUND_SLOTS];
int16_t sprite_background_saved_x[SPRITE_BACKGROUND_SLOTS];
int16_t sprite_background_saved_y[SPRITE_BACKGROUND_SLOTS];
sprite_context sdl3_background_contexts[SPRITE_BACKGROUND_SLOTS];

uint16_t sprite_push_background(int16_t x1, int16_t x2, int16_t y1, int16_t y2)
{
    const int16_t w = as_i16(x2 - x1);
    const int16_t h = as_i16(y2 - y1);
    const int32_t pixels = static_cast<int32_t>(w) * h;
    const int32_t scale = static_cast<int32_t>(video_shape_width_scale) * video_buffer_height_divisor;
    // The window needs pixels / scale bytes plus the reserve of 18. A negative result, for example
    // from an area with one negative side, becomes a huge unsigned value in the next test and is
    // refused.
    const int32_t needed = as_i32(static_cast<int64_t>(legacy_s32_div_or_zero(pixels, scale)) + SPRITE_BACKGROUND_RESERVE);
    if (static_cast<uint32_t>(needed) >= mmgr_get_res_ofs_diff_scaled()) return 0;
    // Mend: the DOS program had no overflow test (callers nested at most four
    // dialogs) and made a window of any size; a fifth save, or an area that no
    // window can hold, is refused like a save without memory.
    if (sprite_background_stack_depth >= SPRITE_BACKGROUND_SLOTS) return 0;
    if (w < 1 || h < 1 || pixels > static_cast<int32_t>(WND_MAX_PIXELS)) return 0;

    render_hooks.mouse_draw_opaque_check();
    sprite* window = sprite_make_wnd(w, h);
    const uint8_t slot = sprite_background_stack_depth;
    sprite_ptrs[slot] = window;
    sprite_background_saved_x[slot] = x1;
    sprite_background_saved_y[slot] = y1;
    sprite_save_context(&sdl3_background_contexts[slot]);
    // The screen record becomes the target before the area is taken, so it comes from the screen
    // whatever target was current. The context saved just above keeps the earlier target for the
    // pop.
    drawing_sprite = screen_sprite;
    sprite_clear_shape_alt(sprite_window_image(window), x1, y1);
    // The depth is raised only after the slot is complete, so a refused save leaves the stack as
    // it was.
    sprite_background_stack_depth = static_cast<uint8_t>(slot + 1);
    return 1;
}

uint16_t sprite_pop_background()
{
    // An empty stack returns 0 without calling either cursor hook.
    if (sprite_background_stack_depth == 0) return 0;
    const uint8_t slot = static_cast<uint8_t>(sprite_background_stack_depth - 1);
    sprite_background_stack_depth = slot;
    render_hooks.mouse_draw_opaque_check();
    sprite* window = sprite_ptrs[slot];
    sprite_shape_to_1(sprite_window_image(window), sprite_background_saved_x[slot], sprite_background_saved_y[slot]);
    // This undoes the switch to the screen record made by the push: both records return to their
    // values at save time.
    sprite_restore_context(&sdl3_background_contexts[slot]);
    // The window is freed only after its image has been written back to the screen.
    sprite_free_wnd(window);
    return render_hooks.mouse_draw_transparent_check();
}

// Depth 0 and every slot zeroed; windows still held in slots are not freed here.
void dialog_background_reset()
{
    sprite_background_stack_depth = 0;
    std::memset(sprite_ptrs, 0, sizeof sprite_ptrs);
    std::memset(sprite_background_saved_x, 0, sizeof sprite_background_saved_x);
    std::memset(sprite_background_saved_y, 0, sizeof sprite_background_saved_y);
    for (auto& c : sdl3_background_contexts) c = sprite_context{};
}
