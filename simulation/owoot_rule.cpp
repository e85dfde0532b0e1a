// The "One Wheel On/Over Track" rule switch; the rule itself arrives with the
// wheel-footprint and route-gate checks.
#include "simulation/owoot_rule.h"

#include "runtime/legacy_int.h"
#include "runtime/strings.h"

int16_t owoot_enabled = 0;

void configure_owoot(int argc, char** argv)
{
    owoot_enabled = 0;
    if (as_i16(argc) < 2) return;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && moltavex_stricmp(argv[i], "--owoot") == 0) owoot_enabled = 1;
    }
}

void owoot_update_player(car_state*, int16_t) {}
