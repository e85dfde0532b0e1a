// Temporary stand-ins for the race frame's cameras and 3D queue, being written
// on another branch: update_frame here queues nothing and only draws the last
// stage. This pair goes away when that branch arrives.
#include "render/race_frame_pending.h"

#include "render/race_frame_draw.h"
#include "render/shape3d_camera.h"
#include "simulation/game_state.h"

const game_state* frame_state = &state;
uint16_t run_game_random;
const rect full_screen_rect = {0, 320, 0, 200};
frame_view frame_current_view;
frame_car_slot frame_car_slots[2];

void update_frame(uint16_t page, const rect* view)
{
    frame_current_view.camera.up_sign = 1;
    frame_current_view.roll_pitch = *mat_rot_zxy(0, 0, 0, 1);
    frame_current_view.followed.car = &frame_state->player;
    update_frame_draw(page, view);
}

void race_frame_pending_reset()
{
    frame_state = &state;
    run_game_random = 0;
    frame_current_view = frame_view{};
    frame_car_slots[0] = frame_car_slot{};
    frame_car_slots[1] = frame_car_slot{};
}
