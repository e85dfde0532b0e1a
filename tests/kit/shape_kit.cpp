// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for 3D shapes.
#include "kit/shape_kit.h"

#include "render/shape3d.h"

// Vertex i gets x = tag, y = i and z = -i, so kit_plain_shape(4, 110) yields (110, 0, 0), (110, 1,
// -1), (110, 2, -2) and (110, 3, -3).
shape_spec kit_plain_shape(uint8_t vertex_count, int16_t tag)
{
    shape_spec s;
    for (int i = 0; i < vertex_count; ++i)
        s.vertices.push_back({tag, static_cast<int16_t>(i), static_cast<int16_t>(-i)});
    // Three or more vertices get one primitive of type 3 over indexes 0, 1 and 2. One or two
    // vertices get a type 1 primitive over index 0. Zero vertices get no primitive at all.
    if (vertex_count >= 3)
        s.primitives.push_back({3, 0, {7}, {0, 1, 2}});
    else if (vertex_count >= 1)
        s.primitives.push_back({1, 0, {7}, {0}});
    return s;
}

shape_spec kit_every_primitive_shape()
{
    // Twelve vertices tagged 0, with the plain shape's triangle cleared so only the fifteen
    // primitives built below remain.
    shape_spec s = kit_plain_shape(12);
    s.paint_count = 2;
    s.primitives.clear();
    // counts[type] is the number of indexes given to that type. Slot 0 is never read, and types 14
    // and 15 get an empty index list.
    const uint8_t counts[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 6, 3, 0, 0};
    for (uint8_t type = 1; type <= 15; ++type) {
        // The second field is type & 3, so type 6 gets 2. The two paint values type and type + 1
        // match paint_count 2.
        shape_primitive_spec p{type, static_cast<uint8_t>(type & 3), {type, static_cast<uint8_t>(type + 1)}, {}};
        // Indexes wrap at 12 so each one names an existing vertex: type 10 gets 10, 11, 0, 1, …,
        // 7.
        for (uint8_t k = 0; k < counts[type]; ++k) p.indexes.push_back(static_cast<uint8_t>((type + k) % 12));
        s.primitives.push_back(p);
    }
    return s;
}

std::vector<kit_wheel> kit_default_wheels()
{
    const int16_t at[4][2] = {{-38, 62}, {38, 62}, {38, -58}, {-38, -58}};
    std::vector<kit_wheel> wheels;
    for (const auto& p : at) {
        const int16_t x = p[0], z = p[1];
        // Outer lies 8 further from the centre line and inner 8 nearer: x = -38 gives outer -46
        // and inner -30, while x = 38 gives 46 and 30.
        const int16_t outer = static_cast<int16_t>(x < 0 ? x - 8 : x + 8);
        const int16_t inner = static_cast<int16_t>(x < 0 ? x + 8 : x - 8);
        wheels.push_back(kit_wheel{{outer, 14, z},
                                   {outer, 28, z},
                                   {outer, 14, static_cast<int16_t>(z + 14)},
                                   {inner, 14, z},
                                   {inner, 28, z},
                                   {inner, 14, static_cast<int16_t>(z + 14)}});
    }
    return wheels;
}

shape_spec kit_car1_shape(const std::vector<kit_wheel>& wheels, uint8_t vertex_count)
{
    shape_spec s;
    // Bit 0 of c picks x = ±50, bit 1 picks y = 0 or 40, and bit 2 picks z = ±100; c = 5 gives
    // (50, 0, 100).
    for (int c = 0; c < 8; ++c)
        s.vertices.push_back({static_cast<int16_t>(c & 1 ? 50 : -50), static_cast<int16_t>(c & 2 ? 40 : 0),
                              static_cast<int16_t>(c & 4 ? 100 : -100)});
    // Each wheel's six vertices are appended in struct order after the eight corners, so wheel w
    // starts at vertex 8 + 6w.
    for (const auto& w : wheels)
        for (const auto& v : {w.near_centre, w.axis_p, w.axis_q, w.far_centre, w.spare_a, w.spare_b}) s.vertices.push_back(v);
    // This only shortens the list; a vertex_count above the list's length adds nothing.
    if (s.vertices.size() > vertex_count) s.vertices.resize(vertex_count);
    s.primitives.push_back({4, 0, {1}, {0, 1, 3, 2}});
    for (uint8_t w = 0; w < wheels.size(); ++w) {
        const uint8_t first = static_cast<uint8_t>(8 + 6 * w);
        // With vertex_count 20, wheel 0 (8..13) and wheel 1 (14..19) keep their primitives. Wheel
        // 2 starts at 20, and 26 > 20 stops the loop, so every later wheel is dropped too.
        if (first + 6 > vertex_count) break;
        s.primitives.push_back({12, 0, {2},
                                {first, static_cast<uint8_t>(first + 1), static_cast<uint8_t>(first + 2),
                                 static_cast<uint8_t>(first + 3), static_cast<uint8_t>(first + 4),
                                 static_cast<uint8_t>(first + 5)}});
    }
    return s;
}

std::vector<uint8_t> kit_car_bank(const shape_spec& car1)
{
    return build_shape_bank({{"car0", kit_plain_shape(8, 100)},
                             {"car1", car1},
                             {"car2", kit_plain_shape(8, 102)},
                             {"exp0", kit_plain_shape(4, 110)},
                             {"exp1", kit_plain_shape(4, 111)},
                             {"exp2", kit_plain_shape(4, 112)},
                             {"exp3", kit_plain_shape(4, 113)}});
}

std::vector<uint8_t> kit_scenery_bank(int bank, const std::vector<named_shape_spec>& extra_game1)
{
    std::vector<named_shape_spec> shapes = bank == 1 ? extra_game1 : std::vector<named_shape_spec>{};
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i) {
        // Bank 1 takes the even slots; any other bank number takes the odd ones and ignores
        // extra_game1.
        if (i % 2 != (bank == 1 ? 0 : 1)) continue;
        const std::string name = game_shape_names[i];
        // Shapes other than "truk" get 3 to 7 vertices from the slot number; slot 7 gets 3 + 2 =
        // 5.
        const uint8_t vertices = name == "truk" ? 12 : static_cast<uint8_t>(3 + i % 5);
        shapes.push_back({name, kit_plain_shape(vertices, static_cast<int16_t>(i))});
    }
    return build_shape_bank(shapes);
}
