// SPDX-License-Identifier: GPL-2.0-or-later
// Our pictures and shapes against what the game draws with them: the water
// rising after the car sinks has the lakes' colour, each gear number stands
// on its gate slot, every page of the editor's palette offers pieces, the
// title's cars leave the notice panel's frame whole, no car stands higher
// in the showroom than the default car, and the showroom's wheels go with
// their side of the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/generated_data.h"
#include "render/material_lists.h"
#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/editor_tables.h"
#include "tools/sampledata/scenery_shapes.h"
#include "tools/sampledata/shape_builder.h"
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_palette.h"

namespace {

const shape2d_picture* picture_in(const std::vector<bank_output>& banks, const std::string& file, const std::string& id)
{
    for (const bank_output& b : banks)
        if (b.file.rfind(file, 0) == 0)
            for (const shape2d_picture& p : b.loaded)
                if (p.id == id) return &p;
    return nullptr;
}

uint8_t pixel_of(const shape2d_picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y * p.width + x)]; }

// The race paints the sinking water in material 100's colour.
TEST(PictureData, TheSinkingWaterHasTheLakesColour)
{
    const std::vector<uint8_t> palette = pal::palette_bytes();
    const auto rgb = [&](uint16_t paint) {
        const size_t index = material_lists[MATERIAL_COLOR_LIST + paint];
        return std::vector<uint8_t>(palette.begin() + static_cast<long>(3 * index), palette.begin() + static_cast<long>(3 * index + 3));
    };
    EXPECT_EQ(rgb(100), rgb(SCENERY_WATER_PAINT));
}

// The gate's numbers: each centred on its slot's column, above a slot that
// goes up from the lane, below one that goes down.
TEST(PictureData, EachGearNumberStandsOnItsSlot)
{
    const std::vector<bank_output> banks = race_banks();
    for (const std::string& id : dashboard_car_ids()) {
        SCOPED_TRACE(id);
        std::string file = "stda" + id;
        std::transform(file.begin(), file.end(), file.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        const shape2d_picture* gate = picture_in(banks, file, "gbox");
        ASSERT_NE(gate, nullptr);
        const dashboard_geometry g = dashboard_layout(id);
        const int lane = g.knob[0][1];
        const uint8_t number = pal::shade(pal::metal, 10);
        for (int gear = 1; gear <= 6; ++gear) {
            const int x = g.knob[static_cast<size_t>(gear)][0], y = g.knob[static_cast<size_t>(gear)][1];
            const int first = y < lane ? 1 : y + 2, last = y < lane ? y - 1 : gate->height - 2;
            int count = 0, sum = 0;
            for (int row = first; row <= last; ++row)
                for (int column = x - 4; column <= x + 4; ++column)
                    if (pixel_of(*gate, column, row) == number) ++count, sum += column;
            ASSERT_GT(count, 0) << "gear " << gear;
            EXPECT_LE(std::abs(2 * sum - 2 * x * count), 2 * count) << "gear " << gear << ": number centred at " << double(sum) / count
                                                                    << ", slot at " << x;
        }
    }
}

TEST(PictureData, EveryPageOfTheEditorsPaletteOffersPieces)
{
    std::string error;
    const std::vector<uint8_t> pbox = editor_palette(kit_catalogue(), &error);
    ASSERT_EQ(pbox.size(), 11u * 36u) << error;
    for (int page = 1; page <= 10; ++page) {
        int icons = 0;
        for (int cell = 0; cell < 36; ++cell) icons += pbox[static_cast<size_t>(page * 36 + cell)] <= 252;
        EXPECT_GT(icons, 0) << "page " << page;
    }
}

// The notice panel's frame: light along the top and left, dark along the
// bottom and right, with nothing drawn over it.
TEST(PictureData, TheTitlesCarsLeaveTheNoticePanelWhole)
{
    const std::vector<bank_output> banks = menu_banks();
    const shape2d_picture* title = picture_in(banks, "sdtitl", "titl");
    ASSERT_NE(title, nullptr);
    const picture_panel& p = TITLE_NOTICE_PANEL;
    const uint8_t light = pixel_of(*title, p.x, p.y), dark = pixel_of(*title, p.x + p.w - 1, p.y + p.h - 1);
    for (int x = p.x; x < p.x + p.w - 1; ++x) {
        EXPECT_EQ(pixel_of(*title, x, p.y), light) << x;
        EXPECT_EQ(pixel_of(*title, x + 1, p.y + p.h - 1), dark) << x;
    }
    for (int y = p.y; y < p.y + p.h - 1; ++y) {
        EXPECT_EQ(pixel_of(*title, p.x, y), light) << y;
        EXPECT_EQ(pixel_of(*title, p.x + p.w - 1, y + 1), dark) << y;
    }
}

// The showroom's view cuts off what stands higher than the default car.
TEST(PictureData, NoCarStandsHigherInTheShowroomThanTheDefaultCar)
{
    const auto top = [](const car_body& car) {
        std::vector<named_shape_spec> shapes;
        std::string error;
        EXPECT_TRUE(car_bank_shapes(car, &shapes, &error)) << error;
        int16_t highest = 0;
        for (const shape_vertex_spec& v : shapes.at(0).shape.vertices) highest = std::max(highest, v.y);
        return highest;
    };
    const int16_t default_top = top(sample_car_bodies[0]);
    for (const car_body& car : sample_car_bodies) EXPECT_LE(top(car), default_top) << car.id;
}

// In the showroom a wheel must not be drawn over the body: each wheel is
// attached to the side of the body box it stands out from (drawn right after
// it, and only when that side faces the eye), not sorted by its own depth.
TEST(PictureData, EachShowroomWheelGoesWithItsSideOfTheBody)
{
    for (const car_body& car : sample_car_bodies) {
        SCOPED_TRACE(car.id);
        std::vector<named_shape_spec> shapes;
        std::string error;
        ASSERT_TRUE(car_bank_shapes(car, &shapes, &error)) << error;
        const shape_spec& car0 = shapes.at(0).shape;
        int wheels = 0;
        for (size_t i = 0; i < car0.primitives.size(); ++i) {
            const shape_primitive_spec& p = car0.primitives[i];
            if (p.type != SHAPE_TYPE_WHEEL) continue;
            ++wheels;
            EXPECT_NE(p.flags & SHAPE_FLAG_ATTACHED, 0) << "wheel " << wheels;
            size_t parent = i;
            while (parent > 0 && (car0.primitives[parent].flags & SHAPE_FLAG_ATTACHED) != 0) --parent;
            ASSERT_NE(car0.primitives[parent].type, SHAPE_TYPE_WHEEL) << "wheel " << wheels;
            const int side = car0.vertices[p.indexes[0]].x < 0 ? -1 : 1;
            for (uint8_t v : car0.primitives[parent].indexes) {
                EXPECT_EQ(car0.vertices[v].x * side, std::lround(car.half_width * car_showroom_scale(car))) << "wheel " << wheels;
                EXPECT_LT(car0.vertices[v].x * side, car0.vertices[p.indexes[0]].x * side) << "wheel " << wheels;
            }
        }
        EXPECT_EQ(wheels, 4);
    }
}

} // namespace
