// SPDX-License-Identifier: GPL-2.0-or-later
// The simulation's one reset: every global of the race simulation back to its
// value at program start. Test fixtures call it (with the resets of the layers
// below) instead of relying on the order tests run in.
#pragma once

void simulation_reset();
