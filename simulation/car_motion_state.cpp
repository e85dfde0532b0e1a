// Globals of the car motion step shared with the wheel-travel and plane helpers.
#include "simulation/car_motion_state.h"

int16_t car_initial_yaw;
int16_t car_initial_pitch;
int16_t car_initial_roll;
matrix3 car_to_world_rotation;

vector3 wheel_forward_travel;
vector3 wheel_world_travel;
uint16_t wheel_heading_offset;
int16_t planindex_copy;

int32_t car_working_x;
int32_t car_working_y;
int32_t car_working_z;
int16_t car_working_yaw;
int16_t car_working_pitch;
int16_t car_working_roll;
int16_t nextPosAndNormalIP;
const int16_t wheel_gravity_steps[4] = {21, 21, 15, 15};
int16_t legacy_render_player_headings_active = 0;
