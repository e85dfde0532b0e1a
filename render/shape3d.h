// SPDX-License-Identifier: GPL-2.0-or-later
// 3D shapes in memory: the shape3d view of a loaded entry, the table of 130
// shapes with the 116 named scenery slots, the two scenery banks and the
// vertex accessors through which car wheels and the finish flag are posed.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

// A loaded shape; it points into its bank's entry and owns nothing.
struct shape3d {
    uint16_t vertex_count;
    uint8_t* vertices;  // V x (i16 x, y, z)
    uint16_t primitive_count;
    uint16_t paint_count;
    uint8_t* primitives;  // the stream
    uint8_t* cull1;       // P x u32 visibility masks
    uint8_t* cull2;       // P x u32 facing masks
    // One past the last byte that may be read for the shape: the end of the
    // memory-manager chunk that holds its entry (the entry itself when it
    // lies in no chunk, so nothing past it is read).
    const uint8_t* data_end;
};

constexpr int GAME_SHAPE_SLOTS = 130;
constexpr int GAME_SHAPE_NAMED_SLOTS = 116;
constexpr int GAME_SHAPE_NAME_BYTES = 5;
// Car slots, filled by the car-bank loader.
constexpr int GAME_SHAPE_PLAYER_DEBRIS = 116;    // ..119: "exp0".."exp3"
constexpr int GAME_SHAPE_OPPONENT_DEBRIS = 120;  // ..123
constexpr int GAME_SHAPE_PLAYER_CAR0 = 124;      // 126 "car1", 128 "car2"
constexpr int GAME_SHAPE_OPPONENT_CAR0 = 125;    // 127 "car1", 129 "car2"
// Free resource memory the scenery banks need: more than this many bytes.
constexpr uint32_t SHAPE3D_LOAD_MIN_FREE_BYTES = 64999;

// Drawing kind per primitive type: 0 polygon, 1 line, 2 sphere, 3 wheel,
// 4 never drawn, 5 point.
extern const uint8_t primtypetab[16];

extern shape3d game3dshapes[GAME_SHAPE_SLOTS];
extern const char game_shape_names[GAME_SHAPE_NAMED_SLOTS][GAME_SHAPE_NAME_BYTES];
extern uint8_t* game1ptr;
extern uint8_t* game2ptr;
extern uint8_t* curshapeptr;

// Fills a shape3d from an entry of a bank that passed the load check.
void shape3d_init_shape(uint8_t* entry, shape3d* out);
// 1 when `free_bytes` of resource memory are enough for the scenery banks.
int shape3d_has_room(uint32_t free_bytes);
// Loads "game1" and "game2" and fills slots 0..115: 0 loaded, 1 when there is
// not enough resource memory (nothing loaded, both bank pointers null).
uint16_t shape3d_load_all();
// Frees whichever scenery bank is loaded; the table is left as it is.
void shape3d_free_all();
// Vertex `index` of a shape. An index not below the vertex count reads
// (0, 0, 0) and writes nothing.
void shape3d_vertex_read(const shape3d* shape, uint16_t index, vector3* out);
void shape3d_vertex_write(shape3d* shape, uint16_t index, const vector3* value);
