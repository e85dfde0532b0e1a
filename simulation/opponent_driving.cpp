// Opponent-driving seam: the computer car's tick arrives with its own module;
// until then the computer car does not move.
#include "simulation/opponent_driving.h"

void update_opponent_tick() {}
