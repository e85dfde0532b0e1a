// SPDX-License-Identifier: GPL-2.0-or-later
// The layer resets, lowest first.
#include "kit/fresh_program.h"

#include "platform/platform_reset.h"
#include "render/render_reset.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"

void kit_fresh_program()
{
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
}
