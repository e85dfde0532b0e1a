// The computer car's driving. The module is still a seam: the game step calls
// its tick in the right place.
#pragma once

// One tick of the computer car in `state`.
void update_opponent_tick();
