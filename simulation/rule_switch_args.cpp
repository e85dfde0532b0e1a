// SPDX-License-Identifier: GPL-2.0-or-later
// One physics rule switch read from the command line.
#include "simulation/rule_switch_args.h"

#include "runtime/strings.h"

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
