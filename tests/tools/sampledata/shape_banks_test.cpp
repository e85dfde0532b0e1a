// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's 3D shape banks: written plain and packed, loaded by the
// game's own loaders (the scenery banks into the 130-slot table, the car banks
// as the race and the wheel rule load them), every name found, the layout of
// the bounding box, the car wheels and the flag cloth, and a bank the game
// would refuse never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kit/data_dir.h"
#include "kit/fresh_program.h"
#include "kit/generated_data.h"
#include "platform/le_access.h"
#include "render/shape3d.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"
#include "simulation/game_state.h"
#include "simulation/owoot_rule.h"
#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/scenery_shapes.h"
#include "tools/sampledata/shape_builder.h"
#include "tools/sampledata/shape_files.h"
#include "tools/sampledata/title_shapes.h"

// Lets EXPECT_EQ compare two vector3 values field by field.
inline bool operator==(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Prints a vector3 as (x, y, z) so failure messages show the coordinates.
inline std::ostream& operator<<(std::ostream& os, const vector3& v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace {

// Each test writes its banks into the data directory that DataDirTest provides, then loads them
// through the game's loaders.
class ShapeBanks : public DataDirTest {
protected:
    void SetUp() override
    {
        // The program is reset through kit_fresh_program before the base class sets up its
        // directory.
        kit_fresh_program();
        DataDirTest::SetUp();
    }
    // The banks written into the data directory, the arena set up afresh.
    void write_banks()
    {
        // An empty catalogue and empty track lists: the banks are built from the piece set alone.
        const compiled_catalogue catalogue{};
        const std::vector<sample_track> none;
        const data_context context{kit_piece_set(), catalogue, none, none, ""};
        std::string error;
        ASSERT_TRUE(write_scenery_banks(context, dir(), &error)) << error;
        ASSERT_TRUE(write_car_banks(context, dir(), &error)) << error;
        // The arena is set up afresh after writing, so each test's loads start from an empty
        // arena.
        mmgr_init_conventional_arena();
    }
};

int slot_of(const char* name)
{
    // A linear search over the named slots; it returns -1 when no name matches.
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; i++)
        if (std::string(game_shape_names[i]) == name) return i;
    return -1;
}

vector3 vertex(const shape3d& s, int i)
{
    vector3 v;
    // The vertex is read through the game's own accessor instead of from the raw vertex bytes.
    shape3d_vertex_read(&s, static_cast<uint16_t>(i), &v);
    return v;
}

TEST_F(ShapeBanks, FilesComePlainAndPacked)
{
    write_banks();
    // game1 and stcoun are written plain (.3sh), while game2, stzora and stbulk are written packed
    // (.p3s). Each bank exists in only its own form, and no .tmp file is left over from the
    // writes.
    for (const char* name : {"game1.3sh", "game2.p3s", "stcoun.3sh", "stzora.p3s", "stbulk.p3s"}) EXPECT_TRUE(exists(name)) << name;
    for (const char* name : {"game1.p3s", "game2.3sh", "game2.p3s.tmp", "stzora.p3s.tmp"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ShapeBanks, SceneryBanksFillEveryNamedSlot)
{
    write_banks();
    // shape3d_load_all returns 0 on success; the banks must load before any slot is checked.
    ASSERT_EQ(shape3d_load_all(), 0);
    ASSERT_NE(game1ptr, nullptr);
    ASSERT_NE(game2ptr, nullptr);
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; i++) {
        const shape3d& s = game3dshapes[i];
        // At least eight vertices, because vertices 0..7 are the bounding box.
        EXPECT_GE(s.vertex_count, 8) << game_shape_names[i];
        EXPECT_GE(s.primitive_count, 1) << game_shape_names[i];
        const bool in_game1 = locate_shape_nofatal(game1ptr, game_shape_names[i]) != nullptr;
        const bool in_game2 = locate_shape_nofatal(game2ptr, game_shape_names[i]) != nullptr;
        EXPECT_TRUE(in_game1 || in_game2) << game_shape_names[i];
        // The shared name is the only one found in both banks; every other name lives in exactly
        // one.
        EXPECT_EQ(in_game1 && in_game2, std::string(game_shape_names[i]) == SCENERY_SHARED_NAME) << game_shape_names[i];
    }
    // The truck needs at least SHAPE3D_TRUCK_MIN_VERTICES vertices.
    EXPECT_GE(game3dshapes[slot_of("truk")].vertex_count, SHAPE3D_TRUCK_MIN_VERTICES);
    shape3d_free_all();
}

TEST_F(ShapeBanks, TheSharedNameIsTakenFromGame1)
{
    write_banks();
    ASSERT_EQ(shape3d_load_all(), 0);
    const shape3d& tree = game3dshapes[slot_of(SCENERY_SHARED_NAME)];
    const uint8_t* from1 = locate_shape_nofatal(game1ptr, SCENERY_SHARED_NAME);
    const uint8_t* from2 = locate_shape_nofatal(game2ptr, SCENERY_SHARED_NAME);
    ASSERT_NE(from1, nullptr);
    ASSERT_NE(from2, nullptr);
    // The first bytes differ, so the two banks hold different trees under one name.
    EXPECT_NE(from1[0], from2[0]);  // the two trees differ
    // The slot's vertices start just past the header of game1's copy, so game1's tree is the one
    // loaded.
    EXPECT_EQ(tree.vertices, from1 + SHAPE3D_HEADER_BYTES);
    shape3d_free_all();
}

// Vertices 0..7 are the corners of the shape's bounding box (lowest y first),
// and the box is no wider than the shape.
void expect_bounding_box(const shape3d& s, const std::string& name)
{
    // Corner 0 is the low corner and corner 6 the high one.
    const vector3 lo = vertex(s, 0), hi = vertex(s, 6);
    // Corners 0..3 lie at low y and 4..7 at high y; c % 4 gives x (low at 0 and 3, high at 1 and
    // 2) and z (low at 0 and 1, high at 2 and 3). Corner 5, for example, is (hi.x, hi.y, lo.z).
    for (int c = 0; c < 8; c++) {
        const vector3 v = vertex(s, c);
        EXPECT_EQ(v.x, c % 4 == 1 || c % 4 == 2 ? hi.x : lo.x) << name << " corner " << c;
        EXPECT_EQ(v.y, c < 4 ? lo.y : hi.y) << name << " corner " << c;
        EXPECT_EQ(v.z, c % 4 >= 2 ? hi.z : lo.z) << name << " corner " << c;
    }
    // One flag per face of the box, set when some vertex past the box touches that face.
    bool reaches[6] = {};
    for (int k = 8; k < s.vertex_count; k++) {
        const vector3 v = vertex(s, k);
        EXPECT_TRUE(v.x >= lo.x && v.x <= hi.x && v.y >= lo.y && v.y <= hi.y && v.z >= lo.z && v.z <= hi.z)
            << name << " vertex " << k;
        reaches[0] |= v.x == lo.x, reaches[1] |= v.x == hi.x, reaches[2] |= v.y == lo.y;
        reaches[3] |= v.y == hi.y, reaches[4] |= v.z == lo.z, reaches[5] |= v.z == hi.z;
    }
    // A face that no vertex touches means the box is larger than the shape.
    for (bool r : reaches) EXPECT_TRUE(r) << name << ": a box wider than its shape";
}

TEST_F(ShapeBanks, FirstEightVerticesAreTheBoundingBox)
{
    write_banks();
    ASSERT_EQ(shape3d_load_all(), 0);
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; i++) expect_bounding_box(game3dshapes[i], game_shape_names[i]);
    shape3d_free_all();
}

TEST_F(ShapeBanks, PaintVariantsFollowTheRowsMaterials)
{
    write_banks();
    ASSERT_EQ(shape3d_load_all(), 0);
    const struct {
        const char* name;
        uint16_t paints;
    } cases[] = {{"road", ROAD_PAINT_VARIANTS}, {"zroa", ROAD_PAINT_VARIANTS}, {"fini", ROAD_PAINT_VARIANTS},
                 {"stur", ROAD_PAINT_VARIANTS}, {"wind", WINDMILL_PAINT_VARIANTS}, {"barn", 1}, {"lake", 1}};
    // Road-like shapes and the windmill carry several paints; barn and lake carry one.
    for (const auto& c : cases) EXPECT_EQ(game3dshapes[slot_of(c.name)].paint_count, c.paints) << c.name;
    shape3d_free_all();
}

TEST_F(ShapeBanks, FinishFlagClothAtVerticesEightToEleven)
{
    write_banks();
    ASSERT_EQ(shape3d_load_all(), 0);
    const shape3d& truk = game3dshapes[slot_of("truk")];
    const uint8_t* p = truk.primitives;
    // Byte 0 of a primitive is its type.
    EXPECT_EQ(p[0], 4);                        // a quad
    EXPECT_EQ(p[1] & SHAPE_FLAG_DOUBLE_SIDED, SHAPE_FLAG_DOUBLE_SIDED);
    // Indexes follow the type byte, the flags byte and one byte for each paint.
    const uint8_t* idx = p + 2 + truk.paint_count;
    EXPECT_EQ(std::vector<uint8_t>(idx, idx + 4), (std::vector<uint8_t>{8, 9, 10, 11}));
    const vector3 lt = vertex(truk, 8), lb = vertex(truk, 9), rb = vertex(truk, 10), rt = vertex(truk, 11);
    // The cloth is an upright rectangle in x and y: 8 is top left, 9 bottom left, 10 bottom right
    // and 11 top right.
    EXPECT_TRUE(lt.x == lb.x && lt.y > lb.y && rb.x > lb.x && rb.y == lb.y && rt.x == rb.x && rt.y == lt.y);
    shape3d_free_all();
}

TEST_F(ShapeBanks, CarBanksHoldTheirShapesAndWheels)
{
    write_banks();
    for (int i = 0; i < SAMPLE_CAR_COUNT; i++) {
        const car_body& car = sample_car_bodies[static_cast<size_t>(i)];
        const std::string bank_name = std::string("st") + car.id;
        // The bank loaded here is freed with mmgr_free at the end of the loop.
        uint8_t* bank = file_load_3dres(bank_name.c_str());
        ASSERT_NE(bank, nullptr) << bank_name;
        for (const char* name : {"car0", "car1", "car2", "exp0", "exp1", "exp2", "exp3"})
            EXPECT_NE(locate_shape_nofatal(bank, name), nullptr) << bank_name << " " << name;
        for (const char* name : {"car0", "car1", "car2", "exp0", "exp1", "exp2", "exp3"}) {
            shape3d s;
            shape3d_init_shape(locate_shape_fatal(bank, name), &s);
            expect_bounding_box(s, bank_name + " " + name);
        }
        shape3d car1;
        shape3d_init_shape(locate_shape_fatal(bank, "car1"), &car1);
        ASSERT_GE(car1.vertex_count, SHAPE3D_CAR_MIN_VERTICES);
        // Per wheel: the outer disc's centre, the points above and ahead of
        // it, the inner disc's centre and the same two points; and a wheel
        // primitive over those six.
        for (int w = 0; w < 4; w++) {
            const std::array<int16_t, 2> base = car_wheel_base(car, w);
            // The outer disc lies half a width further from the centre line; if base[0] were −300
            // and the half width 40, out would be −340 and in −260.
            const int16_t out = static_cast<int16_t>(base[0] < 0 ? base[0] - CAR_WHEEL_HALF_WIDTH : base[0] + CAR_WHEEL_HALF_WIDTH);
            const int16_t in = static_cast<int16_t>(base[0] < 0 ? base[0] + CAR_WHEEL_HALF_WIDTH : base[0] - CAR_WHEEL_HALF_WIDTH);
            // Each wheel takes CAR_WHEEL_VERTICES vertices, starting at CAR_WHEEL_FIRST_VERTEX.
            const int first = CAR_WHEEL_FIRST_VERTEX + CAR_WHEEL_VERTICES * w;
            int k = first;
            for (int16_t x : {out, in}) {
                EXPECT_EQ(vertex(car1, k++), (vector3{x, CAR_WHEEL_RADIUS, base[1]})) << bank_name << " wheel " << w;
                EXPECT_EQ(vertex(car1, k++), (vector3{x, 2 * CAR_WHEEL_RADIUS, base[1]})) << bank_name << " wheel " << w;
                EXPECT_EQ(vertex(car1, k++), (vector3{x, CAR_WHEEL_RADIUS, static_cast<int16_t>(base[1] + CAR_WHEEL_RADIUS)}))
                    << bank_name << " wheel " << w;
            }
            const uint8_t* p = car1.primitives;
            // Steps past the earlier primitives, each 2 + paint_count + primidxcounttab[type]
            // bytes long, so wheel w's primitive is the w-th one.
            for (int skip = 0; skip < w; skip++) p += 2 + car1.paint_count + primidxcounttab[p[0]];
            // Type 12 is the wheel primitive, with six indexes.
            EXPECT_EQ(p[0], 12) << bank_name << " wheel " << w;
            const uint8_t* idx = p + 2 + car1.paint_count;
            for (int j = 0; j < 6; j++) EXPECT_EQ(idx[j], first + j) << bank_name << " wheel " << w;
        }
        mmgr_free(bank);
    }
}

TEST_F(ShapeBanks, WheelRuleReadsThePlayersWheelsFromTheBank)
{
    write_banks();
    // The wheel rule runs only while enabled; it is switched off again at the end of the test.
    owoot_enabled = 1;
    // The car id is four bytes with no terminator.
    const char id[4] = {'Z', 'O', 'R', 'A'};
    std::copy(id, id + 4, gameconfig.player_car_id);
    owoot_load_player_wheels();
    const car_body& zora = sample_car_bodies[1];
    const std::array<int16_t, 2> rear_left = car_wheel_base(zora, 3);
    // Six entries per wheel, so entry 18 is the first entry of wheel 3, its outer-disc centre.
    const vector3 near_centre = wheel_controls[6 * 3];
    EXPECT_EQ(near_centre, (vector3{static_cast<int16_t>(rear_left[0] - CAR_WHEEL_HALF_WIDTH), CAR_WHEEL_RADIUS, rear_left[1]}));
    owoot_enabled = 0;
}

TEST_F(ShapeBanks, ABankTheGameWouldRefuseIsNotWritten)
{
    std::vector<named_shape_spec> shapes;
    std::string error;
    ASSERT_TRUE(car_bank_shapes(sample_car_bodies[0], &shapes, &error)) << error;
    for (named_shape_spec& s : shapes)
        if (s.id == "car1") s.shape.vertices.resize(30), s.shape.primitives.resize(1);
    for (int form = 0; form < 2; form++) {
        const shape_bank_form f = car_bank_form(form);
        EXPECT_FALSE(write_shape_bank(dir(), "stbad", shapes, f, &error));
        EXPECT_NE(error.find("fails the bank check"), std::string::npos) << error;
        // A refused bank leaves neither the final file nor its temporary file.
        EXPECT_FALSE(exists(shape_bank_file_name("stbad", f)));
        EXPECT_FALSE(exists(shape_bank_file_name("stbad", f) + ".tmp"));
    }
}

// Every polygon of every shape lies flat (within rounding), turns one way
// round and has an area, so the rasterizer draws it as one convex piece.
TEST_F(ShapeBanks, PolygonsAreFlatAndConvex)
{
    scenery_banks banks;
    std::string error;
    ASSERT_TRUE(build_scenery_banks(kit_piece_set(), &banks, &error)) << error;
    std::vector<named_shape_spec> all = banks.game1;
    all.insert(all.end(), banks.game2.begin(), banks.game2.end());
    for (const car_body& car : sample_car_bodies) {
        std::vector<named_shape_spec> shapes;
        ASSERT_TRUE(car_bank_shapes(car, &shapes, &error)) << error;
        for (named_shape_spec& s : shapes) s.id = std::string(car.id) + " " + s.id;
        all.insert(all.end(), shapes.begin(), shapes.end());
    }
    std::vector<named_shape_spec> title;
    ASSERT_TRUE(title_bank_shapes(&title, &error)) << error;
    for (named_shape_spec& s : title) s.id = "title " + s.id;
    all.insert(all.end(), title.begin(), title.end());
    long polygons = 0;
    for (const named_shape_spec& n : all) {
        for (const shape_primitive_spec& p : n.shape.primitives) {
            // Only primitive types 3..10 count as polygons; all other types are skipped.
            if (p.type < 3 || p.type > 10) continue;
            polygons++;
            std::vector<std::array<double, 3>> c;
            for (uint8_t i : p.indexes) {
                const shape_vertex_spec& v = n.shape.vertices.at(i);
                c.push_back({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
            }
            // Newell's method: the sum gives a normal whose length is twice the polygon's area, so
            // a zero length means no area.
            std::array<double, 3> normal{0, 0, 0};
            for (size_t i = 0; i < c.size(); i++) {
                const auto& a = c[i];
                const auto& b = c[(i + 1) % c.size()];
                normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
                normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
                normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
            }
            const double len = std::hypot(normal[0], normal[1], normal[2]);
            ASSERT_GT(len, 0) << n.id << ": a polygon without area";
            for (const auto& q : c) {
                // Distance of each corner from the plane through the first corner; 1.5 allows for
                // integer coordinates.
                const double d = ((q[0] - c[0][0]) * normal[0] + (q[1] - c[0][1]) * normal[1] + (q[2] - c[0][2]) * normal[2]) / len;
                EXPECT_LT(std::fabs(d), 1.5) << n.id << ": a folded polygon";
            }
            for (size_t i = 0; i < c.size(); i++) {
                const auto& a = c[i];
                const auto& b = c[(i + 1) % c.size()];
                const auto& d = c[(i + 2) % c.size()];
                const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
                // The cross product of two consecutive edges, projected on the normal, must not be
                // negative at any corner; the small negative margin, scaled by len², absorbs
                // rounding.
                const double turn = (u[1] * w[2] - u[2] * w[1]) * normal[0] + (u[2] * w[0] - u[0] * w[2]) * normal[1] +
                                    (u[0] * w[1] - u[1] * w[0]) * normal[2];
                EXPECT_GE(turn, -1e-6 * len * len) << n.id << ": a polygon that is not convex";
            }
        }
    }
    // Guards against the checks passing because no polygon was found.
    EXPECT_GT(polygons, 1000);
}

TEST_F(ShapeBanks, EveryNameHasARecipe)
{
    std::string error;
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; i++) {
        shape_spec s;
        // Every named slot must build from its recipe.
        EXPECT_TRUE(scenery_shape(kit_piece_set(), game_shape_names[i], &s, &error)) << error;
    }
    shape_spec s;
    // An unknown name fails with a "no recipe" message.
    EXPECT_FALSE(scenery_shape(kit_piece_set(), "nope", &s, &error));
    EXPECT_NE(error.find("no recipe"), std::string::npos);
}

}  // namespace
