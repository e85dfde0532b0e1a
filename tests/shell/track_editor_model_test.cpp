// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's work on small tracks, without the screen: placing tiles
// with their fillers at the grid's last row and column, Enter twice taking a
// placement back, the removal of broken multi-cell pieces (missing, doubly
// claimed and orphan fillers, the row-29 reading at the mouse button count),
// the removal of pieces that do not fit their terrain, the piece under a
// filler (row 0 through the legacy word), a new track from a template, the
// map cursor and its view, and the walk over a palette page.
#include "shell/track_editor_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/fresh_program.h"
#include "platform/input.h"
#include "runtime/mmgr.h"
#include "shell/menu_input.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

namespace {

// Codes of the game's own catalogue.
constexpr uint8_t STRAIGHT = 4;     // 1 x 1, has hill-road variants
constexpr uint8_t CORNER = 6;       // 1 x 1, none
constexpr uint8_t LARGE_CORNER = 10; // 2 x 2
constexpr uint8_t LOOP_TALL = 99;   // two rows
constexpr uint8_t LOOP_WIDE = 100;  // two columns
constexpr uint8_t BRIDGE = 34;
constexpr uint8_t CAUSEWAY = 103;
constexpr uint8_t ELEVATED_CORNER = 105; // 2 x 2, stands on water
// Short names for the three filler codes; as the first placement test shows, a 2 x 2 piece at (c,
// r) writes W at (c+1, r), N at (c, r+1) and NW at (c+1, r+1).
constexpr uint8_t NW = ELEMENT_FILLER_NW, N = ELEMENT_FILLER_N, W = ELEMENT_FILLER_W;

// A cell of the element map, as (column, row, code).
struct cell {
    int column, row;
    uint8_t code;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of cells, so a mismatch in any
    // column, row or code fails the case.
    bool operator==(const cell&) const = default;
};

// Googletest finds this overload through the cell type's namespace, so failing comparisons print
// the cells as "(column,row)=code" rather than raw bytes.
void PrintTo(const std::vector<cell>& cells, std::ostream* out)
{
    for (const auto& c : cells) *out << "(" << c.column << "," << c.row << ")=" << int(c.code) << " ";
}

class TrackEditorModelTest : public ::testing::Test {
protected:
    // Each step builds state the next one reads. The row tables must exist before element() and
    // terrain() index through them. Zeroing the track data makes every map cell 0, which pieces()
    // treats as empty. Loop tests call SetUp() again to give every case this clean start.
    void SetUp() override
    {
        kit_fresh_program();
        mmgr_init_conventional_arena();
        init_row_tables();
        init_trackdata();
        std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
        track_editor_model_reset();
        // With no mouse the row-29 check reads an offset of zero; the row-29 test sets its own
        // value per case.
        sdl3_input.mouse_available = 0;
    }
    // Indexes through the trackrows offset table rather than row * width, so the cell lands where
    // the game's own code reads it.
    static uint8_t& element(int column, int row) { return track_element_map[trackrows[row] + column]; }
    static uint8_t& terrain(int column, int row) { return track_terrain_map[terrainrows[row] + column]; }
    static void at(int column, int row)
    {
        track_editor.map_column = static_cast<int16_t>(column);
        track_editor.map_row = static_cast<int16_t>(row);
    }
    // Page 1 sends placement to the element map; EDITOR_TERRAIN_PAGE sends it to the terrain map
    // instead.
    static void tile(uint8_t code, int16_t page = 1)
    {
        track_editor.tile = code;
        track_editor.page = page;
    }
    // The element map's cells that are not empty.
    static std::vector<cell> pieces()
    {
        std::vector<cell> out;
        // Scans row by row, then column by column, so expected vectors must list cells in that
        // order: (28,28), (29,28), (28,29), (29,29).
        for (int r = 0; r < TRACK_GRID; ++r)
            for (int c = 0; c < TRACK_GRID; ++c)
                if (element(c, r) != 0) out.push_back({c, r, element(c, r)});
        return out;
    }
};

TEST_F(TrackEditorModelTest, TheCataloguesSizesAreTheOnesTheseCasesUse)
{
    // The flags read as one bit for a second row (tall loop, 1) and one for a second column (wide
    // loop, 2); both together (3) make a 2 x 2, and none makes one cell.
    EXPECT_EQ(track_piece_size_flags(STRAIGHT), 0);
    EXPECT_EQ(track_piece_size_flags(LARGE_CORNER), 3);
    EXPECT_EQ(track_piece_size_flags(LOOP_TALL), 1);
    EXPECT_EQ(track_piece_size_flags(LOOP_WIDE), 2);
    EXPECT_EQ(track_piece_size_flags(ELEVATED_CORNER), 3);
    EXPECT_EQ(track_piece_size_flags(255), 0) << "no catalogue row";
}

TEST_F(TrackEditorModelTest, APieceAtColumnAndRow28WritesItsFillersIntoColumnAndRow29)
{
    tile(LARGE_CORNER);
    at(28, 28);
    // A return of 1 means the tile was written. Column and row 28 are the last start that leaves
    // room for a 2 x 2 piece, since its fillers take column and row 29.
    ASSERT_EQ(track_editor_place_tile(), 1);
    EXPECT_EQ(pieces(), (std::vector<cell>{{28, 28, LARGE_CORNER}, {29, 28, W}, {28, 29, N}, {29, 29, NW}}));
    EXPECT_EQ(track_editor.modified, 1);
    track_editor_remove_invalid_multitile_links();
    EXPECT_EQ(pieces().size(), 4u) << "a whole piece stays";
}

TEST_F(TrackEditorModelTest, ATileThatWouldReachPastTheGridIsNotPlaced)
{
    // A piece is refused only along the directions it extends. A 2 x 2 fails at column 29 or at
    // row 29. A two-row loop fails at row 29 but fits at column 29. A two-column loop fails at
    // column 29 but fits at row 29. A one-cell straight fits at (29, 29).
    const struct {
        uint8_t code;
        int column, row;
        int placed;
    } cases[] = {
        {LARGE_CORNER, 29, 10, 0}, {LARGE_CORNER, 10, 29, 0}, {LARGE_CORNER, 28, 28, 1},
        {LOOP_TALL, 10, 29, 0},    {LOOP_TALL, 29, 28, 1},    {LOOP_WIDE, 29, 10, 0},
        {LOOP_WIDE, 28, 29, 1},    {STRAIGHT, 29, 29, 1},
    };
    for (const auto& c : cases) {
        // SetUp() runs again so each case starts from empty maps. Without it, a piece placed by an
        // earlier case would make pieces() non-empty.
        SetUp();
        tile(c.code);
        at(c.column, c.row);
        EXPECT_EQ(track_editor_place_tile(), c.placed) << int(c.code) << " at " << c.column << "," << c.row;
        EXPECT_EQ(pieces().empty(), c.placed == 0);
    }
}

TEST_F(TrackEditorModelTest, EnterTwiceOnTheSameCellTakesThePlacementBack)
{
    element(5, 5) = CORNER;
    tile(LARGE_CORNER);
    at(5, 5);
    // Replaces the corner and writes the three fillers at (6,5), (5,6) and (6,6).
    track_editor_place_tile();
    EXPECT_EQ(element(5, 5), LARGE_CORNER);
    // Same tile on the same cell: the editor restores the corner it remembered, but only the main
    // cell, so the fillers stay behind.
    track_editor_place_tile();
    EXPECT_EQ(element(5, 5), CORNER) << "the replaced piece is back";
    track_editor_remove_invalid_multitile_links();
    EXPECT_EQ(pieces(), (std::vector<cell>{{5, 5, CORNER}})) << "the left-over fillers go with the check";
    // After the take-back, the next Enter on the cell places again instead of undoing a second
    // time, and writes the fillers once more.
    track_editor_place_tile();
    EXPECT_EQ(element(5, 5), LARGE_CORNER) << "and the tile again";
    EXPECT_EQ(element(6, 6), NW);
}

TEST_F(TrackEditorModelTest, MovingAwayAndBackPlacesAgain)
{
    element(5, 5) = CORNER;
    tile(STRAIGHT);
    at(5, 5);
    track_editor_place_tile();
    at(6, 5);
    // A placement on another cell replaces what the editor remembers, so returning to (5,5) no
    // longer counts as a second Enter.
    track_editor_place_tile();
    at(5, 5);
    track_editor_place_tile();
    EXPECT_EQ(element(5, 5), STRAIGHT) << "placed, not taken back";
    // The remembered cell is now (5,5) as it was before the latest placement, which was the
    // straight, so taking it back changes nothing visible.
    track_editor_place_tile();
    EXPECT_EQ(element(5, 5), STRAIGHT) << "what it replaced was the straight";
}

TEST_F(TrackEditorModelTest, APlacementOverAFillerRemembersAnEmptyCell)
{
    tile(LOOP_WIDE);
    at(5, 5);
    track_editor_place_tile();
    tile(STRAIGHT);
    at(6, 5);
    // The straight overwrites the loop's W filler at (6,5), so what is remembered for that cell is
    // the filler.
    track_editor_place_tile();
    track_editor_remove_invalid_multitile_links();
    EXPECT_EQ(pieces(), (std::vector<cell>{{6, 5, STRAIGHT}})) << "the loop lost its filler";
    // Taking back restores an empty cell rather than the filler, because a filler with no piece
    // would only be removed again.
    track_editor_place_tile();
    EXPECT_EQ(element(6, 5), 0);
}

TEST_F(TrackEditorModelTest, TheTerrainPageTogglesTheTerrainAndNeverMixesTheMaps)
{
    terrain(3, 4) = 6;
    tile(1, EDITOR_TERRAIN_PAGE);
    at(3, 4);
    // On the terrain page the tile is a terrain code; Enter writes it, and a second Enter restores
    // the earlier 6.
    track_editor_place_tile();
    EXPECT_EQ(terrain(3, 4), 1);
    track_editor_place_tile();
    EXPECT_EQ(terrain(3, 4), 6);
    // The element map's Enter on the same cell places, it does not take the
    // terrain placement back.
    tile(STRAIGHT, 1);
    track_editor_place_tile();
    EXPECT_EQ(element(3, 4), STRAIGHT);
    EXPECT_EQ(terrain(3, 4), 6);
    // A piece code left as the tile is never written into the terrain map.
    track_editor.page = EDITOR_TERRAIN_PAGE;
    // Setting the fields directly skips tile()'s page argument; the placement must refuse (return
    // 0) rather than store a piece code in the terrain map.
    track_editor.tile = 150;
    at(7, 7);
    EXPECT_EQ(track_editor_place_tile(), 0);
    EXPECT_EQ(terrain(7, 7), 0);
}

TEST_F(TrackEditorModelTest, BrokenMultiCellPiecesAndOrphanFillersAreRemoved)
{
    const struct {
        const char* what;
        std::vector<cell> before, after;
    } cases[] = {
        {"a whole 2 x 2", {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}}},
        {"a 2 x 2 without its corner filler: the piece and its other fillers",
         {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}},
         {}},
        {"a two-column piece whose filler is another piece", {{5, 5, LOOP_WIDE}, {6, 5, STRAIGHT}}, {{6, 5, STRAIGHT}}},
        {"a two-row piece with the wrong filler below", {{5, 5, LOOP_TALL}, {5, 6, W}}, {}},
        {"orphan fillers", {{1, 1, W}, {2, 2, N}, {3, 3, NW}, {4, 4, STRAIGHT}}, {{4, 4, STRAIGHT}}},
        {"a one-cell piece next to a stray filler", {{5, 5, STRAIGHT}, {6, 5, W}}, {{5, 5, STRAIGHT}}},
        {"two whole pieces side by side",
         {{5, 5, LOOP_WIDE}, {6, 5, W}, {7, 5, LOOP_WIDE}, {8, 5, W}},
         {{5, 5, LOOP_WIDE}, {6, 5, W}, {7, 5, LOOP_WIDE}, {8, 5, W}}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Only the listed cells are written; every other cell stays 0 from SetUp().
        for (const cell& x : c.before) element(x.column, x.row) = x.code;
        track_editor_remove_invalid_multitile_links();
        EXPECT_EQ(pieces(), c.after) << c.what;
    }
}

// DOS quirk kept: a two-row piece in row 29 looks for its filler at the
// mouse button count as an offset into the map (row 29 itself).
TEST_F(TrackEditorModelTest, ATwoRowPieceInRow29IsCheckedAtTheMouseButtonCount)
{
    const struct {
        int16_t mouse;
        std::vector<cell> before, after;
    } cases[] = {
        // Without a mouse the piece reads its own cell and goes.
        {0, {{4, 29, LOOP_TALL}, {7, 29, N}}, {}},
        // With a mouse (3 buttons) the cell 3 to the right answers.
        {1, {{4, 29, LOOP_TALL}, {7, 29, N}}, {{4, 29, LOOP_TALL}, {7, 29, N}}},
        {1, {{4, 29, LOOP_TALL}, {8, 29, N}}, {}},
        // A filler already claimed by the piece above it: claimed twice.
        {1, {{7, 28, LOOP_TALL}, {7, 29, N}, {4, 29, LOOP_TALL}}, {{7, 28, LOOP_TALL}, {7, 29, N}}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set after SetUp(), which clears it to 0. The check reads this count as the column offset
        // of its filler lookup.
        sdl3_input.mouse_available = c.mouse;
        for (const cell& x : c.before) element(x.column, x.row) = x.code;
        // In the last case the N at (7,29) is claimed both by the piece above it and by the row-29
        // piece reading three cells right. The second claim loses, so only (4,29) goes.
        track_editor_remove_invalid_multitile_links();
        EXPECT_EQ(pieces(), c.after) << "mouse " << c.mouse;
    }
}

TEST_F(TrackEditorModelTest, PiecesThatDoNotFitTheirTerrainAreRemovedAndTheKindReported)
{
    const struct {
        const char* what;
        std::vector<cell> elements, terrain;
        std::vector<cell> after;
        // The kind of removal the call returns, or 0 when every piece fits its terrain.
        int16_t result;
    } cases[] = {
        {"a straight on flat ground", {{5, 5, STRAIGHT}}, {}, {{5, 5, STRAIGHT}}, 0},
        {"a straight on water", {{5, 5, STRAIGHT}}, {{5, 5, 1}}, {}, EDITOR_REMOVED_ON_WATER},
        {"a straight on a shore", {{5, 5, STRAIGHT}}, {{5, 5, 3}}, {}, EDITOR_REMOVED_ON_WATER},
        {"a bridge on water", {{5, 5, BRIDGE}}, {{5, 5, 1}}, {{5, 5, BRIDGE}}, 0},
        {"a causeway on a shore", {{5, 5, CAUSEWAY}}, {{5, 5, 5}}, {{5, 5, CAUSEWAY}}, 0},
        {"the elevated corner over water, fillers resolved to it",
         {{5, 5, ELEVATED_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         {{5, 5, 1}, {6, 5, 1}, {5, 6, 1}, {6, 6, 1}},
         {{5, 5, ELEVATED_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         0},
        {"a 2 x 2 whose corner cell is water", {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         {{6, 6, 1}}, {}, EDITOR_REMOVED_ON_WATER},
        {"a straight on a slope (it has a hill-road variant)", {{5, 5, STRAIGHT}}, {{5, 5, 7}}, {{5, 5, STRAIGHT}}, 0},
        {"a corner on a slope", {{5, 5, CORNER}}, {{5, 5, 8}}, {}, EDITOR_REMOVED_ON_SLOPE},
        {"a filler on a slope takes its piece", {{5, 5, LOOP_WIDE}, {6, 5, W}}, {{6, 5, 9}}, {},
         EDITOR_REMOVED_ON_SLOPE},
        {"anything on a slope edge", {{5, 5, STRAIGHT}}, {{5, 5, 11}}, {}, EDITOR_REMOVED_ON_SLOPE_EDGE},
        {"anything on the hill top", {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         {{5, 5, 6}, {6, 5, 6}, {5, 6, 6}, {6, 6, 6}},
         {{5, 5, LARGE_CORNER}, {6, 5, W}, {5, 6, N}, {6, 6, NW}},
         0},
        {"the last removal names the result", {{2, 2, STRAIGHT}, {8, 8, STRAIGHT}}, {{2, 2, 18}, {8, 8, 1}}, {},
         EDITOR_REMOVED_ON_WATER},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const cell& x : c.elements) element(x.column, x.row) = x.code;
        for (const cell& x : c.terrain) terrain(x.column, x.row) = x.code;
        // Pieces that do not fit are cleared with all their fillers, as the filler-on-a-slope and
        // water-corner cases show. In the last case both straights go, and the result is the water
        // kind from (8,8).
        EXPECT_EQ(track_editor_remove_invalid_terrain_tiles(), c.result) << c.what;
        EXPECT_EQ(pieces(), c.after) << c.what;
    }
}

TEST_F(TrackEditorModelTest, TheTileUnderAFillerIsItsPiece)
{
    element(5, 5) = LARGE_CORNER;
    element(6, 5) = W;
    element(5, 6) = N;
    element(6, 6) = NW;
    // Every cell of the 2 x 2, fillers included, resolves back to its main cell's code.
    for (const auto& [c, r] : {std::pair{5, 5}, {6, 5}, {5, 6}, {6, 6}})
        EXPECT_EQ(track_editor_map_tile(static_cast<int16_t>(c), static_cast<int16_t>(r)), LARGE_CORNER) << c << "," << r;
    // Column 30 lies past the grid, so the lookup gives 0 rather than reading another row.
    EXPECT_EQ(track_editor_map_tile(30, 5), 0) << "off the grid";
}

// DOS quirk kept: in row 0 the row above a filler is read at the legacy
// word that preceded the row table.
TEST_F(TrackEditorModelTest, AFillerInRow0ResolvesThroughTheLegacyWord)
{
    element(3, 0) = N;
    element(4, 0) = NW;
    element(3, 29) = STRAIGHT; // offset 3
    element(6, 29) = CORNER;   // offset 6
    // With the word at 0, the filler's lookup lands at map offset 3 (its column). The NW at (4,0)
    // steps one column left and reaches the same cell.
    replay_overflow_acknowledged_word = 0;
    EXPECT_EQ(track_editor_map_tile(3, 0), STRAIGHT);
    EXPECT_EQ(track_editor_map_tile(4, 0), STRAIGHT);
    // A word of 3 moves the same lookup from offset 3 to offset 6, the corner.
    replay_overflow_acknowledged_word = 3;
    EXPECT_EQ(track_editor_map_tile(3, 0), CORNER);
}

TEST_F(TrackEditorModelTest, ANewTrackTakesItsTemplateAndEmptiesTheName)
{
    for (int k = 0; k < EDITOR_TEMPLATES; ++k)
        std::memset(track_editor_data.templates[k], k, EDITOR_TEMPLATE_BYTES);
    element(4, 4) = STRAIGHT;
    // A non-zero scenery byte checks that clearing the elements leaves this byte alone.
    track_element_map[TRACK_SCENERY_BYTE] = 3;
    std::memcpy(gameconfig.track_name, "OLD", 4);
    // Template 2: every terrain byte becomes 2, all elements are cleared and the name is emptied.
    track_editor_new_track(2);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(track_element_map[TRACK_SCENERY_BYTE], 3) << "the scenery stays";
    for (int i = 0; i < EDITOR_TEMPLATE_BYTES; ++i) ASSERT_EQ(track_terrain_map[i], 2) << i;
    EXPECT_EQ(gameconfig.track_name[0], '\0');
    EXPECT_EQ(track_editor.modified, 1);
}

TEST_F(TrackEditorModelTest, TheCursorStaysOnTheGridForItsTileAndTheViewFollowsByTheSmallestStep)
{
    // The cases fit a view 12 columns wide and 11 rows high. A straight at (29,29) moves a view at
    // (0,0) to (18,19). A straight at (12,11) needs only (1,1). A cursor above and left of the
    // view pulls the view onto itself. Multi-cell tiles at 29 are pulled back so their fillers
    // stay on the grid.
    const struct {
        uint8_t code;
        int column, row, view_column, view_row;
        int column_after, row_after, view_column_after, view_row_after;
    } cases[] = {
        {STRAIGHT, 29, 29, 0, 0, 29, 29, 18, 19},
        {LARGE_CORNER, 29, 29, 18, 19, 28, 28, 18, 19},
        {LOOP_TALL, 29, 29, 18, 19, 29, 28, 18, 19},
        {LOOP_WIDE, 29, 29, 18, 19, 28, 29, 18, 19},
        {STRAIGHT, 12, 11, 0, 0, 12, 11, 1, 1},
        {LARGE_CORNER, 11, 10, 0, 0, 11, 10, 1, 1},
        {STRAIGHT, 3, 4, 10, 10, 3, 4, 3, 4},
        {STRAIGHT, 5, 5, 0, 0, 5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        tile(c.code);
        at(c.column, c.row);
        track_editor.view_column = static_cast<int16_t>(c.view_column);
        track_editor.view_row = static_cast<int16_t>(c.view_row);
        const int moved = track_editor_follow_cursor();
        EXPECT_EQ(track_editor.map_column, c.column_after) << int(c.code);
        EXPECT_EQ(track_editor.map_row, c.row_after) << int(c.code);
        EXPECT_EQ(track_editor.view_column, c.view_column_after) << int(c.code);
        EXPECT_EQ(track_editor.view_row, c.view_row_after) << int(c.code);
        // The call returns non-zero exactly when the view moved, not when only the cursor was
        // clamped.
        EXPECT_EQ(moved, c.view_column != c.view_column_after || c.view_row != c.view_row_after);
    }
}

TEST_F(TrackEditorModelTest, HomeTwiceReturnsTheViewAndTheCursorToTheCorner)
{
    track_editor.view_column = 10;
    track_editor.view_row = 12;
    at(15, 17);
    // First Home takes the cursor to the view's top-left cell and leaves the view where it is.
    track_editor_map_key(KEY_HOME);
    EXPECT_EQ(track_editor.map_column, 10);
    EXPECT_EQ(track_editor.map_row, 12);
    EXPECT_EQ(track_editor.view_column, 10);
    // Second Home, with the cursor already at the view's corner, takes both view and cursor to (0,
    // 0).
    track_editor_map_key(KEY_HOME);
    EXPECT_EQ(track_editor.map_column, 0);
    EXPECT_EQ(track_editor.map_row, 0);
    EXPECT_EQ(track_editor.view_column, 0);
    EXPECT_EQ(track_editor.view_row, 0);
}

TEST_F(TrackEditorModelTest, TheArrowsMoveTheMapCursorInsideTheGrid)
{
    at(0, 29);
    // From column 0 and row 29, Left and Down would leave the grid, so they do nothing.
    track_editor_map_key(KEY_LEFT);
    track_editor_map_key(KEY_DOWN);
    EXPECT_EQ(track_editor.map_column, 0);
    EXPECT_EQ(track_editor.map_row, 29);
    track_editor_map_key(KEY_RIGHT);
    track_editor_map_key(KEY_UP);
    EXPECT_EQ(track_editor.map_column, 1);
    EXPECT_EQ(track_editor.map_row, 28);
}

// A page with a wide icon at (1, 0), a tall one at (3, 0), a 2 x 2 at (0, 2)
// and one-cell icons around them:
//   A  B  >  C  D  .
//   E  F  G  ^  H  .
//   K  >  I  J  .  .
//   ^  ^  L  .  .  .
class TrackEditorPaletteTest : public TrackEditorModelTest {
protected:
    void SetUp() override
    {
        TrackEditorModelTest::SetUp();
        // Clears any loaded tables before this page is written straight into pbox, without the
        // table reader.
        track_editor_tables_reset();
        const uint8_t E = PALETTE_EMPTY, U = PALETTE_CONTINUES_ABOVE, L = PALETTE_CONTINUES_LEFT;
        // Six cells per row; the markers follow the picture above, e.g. LOOP_WIDE at (1,0) is
        // followed by L at (2,0), and LOOP_TALL at (3,0) has U at (3,1).
        const uint8_t page[EDITOR_PAGE_CELLS] = {1, LOOP_WIDE, L, LOOP_TALL, 4, E,  //
                                                 5, 6, 7, U, 8, E,                  //
                                                 LARGE_CORNER, L, 9, 11, E, E,      //
                                                 U, U, 12, E, E, E,                 //
                                                 E, E, E, E, E, E,                  //
                                                 E, E, E, E, E, E};
        std::memcpy(track_editor_data.pbox[1], page, sizeof page);
        track_editor.page = 1;
    }
    static void palette(int column, int row)
    {
        track_editor.palette_column = static_cast<int16_t>(column);
        track_editor.palette_row = static_cast<int16_t>(row);
    }
};

// An arrow that lands on a continuation cell moves on to that icon's main cell. Right from (2,1)
// meets U at (3,1) and ends at (3,0). Down from (3,0) skips the tall icon's second row to (3,2).
// Home from column 2 lands on L and resolves to (1,0).
TEST_F(TrackEditorPaletteTest, TheArrowsRestOnIconsMainCells)
{
    const struct {
        const char* what;
        int column, row;
        uint16_t key;
        int column_after, row_after;
    } cases[] = {
        {"Right passes the wide icon's second cell", 1, 0, KEY_RIGHT, 3, 0},
        {"Right onto the wide icon", 0, 0, KEY_RIGHT, 1, 0},
        {"Right turns up at a tall icon's lower cell", 2, 1, KEY_RIGHT, 3, 0},
        {"Right at the row's end does not move", 5, 0, KEY_RIGHT, 5, 0},
        {"Right onto an empty cell", 4, 1, KEY_RIGHT, 5, 1},
        {"Left walks onto the wide icon's main cell", 3, 0, KEY_LEFT, 1, 0},
        {"Left from a 2 x 2 icon", 2, 2, KEY_LEFT, 0, 2},
        {"Up onto a tall icon's lower cell: its main cell", 3, 2, KEY_UP, 3, 0},
        {"Down over the tall icon", 3, 0, KEY_DOWN, 3, 2},
        {"Up onto the wide icon's second cell: its main cell", 2, 1, KEY_UP, 1, 0},
        {"Down from the 2 x 2 icon", 0, 2, KEY_DOWN, 0, 4},
        {"Down past the icons onto the page bar", 2, 5, KEY_DOWN, 2, PALETTE_ROW_PAGE_BAR},
        {"Down from the bar onto the scenery button", 4, PALETTE_ROW_PAGE_BAR, KEY_DOWN, 0, PALETTE_ROW_SCENERY},
        {"Down to load", 0, PALETTE_ROW_SCENERY, KEY_DOWN, 0, PALETTE_ROW_LOAD_NEW},
        {"Right to new", 0, PALETTE_ROW_LOAD_NEW, KEY_RIGHT, 3, PALETTE_ROW_LOAD_NEW},
        {"Left to load again", 3, PALETTE_ROW_LOAD_NEW, KEY_LEFT, 0, PALETTE_ROW_LOAD_NEW},
        {"Down from new to exit", 3, PALETTE_ROW_LOAD_NEW, KEY_DOWN, 3, PALETTE_ROW_SAVE_EXIT},
        {"Down stops at the last row", 3, PALETTE_ROW_SAVE_EXIT, KEY_DOWN, 3, PALETTE_ROW_SAVE_EXIT},
        {"Home goes to the first row", 2, PALETTE_ROW_SAVE_EXIT, KEY_HOME, 1, 0},
    };
    // Each key press reports 1 as handled; the element maps are not touched, so cases share one
    // setup.
    for (const auto& c : cases) {
        palette(c.column, c.row);
        EXPECT_EQ(track_editor_palette_key(c.key), 1) << c.what;
        EXPECT_EQ(track_editor.palette_column, c.column_after) << c.what;
        EXPECT_EQ(track_editor.palette_row, c.row_after) << c.what;
    }
}

TEST_F(TrackEditorPaletteTest, LeftAndRightOnThePageBarTurnThePagesWithin1To10)
{
    palette(0, PALETTE_ROW_PAGE_BAR);
    // Left at page 1 stays, and Right goes to 2. Right at page 10 stays, so pages are kept between
    // 1 and 10.
    track_editor_palette_key(KEY_LEFT);
    EXPECT_EQ(track_editor.page, 1);
    track_editor_palette_key(KEY_RIGHT);
    EXPECT_EQ(track_editor.page, 2);
    track_editor.page = 10;
    track_editor_palette_key(KEY_RIGHT);
    EXPECT_EQ(track_editor.page, 10);
    track_editor.page = EDITOR_TERRAIN_PAGE;
    // Stepping back from the terrain page lands on page 1, not on the page below its number.
    track_editor_page_step(-1);
    EXPECT_EQ(track_editor.page, 1);
}

TEST_F(TrackEditorModelTest, TheEditorStartsAtTheLastCheckedCell)
{
    track_validation_column = 17;
    track_validation_row = 23;
    // The map cursor starts where the track check last stopped. The palette starts on the scenery
    // row with page 1, no tile and nothing modified.
    track_editor_start();
    EXPECT_EQ(track_editor.map_column, 17);
    EXPECT_EQ(track_editor.map_row, 23);
    EXPECT_EQ(track_editor.palette_row, PALETTE_ROW_SCENERY);
    EXPECT_EQ(track_editor.palette_column, 0);
    EXPECT_EQ(track_editor.page, 1);
    EXPECT_EQ(track_editor.tile, 0);
    EXPECT_EQ(track_editor.palette_active, 0);
    EXPECT_EQ(track_editor.modified, 0);
}

} // namespace
