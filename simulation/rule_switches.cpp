// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up reading of all four rule switches.
#include "simulation/rule_switches.h"

#include "simulation/collision.h"
#include "simulation/engine.h"
#include "simulation/grip.h"
#include "simulation/owoot_rule.h"

void configure_rule_switches(int argc, char** argv)
{
    configure_powergear_bug(argc, argv);
    configure_legacy_collision(argc, argv);
    configure_left_corner_bias(argc, argv);
    configure_owoot(argc, argv);
}
