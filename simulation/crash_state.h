// Crash and finish states of both cars and the crash particles. The module is
// still a seam: the player's tick and the game step call it in the right places.
#pragma once

#include <cstdint>

// Ends a car's race: type 1 crash, 2 water, 3 finish, 4 abort, 5 stopped dead;
// car 0 the player, 1 the opponent.
void update_crash_state(int16_t type, int16_t car);
// Told of every race end asked for, before the module handles it; null (the
// default) tells no one. Tests install a recording stub here.
extern void (*update_crash_state_observer)(int16_t type, int16_t car);

// Moves every live crash particle by one tick.
void update_crash_particles();
