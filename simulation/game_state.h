// SPDX-License-Identifier: GPL-2.0-or-later
// The race's whole state: the game_state and car_state records, the live
// instance `state`, the race configuration `gameconfig`, the snapshot area
// "cvx", the "trakdata" block with its tables, the grid coordinate tables and
// the routines that put them into their starting condition or seek in time.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Serialised sizes. The host records below are plain structs; their images
// (state dumps, snapshots) are written field by field, little-endian.
constexpr int GAME_STATE_SIZE = 1120;
constexpr int CAR_STATE_SIZE = 208;
constexpr int ROUTE_POINT_SIZE = 20;
constexpr int GAME_CONFIG_SIZE = 26;

constexpr int GAME_STATE_PARTICLES = 24;
constexpr int GAME_STATE_SIGNS = 48;

// Offsets of the serialised game_state image.
constexpr int GS_OFS_PARTICLE_X = 0;
constexpr int GS_OFS_PARTICLE_Y = 96;
constexpr int GS_OFS_PARTICLE_Z = 192;
constexpr int GS_OFS_PLAYER_CAMERA = 288;
constexpr int GS_OFS_OPPONENT_CAMERA = 294;
constexpr int GS_OFS_PLAYER_CAMERA_PREVIOUS = 300;
constexpr int GS_OFS_OPPONENT_CAMERA_PREVIOUS = 306;
constexpr int GS_OFS_END_COUNTDOWN = 312;
constexpr int GS_OFS_END_COUNTDOWN_TARGET = 314;
constexpr int GS_OFS_TRAVDIST = 316;
constexpr int GS_OFS_FRAME = 320;
constexpr int GS_OFS_TOTAL_FINISH_TIME = 322;
constexpr int GS_OFS_OPPONENT_FINISH_TIME = 324;
constexpr int GS_OFS_PENDFRAME = 326;
constexpr int GS_OFS_OENDFRAME = 328;
constexpr int GS_OFS_PENALTY = 330;
constexpr int GS_OFS_IMPACTSPEED = 332;
constexpr int GS_OFS_TOPSPEED = 334;
constexpr int GS_OFS_JUMPCOUNT = 336;
constexpr int GS_OFS_PLAYER = 338;
constexpr int GS_OFS_OPPONENT = 546;
constexpr int GS_OFS_PLAYER_ROUTE_INDEX = 754;
constexpr int GS_OFS_PLAYER_PREV_ROUTE_INDEX = 756;
constexpr int GS_OFS_LAST_MATCHED_TILE = 758;
constexpr int GS_OFS_PARTICLE_SPIN_A = 766;
constexpr int GS_OFS_PARTICLE_SPIN_B = 814;
constexpr int GS_OFS_PARTICLE_HEADING = 862;
constexpr int GS_OFS_PARTICLE_SPEED = 910;
constexpr int GS_OFS_PARTICLE_VERTICAL_SPEED = 958;
constexpr int GS_OFS_RANDOM_STATE = 1006;
constexpr int GS_OFS_SNAPSHOT_VALID = 1012;
constexpr int GS_OFS_RACE_MODE = 1013;
constexpr int GS_OFS_END_REASON = 1014;
constexpr int GS_OFS_TRACKSIDE_CAMERA_INDEX = 1015;
constexpr int GS_OFS_OPPONENT_SPEED_CLASS = 1017;
constexpr int GS_OFS_SIGN_KNOCKED_DOWN = 1018;
constexpr int GS_OFS_PARTICLES_ALIVE = 1066;
constexpr int GS_OFS_PARTICLE_SHAPE = 1067;
constexpr int GS_OFS_PARTICLE_KIND = 1091;
constexpr int GS_OFS_PLAYER_ROUTE_MODE = 1115;
constexpr int GS_OFS_ROUTE_RETRY = 1116;
constexpr int GS_OFS_DIRECTION_INDICATOR = 1117;
constexpr int GS_OFS_OPPONENT_PROXIMITY = 1118;
constexpr int GS_OFS_SPARE = 1119;

// Offsets inside a serialised car_state.
constexpr int CS_OFS_POS = 0;
constexpr int CS_OFS_PREV = 12;
constexpr int CS_OFS_YAW = 24;
constexpr int CS_OFS_STEERING = 32;
constexpr int CS_OFS_RPM = 34;
constexpr int CS_OFS_SPEED = 44;
constexpr int CS_OFS_GEAR_RATIO = 48;
constexpr int CS_OFS_ROUTE_INDEX = 74;
constexpr int CS_OFS_SUSPENSION = 84;
constexpr int CS_OFS_OWOOT_DIRECTION = 92;
constexpr int CS_OFS_WHEEL_POSITIONS = 116;
constexpr int CS_OFS_BODY_POINTS = 140;
constexpr int CS_OFS_ROUTE_POINT = 164;
constexpr int CS_OFS_OWOOT_ROUTE_PIECE = 184;
constexpr int CS_OFS_BRAKING = 188;
constexpr int CS_OFS_GEAR = 190;
constexpr int CS_OFS_WHEEL_SURFACE = 194;
constexpr int CS_OFS_CRASH_STATE = 201;
constexpr int CS_OFS_EVENT_FLAGS = 207;

// ---------------------------------------------------------------------------
// Records.

// Route target of a car: middle point (y = -1 means on the ground), edge
// point A, edge point B, all i16 x, y, z in world units, then a word whose low
// byte is 1 when the route connection carries a reversed-vector offset (the
// high byte stays 0; the follow camera tests the word as a whole).
struct route_point {
    int16_t middle[3];
    int16_t edge_a[3];
    int16_t edge_b[3];
    uint16_t legacy_reversed;
};

struct car_state {
    int32_t pos_x, pos_y, pos_z;     // 1/64 world unit
    int32_t prev_x, prev_y, prev_z;  // before the last motion step
    int16_t yaw, pitch, roll;        // 10-bit angles, yaw 0 faces +z
    int16_t slope_accel;
    int16_t steering;  // -240..240
    uint16_t rpm;
    uint16_t prev_rpm;
    uint16_t rpm_target;  // idle rpm, set at car set-up
    int16_t speed_delta;
    uint16_t drive_speed;
    uint16_t speed;
    uint16_t prev_speed;
    uint16_t gear_ratio;
    uint16_t gear_ratio_hi;
    int16_t knob_x;
    int16_t collision_yaw;
    int16_t knob_y;
    int16_t knob_target_x, knob_target_y;
    int16_t drift_angle;
    int16_t yaw_rate;
    int16_t slip_accum;
    int16_t grip_required;
    int16_t grip_available;
    int16_t route_angle;
    int16_t route_index;  // -1 none
    int16_t wheel_vertical_speed[4];
    int16_t suspension[4];  // -384..384
    int16_t owoot_direction;
    int16_t owoot_jump_piece, owoot_jump_row;
    int16_t owoot_jump_state;
    int16_t wheel_push[4];
    int16_t suspension_rest[4];
    int16_t wheel_positions[12];  // x, y, z of the four wheels
    int16_t body_points[12];      // x, y, z of the four body corners
    struct route_point route_point;
    int16_t owoot_route_piece;
    int16_t owoot_gate;
    uint8_t braking;
    uint8_t accelerating;
    uint8_t gear;
    uint8_t front_contact;  // sum of the front wheels' surface codes
    uint8_t rear_contact;   // sum of the rear wheels' surface codes
    uint8_t contact_total;
    uint8_t wheel_surface[4];  // 0 air, 1..3 road, 4 grass, 5 water
    uint8_t skid_timer;
    uint8_t sliding;
    uint8_t collided;
    uint8_t crash_state;  // 0 racing, 1 crashed, 2 water, 3 finished
    uint8_t shifting;
    uint8_t shift_timer;
    uint8_t auto_gearbox;
    uint8_t lap_flag;
    uint8_t route_point_index;
    uint8_t event_flags;
};

struct game_state {
    int32_t particle_x[GAME_STATE_PARTICLES];
    int32_t particle_y[GAME_STATE_PARTICLES];
    int32_t particle_z[GAME_STATE_PARTICLES];
    int16_t player_camera[3];
    int16_t opponent_camera[3];
    int16_t player_camera_previous[3];
    int16_t opponent_camera_previous[3];
    int16_t end_countdown;
    int16_t end_countdown_target;
    int32_t travDist;
    uint16_t frame;
    uint16_t total_finish_time;
    uint16_t opponent_finish_time;
    uint16_t pEndFrame;
    uint16_t oEndFrame;
    uint16_t penalty;
    uint16_t impactSpeed;
    uint16_t topSpeed;
    uint16_t jumpCount;
    car_state player;
    car_state opponent;
    int16_t player_route_index;
    int16_t player_prev_route_index;
    uint16_t last_matched_tile[4];  // column, column, row, row
    int16_t particle_spin_a[GAME_STATE_PARTICLES];
    int16_t particle_spin_b[GAME_STATE_PARTICLES];
    int16_t particle_heading[GAME_STATE_PARTICLES];
    int16_t particle_speed[GAME_STATE_PARTICLES];  // 0 = slot free
    // 24 signed 16-bit vertical speeds stored as low byte, high byte.
    uint8_t particle_vertical_speed[2 * GAME_STATE_PARTICLES];
    uint8_t random_state[6];
    uint8_t snapshot_valid;
    uint8_t race_mode;   // 0 no input yet, 1 racing, 2 demonstration route
    uint8_t end_reason;  // 0 running, 1 crash, 2 water, 3 finish, 4 abort
    uint8_t trackside_camera_index[2];
    uint8_t opponent_speed_class;
    uint8_t sign_knocked_down[GAME_STATE_SIGNS];
    uint8_t particles_alive;
    uint8_t particle_shape[GAME_STATE_PARTICLES];
    uint8_t particle_kind[GAME_STATE_PARTICLES];
    uint8_t player_route_mode;
    uint8_t route_retry;
    uint8_t direction_indicator;
    uint8_t opponent_proximity;
    uint8_t spare;  // never written by the simulation
};

// The race configuration; also the 26-byte header of a replay file
// (byte layout and the copy to and from a header image: replay_header.h).
struct game_config {
    char player_car_id[4];
    uint8_t player_car_colour;
    uint8_t player_transmission;  // 1 automatic, 0 manual
    uint8_t opponent_number;      // 0 none, else N of "opp" + N
    char opponent_car_id[4];
    uint8_t opponent_car_colour;
    uint8_t opponent_transmission;  // not read by the simulation
    char track_name[9];             // NUL-terminated
    uint8_t frames_per_second;      // byte 22: 20 or 10
    uint8_t byte23;                 // not carried between header and gameconfig
    uint16_t replay_length;         // ticks, at most 12000
};

// ---------------------------------------------------------------------------
// Limits.
constexpr uint16_t REPLAY_MAX_TICKS = 12000;
constexpr int SNAPSHOT_SLOTS = 20;  // game_state images in "cvx"
constexpr int32_t SNAPSHOT_AREA_SIZE = SNAPSHOT_SLOTS * GAME_STATE_SIZE;  // 22400
constexpr int32_t TRAKDATA_SIZE = 27635;
constexpr int TRACK_GRID = 30;
constexpr int TRACK_CELLS = 900;
constexpr int TRACK_MAP_SIZE = 1802;
// The scenery byte of a track map (after the 900 element codes) and the
// sceneries it can name, each with a sky of its own.
constexpr int TRACK_SCENERY_BYTE = 900;
constexpr uint8_t TRACK_SCENERIES = 5;
constexpr int ROUTE_PIECES_MAX = 901;
constexpr int ROADSIDE_SIGNS_MAX = 48;
constexpr int TRACKSIDE_CAMERAS_MAX = 64;

// ---------------------------------------------------------------------------
// Globals.
extern game_state state;
extern game_config gameconfig;
extern game_config gameconfigcopy;

// Per-frame-rate settings.
extern uint16_t framespersec;               // 20 or 10
extern uint16_t checkpoint_frame_interval;  // framespersec * 30
extern uint16_t timer_ticks_per_frame;      // 100 / framespersec
extern const int8_t* steerWhlRespTable_ptr;
// The two steering response tables (64 signed bytes each) belong to the
// player tick module, which defines them.
extern const int8_t steerWhlRespTable_20fps[64];
extern const int8_t steerWhlRespTable_10fps[64];

// Race-loop words shared by the simulation and the race loop.
extern int16_t frame_callback_countdown;
extern int16_t slow_replay_countdown;
extern uint16_t elapsed_time1;  // ticks dropped from the front of the window
extern uint16_t elapsed_time2;  // the next tick to record or release
extern int16_t race_exit_request;
extern int16_t race_start_sequence_state;
extern int16_t start_flag_animation;
// 1 while the timer releases no ticks and nothing is recorded (a paused or
// positioned replay view, its menu, a recording that has ended).
extern int16_t is_in_replay;
// 1 recorded, 2 continued from an earlier replay position, 4 viewing the
// finished race's replay.
extern uint16_t replay_recording_flags;

// The snapshot area "cvx": 20 serialised game_state images (null until reserved).
extern uint8_t* cvxptr;

// The "trakdata" block and views of its tables (in block order). Word tables
// hold little-endian i16; read and write them with trakdata_get_i16/_set_i16.
extern uint8_t* trakdata_ptr;
extern uint8_t* track_primary_route_links;       // i16[901], -1 none
extern uint8_t* track_alternate_route_links;     // i16[901]
extern uint8_t* opponent_route_track_indices;    // i16 list, ended by 0
extern uint8_t* player_aero_resistance_table;    // i16[64]
extern uint8_t* opponent_aero_resistance_table;  // i16[64]
extern uint8_t* reserved_trackside_camera_words; // i16[64]
extern uint8_t* trackside_camera_ground_heights; // i16[64]
extern uint8_t* roadside_sign_headings;          // i16[48]
extern uint8_t* trackside_camera_positions;      // 64 x (i16 x, y, z)
extern uint8_t* roadside_sign_positions;         // 48 x (i16 x, y, z)
extern uint8_t* track_highscore_table;           // 364 bytes
extern uint8_t* sprite_background_state_stack;   // 240 bytes, reserved
extern uint8_t* replay_header_buffer;            // 26 bytes
extern uint8_t* track_element_map;               // 900 codes + scenery byte
extern uint8_t* track_terrain_map;               // 900 codes + spare byte
extern uint8_t* replay_input_buffer;             // 12000 bytes
extern uint8_t* track_route_element_ids;         // u8[901]
extern uint8_t* track_route_traversal_flags;     // u8[901]
extern uint8_t* roadside_sign_indices_by_tile;   // u8[901], 255 none
extern uint8_t* track_and_directory_backup;      // 1964 bytes
extern uint8_t* track_route_columns;             // u8[901]
extern uint8_t* track_route_rows;                // u8[901]
extern uint8_t* roadside_sign_shape_indices;     // u8[48]

// Byte offsets of the tables inside "trakdata".
constexpr int TRAKDATA_OFS_PRIMARY_LINKS = 0;
constexpr int TRAKDATA_OFS_ALTERNATE_LINKS = 1802;
constexpr int TRAKDATA_OFS_OPPONENT_ROUTE = 3604;
constexpr int TRAKDATA_OFS_PLAYER_AERO = 5406;
constexpr int TRAKDATA_OFS_OPPONENT_AERO = 5534;
constexpr int TRAKDATA_OFS_RESERVED_CAMERA_WORDS = 5662;
constexpr int TRAKDATA_OFS_CAMERA_GROUND_HEIGHTS = 5790;
constexpr int TRAKDATA_OFS_SIGN_HEADINGS = 5918;
constexpr int TRAKDATA_OFS_CAMERA_POSITIONS = 6014;
constexpr int TRAKDATA_OFS_SIGN_POSITIONS = 6398;
constexpr int TRAKDATA_OFS_HIGHSCORE = 6686;
constexpr int TRAKDATA_OFS_SPRITE_STACK = 7050;
constexpr int TRAKDATA_OFS_REPLAY_HEADER = 7290;
constexpr int TRAKDATA_OFS_ELEMENT_MAP = 7316;
constexpr int TRAKDATA_OFS_TERRAIN_MAP = 8217;
constexpr int TRAKDATA_OFS_REPLAY_INPUT = 9118;
constexpr int TRAKDATA_OFS_ROUTE_ELEMENT_IDS = 21118;
constexpr int TRAKDATA_OFS_ROUTE_TRAVERSAL = 22019;
constexpr int TRAKDATA_OFS_SIGN_BY_TILE = 22920;
constexpr int TRAKDATA_OFS_BACKUP = 23821;
constexpr int TRAKDATA_OFS_ROUTE_COLUMNS = 25785;
constexpr int TRAKDATA_OFS_ROUTE_ROWS = 26686;
constexpr int TRAKDATA_OFS_SIGN_SHAPES = 27587;
static_assert(TRAKDATA_OFS_SIGN_SHAPES + 48 == TRAKDATA_SIZE, "trakdata tables fill the block");

int16_t trakdata_get_i16(const uint8_t* table, int index);
void trakdata_set_i16(uint8_t* table, int index, int16_t value);
// Points trakdata_ptr and every view above at a block of TRAKDATA_SIZE bytes:
// the "trakdata" chunk, or for a trial of a track set-up a copy of it.
void trakdata_set_views(uint8_t* block);

// Grid coordinate tables (index 0..29).
extern uint16_t track_column_positions[TRACK_GRID];  // 1024 i
extern uint16_t terrainpos[TRACK_GRID];              // 1024 i
extern uint16_t track_column_centers[TRACK_GRID];    // 1024 i + 512
extern uint16_t terraincenterpos[TRACK_GRID];        // 1024 i + 512
extern uint16_t track_row_positions[TRACK_GRID];     // 29696 - 1024 i
extern uint16_t track_row_centers[TRACK_GRID];       // 30208 - 1024 i
extern uint16_t trackrows[TRACK_GRID];               // 30 (29 - i)
extern uint16_t terrainrows[TRACK_GRID];             // 30 i

// The element and terrain codes of the map cell at (column, row), rows
// counted from the north edge (row 0, the far side; row = 29 - (z >> 10)):
// 0 off the grid or without a track data block.
uint8_t track_element_cell(int column, int row);
uint8_t track_terrain_cell(int column, int row);
// The same cell by tile t counted from the south (z >> 10) and column.
uint8_t track_element_at(int t, int column);
uint8_t track_terrain_at(int t, int column);

// ---------------------------------------------------------------------------
// Routines.
struct car_spec;  // decoded car simulation data (simulation/car_data.h)

// Sets the renderer's video geometry flags (runtime/video_geometry.h).
void init_video_geometry_flags();
void init_row_tables();
void init_trackdata();
void reset_race_loop_state();
// The race data's start-up, shared by the game and the replay-dump tool:
// the "trakdata" block, the race loop's counters and the byte generator seeded
// with the text "tobal" and its terminating zero.
void init_race_data();
void init_carstate_from_simd(car_state* car, const car_spec* simd, uint8_t transmission, int32_t x, int32_t y,
                             int32_t z, int16_t yaw);
void init_game_state(int16_t mode);
void init_game_state_with_frame_rate(uint16_t fps);
void init_game_state_with_frame_rate_byte(uint8_t fps);
void restore_gamestate(uint16_t target_frame);

// Serialisation: the 1120-byte image, field by field in layout order.
uint16_t gamestate_serialize(uint8_t* buffer, const game_state* gs);
// Writes one 208-byte car_state at *cursor and advances it.
void gamestate_write_carstate(uint8_t** cursor, const car_state* car);
void gamestate_deserialize(game_state* gs, const uint8_t* buffer);
void gamestate_read_carstate(const uint8_t** cursor, car_state* car);

// Snapshots. The slot of a tick is tick / checkpoint_frame_interval (20 read
// as 19). Slots 20 and beyond do not exist in "cvx": taking one stores
// nothing, and seeking falls back to an earlier snapshot and re-simulates.
uint16_t gamestate_snapshot_slot(uint16_t tick);
// Host pointer to slot k of "cvx", or null when k has no image there.
uint8_t* gamestate_snapshot_image(uint16_t slot);
// Serialises `state` into slot k; returns 0 (and writes nothing) when the slot
// does not exist.
int gamestate_take_snapshot(uint16_t slot);
