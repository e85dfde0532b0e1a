// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for the "One Wheel On/Over Track" rule.
#include "kit/owoot_kit.h"

#include <cstring>

#include "kit/shape_kit.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"

namespace {

// The surface tables are file-scope so that the pointer stored in owoot_road_surface_ptr stays
// valid after kit_owoot_install_surface returns, until the next call rebuilds them.
std::vector<owoot_road_triangle> surface_triangles;
owoot_road_model surface_models[OWOOT_ROAD_MODEL_COUNT];
owoot_road_surface surface;

constexpr int MAX_POINTS = 16;
// Each slot has room for MAX_POINTS route points of two edge vertices (six values each), plus
// three further vectors that the memset in kit_owoot_special_path leaves zero.
int16_t special_vectors[4][(2 * MAX_POINTS + 3) * 3];
route_connection special_connections[4];

// Shared by the three jump connections below, which differ only in their leading fields.
int16_t jump_vectors[7 * 3] = {-120, -1, -256, 120, -1, -256, -120, -1, 256, 120, -1, 256, 400, 0, 0, 300, 0, 0, -300, 0, 0};
route_connection c_elevated{1, 2, 1, 1, 1, 2, 0, jump_vectors, 0, 0, 0};
route_connection c_rise_east{1, 2, 3, 1, 1, 2, 0, jump_vectors, 0, 0, 0};
route_connection c_ramp_east{1, 4, 3, 1, 0, 2, 256, jump_vectors, 0, 0, 0};

// SPECIAL maps to slot 0 and SPECIAL_2 to slot 1; ELEVATED and the codes after it all share slot
// 2.
int connection_slot(uint8_t code) { return code - kit_owoot::SPECIAL < 2 ? code - kit_owoot::SPECIAL : 2; }

void set_row_with_physics(uint8_t code, const route_connection* c, uint8_t physics_id, int16_t orientation)
{
    // The row is reset to a default-constructed value first, so no field from an earlier test
    // carries over.
    track_object_info* row = trkObjectList_row(code);
    *row = track_object_info{};
    row->connections = c;
    row->physics_id = physics_id;
    row->orientation = orientation;
}

} // namespace

void kit_owoot_install_wheels()
{
    const std::vector<kit_wheel> wheels = kit_default_wheels();
    // wheel_controls holds six vectors per wheel, in the order listed in v, so wheel w starts at
    // index 6 * w.
    for (int w = 0; w < 4; ++w) {
        const kit_wheel& k = wheels[w];
        const shape_vertex_spec v[6] = {k.near_centre, k.axis_p, k.axis_q, k.far_centre, k.spare_a, k.spare_b};
        for (int i = 0; i < 6; ++i) wheel_controls[6 * w + i] = vector3{v[i].x, v[i].y, v[i].z};
    }
}

void kit_owoot_install_surface(const std::vector<kit_road_model>& models)
{
    surface_triangles.clear();
    for (auto& m : surface_models) m = owoot_road_model{0, 0};
    for (const auto& m : models) {
        // Each model records its start and count in the joined triangle list; for models {3: 2
        // triangles, 5: 4 triangles}, model 3 gets {0, 2}, model 5 gets {2, 4}, and there are 6
        // triangles in all.
        surface_models[m.model] = owoot_road_model{static_cast<uint16_t>(surface_triangles.size()),
                                                   static_cast<uint16_t>(m.triangles.size())};
        surface_triangles.insert(surface_triangles.end(), m.triangles.begin(), m.triangles.end());
    }
    surface = owoot_road_surface{surface_models, OWOOT_ROAD_MODEL_COUNT, surface_triangles.data(),
                                 static_cast<uint16_t>(surface_triangles.size())};
    // The surface is rebuilt after every insert, because the vector's storage may have moved.
    owoot_road_surface_ptr = &surface;
}

std::vector<owoot_road_triangle> kit_rectangle(int16_t hx, int16_t hz, int16_t y)
{
    const int16_t nx = static_cast<int16_t>(-hx), nz = static_cast<int16_t>(-hz);
    // The two triangles share the diagonal from (-hx, -hz) to (hx, hz) and together cover the
    // whole rectangle.
    return {owoot_road_triangle{{{nx, y, nz}, {nx, y, hz}, {hx, y, hz}}},
            owoot_road_triangle{{{hx, y, hz}, {hx, y, nz}, {nx, y, nz}}}};
}

void kit_owoot_special_path(uint8_t code, uint8_t physics_id, const std::vector<int16_t>& x, const std::vector<int16_t>& y)
{
    const int slot = connection_slot(code);
    int16_t* v = special_vectors[slot];
    std::memset(special_vectors[slot], 0, sizeof special_vectors[slot]);
    // Points past MAX_POINTS are dropped, and y is read only for the first n entries of x.
    const int n = static_cast<int>(x.size()) < MAX_POINTS ? static_cast<int>(x.size()) : MAX_POINTS;
    for (int k = 0; k < n; ++k) {
        // Point k sits at the middle of the k-th of n equal spans of the tile's 1024 units; with n
        // = 2 the points are at z -256 and 256.
        const int16_t z = static_cast<int16_t>(-512 + 1024 * (2 * k + 1) / (2 * n));
        const int16_t pair[6] = {static_cast<int16_t>(x[k] - 120), y[k], z, static_cast<int16_t>(x[k] + 120), y[k], z};
        std::memcpy(v + 6 * k, pair, sizeof pair);
    }
    // The point count n is stored in the connection's sixth field.
    special_connections[slot] = route_connection{1, 2, 1, 0, 0, static_cast<uint8_t>(n), 0, v, 0, 0, 0};
    set_row_with_physics(code, &special_connections[slot], physics_id, 0);
}

void kit_owoot_special(uint8_t code, uint8_t physics_id, uint8_t n, int16_t y, int16_t orientation)
{
    kit_owoot_special_path(code, physics_id, std::vector<int16_t>(n, 0), std::vector<int16_t>(n, y));
    // Set after the call, because kit_owoot_special_path always writes orientation 0.
    trkObjectList_row(code)->orientation = orientation;
}

void kit_owoot_jump_pieces()
{
    set_row_with_physics(kit_owoot::ELEVATED, &c_elevated, 18, 0);
    set_row_with_physics(kit_owoot::RISE_EAST, &c_rise_east, 21, 0);
    set_row_with_physics(kit_owoot::RAMP_EAST, &c_ramp_east, 17, 256);
    // Rows 30 and 31 keep their own connections; only their physics ids change.
    trkObjectList_row(30)->physics_id = 16;  // '/' ramp up
    trkObjectList_row(31)->physics_id = 17;  // '\\' ramp down
}

void kit_owoot_route(const std::vector<kit_route_piece>& pieces)
{
    // Piece i goes to route slot i, so the links of a piece refer to other pieces by their index
    // in the list.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const kit_route_piece& p = pieces[i];
        track_route_element_ids[i] = p.element;
        track_route_traversal_flags[i] = p.traversal;
        track_route_columns[i] = p.column;
        track_route_rows[i] = p.row;
        trakdata_set_i16(track_primary_route_links, static_cast<int>(i), p.primary);
        trakdata_set_i16(track_alternate_route_links, static_cast<int>(i), p.alternate);
        // Each piece's element is also written to its tile in the element map, at trackrows[row] +
        // column.
        track_element_map[trackrows[p.row] + p.column] = p.element;
    }
    track_pieces_counter = static_cast<int16_t>(pieces.size());
}

int32_t kit_tile_x(int column) { return 1024 * column + 512; }
// Rows count from the north: row 29 gives z 512 and row 0 gives z 30208, while column 2 gives x
// 2560.
int32_t kit_tile_z(int row) { return 1024 * (29 - row) + 512; }

car_state kit_owoot_car(int32_t x, int32_t y, int32_t z, int32_t px, int32_t py, int32_t pz)
{
    car_state car{};
    // Positions are stored at 64 times the whole units, but wheel positions and body corners below
    // are kept in whole units.
    car.pos_x = 64 * x;
    car.pos_y = 64 * y;
    car.pos_z = 64 * z;
    car.prev_x = 64 * px;
    car.prev_y = 64 * py;
    car.prev_z = 64 * pz;
    for (int w = 0; w < 4; ++w) car.wheel_surface[w] = 1;
    car.contact_total = 4;
    // Wheels at (-38, 62), (38, 62), (38, -58), (-38, -58) from the centre;
    // body corners 40 either side, 90 ahead and behind, 40 up.
    const int16_t wheel_at[4][2] = {{-38, 62}, {38, 62}, {38, -58}, {-38, -58}};
    const int16_t body_at[4][2] = {{-40, 90}, {40, 90}, {40, -90}, {-40, -90}};
    for (int w = 0; w < 4; ++w) {
        car.wheel_positions[3 * w] = static_cast<int16_t>(x + wheel_at[w][0]);
        car.wheel_positions[3 * w + 1] = static_cast<int16_t>(y);
        car.wheel_positions[3 * w + 2] = static_cast<int16_t>(z + wheel_at[w][1]);
        car.body_points[3 * w] = static_cast<int16_t>(x + body_at[w][0]);
        car.body_points[3 * w + 1] = static_cast<int16_t>(y + 40);
        car.body_points[3 * w + 2] = static_cast<int16_t>(z + body_at[w][1]);
    }
    return car;
}
