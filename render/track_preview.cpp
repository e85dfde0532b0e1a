// SPDX-License-Identifier: GPL-2.0-or-later
// The track preview: sky, panorama and ground, then every tile from the far
// row to the near one, each drawn at once so nearer tiles cover farther ones
// (the high-resolution picture draws them all at once, with its depth buffer).
#include "render/track_preview.h"

#include <cstring>

#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/race_assets.h"
#include "render/render_hooks.h"
#include "render/raster_2d.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/skybox.h"
#include "runtime/legacy_int.h"
#include "runtime/vector_helpers.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

rect trackpreview_cliprect = {0, SCREEN_WIDTH, 0, SCREEN_HEIGHT};

namespace {

constexpr uint8_t GRID = 30;
constexpr uint8_t FIRST_MULTI_TILE_PART = 253;
constexpr uint8_t SLOPE_FIRST = 7;
constexpr uint8_t SLOPE_LAST = 10;
constexpr uint8_t TERRAIN_HILL_TOP = 6;
constexpr uint8_t TERRAIN_WATER_LAST = 5; // terrains 1..5 are the lake and its corners
constexpr uint8_t ELEVATED_CORNER_FIRST = 105;
constexpr uint8_t ELEVATED_CORNER_LAST = 108;
constexpr uint8_t FLAGS_GROUND = 0x05;
constexpr uint8_t FLAGS_UPRIGHT = 0x04;
constexpr uint16_t RADIUS = 1024;
constexpr int PANORAMA_LEFT = 2;   // "sce3"
constexpr int PANORAMA_RIGHT = 3;  // "sce4"
// The hill pieces under a raised element, by its size flags.
const char* const hill_piece_names[4] = {"high", "hig1", "hig2", "hig3"};

const shape3d* named_shape(const char* name)
{
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i)
        if (std::strncmp(game_shape_names[i], name, GAME_SHAPE_NAME_BYTES) == 0) return &game3dshapes[i];
    return nullptr;
}

// The camera-relative position at half scale. The difference is taken in 32
// bits: the far rows lie more than 32767 units from the camera.
int16_t half_relative(int32_t value, int16_t camera) { return as_i16(sar32(value - camera, 1)); }

uint8_t material_of(const track_object_info* row) { return as_i8(row->surface) < 0 ? 0 : row->surface; }

// The shapes grow no rectangle; their records point here.
rect preview_bounds = empty_rect;

struct tile_queue {
    transformed_shape* out;
    int count;

    void add(const shape3d* shape, int32_t x, int32_t y, int32_t z, int16_t yaw, uint8_t flags, uint8_t material)
    {
        if (shape == nullptr || shape->vertices == nullptr || count >= TRACK_PREVIEW_TILE_SHAPES) return;
        transformed_shape& t = out[count++];
        t = transformed_shape{};
        t.x = half_relative(x, track_preview_camera_x);
        t.y = half_relative(y, track_preview_camera_y);
        t.z = half_relative(z, track_preview_camera_z);
        t.shape = shape;
        t.bounds = &preview_bounds;
        t.yaw = yaw;
        t.cull_radius = RADIUS;
        t.flags = flags;
        t.material = material;
    }

    // Terrain t of tile (column, row); full or low-detail shape.
    void terrain(uint8_t t, int column, int row, int16_t height, bool full)
    {
        // Mend: a terrain code above 18 has no row and a tile off the grid
        // has no place; the DOS program read past the tables. Neither draws.
        if (t == 0 || t > TERRAIN_CODE_LAST || column < 0 || column >= GRID || row < 0 || row >= GRID) return;
        const track_object_info* info = &terrain_scene_objects[t];
        const shape3d* shape = static_cast<const shape3d*>(full ? info->shape : info->low_detail_shape);
        add(shape, track_column_centers[column], height, track_row_centers[row], info->orientation, FLAGS_GROUND, 0);
    }
};

} // namespace

uint16_t track_preview_pitch()
{
    const int16_t radius = as_i16(polarRadius2D(as_i16(track_preview_target_x - track_preview_camera_x),
                                                as_i16(track_preview_target_z - track_preview_camera_z)));
    return as_u16(polarAngle(as_i16(track_preview_target_y - track_preview_camera_y), radius));
}

int16_t track_preview_horizon_row()
{
    const vector3 horizon = {track_preview_horizon_x, track_preview_horizon_y, track_preview_horizon_z};
    vector3 turned;
    mat_mul_vector(&horizon, mat_rot_zxy(0, track_preview_pitch(), 0, 1), &turned);
    int16_t point[2];
    vector_to_point(&turned, point);
    return point[1] < 0 ? 0 : point[1];
}

int track_preview_tile_shapes(uint8_t column, uint8_t row, transformed_shape* out)
{
    tile_queue q{out, 0};
    if (column >= GRID || row >= GRID) return 0;
    uint8_t e = track_element_cell(column, row);
    uint8_t t = track_terrain_cell(column, row);
    if (e >= FIRST_MULTI_TILE_PART) return 0;
    if (e != 0 && t >= SLOPE_FIRST && t <= SLOPE_LAST) {
        e = subst_hillroad_track(t, e);
        t = 0;
    }
    const bool raised = t == TERRAIN_HILL_TOP;
    const int16_t height = raised ? hillHeightConsts[1] : 0;
    if (raised) {
        if (e == 0) q.terrain(t, column, row, height, false);
    } else if (e >= ELEVATED_CORNER_FIRST && e <= ELEVATED_CORNER_LAST) {
        for (int j = 0; j < 4; ++j) {
            const int c = column + (j & 1), r = row + (j >> 1);
            if (c < GRID && r < GRID) q.terrain(track_terrain_cell(c, r), c, r, 0, true);
        }
    } else {
        q.terrain(t, column, row, 0, false);
    }

    const track_object_info* element = e != 0 ? trkObjectList_row(e) : nullptr;
    if (element == nullptr) return q.count;
    // The full-grid view draws the water under the piece's other tiles too.
    const uint8_t size = element->size_flags & 3;
    if (keenscan_enabled != 0 && !raised && (e < ELEVATED_CORNER_FIRST || e > ELEVATED_CORNER_LAST) && size != 0) {
        for (int dr = 0; dr <= ((size & 1) != 0 ? 1 : 0); ++dr) {
            for (int dc = 0; dc <= ((size & 2) != 0 ? 1 : 0); ++dc) {
                if (dc == 0 && dr == 0) continue;
                const int c = column + dc, r = row + dr;
                if (c >= GRID || r >= GRID) continue;
                const uint8_t own = track_terrain_cell(c, r);
                if (own >= 1 && own <= TERRAIN_WATER_LAST) q.terrain(own, c, r, 0, false);
            }
        }
    }
    const int32_t x = track_object_base_x(element, column);
    const int32_t z = track_object_base_z(element, row);
    if (raised) q.add(named_shape(hill_piece_names[element->size_flags & 3]), x, height, z, 0, FLAGS_GROUND, 0);
    if (element->second_element != 0) {
        const track_object_info* second = trkObjectList_row(element->second_element);
        if (second != nullptr && second->low_detail_shape != nullptr)
            q.add(static_cast<const shape3d*>(second->low_detail_shape), x, height, z, element->orientation,
                  FLAGS_GROUND, material_of(second));
    }
    q.add(static_cast<const shape3d*>(element->low_detail_shape), x, height, z, element->orientation,
          as_u8(element->flags | FLAGS_UPRIGHT), material_of(element));
    return q.count;
}

void draw_track_preview()
{
    const uint16_t pitch = track_preview_pitch();
    const int16_t horizon = track_preview_horizon_row();

    const int16_t sky_rows = as_i16(horizon - skybox[SKYBOX_MIN_HEIGHT]);
    if (sky_rows >= 1) {
        sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, sky_rows);
        sprite_clear_target(as_u8(skybox[SKYBOX_SKY_COLOUR]));
    }
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, TRACK_PREVIEW_PANORAMA_BOTTOM);
    skybox_copy_image(PANORAMA_LEFT, 0, as_i16(horizon - skybox[PANORAMA_LEFT]));
    skybox_copy_image(PANORAMA_RIGHT, SCREEN_WIDTH, as_i16(horizon - skybox[PANORAMA_RIGHT]));
    if (horizon < SCREEN_HEIGHT) {
        sprite_set_target_clip_bounds(0, SCREEN_WIDTH, horizon, SCREEN_HEIGHT);
        sprite_clear_target(as_u8(skybox[SKYBOX_GROUND_COLOUR]));
    }
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT);
    select_cliprect_rotate(0, pitch, 0, &trackpreview_cliprect, 1);

    transformed_shape shapes[TRACK_PREVIEW_TILE_SHAPES];
    for (uint8_t row = 0; row < GRID; ++row) {
        for (uint8_t column = 0; column < GRID; ++column) {
            const int n = track_preview_tile_shapes(column, row, shapes);
            for (int i = 0; i < n; ++i) shape3d_transform_and_queue(&shapes[i]);
            // The classic picture paints tile after tile, nearer over
            // farther; the high-resolution one resolves depth per pixel and
            // draws the whole grid at once.
            if (render_hooks.hires_enabled() == 0) shape3d_render_queued_primitives();
        }
    }
    if (render_hooks.hires_enabled() != 0) shape3d_render_queued_primitives();
}

void track_preview_reset() { trackpreview_cliprect = {0, SCREEN_WIDTH, 0, SCREEN_HEIGHT}; }
