// SPDX-License-Identifier: GPL-2.0-or-later
// The layout helper: pieces placed at the exit of the previous one by their
// connection sides, with the walk's own steps between tiles.
#include "tools/sampledata/track_layout.h"

#include "simulation/track_setup.h"

// Side codes 1..12 map to a tile offset and a heading. Side 0, and any code of 13 or more, gets
// heading -1, which no turtle moving on the four headings can match, so place never takes such a
// side as an entry.
side_entry side_entry_of(uint8_t side)
{
    // The tile a side belongs to and the heading of a route entering through
    // it (the filler rules of the route walk read backwards).
    static const side_entry entries[13] = {
        {0, 0, -1},  {0, 0, 512}, {0, 0, 0},   {0, 0, 768}, {0, 0, 256}, {1, 0, 512}, {0, 1, 256},
        {0, 1, 768}, {1, 0, 768}, {1, 1, 768}, {1, 0, 0},   {0, 1, 0},   {1, 1, 0},
    };
    return side < 13 ? entries[side] : side_entry{0, 0, -1};
}

track_turtle::track_turtle(track_map_image& map, const compiled_catalogue& catalogue, int column, int row,
                           int16_t heading)
    : map_(map), catalogue_(catalogue), column_(column), row_(row), heading_(heading)
{
}

// Only the first fault is kept, with the turtle's position at that moment; later faults leave it
// unchanged. The result is always false, so callers can return it directly.
bool track_turtle::fail(const std::string& what)
{
    if (error_.empty())
        error_ = what + " at column " + std::to_string(column_) + ", row " + std::to_string(row_);
    return false;
}

// Each connection of the code is tried in both directions. A direction is a candidate when its
// entry side's heading equals the turtle's. The main tile is the turtle's tile minus the entry
// side's offset: entering through side 6 (offset 0, 1) at row 10 puts the main tile at row 9.
bool track_turtle::place(uint8_t code, int connection)
{
    // Once a fault is recorded, every later place fails without touching the map, so a long run of
    // calls can be checked once at the end.
    if (!error_.empty()) return false;
    const compiled_row& r = catalogue_.rows[code];
    if (r.list < 0) return fail("code " + std::to_string(code) + " has no connections");
    const auto& list = catalogue_.lists[static_cast<size_t>(r.list)];
    int fits = 0;
    for (size_t i = 0; i < list.size(); i++) {
        const compiled_connection& c = list[i];
        for (int reversed = 0; reversed < 2; reversed++) {
            const uint8_t in = reversed ? c.side_b : c.side_a;
            const uint8_t out = reversed ? c.side_a : c.side_b;
            const side_entry e = side_entry_of(in);
            if (e.heading != heading_) continue;
            // With `connection` = 1, the first matching candidate is skipped and the second is
            // used; the counter only advances when `connection` is given.
            if (connection >= 0 && fits++ != connection) continue;
            // A level mismatch fails at once, without trying the remaining candidates.
            if ((reversed ? c.level_b : c.level_a) != level_) return fail("level mismatch entering " + std::to_string(code));
            const int mc = column_ - e.dx, mr = row_ - e.dy;
            // Bit 2 of size_flags makes the piece two columns wide, bit 1 two rows tall.
            const int wide = (r.size_flags & 2) ? 2 : 1, tall = (r.size_flags & 1) ? 2 : 1;
            if (mc < 0 || mr < 0 || mc + wide > MAP_GRID || mr + tall > MAP_GRID) return fail("piece off the grid");
            for (int dy = 0; dy < tall; dy++) {
                for (int dx = 0; dx < wide; dx++) {
                    // The filler codes name where the main tile lies as seen from the filler: the
                    // cell one column east holds FILLER_WEST, the one a row further south (row +
                    // 1) holds FILLER_NORTH.
                    const uint8_t want = dx == 0 && dy == 0 ? code
                                         : dx == 1 && dy == 1 ? FILLER_NORTH_WEST
                                         : dx == 1            ? FILLER_WEST
                                                              : FILLER_NORTH;
                    uint8_t& cell = map_.element(mc + dx, mr + dy);
                    // A cell that already holds exactly the wanted value is accepted. Cells
                    // written before a clash stay written.
                    if (cell != 0 && cell != want) return fail("tile taken placing " + std::to_string(code));
                    cell = want;
                }
            }
            // The exit is checked only after the footprint has been written.
            if (out < 1 || out > 12) return fail("piece without an exit");
            // The step to the next tile is taken from the main tile (mc, mr), not from the entry
            // tile.
            column_ = mc + track_setup_steps[out][0];
            row_ = mr + track_setup_steps[out][1];
            heading_ = track_setup_steps[out][2];
            level_ = reversed ? c.level_a : c.level_b;
            return true;
        }
    }
    return fail("code " + std::to_string(code) + " cannot be entered with heading " + std::to_string(heading_));
}

// Stops at the first failing piece; a count of 0 or less places nothing and returns true.
bool track_turtle::repeat(uint8_t code, int count)
{
    for (int i = 0; i < count; i++)
        if (!place(code)) return false;
    return true;
}

// Heading 0 decreases the row (north) and 512 increases it. Any heading other than 0, 256 or 512
// moves west. Heading 256 with `tiles` = 3 adds 3 to the column.
void track_turtle::skip(int tiles)
{
    switch (heading_) {
    case 0: row_ -= tiles; break;
    case 256: column_ += tiles; break;
    case 512: row_ += tiles; break;
    default: column_ -= tiles; break;
    }
}

// A recorded fault is not cleared, so later calls to place still fail.
void track_turtle::move_to(int column, int row, int16_t heading, uint8_t level)
{
    column_ = column;
    row_ = row;
    heading_ = heading;
    level_ = level;
}

// When a fault is already recorded, this returns false without adding a message.
bool track_turtle::expect_at(int column, int row, int16_t heading)
{
    if (!error_.empty()) return false;
    if (column_ == column && row_ == row && heading_ == heading) return true;
    return fail("expected to reach column " + std::to_string(column) + ", row " + std::to_string(row) + " heading " +
                std::to_string(heading));
}
