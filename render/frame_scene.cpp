// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's 3D queue in the classic order: clouds, then per visible tile
// fences, ground, element and secondary part, sign or its debris, the cars with
// their debris and the start flag, each tile's upright objects depth-sorted.
#include "render/frame_scene.h"

#include <cstring>

#include "render/frame_adaptive.h"
#include "render/render_hooks.h"
#include "render/line_draw.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "runtime/legacy_int.h"
#include "runtime/sort.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

frame_car_slot frame_car_slots[2];
// One record more than the list holds, so the record being built always has
// a place even when the list is full.
transformed_shape currenttransshape[SORTED_SHAPES_MAX + 1];
transformed_shape* curtransshape_ptr = currenttransshape;
int16_t transformedshape_counter = 0;
int16_t transformedshape_zarray[SORTED_SHAPES_MAX];
int16_t transformedshape_indices[SORTED_SHAPES_MAX];
uint8_t transformed_shape_sort_types[SORTED_SHAPES_MAX];
const uint16_t cloud_heading_offsets[CLOUD_COUNT] = {30, 200, 320, 400, 530, 700, 880, 960};

namespace {

constexpr uint8_t GRID_LAST = 29;
constexpr uint8_t TERRAIN_HILL_TOP = 6;
constexpr uint8_t TERRAIN_WATER_LAST = 5; // terrains 1..5 are the lake and its corners
constexpr uint8_t FENCE_CODE = 214;  // the fence row; 215 is the corner row
constexpr uint8_t ELEVATED_CORNER_FIRST = 105;
constexpr uint8_t ELEVATED_CORNER_LAST = 108;
constexpr uint8_t SIGN_NONE = 255;
constexpr uint16_t SIGN_ROW_BASE = 212;
constexpr uint16_t RADIUS_WIDE = 2048;
constexpr uint16_t RADIUS_TILE = 1024;
constexpr uint16_t RADIUS_SIGN = 100;
constexpr uint16_t RADIUS_CAR = 300;
constexpr int16_t HELD_BACK_BIAS = -2048;
constexpr int16_t CAR_BIAS = 2048;
constexpr int16_t CAR_UNDER_PART_BIAS = -1024;
constexpr int16_t CAR_UNDER_PART_STEP = 1024;
constexpr uint8_t FLAGS_GROUND = 0x05;
constexpr uint8_t FLAGS_UPRIGHT = 0x04;
constexpr uint8_t FLAGS_CLOUD = 0x27;
constexpr uint8_t FLAGS_CAR_KEEP = 0x50;
constexpr uint8_t FLAGS_CAR_RECT = 0x0C;
constexpr uint8_t FLAGS_RENDER_OFFSET = 0x40;  // a car lifted onto the ground of the full-grid view
constexpr uint8_t FLAGS_ADAPTIVE_CAR_DEBRIS = 0x45;
constexpr uint8_t CRASHED = 1;
constexpr uint8_t IN_WATER = 2;
// The car_spec box: half width, height, half length, bounding radius.
constexpr int CAR_BOX_HALF_WIDTH = 0;
constexpr int CAR_BOX_HALF_LENGTH = 2;
constexpr uint8_t SURFACE_GRASS = 4;
constexpr uint8_t BACKLIGHTS_OFF = 46;
constexpr uint8_t BACKLIGHTS_ON = 47;
constexpr uint16_t CLOUD_VISIBLE_LOW = 135;
constexpr uint16_t CLOUD_VISIBLE_HIGH = 889;
constexpr int16_t CLOUD_HEIGHT = 2790;
constexpr int16_t CLOUD_DISTANCE = 15000;
constexpr int16_t CLOUD_MIN_Z = 200;
constexpr int16_t FLAG_HALF_WIDTH = 36;
constexpr int16_t FLAG_LIFT = 56;
constexpr int16_t FLAG_POLE_DISTANCE = 438;
constexpr int16_t UP_PROBE = 30000;
constexpr uint16_t FLAG_KEY_MASK = 0xF800;

// Shapes named by the frame code itself.
constexpr int SLOT_HIGH = 43;
constexpr int SLOT_TRUK = 111;
constexpr int SLOT_CLD1 = 46;
constexpr int SLOT_CLD2 = 47;
constexpr int SLOT_CLD3 = 48;
const int cloud_slots[CLOUD_COUNT] = {SLOT_CLD3, SLOT_CLD2, SLOT_CLD1, SLOT_CLD3,
                                      SLOT_CLD2, SLOT_CLD1, SLOT_CLD3, SLOT_CLD2};

struct tile_offset {
    int8_t column, row;
};
const tile_offset fence_tile_offsets_single[1] = {{0, 0}};
const tile_offset fence_tile_offsets_row[2] = {{0, 0}, {0, 1}};
// DOS quirk: three offsets, the first tile visited twice, so a two-columns
// wide piece on the border queues its first tile's fence twice.
const tile_offset fence_tile_offsets_column[3] = {{0, 0}, {1, 0}, {0, 0}};
const tile_offset fence_tile_offsets_both[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const uint16_t fence_rotations[8] = {0, 0, 256, 256, 512, 512, 768, 768};

struct xz_offset {
    int16_t x, z;
};
const xz_offset hill_fill_single[1] = {{0, 0}};
const xz_offset hill_fill_offsets_row[2] = {{0, 512}, {0, -512}};
const xz_offset hill_fill_offsets_column[2] = {{512, 0}, {-512, 0}};
const xz_offset hill_fill_offsets_both[4] = {{-512, 512}, {-512, -512}, {512, 512}, {512, -512}};

const shape3d* full_shape(const track_object_info* row)
{
    return row == nullptr ? nullptr : static_cast<const shape3d*>(row->shape);
}
const shape3d* low_shape(const track_object_info* row)
{
    return row == nullptr ? nullptr : static_cast<const shape3d*>(row->low_detail_shape);
}
// The shape choice for fences, elements and secondary parts: the full shape,
// or in low detail the low-detail one (none when the row has none; in the
// high-resolution mode the full one then).
const shape3d* chosen_shape(const track_object_info* row, uint8_t low)
{
    if (low == 0) return full_shape(row);
    const shape3d* shape = low_shape(row);
    return shape == nullptr && keenscan_enabled != 0 ? full_shape(row) : shape;
}
// Terrain and signs: the full shape, except in low detail in the
// high-resolution mode, which takes the rule above.
const shape3d* ground_shape(const track_object_info* row, uint8_t low)
{
    return keenscan_enabled != 0 ? chosen_shape(row, low) : full_shape(row);
}

// While the adaptive detail controller decides, the tiles it hides.
bool adaptive_hidden(int c, int r)
{
    return frame_adaptive_active != 0 && frame_adaptive_flags(&frame_adaptive, c, r) == TILE_DETAIL_HIDDEN;
}

uint8_t material_of(const track_object_info* row, uint8_t phase)
{
    return as_i8(row->surface) < 0 ? phase : row->surface;
}

// Border case of a tile, -1 for no fence.
int fence_case(int c, int r)
{
    if (c == 0) return r == 0 ? 7 : r == GRID_LAST ? 5 : 6;
    if (c == GRID_LAST) return r == 0 ? 1 : r == GRID_LAST ? 3 : 2;
    return r == 0 ? 0 : r == GRID_LAST ? 4 : -1;
}

int16_t queue(const transformed_shape& t) { return shape3d_transform_and_queue(&t); }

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

void sorted_list_empty()
{
    transformedshape_counter = 0;
    curtransshape_ptr = currenttransshape;
}

// Appends a finished record to the sorted list.
void append(const transformed_shape& t, int16_t bias, uint8_t sort_type)
{
    *curtransshape_ptr = t;
    transformed_shape_add_for_sort(bias, sort_type);
}

bool tile_on_grid(int c, int r) { return c >= 0 && c <= GRID_LAST && r >= 0 && r <= GRID_LAST; }

bool is_player_tile(const visible_tile_list* list, int c, int r)
{
    return as_u8(c) == as_u8(list->player_column) && as_u8(r) == as_u8(list->player_row);
}

// Fences of one entry; 1 when the queue was full.
void queue_fences(const visible_tile_list* list, const frame_camera* camera, int c, int r, uint8_t size_flags,
                  uint8_t low, uint8_t base_flags)
{
    const tile_offset* offsets = fence_tile_offsets_single;
    int count = 1;
    if (size_flags == 1) offsets = fence_tile_offsets_row, count = 2;
    else if (size_flags == 2) offsets = fence_tile_offsets_column, count = 3;
    else if (size_flags == 3) offsets = fence_tile_offsets_both, count = 4;
    for (int i = 0; i < count; ++i) {
        const int tc = c + offsets[i].column, tr = r + offsets[i].row;
        if (detail_level > 0 && !is_player_tile(list, tc, tr)) continue;
        if (!tile_on_grid(tc, tr)) continue;
        if (adaptive_hidden(tc, tr)) continue;
        const int f = fence_case(tc, tr);
        if (f < 0) continue;
        const track_object_info* row = frame_track_object_from_legacy_index((f & 1) ? FENCE_CODE + 1 : FENCE_CODE);
        const shape3d* shape = chosen_shape(row, low);
        if (shape == nullptr) continue;
        const transformed_shape t =
            make(as_i16(track_column_centers[tc] - camera->x), as_i16(-camera->y),
                 as_i16(track_row_centers[tr] - camera->z), shape, FRAME_LAYER_GROUND, fence_rotations[f], RADIUS_TILE,
                 as_u8(base_flags | FLAGS_GROUND), 0);
        if (queue(t) == 1) return;
    }
}

// Terrain t of tile (c, r) at a height; the queue's result (1 full).
int16_t queue_terrain(const frame_camera* camera, int c, int r, uint8_t t, int16_t height, uint8_t low,
                      uint8_t base_flags)
{
    // Mend: terrain codes above 18 have no row; the DOS program read past
    // the terrain rows. They draw nothing.
    if (t == 0 || t > TERRAIN_CODE_LAST || !tile_on_grid(c, r)) return -1;
    const track_object_info* row = &terrain_scene_objects[t];
    const shape3d* shape = ground_shape(row, low);
    if (shape == nullptr) return -1;
    const transformed_shape tr =
        make(as_i16(track_column_centers[c] - camera->x), as_i16(height - camera->y),
             as_i16(track_row_centers[r] - camera->z), shape, height == 0 ? FRAME_LAYER_GROUND : FRAME_LAYER_OBJECTS,
             as_u16(row->orientation), RADIUS_TILE, as_u8(base_flags | FLAGS_GROUND), 0);
    return queue(tr);
}

// The start flag on the start/finish tile.
void add_start_flag(const frame_camera* camera, uint8_t base_flags, uint16_t mask)
{
    shape3d* truk = &game3dshapes[SLOT_TRUK];
    if (truk->vertices == nullptr) return;
    const int16_t a = start_flag_animation;
    const int16_t cx = multiply_and_scale(cos_fast(as_u16(a)), FLAG_HALF_WIDTH);
    const int16_t sy = as_i16(multiply_and_scale(sin_fast(as_u16(a)), FLAG_HALF_WIDTH) + FLAG_LIFT);
    for (uint16_t v = 8; v <= 11; ++v) {
        vector3 p;
        shape3d_vertex_read(truk, v, &p);
        p.x = v < 10 ? as_i16(cx - FLAG_HALF_WIDTH) : as_i16(FLAG_HALF_WIDTH - cx);
        p.z = sy;
        shape3d_vertex_write(truk, v, &p);
    }
    // Mend: the start tile and the hill flag come from the track set-up;
    // values off the grid would index past the coordinate tables.
    const int sc = start_finish_column, sr = start_finish_row;
    if (!tile_on_grid(sc, sr)) return;
    const int16_t t = track_angle;
    const int16_t h = hillHeightConsts[hillFlag != 0 ? 1 : 0];
    const int16_t x = as_i16(track_column_centers[sc] + multiply_and_scale(sin_fast(as_u16(t + 256)), FLAG_HALF_WIDTH) -
                             camera->x + multiply_and_scale(sin_fast(as_u16(t + 512)), FLAG_POLE_DISTANCE));
    const int16_t z = as_i16(track_row_centers[sr] + multiply_and_scale(cos_fast(as_u16(t + 256)), FLAG_HALF_WIDTH) -
                             camera->z + multiply_and_scale(cos_fast(as_u16(t + 512)), FLAG_POLE_DISTANCE));
    uint8_t material;
    if (a >= 0 && a <= 255) material = as_u8(a >> 6);
    else if (a > 255) material = 3;
    else material = as_u8(as_u16(a) >> 6);
    const transformed_shape flag = make(x, as_i16(h - camera->y), z, truk, FRAME_LAYER_OBJECTS, as_u16(t), RADIUS_TILE,
                                        as_u8(base_flags | FLAGS_UPRIGHT), material);
    append(flag, as_i16(mask & FLAG_KEY_MASK), SORT_OBJECT);
}

const car_state* slot1_car()
{
    if (frame_state == nullptr) return nullptr;
    if (gameconfig.opponent_number != 0) return &frame_state->opponent;
    return frame_uses_snapshot ? frame_ghost : render_hooks.ghost_car_state();
}

const car_spec* slot1_spec()
{
    if (gameconfig.opponent_number != 0) return &simd_opponent;
    const car_spec* s = render_hooks.ghost_car_simd();
    return s != nullptr ? s : &simd_player;
}

// Places car debris piece i at the car's position plus its own, relative to
// the camera and moved by the car's render offset.
void place_car_debris(const car_state* car, int i, const frame_camera* camera, const vector3* offset)
{
    curtransshape_ptr->x = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_x) + frame_state->particle_x[i]), 6)) -
                                  camera->x + offset->x);
    curtransshape_ptr->y = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_y) + frame_state->particle_y[i]), 6)) -
                                  camera->y + offset->y);
    curtransshape_ptr->z = as_i16(as_i16(sar32(as_i32(static_cast<int64_t>(car->pos_z) + frame_state->particle_z[i]), 6)) -
                                  camera->z + offset->z);
}

// One entry of the list; 1 where the extended queue would stop at a full queue.
int16_t draw_entry(const visible_tile_list* list, int k, const frame_camera* camera, frame_car_slot slots[2],
                   uint8_t base_flags, uint8_t phase)
{
    const int c = list->column[k], r = list->row[k];
    const uint8_t t = list->terrain[k];
    const uint8_t e = list->element[k];
    const track_object_info* element = e != 0 ? frame_track_object_from_legacy_index(e) : nullptr;
    const uint8_t size_flags = element != nullptr ? as_u8(element->size_flags & 3) : 0;
    uint8_t low;
    if (keenscan_enabled != 0) low = list->detail_class[k] >= list->low_detail_threshold ? 1 : 0;
    else low = list->detail_class[k] != 0 ? 1 : 0;
    if (frame_adaptive_active != 0) {
        // The piece is hidden only when all its tiles are, and low in detail
        // when none of them is full.
        tile_detail_flag f = TILE_DETAIL_HIDDEN;
        for (int dr = 0; dr <= ((size_flags & TRACK_PIECE_TWO_ROWS) != 0 ? 1 : 0); ++dr)
            for (int dc = 0; dc <= ((size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1 : 0); ++dc)
                f &= frame_adaptive_flags(&frame_adaptive, c + dc, r + dr);
        if (f == TILE_DETAIL_HIDDEN) return 0;
        if ((f & TILE_DETAIL_LOW) != 0) low = 1;
    }

    // Fences.
    queue_fences(list, camera, c, r, size_flags, low, base_flags);

    // Ground. The full-grid view draws no covered entry, so the water under
    // the other tiles of a piece comes with the piece.
    if (keenscan_enabled != 0 && element != nullptr && size_flags != 0 &&
        (e < ELEVATED_CORNER_FIRST || e > ELEVATED_CORNER_LAST || t == TERRAIN_HILL_TOP)) {
        for (int dr = 0; dr <= ((size_flags & TRACK_PIECE_TWO_ROWS) != 0 ? 1 : 0); ++dr) {
            for (int dc = 0; dc <= ((size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1 : 0); ++dc) {
                if (dc == 0 && dr == 0) continue;
                const int tc = c + dc < GRID_LAST ? c + dc : GRID_LAST;
                const int tr = r + dr < GRID_LAST ? r + dr : GRID_LAST;
                const uint8_t own = track_terrain_map[terrainrows[tr] + tc];
                if (own == 0 || own > TERRAIN_WATER_LAST) continue;
                if (queue_terrain(camera, tc, tr, own, 0, low, base_flags) == 1) return 1;
            }
        }
    }
    int16_t height = 0;
    if (t == TERRAIN_HILL_TOP) {
        if (e == 0) {
            if (queue_terrain(camera, c, r, t, hillHeightConsts[1], low, base_flags) == 1) return 1;
        } else {
            height = hillHeightConsts[1];
        }
    } else if (e >= ELEVATED_CORNER_FIRST && e <= ELEVATED_CORNER_LAST) {
        const int tiles[4][2] = {{c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r + 1}};
        for (const auto& tile : tiles) {
            if (!tile_on_grid(tile[0], tile[1])) continue;
            const uint8_t own = track_terrain_map[terrainrows[tile[1]] + tile[0]];
            if (own == 0 || adaptive_hidden(tile[0], tile[1])) continue;
            if (queue_terrain(camera, tile[0], tile[1], own, 0, low, base_flags) == 1) break;
        }
    } else if (t != 0) {
        if (queue_terrain(camera, c, r, t, 0, low, base_flags) == 1) return 1;
    }

    uint16_t mask = 0;
    sorted_list_empty();
    if (element != nullptr) {
        int16_t x = as_i16(((size_flags & TRACK_PIECE_TWO_COLUMNS) ? track_column_position(as_u16(c + 1))
                                                                    : track_column_centers[c]) -
                           camera->x);
        int16_t z = as_i16(((size_flags & TRACK_PIECE_TWO_ROWS) ? track_row_position(as_u16(r)) : track_row_centers[r]) -
                           camera->z);
        const int16_t y = as_i16(height - camera->y);

        // Hill fill under a raised element.
        if (height != 0) {
            const xz_offset* fill = hill_fill_single;
            int n = 1;
            if (size_flags == 1) fill = hill_fill_offsets_row, n = 2;
            else if (size_flags == 2) fill = hill_fill_offsets_column, n = 2;
            else if (size_flags == 3) fill = hill_fill_offsets_both, n = 4;
            const shape3d* high = &game3dshapes[SLOT_HIGH];
            for (int i = 0; i < n && high->vertices != nullptr; ++i) {
                const transformed_shape piece =
                    make(as_i16(x + fill[i].x), y, as_i16(z + fill[i].z), high, FRAME_LAYER_OBJECTS, 0, RADIUS_WIDE,
                         as_u8(base_flags | FLAGS_GROUND), 0);
                if (queue(piece) == 1) break;
            }
        }

        // Secondary part.
        bool held_back = false;
        transformed_shape secondary{};
        if (element->second_element != 0) {
            const track_object_info* s = frame_track_object_from_legacy_index(element->second_element);
            const shape3d* shape = chosen_shape(s, low);
            if (shape != nullptr) {
                const bool direct = (s->flags & SHAPE_FLAG_UNSORTED) != 0;
                secondary = make(x, y, z, shape, direct ? FRAME_LAYER_GROUND : FRAME_LAYER_OBJECTS,
                                 as_u16(s->orientation), (s->size_flags & 3) == 0 ? RADIUS_WIDE : RADIUS_TILE,
                                 as_u8(base_flags | s->flags | FLAGS_UPRIGHT), material_of(s, phase));
                if (direct) {
                    if (queue(secondary) == 1) return 1;
                } else {
                    held_back = true;
                }
            }
        }

        // The element itself. Mend: rows without a shape (codes the piece
        // set leaves empty) are skipped; the DOS program had a shape for
        // every row it could meet.
        const shape3d* shape = chosen_shape(element, low);
        if (shape != nullptr) {
            const bool direct = (element->flags & SHAPE_FLAG_UNSORTED) != 0;
            const transformed_shape self =
                make(x, y, z, shape, direct ? FRAME_LAYER_GROUND : FRAME_LAYER_OBJECTS, as_u16(element->orientation),
                     size_flags == 0 ? RADIUS_WIDE : RADIUS_TILE, as_u8(base_flags | element->flags | FLAGS_UPRIGHT),
                     material_of(element, phase));
            if (direct) {
                if (queue(self) == 1) return 1;
            } else {
                append(self, 0, SORT_OBJECT);
                if (held_back) {
                    append(secondary, HELD_BACK_BIAS, SORT_OBJECT);
                    if (slots[0].depth_bias != 0) slots[0].depth_bias = CAR_UNDER_PART_BIAS;
                    if (slots[1].depth_bias != 0)
                        slots[1].depth_bias = as_i16(slots[1].depth_bias - CAR_UNDER_PART_STEP);
                }
                mask = (c == start_finish_column && r == start_finish_row) ? 0 : 0xFFFF;
            }
        }

        // Roadside sign or its debris.
        const uint8_t s = roadside_sign_indices_by_tile[trackrows[r] + c];
        // Mend: a sign index at or past the sign table's end is ignored.
        if (s != SIGN_NONE && s < ROADSIDE_SIGNS_MAX) {
            const int16_t sx = trakdata_get_i16(roadside_sign_positions, 3 * s);
            const int16_t sy = trakdata_get_i16(roadside_sign_positions, 3 * s + 1);
            const int16_t sz = trakdata_get_i16(roadside_sign_positions, 3 * s + 2);
            if (frame_state->sign_knocked_down[s] == 0) {
                const track_object_info* row =
                    frame_track_object_from_legacy_index(as_u16(SIGN_ROW_BASE + roadside_sign_shape_indices[s]));
                const shape3d* sign = ground_shape(row, low);
                if (sign != nullptr) {
                    const transformed_shape t2 = make(as_i16(sx - camera->x), as_i16(sy - camera->y),
                                                      as_i16(sz - camera->z), sign, FRAME_LAYER_OBJECTS,
                                                      as_u16(trakdata_get_i16(roadside_sign_headings, s)), RADIUS_SIGN,
                                                      as_u8(base_flags | FLAGS_UPRIGHT), 0);
                    append(t2, 0, SORT_OBJECT);
                }
            } else if (frame_state->particles_alive != 0 && frame_adaptive_active == 0) {
                for (int i = 0; i < GAME_STATE_PARTICLES; ++i) {
                    if (frame_state->particle_speed[i] == 0 || frame_state->particle_kind[i] != s + 2) continue;
                    const uint8_t shape_index = frame_state->particle_shape[i];
                    if (shape_index >= PARTICLE_SCENE_OBJECT_ROWS) continue;
                    curtransshape_ptr->x = as_i16(sx + as_i16(sar32(frame_state->particle_x[i], 6)) - camera->x);
                    curtransshape_ptr->y = as_i16(sy + as_i16(sar32(frame_state->particle_y[i], 6)) - camera->y);
                    curtransshape_ptr->z = as_i16(sz + as_i16(sar32(frame_state->particle_z[i], 6)) - camera->z);
                    frame_add_dynamic_shape(&particle_scene_objects[shape_index], i, as_u8(base_flags | FLAGS_GROUND),
                                            0, 0, camera);
                }
            }
        }
    }

    // Cars.
    const bool wide = (size_flags & TRACK_PIECE_TWO_COLUMNS) != 0;
    const bool tall = (size_flags & TRACK_PIECE_TWO_ROWS) != 0;
    auto on_tile = [&](const frame_car_slot& slot) {
        if (slot.column == CAR_NOT_PLACED) return false;
        const bool column_ok = slot.column == c || (wide && slot.column == c + 1);
        const bool row_ok = slot.row == r || (tall && slot.row == r + 1);
        return column_ok && row_ok;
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

    // Start flag before the first input.
    if (frame_state->race_mode == 0) {
        const bool column_ok = start_finish_column == c || (wide && start_finish_column == c + 1);
        const bool row_ok = start_finish_row == r || (tall && start_finish_row == r + 1);
        if (column_ok && row_ok) add_start_flag(camera, base_flags, mask);
    }

    frame_draw_sorted_shapes(slots);
    return 0;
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

void frame_bind_object_shapes()
{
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
        const uint16_t a = as_u16((camera_heading + cloud_heading_offsets[k] + run_game_random) & 1023);
        if (a >= CLOUD_VISIBLE_LOW && a <= CLOUD_VISIBLE_HIGH) continue;
        matrix3 turn;
        mat_rot_y(&turn, a);
        const vector3 base = {0, as_i16(CLOUD_HEIGHT - camera->y), CLOUD_DISTANCE};
        vector3 turned, p;
        mat_mul_vector(&base, &turn, &turned);
        mat_mul_vector(&turned, roll_pitch, &p);
        if (p.z <= CLOUD_MIN_Z) continue;
        const shape3d* shape = &game3dshapes[cloud_slots[k]];
        if (shape->vertices == nullptr) continue;
        const transformed_shape t = make(p.x, p.y, p.z, shape, FRAME_LAYER_CLOUDS, as_u16(-camera_heading), RADIUS_TILE,
                                         as_u8(base_flags | FLAGS_CLOUD), 0);
        queue(t);
    }
}

int16_t frame_find_car_wheel(const car_state* car, const car_spec* spec, const visible_tile_list* list,
                             uint8_t* out_column, uint8_t* out_row)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    int best = -1;
    for (int w = 0; w < 4; ++w) {
        int32_t column = 0, row = 0;
        wheel_tile(m, car, spec, w, &column, &row);
        const bool on_grid = tile_on_grid(column, row);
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
    if (best < 0) return 0;
    bool all_grass = true;
    for (int w = 0; w < 4; ++w)
        if (car->wheel_surface[w] != SURFACE_GRASS) all_grass = false;
    if (all_grass) return 0;
    const vector3 up = {0, UP_PROBE, 0};
    vector3 world, view;
    mat_mul_vector(&up, &m, &world);
    mat_mul_vector(&world, &mat_temp, &view);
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
    if ((cameramode == CAMERA_IN_CAR && followOpponentFlag != 0) || car->crash_state == IN_WATER) return;
    uint8_t c = CAR_NOT_PLACED, r = 0;
    slots[1].depth_bias = frame_find_car_wheel(car, slot1_spec(), list, &c, &r);
    slots[1].column = c;
    slots[1].row = r;
}

int16_t frame_draw_tiles(const visible_tile_list* list, const frame_camera* camera, frame_car_slot slots[2],
                         uint8_t base_flags, uint8_t material_phase)
{
    for (int k = list->start; k < list->count; ++k) {
        if (list->state[k] != VISIBLE_DRAW) continue;
        // A full queue leaves out what no longer fits; the classic mode goes
        // on with the next tile.
        if (draw_entry(list, k, camera, slots, base_flags, material_phase) == 1 && keenscan_enabled != 0) return 1;
    }
    return 0;
}

void frame_add_car(const car_state* car, int car_index, uint16_t row, shape3d* car1, car_wheel_vertex_state* wheels,
                   const vector3* base_wheels, const car_front_wheel_centers* centres, rect* layer_rect,
                   rect* crash_rect, const frame_camera* camera, uint8_t low_detail, uint8_t flags, uint8_t material,
                   int16_t depth_bias)
{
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
    if (frame_state->particles_alive != 0 && (flags & SHAPE_FLAG_GHOST) == 0 && frame_adaptive_active == 0) {
        for (int i = 0; i < GAME_STATE_PARTICLES; ++i) {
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
    if (low_detail != 0) {
        shape = low_shape(info);
        if (shape == nullptr && keenscan_enabled != 0) shape = full_shape(info);
    } else if (keenscan_enabled != 0 || detail_level <= 2) {
        shape = full_shape(info);
    } else {
        shape = low_shape(info);
    }
    if (shape == nullptr || shape->vertices == nullptr) return;
    if (shape == car1)
        shape3d_update_car_wheel_vertices(car1, CAR_WHEEL_FIRST_VERTEX, car->steering, car->suspension, wheels,
                                          base_wheels, centres);
    transformed_shape t{};
    t.x = as_i16(as_i16(sar32(car->pos_x, 6)) - camera->x + offset.x);
    t.y = as_i16(as_i16(sar32(car->pos_y, 6)) - camera->y + offset.y);
    t.z = as_i16(as_i16(sar32(car->pos_z, 6)) - camera->z + offset.z);
    t.shape = shape;
    uint8_t f;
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
    append(t, depth_bias, as_u8(row));
}

void frame_add_dynamic_shape(const track_object_info* row, int particle, uint8_t flags, uint8_t material,
                             int16_t depth_bias, const frame_camera* camera)
{
    const shape3d* shape = full_shape(row);
    if (frame_adaptive_active != 0) {
        // The piece's tile from its world position (16-bit sums, as the
        // camera-relative position was made).
        const int column = sar16(as_i16(curtransshape_ptr->x + camera->x), 10);
        const int tile_row = GRID_LAST - sar16(as_i16(curtransshape_ptr->z + camera->z), 10);
        const tile_detail_flag f = frame_adaptive_flags(&frame_adaptive, column, tile_row);
        if (f == TILE_DETAIL_HIDDEN) return;
        if (f == TILE_DETAIL_LOW && low_shape(row) != nullptr) shape = low_shape(row);
    }
    if (shape == nullptr || shape->vertices == nullptr) return;
    transformed_shape& t = *curtransshape_ptr;
    t.shape = shape;
    t.bounds = &frame_layer_rects[FRAME_LAYER_OBJECTS];
    t.flags = flags;
    t.material = material;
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
    if (count > 1 && keenscan_enabled == 0) heapsort_by_order(count, transformedshape_zarray, transformedshape_indices);
    for (int i = 0; i < count; ++i) {
        const int16_t index = transformedshape_indices[i];
        const uint8_t type = transformed_shape_sort_types[index];
        const transformed_shape& t = currenttransshape[index];
        if (type == SORT_PLAYER_CAR || type == SORT_OTHER_CAR) {
            const car_state& car = type == SORT_PLAYER_CAR ? frame_state->player : frame_state->opponent;
            backlights_paint_override = car.braking != 0 ? BACKLIGHTS_ON : BACKLIGHTS_OFF;
        }
        const int16_t result = shape3d_transform_and_queue(&t);
        if (result == 1) return 1;
        if (result != 0) continue;
        if (type == SORT_PLAYER_CAR && frame_state->player.crash_state == CRASHED) slots[0].drawn_while_crashed = 1;
        if (type == SORT_OTHER_CAR && (t.flags & SHAPE_FLAG_GHOST) == 0 && frame_state->opponent.crash_state == CRASHED)
            slots[1].drawn_while_crashed = 1;
    }
    return 0;
}

void frame_car_render_offset(vector3* out, const car_state* car, const shape3d* car_shape)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    const vector3 down = {0, as_i16(-shape3d_car_ground_offset(car_shape)), 0};
    mat_mul_vector(&down, &m, out);
    // A car with a wheel on grass sinks by 0 or 1 by where that wheel
    // stands, else by 2.
    int sink = 2;
    for (int w = 0; w < 4; ++w) {
        if (car->wheel_surface[w] != SURFACE_GRASS) continue;
        const int x = car->wheel_positions[3 * w], z = car->wheel_positions[3 * w + 2];
        const int e = ((z ^ x) >> 8) & 1;
        if (e < sink) sink = e;
    }
    out->y = as_i16(out->y - sink);
}

tile_detail_flag frame_adaptive_car_flags(const car_state* car, const car_spec* spec)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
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
    if (cameramode == CAMERA_IN_CAR && frame_current_view.followed.car == car) return;
    render_hooks.shape3d_hires_shadow_car(as_i16(as_i16(sar32(car->pos_x, 6)) - camera->x),
                                          as_i16(as_i16(sar32(car->pos_y, 6)) - camera->y),
                                          as_i16(as_i16(sar32(car->pos_z, 6)) - camera->z), as_u16(-car->yaw),
                                          spec->collision_box[CAR_BOX_HALF_WIDTH],
                                          spec->collision_box[CAR_BOX_HALF_LENGTH]);
    render_hooks.shape3d_hires_shadow_model(car_shape);
}

void frame_draw_adaptive_debris(const frame_camera* camera, frame_car_slot slots[2], uint8_t base_flags)
{
    sorted_list_empty();
    const bool opponent = gameconfig.opponent_number != 0;
    vector3 offsets[2];
    frame_car_render_offset(&offsets[0], &frame_state->player, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2]);
    if (opponent)
        frame_car_render_offset(&offsets[1], &frame_state->opponent, &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2]);
    for (int i = 0; i < GAME_STATE_PARTICLES; ++i) {
        if (frame_state->particle_speed[i] == 0) continue;
        const uint8_t kind = frame_state->particle_kind[i];
        const uint8_t shape_index = frame_state->particle_shape[i];
        // Mend: a debris shape index past the debris rows is skipped.
        if (shape_index >= PARTICLE_SCENE_OBJECT_ROWS) continue;
        const track_object_info* row = &particle_scene_objects[shape_index];
        if (kind == 0 || (kind == 1 && opponent)) {
            const car_state* car = kind == 0 ? &frame_state->player : &frame_state->opponent;
            place_car_debris(car, i, camera, &offsets[kind]);
            frame_add_dynamic_shape(row, i, as_u8(base_flags | FLAGS_ADAPTIVE_CAR_DEBRIS),
                                    kind == 0 ? gameconfig.player_car_colour : gameconfig.opponent_car_colour, 0,
                                    camera);
        } else if (kind >= 2) {
            const int s = kind - 2;
            // Mend: a sign index at or past the sign table's end is ignored.
            if (s >= ROADSIDE_SIGNS_MAX || frame_state->sign_knocked_down[s] == 0) continue;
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
