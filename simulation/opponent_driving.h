// SPDX-License-Identifier: GPL-2.0-or-later
// The computer car's driving: it follows its chosen route point by point,
// steers toward the target at a limited rate, swerves when the player's car is
// just ahead, picks throttle or brake from the piece's speed class, finishes.
#pragma once

#include <cstdint>

// Loads the opponent's next route point (and the piece's speed class) and moves
// on to the next piece of its route after the last point; the lap closes at the
// route list's 0 entry. Returns 1 when the loaded point was its piece's last.
uint16_t opponent_advance_route();

// One tick of the computer car in `state`.
void update_opponent_tick();
