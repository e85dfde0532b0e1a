// Crash-state seam: crash and finish handling and the particles arrive with
// their own module; until then a race end changes nothing.
#include "simulation/crash_state.h"

void update_crash_state(int16_t, int16_t) {}

void update_crash_particles() {}
