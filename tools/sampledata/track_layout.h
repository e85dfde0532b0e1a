// SPDX-License-Identifier: GPL-2.0-or-later
// Track maps of the sample data: the 1802-byte map image, and the layout
// helper (a "turtle") that places pieces one after another at the exit of the
// previous one, with the filler tiles of the larger pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/sampledata/catalogue_build.h"

constexpr int MAP_GRID = 30;
constexpr int MAP_BYTES = 1802;
constexpr int MAP_SCENERY_BYTE = 900;
constexpr int MAP_TERRAIN_START = 901;

// Element rows lie south first (row r at 30 (29 - r)), terrain rows north
// first (row r at 901 + 30 r); byte 900 is the scenery byte, 1801 spare.
struct track_map_image {
    std::array<uint8_t, MAP_BYTES> bytes{};
    uint8_t& element(int column, int row) { return bytes.at(static_cast<size_t>(MAP_GRID * (MAP_GRID - 1 - row) + column)); }
    uint8_t& terrain(int column, int row) { return bytes.at(static_cast<size_t>(MAP_TERRAIN_START + MAP_GRID * row + column)); }
    uint8_t element(int column, int row) const
    {
        return bytes.at(static_cast<size_t>(MAP_GRID * (MAP_GRID - 1 - row) + column));
    }
    uint8_t terrain(int column, int row) const
    {
        return bytes.at(static_cast<size_t>(MAP_TERRAIN_START + MAP_GRID * row + column));
    }
};

constexpr uint8_t FILLER_NORTH_WEST = 253;  // main piece one row north, one column west
constexpr uint8_t FILLER_NORTH = 254;
constexpr uint8_t FILLER_WEST = 255;

// Headings: 0 north, 256 east, 512 south, 768 west.
class track_turtle {
public:
    track_turtle(track_map_image& map, const compiled_catalogue& catalogue, int column, int row, int16_t heading);

    // Places `code` so that the route enters it at the turtle's tile with its
    // heading and level; `connection` picks one of several that fit (the
    // first by default). Leaves the turtle at the exit. False on a fault
    // (see error()).
    bool place(uint8_t code, int connection = -1);
    // Places a run of the same code.
    bool repeat(uint8_t code, int count);
    // Moves on by `tiles` without placing (a jump's gap); the level stays.
    void skip(int tiles);
    void move_to(int column, int row, int16_t heading, uint8_t level);
    // Records a fault unless the turtle stands at the tile with the heading
    // (where a circuit must close, or a branch rejoin).
    bool expect_at(int column, int row, int16_t heading);

    int column() const { return column_; }
    int row() const { return row_; }
    int16_t heading() const { return heading_; }
    uint8_t level() const { return level_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);
    track_map_image& map_;
    const compiled_catalogue& catalogue_;
    int column_, row_;
    int16_t heading_;
    uint8_t level_ = 0;
    std::string error_;
};

// Where a side code is entered: tile offset from the main tile and the
// heading of a route coming in through it.
struct side_entry {
    int dx, dy;
    int16_t heading;
};
side_entry side_entry_of(uint8_t side);
