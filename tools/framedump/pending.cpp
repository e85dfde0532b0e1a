// Temporary stand-ins for program start-up, the race resources, the legacy DOS
// context values and the race loop's words, until the modules that own them
// arrive. The start-up here is the headless one of the replay-dump tool plus a
// render window.
#include "tools/framedump/pending.h"

#include <cstring>

#include "render/frame_present.h"
#include "render/shape2d_bank.h"
#include "render/window_pool.h"
#include "render/drawing_target.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "simulation/car_setup.h"
#include "simulation/collision.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/grip.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_tables.h"


void init_main(int argc, char** argv)
{
    // Video geometry and the memory arena are set up before anything loads. Each configure call
    // then reads the command line.
    init_video_geometry_flags();
    mmgr_init_conventional_arena();
    textresprefix = 'e';
    configure_powergear_bug(argc, argv);
    configure_legacy_collision(argc, argv);
    configure_left_corner_bias(argc, argv);
    configure_owoot(argc, argv);
    shape2d_install_resource_loaders();
    // The tick rate is fixed at 20 per second.
    framespersec = 20;
}

namespace {
void load_car_simulation_data(const char* car_id, int which)
{
    // "car" plus the first four characters of car_id and a NUL. car_id must hold at least four
    // characters.
    char name[8] = {'c', 'a', 'r', car_id[0], car_id[1], car_id[2], car_id[3], '\0'};
    uint8_t* file = file_load_resfile(name);
    // Slot 0 is the player car and slot 1 the opponent. The file is released right after setup.
    setup_aero_trackdata(file, which);
    unload_resource(file);
}
} // namespace

int16_t setup_player_cars_without_dashboard()
{
    setup_legacy_penalty_route_word();
    load_car_simulation_data(gameconfig.player_car_id, 0);
    // The opponent's car and data are loaded only when the replay has an opponent.
    if (gameconfig.opponent_number != 0) {
        load_car_simulation_data(gameconfig.opponent_car_id, 1);
        load_opponent_data();
    }
    owoot_load_player_wheels();
    load_track_collision_resources();
    // A 320 x 200 render window.
    render_window_sprite = sprite_make_wnd(320, 200);
    followOpponentFlag = 0;
    // Always returns 0.
    return 0;
}

void quorvane_set_race_loop_words() {}

// Returns 0 whatever the arguments.
int16_t quorvane_legacy_argv_si(int16_t, char**) { return 0; }
uint16_t quorvane_legacy_polygon_frame_pointer(int16_t si, int picture_mode)
{
    // Picture mode 0 subtracts 2 more than picture mode 1. For si 0 and mode 0, the result wraps
    // to 65536 - 558 = 64978.
    return static_cast<uint16_t>(si - 556 - (picture_mode != 0 ? 0 : 2));
}
// Fixed value, independent of any state.
uint16_t quorvane_legacy_polygon_code_segment() { return 6004; }
uint16_t quorvane_legacy_polyinfo_segment() { return 0; }

// Returns the same fixed text on every call.
const char* quorvane_licence_notice()
{
    return "velto-opl2, the OPL2 FM synthesizer library of Moltavex.\n";
}
