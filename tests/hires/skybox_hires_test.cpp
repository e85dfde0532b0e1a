// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution sky: the palette and the pictures (converted to it,
// looked for once, wrong or damaged ones ignored with a log line), the mirror
// of the classic picture blits, a level sky that matches the classic one cell
// for cell, rolled skies whose horizon follows the classic geometry, the
// heading, the panorama, plain colours at the lowest detail, and pictures
// identical with and without workers or a panorama.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "hires/skybox_hires.h"
#include "kit/hires_kit.h"
#include "kit/media_kit.h"
#include "render/frame_camera.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/skybox.h"
#include "runtime/projection_state.h"

namespace {

constexpr uint8_t SKY = 200, GROUND = 201;
constexpr uint16_t WIDTHS[4] = {320, 192, 320, 192};
constexpr uint16_t HEIGHTS[4] = {3, 3, 2, 2};

// Strip k's pixel (x, y): its own range of colours, changing along x.
uint8_t strip_colour(int k, int x, int y) { return static_cast<uint8_t>(10 + 40 * k + x % 20 + 20 * (y % 2)); }

void install_strips()
{
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> pixels(size_t{WIDTHS[k]} * HEIGHTS[k]);
        for (int y = 0; y < HEIGHTS[k]; ++y)
            for (int x = 0; x < WIDTHS[k]; ++x) pixels[size_t(y) * WIDTHS[k] + size_t(x)] = strip_colour(k, x, y);
        skyboxes[k] = make_plain_shape(WIDTHS[k], HEIGHTS[k], pixels);
        skybox[k] = HEIGHTS[k];
    }
    skybox[SKYBOX_MIN_HEIGHT] = 2;
    skybox[SKYBOX_MAX_HEIGHT] = 3;
    skybox[SKYBOX_SKY_COLOUR] = SKY;
    skybox[SKYBOX_GROUND_COLOUR] = GROUND;
    skybox_resources_loaded = 1;
    loaded_skybox_index = 0;
}

// The 4x picture of strip k of the test strips, pixel (x, y) in colour
// f(x, y) of the kit's palette.
template <typename F>
std::vector<uint8_t> picture_png(int k, F colour)
{
    return media_kit_png_of(4 * WIDTHS[k], 4 * HEIGHTS[k], [&](int x, int y) { return media_kit_rgba(colour(x, y)); });
}

class SkyHiresTest : public HiresTest {
protected:
    sprite* window = nullptr;
    std::unique_ptr<media_kit_work_dir> dir;
    rect view = {0, 320, 0, 200};

    void SetUp() override
    {
        HiresTest::SetUp();
        install_strips();
        window = sprite_make_wnd(320, 200);
        sprite_select_target(window);
        set_projection(45, 30, 320, 200);
        const std::vector<uint8_t> palette = media_kit_vga_palette();
        skybox_hires_set_palette(palette.data());
        dir = std::make_unique<media_kit_work_dir>();
    }
    void TearDown() override
    {
        dir.reset();
        HiresTest::TearDown();
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) { dir->write("skyboxes/" + name, bytes); }
    // The classic sky (and through its hook the high-resolution one).
    void render(uint16_t roll, uint16_t pitch, uint16_t heading, int16_t camera_y, int16_t sign = 1)
    {
        sprite_select_target(window);
        const matrix3 m = *mat_rot_zxy(roll, pitch, 0, 1);
        skybox_render(0, &view, sign, &m, roll, heading, camera_y);
    }
    const hires_surface* surface() const { return hires_surface_find(sprite_page(*window)); }
    uint8_t sub_pixel(int32_t x, int32_t y) const
    {
        const uint32_t k =
            (uint32_t{window->row_offsets[y >> hires.render_shift]} + uint32_t(x >> hires.render_shift)) & 0xFFFFu;
        return hires_cell(surface(), k)[((y & hires.render_mask) << hires.render_shift) + (x & hires.render_mask)];
    }
    uint8_t low_pixel(int32_t x, int32_t y) const
    {
        return sprite_page(*window)[(uint32_t{window->row_offsets[y]} + uint32_t(x)) & 0xFFFFu];
    }
    std::vector<uint8_t> all_sub_pixels() const
    {
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < hires.render_height; ++y)
            for (int32_t x = 0; x < hires.render_width; ++x) out.push_back(sub_pixel(x, y));
        return out;
    }
    // The rows of column x that show ground (the horizon's place in the
    // column whichever way up the camera is): in the classic picture, and in
    // the high-resolution one (its middle sub-column, in low-resolution rows).
    int classic_ground_rows(int x) const
    {
        int n = 0;
        for (int y = 0; y < 200; ++y) n += low_pixel(x, y) == GROUND ? 1 : 0;
        return n;
    }
    double hires_ground_rows(int x) const
    {
        const int32_t column = x * hires.render_scale + hires.render_scale / 2;
        int n = 0;
        for (int32_t y = 0; y < hires.render_height; ++y) n += sub_pixel(column, y) == GROUND ? 1 : 0;
        return static_cast<double>(n) / hires.render_scale;
    }
};

TEST_F(SkyHiresTest, PaletteComponentsAreWidenedFromSixBits)
{
    std::vector<uint8_t> vga(768, 0);
    const uint8_t in[] = {63, 0xFF, 1, 32, 0xC5};
    for (size_t i = 0; i < sizeof in; ++i) vga[i] = in[i];
    skybox_hires_set_palette(vga.data());
    EXPECT_EQ(skybox_hires.palette_ready, 1);
    EXPECT_EQ(skybox_hires.original_palette[0][0], 255); // 63
    EXPECT_EQ(skybox_hires.original_palette[0][1], 255); // 0xFF & 63 = 63
    EXPECT_EQ(skybox_hires.original_palette[0][2], 4);   // floor(255 / 63)
    EXPECT_EQ(skybox_hires.original_palette[1][0], 129); // floor(32 * 255 / 63)
    EXPECT_EQ(skybox_hires.original_palette[1][1], 20);  // 0xC5 & 63 = 5
    EXPECT_EQ(skybox_hires.original_palette[0][3], 255);
}

// A picture's colours become palette indices: exact colours their own,
// others the nearest.
TEST_F(SkyHiresTest, PicturesAreConvertedToThePalette)
{
    write("desert-sce3.png", picture_png(2, [](int x, int y) { return (x + 7 * y) % 256; }));
    SDL_Surface* s = skybox_hires_image(0, 2, 320, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 1280);
    ASSERT_EQ(s->h, 8);
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 1280; ++x) ASSERT_EQ(p[y * s->pitch + x], (x + 7 * y) % 256) << x << "," << y;

    // Off-palette colours: a step away from entry 77 goes to 77.
    std::array<uint8_t, 4> near = media_kit_rgba(77);
    near[0] = static_cast<uint8_t>(near[0] + 1);
    near[2] = static_cast<uint8_t>(near[2] - 2);
    write("desert-sce4.png", media_kit_png_of(768, 8, [&](int, int) { return near; }));
    SDL_Surface* t = skybox_hires_image(0, 3, 192, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(t->pixels)[0], 77);
}

// The names in order, each picture looked for once per theme: a picture
// that appears later is not seen until the sky is unloaded.
TEST_F(SkyHiresTest, PicturesAreLookedForOnceByEitherName)
{
    write("sky4-1.png", picture_png(1, [](int, int) { return 9; }));
    EXPECT_EQ(skybox_hires_image(0, 1, 192, 3), nullptr); // desert: no picture
    SDL_Surface* country = skybox_hires_image(4, 1, 192, 3);
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(skybox_hires.loaded_theme, 4);
    std::filesystem::remove("skyboxes/sky4-1.png");
    EXPECT_EQ(skybox_hires_image(4, 1, 192, 3), country);

    EXPECT_EQ(skybox_hires_image(4, 0, 320, 3), nullptr);
    write("country-scen.png", picture_png(0, [](int, int) { return 9; }));
    EXPECT_EQ(skybox_hires_image(4, 0, 320, 3), nullptr);
    skybox_hires_unload();
    EXPECT_NE(skybox_hires_image(4, 0, 320, 3), nullptr);
    // A picture of another size than the strip asks for is not handed out.
    EXPECT_EQ(skybox_hires_image(4, 0, 320, 2), nullptr);
}

// A picture whose data the decoder refuses without naming a reason (a
// deflate block of the reserved type), the first failure of a fresh program:
// skipped like any damaged one, and the next name is taken.
TEST_F(SkyHiresTest, APictureTheDecoderRefusesWithoutAReasonIsSkipped)
{
    media_kit_log_capture log;
    write("desert-scen.png", media_kit_png_reserved_block(picture_png(0, [](int x, int) { return x % 200; })));
    write("sky0-0.png", picture_png(0, [](int, int) { return 5; }));
    SDL_Surface* scen = skybox_hires_image(0, 0, 320, 3);
    ASSERT_NE(scen, nullptr) << "the name after a damaged file";
    EXPECT_EQ(static_cast<const uint8_t*>(scen->pixels)[0], 5);
    EXPECT_TRUE(log.has({"skyboxes/desert-scen.png", "damaged PNG data"}));
}

// A file that does not load as a picture (damaged, or too large to read)
// counts as missing and the next name is looked for; a picture that loads
// but is not 4 times the strip's size leaves the slot empty and ends the
// search. Each is a line in the log.
TEST_F(SkyHiresTest, DamagedPicturesAreSkippedAndAWrongSizedOneEndsTheSearch)
{
    media_kit_log_capture log;
    std::vector<uint8_t> truncated = picture_png(0, [](int x, int) { return x % 200; });
    truncated.resize(truncated.size() / 2);
    write("desert-scen.png", truncated);
    write("sky0-0.png", picture_png(0, [](int, int) { return 5; }));
    SDL_Surface* scen = skybox_hires_image(0, 0, 320, 3);
    ASSERT_NE(scen, nullptr) << "the name after a damaged file";
    EXPECT_EQ(static_cast<const uint8_t*>(scen->pixels)[0], 5);
    EXPECT_TRUE(log.has({"skyboxes/desert-scen.png", "damaged"}));

    // Of the strip's height but wider, and far wider than any picture: the
    // right one under the later name is not taken.
    write("desert-sce2.png", picture_png(0, [](int, int) { return 6; }));
    write("sky0-1.png", picture_png(1, [](int, int) { return 5; }));
    write("desert-sce3.png", media_kit_png_raw(5000, 8, {0}));
    write("sky0-2.png", picture_png(2, [](int, int) { return 5; }));
    EXPECT_EQ(skybox_hires_image(0, 1, 192, 3), nullptr);
    EXPECT_EQ(skybox_hires_image(0, 2, 320, 2), nullptr);
    EXPECT_TRUE(log.has({"skyboxes/desert-sce2.png", "wrong size"}));
    EXPECT_TRUE(log.has({"skyboxes/desert-sce3.png", "wrong size"}));

    // Of the strip's width but taller, a row more or far more than any
    // picture: the same (strip 3 is 192 x 2, its picture 768 x 8).
    const struct {
        const char* what;
        std::vector<uint8_t> png;
    } taller[] = {
        {"a row taller", media_kit_png_of(768, 9, [](int, int) { return media_kit_rgba(6); })},
        {"far taller", media_kit_png_raw(768, 5000, {0})},
    };
    for (const auto& c : taller) {
        skybox_hires_unload();
        log.lines.clear();
        write("desert-sce4.png", c.png);
        write("sky0-3.png", picture_png(3, [](int, int) { return 5; }));
        EXPECT_EQ(skybox_hires_image(0, 3, 192, 2), nullptr) << c.what;
        EXPECT_EQ(skybox_hires.images[3].surface, nullptr) << c.what << ": the slot stays empty";
        EXPECT_TRUE(log.has({"skyboxes/desert-sce4.png", "wrong size"})) << c.what;
    }
}

// At S = 2 sub-pixel (i, j) of cell (c, r) reads the picture at
// (4 (r - y) + 1 + 2 i, 4 (c - x) + 1 + 2 j).
TEST_F(SkyHiresTest, PictureBlitsAreMirroredWithCentredSamples)
{
    hires_set_render_scale(2);
    auto colour = [](int x, int y) { return (x * 3 + y * 50) % 250; };
    write("desert-sce2.png", picture_png(1, colour));
    sprite_select_target(window);
    sprite_set_target_clip_bounds(0, 320, 0, 200);
    skybox_copy_image(1, 10, 20);
    for (int r = 20; r < 23; ++r)
        for (int c = 10; c < 202; c += 37)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    ASSERT_EQ(sub_pixel(2 * c + j, 2 * r + i), colour(4 * (c - 10) + 1 + 2 * j, 4 * (r - 20) + 1 + 2 * i))
                        << c << "," << r;
    // Clipped to the target: nothing outside its clip rectangle.
    sprite_set_target_clip_bounds(0, 100, 0, 21);
    write("desert-sce3.png", picture_png(2, [](int, int) { return 33; }));
    skybox_copy_image(2, 0, 20);
    EXPECT_EQ(sub_pixel(2 * 99, 2 * 20), 33);
    EXPECT_NE(sub_pixel(2 * 100, 2 * 20), 33);
    EXPECT_NE(sub_pixel(2 * 50, 2 * 21), 33);
}

// A level camera at eye height 0 puts the horizon on a row boundary: every
// cell of the widened strips is its classic byte, and no panorama is built.
TEST_F(SkyHiresTest, LevelSkyMatchesTheClassicSkyCellForCell)
{
    for (uint16_t heading : {0, 300, 1000}) {
        render(0, 0, heading, 0);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 320; ++x)
                for (int32_t i = 0; i < 16; ++i)
                    ASSERT_EQ(sub_pixel(4 * x + i % 4, 4 * y + i / 4), low_pixel(x, y)) << x << "," << y << " " << heading;
    }
    EXPECT_EQ(skybox_hires.panorama_builds, 0u);
    EXPECT_EQ(skybox_hires.panorama_pixels, nullptr);
}

// Rolled and pitched cameras: the horizon's place in every column agrees
// with the classic sky's. The classic sky projects its far points to whole
// pixels, and paints a slight tilt as up to 32 level steps.
TEST_F(SkyHiresTest, RolledHorizonsFollowTheClassicGeometry)
{
    const struct {
        uint16_t roll, pitch;
        int16_t camera_y;
        double tolerance; // rows
    } cases[] = {
        {0, 20, 300, 1},  {6, 0, 100, 3},     {40, 10, 100, 4}, {200, 0, 100, 2},
        {600, 0, 100, 2}, {1000, 1010, 50, 3}, {512, 0, 100, 2}, {900, 30, 400, 2},
    };
    for (const auto& c : cases) {
        render(c.roll, c.pitch, 123, c.camera_y);
        double worst = 0;
        int split = 0; // columns that show both sky and ground
        for (int x = 0; x < 320; ++x) {
            const int classic = classic_ground_rows(x);
            worst = std::max(worst, std::fabs(classic - hires_ground_rows(x)));
            split += classic > 0 && classic < 200 ? 1 : 0;
        }
        EXPECT_LE(worst, c.tolerance) << "roll " << c.roll << " pitch " << c.pitch;
        EXPECT_GT(split, 0) << "roll " << c.roll << " pitch " << c.pitch;
    }
}

// A banked sky shows the panorama's strip pixels along the tilted horizon.
TEST_F(SkyHiresTest, RolledCameraShowsThePanoramaAlongTheHorizon)
{
    render(30, 0, 0, 200);
    EXPECT_EQ(skybox_hires.panorama_builds, 1u);
    ASSERT_NE(skybox_hires.panorama_pixels, nullptr);
    EXPECT_EQ(skybox_hires.panorama_height, 12);
    int strip_pixels = 0;
    for (const uint8_t v : all_sub_pixels()) strip_pixels += v != SKY && v != GROUND ? 1 : 0;
    EXPECT_GT(strip_pixels, 320 * 4 * 8);
    // The same inputs again: no rebuild; another sky colour: rebuilt.
    render(31, 0, 0, 200);
    EXPECT_EQ(skybox_hires.panorama_builds, 1u);
    skybox[SKYBOX_SKY_COLOUR] = 202;
    render(31, 0, 0, 200);
    EXPECT_EQ(skybox_hires.panorama_builds, 2u);
}

// Heading 0 puts panorama column 4 (cx - 512) at the screen centre, and a
// whole turn more shows the same sky, level or banked.
TEST_F(SkyHiresTest, HeadingPlacesThePanoramaAndWrapsAfterATurn)
{
    render(0, 0, 0, 0);
    const int32_t u = (4 * (projection_center_x - 512)) & 4095; // in "sce3" (2048..3327)
    const int32_t y = 4 * projection_center_y - 1;               // the strips' last row
    EXPECT_EQ(sub_pixel(4 * projection_center_x, y), strip_colour(2, (u - 2048) / 4, 1));
    for (uint16_t roll : {0, 50}) {
        render(roll, 0, 77, 100);
        const std::vector<uint8_t> first = all_sub_pixels();
        render(roll, 0, 77 + 1024, 100);
        EXPECT_EQ(all_sub_pixels(), first) << "roll " << roll;
    }
}

TEST_F(SkyHiresTest, LowestDetailPaintsSkyAboveAndGroundBelow)
{
    detail_level = SKYBOX_PLAIN_DETAIL;
    for (uint16_t roll : {0, 40}) {
        render(roll, 0, 0, 100);
        for (int32_t x = 0; x < hires.render_width; x += 7) {
            std::string column;
            for (int32_t y = 0; y < hires.render_height; ++y) {
                const uint8_t v = sub_pixel(x, y);
                column += v == SKY ? 'S' : v == GROUND ? 'G' : '?';
            }
            const size_t ground = column.find('G');
            ASSERT_NE(ground, std::string::npos);
            EXPECT_EQ(column, std::string(ground, 'S') + std::string(column.size() - ground, 'G')) << "roll " << roll;
        }
    }
    detail_level = 0;
}

// A picture of the wrong size leaves the strip widened: the same sky as
// without any picture.
TEST_F(SkyHiresTest, AWrongSizedPictureLeavesTheStripWidened)
{
    render(0, 0, 300, 0);
    const std::vector<uint8_t> plain = all_sub_pixels();
    skybox_hires_unload();
    write("desert-scen.png", media_kit_png_of(1280, 13, [](int, int) { return media_kit_rgba(3); }));
    render(0, 0, 300, 0);
    EXPECT_EQ(all_sub_pixels(), plain);
    // The right size is used.
    skybox_hires_unload();
    write("desert-scen.png", picture_png(0, [](int, int) { return 3; }));
    render(0, 0, 300, 0);
    EXPECT_NE(all_sub_pixels(), plain);
}

// The whole 320 x 200 view at S = 4 is drawn in bands on the workers; the
// picture is the same with and without them, and without a panorama.
TEST_F(SkyHiresTest, PicturesAreTheSameForEveryWorkerCountAndWithoutPanorama)
{
    write("desert-sce2.png", picture_png(1, [](int x, int y) { return (x + y) % 190; }));
    std::vector<uint8_t> pictures[3];
    const char* counts[] = {"0", "1", "5"};
    for (int i = 0; i < 3; ++i) {
        render_workers_shutdown();
        hires_kit_set_workers(counts[i]);
        render(70, 5, 900, 150);
        pictures[i] = all_sub_pixels();
        EXPECT_EQ(render_workers_count(), std::atoi(counts[i]));
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);

    // The panorama cannot be had: the strips are sampled directly.
    skybox_hires_unload();
    hires_kit_failing_allocator::install(1, 0);
    render(70, 5, 900, 150);
    hires.allocate = hires_allocate_default;
    EXPECT_EQ(skybox_hires.panorama_pixels, nullptr);
    EXPECT_EQ(all_sub_pixels(), pictures[0]);
}

// Rows that share cells: the sky is still drawn, cell by cell.
TEST_F(SkyHiresTest, ATargetWhoseRowsShareCellsIsDrawnCellByCell)
{
    hires_kit_target shared(window->bitmap.seg, {0, 320, 320, 960}, 320);
    sprite_select_target(&shared.record);
    const matrix3 m = *mat_rot_zxy(0, 0, 0, 1);
    set_projection(45, 30, 320, 4);
    EXPECT_EQ(skybox_hires_render(&shared.record, skybox, skyboxes, 0, &m, 1, 0, 0, 0), 1);
    const hires_surface* s = hires_surface_find(sprite_page(shared.record));
    ASSERT_NE(s, nullptr);
    // Row 0 holds the first row of "sce3" (heading 0: column 5 is its
    // column 5); rows 1 and 2 share their cells, and row 2 (ground) came last.
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(hires_cell(s, 5)[i], strip_colour(2, 5, 0));
        EXPECT_EQ(hires_cell(s, 320 + 5)[i], GROUND);
    }
}

TEST_F(SkyHiresTest, NothingIsDrawnWithoutModeFocalLengthOrView)
{
    const matrix3 m = *mat_rot_zxy(0, 0, 0, 1);
    sprite empty = *window;
    empty.clip3d_right = empty.clip3d_left;
    EXPECT_EQ(skybox_hires_render(&empty, skybox, skyboxes, 0, &m, 1, 0, 0, 0), 0);
    const uint16_t focal = projection_focal_length_y;
    projection_focal_length_y = 0;
    EXPECT_EQ(skybox_hires_render(window, skybox, skyboxes, 0, &m, 1, 0, 0, 0), 0);
    projection_focal_length_y = focal;
    EXPECT_EQ(skybox_hires_render(window, skybox, skyboxes, 0, &m, 1, 0, 0, 0), 1);
    hires_set_enabled(0);
    EXPECT_EQ(skybox_hires_render(window, skybox, skyboxes, 0, &m, 1, 0, 0, 0), 0);
}

} // namespace
