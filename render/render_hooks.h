// SPDX-License-Identifier: GPL-2.0-or-later
// What the classic renderer asks of the layers above it, as one table of
// function pointers: the high-resolution mirror of every 8-bit byte it changes,
// the high-resolution 3D scene that shadows the classic queue, the shell's
// mouse-cursor checks around saved dialog backgrounds and the ghost car the
// race frame draws. Every entry has a working no-op default; a front end
// installs its own.
#pragma once

#include <cstdint>

struct sprite;
struct shape3d;
struct car_state;
struct car_spec;
struct rect;

// The ghost's camera record: the chase camera position, its previous
// position, the trackside camera index, the ghost's tick and its end tick.
struct ghost_camera_record {
    int16_t chase[3];
    int16_t previous[3];
    uint16_t trackside_index;  // low half of the u32 at byte 12
    uint16_t tick;             // high half
    int16_t end_tick;
};
constexpr int GHOST_CAMERA_RECORD_SIZE = 18;

// A camera-space vertex of the high-resolution 3D path.
struct shape3d_hires_vertex {
    double x, y, z;
};

struct render_hook_table {
    // --- the high-resolution mirror (all defaults: mode off, nothing to do) ---
    // One byte of the page at this offset is about to be written.
    void (*hires_write)(const uint8_t* page, uint16_t offset, uint8_t colour);
    // count consecutive bytes from the offset (wrapping at 65536) are about to
    // be written: the same as count calls of hires_write, in one call.
    void (*hires_write_run)(const uint8_t* page, uint16_t offset, uint16_t count, uint8_t colour);
    // count bytes from the source page are about to be combined into the
    // destination page by the raster mode (0 AND, 1 OR, 2 copy, 3 mapped
    // through remap, which is null where the blit has no map). Offsets wrap
    // at 65536.
    void (*hires_raster)(const uint8_t* destination_page, uint16_t destination_offset, const uint8_t* source_page,
                         uint16_t source_offset, uint16_t count, uint16_t mode, const uint8_t* remap);
    // A window's page is given back: its high-resolution copy is dropped.
    void (*hires_forget)(const uint8_t* page);

    // --- the shell's cursor checks (dialog backgrounds) ---
    // Before the screen is drawn on: removes the cursor. Default: no cursor.
    void (*mouse_draw_opaque_check)();
    // After the screen was drawn: puts the cursor back. Its value is what
    // sprite_pop_background returns. Default: no cursor, 0.
    uint16_t (*mouse_draw_transparent_check)();

    // --- the high-resolution 3D scene (defaults: mode off, nothing kept) ---
    // 1 while the high-resolution mode is on.
    int (*hires_enabled)();
    // Opens a high-resolution frame on the target's page: 1, or 0 when the
    // mode is off or a frame is open already.
    int (*hires_begin)(const sprite* target);
    void (*hires_end)();
    // An empty scene (every new camera and the end of each render pass).
    void (*shape3d_hires_reset)();
    // 1.0, or 0.5 for the half-scale views.
    void (*shape3d_hires_set_model_scale)(double scale);
    // An object's primitives start at this queue index; kind 1, or 2 for
    // objects that write no depth.
    void (*shape3d_hires_begin_shape)(uint32_t first_primitive, uint32_t kind);
    void (*shape3d_hires_set_shadow_receiver)(uint32_t receiver);
    // One queued primitive: its queue index, kind (0 polygon, 1 line, 2
    // sphere, 3 wheel, 5 point), its vertex indexes into the camera-space
    // vertices (null on the classic path, where the mode is off and nothing
    // is projected) and the primitive's flags byte (bit 1: attached).
    void (*shape3d_hires_queue)(uint32_t index, uint16_t kind, uint16_t count, const uint8_t* indexes,
                                const shape3d_hires_vertex* vertices, uint16_t flags);
    // The outcode of a camera-space vertex against the view window (1 above,
    // 2 below, 4 left, 8 right). Default: 0.
    uint16_t (*shape3d_hires_clip_flags)(double x, double y, double z);
    // 1 when the queued polygon may show (with cull: faces the camera).
    // Default: 0.
    int (*shape3d_hires_polygon_visible)(uint32_t index, int cull);
    // Grows a low-resolution rectangle by the queued primitive. Default: nothing.
    void (*shape3d_hires_update_bounds)(uint32_t index, uint16_t kind, rect* bounds);
    // The ground's plane for the camera at this position. Default: nothing.
    void (*shape3d_hires_ground_begin)(int16_t x, int16_t y, int16_t z);
    void (*shape3d_hires_batch_begin)();
    // Scene entry `index` drawn with its colours, material mode (fill kind)
    // and pattern; bit 7 of the kind marks a ghost.
    void (*shape3d_hires_render)(uint32_t index, uint16_t kind, uint16_t colour, uint16_t colour2,
                                 uint16_t wheel_colour, uint16_t material_mode, uint16_t pattern);
    int (*shape3d_hires_batch_end)();

    // --- the cars' shadows in the high-resolution scene (defaults: none) ---
    // A frame's shadows start, for the camera at this position.
    void (*shape3d_hires_shadows_begin)(int16_t x, int16_t y, int16_t z);
    // A car casts a shadow: its position relative to the camera, its yaw and
    // the half extents of its footprint.
    void (*shape3d_hires_shadow_car)(int16_t x, int16_t y, int16_t z, uint16_t yaw, double half_size_x,
                                     double half_size_z);
    // The model of the car registered just before.
    void (*shape3d_hires_shadow_model)(const shape3d* model);
    // Car shapes were loaded or freed: what was kept of their models goes.
    void (*shape3d_hires_shadow_models_reset)();
    // 1 while a car casts a shadow in this frame. Default: 0.
    int (*shape3d_hires_shadows_active)();
    // 1 when the box of these camera-space vertices (1..10) may hold a
    // shadow. Default: 0.
    int (*shape3d_hires_shadow_overlap)(const shape3d_hires_vertex* vertices, uint32_t count);
    // A polygon that may receive a shadow (grille: a pattern with holes):
    // its receiver number, 0 for none. Default: 0.
    uint32_t (*shape3d_hires_shadow_polygon)(const shape3d_hires_vertex* vertices, uint32_t count, int grille);
    // The queued primitive is drawn on this receiver.
    void (*shape3d_hires_set_shadow_surface)(uint32_t primitive, uint32_t surface);
    // After the scene: the shadows into the open frame.
    void (*shape3d_hires_draw_shadows)();

    // --- the high-resolution sky (defaults: nothing drawn, nothing kept) ---
    // A panorama picture (bank index, picture index, its size) was blitted at
    // (x, y) into the target.
    void (*skybox_hires_draw)(const sprite* target, int16_t scenery, int16_t picture, uint16_t width, uint16_t height,
                              int16_t x, int16_t y);
    // Draws the whole sky of a race view at high resolution: 1 when it drew.
    int (*skybox_hires_render)(const sprite* target, const uint16_t* layout, uint8_t* const* pictures, int16_t scenery,
                               const void* matrix, int16_t up_sign, uint16_t heading, int16_t camera_y,
                               uint8_t detail);
    // Drops the high-resolution sky pictures.
    void (*skybox_hires_unload)();
    // The game's palette (768 bytes of 6-bit components) was set.
    void (*skybox_hires_set_palette)(const uint8_t* palette);

    // --- the ghost car of ghost racing (defaults: no ghost) ---
    // The ghost car's state, or null when no ghost races. Default: null.
    const car_state* (*ghost_car_state)();
    // The ghost's camera record, or null. Default: null.
    const ghost_camera_record* (*ghost_camera_state)();
    // The ghost car's simulation data, or null. Default: null.
    const car_spec* (*ghost_car_simd)();
    // The ghost car's colour byte. Default: 0.
    uint8_t (*ghost_car_material)();
};

extern const render_hook_table render_hook_defaults;
extern render_hook_table render_hooks;

// Puts every entry back to its default.
void render_hooks_reset();
