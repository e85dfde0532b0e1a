// SPDX-License-Identifier: GPL-2.0-or-later
// Route points of route pieces: legacy vectors of reversed pieces, the four
// point-table orientations, hill terrain, the null connection of a piece
// without a connection list, points beyond a piece's table, the speed class.
#include "simulation/route_points.h"

#include <gtest/gtest.h>

#include "kit/fresh_program.h"
#include "kit/track_kit.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

namespace {

class RoutePointsTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_case(); }
    // The program's state from start and an empty track; table cases call it
    // again for each row.
    void fresh_case()
    {
        kit_fresh_program();
        kit_track_environment();
    }

    // Piece 0 of the route tables: element, traversal byte and tile.
    static void piece(uint8_t element, uint8_t flags, uint8_t column, uint8_t row)
    {
        track_route_element_ids[0] = element;
        track_route_traversal_flags[0] = flags;
        track_route_columns[0] = column;
        track_route_rows[0] = row;
    }
    static int16_t column_centre(int column) { return static_cast<int16_t>(1024 * column + 512); }
    static int16_t row_centre(int row) { return static_cast<int16_t>(30208 - 1024 * row); }
};

struct point_case {
    const char* what;
    uint8_t element;
    uint8_t flags;
    uint8_t terrain;
    int8_t k;
    int16_t a[3], b[3];  // edges relative to the tile centre (y absolute)
    int16_t middle_y;
    uint16_t legacy;
    uint16_t last;
};

TEST_F(RoutePointsTest, EdgePointsOfAPiece)
{
    using namespace kit_piece;
    const point_case cases[] = {
        // Kit point 0: edge A (-150, 0, -256), edge B (150, 0, -256).
        {"orientation 512", CORNER_NW, 0, 0, 0, {150, 0, 256}, {-150, 0, 256}, 0, 0, 0},
        {"orientation 768", CORNER_EN, 0, 0, 0, {256, 0, -150}, {256, 0, 150}, 0, 0, 0},
        {"reversed with legacy vectors: entries 12 and 13", LEGACY_NS, 16, 0, 0, {12, -12, 1012}, {13, -13, 1013},
         -13, 1, 0},
        {"reversed with legacy vectors, last point: entries 10 and 11", LEGACY_NS, 16, 0, 1, {10, -10, 1010},
         {11, -11, 1011}, -11, 1, 1},
        // Reversed without legacy vectors: the points run from the far end and
        // the edges change sides.
        {"reversed, point 0: the far end, edges swapped", STRAIGHT_NS, 16, 0, 0, {150, 0, 256}, {-150, 0, 256}, 0, 0,
         0},
        {"reversed, last point: the near end", STRAIGHT_NS, 16, 0, 1, {150, 0, -256}, {-150, 0, -256}, 0, 0, 1},
        {"forward with legacy vectors: own table, legacy word set", LEGACY_NS, 0, 0, 0, {-150, 0, -256},
         {150, 0, -256}, 0, 1, 0},
        {"hill terrain lifts both edges", STRAIGHT_NS, 0, 6, 1, {-150, 450, 256}, {150, 450, 256}, 450, 0, 1},
        {"other terrain does not", STRAIGHT_NS, 0, 7, 1, {-150, 0, 256}, {150, 0, 256}, 0, 0, 1},
        // Element 0 has no connection list: the null connection's 16 words.
        {"null connection, point 0", 0, 0, 6, 0, {0, 450, 0}, {-8960, 450 - 137, -1}, (450 + 313) >> 1, 1, 0},
        {"null connection, point 1: on the ground, no lift", 0, 0, 6, 1, {-1, -1, -1}, {-1, -1, -1}, -1, 1, 0},
        {"point beyond the table reads 0", STRAIGHT_NS, 0, 0, 5, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {"point -1 ends a piece without points", 0, 0, 0, -1, {0, 0, 0}, {0, 0, 0}, 0, 1, 1},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        piece(c.element, c.flags, 5, 7);
        track_terrain_map[terrainrows[7] + 5] = c.terrain;
        route_point p{};
        EXPECT_EQ(get_track_route_point(0, &p, c.k, nullptr), c.last);
        const int16_t base[3] = {column_centre(5), 0, row_centre(7)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.edge_a[i], static_cast<int16_t>(base[i] + c.a[i])) << i;
            EXPECT_EQ(p.edge_b[i], static_cast<int16_t>(base[i] + c.b[i])) << i;
        }
        EXPECT_EQ(p.middle[0], (p.edge_a[0] + p.edge_b[0]) >> 1);
        EXPECT_EQ(p.middle[1], c.middle_y);
        EXPECT_EQ(p.middle[2], (p.edge_a[2] + p.edge_b[2]) >> 1);
        EXPECT_EQ(p.legacy_reversed, c.legacy);
    }
}

TEST_F(RoutePointsTest, SpeedClassFromSurfaceAndOffset)
{
    for (int i = 0; i < OPPONENT_SPEED_ENTRIES; ++i) oppnentSped[i] = static_cast<uint8_t>(100 + i);
    struct row { uint8_t element; uint8_t surface; uint8_t expected; };
    // The null connection's offset 110 is always beyond the table.
    const row rows[] = {{kit_piece::STRAIGHT_NS, 0, 100}, {kit_piece::STRAIGHT_NS, 15, 115},
                        {kit_piece::STRAIGHT_NS, 16, 0}, {0, 0, 0}};
    for (const row& r : rows) {
        piece(r.element, 0, 5, 7);
        trkObjectList_row(r.element)->surface = r.surface;
        route_point p{};
        uint8_t speed_class = 99;
        get_track_route_point(0, &p, 0, &speed_class);
        EXPECT_EQ(speed_class, r.expected) << int(r.element) << "/" << int(r.surface);
    }
}

}  // namespace
