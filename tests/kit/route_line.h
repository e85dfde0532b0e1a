// SPDX-License-Identifier: GPL-2.0-or-later
// Test fixture: the track data block with a closed route of ten straight
// pieces laid west to east along one row, two columns apart (piece i at column
// 2 i), the lap closing from the last piece back to piece 0, and a small piece
// catalogue (code 4 a straight with two route points, code 50 two columns wide).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"

class RouteLineTest : public ::testing::Test {
protected:
    static constexpr int PIECES = 10;
    static constexpr uint8_t ROW = 10;
    static constexpr uint8_t STRAIGHT = 4;
    static constexpr uint8_t WIDE = 50;

    void SetUp() override { fresh_case(); }
    // The program's state from start, then the route and catalogue; derived
    // fixtures add their own set-up, and table cases call it again per row.
    virtual void fresh_case();

    // Puts the player's car on the middle of the tile (column, row).
    void place(int column, int row = ROW);
    // Column of piece i.
    static int column_of(int piece) { return 2 * piece; }
    // Marks the tile of piece i as the last matched one.
    void matched(int piece);

    track_object_info objects[60]{};
    route_connection straight[1]{};
    int16_t straight_vectors[7 * 3]{};
    track_catalogue catalogue{};
};
