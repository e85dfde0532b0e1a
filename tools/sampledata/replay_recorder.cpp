// SPDX-License-Identifier: GPL-2.0-or-later
// Recording the sample replays: the race set up from the data directory as
// the replay-dump tool does, the scripted driver's input fed tick by tick to
// the real game step, and the game's own replay writer.
#include "tools/sampledata/replay_recorder.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"
#include "simulation/track_setup.h"
#include "tools/replaydump/zembrit.h"
#include "tools/sampledata/game_data.h"

namespace fs = std::filesystem;

namespace {

// The crash_state value end_reached reads as a finished car; any other non-zero value counts as a
// crash.
constexpr uint8_t CAR_FINISHED = 3;

// The working directory for the time of a recording: the race reads its files
// from there, as the tool does.
class working_directory {
public:
    // ok() is true only when the old directory was read and the change into dir returned 0.
    // Otherwise the destructor leaves the directory alone.
    explicit working_directory(const fs::path& dir)
    {
        std::error_code ec;
        old_ = fs::current_path(ec);
        ok_ = !ec && dos_change_directory(dir.string().c_str()) == 0;
    }
    // The file reset runs even when entering the directory failed; the old directory is restored
    // only after a successful change.
    ~working_directory()
    {
        dos_file_reset();
        if (ok_) dos_change_directory(old_.string().c_str());
    }
    bool ok() const { return ok_; }

private:
    fs::path old_;
    bool ok_ = false;
};

}  // namespace

// The order matters. The replay is loaded by name from the current directory, so the caller must
// already be inside the data directory with name.rpl present. The random sequence is seeded from
// fixed bytes, so every set-up starts the same way. The tick rate stays at 20 through the set-up
// and takes the caller's value only at the end. The track_setup result is returned even though the
// set-up goes on after a failed check, so callers must test it.
int16_t replay_race_set_up(const std::string& name, uint16_t frames_per_second)
{
    sample_program_fresh();
    init_video_geometry_flags();
    textresprefix = 'e';
    framespersec = 20;
    (void)mmgr_alloc_resbytes("gamestate", GAME_STATE_SIZE);
    init_row_tables();
    init_trackdata();
    reset_race_loop_state();
    static const uint8_t tobal_seed[6] = {'t', 'o', 'b', 'a', 'l', '\0'};
    init_tobalrandom(tobal_seed);

    file_load_replay("", name.c_str());
    gameconfigcopy = gameconfig;
    std::memcpy(track_and_directory_backup, track_element_map, TRACK_MAP_SIZE);
    // The 2 * 81 bytes after the copied map are cleared.
    std::memset(track_and_directory_backup + TRACK_MAP_SIZE, 0, 2 * 81);
    const int16_t track_result = track_setup();

    cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
    init_game_state(-1);
    (void)get_tobalrandom();
    cameramode = 0;
    game_replay_mode = 2;
    is_in_replay = 1;
    zembrit_setup_player_cars();

    // The mode and camera are set again after the cars are set up, then the game state is restored
    // at tick 0 and then at the loaded replay_length.
    game_replay_mode = 2;
    cameramode = 0;
    race_exit_request = 1;
    start_flag_animation = 500;
    framespersec = frames_per_second;
    restore_gamestate(0);
    restore_gamestate(gameconfig.replay_length);
    return track_result;
}

namespace {

// Linear search: returns the first track with this name, or null if none has it.
const sample_track* find_track(const std::vector<sample_track>& tracks, const std::string& name)
{
    for (const sample_track& t : tracks)
        if (t.name == name) return &t;
    return nullptr;
}

// The replay file before its first tick: header and track, no inputs.
std::vector<uint8_t> empty_replay(const replay_plan& plan, const sample_track& track)
{
    // Everything not written here stays zero. Car ids are copied up to 4 bytes, and a shorter id
    // keeps zero padding. With no opponent, its id bytes become 0xFF. An 8-character track name is
    // copied without a terminator. The track map starts at GAME_CONFIG_SIZE, right after the
    // header.
    std::vector<uint8_t> file(REPLAY_FILE_OVERHEAD, 0);
    std::memcpy(&file[RH_OFS_PLAYER_CAR_ID], plan.player_car.c_str(), std::min<size_t>(4, plan.player_car.size()));
    file[RH_OFS_PLAYER_TRANSMISSION] = plan.player_transmission;
    file[RH_OFS_OPPONENT_NUMBER] = plan.opponent;
    if (plan.opponent != 0)
        std::memcpy(&file[RH_OFS_OPPONENT_CAR_ID], plan.opponent_car.c_str(), std::min<size_t>(4, plan.opponent_car.size()));
    else
        std::memset(&file[RH_OFS_OPPONENT_CAR_ID], 0xFF, 4);
    std::strncpy(reinterpret_cast<char*>(&file[RH_OFS_TRACK_NAME]), plan.track.c_str(), 8);
    file[RH_OFS_FRAMES_PER_SECOND] = plan.frames_per_second;
    std::memcpy(&file[GAME_CONFIG_SIZE], track.map.bytes.data(), TRACK_MAP_SIZE);
    return file;
}

// Checked once per tick after the step. With an opponent, "finished" needs the player at
// CAR_FINISHED and the opponent at any non-zero state, finished or crashed. "race_over" waits
// until the end countdown reaches its target. "full_length" never ends early; the loop runs on to
// max_ticks.
bool end_reached(const replay_plan& plan)
{
    const car_state& p = state.player;
    switch (plan.end) {
    case replay_end::finished:
        return p.crash_state == CAR_FINISHED && (plan.opponent == 0 || state.opponent.crash_state != 0);
    case replay_end::race_over:
        return state.end_reason != 0 && state.end_countdown >= state.end_countdown_target;
    case replay_end::crashed: return p.crash_state != 0 && p.crash_state != CAR_FINISHED;
    case replay_end::full_length: return false;
    }
    return false;
}

}  // namespace

// The input-free replay is written first because replay_race_set_up loads plan.name.rpl from dir.
// Each error returns at once with only out.error set.
recorded_replay record_replay(const replay_plan& plan, const std::vector<sample_track>& tracks, const fs::path& dir,
                              void (*each_tick)(void* user), void* user)
{
    recorded_replay out;
    const sample_track* track = find_track(tracks, plan.track);
    if (track == nullptr) {
        out.error = plan.name + ": no sample track " + plan.track;
        return out;
    }
    const std::string file_name = plan.name + ".rpl";
    if (!write_file_safely(dir / file_name, empty_replay(plan, *track), &out.error)) return out;

    working_directory here(dir);
    if (!here.ok()) {
        out.error = "cannot enter " + dir.string();
        return out;
    }
    if (replay_race_set_up(plan.name, plan.frames_per_second) != TRACK_SETUP_OK) {
        out.error = plan.name + ": track " + plan.track + " fails its check";
        return out;
    }

    driver_state driver = driver_start(plan.driver);
    // Counts the extra ticks run after the end is seen. With tail_ticks 40, ticks run while tail
    // is 0..39, and the loop breaks when it is 40, unless max_ticks comes first.
    uint16_t tail = 0;
    while (state.frame < plan.max_ticks) {
        if (out.ended && tail++ >= plan.tail_ticks) break;
        // The input for tick n is stored at index n before that tick is stepped, so the written
        // file holds the input that produced each tick.
        replay_input_buffer[state.frame] = driver_input(driver, state.player, simd_player);
        update_gamestate();
        if (each_tick != nullptr) each_tick(user);
        if (!out.ended && end_reached(plan)) out.ended = true;
    }
    // For full-length plans, success means running exactly to max_ticks.
    if (plan.end == replay_end::full_length) out.ended = state.frame == plan.max_ticks;
    out.ticks = state.frame;
    out.player_crash_state = state.player.crash_state;
    out.opponent_crash_state = state.opponent.crash_state;

    // The file is saved with the recorded length. `here` is still in scope, so the relative name
    // resolves inside dir.
    gameconfig.replay_length = out.ticks;
    if (file_write_replay(file_name.c_str()) != 0) out.error = "cannot save " + file_name;
    return out;
}

// Plays an existing replay with no driver: the game step reads the stored inputs for as many ticks
// as the loaded replay_length. The result of the track check is not looked at, and ended is always
// true.
recorded_replay step_replay_file(const fs::path& dir, const std::string& name, void (*each_tick)(void* user), void* user)
{
    recorded_replay out;
    working_directory here(dir);
    if (!here.ok()) {
        out.error = "cannot enter " + dir.string();
        return out;
    }
    std::vector<uint8_t> header(GAME_CONFIG_SIZE, 0);
    {
        // The tick rate comes from the header, as the game reads it.
        const std::string path = name + ".rpl";
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // A file shorter than the header counts as unreadable, like a missing one.
        if (f == nullptr || std::fread(header.data(), 1, header.size(), f) != header.size()) {
            if (f != nullptr) std::fclose(f);
            out.error = "cannot read " + path;
            return out;
        }
        std::fclose(f);
    }
    replay_race_set_up(name, header[RH_OFS_FRAMES_PER_SECOND]);
    const uint16_t ticks = gameconfig.replay_length;
    while (state.frame < ticks) {
        update_gamestate();
        if (each_tick != nullptr) each_tick(user);
    }
    out.ticks = state.frame;
    out.ended = true;
    out.player_crash_state = state.player.crash_state;
    out.opponent_crash_state = state.opponent.crash_state;
    return out;
}

std::vector<replay_plan> sample_replay_plans()
{
    // The legacy route word of the shortcut search comes from the sizes of the
    // car shape files, pceng1.vce, geeng.sfx and fontled.fnt; none of them is
    // in the sample data yet, so it stays 0x7FFF. When those files arrive the
    // word may change, and with it these replays and the goldens of
    // tests/golden/replays: regenerate them (scripts/regen_replay_goldens.sh).
    driver_settings plain;
    // Each variant copies the plain settings and changes one field.
    driver_settings shifting = plain;
    shifting.shifts_gears = true;
    driver_settings too_slow_for_the_jump = plain;
    too_slow_for_the_jump.jump_speed = 30;
    driver_settings behind = plain;
    behind.wait_ticks = 80;
    driver_settings cruise = plain;
    cruise.speed_percent = 25;
    driver_settings weaving = plain;
    weaving.slalom_speed = 30;
    driver_settings weaving_faster = plain;
    weaving_faster.slalom_speed = 35;
    driver_settings cutting = plain;
    cutting.cut_sharp_corner = 1;
    // The transmission value is 1 for the automatic cars and 0 for ZORA's manual gearbox in
    // "finish". The lap10 and opp10 plans differ from lap20 and opp20 in their ticks per second,
    // with the following value halved from 40 to 20.
    return {
        {"lap20", "COUN, automatic, alone: one lap of DEFAULT at 20 ticks a second", "DEFAULT", "COUN", 1, 0, "",
         20, plain, replay_end::finished, 40, REPLAY_MAX_TICKS, "pass", owoot_crash::none},
        {"lap10", "COUN, automatic, alone: one lap of DEFAULT at 10 ticks a second", "DEFAULT", "COUN", 1, 0, "",
         10, plain, replay_end::finished, 20, REPLAY_MAX_TICKS, "fail", owoot_crash::off_road},
        {"opp20", "COUN against opponent 1 in a COUN: one lap of DEFAULT at 20 ticks a second, both finish",
         "DEFAULT", "COUN", 1, 1, "COUN", 20, plain, replay_end::finished, 40, REPLAY_MAX_TICKS, "pass",
         owoot_crash::none},
        {"opp10", "COUN against opponent 1 in a COUN: one lap of DEFAULT at 10 ticks a second, both finish",
         "DEFAULT", "COUN", 1, 1, "COUN", 10, plain, replay_end::finished, 20, REPLAY_MAX_TICKS, "fail",
         owoot_crash::off_road},
        {"crash", "COUN, alone, too slow over the jump: falls into the pond and sinks", "DEFAULT", "COUN", 1, 0, "",
         20, too_slow_for_the_jump, replay_end::crashed, 100, REPLAY_MAX_TICKS, "fail", owoot_crash::into_gap},
        {"finish", "ZORA, manual gearbox, against opponent 4 in a BULK: the lap, the finish and the end of the race",
         "DEFAULT", "ZORA", 0, 4, "BULK", 20, shifting, replay_end::race_over, 20, REPLAY_MAX_TICKS, "pass",
         owoot_crash::none},
        {"long",
         "BULK against opponent 2 in a ZORA: a lap at a quarter of the pace (full pace up to the jump), both "
         "finish, then the cars stand to the end of the 12000 ticks",
         "DEFAULT", "BULK", 1, 2,
         "ZORA", 20, cruise, replay_end::full_length, 0, REPLAY_MAX_TICKS, "pass", owoot_crash::none},
        {"default",
         "COUN against opponent 5 in a ZORA, starting four seconds behind: the attract mode's race, both finish",
         "DEFAULT", "COUN", 1, 5, "ZORA", 20,
         behind, replay_end::finished, 40, REPLAY_MAX_TICKS, "pass", owoot_crash::none},
        // With "--owoot" these show the rule's verdicts; without it they
        // are plain races that finish.
        {"owpipes",
         "COUN, alone: one lap of PIPES through the tunnel, the pipes and the slalom (weaving between its "
         "barriers), every wheel on the road",
         "PIPES", "COUN", 1, 0, "", 20, weaving, replay_end::finished, 40, REPLAY_MAX_TICKS, "pass",
         owoot_crash::none},
        {"owcut", "COUN, alone: one lap of DEFAULT that cuts its first sharp corner over the grass inside it",
         "DEFAULT", "COUN", 1, 0, "", 20, cutting, replay_end::finished, 40, REPLAY_MAX_TICKS, "fail",
         owoot_crash::off_road},
        {"owroll",
         "COUN, alone: one lap of TUBES that drives through the barrel roll without rolling, under its ring "
         "gates",
         "TUBES", "COUN", 1, 0, "", 20, weaving_faster, replay_end::finished, 40, REPLAY_MAX_TICKS, "fail",
         owoot_crash::leaves_special_piece},
    };
}

// Returns true only when every plan records without error and reaches its end. Otherwise *error
// gets every failure joined with "; ". Files already written stay on disk.
bool write_sample_replays(const data_context& context, const fs::path& dir, std::string* error)
{
    // Every replay is recorded, so one message names all that fail.
    std::string failures;
    for (const replay_plan& plan : sample_replay_plans()) {
        const recorded_replay r = record_replay(plan, context.tracks, dir);
        std::string failure = r.error;
        // A recording that runs but never meets its end condition is a failure even though the
        // file was saved.
        if (failure.empty() && !r.ended)
            failure = plan.name + ".rpl does not do what it should within " + std::to_string(plan.max_ticks) + " ticks";
        if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + failure;
    }
    if (failures.empty()) return true;
    *error = failures;
    return false;
}
