// Car motion seam: the motion, wheel-contact and impact step arrives with its
// own module; until then the step leaves both cars as they are.
#include "simulation/car_motion.h"

void update_player_state(car_state*, const car_spec*, car_state*, const car_spec*, int16_t) {}
