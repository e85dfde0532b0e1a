// SPDX-License-Identifier: GPL-2.0-or-later
// 3D shapes in memory: the shape3d view of an entry, loading the scenery banks
// into the 116 named slots, the free-memory threshold and the vertex accessors.
#include "render/shape3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/data_dir.h"
#include "kit/fresh_program.h"
#include "kit/shape_kit.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"

namespace {

// Resets program state before the data-directory fixture's own SetUp, so every test starts with an
// empty memory manager and no shapes loaded.
class Shape3dTest : public DataDirTest {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        DataDirTest::SetUp();
    }
    // Leaves exactly `paragraphs` of resource memory free.
    void leave_free_paragraphs(uint16_t paragraphs)
    {
        // mmgr_get_ofs_diff counts free paragraphs. With 5000 free and a target of 4063, a filler
        // of 937 paragraphs is allocated, and the final assertion confirms that exactly the target
        // remains.
        const uint16_t free_now = mmgr_get_ofs_diff();
        ASSERT_GT(free_now, paragraphs);
        mmgr_alloc_pages("filler", static_cast<uint16_t>(free_now - paragraphs));
        ASSERT_EQ(mmgr_get_ofs_diff(), paragraphs);
    }
    // Only game1 can take extra named shapes. They are added to the kit's regular scenery, so
    // game2 always holds the plain bank.
    void write_scenery(const std::vector<named_shape_spec>& extra_game1 = {})
    {
        write_file("game1.3sh", kit_scenery_bank(1, extra_game1));
        write_file("game2.3sh", kit_scenery_bank(2));
    }
};

// The kit banks give each named shape a tag in vertex 0's x. The loading tests use this to tell
// which entry landed in which slot.
int16_t tag_of(const shape3d& s)
{
    vector3 v;
    shape3d_vertex_read(&s, 0, &v);
    return v.x;
}

} // namespace

TEST(Shape3dInit, PointersLieAtTheirOffsetsInTheEntry)
{
    const shape_spec shape = kit_every_primitive_shape();  // V 12, P 15, M 2
    std::vector<uint8_t> entry = build_shape_entry(shape);
    shape3d s{};
    shape3d_init_shape(entry.data(), &s);
    EXPECT_EQ(s.vertex_count, 12);
    EXPECT_EQ(s.primitive_count, 15);
    EXPECT_EQ(s.paint_count, 2);
    EXPECT_EQ(s.vertices, entry.data() + 4);
    // Entry layout: a 4-byte header, then 6 bytes per vertex, then 4 bytes of cull1 mask and 4
    // bytes of cull2 mask per primitive, then the primitive stream. Here cull1 is at 4+72=76,
    // cull2 at 76+60=136, and primitives at 136+60=196.
    EXPECT_EQ(s.primitives, entry.data() + 4 + 6 * 12 + 8 * 15);
    EXPECT_EQ(s.cull1, entry.data() + 4 + 6 * 12);
    EXPECT_EQ(s.cull2, entry.data() + 4 + 6 * 12 + 4 * 15);
    EXPECT_EQ(s.primitives[0], 1);  // the first record's type
    EXPECT_EQ(le_read_u32(s.cull1), 0xFFFFFFFFu);
    EXPECT_EQ(le_read_u32(s.cull2), 0u);
}

TEST(Shape3dInit, KindAndIndexTablesByType)
{
    const uint8_t kinds[16] = {0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4, 0, 0};
    // primtypetab is indexed by primitive type from 0 to 15. Types 1, 2, 11, 12 and 13 map to
    // kinds 5, 1, 2, 3 and 4, and every other type maps to 0.
    EXPECT_EQ(std::memcmp(primtypetab, kinds, 16), 0);
}

TEST(Shape3dNames, SlotsSeventyTwoAndSeventyThreeAreBothCact)
{
    EXPECT_STREQ(game_shape_names[72], "cact");
    EXPECT_STREQ(game_shape_names[73], "cact");
    EXPECT_STREQ(game_shape_names[0], "barn");
    EXPECT_STREQ(game_shape_names[111], "truk");
    EXPECT_STREQ(game_shape_names[115], "exp3");
}

TEST(Shape3dRoom, MoreThan64999FreeBytesAreNeeded)
{
    // The cutoff lies between 64999 and 65000 bytes. The extreme values 0 and 0xFFFFFFFF confirm
    // there is no wraparound.
    EXPECT_EQ(shape3d_has_room(65000), 1);
    EXPECT_EQ(shape3d_has_room(64999), 0);
    EXPECT_EQ(shape3d_has_room(0), 0);
    EXPECT_EQ(shape3d_has_room(0xFFFFFFFFu), 1);
}

TEST_F(Shape3dTest, LoadsBothBanksIntoTheNamedSlots)
{
    write_scenery();
    ASSERT_EQ(shape3d_load_all(), 0);
    ASSERT_NE(game1ptr, nullptr);
    ASSERT_NE(game2ptr, nullptr);
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i) {
        // The name search tries game1 first and takes the first match. So slot 73, which
        // duplicates "cact", gets the entry tagged 72.
        const int16_t expected = i == 73 ? 72 : static_cast<int16_t>(i);  // "cact" is found in game1 first
        EXPECT_EQ(tag_of(game3dshapes[i]), expected) << game_shape_names[i];
    }
    EXPECT_EQ(game3dshapes[111].vertex_count, 12);  // "truk"
    // After loading, curshapeptr points at the header of the last named slot's entry, which sits 4
    // bytes before its vertices.
    EXPECT_EQ(curshapeptr + 4, game3dshapes[GAME_SHAPE_NAMED_SLOTS - 1].vertices);
    // The two "cact" slots view the same entry.
    EXPECT_EQ(game3dshapes[72].vertices, game3dshapes[73].vertices);
}

TEST_F(Shape3dTest, ANameInBothBanksIsTakenFromGame1)
{
    write_scenery({{"truk", kit_plain_shape(12, 999)}});
    ASSERT_EQ(shape3d_load_all(), 0);
    EXPECT_EQ(tag_of(game3dshapes[111]), 999);
}

TEST_F(Shape3dTest, ANameInNeitherBankIsFatal)
{
    write_file("game1.3sh", build_shape_bank({{"barn", kit_plain_shape(3)}}));
    write_file("game2.3sh", build_shape_bank({{"zbrn", kit_plain_shape(3)}}));
    EXPECT_EXIT(shape3d_load_all(), ::testing::ExitedWithCode(1), "locateshape - brid SHAPE NOT FOUND");
}

TEST_F(Shape3dTest, FreeMemoryThresholdOnTheArena)
{
    // The arena counts whole paragraphs: 4063 (65008 bytes) loads, 4062
    // (64992 bytes) does not.
    write_scenery();
    struct {
        // 4063 paragraphs × 16 = 65008 bytes passes the 65000 threshold, while 4062 × 16 = 64992
        // bytes fails. A result of 1 means there was no room.
        uint16_t paragraphs;
        uint16_t result;
    } cases[] = {{4063, 0}, {4062, 1}};
    for (const auto& c : cases) {
        mmgr_reset();
        mmgr_init_conventional_arena();
        leave_free_paragraphs(c.paragraphs);
        // Both pointers are set to a non-null value first. This way the checks below show that a
        // failed load clears them rather than leaving them unchanged.
        game1ptr = game2ptr = reinterpret_cast<uint8_t*>(&cases);  // stale values from an earlier race
        EXPECT_EQ(shape3d_load_all(), c.result) << c.paragraphs;
        EXPECT_EQ(game1ptr != nullptr, c.result == 0);
        EXPECT_EQ(game2ptr != nullptr, c.result == 0);
    }
}

TEST_F(Shape3dTest, FreeingGivesBothBanksBackAndKeepsTheTable)
{
    shape3d_free_all();  // nothing loaded: nothing happens
    EXPECT_EQ(game1ptr, nullptr);
    write_scenery();
    ASSERT_EQ(shape3d_load_all(), 0);
    const shape3d kept = game3dshapes[5];
    shape3d_free_all();
    EXPECT_EQ(game1ptr, nullptr);
    EXPECT_EQ(game2ptr, nullptr);
    // Freeing keeps the slot table byte for byte, and both bank files stay in the resource cache.
    EXPECT_EQ(std::memcmp(&kept, &game3dshapes[5], sizeof kept), 0);
    EXPECT_EQ(mmgr_has_cached_resource("game1.3sh"), 1);
    EXPECT_EQ(mmgr_has_cached_resource("game2.3sh"), 1);
    // A second free, after both pointers are already null, must also do nothing.
    shape3d_free_all();
}

TEST(Shape3dVertex, ReadAndWriteStayInsideTheVertices)
{
    std::vector<uint8_t> entry = build_shape_entry(kit_every_primitive_shape());
    const std::vector<uint8_t> before = entry;
    shape3d s{};
    shape3d_init_shape(entry.data(), &s);
    vector3 v{};
    // In kit_every_primitive_shape, vertex i is stored as (0, i, -i).
    shape3d_vertex_read(&s, 11, &v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 11);
    EXPECT_EQ(v.z, -11);
    const vector3 w{-300, 5, 32767};
    shape3d_vertex_write(&s, 11, &w);
    shape3d_vertex_read(&s, 11, &v);
    EXPECT_EQ(v.x, -300);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 32767);
    EXPECT_EQ(le_read_i16(entry.data() + 4 + 6 * 11), -300);
    // Past the vertex count: reads give zeros and writes leave the masks and
    // the stream alone.
    for (uint16_t index : {uint16_t{12}, uint16_t{13}, uint16_t{0xFFFF}}) {
        // Out-of-range indexes include 12 (the vertex count itself), 13 and 0xFFFF. None of them
        // may read or write past the vertex array.
        shape3d_vertex_write(&s, index, &w);
        shape3d_vertex_read(&s, index, &v);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.z, 0);
    }
    // Compares everything after the 12 vertices, covering both cull masks and the primitive
    // stream, against the untouched copy.
    EXPECT_EQ(std::memcmp(entry.data() + 4 + 6 * 12, before.data() + 4 + 6 * 12, entry.size() - 4 - 6 * 12), 0);
}
