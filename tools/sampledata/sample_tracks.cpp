// SPDX-License-Identifier: GPL-2.0-or-later
// The sample tracks: DEFAULT as drawn in the data design, the test tracks of
// the rest of the piece set laid out by the layout helper, and the crafted
// fixtures for track checking.
#include "tools/sampledata/sample_tracks.h"

#include "simulation/track_setup.h"

namespace {

struct cell {
    int column, row;
    uint8_t code;
};

void put(track_map_image& m, std::initializer_list<cell> cells)
{
    for (const cell& c : cells) m.element(c.column, c.row) = c.code;
}

void put_terrain(track_map_image& m, std::initializer_list<cell> cells)
{
    for (const cell& c : cells) m.terrain(c.column, c.row) = c.code;
}

void row_of(track_map_image& m, int row, int from, int to, uint8_t code)
{
    for (int c = from; c <= to; c++) m.element(c, row) = code;
}

void column_of(track_map_image& m, int column, int from, int to, uint8_t code)
{
    for (int r = from; r <= to; r++) m.element(column, r) = code;
}

sample_track named(const std::string& name, int16_t expected)
{
    sample_track t;
    t.name = name;
    t.expected = expected;
    return t;
}

}  // namespace

sample_track default_track()
{
    // An anticlockwise circuit: start on the south straight heading east, a
    // split with a detour, up the east side over a hill, the large corner, a
    // jump over a pond, a bridge over a lake on the west side.
    sample_track t = named("DEFAULT", TRACK_SETUP_OK);
    track_map_image& m = t.map;
    put(m, {{7, 7, 6}, {11, 7, 69}, {13, 7, 71}, {19, 7, 10}, {20, 7, FILLER_WEST}});
    row_of(m, 7, 8, 10, 5);
    row_of(m, 7, 14, 18, 5);
    put(m, {{19, 8, FILLER_NORTH}, {20, 8, FILLER_NORTH_WEST}});
    column_of(m, 7, 8, 9, 4);
    put(m, {{7, 10, 74}, {7, 11, 34}, {7, 12, 34}, {7, 13, 72}});
    column_of(m, 7, 14, 19, 4);
    column_of(m, 20, 9, 19, 4);
    put(m, {{13, 19, 6}, {14, 19, 5}, {15, 19, 5}, {16, 19, 7}});
    put(m, {{7, 20, 8}, {8, 20, 5}, {9, 20, 5}, {10, 20, 180}, {11, 20, 5}, {12, 20, 5}, {13, 20, 28}, {14, 20, 5},
            {15, 20, 5}, {16, 20, 43}, {17, 20, 5}, {18, 20, 5}, {19, 20, 5}, {20, 20, 9}});
    // Dressing off the route.
    put(m, {{10, 17, 138}, {17, 12, 146}, {9, 15, 151}, {15, 10, 151}, {12, 21, 142}});
    // The pond under the jump, the lake under the bridge with its shores, and
    // the hill with its slopes on the east side.
    put_terrain(m, {{12, 7, 1}, {6, 11, 3}, {7, 11, 1}, {8, 11, 2}, {6, 12, 4}, {7, 12, 1}, {8, 12, 5}});
    put_terrain(m, {{19, 13, 13}, {20, 13, 9}, {21, 13, 12}, {19, 14, 10}, {20, 14, 6}, {21, 14, 8}, {19, 15, 14},
                    {20, 15, 7}, {21, 15, 11}});
    return t;
}

namespace {

// Banked pieces both ways round and the loop: flat road twists into a bank
// high on the right, through the banked corner (a left turn) and out again;
// then a bank high on the left through the corner driven in reverse (a right
// turn); then the loop on the way back to the start.
sample_track banks_track(const compiled_catalogue& c)
{
    sample_track t = named("BANKS", TRACK_SETUP_OK);
    track_turtle g(t.map, c, 10, 24, 0);
    for (uint8_t code : {1, 4, 82, 90, 52, 93, 87, 5, 6}) g.place(code);
    for (uint8_t code : {4, 88, 90, 53, 91, 83, 6, 101, 8}) g.place(code);
    g.repeat(5, 8);
    for (uint8_t code : {9, 4, 4}) g.place(code);
    g.expect_at(10, 24, 0);
    t.layout_error = g.error();
    return t;
}

// Tubes: tunnel, pipe entrance, pipe, pipe with plate, pipe entrance out
// again, slalom, barrel roll; back round to the start.
sample_track tubes_track(const compiled_catalogue& c)
{
    sample_track t = named("TUBES", TRACK_SETUP_OK);
    track_turtle g(t.map, c, 10, 24, 0);
    for (uint8_t code : {1, 109, 111, 115, 117, 113, 127, 129, 7, 6}) g.place(code);
    g.repeat(4, 9);
    for (uint8_t code : {8, 9}) g.place(code);
    g.expect_at(10, 24, 0);
    t.layout_error = g.error();
    return t;
}

// Pipes: the tunnel, the pipes and the slalom of TUBES without its barrel
// roll, on a wider circuit with a straight between any two corners.
sample_track pipes_track(const compiled_catalogue& c)
{
    sample_track t = named("PIPES", TRACK_SETUP_OK);
    track_turtle g(t.map, c, 10, 24, 0);
    for (uint8_t code : {1, 109, 111, 115, 117, 113, 127, 4, 4, 7}) g.place(code);
    g.repeat(5, 3);
    g.place(6);
    g.repeat(4, 9);
    g.place(8);
    g.repeat(5, 3);
    g.place(9);
    g.expect_at(10, 24, 0);
    t.layout_error = g.error();
    return t;
}

// Raised roads and the highway: up the corkscrew to the deck, the elevated
// corner, over the elevated crossing, a jump from the embankment to an
// elevated road, down a ramp, the highway with its entrances (the far one
// driven from the highway), the chicane and the large split; back along the
// crossing's lower road, up a ramp and down the other corkscrew. The split's
// branch crosses the way back at a crossroad and rejoins it at a sharp split.
sample_track skyway_track(const compiled_catalogue& c)
{
    sample_track t = named("SKYWAY", TRACK_SETUP_OK);
    track_turtle g(t.map, c, 4, 20, 0);
    for (uint8_t code : {1, 119, 76, 108, 81, 79}) g.place(code);
    g.skip(1);
    for (uint8_t code : {77, 75, 61, 32, 32, 63, 65}) g.place(code);
    g.place(45, 0);
    g.place(7);
    g.repeat(4, 5);
    g.place(9);
    g.repeat(5, 12);
    g.place(8);
    g.repeat(4, 4);
    for (uint8_t code : {81, 72, 76, 125, 7}) g.place(code);
    g.repeat(5, 2);
    for (uint8_t code : {26, 6}) g.place(code);
    g.repeat(4, 3);
    g.place(40);
    g.repeat(4, 6);
    for (uint8_t code : {8, 5, 9}) g.place(code);
    g.expect_at(4, 20, 0);
    // The branch of the large split.
    g.move_to(18, 12, 0, 0);
    g.repeat(4, 4);
    g.place(7);
    g.repeat(5, 14);
    for (uint8_t code : {6, 4, 26}) g.place(code);
    g.repeat(4, 3);
    for (uint8_t code : {9, 40}) g.place(code);
    g.expect_at(2, 15, 512);
    t.layout_error = g.error();
    return t;
}

}  // namespace

std::vector<sample_track> sample_tracks(const compiled_catalogue& c)
{
    return {default_track(), banks_track(c), tubes_track(c), skyway_track(c), pipes_track(c)};
}

std::vector<sample_track> fixture_tracks(const compiled_catalogue& c)
{
    (void)c;
    std::vector<sample_track> out;
    const sample_track base = default_track();

    {  // 1: no start/finish piece.
        sample_track t = base;
        t.name = "FIX01";
        t.expected = TRACK_SETUP_NO_START;
        t.map.element(10, 20) = 5;
        t.expected_column = 29, t.expected_row = 29;
        out.push_back(t);
    }
    {  // 2: the walk enters a filler from a side it cannot be entered by.
        sample_track t = named("FIX02", TRACK_SETUP_BAD_ENTRY);
        put(t.map, {{10, 10, 180}, {11, 10, FILLER_WEST}});
        t.expected_column = 10, t.expected_row = 10;
        out.push_back(t);
    }
    {  // 3: a second start/finish piece, later in scan order.
        sample_track t = base;
        t.name = "FIX03";
        t.expected = TRACK_SETUP_TWO_STARTS;
        t.map.element(2, 25) = 1;
        t.expected_column = 2, t.expected_row = 25;
        out.push_back(t);
    }
    {  // 4: a ramp up followed by a road on the ground.
        sample_track t = named("FIX04", TRACK_SETUP_LEVEL_MISMATCH);
        put(t.map, {{10, 10, 180}, {11, 10, 73}, {12, 10, 5}});
        t.expected_column = 12, t.expected_row = 10;
        out.push_back(t);
    }
    {  // 6: a 901st route piece: a serpentine over every row whose second
       // column is a column of crossroads, driven again from south to north.
        sample_track t = named("FIX06", TRACK_SETUP_TOO_MANY_PIECES);
        track_map_image& m = t.map;
        for (int r = 0; r <= 28; r++) {
            row_of(m, r, 2, 28, 5);
            m.element(1, r) = 26;
            if (r % 2 == 0) {
                m.element(29, r) = 7;
                m.element(0, r) = r == 0 ? 180 : 8;
            } else {
                m.element(29, r) = 9;
                m.element(0, r) = 6;
            }
        }
        m.element(29, 28) = 7;
        m.element(29, 29) = 9;
        row_of(m, 29, 2, 28, 5);
        m.element(1, 29) = 8;
        t.expected_column = 1, t.expected_row = 27;
        out.push_back(t);
    }
    {  // 7: a gap in the circuit.
        sample_track t = base;
        t.name = "FIX07";
        t.expected = TRACK_SETUP_NOT_CLOSED;
        t.map.element(7, 16) = 0;
        out.push_back(t);
    }
    {  // 8: 65 pending branches: splits all along a serpentine.
        sample_track t = named("FIX08", TRACK_SETUP_TOO_MANY_BRANCHES);
        track_map_image& m = t.map;
        put(m, {{0, 10, 180}, {29, 10, 7}, {29, 11, 9}, {0, 11, 6}, {0, 12, 8}});
        row_of(m, 10, 1, 28, 28);
        row_of(m, 11, 1, 28, 30);
        row_of(m, 12, 1, 28, 28);
        t.expected_column = 9, t.expected_row = 12;
        out.push_back(t);
    }
    {  // 9: a ramp right after a corner, with nothing beyond it.
        sample_track t = named("FIX09", TRACK_SETUP_SHORT_RAMP);
        put(t.map, {{10, 10, 180}, {15, 10, 9}, {15, 9, 68}});
        row_of(t.map, 10, 11, 14, 5);
        t.expected_column = 15, t.expected_row = 8;
        out.push_back(t);
    }
    {  // 10: a split, then a jump that finds no landing.
        sample_track t = named("FIX10", TRACK_SETUP_BRANCH_AFTER_JUMP);
        put(t.map, {{10, 10, 180}, {11, 10, 28}, {12, 10, 5}, {13, 10, 5}, {14, 10, 69}});
        t.expected_column = 10, t.expected_row = 10;
        out.push_back(t);
    }
    {  // 11: a slope that meets flat ground with its high edge.
        sample_track t = base;
        t.name = "FIX11";
        t.expected = TRACK_SETUP_TERRAIN_MISMATCH;
        t.map.terrain(3, 3) = 7;
        t.expected_column = 3, t.expected_row = 3;
        out.push_back(t);
    }
    return out;
}
