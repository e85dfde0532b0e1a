// SPDX-License-Identifier: GPL-2.0-or-later
// The live game state, race configuration, snapshot area and "trakdata"
// block; start-line set-up, seeking through snapshots, and the field-by-field
// little-endian image of game_state.
#include "simulation/game_state.h"

#include <cstring>

#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/video_geometry.h"
#include "simulation/car_data.h"
#include "simulation/owoot_rule.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

game_state state;
game_config gameconfig;
game_config gameconfigcopy;

uint16_t framespersec = 20;
uint16_t checkpoint_frame_interval = 600;
uint16_t timer_ticks_per_frame = 5;
const int8_t* steerWhlRespTable_ptr = nullptr;

int16_t frame_callback_countdown = 0;
int16_t slow_replay_countdown = 0;
uint16_t elapsed_time1 = 0;
uint16_t elapsed_time2 = 0;
int16_t race_exit_request = 0;
int16_t race_start_sequence_state = 0;
int16_t start_flag_animation = 0;
int16_t is_in_replay = 0;
uint16_t replay_recording_flags = 0;

uint8_t* cvxptr = nullptr;

uint8_t* trakdata_ptr = nullptr;
uint8_t* track_primary_route_links = nullptr;
uint8_t* track_alternate_route_links = nullptr;
uint8_t* opponent_route_track_indices = nullptr;
uint8_t* player_aero_resistance_table = nullptr;
uint8_t* opponent_aero_resistance_table = nullptr;
uint8_t* reserved_trackside_camera_words = nullptr;
uint8_t* trackside_camera_ground_heights = nullptr;
uint8_t* roadside_sign_headings = nullptr;
uint8_t* trackside_camera_positions = nullptr;
uint8_t* roadside_sign_positions = nullptr;
uint8_t* track_highscore_table = nullptr;
uint8_t* sprite_background_state_stack = nullptr;
uint8_t* replay_header_buffer = nullptr;
uint8_t* track_element_map = nullptr;
uint8_t* track_terrain_map = nullptr;
uint8_t* replay_input_buffer = nullptr;
uint8_t* track_route_element_ids = nullptr;
uint8_t* track_route_traversal_flags = nullptr;
uint8_t* roadside_sign_indices_by_tile = nullptr;
uint8_t* track_and_directory_backup = nullptr;
uint8_t* track_route_columns = nullptr;
uint8_t* track_route_rows = nullptr;
uint8_t* roadside_sign_shape_indices = nullptr;

uint16_t track_column_positions[TRACK_GRID];
uint16_t terrainpos[TRACK_GRID];
uint16_t track_column_centers[TRACK_GRID];
uint16_t terraincenterpos[TRACK_GRID];
uint16_t track_row_positions[TRACK_GRID];
uint16_t track_row_centers[TRACK_GRID];
uint16_t trackrows[TRACK_GRID];
uint16_t terrainrows[TRACK_GRID];

// ---------------------------------------------------------------------------
// trakdata

namespace {

// Byte offset of table[index] (word index) inside "trakdata", or -1 when it
// lies outside the block.
// DOS quirk: reads and writes before or past a table stay inside the block and
// reach its neighbours, as they did in the DOS program. Kept on purpose:
// replays depend on what those neighbours hold.
// Mend: the DOS program went on outside the block; here such a read gives 0
// and such a write is dropped, so nothing outside the block is touched.
int32_t trakdata_word_offset(const uint8_t* table, int index)
{
    if (trakdata_ptr == nullptr || table == nullptr) return -1;
    const int64_t ofs = static_cast<int64_t>(table - trakdata_ptr) + 2 * static_cast<int64_t>(index);
    if (ofs < 0 || ofs + 2 > TRAKDATA_SIZE) return -1;
    return static_cast<int32_t>(ofs);
}

}  // namespace

int16_t trakdata_get_i16(const uint8_t* table, int index)
{
    const int32_t ofs = trakdata_word_offset(table, index);
    return ofs < 0 ? int16_t{0} : le_read_i16(trakdata_ptr + ofs);
}

void trakdata_set_i16(uint8_t* table, int index, int16_t value)
{
    const int32_t ofs = trakdata_word_offset(table, index);
    if (ofs >= 0) le_write_i16(trakdata_ptr + ofs, value);
}

void init_video_geometry_flags()
{
    video_shape_width_scale = 1;
    video_x_alignment = 1;
    video_x_alignment_mask = -1;
    video_buffer_height_divisor = 1;
}

void init_row_tables()
{
    for (int i = 0; i < TRACK_GRID; i++) {
        track_column_positions[i] = terrainpos[i] = static_cast<uint16_t>(1024 * i);
        track_column_centers[i] = terraincenterpos[i] = static_cast<uint16_t>(1024 * i + 512);
        track_row_positions[i] = static_cast<uint16_t>(29696 - 1024 * i);
        track_row_centers[i] = static_cast<uint16_t>(30208 - 1024 * i);
        trackrows[i] = static_cast<uint16_t>(30 * (29 - i));
        terrainrows[i] = static_cast<uint16_t>(30 * i);
    }
}

namespace {
bool cell_on_grid(int column, int row) { return column >= 0 && column < TRACK_GRID && row >= 0 && row < TRACK_GRID; }
}  // namespace

// The element map holds its rows from the south, the terrain map from the
// north; trackrows and terrainrows give their offsets by row from the north.
// Mend: a cell off the grid (a filler on the grid's north or west edge points
// to one) gives 0, no piece, where the DOS program read outside the map.
uint8_t track_element_cell(int column, int row)
{
    if (track_element_map == nullptr || !cell_on_grid(column, row)) return 0;
    return track_element_map[trackrows[row] + column];
}

uint8_t track_terrain_cell(int column, int row)
{
    if (track_terrain_map == nullptr || !cell_on_grid(column, row)) return 0;
    return track_terrain_map[terrainrows[row] + column];
}

// Tile t from the south is row 29 - t from the north. A negative t lies off
// the grid; it is turned away here, where 29 - t could overflow.
uint8_t track_element_at(int t, int column) { return t < 0 ? 0 : track_element_cell(column, TRACK_GRID - 1 - t); }

uint8_t track_terrain_at(int t, int column) { return t < 0 ? 0 : track_terrain_cell(column, TRACK_GRID - 1 - t); }

void trakdata_set_views(uint8_t* b)
{
    trakdata_ptr = b;
    track_primary_route_links = b + TRAKDATA_OFS_PRIMARY_LINKS;
    track_alternate_route_links = b + TRAKDATA_OFS_ALTERNATE_LINKS;
    opponent_route_track_indices = b + TRAKDATA_OFS_OPPONENT_ROUTE;
    player_aero_resistance_table = b + TRAKDATA_OFS_PLAYER_AERO;
    opponent_aero_resistance_table = b + TRAKDATA_OFS_OPPONENT_AERO;
    reserved_trackside_camera_words = b + TRAKDATA_OFS_RESERVED_CAMERA_WORDS;
    trackside_camera_ground_heights = b + TRAKDATA_OFS_CAMERA_GROUND_HEIGHTS;
    roadside_sign_headings = b + TRAKDATA_OFS_SIGN_HEADINGS;
    trackside_camera_positions = b + TRAKDATA_OFS_CAMERA_POSITIONS;
    roadside_sign_positions = b + TRAKDATA_OFS_SIGN_POSITIONS;
    track_highscore_table = b + TRAKDATA_OFS_HIGHSCORE;
    sprite_background_state_stack = b + TRAKDATA_OFS_SPRITE_STACK;
    replay_header_buffer = b + TRAKDATA_OFS_REPLAY_HEADER;
    track_element_map = b + TRAKDATA_OFS_ELEMENT_MAP;
    track_terrain_map = b + TRAKDATA_OFS_TERRAIN_MAP;
    replay_input_buffer = b + TRAKDATA_OFS_REPLAY_INPUT;
    track_route_element_ids = b + TRAKDATA_OFS_ROUTE_ELEMENT_IDS;
    track_route_traversal_flags = b + TRAKDATA_OFS_ROUTE_TRAVERSAL;
    roadside_sign_indices_by_tile = b + TRAKDATA_OFS_SIGN_BY_TILE;
    track_and_directory_backup = b + TRAKDATA_OFS_BACKUP;
    track_route_columns = b + TRAKDATA_OFS_ROUTE_COLUMNS;
    track_route_rows = b + TRAKDATA_OFS_ROUTE_ROWS;
    roadside_sign_shape_indices = b + TRAKDATA_OFS_SIGN_SHAPES;
}

void init_trackdata() { trakdata_set_views(mmgr_alloc_resbytes("trakdata", TRAKDATA_SIZE)); }

void reset_race_loop_state()
{
    frame_callback_countdown = 1;
    slow_replay_countdown = 2;
    elapsed_time2 = 0;
    race_exit_request = 0;
    race_start_sequence_state = 0;
    start_flag_animation = 0;
}

void init_race_data()
{
    init_trackdata();
    reset_race_loop_state();
    static const uint8_t tobal_seed[6] = {'t', 'o', 'b', 'a', 'l', '\0'};
    init_tobalrandom(tobal_seed);
}

// ---------------------------------------------------------------------------
// Start line

void init_carstate_from_simd(car_state* car, const car_spec* simd, uint8_t transmission, int32_t x, int32_t y,
                             int32_t z, int16_t yaw)
{
    car->pos_x = x;
    car->pos_y = as_i32(static_cast<int64_t>(y) + 512);
    car->pos_z = z;
    car->prev_x = x;
    car->prev_y = y;
    car->prev_z = z;
    car->yaw = yaw;
    car->pitch = car->roll = 0;
    car->slope_accel = 0;
    car->steering = 0;
    car->collision_yaw = 0;
    car->braking = car->accelerating = 0;
    car->gear = 1;
    car->rpm = car->prev_rpm = car->rpm_target = simd->idle_rpm;
    car->speed_delta = 0;
    car->drive_speed = car->speed = car->prev_speed = 0;
    car->gear_ratio = simd->gear_ratio[1];
    car->gear_ratio_hi = static_cast<uint16_t>(simd->gear_ratio[1] >> 8);
    car->knob_x = car->knob_target_x = static_cast<int16_t>(simd->knob_x[1]);
    car->knob_y = car->knob_target_y = static_cast<int16_t>(simd->knob_y[1]);
    car->route_index = 0;
    car->front_contact = 2;
    car->rear_contact = 2;
    car->contact_total = 4;
    car->drift_angle = car->yaw_rate = car->slip_accum = car->grip_required = 0;
    car->grip_available = 1000;
    car->route_angle = 0;
    for (int w = 0; w < 4; w++) {
        car->wheel_surface[w] = 1;
        car->wheel_vertical_speed[w] = 0;
        car->suspension[w] = 0;
        car->wheel_push[w] = 0;
        car->suspension_rest[w] = 0;
    }
    car->owoot_direction = 0;
    car->owoot_jump_piece = car->owoot_jump_row = 0;
    car->owoot_jump_state = 0;
    // DOS quirk: the division truncates toward zero, so -65 * 64 - 1 gives -65,
    // not -66 as the shift elsewhere would. Kept on purpose: the first tick's
    // wheel and body points start from these values in replays.
    const int16_t wx = as_i16(legacy_s32_div_or_zero(x, 64));
    const int16_t wy = as_i16(legacy_s32_div_or_zero(y, 64));
    const int16_t wz = as_i16(legacy_s32_div_or_zero(z, 64));
    for (int p = 0; p < 4; p++) {
        car->wheel_positions[3 * p] = car->body_points[3 * p] = wx;
        car->wheel_positions[3 * p + 1] = car->body_points[3 * p + 1] = wy;
        car->wheel_positions[3 * p + 2] = car->body_points[3 * p + 2] = wz;
    }
    if (owoot_enabled != 0) car->owoot_route_piece = car->owoot_gate = 0;
    car->auto_gearbox = transmission;
    car->skid_timer = car->sliding = car->collided = car->crash_state = 0;
    car->shifting = car->shift_timer = car->lap_flag = car->route_point_index = 0;
    car->event_flags = 1;
}

namespace {

void select_frame_rate_settings()
{
    steerWhlRespTable_ptr = framespersec == 10 ? steerWhlRespTable_10fps : steerWhlRespTable_20fps;
    checkpoint_frame_interval = as_u16(framespersec * 30);
    timer_ticks_per_frame = legacy_u16_div_or_zero(100, framespersec);
}

void clear_snapshots()
{
    elapsed_time1 = 0;
    for (uint16_t k = 0; k < SNAPSHOT_SLOTS; k++) {
        uint8_t* image = gamestate_snapshot_image(k);
        if (image) image[GS_OFS_SNAPSHOT_VALID] = 0;
    }
}

int16_t m(int16_t v, int16_t k) { return multiply_and_scale(v, k); }
int16_t sin_at(int32_t a) { return sin_fast(as_u16(a)); }
int16_t cos_at(int32_t a) { return cos_fast(as_u16(a)); }

// A grid table entry at a signed index (the start tile always lies on the grid).
// Mend: the DOS program indexed the table with the raw byte; an index off the
// grid reads 0 here instead of a word outside the table.
uint16_t grid_entry(const uint16_t* table, int8_t i) { return i >= 0 && i < TRACK_GRID ? table[i] : 0; }

void start_line_init(int16_t mode)
{
    const int16_t a = track_angle;
    const int8_t c = start_finish_column;
    const int8_t r = start_finish_row;
    // Mend: the DOS program indexed the two-entry table with the flag itself;
    // any flag other than 0 counts as the hill, so the read stays inside it.
    const int16_t h = hillHeightConsts[hillFlag != 0 ? 1 : 0];

    reset_race_loop_state();

    state.end_countdown = 0;
    state.end_countdown_target = 1;
    state.player_prev_route_index = 0;
    std::memset(state.sign_knocked_down, 0, sizeof state.sign_knocked_down);
    state.snapshot_valid = 1;
    state.race_mode = 0;
    state.end_reason = 0;
    state.trackside_camera_index[0] = state.trackside_camera_index[1] = 0;
    for (int i = 0; i < GAME_STATE_PARTICLES; i++) state.particle_speed[i] = 0;

    const int16_t cam_x = as_i16(1024 * c + m(sin_at(a + 768), 512) + m(sin_at(a + 512), 4096));
    const int16_t cam_y = as_i16(h + 960);
    const int16_t cam_z =
        as_i16(grid_entry(track_row_positions, r) + m(cos_at(a + 512), 4096) + m(cos_at(a + 768), 512));
    int16_t* cameras[4] = {state.player_camera, state.opponent_camera, state.player_camera_previous,
                           state.opponent_camera_previous};
    for (int16_t* cam : cameras) {
        cam[0] = cam_x;
        cam[1] = cam_y;
        cam[2] = cam_z;
    }

    state.travDist = 0;
    state.frame = state.total_finish_time = state.opponent_finish_time = 0;
    state.pEndFrame = state.oEndFrame = state.penalty = 0;
    state.impactSpeed = state.topSpeed = state.jumpCount = 0;

    const int16_t cx = as_i16(grid_entry(track_column_centers, c) + m(sin_at(a + 512), 210));
    const int16_t cz = as_i16(grid_entry(track_row_centers, r) + m(cos_at(a + 512), 210));
    const int32_t y = h * 64;
    const int32_t px = as_i16(cx + m(sin_at(a + 256), 36)) * 64;
    const int32_t pz = as_i16(cz + m(cos_at(a + 256), 36)) * 64;
    init_carstate_from_simd(&state.player, &simd_player, gameconfig.player_transmission, px, y, pz, as_i16(-a));

    state.player_route_mode = state.route_retry = 0;
    state.direction_indicator = state.opponent_proximity = 0;
    state.player_route_index = 0;
    state.last_matched_tile[0] = state.last_matched_tile[1] = static_cast<uint16_t>(static_cast<int16_t>(c));
    state.last_matched_tile[2] = state.last_matched_tile[3] = static_cast<uint16_t>(static_cast<int16_t>(r));

    if (mode != -2) {
        get_track_route_point(state.player.route_index, &state.player.route_point,
                              as_i8(state.player.route_point_index), nullptr);
        state.player.route_point_index++;
    }

    const int32_t ox = as_i16(cx + m(sin_at(a + 768), 36)) * 64;
    const int32_t oz = as_i16(cz + m(cos_at(a + 768), 36)) * 64;
    // The computer car always drives with the automatic gearbox.
    init_carstate_from_simd(&state.opponent, &simd_opponent, 1, ox, y, oz, as_i16(-a));

    if (gameconfig.opponent_number != 0 && mode != -2) {
        opponent_route_advance(state.opponent.route_point_index);
        state.opponent.route_point_index++;
    }
    state.particles_alive = 0;
}

}  // namespace

void init_game_state(int16_t mode)
{
    if (mode == -1) clear_snapshots();
    select_frame_rate_settings();
    if (mode == -3) return;
    start_line_init(mode);
}

void init_game_state_with_frame_rate(uint16_t fps)
{
    framespersec = fps;
    gameconfig.frames_per_second = as_u8(fps);
    gameconfig.byte23 = as_u8(fps >> 8);
    init_game_state(-1);
}

void init_game_state_with_frame_rate_byte(uint8_t fps)
{
    framespersec = fps;
    gameconfig.frames_per_second = fps;
    init_game_state(-1);
}

// ---------------------------------------------------------------------------
// Snapshots and seeking

uint16_t gamestate_snapshot_slot(uint16_t tick)
{
    // DOS quirk: only slot 20 is read as 19 (tick 12000 at 20 ticks per
    // second); 21 and beyond stay as they are. Kept on purpose: seeking starts
    // from the slots the DOS program chose.
    const uint16_t slot = legacy_u16_div_or_zero(tick, checkpoint_frame_interval);
    return slot == SNAPSHOT_SLOTS ? static_cast<uint16_t>(SNAPSHOT_SLOTS - 1) : slot;
}

// Mend: the DOS program wrote and read slot k of "cvx" without a bound, past
// the area at 10 ticks per second (slots 20..39) or for long replays; here a
// slot beyond the area has no image, and taking it stores nothing.
uint8_t* gamestate_snapshot_image(uint16_t slot)
{
    if (cvxptr == nullptr || slot >= SNAPSHOT_SLOTS) return nullptr;
    return cvxptr + GAME_STATE_SIZE * slot;
}

int gamestate_take_snapshot(uint16_t slot)
{
    uint8_t* image = gamestate_snapshot_image(slot);
    if (image == nullptr) return 0;
    gamestate_serialize(image, &state);
    return 1;
}

namespace {

bool snapshot_is_valid(uint16_t slot)
{
    const uint8_t* image = gamestate_snapshot_image(slot);
    return image != nullptr && image[GS_OFS_SNAPSHOT_VALID] != 0;
}

// Mend: at 10 ticks per second a 12000-tick window reaches slots 20..39,
// which "cvx" does not hold (no snapshot is taken there), where the DOS program
// read past the area. Seeking into them starts from the newest slot that
// exists and re-simulates the rest, which gives the same state since a
// snapshot only stores what stepping reproduces.
uint16_t existing_slot(uint16_t slot)
{
    return slot < SNAPSHOT_SLOTS ? slot : static_cast<uint16_t>(SNAPSHOT_SLOTS - 1);
}

}  // namespace

void restore_gamestate(uint16_t t)
{
    uint16_t source;
    const uint16_t interval = checkpoint_frame_interval;
    if (t == 0) {
        if (elapsed_time1 == 0 && !snapshot_is_valid(0)) {
            select_frame_rate_settings();
            start_line_init(0);
            return;
        }
        source = 0;
    } else if (static_cast<int16_t>(state.frame) > static_cast<int32_t>(t)) {
        source = existing_slot(gamestate_snapshot_slot(t));
    } else {
        uint16_t k = existing_slot(gamestate_snapshot_slot(t));
        for (;;) {
            if (state.frame >= as_u16(k * interval)) return;
            if (snapshot_is_valid(k)) break;
            if (k == 0 || state.frame >= as_u16((k - 1) * interval)) return;
            k--;
        }
        source = k;
    }
    const uint8_t* image = gamestate_snapshot_image(source);
    if (image == nullptr) return;  // no snapshot area reserved
    gamestate_deserialize(&state, image);
    init_tobalrandom(state.random_state);
    elapsed_time2 = state.frame;
}

// ---------------------------------------------------------------------------
// Serialisation

namespace {

struct image_writer {
    uint8_t* p;
    void i32(int32_t v) { le_write_i32(p, v); p += 4; }
    void i16(int16_t v) { le_write_i16(p, v); p += 2; }
    void u16(uint16_t v) { le_write_u16(p, v); p += 2; }
    void u8(uint8_t v) { *p++ = v; }
};

struct image_reader {
    const uint8_t* p;
    int32_t i32() { const int32_t v = le_read_i32(p); p += 4; return v; }
    int16_t i16() { const int16_t v = le_read_i16(p); p += 2; return v; }
    uint16_t u16() { const uint16_t v = le_read_u16(p); p += 2; return v; }
    uint8_t u8() { return *p++; }
};

// One walk over the layout serves both directions, so writing and reading can
// never disagree on an offset.
template <typename Io, typename Car>
void walk_car(Io& io, Car* c)
{
    io(c->pos_x); io(c->pos_y); io(c->pos_z);
    io(c->prev_x); io(c->prev_y); io(c->prev_z);
    io(c->yaw); io(c->pitch); io(c->roll);
    io(c->slope_accel); io(c->steering);
    io(c->rpm); io(c->prev_rpm); io(c->rpm_target);
    io(c->speed_delta); io(c->drive_speed); io(c->speed); io(c->prev_speed);
    io(c->gear_ratio); io(c->gear_ratio_hi);
    io(c->knob_x); io(c->collision_yaw); io(c->knob_y);
    io(c->knob_target_x); io(c->knob_target_y);
    io(c->drift_angle); io(c->yaw_rate); io(c->slip_accum);
    io(c->grip_required); io(c->grip_available); io(c->route_angle); io(c->route_index);
    for (auto& v : c->wheel_vertical_speed) io(v);
    for (auto& v : c->suspension) io(v);
    io(c->owoot_direction);
    io(c->owoot_jump_piece); io(c->owoot_jump_row); io(c->owoot_jump_state);
    for (auto& v : c->wheel_push) io(v);
    for (auto& v : c->suspension_rest) io(v);
    for (auto& v : c->wheel_positions) io(v);
    for (auto& v : c->body_points) io(v);
    for (auto& v : c->route_point.middle) io(v);
    for (auto& v : c->route_point.edge_a) io(v);
    for (auto& v : c->route_point.edge_b) io(v);
    io(c->route_point.legacy_reversed);
    io(c->owoot_route_piece); io(c->owoot_gate);
    io(c->braking); io(c->accelerating); io(c->gear);
    io(c->front_contact); io(c->rear_contact); io(c->contact_total);
    for (auto& v : c->wheel_surface) io(v);
    io(c->skid_timer); io(c->sliding); io(c->collided); io(c->crash_state);
    io(c->shifting); io(c->shift_timer); io(c->auto_gearbox); io(c->lap_flag);
    io(c->route_point_index); io(c->event_flags);
}

template <typename Io, typename State>
void walk_state(Io& io, State* s)
{
    for (auto& v : s->particle_x) io(v);
    for (auto& v : s->particle_y) io(v);
    for (auto& v : s->particle_z) io(v);
    for (auto& v : s->player_camera) io(v);
    for (auto& v : s->opponent_camera) io(v);
    for (auto& v : s->player_camera_previous) io(v);
    for (auto& v : s->opponent_camera_previous) io(v);
    io(s->end_countdown); io(s->end_countdown_target);
    io(s->travDist);
    io(s->frame); io(s->total_finish_time); io(s->opponent_finish_time);
    io(s->pEndFrame); io(s->oEndFrame); io(s->penalty);
    io(s->impactSpeed); io(s->topSpeed); io(s->jumpCount);
    io.car(&s->player);
    io.car(&s->opponent);
    io(s->player_route_index); io(s->player_prev_route_index);
    for (auto& v : s->last_matched_tile) io(v);
    for (auto& v : s->particle_spin_a) io(v);
    for (auto& v : s->particle_spin_b) io(v);
    for (auto& v : s->particle_heading) io(v);
    for (auto& v : s->particle_speed) io(v);
    for (auto& v : s->particle_vertical_speed) io(v);
    for (auto& v : s->random_state) io(v);
    io(s->snapshot_valid); io(s->race_mode); io(s->end_reason);
    for (auto& v : s->trackside_camera_index) io(v);
    io(s->opponent_speed_class);
    for (auto& v : s->sign_knocked_down) io(v);
    io(s->particles_alive);
    for (auto& v : s->particle_shape) io(v);
    for (auto& v : s->particle_kind) io(v);
    io(s->player_route_mode); io(s->route_retry);
    io(s->direction_indicator); io(s->opponent_proximity);
    io(s->spare);
}

struct write_io {
    image_writer w;
    void operator()(const int32_t& v) { w.i32(v); }
    void operator()(const int16_t& v) { w.i16(v); }
    void operator()(const uint16_t& v) { w.u16(v); }
    void operator()(const uint8_t& v) { w.u8(v); }
    void car(const car_state* c) { walk_car(*this, c); }
};

struct read_io {
    image_reader r;
    void operator()(int32_t& v) { v = r.i32(); }
    void operator()(int16_t& v) { v = r.i16(); }
    void operator()(uint16_t& v) { v = r.u16(); }
    void operator()(uint8_t& v) { v = r.u8(); }
    void car(car_state* c) { walk_car(*this, c); }
};

}  // namespace

uint16_t gamestate_serialize(uint8_t* buffer, const game_state* gs)
{
    write_io io{{buffer}};
    walk_state(io, gs);
    return static_cast<uint16_t>(io.w.p - buffer);
}

void gamestate_write_carstate(uint8_t** cursor, const car_state* car)
{
    write_io io{{*cursor}};
    walk_car(io, car);
    *cursor = io.w.p;
}

void gamestate_deserialize(game_state* gs, const uint8_t* buffer)
{
    read_io io{{buffer}};
    walk_state(io, gs);
}

void gamestate_read_carstate(const uint8_t** cursor, car_state* car)
{
    read_io io{{*cursor}};
    walk_car(io, car);
    *cursor = io.r.p;
}
