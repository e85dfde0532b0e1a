// SPDX-License-Identifier: GPL-2.0-or-later
// The 3D shape viewer (see the header).
#include "shell/shape_preview.h"

#include "platform/timer_interrupt.h"
#include "render/drawing_target.h"
#include "render/car_shapes.h"
#include "render/projection.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/shape3d_transform.h"
#include "render/window_pool.h"
#include "runtime/fatal.h"
#include "runtime/game_timing.h"
#include "shell/dialog.h"
#include "shell/main_menu_loop.h"
#include "shell/menu_input.h"
#include "shell/text_entry.h"

namespace {

// The viewer's window is 320 wide and this many lines high.
constexpr int16_t PREVIEW_HEIGHT = 100;
// The shape stands this far in front of the camera, a little below it.
constexpr int16_t PREVIEW_DISTANCE = 1200;
constexpr int16_t PREVIEW_DROP = -150;
// The cull radius given to the transformed shape.
constexpr uint16_t PREVIEW_RADIUS = 1024;

// Clears the window, clips to all of it, places the shape at the fixed spot ahead of the camera,
// renders the queued primitives and copies the window to the screen.
void draw_shape(sprite* window, int16_t index)
{
    sprite_select_target(window);
    sprite_clear_target(0);
    const rect view = {0, 319, 0, PREVIEW_HEIGHT - 1};
    select_cliprect_rotate(0, 0, 0, &view, 0);
    transformed_shape object{};
    object.y = PREVIEW_DROP;
    object.z = PREVIEW_DISTANCE;
    // The caller keeps index within the named slots.
    object.shape = &game3dshapes[index];
    object.cull_radius = PREVIEW_RADIUS;
    shape3d_transform_and_queue(&object);
    shape3d_render_queued_primitives();
    sprite_blit_to_video(window, 0);
}

} // namespace

int16_t shape_preview_step(int16_t index, uint16_t key)
{
    if (key == KEY_RIGHT) return static_cast<int16_t>((index + 1) % GAME_SHAPE_NAMED_SLOTS);
    // Adding the slot count first keeps the operand non-negative: left from 0 gives 115 with 116
    // slots, and right from 115 gives 0.
    if (key == KEY_LEFT) return static_cast<int16_t>((index + GAME_SHAPE_NAMED_SLOTS - 1) % GAME_SHAPE_NAMED_SLOTS);
    return -1;
}

int16_t run_shape_preview(int argc, char** argv)
{
    main_menu_loop_start(argc, argv);
    shape3d_load_all();
    const char none[4] = {static_cast<char>(0xFF), 0, 0, 0};
    // The car shapes load for "coun", with the array none (first byte 0xFF, the rest zero) as the
    // second argument.
    shape3d_load_car_shapes("coun", none);
    sprite* window = sprite_make_wnd(320, PREVIEW_HEIGHT);
    set_projection(36, 17, 320, PREVIEW_HEIGHT);
    int16_t index = SHAPE_PREVIEW_FIRST;
    for (;;) {
        draw_shape(window, index);
        uint16_t key = 0;
        while (key == 0) key = input_checking(static_cast<uint16_t>(timer_poll_delta()));
        const int16_t next = shape_preview_step(index, key);
        if (next >= 0) {
            index = next;
            continue;
        }
        // Any key but left or right opens the exit question.
        const int16_t choice = show_dialog(DIALOG_MENU, 1, dialog_text("dos"), DIALOG_CENTRED, DIALOG_CENTRED,
                                           dialog_border_color, nullptr, 0, 0);
        // A choice of 1 or more shuts the menu loop down and ends through fatal_error; any other
        // answer redraws the current shape.
        if (choice >= 1) {
            main_menu_loop_shut_down(choice);
            fatal_error("err %i", input_combined_flags);
        }
    }
}
