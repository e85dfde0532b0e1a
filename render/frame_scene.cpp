// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's 3D queue: the object rows of the codes, the clouds, the
// records every part of the scene builds, and the tile's sorted list with its
// crash debris pieces, queued by depth in the classic order.
#include "render/frame_scene.h"

#include <cstring>

#include "render/frame_adaptive.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "runtime/legacy_int.h"
#include "runtime/sort.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_catalogue.h"

using namespace frame_scene;

// Slot 0 is the player's car; slot 1 is the car slot1_car picks, the opponent or the ghost.
// frame_place_cars fills both for each picture.
frame_car_slot frame_car_slots[2];
// One record more than the list holds, so the record being built always has
// a place even when the list is full.
transformed_shape currenttransshape[SORTED_SHAPES_MAX + 1];
// Always points at currenttransshape[transformedshape_counter]: the record being built, whose x, y
// and z callers write before adding it.
transformed_shape* curtransshape_ptr = currenttransshape;
// Number of records in the tile's sorted list; it stops at SORTED_SHAPES_MAX.
int16_t transformedshape_counter = 0;
// Depth key of each record: its view z plus the caller's bias. It is written only while
// keenscan_enabled is 0.
int16_t transformedshape_zarray[SORTED_SHAPES_MAX];
// Starts as 0, 1, 2 and so on; sorting reorders these indices, not the records themselves.
int16_t transformedshape_indices[SORTED_SHAPES_MAX];
// frame_add_car passes its row, 2 or 3, as the sort type, which matches SORT_PLAYER_CAR and
// SORT_OTHER_CAR.
uint8_t transformed_shape_sort_types[SORTED_SHAPES_MAX];
// Each cloud's heading is its offset plus the camera heading and run_game_random, wrapped to
// 0..1023.
const uint16_t cloud_heading_offsets[CLOUD_COUNT] = {30, 200, 320, 400, 530, 700, 880, 960};

namespace {

constexpr uint8_t FLAGS_CLOUD = 0x27;
constexpr uint8_t BACKLIGHTS_OFF = 46;
constexpr uint8_t BACKLIGHTS_ON = 47;
constexpr uint16_t CLOUD_VISIBLE_LOW = 135;
constexpr uint16_t CLOUD_VISIBLE_HIGH = 889;
constexpr int16_t CLOUD_HEIGHT = 2790;
constexpr int16_t CLOUD_DISTANCE = 15000;
// A cloud whose turned view z is at or below this is skipped as behind or too near the camera.
constexpr int16_t CLOUD_MIN_Z = 200;

// Shapes named by the frame code itself.
constexpr int SLOT_CLD1 = 46;
constexpr int SLOT_CLD2 = 47;
constexpr int SLOT_CLD3 = 48;
// Three cloud shapes used in turn over the eight clouds.
const int cloud_slots[CLOUD_COUNT] = {SLOT_CLD3, SLOT_CLD2, SLOT_CLD1, SLOT_CLD3,
                                      SLOT_CLD2, SLOT_CLD1, SLOT_CLD3, SLOT_CLD2};

}  // namespace

namespace frame_scene {

// Null for a null row; otherwise the row's bound shape, which frame_bind_object_shapes leaves null
// for TRACK_SHAPE_SLOT_NONE.
const shape3d* full_shape(const track_object_info* row)
{
    return row == nullptr ? nullptr : static_cast<const shape3d*>(row->shape);
}

const shape3d* low_shape(const track_object_info* row)
{
    return row == nullptr ? nullptr : static_cast<const shape3d*>(row->low_detail_shape);
}

// With GRID_LAST 29 the grid is 30 by 30, with columns and rows 0..29.
bool tile_on_grid(int c, int r) { return c >= 0 && c <= GRID_LAST && r >= 0 && r <= GRID_LAST; }

// Example: an entry at (5, 7) with TRACK_PIECE_TWO_COLUMNS owns tile (6, 7), but owns (5, 8) only
// if TRACK_PIECE_TWO_ROWS is also set.
bool piece_on_tile(int c, int r, uint8_t size_flags, int column, int row)
{
    const bool wide = (size_flags & TRACK_PIECE_TWO_COLUMNS) != 0;
    const bool tall = (size_flags & TRACK_PIECE_TWO_ROWS) != 0;
    const bool column_ok = column == c || (wide && column == c + 1);
    const bool row_ok = row == r || (tall && row == r + 1);
    return column_ok && row_ok;
}

int16_t queue(const transformed_shape& t) { return shape3d_transform_and_queue(&t); }

// Builds a record with zero roll and pitch, bounds pointing at the layer's entry in
// frame_layer_rects, and every other field zeroed.
transformed_shape make(int16_t x, int16_t y, int16_t z, const shape3d* shape, int layer, uint16_t yaw,
                       uint16_t radius, uint8_t flags, uint8_t material)
{
    transformed_shape t{};
    t.x = x;
    t.y = y;
    t.z = z;
    t.shape = shape;
    t.bounds = &frame_layer_rects[layer];
    t.roll = 0;
    t.pitch = 0;
    t.yaw = as_i16(yaw);
    t.cull_radius = radius;
    t.flags = flags;
    t.material = material;
    return t;
}

// The old records are not cleared; later appends overwrite them.
void sorted_list_empty()
{
    transformedshape_counter = 0;
    curtransshape_ptr = currenttransshape;
}

// When the list is full this writes into the spare record past its end;
// transformed_shape_add_for_sort then refuses it, so the record is dropped.
void append(const transformed_shape& t, int16_t bias, uint8_t sort_type)
{
    *curtransshape_ptr = t;
    transformed_shape_add_for_sort(bias, sort_type);
}

}  // namespace frame_scene

void frame_bind_object_shapes()
{
    // Each row gets null for TRACK_SHAPE_SLOT_NONE, else a pointer into game3dshapes; full_shape
    // and low_shape return null until this has run.
    auto bind = [](track_object_info* rows, const uint8_t (*slots)[2], int count) {
        for (int i = 0; i < count; ++i) {
            rows[i].shape = slots[i][0] == TRACK_SHAPE_SLOT_NONE ? nullptr : &game3dshapes[slots[i][0]];
            rows[i].low_detail_shape = slots[i][1] == TRACK_SHAPE_SLOT_NONE ? nullptr : &game3dshapes[slots[i][1]];
        }
    };
    bind(trkObjectList, trkObjectList_shape_slots, TRKOBJECTLIST_ROWS);
    bind(terrain_scene_objects, terrain_scene_object_shape_slots, TERRAIN_SCENE_OBJECT_ROWS);
    bind(particle_scene_objects, particle_scene_object_shape_slots, PARTICLE_SCENE_OBJECT_ROWS);
}

// Example: code TRKOBJECTLIST_ROWS + 2 gives terrain_scene_objects[2]. A code past the terrain
// rows gives null.
const track_object_info* frame_track_object_from_legacy_index(uint16_t code)
{
    if (code >= TRKOBJECTLIST_ROWS) {
        const uint16_t t = as_u16(code - TRKOBJECTLIST_ROWS);
        return t < TERRAIN_SCENE_OBJECT_ROWS ? &terrain_scene_objects[t] : nullptr;
    }
    return trkObjectList_row(code);
}

void frame_add_clouds(const frame_camera* camera, uint16_t camera_heading, const matrix3* roll_pitch,
                      uint8_t base_flags)
{
    for (int k = 0; k < CLOUD_COUNT; ++k) {
        // The mask wraps the sum: camera heading 1000 with offset 30 gives 1030 & 1023 = 6, which
        // is kept; with offset 200 it gives 176, which is skipped.
        const uint16_t a = as_u16((camera_heading + cloud_heading_offsets[k] + run_game_random) & 1023);
        if (a >= CLOUD_VISIBLE_LOW && a <= CLOUD_VISIBLE_HIGH) continue;
        matrix3 turn;
        mat_rot_y(&turn, a);
        // The cloud starts at CLOUD_DISTANCE straight ahead, raised to CLOUD_HEIGHT relative to
        // the camera. It is turned by its heading, then by the camera's roll and pitch.
        const vector3 base = {0, as_i16(CLOUD_HEIGHT - camera->y), CLOUD_DISTANCE};
        vector3 turned, p;
        mat_mul_vector(&base, &turn, &turned);
        mat_mul_vector(&turned, roll_pitch, &p);
        if (p.z <= CLOUD_MIN_Z) continue;
        const shape3d* shape = &game3dshapes[cloud_slots[k]];
        // A cloud shape with no vertices is not queued.
        if (shape->vertices == nullptr) continue;
        const transformed_shape t = make(p.x, p.y, p.z, shape, FRAME_LAYER_CLOUDS, as_u16(-camera_heading), RADIUS_TILE,
                                         as_u8(base_flags | FLAGS_CLOUD), 0);
        // Clouds bypass the sorted list and go straight to the queue; a full queue just drops the
        // cloud.
        queue(t);
    }
}

void frame_add_dynamic_shape(const track_object_info* row, int particle, uint8_t flags, uint8_t material,
                             int16_t depth_bias, const frame_camera* camera)
{
    const shape3d* shape = full_shape(row);
    if (frame_adaptive_active != 0) {
        // The piece's tile from its world position (16-bit sums, as the
        // camera-relative position was made).
        const int column = sar16(as_i16(curtransshape_ptr->x + camera->x), 10);
        // Shifting by 10 gives tiles of 1024 units, and the row counts from the far edge. Example:
        // world x 5300 gives column 5; world z 2048 gives row 29 - 2 = 27.
        const int tile_row = GRID_LAST - sar16(as_i16(curtransshape_ptr->z + camera->z), 10);
        const tile_detail_flag f = frame_adaptive_flags(&frame_adaptive, column, tile_row);
        if (f == TILE_DETAIL_HIDDEN) return;
        // A low-detail tile switches to the low shape only when the row has one; otherwise the
        // full shape stays.
        if (f == TILE_DETAIL_LOW && low_shape(row) != nullptr) shape = low_shape(row);
    }
    // Nothing is added, so the slot is reused by the next record.
    if (shape == nullptr || shape->vertices == nullptr) return;
    transformed_shape& t = *curtransshape_ptr;
    t.shape = shape;
    t.bounds = &frame_layer_rects[FRAME_LAYER_OBJECTS];
    t.flags = flags;
    t.material = material;
    // Roll, pitch and yaw are the particle's spins and heading, negated.
    t.roll = as_i16(-frame_state->particle_spin_a[particle]);
    t.pitch = as_i16(-frame_state->particle_spin_b[particle]);
    t.yaw = as_i16(-frame_state->particle_heading[particle]);
    t.cull_radius = RADIUS_TILE;
    transformed_shape_add_for_sort(depth_bias, SORT_OBJECT);
}

int16_t transformed_shape_add_for_sort(int16_t depth_bias, uint8_t sort_type)
{
    const int16_t index = transformedshape_counter;
    // Mend: the DOS program's list had no stated bound; a tile with more
    // shapes than the list holds leaves out the rest.
    if (index >= SORTED_SHAPES_MAX) return index;
    if (keenscan_enabled == 0) {
        const vector3 p = {curtransshape_ptr->x, curtransshape_ptr->y, curtransshape_ptr->z};
        vector3 v;
        // The record's camera-relative position is turned by mat_temp; its z plus the bias is the
        // key. Example: z 3000 with bias 2048 gives 5048.
        mat_mul_vector(&p, &mat_temp, &v);
        transformedshape_zarray[index] = as_i16(depth_bias + v.z);
    }
    transformed_shape_sort_types[index] = sort_type;
    transformedshape_indices[index] = index;
    transformedshape_counter = as_i16(index + 1);
    curtransshape_ptr = &currenttransshape[transformedshape_counter];
    return transformedshape_counter;
}

int16_t frame_draw_sorted_shapes(frame_car_slot slots[2])
{
    const int16_t count = transformedshape_counter;
    // Sorting is skipped with keenscan_enabled, whose keys are not written, so the records are
    // drawn in the order they were added.
    if (count > 1 && keenscan_enabled == 0) heapsort_by_order(count, transformedshape_zarray, transformedshape_indices);
    for (int i = 0; i < count; ++i) {
        const int16_t index = transformedshape_indices[i];
        const uint8_t type = transformed_shape_sort_types[index];
        const transformed_shape& t = currenttransshape[index];
        if (type == SORT_PLAYER_CAR || type == SORT_OTHER_CAR) {
            const car_state& car = type == SORT_PLAYER_CAR ? frame_state->player : frame_state->opponent;
            // Before each car is drawn, the backlight override follows that car's braking.
            backlights_paint_override = car.braking != 0 ? BACKLIGHTS_ON : BACKLIGHTS_OFF;
        }
        const int16_t result = shape3d_transform_and_queue(&t);
        // A result of 1 stops drawing at once and returns 1; any other nonzero result skips only
        // that record.
        if (result == 1) return 1;
        if (result != 0) continue;
        if (type == SORT_PLAYER_CAR && frame_state->player.crash_state == CRASHED) slots[0].drawn_while_crashed = 1;
        // A ghost opponent never marks slot 1 as drawn while crashed.
        if (type == SORT_OTHER_CAR && (t.flags & SHAPE_FLAG_GHOST) == 0 && frame_state->opponent.crash_state == CRASHED)
            slots[1].drawn_while_crashed = 1;
    }
    // The list is not emptied here; callers use sorted_list_empty before building the next one.
    return 0;
}

void frame_scene_reset()
{
    // Program start: no shape bound into the catalogue's rows.
    auto unbind = [](track_object_info* rows, int count) {
        for (int i = 0; i < count; ++i) {
            rows[i].shape = nullptr;
            rows[i].low_detail_shape = nullptr;
        }
    };
    unbind(trkObjectList, TRKOBJECTLIST_ROWS);
    unbind(terrain_scene_objects, TERRAIN_SCENE_OBJECT_ROWS);
    unbind(particle_scene_objects, PARTICLE_SCENE_OBJECT_ROWS);
    std::memset(frame_car_slots, 0, sizeof frame_car_slots);
    std::memset(currenttransshape, 0, sizeof currenttransshape);
    curtransshape_ptr = currenttransshape;
    transformedshape_counter = 0;
    std::memset(transformedshape_zarray, 0, sizeof transformedshape_zarray);
    std::memset(transformedshape_indices, 0, sizeof transformedshape_indices);
    std::memset(transformed_shape_sort_types, 0, sizeof transformed_shape_sort_types);
}
