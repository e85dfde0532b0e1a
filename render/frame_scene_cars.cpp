// SPDX-License-Identifier: GPL-2.0-or-later
// The cars in the race view's 3D queue: each car's tile and depth bias from
// its wheels, the car with its crash debris on its tile, and the
// high-resolution mode's car lift, adaptive detail, shadows and debris.
#include "render/frame_scene_cars.h"

#include "render/render_hooks.h"
#include "render/line_draw.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

using namespace frame_scene;

namespace {

// Cull radius of a car record, against RADIUS_TILE for tile objects.
constexpr uint16_t RADIUS_CAR = 300;
// Size of the depth bias frame_find_car_wheel returns, with either sign.
constexpr int16_t CAR_BIAS = 2048;
// Bits of the caller's flags a car record keeps. 0x50 includes FLAGS_RENDER_OFFSET (0x40), so a
// lifted car keeps that mark.
constexpr uint8_t FLAGS_CAR_KEEP = 0x50;
constexpr uint8_t FLAGS_CAR_RECT = 0x0C;
constexpr uint8_t FLAGS_RENDER_OFFSET = 0x40;  // a car lifted onto the ground of the full-grid view
constexpr uint8_t FLAGS_ADAPTIVE_CAR_DEBRIS = 0x45;
constexpr uint8_t IN_WATER = 2;
// The car_spec box: half width, height, half length, bounding radius.
constexpr int CAR_BOX_HALF_WIDTH = 0;
constexpr int CAR_BOX_HALF_LENGTH = 2;
constexpr uint8_t SURFACE_GRASS = 4;
// Length of the up vector turned into view space to test which way the car faces.
constexpr int16_t UP_PROBE = 30000;

// Null without a frame state. The opponent when one is set; otherwise the ghost, from the snapshot
// while frame_uses_snapshot holds, else from the hook.
const car_state* slot1_car()
{
    if (frame_state == nullptr) return nullptr;
    if (gameconfig.opponent_number != 0) return &frame_state->opponent;
    return frame_uses_snapshot ? frame_ghost : render_hooks.ghost_car_state();
}

const car_spec* slot1_spec()
{
    // Without an opponent, the ghost's spec from the hook, falling back to the player's spec when
    // the hook gives null.
    if (gameconfig.opponent_number != 0) return &simd_opponent;
    const car_spec* s = render_hooks.ghost_car_simd();
    return s != nullptr ? s : &simd_player;
}

// Places car debris piece i at the car's position plus its own, relative to
// the camera and moved by the car's render offset.
void place_car_debris(const car_state* car, int i, const frame_camera* camera, const vector3* offset)
{
    // Position and piece offset are summed in 64 bits and brought to 32 bits, then shifted down by
    // 6 into view units. Example: 640000 + 64 = 640064 >> 6 = 10001; with camera x 10000 this
    // gives 1 plus the offset.
    curtransshape_ptr->x = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_x) + frame_state->particle_x[i]), 6)) -
                                  camera->x + offset->x);
    curtransshape_ptr->y = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_y) + frame_state->particle_y[i]), 6)) -
                                  camera->y + offset->y);
    curtransshape_ptr->z = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_z) + frame_state->particle_z[i]), 6)) -
                                  camera->z + offset->z);
}

// The tile under wheel w of the car turned by m (column and row may lie off
// the grid).
void wheel_tile(const matrix3& m, const car_state* car, const car_spec* spec, int w, int32_t* column, int32_t* row)
{
    const vector3 point = {spec->wheel_points[w][0], spec->wheel_points[w][1], spec->wheel_points[w][2]};
    vector3 turned;
    mat_mul_vector(&point, &m, &turned);
    *column = sar32(as_i32(static_cast<int64_t>(car->pos_x) + turned.x), 16);
    *row = GRID_LAST - sar32(as_i32(static_cast<int64_t>(car->pos_z) + turned.z), 16);
}

}  // namespace

int16_t frame_find_car_wheel(const car_state* car, const car_spec* spec, const visible_tile_list* list,
                             uint8_t* out_column, uint8_t* out_row)
{
    // The car's orientation from its negated roll, pitch and yaw, shared by all four wheels.
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    // best is the highest visible-list index so far whose tile holds a wheel. The output tile is
    // that wheel's tile, which may be the second tile of a multi-tile piece.
    int best = -1;
    for (int w = 0; w < 4; ++w) {
        int32_t column = 0, row = 0;
        wheel_tile(m, car, spec, w, &column, &row);
        const bool on_grid = tile_on_grid(column, row);
        // Off-grid wheels are skipped only in adaptive mode. Otherwise an off-grid wheel gets k =
        // -1, which never beats best, and matches no entry in the scan below.
        if (frame_adaptive_active != 0 && !on_grid) continue;
        if (list->grid_valid != 0) {
            const int16_t k = on_grid ? list->grid_index[row][column] : -1;
            if (k > best && list->state[k] != VISIBLE_EXCLUDED) {
                best = k;
                *out_column = as_u8(column);
                *out_row = as_u8(row);
            }
            continue;
        }
        // Scans from the end down to best + 1, so each wheel can only raise best, never lower it.
        for (int k = list->count - 1; k > best; --k) {
            // The entry's own tile (the camera's tile plus its offsets), so
            // that a car on the second tile of a multi-tile piece is found
            // there and drawn with the piece's owning entry.
            const uint8_t entry_column = as_u8(list->camera_column + list->entries[k].column);
            const uint8_t entry_row = as_u8(list->camera_row + list->entries[k].row);
            if (entry_column != column || entry_row != row || list->state[k] == VISIBLE_EXCLUDED) continue;
            best = k;
            *out_column = as_u8(column);
            *out_row = as_u8(row);
            break;
        }
    }
    // With no wheel found the outputs are left untouched, so the caller's CAR_NOT_PLACED stays.
    if (best < 0) return 0;
    bool all_grass = true;
    for (int w = 0; w < 4; ++w)
        if (car->wheel_surface[w] != SURFACE_GRASS) all_grass = false;
    // A car with all four wheels on grass gets no bias, although its tile is still reported.
    if (all_grass) return 0;
    const vector3 up = {0, UP_PROBE, 0};
    vector3 world, view;
    mat_mul_vector(&up, &m, &world);
    mat_mul_vector(&world, &mat_temp, &view);
    // The bias sign follows the view z of the car's up direction: below 1 gives -2048, otherwise
    // +2048.
    return view.z < 1 ? as_i16(-CAR_BIAS) : CAR_BIAS;
}

void frame_place_cars(const visible_tile_list* list, frame_car_slot slots[2])
{
    // Mend: nothing cleared the drawn-while-crashed flags, so a crashed car
    // once drawn kept its explosion in later pictures that did not draw it
    // (out of view, or a replay moved back before the crash). They hold for
    // the picture being made only.
    slots[0].drawn_while_crashed = 0;
    slots[1].drawn_while_crashed = 0;
    slots[0].column = CAR_NOT_PLACED;
    slots[0].depth_bias = 0;
    // The player's car is left out when the camera sits in it (in-car view not following the
    // opponent) or when it is in water.
    if ((cameramode != CAMERA_IN_CAR || followOpponentFlag != 0) && frame_state->player.crash_state != IN_WATER) {
        uint8_t c = CAR_NOT_PLACED, r = 0;
        slots[0].depth_bias = frame_find_car_wheel(&frame_state->player, &simd_player, list, &c, &r);
        slots[0].column = c;
        slots[0].row = r;
    }
    slots[1].column = CAR_NOT_PLACED;
    slots[1].depth_bias = 0;
    const car_state* car = slot1_car();
    if (car == nullptr) return;
    // The other car is left out when the in-car camera follows it, when it is in water, or when
    // slot1_car gives none.
    if ((cameramode == CAMERA_IN_CAR && followOpponentFlag != 0) || car->crash_state == IN_WATER) return;
    uint8_t c = CAR_NOT_PLACED, r = 0;
    slots[1].depth_bias = frame_find_car_wheel(car, slot1_spec(), list, &c, &r);
    slots[1].column = c;
    slots[1].row = r;
}

void frame_add_car(const car_state* car, int car_index, uint16_t row, shape3d* car1, car_wheel_vertex_state* wheels,
                   const vector3* base_wheels, const car_front_wheel_centers* centres, rect* layer_rect,
                   rect* crash_rect, const frame_camera* camera, uint8_t low_detail, uint8_t flags, uint8_t material,
                   int16_t depth_bias)
{
    // Adaptive detail overrides the caller's low_detail. A car whose tiles all read as hidden adds
    // nothing, not even debris.
    if (frame_adaptive_active != 0) {
        const car_spec* spec = car_index == 0 ? &simd_player : slot1_spec();
        const tile_detail_flag f = frame_adaptive_car_flags(car, spec);
        if (f == TILE_DETAIL_HIDDEN) return;
        low_detail = f == TILE_DETAIL_LOW ? 1 : 0;
    }
    vector3 offset = {0, 0, 0};
    if (keenscan_enabled != 0) {
        frame_car_render_offset(&offset, car, car1);
        flags = as_u8(flags | FLAGS_RENDER_OFFSET);
    }
    // Car debris is queued before the car itself, only for cars that are not ghosts and outside
    // adaptive mode. frame_draw_adaptive_debris queues car debris under its own flags.
    if (frame_state->particles_alive != 0 && (flags & SHAPE_FLAG_GHOST) == 0 && frame_adaptive_active == 0) {
        for (int i = 0; i < GAME_STATE_PARTICLES; ++i) {
            // A piece belongs to this car when its kind equals car_index: 0 for the player, 1 for
            // the other car. A piece with speed 0 is skipped.
            if (frame_state->particle_speed[i] == 0 || frame_state->particle_kind[i] != car_index) continue;
            const uint8_t shape_index = frame_state->particle_shape[i];
            // Mend: a debris shape index past the debris rows is skipped.
            if (shape_index >= PARTICLE_SCENE_OBJECT_ROWS) continue;
            place_car_debris(car, i, camera, &offset);
            frame_add_dynamic_shape(&particle_scene_objects[shape_index], i, as_u8(flags | FLAGS_GROUND), material,
                                    depth_bias, camera);
        }
    }
    const track_object_info* info = frame_track_object_from_legacy_index(row);
    const shape3d* shape;
    // Low detail takes the low shape, falling back to the full one only with keenscan_enabled.
    // Otherwise the full shape is used with keenscan or at detail level 2 or below, and the low
    // shape above that.
    if (low_detail != 0) {
        shape = low_shape(info);
        if (shape == nullptr && keenscan_enabled != 0) shape = full_shape(info);
    } else if (keenscan_enabled != 0 || detail_level <= 2) {
        shape = full_shape(info);
    } else {
        shape = low_shape(info);
    }
    if (shape == nullptr || shape->vertices == nullptr) return;
    // Wheel vertices are updated only when the chosen shape is car1 itself, so a low-detail shape
    // leaves them alone.
    if (shape == car1)
        shape3d_update_car_wheel_vertices(car1, CAR_WHEEL_FIRST_VERTEX, car->steering, car->suspension, wheels,
                                          base_wheels, centres);
    transformed_shape t{};
    t.x = as_i16(as_i16(sar32(car->pos_x, 6)) - camera->x + offset.x);
    t.y = as_i16(as_i16(sar32(car->pos_y, 6)) - camera->y + offset.y);
    t.z = as_i16(as_i16(sar32(car->pos_z, 6)) - camera->z + offset.z);
    t.shape = shape;
    uint8_t f;
    // In dirty-rectangle mode the car always bounds into its layer rectangle. Otherwise a crashed
    // car gets its slot's crash rectangle, reset to empty_rect first.
    if (slow_video_mgmt_copy != 0) {
        f = FLAGS_CAR_RECT;
        t.bounds = layer_rect;
    } else if (car->crash_state == CRASHED) {
        *crash_rect = empty_rect;
        t.bounds = crash_rect;
        f = FLAGS_CAR_RECT;
    } else {
        t.bounds = layer_rect;
        f = FLAGS_UPRIGHT;
    }
    t.flags = as_u8(f | (flags & FLAGS_CAR_KEEP));
    t.roll = as_i16(-car->roll);
    t.pitch = as_i16(-car->pitch);
    t.yaw = as_i16(-car->yaw);
    t.cull_radius = RADIUS_CAR;
    t.material = material;
    // The row doubles as the sort type, so frame_draw_sorted_shapes can tell which car a record
    // is.
    append(t, depth_bias, as_u8(row));
}

void frame_add_cars_on_tile(int c, int r, uint8_t size_flags, const frame_camera* camera, frame_car_slot slots[2],
                            uint8_t low, uint8_t base_flags, uint16_t mask)
{
    auto on_tile = [&](const frame_car_slot& slot) {
        // A car is on this tile when it has been placed and its tile is the piece's entry tile or,
        // for a wide or tall piece, its second column or row.
        return slot.column != CAR_NOT_PLACED && piece_on_tile(c, r, size_flags, slot.column, slot.row);
    };
    if (on_tile(slots[0]))
        frame_add_car(&frame_state->player, 0, 2, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2], &player_wheel_vertex_state,
                      player_base_wheel_vertices, &player_front_wheel_centers,
                      &frame_layer_rects[FRAME_LAYER_PLAYER_CAR], &slots[0].crash_rect, camera, low, base_flags,
                      gameconfig.player_car_colour, as_i16(slots[0].depth_bias & mask));
    if (on_tile(slots[1])) {
        const car_state* other = slot1_car();
        const bool opponent = gameconfig.opponent_number != 0;
        if (other != nullptr)
            frame_add_car(other, 1, 3, &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2], &opponent_wheel_vertex_state,
                          opponent_base_wheel_vertices, &opponent_front_wheel_centers,
                          &frame_layer_rects[FRAME_LAYER_OTHER_CAR], &slots[1].crash_rect, camera, low,
                          opponent ? base_flags : as_u8(base_flags | SHAPE_FLAG_GHOST),
                          opponent ? gameconfig.opponent_car_colour : render_hooks.ghost_car_material(),
                          as_i16(slots[1].depth_bias & mask));
    }

}

void frame_car_render_offset(vector3* out, const car_state* car, const shape3d* car_shape)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    // The car's ground offset as a downward vector, turned into the car's orientation.
    const vector3 down = {0, as_i16(-shape3d_car_ground_offset(car_shape)), 0};
    mat_mul_vector(&down, &m, out);
    // A car with a wheel on grass sinks by 0 or 1 by where that wheel
    // stands, else by 2.
    int sink = 2;
    for (int w = 0; w < 4; ++w) {
        if (car->wheel_surface[w] != SURFACE_GRASS) continue;
        const int x = car->wheel_positions[3 * w], z = car->wheel_positions[3 * w + 2];
        // The sink uses bit 8 of (x xor z). Example: x 0x100, z 0 gives 1, and x 0x100, z 0x100
        // gives 0; the smallest over grass wheels is kept.
        const int e = ((z ^ x) >> 8) & 1;
        if (e < sink) sink = e;
    }
    out->y = as_i16(out->y - sink);
}

tile_detail_flag frame_adaptive_car_flags(const car_state* car, const car_spec* spec)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    // The tile box starts at the car's centre tile and widens to hold every wheel's tile.
    int32_t min_column = sar32(car->pos_x, 16), max_column = min_column;
    int32_t min_row = GRID_LAST - sar32(car->pos_z, 16), max_row = min_row;
    for (int w = 0; w < 4; ++w) {
        int32_t column = 0, row = 0;
        wheel_tile(m, car, spec, w, &column, &row);
        if (column < min_column) min_column = column;
        if (column > max_column) max_column = column;
        if (row < min_row) min_row = row;
        if (row > max_row) max_row = row;
    }
    // Clamps the box to the grid. A box wholly off the grid, with columns 31 to 31, still tests
    // edge column 29.
    auto clip = [](int32_t v) { return v < 0 ? 0 : v > GRID_LAST ? static_cast<int32_t>(GRID_LAST) : v; };
    tile_detail_flag f = TILE_DETAIL_HIDDEN;
    for (int32_t r = clip(min_row); r <= clip(max_row); ++r)
        for (int32_t c = clip(min_column); c <= clip(max_column); ++c) f &= frame_adaptive_flags(&frame_adaptive, c, r);
    return f;
}

void frame_add_car_shadow(const car_state* car, const car_spec* spec, const frame_camera* camera,
                          const shape3d* car_shape)
{
    if (frame_adaptive_active != 0 && frame_adaptive_car_flags(car, spec) == TILE_DETAIL_HIDDEN) return;
    if (car->crash_state == IN_WATER) return;
    // No shadow in water, and none for the car the in-car camera is following.
    if (cameramode == CAMERA_IN_CAR && frame_current_view.followed.car == car) return;
    // The shadow is placed relative to the camera, turned by the negated yaw, and sized by the
    // collision box's half width and half length.
    render_hooks.shape3d_hires_shadow_car(as_i16(as_i16(sar32(car->pos_x, 6)) - camera->x),
                                          as_i16(as_i16(sar32(car->pos_y, 6)) - camera->y),
                                          as_i16(as_i16(sar32(car->pos_z, 6)) - camera->z), as_u16(-car->yaw),
                                          spec->collision_box[CAR_BOX_HALF_WIDTH],
                                          spec->collision_box[CAR_BOX_HALF_LENGTH]);
    render_hooks.shape3d_hires_shadow_model(car_shape);
}

void frame_draw_adaptive_debris(const frame_camera* camera, frame_car_slot slots[2], uint8_t base_flags)
{
    // Builds a list of debris only, then draws it sorted; the result of frame_draw_sorted_shapes
    // is not passed on.
    sorted_list_empty();
    const bool opponent = gameconfig.opponent_number != 0;
    vector3 offsets[2];
    frame_car_render_offset(&offsets[0], &frame_state->player, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2]);
    // offsets[1] is computed only with an opponent, which is also the only case that reads it.
    if (opponent)
        frame_car_render_offset(&offsets[1], &frame_state->opponent, &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2]);
    for (int i = 0; i < GAME_STATE_PARTICLES; ++i) {
        if (frame_state->particle_speed[i] == 0) continue;
        const uint8_t kind = frame_state->particle_kind[i];
        const uint8_t shape_index = frame_state->particle_shape[i];
        // Mend: a debris shape index past the debris rows is skipped.
        if (shape_index >= PARTICLE_SCENE_OBJECT_ROWS) continue;
        const track_object_info* row = &particle_scene_objects[shape_index];
        // Kind 0 is the player's debris, and kind 1 the opponent's only when there is one; without
        // an opponent, kind 1 pieces are skipped.
        if (kind == 0 || (kind == 1 && opponent)) {
            const car_state* car = kind == 0 ? &frame_state->player : &frame_state->opponent;
            place_car_debris(car, i, camera, &offsets[kind]);
            frame_add_dynamic_shape(row, i, as_u8(base_flags | FLAGS_ADAPTIVE_CAR_DEBRIS),
                                    kind == 0 ? gameconfig.player_car_colour : gameconfig.opponent_car_colour, 0,
                                    camera);
        } else if (kind >= 2) {
            // Kinds 2 and up are roadside sign pieces, drawn only once their sign is knocked down.
            const int s = kind - 2;
            // Mend: a sign index at or past the sign table's end is ignored.
            if (s >= ROADSIDE_SIGNS_MAX || frame_state->sign_knocked_down[s] == 0) continue;
            // The sign's stored position plus the piece's own offset shifted down by 6, relative
            // to the camera; sign pieces get material 0 and no bias.
            curtransshape_ptr->x = as_i16(trakdata_get_i16(roadside_sign_positions, 3 * s) +
                                          as_i16(sar32(frame_state->particle_x[i], 6)) - camera->x);
            curtransshape_ptr->y = as_i16(trakdata_get_i16(roadside_sign_positions, 3 * s + 1) +
                                          as_i16(sar32(frame_state->particle_y[i], 6)) - camera->y);
            curtransshape_ptr->z = as_i16(trakdata_get_i16(roadside_sign_positions, 3 * s + 2) +
                                          as_i16(sar32(frame_state->particle_z[i], 6)) - camera->z);
            frame_add_dynamic_shape(row, i, as_u8(base_flags | FLAGS_GROUND), 0, 0, camera);
        }
    }
    frame_draw_sorted_shapes(slots);
}
