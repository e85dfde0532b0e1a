// SPDX-License-Identifier: GPL-2.0-or-later
// The command buffer and band rasterizer: which polygons become commands, the
// pixel-centre rule on rows and columns, planes, the visibility merge of a row
// (ties to the later command, decals on their own surface, joined spans,
// commands that write no depth), the dithered commands drawn after the merge,
// two-colour patterns, the ground plane behind lines, incremental drawing,
// the work estimate that sends large frames to the workers, bands kept inside
// the clip window, a failed allocation, and one random scene giving the same
// bytes for every worker count.
#include "hires/ampliview_raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hires/hires_depth.h"
#include "kit/hires_kit.h"

namespace {

constexpr double FLT_LARGEST = 3.4028234663852886e38;

draw_style solid(uint16_t colour, uint32_t family, uint8_t flags = 0)
{
    return draw_style{family, colour, 0, 0, MATERIAL_SOLID, flags, hires.render_scale};
}

// A rectangle [x0, x1) x [y0, y1) at one inverse depth.
std::vector<scene_vertex> box(double x0, double y0, double x1, double y1, double invz)
{
    return {{x0, y0, invz}, {x1, y0, invz}, {x1, y1, invz}, {x0, y1, invz}};
}

class AmpliviewRasterTest : public HiresTest {
protected:
    // A frame on the screen at this scale, the clip window in low-resolution
    // pixels, the depth window the whole render area.
    void open(int scale, int16_t left = 0, int16_t right = 320, int16_t top = 0, int16_t bottom = 200)
    {
        hires_set_render_scale(scale);
        const sprite s = hires_kit_screen_clipped(left, right, top, bottom);
        ASSERT_EQ(hires_begin(&s), 1);
        hires_depth_begin(0, hires.render_width, 0, hires.render_height);
        ASSERT_EQ(hires_raster_prepare(&target), 1);
    }
    static void polygon(const std::vector<scene_vertex>& v, const draw_style& style)
    {
        ampliview_polygon(v.data(), static_cast<uint32_t>(v.size()), &style);
    }
    int draw(int incremental_mode = 0) { return ampliview_end(&target, incremental_mode); }
    static std::string row(int32_t y, int32_t x0, int32_t x1) { return hires_kit_row(hires.active, x0, x1, y); }
    static float depth_at(int32_t x, int32_t y) { return hires_depth.inverse_depth[y * hires.render_width + x]; }
    static uint32_t family_at(int32_t x, int32_t y) { return hires_depth.depth_family[y * hires.render_width + x]; }

    hires_target target{};
};

TEST_F(AmpliviewRasterTest, PolygonsThatBecomeNoCommand)
{
    open(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<scene_vertex> v;
        uint32_t commands;
    } cases[] = {
        {"a triangle", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}}, 1},
        {"two vertices", {{0, 0, 1}, {10, 10, 1}}, 0},
        {"x at the largest f32", {{-FLT_LARGEST, 0, 1}, {FLT_LARGEST, 0, 1}, {0, 10, 1}}, 1},
        {"x past it", {{0, 0, 1}, {4e38, 0, 1}, {0, 10, 1}}, 0},
        {"y not a number", {{0, 0, 1}, {10, nan, 1}, {0, 10, 1}}, 0},
        {"inverse depth 0", {{0, 0, 1}, {10, 0, 0}, {0, 10, 1}}, 0},
        {"inverse depth below 0", {{0, 0, 1}, {10, 0, -1}, {0, 10, 1}}, 0},
        {"inverse depth past the largest f32", {{0, 0, 1}, {10, 0, 4e38}, {0, 10, 1}}, 0},
        {"inverse depth not a number", {{0, 0, nan}, {10, 0, 1}, {0, 10, 1}}, 0},
        {"every side horizontal", {{0, 5, 1}, {10, 5, 1}, {20, 5, 1}}, 0},
        {"above the rows", {{0, -10, 1}, {10, -10, 1}, {0, 0.5, 1}}, 0},
        {"below the rows", {{0, 799.6, 1}, {10, 799.6, 1}, {0, 900, 1}}, 0},
    };
    for (const auto& c : cases) {
        ampliview_begin(nullptr);
        polygon(c.v, solid(1, 1));
        EXPECT_EQ(ampliview.command_count, c.commands) << c.what;
        EXPECT_EQ(ampliview.edge_count, c.commands == 0 ? 0u : ampliview.commands[0].edge_count) << c.what;
    }
    // 64 vertices make a command, 65 do not.
    std::vector<scene_vertex> zigzag;
    for (int i = 0; i < 65; ++i) zigzag.push_back({10.0 + 5.0 * (i % 2), 2.0 * i, 1});
    const draw_style style = solid(1, 1);
    ampliview_begin(nullptr);
    ampliview_polygon(zigzag.data(), 65, &style);
    EXPECT_EQ(ampliview.command_count, 0u);
    ampliview_polygon(zigzag.data(), 64, &style);
    EXPECT_EQ(ampliview.command_count, 1u);
    // Nothing to draw: 0, and nothing is written.
    ampliview_begin(nullptr);
    EXPECT_EQ(draw(), 0);
    EXPECT_EQ(row(10, 0, 20), std::string(20, '.'));
}

TEST_F(AmpliviewRasterTest, RowsAndColumnsByThePixelCentre)
{
    open(1);
    ampliview_begin(nullptr);
    // A triangle whose bottom edge lies on y = 10.5: rows 1..9 (row 0 has no width).
    polygon({{2, 0.5, 1}, {18, 10.5, 1}, {2, 10.5, 1}}, solid(1, 1));
    // A span ending exactly at x = 20.5 covers pixel 19, one starting there pixel 20.
    polygon(box(10.5, 20, 20.5, 22, 1), solid(2, 2));
    polygon(box(20.5, 22, 24, 24, 1), solid(3, 3));
    ASSERT_EQ(ampliview.command_count, 3u);
    EXPECT_EQ(ampliview.commands[0].row_begin, 0);
    EXPECT_EQ(ampliview.commands[0].row_end, 10);
    draw();
    EXPECT_EQ(row(0, 0, 20), "....................");
    EXPECT_EQ(row(1, 0, 20), "..11................");
    EXPECT_EQ(row(9, 0, 20), "..11111111111111....");
    EXPECT_EQ(row(10, 0, 20), "....................");
    EXPECT_EQ(row(19, 8, 26), "..................");
    EXPECT_EQ(row(20, 8, 26), "..2222222222......");
    EXPECT_EQ(row(21, 8, 26), "..2222222222......");
    EXPECT_EQ(row(22, 8, 26), "............3333..");
    EXPECT_EQ(row(24, 8, 26), "..................");
    // The buffer is empty after the end.
    EXPECT_EQ(ampliview.command_count, 0u);
    EXPECT_EQ(ampliview.edge_count, 0u);
}

TEST_F(AmpliviewRasterTest, PlanesOfPolygons)
{
    open(1);
    ampliview_begin(nullptr);
    // Inverse depth 1 + x / 100: planar, its c with the half pixel.
    polygon({{0, 0, 1.0}, {100, 0, 2.0}, {100, 10, 2.0}, {0, 10, 1.0}}, solid(1, 1));
    // The fourth vertex off the plane of the first three.
    polygon({{0, 20, 1.0}, {100, 20, 2.0}, {100, 30, 2.0}, {0, 30, 3.0}}, solid(1, 2));
    ASSERT_EQ(ampliview.command_count, 2u);
    EXPECT_EQ(ampliview.commands[0].planar, 1u);
    EXPECT_DOUBLE_EQ(ampliview.commands[0].plane_a, 0.01);
    EXPECT_DOUBLE_EQ(ampliview.commands[0].plane_b, 0.0);
    EXPECT_DOUBLE_EQ(ampliview.commands[0].plane_c, 1.005);
    EXPECT_EQ(ampliview.commands[1].planar, 0u);
    draw();
    // The depth of a pixel is that of its centre.
    EXPECT_FLOAT_EQ(depth_at(0, 5), 1.005f);
    EXPECT_FLOAT_EQ(depth_at(50, 5), 1.505f);
    EXPECT_EQ(family_at(50, 5), 1u);
    // Not planar: along the row between the edges' own depths at the row's
    // centre (2.1 at x = 0, 2 at x = 100), pixel x taken at x + 0.5.
    EXPECT_FLOAT_EQ(depth_at(0, 25), 2.0995f);
    EXPECT_FLOAT_EQ(depth_at(99, 25), 2.0005f);
    EXPECT_EQ(family_at(99, 25), 2u);
}

TEST_F(AmpliviewRasterTest, TiesGoToTheLaterCommand)
{
    const struct {
        const char* what;
        double second;
        char shown;
    } cases[] = {
        {"the same depth", 0.5, '2'},
        {"2^-22 farther", 0.5 * (1 - 0x1p-22), '2'},
        {"2^-20 farther", 0.5 * (1 - 0x1p-20), '1'},
        {"nearer", 0.6, '2'},
        {"much farther", 0.1, '1'},
    };
    for (const auto& c : cases) {
        hires_kit_fresh();
        open(1);
        ampliview_begin(nullptr);
        polygon(box(0, 0, 10, 2, 0.5), solid(1, 1));
        polygon(box(0, 0, 10, 2, c.second), solid(2, 2));
        draw();
        EXPECT_EQ(row(0, 0, 12), std::string(10, c.shown) + "..") << c.what;
        EXPECT_EQ(family_at(5, 1), c.shown == '2' ? 2u : 1u) << c.what;
        hires_end();
    }
    // Two crossing planes split the row where their depths cross.
    open(1);
    ampliview_begin(nullptr);
    polygon({{0, 0, 1.0}, {10, 0, 2.0}, {10, 1, 2.0}, {0, 1, 1.0}}, solid(1, 1));
    polygon({{0, 0, 2.0}, {10, 0, 1.0}, {10, 1, 1.0}, {0, 1, 2.0}}, solid(2, 2));
    draw();
    EXPECT_EQ(row(0, 0, 10), "2222211111");
}

TEST_F(AmpliviewRasterTest, ADecalOfTheSameFamilyKeepsTheSurfacesDepth)
{
    open(1);
    ampliview_begin(nullptr);
    polygon(box(0, 0, 12, 2, 0.5), solid(1, 7));
    // Farther than the surface, but its own: drawn, and the depth stays the surface's.
    polygon(box(4, 0, 8, 2, 0.25), solid(3, 7, DRAW_STYLE_SHARED));
    // Of another family: behind the surface.
    polygon(box(8, 0, 10, 2, 0.25), solid(4, 8, DRAW_STYLE_SHARED));
    draw();
    EXPECT_EQ(row(0, 0, 12), "111133331111");
    EXPECT_FLOAT_EQ(depth_at(5, 0), 0.5f);
    EXPECT_EQ(family_at(5, 0), 7u);
}

TEST_F(AmpliviewRasterTest, SpansOfOneCommandStayJoined)
{
    open(1);
    ampliview_begin(nullptr);
    polygon(box(0, 0, 40, 1, 0.5), solid(1, 1));
    polygon(box(10, 0, 20, 1, 0.25), solid(2, 2)); // behind
    ampliview.bins[0].band = hires_band{&target, 0, 32, 0};
    row_span spans[AMPLIVIEW_ROW_SPANS], scratch[AMPLIVIEW_ROW_SPANS];
    spans[0] = row_span{0, 320, 0.0, 0.0, AMPLIVIEW_NO_COMMAND};
    int32_t count = 1;
    zv_scan_command(&ampliview.bins[0], 0, 0, spans, &count, scratch, 0);
    ASSERT_EQ(count, 2);
    zv_scan_command(&ampliview.bins[0], 1, 0, spans, &count, scratch, 0);
    // The farther command split nothing: one span of command 0, then nothing drawn.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(spans[0].x0, 0);
    EXPECT_EQ(spans[0].x1, 40);
    EXPECT_EQ(spans[0].command, 0u);
    EXPECT_EQ(spans[1].x0, 40);
    EXPECT_EQ(spans[1].command, AMPLIVIEW_NO_COMMAND);
    // A nearer one in the middle makes three spans of the row's first 40 pixels.
    polygon(box(10, 0, 20, 1, 0.75), solid(3, 3));
    zv_scan_command(&ampliview.bins[0], 2, 0, spans, &count, scratch, 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(spans[1].x0, 10);
    EXPECT_EQ(spans[1].x1, 20);
    EXPECT_EQ(spans[1].command, 2u);
    ampliview_begin(nullptr);
}

TEST_F(AmpliviewRasterTest, CommandsThatWriteNoDepthLieBehindInABatchAndOverInIncrements)
{
    for (const int incremental_mode : {0, 1}) {
        hires_kit_fresh();
        open(1);
        ampliview_begin(nullptr);
        polygon(box(0, 0, 8, 1, 0.5), solid(1, 1));
        polygon(box(4, 0, 12, 1, 0.9), solid(2, 2, DRAW_STYLE_NO_DEPTH));
        draw(incremental_mode);
        EXPECT_EQ(row(0, 0, 12), incremental_mode == 0 ? "111111112222" : "111122222222");
        // A pixel of a command without depth leaves the depth buffer empty.
        EXPECT_EQ(family_at(10, 0), 0u);
        hires_end();
    }
}

TEST_F(AmpliviewRasterTest, TheDitheredCommandIsDrawnAfterTheMergeWithHoles)
{
    open(1);
    ampliview_begin(nullptr);
    draw_style ghost{5, 0, 0, 0xCC33, MATERIAL_HOLES, 0, 1};
    // The ghost first and nearest: the surface behind it still fills every pixel.
    polygon(box(0, 0, 16, 2, 0.8), ghost);
    polygon(box(0, 0, 16, 2, 0.5), solid(1, 1));
    // A ghost behind the surface is hidden.
    polygon(box(0, 2, 16, 3, 0.2), ghost);
    polygon(box(0, 2, 16, 3, 0.5), solid(1, 1));
    draw();
    EXPECT_EQ(row(0, 0, 16), "..11..11..11..11");
    EXPECT_EQ(row(1, 0, 16), "11..11..11..11..");
    EXPECT_EQ(row(2, 0, 16), "1111111111111111");
}

TEST_F(AmpliviewRasterTest, TwoColourPatterns)
{
    open(1);
    ampliview_begin(nullptr);
    polygon(box(0, 0, 16, 2, 0.5), draw_style{1, 2, 3, 0xF00F, MATERIAL_TWO_COLOUR, 0, 1});
    draw();
    EXPECT_EQ(row(0, 0, 16), "3333222233332222");
    EXPECT_EQ(row(1, 0, 16), "2222333322223333");
}

TEST_F(AmpliviewRasterTest, LinesAgainstTheGround)
{
    open(1);
    // The ground's inverse depth is 0.5 at every pixel.
    const hires_ground ground{0.0, 0.0, 0.5};
    ampliview_begin(&ground);
    polygon(box(0, 0, 4, 1, 0.25), solid(1, 1, DRAW_STYLE_LINE)); // behind the ground
    polygon(box(4, 0, 8, 1, 0.75), solid(2, 2, DRAW_STYLE_LINE)); // in front of it
    polygon(box(8, 0, 12, 1, 0.25), solid(3, 3));                 // a surface: no ground test
    polygon(box(12, 0, 16, 1, 0.25), solid(4, 4));
    polygon(box(12, 0, 16, 1, 0.2), solid(5, 5, DRAW_STYLE_LINE)); // a line behind a surface
    draw();
    EXPECT_EQ(row(0, 0, 16), "....222233334444");
    // Drawn directly too, pixel by pixel against the ground.
    ampliview_begin(&ground);
    polygon(box(0, 1, 4, 2, 0.25), solid(1, 1, DRAW_STYLE_LINE));
    polygon(box(4, 1, 8, 2, 0.75), solid(2, 2, DRAW_STYLE_LINE));
    draw(1);
    EXPECT_EQ(row(1, 0, 8), "....2222");
}

TEST_F(AmpliviewRasterTest, BandsStayInsideTheClipWindow)
{
    // Clip (10, 20) x (8, 40) at S = 4: columns 40..79, rows 32..159.
    open(4, 10, 20, 8, 40);
    ampliview_begin(nullptr);
    polygon(box(-100, -100, 2000, 2000, 0.5), solid(9, 1));
    draw();
    EXPECT_EQ(row(31, 36, 84), std::string(48, '.'));
    EXPECT_EQ(row(32, 36, 84), "...." + std::string(40, '9') + "....");
    EXPECT_EQ(row(159, 36, 84), "...." + std::string(40, '9') + "....");
    EXPECT_EQ(row(160, 36, 84), std::string(48, '.'));
    EXPECT_EQ(family_at(39, 100), 0u);
    EXPECT_EQ(family_at(40, 100), 1u);
}

// The work estimate counts 1280 pixels per covered row and command: 204 rows
// stay on this thread, 205 go to the workers.
TEST_F(AmpliviewRasterTest, LargeFramesGoToTheWorkers)
{
    hires_kit_set_workers("4");
    render_workers_shutdown();
    open(4);
    const struct {
        double bottom;
        uint32_t area;
        int woken;
    } cases[] = {{204, 204 * 1280, 0}, {205, 205 * 1280, 4}};
    for (const auto& c : cases) {
        ampliview_begin(nullptr);
        polygon(box(0, 0, 1280, c.bottom, 0.5), solid(1, 1));
        EXPECT_EQ(ampliview.command_area, c.area);
        EXPECT_EQ(draw(), c.woken) << c.bottom;
    }
    // The estimate stops counting once past the limit.
    ampliview_begin(nullptr);
    for (int i = 0; i < 3; ++i) polygon(box(0, 0, 1280, 205, 0.5), solid(1, 1));
    EXPECT_EQ(ampliview.command_area, 205u * 1280);
    ampliview_begin(nullptr);
}

TEST_F(AmpliviewRasterTest, ABufferThatCannotGrowEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            open(1);
            hires_kit_failing_allocator::install(1, 0);
            ampliview_begin(nullptr);
            polygon(box(0, 0, 4, 4, 0.5), solid(1, 1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot allocate Ampliview command buffer");
}

// A random scene of a few hundred polygons of every kind (fixed seed) drawn
// with no workers and with 1, 2 and 7: the same cells, states and depths.
TEST_F(AmpliviewRasterTest, TheSameBytesForEveryWorkerCount)
{
    std::mt19937 random(27);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    struct item {
        std::vector<scene_vertex> v;
        draw_style style;
    };
    std::vector<item> scene;
    for (int i = 0; i < 400; ++i) {
        std::vector<scene_vertex> v;
        const int n = 3 + static_cast<int>(random() % 6);
        const double cx = uniform(-100, 1380), cy = uniform(-100, 900), r = uniform(5, 400);
        for (int k = 0; k < n; ++k)
            v.push_back({cx + uniform(-r, r), cy + uniform(-r, r), uniform(0.001, 0.05)});
        draw_style s{static_cast<uint32_t>(1 + random() % 50), static_cast<uint16_t>(random() % 256),
                     static_cast<uint16_t>(random() % 256), static_cast<uint16_t>(random()),
                     static_cast<uint8_t>(random() % 3), static_cast<uint8_t>(random() % 8), 4};
        scene.push_back({v, s});
    }
    struct picture {
        std::vector<uint8_t> cells, states;
        std::vector<float> depths;
        std::vector<uint32_t> families;
        int woken;
    };
    auto draw_with = [&](const char* workers) {
        hires_set_enabled(0);
        hires_set_enabled(1);
        hires_kit_set_workers(workers);
        picture p{};
        open(4);
        const hires_ground ground{0.0, 0.00002, 0.0};
        ampliview_begin(&ground);
        for (const item& it : scene) polygon(it.v, it.style);
        p.woken = draw();
        p.cells.assign(hires.active->cells, hires.active->cells + size_t{HIRES_PAGE_CELLS} * 16);
        p.states.assign(hires.active->state, hires.active->state + HIRES_PAGE_CELLS);
        p.depths.assign(hires_depth.inverse_depth, hires_depth.inverse_depth + 1280 * 800);
        p.families.assign(hires_depth.depth_family, hires_depth.depth_family + 1280 * 800);
        hires_end();
        return p;
    };
    const picture alone = draw_with(nullptr);
    EXPECT_EQ(alone.woken, 0);
    size_t drawn = 0;
    for (uint32_t k = 0; k < 1280 * 800; ++k) drawn += alone.families[k] != 0 ? 1 : 0;
    EXPECT_GT(drawn, 100000u) << "the scene covers much of the picture";
    for (const char* workers : {"1", "2", "7"}) {
        const picture p = draw_with(workers);
        EXPECT_GT(p.woken, 0) << workers;
        EXPECT_EQ(p.cells, alone.cells) << workers;
        EXPECT_EQ(p.states, alone.states) << workers;
        EXPECT_EQ(std::memcmp(p.depths.data(), alone.depths.data(), p.depths.size() * sizeof(float)), 0) << workers;
        EXPECT_EQ(p.families, alone.families) << workers;
    }
}

} // namespace
