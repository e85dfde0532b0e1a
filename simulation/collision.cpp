// Collision seam: the collision module (with its own rule switch for the
// damping) arrives later; until then angles are not damped.
#include "simulation/collision.h"

int16_t damp_collision_angle(int16_t angle) { return angle; }
