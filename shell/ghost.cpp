// SPDX-License-Identifier: GPL-2.0-or-later
// Ghost racing (see the header): the temporary file with the ghost's replay,
// its normalised track and its pose records, the silent race that writes
// them, the pose of each race tick and between ticks, and the queries.
#include "shell/ghost.h"

#include <cstdio>
#include <cstring>

#include "platform/le_access.h"
#include "render/frame_interpolate.h"
#include "runtime/fatal.h"
#include "runtime/legacy_int.h"
#include "runtime/random.h"
#include "shell/race_resources.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"
#include "simulation/track_setup.h"

dos_file_handle ghost_file;
char ghost_temp_name[GHOST_TEMP_NAME_CHARS];
uint16_t ghost_cleanup_registered;
game_config ghost_config;
uint16_t ghost_active;
ghost_pose_record ghost_pose;
uint16_t ghost_pose_frame;
uint16_t ghost_pose_valid;
uint16_t ghost_live_frame;
uint16_t ghost_live_frame_rate;
car_spec ghost_simd;
ghost_render_cache_state ghost_render_cache;

namespace {

constexpr uint16_t SEEK_FROM_START = 0;
constexpr uint16_t SEEK_FROM_HERE = 1;
constexpr uint16_t OPEN_CREATE = 1;
constexpr uint32_t ONE_TICK = 0x10000;  // 16.16

// The replay being selected, read and checked before anything changes.
uint8_t select_image[REPLAY_IMAGE_BYTES];
// The two poses the last picture was blended from.
ghost_pose_record sample_a, sample_b;

bool opponent_races() { return gameconfig.opponent_number != 0; }
bool racing() { return ghost_active != 0 && !opponent_races(); }
uint16_t ghost_rate() { return ghost_config.frames_per_second; }
uint16_t ghost_length() { return ghost_config.replay_length; }

// The ghost leaves the race: the camera no longer follows it, no pose is kept.
void leave_race()
{
    if (racing()) followOpponentFlag = 0;
    ghost_render_cache.valid = 0;
    ghost_active = 0;
    ghost_pose_valid = 0;
}

void close_and_delete(dos_file_handle file, const char* name)
{
    if (file != 0) dos_file_close(file);
    if (name[0] != '\0') dos_file_remove(name);
}

void drop_file()
{
    close_and_delete(ghost_file, ghost_temp_name);
    ghost_file = 0;
    ghost_temp_name[0] = '\0';
}

bool write_all(dos_file_handle file, const uint8_t* data, uint16_t length)
{
    return dos_file_write(file, data, length) == length;
}

// Mend: the DOS-style read reports the end of the file as no error; a read
// that gives fewer bytes than asked is a failed read here.
bool read_all(dos_file_handle file, uint8_t* data, uint16_t length)
{
    return dos_file_read(file, data, length) == length;
}

// Buffered writes reach the file (a seek flushes them); false when they cannot.
bool flushed(dos_file_handle file) { return dos_file_seek(file, 0, SEEK_FROM_HERE) == 0; }

// The first name "GH" + six digits + ".TMP" that no file has; false when all are taken.
bool free_temp_name(char* name)
{
    for (uint32_t n = 0; n < GHOST_TEMP_NAMES; ++n) {
        std::snprintf(name, GHOST_TEMP_NAME_CHARS, "GH%06u.TMP", static_cast<unsigned>(n));
        if (dos_file_find_first(name) == nullptr) return true;
    }
    name[0] = '\0';
    return false;
}

int32_t pose_offset(uint16_t ghost_tick)
{
    return replay_file_size(ghost_length()) + static_cast<int32_t>(ghost_tick) * GHOST_POSE_SIZE;
}

bool read_pose(uint16_t ghost_tick, ghost_pose_record* out)
{
    uint8_t bytes[GHOST_POSE_SIZE];
    if (ghost_file == 0 || dos_file_seek(ghost_file, pose_offset(ghost_tick), SEEK_FROM_START) != 0) return false;
    if (!read_all(ghost_file, bytes, GHOST_POSE_SIZE)) return false;
    ghost_pose_decode(out, bytes);
    return true;
}

// The pose of the game state as it stands: the player's car, its follow
// camera, the tick with the nearest trackside camera, the end tick.
ghost_pose_record pose_of_state()
{
    ghost_pose_record p{};
    p.car = state.player;
    for (int i = 0; i < 3; ++i) {
        p.camera.chase[i] = state.player_camera[i];
        p.camera.previous[i] = state.player_camera_previous[i];
    }
    p.camera.trackside_index = state.trackside_camera_index[0];
    p.camera.tick = state.frame;
    p.camera.end_tick = static_cast<int16_t>(state.pEndFrame);
    return p;
}

// The 1802 track bytes at byte 26 of the file equal the current track.
bool file_track_matches()
{
    if (dos_file_seek(ghost_file, GAME_CONFIG_SIZE, SEEK_FROM_START) != 0) return false;
    uint8_t piece[GHOST_COPY_PIECE];
    for (int at = 0; at < TRACK_MAP_SIZE; at += GHOST_COPY_PIECE) {
        const uint16_t n = static_cast<uint16_t>(TRACK_MAP_SIZE - at < GHOST_COPY_PIECE ? TRACK_MAP_SIZE - at
                                                                                         : GHOST_COPY_PIECE);
        if (!read_all(ghost_file, piece, n) || std::memcmp(piece, track_element_map + at, n) != 0) return false;
    }
    return true;
}

// What the ghost's silent race changes of the race being set up.
struct race_globals {
    game_config config;
    game_state whole;
    int16_t residue[LEGACY_RESIDUE_WORDS];
    uint16_t frames_per_second;
    int16_t replay_mode;
    int16_t in_replay;
    uint16_t recording_flags;
    uint16_t time1, time2;
    uint16_t checkpoint_interval;
    uint16_t ticks_per_frame;
    const int8_t* steering_table;
    int16_t callback_countdown;
    int16_t slow_countdown;
    int16_t exit_request;
    int16_t start_sequence;
    int16_t flag_animation;
    uint8_t random[6];
};
race_globals saved;

void save_race()
{
    saved.config = gameconfig;
    saved.whole = state;
    std::memcpy(saved.residue, legacy_execution_residue, sizeof saved.residue);
    saved.frames_per_second = framespersec;
    saved.replay_mode = game_replay_mode;
    saved.in_replay = is_in_replay;
    saved.recording_flags = replay_recording_flags;
    saved.time1 = elapsed_time1;
    saved.time2 = elapsed_time2;
    saved.checkpoint_interval = checkpoint_frame_interval;
    saved.ticks_per_frame = timer_ticks_per_frame;
    saved.steering_table = steerWhlRespTable_ptr;
    saved.callback_countdown = frame_callback_countdown;
    saved.slow_countdown = slow_replay_countdown;
    saved.exit_request = race_exit_request;
    saved.start_sequence = race_start_sequence_state;
    saved.flag_animation = start_flag_animation;
    get_tobalrandom_seed(saved.random);
}

void restore_race()
{
    gameconfig = saved.config;
    state = saved.whole;
    std::memcpy(legacy_execution_residue, saved.residue, sizeof saved.residue);
    framespersec = saved.frames_per_second;
    game_replay_mode = saved.replay_mode;
    is_in_replay = saved.in_replay;
    replay_recording_flags = saved.recording_flags;
    elapsed_time1 = saved.time1;
    elapsed_time2 = saved.time2;
    checkpoint_frame_interval = saved.checkpoint_interval;
    timer_ticks_per_frame = saved.ticks_per_frame;
    steerWhlRespTable_ptr = saved.steering_table;
    frame_callback_countdown = saved.callback_countdown;
    slow_replay_countdown = saved.slow_countdown;
    race_exit_request = saved.exit_request;
    race_start_sequence_state = saved.start_sequence;
    start_flag_animation = saved.flag_animation;
    init_tobalrandom(saved.random);
}

// Runs the ghost's race from its start and writes the pose of every tick
// 0..L after its inputs. False on a failed write.
bool write_poses()
{
    const uint16_t length = ghost_length();
    if (dos_file_seek(ghost_file, replay_file_size(length), SEEK_FROM_START) != 0) return false;
    uint8_t bytes[GHOST_POSE_SIZE];
    for (uint32_t j = 0;; ++j) {
        const ghost_pose_record pose = pose_of_state();
        ghost_pose_encode(bytes, &pose);
        if (!write_all(ghost_file, bytes, GHOST_POSE_SIZE)) return false;
        if (j == length) break;
        update_gamestate_silent();
    }
    return flushed(ghost_file);
}

} // namespace

void ghost_pose_encode(uint8_t* out, const ghost_pose_record* pose)
{
    uint8_t* cursor = out;
    gamestate_write_carstate(&cursor, &pose->car);
    uint8_t* c = out + GHOST_POSE_CAMERA_OFS;
    for (int i = 0; i < 3; ++i) {
        le_write_i16(c + 2 * i, pose->camera.chase[i]);
        le_write_i16(c + 6 + 2 * i, pose->camera.previous[i]);
    }
    le_write_u16(c + 12, pose->camera.trackside_index);
    le_write_u16(c + 14, pose->camera.tick);
    le_write_i16(c + 16, pose->camera.end_tick);
}

void ghost_pose_decode(ghost_pose_record* pose, const uint8_t* in)
{
    const uint8_t* cursor = in;
    gamestate_read_carstate(&cursor, &pose->car);
    const uint8_t* c = in + GHOST_POSE_CAMERA_OFS;
    for (int i = 0; i < 3; ++i) {
        pose->camera.chase[i] = le_read_i16(c + 2 * i);
        pose->camera.previous[i] = le_read_i16(c + 6 + 2 * i);
    }
    pose->camera.trackside_index = le_read_u16(c + 12);
    pose->camera.tick = le_read_u16(c + 14);
    pose->camera.end_tick = le_read_i16(c + 16);
}

int16_t ghost_select_replay(const char* directory, const char* name)
{
    // Mend: a ghost replay is read and checked like every replay the menus
    // load (header, track, scenery, both cars there, a track that sets up; a
    // file shorter than its header says is refused), so a damaged one is
    // refused here instead of ending the game or asking for a car for ever.
    // The DOS program checked only the rate, the length, the opponent, the
    // transmission and the car ids' characters.
    if (file_read_replay_checked(directory, name, select_image) < 0) return 1;
    const uint16_t length = le_read_u16(select_image + RH_OFS_LENGTH);
    char temp[GHOST_TEMP_NAME_CHARS];
    if (!free_temp_name(temp)) return 1;
    const dos_file_handle file = dos_file_open(temp, OPEN_CREATE);
    if (file == 0) return 1;
    bool ok = write_all(file, select_image, static_cast<uint16_t>(REPLAY_FILE_OVERHEAD));
    for (uint32_t at = 0; ok && at < length; at += GHOST_COPY_PIECE) {
        const uint16_t n = static_cast<uint16_t>(length - at < GHOST_COPY_PIECE ? length - at : GHOST_COPY_PIECE);
        ok = write_all(file, select_image + REPLAY_FILE_OVERHEAD + at, n);
    }
    if (!ok || !flushed(file)) {
        close_and_delete(file, temp);
        return 1;
    }
    // The ghost's track becomes the current track, set up and written back
    // as the set-up normalised it.
    uint8_t previous_track[TRACK_MAP_SIZE];
    std::memcpy(previous_track, track_element_map, TRACK_MAP_SIZE);
    std::memcpy(track_element_map, select_image + GAME_CONFIG_SIZE, TRACK_MAP_SIZE);
    ok = track_setup() == TRACK_SETUP_OK && dos_file_seek(file, GAME_CONFIG_SIZE, SEEK_FROM_START) == 0 &&
         write_all(file, track_element_map, TRACK_MAP_SIZE) && flushed(file);
    if (!ok) {
        std::memcpy(track_element_map, previous_track, TRACK_MAP_SIZE);
        track_setup();
        close_and_delete(file, temp);
        return 1;
    }
    leave_race();
    drop_file();
    ghost_file = file;
    std::memcpy(ghost_temp_name, temp, GHOST_TEMP_NAME_CHARS);
    replay_gameinfo_decode(&ghost_config, select_image);
    if (ghost_cleanup_registered == 0) {
        add_exit_handler(ghost_cleanup);
        ghost_cleanup_registered = 1;
    }
    std::memcpy(gameconfig.track_name, ghost_config.track_name, sizeof gameconfig.track_name);
    return 0;
}

void ghost_check_track()
{
    if (ghost_file == 0) return;
    const bool same = std::strncmp(gameconfig.track_name, ghost_config.track_name, sizeof gameconfig.track_name) == 0 &&
                      file_track_matches();
    if (same) return;
    leave_race();
    drop_file();
}

int16_t ghost_prepare_race()
{
    leave_race();
    ghost_check_track();
    if (ghost_file == 0 || opponent_races()) return 0;
    const uint16_t length = ghost_length();
    if (dos_file_seek(ghost_file, REPLAY_FILE_OVERHEAD, SEEK_FROM_START) != 0 ||
        !read_all(ghost_file, replay_input_buffer, length))
        return 1;
    save_race();
    gameconfig = ghost_config;
    game_replay_mode = 2;
    is_in_replay = 1;
    replay_recording_flags = 4;
    framespersec = ghost_rate();
    // The ghost's race starts from the residue words of a program that has
    // raced nothing yet, as a replay played on its own does.
    std::memset(legacy_execution_residue, 0, sizeof legacy_execution_residue);
    ghost_load_simulation_resources();
    ghost_simd = simd_player;
    init_game_state(-1);
    const bool written = write_poses();
    ghost_free_simulation_resources();
    restore_race();
    if (!written) return 1;
    ghost_active = 1;
    ghost_update(0, framespersec);
    return ghost_pose_valid != 0 ? 0 : 1;
}

void ghost_update(uint16_t tick, uint16_t ticks_per_second)
{
    if (!racing() || ticks_per_second == 0) return;
    uint32_t g = legacy_u32_div_or_zero(static_cast<uint32_t>(tick) * ghost_rate(), ticks_per_second);
    if (g > ghost_length()) g = ghost_length();
    if (ghost_pose_valid == 0 || g != ghost_pose_frame) {
        if (!read_pose(static_cast<uint16_t>(g), &ghost_pose)) {
            // A pose that cannot be read: the ghost is gone for the rest of the race.
            leave_race();
        } else {
            ghost_pose.car.event_flags = 0;  // the ghost makes no sound
            ghost_pose_frame = static_cast<uint16_t>(g);
            ghost_pose_valid = 1;
        }
    }
    ghost_live_frame = tick;
    ghost_live_frame_rate = ticks_per_second;
}

int16_t ghost_read_render_pose(uint16_t ghost_tick, ghost_pose_record* out)
{
    if (ghost_pose_valid != 0 && ghost_pose_frame == ghost_tick) {
        *out = ghost_pose;
        return 1;
    }
    if (ghost_render_cache.valid != 0) {
        if (ghost_render_cache.tick_a == static_cast<int16_t>(ghost_tick)) {
            *out = ghost_render_cache.a;
            return 1;
        }
        if (ghost_render_cache.tick_b == static_cast<int16_t>(ghost_tick)) {
            *out = ghost_render_cache.b;
            return 1;
        }
    }
    return read_pose(ghost_tick, out) ? 1 : 0;
}

int16_t ghost_sample_render_pose(uint16_t tick, uint16_t ticks_per_second, uint32_t back, car_state* car,
                                 ghost_camera_record* camera)
{
    if (!racing() || ghost_pose_valid == 0 || ticks_per_second == 0 || car == nullptr || camera == nullptr) return 0;
    // Ghost time in 16.16 ticks, never before its start nor past its end.
    int64_t race_time = static_cast<int64_t>(tick) * ONE_TICK - back;
    if (race_time < 0) race_time = 0;
    uint64_t f = static_cast<uint64_t>(race_time) * ghost_rate() / ticks_per_second;
    const uint64_t end = static_cast<uint64_t>(ghost_length()) * ONE_TICK;
    if (f > end) f = end;
    const uint16_t g = static_cast<uint16_t>(f >> 16);
    const uint32_t h = static_cast<uint32_t>(f & 0xFFFF);
    ghost_pose_record& a = sample_a;
    ghost_pose_record& b = sample_b;
    if (ghost_read_render_pose(g, &a) == 0) return 0;
    const uint16_t g_b = h != 0 ? static_cast<uint16_t>(g + 1) : g;
    if (h != 0) {
        if (ghost_read_render_pose(g_b, &b) == 0) return 0;
    } else {
        b = a;
    }
    ghost_render_cache.a = a;
    ghost_render_cache.b = b;
    ghost_render_cache.tick_a = static_cast<int16_t>(g);
    ghost_render_cache.tick_b = static_cast<int16_t>(g_b);
    ghost_render_cache.valid = 1;

    const ghost_pose_record& now = ghost_pose;
    *car = now.car;
    *camera = now.camera;
    if (a.car.crash_state == b.car.crash_state && b.car.crash_state == now.car.crash_state) {
        car_state blend;
        frame_interpolate_car(&blend, &b.car, &a.car, h);
        car->pos_x = blend.pos_x;
        car->pos_y = blend.pos_y;
        car->pos_z = blend.pos_z;
        car->yaw = blend.yaw;
        car->pitch = blend.pitch;
        car->roll = blend.roll;
        car->steering = blend.steering;
        for (int w = 0; w < 4; ++w) car->suspension[w] = blend.suspension[w];
        if (a.camera.trackside_index == b.camera.trackside_index &&
            b.camera.trackside_index == now.camera.trackside_index) {
            frame_interpolate_vector(camera->chase, b.camera.chase, a.camera.chase, h);
            frame_interpolate_vector(camera->previous, b.camera.previous, a.camera.previous, h);
        }
    }
    car->event_flags = 0;
    car->crash_state = now.car.crash_state;
    camera->tick = now.camera.tick;
    camera->end_tick = now.camera.end_tick;
    return 1;
}

void ghost_adjust_camera_motion(int16_t previous[3], const int16_t current[3])
{
    if (!racing() || ghost_pose_valid == 0 || ghost_live_frame_rate == 0) return;
    const uint32_t ghost_end = static_cast<uint32_t>(ghost_length()) * ghost_live_frame_rate;
    const uint32_t live = static_cast<uint32_t>(ghost_live_frame) * ghost_rate();
    if (ghost_pose_frame != 0 && ghost_end >= live) {
        for (int i = 0; i < 3; ++i) {
            const int32_t motion = static_cast<int32_t>(current[i]) - previous[i];
            previous[i] = as_i16(current[i] - legacy_s32_div_or_zero(motion * ghost_rate(), ghost_live_frame_rate));
        }
    } else {
        for (int i = 0; i < 3; ++i) previous[i] = current[i];
    }
}

void ghost_end_race() { leave_race(); }

void ghost_clear()
{
    leave_race();
    drop_file();
}

void ghost_cleanup() { ghost_clear(); }

int ghost_is_selected() { return ghost_file != 0 ? 1 : 0; }
int ghost_is_active() { return racing() ? 1 : 0; }
const car_state* ghost_car_state() { return racing() && ghost_pose_valid != 0 ? &ghost_pose.car : nullptr; }
const ghost_camera_record* ghost_camera_state()
{
    return racing() && ghost_pose_valid != 0 ? &ghost_pose.camera : nullptr;
}
const car_spec* ghost_car_simd() { return racing() ? &ghost_simd : nullptr; }
uint8_t ghost_car_material() { return ghost_config.player_car_colour; }
const char* ghost_car_id() { return ghost_config.player_car_id; }

void ghost_reset()
{
    ghost_file = 0;
    std::memset(ghost_temp_name, 0, sizeof ghost_temp_name);
    ghost_cleanup_registered = 0;
    ghost_config = game_config{};
    ghost_active = 0;
    ghost_pose = ghost_pose_record{};
    ghost_pose_frame = 0;
    ghost_pose_valid = 0;
    ghost_live_frame = 0;
    ghost_live_frame_rate = 0;
    ghost_simd = car_spec{};
    ghost_render_cache = ghost_render_cache_state{};
    saved = race_globals{};
    std::memset(select_image, 0, sizeof select_image);
    sample_a = ghost_pose_record{};
    sample_b = ghost_pose_record{};
}
