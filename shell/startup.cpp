// SPDX-License-Identifier: GPL-2.0-or-later
// Program start-up and its helpers.
#include "shell/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/audio_resources.h"
#include "audio/car_state_feed.h"
#include "audio/ogg_music.h"
#include "audio/sound_driver.h"
#include "hires/hires_install.h"
#include "platform/ampliview_presets.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/material_lists.h"
#include "render/raster_2d.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/rect.h"
#include "runtime/resource_file.h"
#include "runtime/strings.h"
#include "simulation/collision.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/grip.h"
#include "simulation/opponent_driving.h"
#include "simulation/owoot_rule.h"
#include "simulation/rule_switches.h"
#include "shell/palette_cursor.h"
#include "shell/hot_key_dialogs.h"

// Cleared and then filled by startup_scan_options; init_main reads it for the preset, video mode,
// Ogg music and "/ns".
startup_option_set startup_options;
// Starts as "ad15"; a "/s" option overwrites only the first two letters, so the "15" always stays.
char audiodriverstring[AUDIO_DRIVER_STRING_CHARS] = {'a', 'd', '1', '5', '\0'};
// Set by the benchmark to 10 or 20, the same value as framespersec.
uint16_t configured_frame_rate;
uint16_t video_page_count;
// Written only by copy_material_list_pointers; init_main passes 0.
uint16_t reserved_material_video_word;
const int8_t random_wait_legacy_bytes = 109;
// random_wait polls through this pointer, so a test can substitute its own status source.
uint8_t (*startup_video_status)() = dos_video_get_status;

namespace {

// Shown through the start-up error path when file_game_version_matches returns 0, after which the
// exit list runs and the process exits with status 1.
constexpr char DATA_VERSION_MESSAGE[] =
    "Incompatible game data. Use Quentrabox Vrombo 1.1 (Feb 12 1991). MISC.RES/MISC.PRE is missing, invalid, or "
    "has a different version.\n";
// The one poll count random_wait replaces with random_wait_legacy_bytes.
constexpr uint16_t RANDOM_WAIT_QUIRK_POLLS = 1024;

// The length comes from strlen and no newline is added, so each message carries its own.
void write_error(const char* text) { dos_write_stderr(text, static_cast<uint16_t>(std::strlen(text))); }

// Never returns: the process ends with status 1, so callers need no else branch after it.
[[noreturn]] void option_error(const char* text)
{
    write_error(text);
    dos_process_exit(1);
}

// snprintf cuts the message to 511 characters plus its zero, however long the argument is.
[[noreturn]] void option_error_with(const char* format, const char* argument)
{
    char text[512];
    std::snprintf(text, sizeof text, format, argument);
    option_error(text);
}

// 1 when the argument starts with the prefix, compared with its letters lowered.
bool has_prefix_ignoring_case(const char* argument, const char* prefix)
{
    // The loop runs to the end of the prefix, and an argument shorter than the prefix fails on its
    // own zero before anything past it is read. Only the argument is lowered, so the prefix must
    // be written in lower case: "--ZV:auto" matches "--zv:".
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (argument[i] == '\0') return false;
        if (std::tolower(static_cast<unsigned char>(argument[i])) != prefix[i]) return false;
    }
    return true;
}

// The argument is tested against every form in turn rather than as a chain of else-ifs, so each
// test is independent of the others.
void scan_one(const char* argument)
{
    if (has_prefix_ignoring_case(argument, "--zv:")) {
        // A second "--zv:" exits, even when it names the same preset as the first.
        if (startup_options.preset_given != 0)
            option_error("Only one Ampliview preset may be specified (--zv:).\n");
        // The preset name follows the five characters of "--zv:".
        const char* word = argument + 5;
        int found = -1;
        // The preset table's names, in any case.
        for (int i = 0; i < AMPLIVIEW_PRESETS && found < 0; ++i)
            if (moltavex_stricmp(word, ampliview_presets[i].name) == 0) found = i;
        // The error message quotes the whole argument, prefix included.
        if (found < 0)
            option_error_with("Invalid Ampliview preset '%s'; use --zv:auto, --zv:full, --zv:high, --zv:medium or "
                         "--zv:low.\n",
                         argument);
        startup_options.preset_given = 1;
        // The stored preset is the index of the matching entry in ampliview_presets.
        startup_options.preset = static_cast<uint16_t>(found);
    }
    if (has_prefix_ignoring_case(argument, "--ogg:")) {
        if (startup_options.ogg_given != 0) option_error("Only one Ogg music option may be specified (--ogg:).\n");
        startup_options.ogg_given = 1;
        const char* value = argument + 6;
        // The value is compared ignoring case, so "--ogg:ON" also turns the music on.
        if (moltavex_stricmp(value, "on") == 0)
            startup_options.ogg_enabled = 1;
        else if (moltavex_stricmp(value, "off") == 0)
            startup_options.ogg_enabled = 0;
        else
            option_error_with("Invalid Ogg music option '%s'; use --ogg:on or --ogg:off.\n", argument);
    }
    // Unlike the prefixed options, "--nointro" must match exactly, case included.
    if (std::strcmp(argument, "--nointro") == 0) startup_options.skip_intro = 1;
    // Slash options are case-sensitive, and only their leading characters are checked, so "/nsx"
    // still counts as "/ns".
    if (argument[0] == '/') {
        if (argument[1] == 'n' && argument[2] == 's') startup_options.no_sound = 1;
        if (argument[1] == 'n' && argument[2] == 'd') startup_options.nd_given = 1;
        // Needs at least two letters after "/s". "/ssb" or "/sSB" gives "ad"; any other pair is
        // copied as it stands, so "/sgm" gives "gm15". "/sb" is too short and is ignored.
        if (argument[1] == 's' && std::strlen(argument) >= 4) {
            const bool sound_blaster = std::toupper(static_cast<unsigned char>(argument[2])) == 'S' &&
                                       std::toupper(static_cast<unsigned char>(argument[3])) == 'B';
            audiodriverstring[0] = sound_blaster ? 'a' : argument[2];
            audiodriverstring[1] = sound_blaster ? 'd' : argument[3];
        }
        // Any slash option whose second character is 'h' selects video mode 4.
        if (argument[1] == 'h') startup_options.video_mode = 4;
    }
}

} // namespace

void startup_scan_options(int argc, char** argv)
{
    // The options are cleared on every call, so a second scan keeps nothing from the first;
    // argv[0] and null entries are skipped.
    startup_options = startup_option_set{};
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) scan_one(argv[i]);
}

// a is the time of the full-height clears, b of the point-and-clear rounds, and d of the extra
// point loop. d decides the detail level: 75..99 gives 3 at 10 ticks; above 99 gives 3 when a < b
// and 4 otherwise, also at 10; 55..74 gives 2, 35..54 gives 1 and below 35 gives 0, all at 20. So
// d = 74 gives level 2 at 20 ticks. slow_video is 1 whenever a >= b.
startup_benchmark_result startup_benchmark_choice(uint32_t a, uint32_t b, uint32_t d)
{
    startup_benchmark_result r{};
    if (d > 74 && d <= 99) {
        r.detail_level = 3;
        r.ticks_per_second = 10;
    } else if (d > 99) {
        r.detail_level = a < b ? 3 : 4;
        r.ticks_per_second = 10;
    } else if (d >= 55) {
        r.detail_level = 2;
        r.ticks_per_second = 20;
    } else if (d >= 35) {
        r.detail_level = 1;
        r.ticks_per_second = 20;
    } else {
        r.detail_level = 0;
        r.ticks_per_second = 20;
    }
    r.slow_video = a >= b ? 1 : 0;
    return r;
}

void startup_run_benchmark()
{
    sprite_select_screen();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, 120);
    // This first reading is discarded, so that a counts only the 15 clears of a 120-row target.
    timer_get_delta_alt();
    for (int i = 0; i < STARTUP_BENCH_CLEARS; ++i) sprite_clear_target(0);
    const uint32_t a = timer_get_delta_alt();
    sprite_set_target_clip_bounds(0, SCREEN_WIDTH, 0, 60);
    int16_t point[2] = {0, 0};
    rect r{};
    for (int k = 0; k < STARTUP_BENCH_CLEARS; ++k) {
        // r starts empty in each round, so every round does the same 400 point adjustments before
        // clearing 60 rows.
        r = rect{0, 0, 0, 0};
        for (int16_t i = 0; i < STARTUP_BENCH_POINTS; ++i) {
            point[0] = point[1] = i;
            rect_adjust_from_point(point, &r);
        }
        sprite_clear_target(0);
    }
    const uint32_t b = timer_get_delta_alt();
    // point is still (399, 399) from the last round: 146 * 255 = 37230 further adjustments with
    // the same point.
    for (int32_t i = 0; i < STARTUP_BENCH_EXTRA_POINTS; ++i) rect_adjust_from_point(point, &r);
    const uint32_t d = timer_get_delta_alt();

    // The choice is written to detail_level, configured_frame_rate, framespersec and both
    // slow-video flags.
    const startup_benchmark_result choice = startup_benchmark_choice(a, b, d);
    detail_level = choice.detail_level;
    configured_frame_rate = choice.ticks_per_second;
    framespersec = choice.ticks_per_second;
    slow_video_mgmt = choice.slow_video;
    slow_video_mgmt_copy = choice.slow_video;
}

// Counts video-status polls until the status changes, from 1 up to at most 12000. It then advances
// legacy_rand and get_tobalrandom that many times (109 times when the count is exactly 1024), and
// then 255 more times with the call order swapped. The generators' positions therefore depend on
// video timing at start-up. It always returns 0.
int16_t random_wait()
{
    const uint8_t first = startup_video_status();
    uint16_t n = 0;
    for (;;) {
        ++n;
        if (startup_video_status() != first || n >= RANDOM_WAIT_MAX_POLLS) break;
    }
    // DOS quirk: after exactly 1024 polls the DOS program read a data byte
    // (109) instead of the count; kept, the random sequences depend on it.
    uint16_t rounds = n == RANDOM_WAIT_QUIRK_POLLS ? static_cast<uint16_t>(random_wait_legacy_bytes) : n;
    for (uint16_t i = 0; i < rounds; ++i) {
        legacy_rand();
        get_tobalrandom();
    }
    for (uint16_t i = 0; i < RANDOM_WAIT_FINAL_ROUNDS; ++i) {
        get_tobalrandom();
        legacy_rand();
    }
    return 0;
}

uint16_t get_super_random()
{
    // The two generators, the frame counter and the timer counter are summed. The low 16 bits are
    // read as signed and their magnitude is returned: a sum of 0x1FFFE gives 0xFFFE, which is -2,
    // so the result is 2.
    const int32_t sum = legacy_rand() + get_tobalrandom() + gState_frame + static_cast<int32_t>(timer_get_counter());
    const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
    // -32768 has no positive twin and stays 0x8000.
    return v < 0 ? static_cast<uint16_t>(-static_cast<int32_t>(v)) : static_cast<uint16_t>(v);
}

void set_default_car()
{
    // The car id is four characters with no terminator written.
    std::memcpy(gameconfig.player_car_id, "COUN", 4);
    gameconfig.player_car_colour = 0;
    gameconfig.player_transmission = 1;
    gameconfig.opponent_number = 0;
    // Only the first byte of the opponent's car id is written.
    gameconfig.opponent_car_id[0] = static_cast<char>(0xFF);
    gameconfig.opponent_car_colour = 0;
}

void copy_material_list_pointers(uint16_t clrlist, uint16_t clrlist2, uint16_t patlist, uint16_t patlist2,
                                 uint16_t word)
{
    material_clrlist_ptr_cpy = clrlist;
    material_clrlist2_ptr_cpy = clrlist2;
    material_patlist_ptr_cpy = patlist;
    material_patlist2_ptr_cpy = patlist2;
    reserved_material_video_word = word;
}

void init_div0() { dos_install_divide_error_handler(); }

// Always 0, whatever the video mode.
uint16_t video_backbuffer_copy_required() { return 0; }

void update_opponent() { update_opponent_tick(); }

void startup_apply_ampliview_preset(uint16_t preset)
{
    // The render scale below is read back from frame_adaptive.preset after this call, not taken
    // from the argument, so it follows whatever preset the controller kept.
    frame_adaptive_set_preset(&frame_adaptive, preset);
    keenscan_enabled = 1;
    hires_set_enabled(1);
    platform_hooks.hires_set_render_scale(ampliview_preset_render_scale(frame_adaptive.preset));
}

void init_main(int argc, char** argv)
{
    // 1. Keyboard; a key waiting in the buffer is dropped.
    kb_init_interrupt();
    dos_kb_clear_numlock();
    kb_call_readchar_callback();
    // 2. Hot keys.
    startup_register_hot_keys();
    // 3. Video geometry flags and the memory arena.
    init_video_geometry_flags();
    mmgr_init_conventional_arena();
    // 4. Data version.
    if (file_game_version_matches() == 0) {
        dos_show_startup_error(DATA_VERSION_MESSAGE);
        call_exitlist();
        dos_process_exit(1);
    }
    // 5.
    audio_allocate_car_state_records();
    video_uses_page_flipping = 0;
    video_page_count = 1;
    textresprefix = 'e';
    // 6. The physics rule switches read the whole command line.
    configure_rule_switches(argc, argv);
    // 7, 8. Start-up options.
    startup_scan_options(argc, argv);
    // The preset is applied before any video mode is set.
    if (startup_options.preset_given != 0) startup_apply_ampliview_preset(startup_options.preset);
    // 9. Video, timer, mouse.
    dos_video_set_mode_13h();
    // "/h" switches to mode 4 after mode 13h has already been set.
    if (startup_options.video_mode != 0) dos_video_set_mode4();
    dos_timer_setup_interrupt();
    sprite_select_screen_and_clear();
    dos_mouse_init(SCREEN_WIDTH, SCREEN_HEIGHT);
    // 10. Sound driver.
    if (audio_load_dos_driver() != 0) {
        dos_timer_shutdown();
        dos_process_exit(1);
    }
    // 11. Music source and "/ns".
    sdl3_music_set_enabled(startup_options.ogg_enabled);
    // "/ns" toggles music and effects once each, after the driver is loaded.
    if (startup_options.no_sound != 0) {
        audio_toggle_music();
        audio_toggle_effects();
    }
    // 12.
    dos_set_critical_error_handler();
    load_palandcursor();
    // 13, 14. Benchmark.
    startup_run_benchmark();
    // 15. Random warm-up.
    random_wait();
    // 16. Material list copies.
    copy_material_list_pointers(material_clrlist_ptr, material_clrlist2_ptr, material_patlist_ptr,
                                material_patlist2_ptr, 0);
}

void startup_reset()
{
    startup_options = startup_option_set{};
    // The five bytes copied include the terminating zero.
    std::memcpy(audiodriverstring, "ad15", AUDIO_DRIVER_STRING_CHARS);
    configured_frame_rate = 0;
    video_page_count = 0;
    reserved_material_video_word = 0;
    startup_video_status = dos_video_get_status;
}
