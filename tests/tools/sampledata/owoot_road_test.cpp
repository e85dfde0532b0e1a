// SPDX-License-Identifier: GPL-2.0-or-later
// The road triangles of the "One Wheel On/Over Track" rule as the generator
// makes them: the compiled-in table is what the description gives now, the
// padding keeps the covered surface, the generator's checks pass and catch a
// damaged table; and the rule's own code accepts the special pieces driven
// along their route points and DEFAULT's jump.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/fresh_program.h"
#include "kit/generated_data.h"
#include "simulation/game_state.h"
#include "simulation/generated/owoot_road_data.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_catalogue.h"
#include "tools/sampledata/owoot_triangles.h"
#include "tools/sampledata/owoot_validation.h"

namespace {

// Compares all three vertices coordinate by coordinate; any differing component makes the
// triangles different.
bool same(const owoot_road_triangle& a, const owoot_road_triangle& b)
{
    for (int v = 0; v < 3; v++)
        if (a.v[v].x != b.v[v].x || a.v[v].y != b.v[v].y || a.v[v].z != b.v[v].z) return false;
    return true;
}

// Joins the failures one per line. The result is empty when there are none. It serves both as a
// failure message and as text to search.
std::string list(const validation_result& r)
{
    std::string s;
    for (const std::string& f : r.failures) s += f + "\n";
    return s;
}

class GeneratedRoad : public ::testing::Test {
protected:
    // The generator's road triangles, built once.
    static const owoot_triangle_table& table()
    {
        // A function-local static, built on the first call and shared by every test. Tests that
        // damage the table copy it first.
        static const owoot_triangle_table t = build_owoot_triangles(kit_piece_set());
        return t;
    }
    void SetUp() override
    {
        kit_fresh_program();
        validation_environment();
        // The rule's code reads the catalogue through this pointer, so it is pointed at the
        // generated catalogue before any check runs.
        track_catalogue_ptr = &track_catalogue_generated;
    }
    // The game's own triangles and the first sample car's wheels.
    static void install(const owoot_triangle_table& t)
    {
        std::string error;
        // A fatal failure here leaves only this helper. The calling test still runs its own checks
        // afterwards.
        ASSERT_TRUE(owoot_checks_install(t, &error)) << error;
    }
};

TEST_F(GeneratedRoad, CompiledInTableIsWhatTheDescriptionGives)
{
    // Every generator error becomes a failure. Each compiled-in triangle must then match the
    // generated one, and the built-in surface must use exactly that array and count.
    for (const std::string& e : table().errors) ADD_FAILURE() << e;
    for (int i = 0; i < OWOOT_ROAD_TRIANGLE_COUNT; i++)
        EXPECT_TRUE(same(table().triangles[static_cast<size_t>(i)], owoot_road_triangles[i])) << "triangle " << i;
    EXPECT_EQ(owoot_road_surface_builtin.triangles, owoot_road_triangles);
    EXPECT_EQ(owoot_road_surface_builtin.triangle_count, OWOOT_ROAD_TRIANGLE_COUNT);
}

TEST_F(GeneratedRoad, OnlyThreeModelsArePadded)
{
    // The sharp splits by one fanned triangle, the crossroad by eight cuts;
    // every other model has its count from its own faces.
    for (int m = 0; m < OWOOT_ROAD_MODEL_COUNT; m++) {
        // The padding is the table's count for a model minus the triangles its own faces give.
        // Model 12 must have 16 more; models 6 and 7 one more.
        const int padded = owoot_road_models[m].count - table().natural[static_cast<size_t>(m)];
        EXPECT_EQ(padded, m == 6 || m == 7 ? 1 : m == 12 ? 16 : 0) << "model " << m;
    }
}

TEST_F(GeneratedRoad, PaddingKeepsTheSurface)
{
    // A quad 1024 long and 240 wide that rises 40 across its width, so its area is 1024 × √(240² +
    // 40²), about 249150.
    const owoot_face quad = road_quad({-120, 0, -512}, {-120, 0, 512}, {120, 40, 512}, {120, 40, -512});
    auto area = [](const std::vector<owoot_face>& faces) {
        double total = 0;
        for (const owoot_face& f : faces) {
            // A triangle face gives one triangle; a quad is split into (v0, v1, v2) and (v2, v3,
            // v0). Each triangle adds half the length of its cross product.
            const int n = f.triangle ? 1 : 2;
            for (int t = 0; t < n; t++) {
                const point3 a = f.v[t == 0 ? 0 : 2], b = f.v[t == 0 ? 1 : 3], c = f.v[t == 0 ? 2 : 0];
                const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
                total += std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
            }
        }
        return total;
    };
    const double whole = area({quad});
    // Every target must give exactly that many triangles and keep the area to within a millionth.
    for (int target : {2, 3, 4, 5, 9, 22}) {
        std::string error;
        const std::vector<owoot_face> faces = pad_faces({quad}, target, &error);
        EXPECT_TRUE(error.empty()) << error;
        int n = 0;
        for (const owoot_face& f : faces) n += f.triangle ? 1 : 2;
        EXPECT_EQ(n, target);
        EXPECT_NEAR(area(faces), whole, 1e-6 * whole) << target;
    }
    std::string error;
    // Two quads already make four triangles, so padding cannot reach three, and the error says so.
    pad_faces({quad, quad}, 3, &error);
    EXPECT_NE(error.find("4 triangles where the model has 3"), std::string::npos) << error;
}

TEST_F(GeneratedRoad, GeneratorChecksPass)
{
    const validation_result r = check_owoot_triangles(kit_piece_set(), table(), KIT_CHECK_GRID);
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(GeneratedRoad, DamagedTablesAreCaught)
{
    struct {
        const char* what;
        int triangle, vertex;
        int16_t x, y, z;
        const char* expected;
    } cases[] = {
        {"a quoted row changed", 1, 0, 121, 0, 519, "road triangle 1 is not the straight's quoted row"},
        {"the large corner's first quad changed", 11, 1, 608, 0, -740, "not the large corner's quoted row"},
        {"the deck lowered by 20", 216, 0, -120, 430, -514, "road model 18 of elevated road: triangle 216 near"},
        {"a vertex far off the piece", 286, 0, -120, 0, -530, "triangle 286 leaves the piece"},
        {"a hole in the sharp corner", 6, 2, 36, 0, -400, "road model 2 of sharp corner: road at"},
    };
    // Each case copies the table, moves one vertex, and looks for its expected text among the
    // failures.
    for (const auto& c : cases) {
        owoot_triangle_table damaged = table();
        damaged.triangles[static_cast<size_t>(c.triangle)].v[c.vertex] = vector3{c.x, c.y, c.z};
        const validation_result r = check_owoot_triangles(kit_piece_set(), damaged, KIT_CHECK_GRID);
        EXPECT_NE(list(r).find(c.expected), std::string::npos) << c.what << "\n" << list(r);
    }
}

TEST_F(GeneratedRoad, AWheelOnEveryRoutePointOfTheSpecialPieces)
{
    install(table());
    const validation_result r = check_owoot_route_footprints(kit_piece_set());
    EXPECT_TRUE(r.ok()) << list(r);
    // The first note must report exactly 620 route points.
    EXPECT_EQ(r.notes.at(0), "wheel on the road: 620 route points of the special pieces");
}

TEST_F(GeneratedRoad, DrivesThroughTheSpecialPiecesPassEveryGate)
{
    install(table());
    const validation_result r = check_owoot_drives(kit_piece_set());
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(GeneratedRoad, ALoopWithoutItsFarHalfBreaksTheDrive)
{
    // The loop's second half shrunk to a point: nothing holds the wheels on
    // the way down.
    owoot_triangle_table broken = table();
    const owoot_road_model loop = owoot_road_models[27];
    // Triangles first+24 to first+35 of model 27, twelve in all, are collapsed to the origin.
    for (int i = loop.first + 24; i < loop.first + 36; i++)
        for (vector3& v : broken.triangles[static_cast<size_t>(i)].v) v = vector3{0, 0, 0};
    install(broken);
    const validation_result r = check_owoot_drives(kit_piece_set());
    EXPECT_NE(list(r).find("loop (code 99, orientation 0): no wheel on the road"), std::string::npos) << list(r);
}

TEST_F(GeneratedRoad, DefaultTrackHasAValidJump)
{
    install(table());
    const validation_result r = check_owoot_default_jump(default_track());
    EXPECT_TRUE(r.ok()) << list(r);
}

}  // namespace
