// SPDX-License-Identifier: GPL-2.0-or-later
// The compiled piece catalogue: side codes under rotation, the codes the game
// fixes, the reference planes and walls, the route-vector pool, and the
// compiled-in tables equal to what the description compiles to now.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kit/generated_data.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_setup.h"
#include "tools/sampledata/catalogue_build.h"

namespace {

// Fixture over the catalogue from kit_catalogue(); the tests reach it only through const
// references, so they read it and never change it.
class PieceCatalogue : public ::testing::Test {
protected:
    static const compiled_catalogue& c() { return kit_catalogue(); }
    // Returns the first connection of the list that row `code` points to; both lookups use at(),
    // so a code past the rows, or a row whose list is -1 (which becomes a huge size_t), throws
    // std::out_of_range instead of reading wild memory.
    static const compiled_connection& first(int code)
    {
        return c().lists.at(static_cast<size_t>(c().rows.at(static_cast<size_t>(code)).list)).at(0);
    }
};

TEST_F(PieceCatalogue, DescriptionHasNoFaults)
{
    // Each message the description compiler collected becomes its own failure, so a clean
    // description passes silently and a faulty one lists every message.
    for (const std::string& e : c().errors) ADD_FAILURE() << e;
}

// One footprint, some of its side codes, and the code each side becomes after each of three
// quarter turns.
struct rotation_case {
    footprint foot;
    std::vector<int> sides;
    std::vector<int> turned[3];  // by 256, 512, 768
};

TEST_F(PieceCatalogue, SidesTurnAsTheWalkStepsBetweenTiles)
{
    // One tile's sides cycle 1→3→2→4→1, one step per quarter turn. The 2×2 list moves two places
    // per turn, so side 1 becomes 8, 12, then 6. For two rows the half turn shifts the list three
    // places onto itself, while the quarter turns give codes such as 8, 10, 2 and 5 that are not
    // in the list.
    const rotation_case cases[] = {
        {footprint::one_tile, {1, 3, 2, 4}, {{3, 2, 4, 1}, {2, 4, 1, 3}, {4, 1, 3, 2}}},
        {footprint::two_by_two,
         {1, 5, 8, 9, 12, 11, 6, 4},
         {{8, 9, 12, 11, 6, 4, 1, 5}, {12, 11, 6, 4, 1, 5, 8, 9}, {6, 4, 1, 5, 8, 9, 12, 11}}},
        {footprint::two_rows, {1, 3, 7, 11, 6, 4}, {{8, 10, 2, 4, 1, 5}, {11, 6, 4, 1, 3, 7}, {4, 1, 5, 8, 10, 2}}},
    };
    // The same orientation steps as the rows' orientation values 0, 256, 512 and 768, leaving out
    // the zero turn.
    const int16_t turns[3] = {256, 512, 768};
    // Every side is checked on its own, and the message names the side and the turn that failed.
    for (const rotation_case& rc : cases)
        for (int t = 0; t < 3; t++)
            for (size_t i = 0; i < rc.sides.size(); i++)
                EXPECT_EQ(rotate_side(static_cast<uint8_t>(rc.sides[i]), rc.foot, turns[t]), rc.turned[t][i])
                    << "side " << rc.sides[i] << " turned by " << turns[t];
}

TEST_F(PieceCatalogue, CodesTheGameFixesKeepTheirMeaning)
{
    // Start pieces by heading; the demonstration loop's sharp corners.
    const struct {
        int code;
        int16_t orientation;
        int physics;
    } fixed[] = {{1, 0, 0},     {179, 512, 0},  {180, 256, 0},  {181, 768, 0},  {134, 0, 0},    {135, 512, 0},
                 {136, 256, 0}, {137, 768, 0},  {147, 0, 0},    {148, 512, 0},  {149, 256, 0},  {150, 768, 0},
                 {6, 768, 2},   {7, 0, 2},      {8, 512, 2},    {9, 256, 2},    {4, 0, 1},      {5, 256, 1},
                 {52, 0, 26},   {53, 256, 26},  {54, 512, 26},  {55, 768, 26},  {182, 0, 1},    {183, 768, 1},
                 {184, 512, 1}, {185, 256, 1},  {2, 0, 255},    {3, 0, 255},    {212, 0, 255},  {214, 0, 255}};
    // operator[] does no bounds check, so every code listed here must be below the row count.
    for (const auto& f : fixed) {
        const compiled_row& r = c().rows[static_cast<size_t>(f.code)];
        EXPECT_EQ(r.orientation, f.orientation) << "code " << f.code;
        EXPECT_EQ(r.physics_id, f.physics) << "code " << f.code;
    }
    // The hill-road rows: material by group, uphill forward.
    for (int row = 182; row <= 197; row++) {
        // Rows 182..197 form four groups of four; for example row 190 gives (190 − 182) / 4 = 2.
        const int group = (row - 182) / 4;
        // Groups 1 and 2 use their group number as material, while group 3 shares material 0 with
        // group 0.
        EXPECT_EQ(c().rows[static_cast<size_t>(row)].material, group == 3 ? 0 : group) << row;
        // Both level fields of the first connection are 0 on every hill-road row.
        EXPECT_EQ(first(row).level_a, 0);
        EXPECT_EQ(first(row).level_b, 0);
    }
    // 105..108 and the water pieces 34/35, 103/104, 171..174 exist.
    for (int code : {34, 35, 103, 104, 105, 106, 107, 108, 171, 172, 173, 174})
        EXPECT_NE(c().rows[static_cast<size_t>(code)].physics_id, 255) << code;
}

TEST_F(PieceCatalogue, EmptyCodesHaveNoRouteAndNoHandler)
{
    std::set<int> empty = {0, 33, 94, 131, 132, 133, 177, 178};
    for (int code : {36, 37, 38, 39, 56, 57, 58, 59, 95, 96, 97, 98}) empty.insert(code);
    for (int code = 156; code <= 170; code++) empty.insert(code);
    // Counts codes 1..181 that are neither empty nor one of 2, 3, 175 and 176. The empty set holds
    // 34 codes in that range (7 + 12 + 15; code 0 lies outside it), so 181 − 34 − 4 = 143.
    int placeable = 0;
    for (int code = 1; code <= 181; code++) {
        const compiled_row& r = c().rows[static_cast<size_t>(code)];
        if (empty.count(code)) {
            EXPECT_EQ(r.physics_id, 255) << code;
            EXPECT_EQ(r.list, -1) << code;
        } else if (code != 2 && code != 3 && code != 175 && code != 176) {
            placeable++;
        }
    }
    EXPECT_EQ(placeable, 143);
}

TEST_F(PieceCatalogue, EveryHandlerRowIsUsedByACode)
{
    std::set<int> used;
    // Collects the handler id of every row, including 255 and the ids of empty and secondary rows.
    for (const compiled_row& r : c().rows) used.insert(r.physics_id);
    for (int id = 0; id <= 35; id++) {
        if (id >= 13 && id <= 15) continue;  // no handler, no road model
        EXPECT_TRUE(used.count(id)) << "physics id " << id;
    }
    // Ids 36..63 are not checked either way; only 0..35 (less the gap) and 64..74 must each be
    // used by some row.
    for (int id = 64; id <= 74; id++) EXPECT_TRUE(used.count(id)) << "physics id " << id;
}

TEST_F(PieceCatalogue, SecondaryRowsFollowTheirOwnersYaw)
{
    for (int code = 1; code < CATALOGUE_ROWS; code++) {
        const compiled_row& r = c().rows[static_cast<size_t>(code)];
        // A second_element of 0 means the row has no secondary row.
        if (r.second_element == 0) continue;
        // second_element indexes rows directly with no bounds check.
        const compiled_row& s = c().rows[r.second_element];
        EXPECT_EQ(s.orientation, r.orientation) << code;
        EXPECT_EQ(s.size_flags, r.size_flags) << code;
        // A secondary row copies its owner's yaw and size flags but carries no handler and no
        // flags, only a low shape.
        EXPECT_EQ(s.physics_id, 255) << code;
        EXPECT_EQ(s.flags, 0) << code;
        EXPECT_FALSE(s.low_shape.empty()) << code;
    }
    EXPECT_EQ(c().rows[109].second_element, 198);
    EXPECT_EQ(c().rows[117].second_element, 200);
    EXPECT_EQ(c().rows[121].second_element, 175);
}

TEST_F(PieceCatalogue, ReferencePlanesComeOutOfTheGamesMath)
{
    const struct {
        // Record indexes the planes table; 4 * 63 and 4 * 45 are the unturned records of planes 63
        // and 45, following the 4p + q rule noted below.
        int record;
        int16_t nx, ny, nz, roll, pitch;
    } expected[] = {
        {12, 0, 7500, -3296, 0, 67},         // ramp and slope
        {16, 3058, 6958, -3058, 62, 67},     // outer slope corner
        {24, -3902, 7203, 0, 943, 0},        // banked road
        {28, -3898, 7203, -170, 943, 4},     // banked corner, segment 17
        {4 * 63, 0, -8192, 0, 0, 512},       // pipe top
        {4 * 45, 0, 7016, -4229, 0, 88},    // loop, first segment
        {0, 0, 8192, 0, 0, 0},               // flat ground
    };
    for (const auto& e : expected) {
        // Normals are scaled so flat ground is (0, 8192, 0); the ramp's (0, 7500, −3296) has
        // length √(56,250,000 + 10,863,616) ≈ 8192.3, and the pipe top's y of −8192 faces straight
        // down.
        const track_plane& p = c().planes[static_cast<size_t>(e.record)];
        EXPECT_EQ(p.normal_x, e.nx) << e.record;
        EXPECT_EQ(p.normal_y, e.ny) << e.record;
        EXPECT_EQ(p.normal_z, e.nz) << e.record;
        EXPECT_EQ(p.plane_roll, e.roll) << e.record;
        EXPECT_EQ(p.plane_pitch, e.pitch) << e.record;
    }
    // Record 28's origin is pinned as well, since on this banked corner it is not zero.
    const track_plane& corner = c().planes[28];
    EXPECT_EQ(corner.origin_x, 511);
    EXPECT_EQ(corner.origin_y, 65);
    EXPECT_EQ(corner.origin_z, -957);
    // Record 4p + q is plane p turned by 0, 768, 512, 256.
    EXPECT_EQ(c().planes[13].normal_x, 3296);
    EXPECT_EQ(c().planes[13].normal_z, 0);
    EXPECT_EQ(c().planes[15].normal_x, -3296);
    // The rotation row of a car's up direction is the plane's normal.
    for (int record : {12, 16, 24, 28}) {
        const track_plane& p = c().planes[static_cast<size_t>(record)];
        // The matrix row is held at twice the normal's scale (16384 for a unit vector) and rounded
        // on its own, hence the halving and a tolerance of 40.
        EXPECT_NEAR(p.rotation.m[1][0] / 2, p.normal_x, 40) << record;
        EXPECT_NEAR(p.rotation.m[1][1] / 2, p.normal_y, 40) << record;
        EXPECT_NEAR(p.rotation.m[1][2] / 2, p.normal_z, 40) << record;
    }
}

TEST_F(PieceCatalogue, WallsHoldTheNegatedHeadingOfTheirLine)
{
    const struct {
        int wall;
        int16_t angle, x, z;
    } expected[] = {{100, 0, -120, -512}, {102, 768, -120, 0}, {187, 922, 0, 168}, {189, 102, 0, 168},
                    {161, 768, -150, -150}, {185, 0, 0, -1024}, {190, 0, 0, 0}};
    for (const auto& e : expected) {
        // Walls are stored flat, three words each: angle, x, z; wall 100 starts at word 300. Walls
        // 187 and 189 carry angles 922 and 102, which sum to 1024.
        EXPECT_EQ(c().walls[static_cast<size_t>(3 * e.wall)], e.angle) << e.wall;
        EXPECT_EQ(c().walls[static_cast<size_t>(3 * e.wall + 1)], e.x) << e.wall;
        EXPECT_EQ(c().walls[static_cast<size_t>(3 * e.wall + 2)], e.z) << e.wall;
    }
}

TEST_F(PieceCatalogue, RouteTablesShareThePoolAndOnlyTheHighwayHasReversedLanes)
{
    // The compiled pool never uses more entries than the compiled-in pool holds.
    EXPECT_LE(c().pool_used, ROUTE_VECTOR_POOL);
    int legacy = 0;
    for (const auto& list : c().lists) {
        for (const compiled_connection& cc : list) {
            // A connection's entries run from pool_entry for 2·point_count + 3 entries, and all of
            // them must lie within the used part of the pool.
            EXPECT_LE(cc.pool_entry + 2 * cc.point_count + 3, c().pool_used);
            // 2·point_count + 2 must fit in a byte, so point_count is at most 126 (2·126 + 2 =
            // 254, while 127 gives 256).
            EXPECT_LT(2 * cc.point_count + 2, 256);
            // A legacy_offset of 0 means the connection has no reversed-lane data.
            if (cc.legacy_offset == 0) continue;
            legacy++;
            // Each legacy block spans six units per point word, and every block must end by 6658;
            // two points, for example, take 6 × 6 = 36.
            EXPECT_LE(cc.legacy_offset + 6 * (2 * cc.point_count + 2), 6658);
        }
    }
    EXPECT_EQ(legacy, 6);  // highway 31/32, highway entrance 60..63
    EXPECT_NE(first(31).legacy_offset, 0);
    EXPECT_NE(first(62).legacy_offset, 0);
    // The straight's points: z -256 and 256, edge A on the left.
    EXPECT_EQ(c().pool[static_cast<size_t>(first(4).pool_entry)], (vector_words{-120, -1, -256}));
    EXPECT_EQ(c().pool[static_cast<size_t>(first(4).pool_entry + 1)], (vector_words{120, -1, -256}));
    EXPECT_EQ(c().pool[static_cast<size_t>(first(4).pool_entry + 3)], (vector_words{120, -1, 256}));
}

TEST_F(PieceCatalogue, CompiledInTablesAreTheDescriptionsTables)
{
    // Stops here unless the active catalogue is the generated one, so everything below checks that
    // catalogue's compiled-in tables.
    ASSERT_EQ(track_catalogue_ptr, &track_catalogue_generated);
    for (int row = 0; row < CATALOGUE_ROWS; row++) {
        const compiled_row& r = c().rows[static_cast<size_t>(row)];
        const track_object_info& t = trkObjectList[row];
        EXPECT_EQ(t.orientation, r.orientation) << row;
        EXPECT_EQ(t.second_element, r.second_element) << row;
        EXPECT_EQ(t.surface, static_cast<uint8_t>(r.material)) << row;
        EXPECT_EQ(t.flags, r.flags) << row;
        EXPECT_EQ(t.size_flags, r.size_flags) << row;
        EXPECT_EQ(t.physics_id, r.physics_id) << row;
        // The compiled-in rows carry no shape pointer.
        EXPECT_EQ(t.shape, nullptr) << row;
        // A row has a connections pointer exactly when it has a list. The ASSERT ends the test
        // before the pointer is dereferenced below.
        ASSERT_EQ(t.connections != nullptr, r.list >= 0) << row;
        if (r.list < 0) continue;
        const auto& list = c().lists[static_cast<size_t>(r.list)];
        // The list length is kept only on the first record of a row's connections.
        ASSERT_EQ(t.connections[0].count, list.size()) << row;
        for (size_t j = 0; j < list.size(); j++) {
            const route_connection& rc = t.connections[j];
            EXPECT_EQ(rc.side_a, list[j].side_a) << row;
            EXPECT_EQ(rc.side_b, list[j].side_b) << row;
            EXPECT_EQ(rc.orientation, list[j].orientation) << row;
            // Records are packed to 4 bytes: the pointer is read, not bound.
            const int16_t* vectors = rc.vectors;
            // Vectors point into legacy_track_vectors at three words per pool entry, so entry e
            // starts at word 3e.
            EXPECT_EQ(vectors, legacy_track_vectors + 3 * list[j].pool_entry) << row;
            EXPECT_EQ(rc.legacy_offset, list[j].legacy_offset) << row;
            EXPECT_EQ(rc.sign_type, list[j].sign) << row;
            EXPECT_EQ(rc.speed_class_offset, list[j].speed_offset) << row;
        }
    }
    // The whole pool is compared word by word, including entries no connection uses.
    for (int e = 0; e < ROUTE_VECTOR_POOL; e++)
        for (int a = 0; a < 3; a++) EXPECT_EQ(legacy_track_vectors[3 * e + a], c().pool[static_cast<size_t>(e)][a]) << e;
    for (int i = 0; i < PLANE_RECORDS; i++) {
        const track_plane& p = plan_memres[i];
        const track_plane& q = c().planes[static_cast<size_t>(i)];
        // memcmp compares the whole record, padding bytes included, so both tables must be built
        // the same way byte for byte.
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "plane record " << i;
    }
    // Spot checks of further compiled-in tables beside the catalogue.
    EXPECT_EQ(hillHeightConsts[0], 0);
    EXPECT_EQ(hillHeightConsts[1], 450);
    EXPECT_EQ(particle_scene_objects[11].physics_id, 255);
    EXPECT_EQ(terrain_scene_objects[3].orientation, 768);
}

}  // namespace
