// SPDX-License-Identifier: GPL-2.0-or-later
// The visible tiles in the race view's 3D queue, in the classic order: per
// entry its fences, ground, element and secondary part, sign or its debris,
// the cars on it and the start flag, each tile's upright objects depth-sorted.
#include "render/frame_scene_tiles.h"

#include "render/frame_adaptive.h"
#include "render/frame_scene_cars.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

using namespace frame_scene;

namespace {

constexpr uint8_t TERRAIN_HILL_TOP = 6;
constexpr uint8_t TERRAIN_WATER_LAST = 5; // terrains 1..5 are the lake and its corners
constexpr uint8_t FENCE_CODE = 214;  // the fence row; 215 is the corner row
constexpr uint8_t ELEVATED_CORNER_FIRST = 105;
constexpr uint8_t ELEVATED_CORNER_LAST = 108;
constexpr uint8_t SIGN_NONE = 255;
constexpr uint16_t SIGN_ROW_BASE = 212;
constexpr uint16_t RADIUS_WIDE = 2048;
constexpr uint16_t RADIUS_SIGN = 100;
constexpr int16_t HELD_BACK_BIAS = -2048;
constexpr int16_t CAR_UNDER_PART_BIAS = -1024;
constexpr int16_t CAR_UNDER_PART_STEP = 1024;
constexpr int16_t FLAG_HALF_WIDTH = 36;
constexpr int16_t FLAG_LIFT = 56;
constexpr int16_t FLAG_POLE_DISTANCE = 438;
constexpr uint16_t FLAG_KEY_MASK = 0xF800;

// Shapes named by the frame code itself.
constexpr int SLOT_HIGH = 43;
constexpr int SLOT_TRUK = 111;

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

// The entry's detail: 1 low, 0 full, -1 when the adaptive detail hides it.
int entry_detail(const visible_tile_list* list, int k, int c, int r, uint8_t size_flags)
{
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
        if (f == TILE_DETAIL_HIDDEN) return -1;
        if ((f & TILE_DETAIL_LOW) != 0) low = 1;
    }
    return low;
}

// The full-grid view draws no covered entry, so the water under the other
// tiles of a piece comes with the piece; 1 when the queue is full.
int16_t queue_piece_water(const frame_camera* camera, int c, int r, uint8_t t, uint8_t e,
                          const track_object_info* element, uint8_t size_flags, uint8_t low, uint8_t base_flags)
{
    if (keenscan_enabled != 0 && element != nullptr && size_flags != 0 &&
        (e < ELEVATED_CORNER_FIRST || e > ELEVATED_CORNER_LAST || t == TERRAIN_HILL_TOP)) {
        for (int dr = 0; dr <= ((size_flags & TRACK_PIECE_TWO_ROWS) != 0 ? 1 : 0); ++dr) {
            for (int dc = 0; dc <= ((size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1 : 0); ++dc) {
                if (dc == 0 && dr == 0) continue;
                const int tc = c + dc < GRID_LAST ? c + dc : GRID_LAST;
                const int tr = r + dr < GRID_LAST ? r + dr : GRID_LAST;
                const uint8_t own = track_terrain_cell(tc, tr);
                if (own == 0 || own > TERRAIN_WATER_LAST) continue;
                if (queue_terrain(camera, tc, tr, own, 0, low, base_flags) == 1) return 1;
            }
        }
    }
    return 0;
}

// The entry's own ground: its terrain, the hill top (under an element only
// its height), or the four tiles' terrain under an elevated corner; 1 when
// the queue is full.
int16_t queue_entry_ground(const frame_camera* camera, int c, int r, uint8_t t, uint8_t e, uint8_t low,
                           uint8_t base_flags, int16_t* height)
{
    if (t == TERRAIN_HILL_TOP) {
        if (e == 0) {
            if (queue_terrain(camera, c, r, t, hillHeightConsts[1], low, base_flags) == 1) return 1;
        } else {
            *height = hillHeightConsts[1];
        }
    } else if (e >= ELEVATED_CORNER_FIRST && e <= ELEVATED_CORNER_LAST) {
        const int tiles[4][2] = {{c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r + 1}};
        for (const auto& tile : tiles) {
            if (!tile_on_grid(tile[0], tile[1])) continue;
            const uint8_t own = track_terrain_cell(tile[0], tile[1]);
            if (own == 0 || adaptive_hidden(tile[0], tile[1])) continue;
            if (queue_terrain(camera, tile[0], tile[1], own, 0, low, base_flags) == 1) break;
        }
    } else if (t != 0) {
        if (queue_terrain(camera, c, r, t, 0, low, base_flags) == 1) return 1;
    }
    return 0;
}

// Hill fill under a raised element.
void queue_hill_fill(int16_t x, int16_t y, int16_t z, uint8_t size_flags, uint8_t base_flags)
{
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

// The secondary part and the element at (x, y, z): a direct one is queued at
// once, the others go to the sorted list, the secondary part held back behind
// the element and the cars' biases lowered under it. Sets the car depth mask;
// 1 when the queue is full.
int16_t queue_element_parts(const track_object_info* element, uint8_t size_flags, int c, int r, int16_t x, int16_t y,
                            int16_t z, frame_car_slot slots[2], uint8_t low, uint8_t base_flags, uint8_t phase,
                            uint16_t* mask)
{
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
            *mask = (c == start_finish_column && r == start_finish_row) ? 0 : 0xFFFF;
        }
    }
    return 0;
}

// Roadside sign of tile (c, r) or its debris.
void add_sign(const frame_camera* camera, int c, int r, uint8_t low, uint8_t base_flags)
{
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

// The element of the entry with its hill fill, parts and sign; 1 when the
// queue is full.
int16_t queue_element(const track_object_info* element, uint8_t size_flags, int c, int r, int16_t height,
                      const frame_camera* camera, frame_car_slot slots[2], uint8_t low, uint8_t base_flags,
                      uint8_t phase, uint16_t* mask)
{
    int16_t x = as_i16(((size_flags & TRACK_PIECE_TWO_COLUMNS) ? track_column_position(as_u16(c + 1))
                                                                : track_column_centers[c]) -
                       camera->x);
    int16_t z = as_i16(((size_flags & TRACK_PIECE_TWO_ROWS) ? track_row_position(as_u16(r)) : track_row_centers[r]) -
                       camera->z);
    const int16_t y = as_i16(height - camera->y);
    if (height != 0) queue_hill_fill(x, y, z, size_flags, base_flags);
    if (queue_element_parts(element, size_flags, c, r, x, y, z, slots, low, base_flags, phase, mask) == 1) return 1;
    add_sign(camera, c, r, low, base_flags);
    return 0;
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
    const int detail = entry_detail(list, k, c, r, size_flags);
    if (detail < 0) return 0;
    const uint8_t low = as_u8(detail);

    queue_fences(list, camera, c, r, size_flags, low, base_flags);

    if (queue_piece_water(camera, c, r, t, e, element, size_flags, low, base_flags) == 1) return 1;
    int16_t height = 0;
    if (queue_entry_ground(camera, c, r, t, e, low, base_flags, &height) == 1) return 1;

    uint16_t mask = 0;
    sorted_list_empty();
    if (element != nullptr &&
        queue_element(element, size_flags, c, r, height, camera, slots, low, base_flags, phase, &mask) == 1)
        return 1;

    frame_add_cars_on_tile(c, r, size_flags, camera, slots, low, base_flags, mask);

    // Start flag before the first input.
    if (frame_state->race_mode == 0 && piece_on_tile(c, r, size_flags, start_finish_column, start_finish_row))
        add_start_flag(camera, base_flags, mask);

    frame_draw_sorted_shapes(slots);
    return 0;
}
}  // namespace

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
