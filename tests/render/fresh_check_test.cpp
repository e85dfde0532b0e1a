// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh-program check's comparison of the layers' globals: a record's
// padding byte that differs from the program's start passes it, a member's
// byte fails it (a record of the runtime, an element of an array of records,
// a record's member that is a record, and a record inside an array of such
// inside a record of an array, of the render layer). (That the check reads
// the layout of every global is the kit's own test, in every test program.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "kit/program_image.h"
#include "render/car_shapes.h"
#include "render/frame_camera.h"
#include "render/shape3d.h"
#include "runtime/runtime_hooks.h"

namespace {

struct padded_global_case {
    const char* check_name; // as the check names the global
    uint8_t* bytes;
    size_t padding_byte; // between two members
    size_t member_byte;
};

// Whether both of the check's comparisons (the one after each test, in place,
// and the reset tests', of two images) name the global.
bool check_names(const std::string& name)
{
    const std::string in_place = program_image_changes_since_start();
    // (A line may add why the global is compared byte by byte.)
    const bool named_in_place = in_place.find(name + "\n") != std::string::npos ||
                                in_place.find(name + " (") != std::string::npos;
    const std::vector<std::string> images = program_image_differences(program_image_at_start(), program_image_take());
    const bool named_in_images = std::find(images.begin(), images.end(), name) != images.end();
    EXPECT_EQ(named_in_place, named_in_images) << name;
    return named_in_place;
}

constexpr size_t HOOK_FLAG = offsetof(runtime_hook_table, resource_load_no_retry);
static_assert(HOOK_FLAG + 1 < offsetof(runtime_hook_table, resource_type_loaders), "padding after the one-byte flag");
constexpr size_t LAST_SHAPE = (GAME_SHAPE_SLOTS - 1) * sizeof(shape3d);
static_assert(offsetof(shape3d, vertex_count) + sizeof(uint16_t) < offsetof(shape3d, vertices),
              "padding after the vertex count");
constexpr size_t GHOST_FLAG = offsetof(frame_view, followed) + offsetof(frame_followed_car, is_ghost);
static_assert(offsetof(frame_followed_car, is_ghost) + 1 < sizeof(frame_followed_car), "padding after the ghost flag");
constexpr size_t LAST_SPHERE = sizeof(car_ground_entry) + offsetof(car_ground_entry, bounds) +
                               offsetof(car_ground_bounds, spheres) + (CAR_GROUND_SPHERES_MAX - 1) * sizeof(car_ground_sphere);
static_assert(std::size(car_ground_offsets) == 2, "the last sphere of the second car");
static_assert(offsetof(car_ground_sphere, centre_y) + sizeof(int16_t) < offsetof(car_ground_sphere, radius),
              "padding after the sphere's centre");

TEST(FreshCheck, ComparesMembersAndLeavesPaddingOut)
{
    ASSERT_GT(program_image_global_count(), 100u) << "the test program's symbol table";
    const padded_global_case cases[] = {
        {"runtime/: runtime_hooks", reinterpret_cast<uint8_t*>(&runtime_hooks), HOOK_FLAG + 1, HOOK_FLAG},
        {"render/: game3dshapes", reinterpret_cast<uint8_t*>(game3dshapes),
         LAST_SHAPE + offsetof(shape3d, vertex_count) + sizeof(uint16_t), LAST_SHAPE + offsetof(shape3d, paint_count) + 1},
        // A member that is a record with padding of its own.
        {"render/: frame_current_view", reinterpret_cast<uint8_t*>(&frame_current_view), GHOST_FLAG + 1, GHOST_FLAG},
        // An array of records whose member is such a record, which holds an
        // array of records with padding.
        {"render/: car_ground_offsets", reinterpret_cast<uint8_t*>(car_ground_offsets),
         LAST_SPHERE + offsetof(car_ground_sphere, centre_y) + sizeof(int16_t),
         LAST_SPHERE + offsetof(car_ground_sphere, radius) + 3},
    };
    for (const padded_global_case& c : cases) {
        SCOPED_TRACE(c.check_name);
        ASSERT_FALSE(check_names(c.check_name)) << "as at the program's start";

        uint8_t& padding = c.bytes[c.padding_byte];
        const uint8_t padding_was = padding;
        padding = static_cast<uint8_t>(padding_was ^ 0xa5);
        EXPECT_FALSE(check_names(c.check_name)) << "a padding byte changed";
        padding = padding_was;

        uint8_t& member = c.bytes[c.member_byte];
        const uint8_t member_was = member;
        member = static_cast<uint8_t>(member_was ^ 0x5a);
        EXPECT_TRUE(check_names(c.check_name)) << "a member's byte changed";
        member = member_was;
    }
}

} // namespace
