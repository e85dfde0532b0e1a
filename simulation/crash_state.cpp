// Crash-state seam: crash and finish handling and the particles arrive with
// their own module; until then a race end changes nothing.
#include "simulation/crash_state.h"

void (*update_crash_state_observer)(int16_t type, int16_t car);

void update_crash_state(int16_t type, int16_t car)
{
    if (update_crash_state_observer != nullptr) update_crash_state_observer(type, car);
}

void update_crash_particles() {}
