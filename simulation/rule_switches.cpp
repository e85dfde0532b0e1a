// SPDX-License-Identifier: GPL-2.0-or-later
// The physics rule switches' shared command-line reading and the start-up
// reading of all four.
#include "simulation/rule_switches.h"

#include "runtime/strings.h"
#include "simulation/collision.h"
#include "simulation/engine.h"
#include "simulation/grip.h"
#include "simulation/owoot_rule.h"

int16_t rule_switch_from_args(int argc, char** argv, const char* on, const char* off)
{
    int16_t enabled = 1;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (moltavex_stricmp(argv[i], off) == 0)
            enabled = 0;
        else if (moltavex_stricmp(argv[i], on) == 0)
            enabled = 1;
    }
    return enabled;
}

void configure_rule_switches(int argc, char** argv)
{
    configure_powergear_bug(argc, argv);
    configure_legacy_collision(argc, argv);
    configure_left_corner_bias(argc, argv);
    configure_owoot(argc, argv);
}
