// SPDX-License-Identifier: GPL-2.0-or-later
// The title's own data: the 3D bank "title" loaded by the game's loader with
// its three shapes (the car being the default car's body, the name only on
// "logo"), and "cred.res" holding every heading and entry the credits page
// looks up, each short enough for its column in "fontdef".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/generated_data.h"
#include "kit/temp_dir.h"
#include "render/bitmap_font.h"
#include "render/shape3d.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/credits_page.h"
#include "tools/datakit/font_writer.h"
#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/title_shapes.h"
#include "tools/sampledata/twod_fonts.h"

namespace {

class TitleData : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(write_title_bank(kit_data_context(), dir(), &error)) << error;
        ASSERT_TRUE(write_cred_file(kit_data_context(), dir(), &error)) << error;
        sample_program_fresh();
    }
};

TEST_F(TitleData, TheTitleBankLoadsWithItsThreeShapes)
{
    uint8_t* bank = file_load_3dres("title");
    ASSERT_NE(bank, nullptr);
    std::vector<named_shape_spec> built;
    std::string error;
    ASSERT_TRUE(title_bank_shapes(&built, &error)) << error;
    ASSERT_EQ(built.size(), 3u);
    for (const named_shape_spec& s : built) {
        uint8_t* entry = locate_shape_nofatal(bank, s.id.c_str());
        ASSERT_NE(entry, nullptr) << s.id;
        shape3d shape{};
        shape3d_init_shape(entry, &shape);
        EXPECT_EQ(shape.vertex_count, s.shape.vertices.size()) << s.id;
        EXPECT_EQ(shape.primitive_count, s.shape.primitives.size()) << s.id;
    }
    // "logo" is "log2" with the name drawn over it.
    EXPECT_GT(built[0].shape.primitives.size(), built[1].shape.primitives.size());
    for (size_t i = 0; i < built[1].shape.primitives.size(); ++i)
        EXPECT_EQ(built[0].shape.primitives[i].paints, built[1].shape.primitives[i].paints) << i;
    // The car is the default car's detailed body at the race's size (the
    // showroom's "car0" is the same body made larger).
    std::vector<named_shape_spec> car;
    ASSERT_TRUE(car_bank_shapes(sample_car_bodies[0], &car, &error)) << error;
    EXPECT_EQ(built[2].shape.primitives.size(), car[0].shape.primitives.size());
    ASSERT_EQ(built[2].shape.vertices.size(), car[0].shape.vertices.size());
    for (size_t i = 0; i < car[0].shape.vertices.size(); ++i)
        EXPECT_LE(std::abs(built[2].shape.vertices[i].z) * CAR_SHOWROOM_SCALE, std::abs(car[0].shape.vertices[i].z) + CAR_SHOWROOM_SCALE) << i;
}

// The plate and everything on it lie flat on the ground; what lies on the
// plate is drawn after it, in stream order.
TEST_F(TitleData, TheLogosLieFlatWithTheirMarkingsOverThePlate)
{
    std::vector<named_shape_spec> built;
    std::string error;
    ASSERT_TRUE(title_bank_shapes(&built, &error)) << error;
    for (int s = 0; s < 2; ++s) {
        const shape_spec& shape = built[static_cast<size_t>(s)].shape;
        for (const shape_vertex_spec& v : shape.vertices) EXPECT_EQ(v.y, 0) << built[static_cast<size_t>(s)].id;
        ASSERT_FALSE(shape.primitives.empty());
        EXPECT_EQ(shape.primitives[0].flags & 2, 0) << "the plate is sorted";
        for (size_t i = 1; i < shape.primitives.size(); ++i) EXPECT_NE(shape.primitives[i].flags & 2, 0) << i;
        // The road and the name within the plate, an octagon: the circle
        // through the middles of its sides (the first eight vertices are the
        // bounding box, the next eight the plate's corners).
        const double inner = TITLE_PLATE_RADIUS * std::cos(std::acos(-1.0) / 8);
        for (size_t i = 16; i < shape.vertices.size(); ++i) {
            const shape_vertex_spec& v = shape.vertices[i];
            EXPECT_LE(std::hypot(v.x, v.z), inner) << built[static_cast<size_t>(s)].id << " vertex " << i;
        }
    }
}

TEST_F(TitleData, CredHoldsEveryTextThePageLooksUpAndEachFitsItsColumn)
{
    uint8_t* file = file_load_resfile(CREDITS_RESOURCE);
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> font_bytes = build_font(font_fontdef());
    uint8_t* font = mmgr_alloc_resbytes("fontdef.fnt", static_cast<int32_t>(font_bytes.size()));
    std::copy(font_bytes.begin(), font_bytes.end(), font);
    font_set_fontdef2(font);
    // The narrowest column is the right one, from x 172 to the screen's edge;
    // the two lines under the title start at 60 and 104.
    const auto fits = [](const char* text, int16_t room) {
        return text != nullptr && font_text_width(text) <= room;
    };
    for (const auto& id : credits_heading_ids) {
        const char* text = locate_text_res(file, id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_TRUE(fits(text, 320 - 172)) << id << ": " << text;
    }
    for (int i = 0; i < CREDITS_ENTRIES; ++i) {
        const char* text = reinterpret_cast<const char*>(locate_shape_nofatal(file, credits_entry_keys[i]));
        ASSERT_NE(text, nullptr) << credits_entry_keys[i];
        const int16_t room = i == 0 ? 320 - 60 : i == 1 ? 320 - 104 : 320 - 172;
        EXPECT_TRUE(fits(text, room)) << credits_entry_keys[i] << ": " << text;
        // Our own credits: the authors are named by the project's name only.
        const std::string s(text);
        if (s.find("authors") != std::string::npos) {
            EXPECT_NE(s.find("the Moltavex authors"), std::string::npos) << s;
        }
    }
}

} // namespace
