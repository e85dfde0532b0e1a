// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen: the outcome, the opponent's panel and the race's
// qualification (tables), the statistics lines, the comment's texts, the frame
// lists (damaged ones too) and the word wrap; then the screen itself on the
// sample data with scripted keys: the buttons and their wrap-around, Esc, the
// opponent's comment and pictures following the frame list, the table, a
// track that is not the raced one, a damaged table kept aside (said once)
// and a fresh one started, a stale cached track, and a continued race that
// never enters the table.
#include "shell/results_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_resources.h"
#include "kit/build_info.h"
#include "kit/dialog_screen.h"
#include "kit/hook_stand_ins.h"
#include "kit/sample_data_copy.h"
#include "kit/shell_input_kit.h"
#include "platform/le_access.h"
#include "platform/platform_hooks.h"
#include "render/bitmap_font.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/best_times.h"
#include "shell/race_state.h"
#include "shell/startup.h"
#include "simulation/car_data.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/track_file.h"
#include "tools/datakit/resource_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t SHOWN_MS = SHELL_KIT_START_MS + 300; // the buttons wait by then
constexpr uint64_t RESULTS_KEY_GAP_MS = 50;

// The race's results as the simulation leaves them.
struct race_end {
    uint8_t opponent;
    uint16_t player_time;   // 0: did not finish
    uint16_t opponent_time; // 0: did not finish
    uint16_t player_end = 100;
    uint16_t opponent_end = 100;
};

void set_race(const race_end& r)
{
    gameconfig.opponent_number = r.opponent;
    gState_total_finish_time = r.player_time;
    gState_opponent_finish_time = r.opponent_time;
    gState_pEndFrame = r.player_end;
    gState_oEndFrame = r.opponent_end;
}

// Called on every pump before the script's events (for looks at the screen).
std::function<void()> probe;
void (*script_step)() = nullptr;
void probing_step()
{
    if (probe) probe();
    script_step();
}

struct look {
    bool first_frame = false, second_frame = false;
    int comment_ink = 0, title_ink = 0;
};

class ResultsTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        script_step = platform_hooks.input_script_step;
        platform_hooks.input_script_step = probing_step;
        probe = nullptr;
        init_trackdata();
        framespersec = 20;
        replay_recording_flags = 1;
        std::memcpy(gameconfig.track_name, "DEFAULT\0", 9);
    }
};

TEST_F(ResultsTest, TheOutcomeAndThePanelFollowWhoFinishedWhen)
{
    const struct {
        race_end race;
        uint8_t outcome;
        int panel;
    } cases[] = {
        {{0, 500, 0}, RESULT_OUTCOME_NONE, 0},                  // alone
        {{0, 0, 0}, RESULT_OUTCOME_NONE, 0},
        {{2, 500, 600}, RESULT_OUTCOME_PLAYER_WON, 1},
        {{2, 600, 600}, RESULT_OUTCOME_PLAYER_WON, 1},          // the same tick: the player's
        {{2, 601, 600}, RESULT_OUTCOME_OPPONENT_WON, 1},
        {{2, 0, 600}, RESULT_OUTCOME_OPPONENT_WON, 1},
        {{2, 500, 0}, RESULT_OUTCOME_PLAYER_WON, 1},            // the opponent did not finish
        {{2, 0, 0, 300, 300}, RESULT_OUTCOME_NONE, 1},          // neither, ended together
        {{2, 0, 0, 300, 301}, RESULT_OUTCOME_NONE, 0},          // neither, at different ticks
    };
    for (const auto& c : cases) {
        set_race(c.race);
        const uint8_t outcome = results_outcome();
        EXPECT_EQ(outcome, c.outcome) << int{c.race.opponent} << " " << c.race.player_time << " " << c.race.opponent_time;
        EXPECT_EQ(results_panel_shown(outcome), c.panel) << c.race.player_time << " " << c.race.opponent_time;
    }
}

// On a table whose seventh time is 3000 (1/20 s) unless a case says otherwise.
TEST_F(ResultsTest, ARaceQualifiesOnlyWhenFinishedDrivenThroughAndFastEnough)
{
    const struct {
        uint16_t ticks;
        uint16_t flags;
        uint16_t rate;
        int qualifies;
        uint16_t seventh = 3000;
    } cases[] = {
        {2999, 1, 20, 1}, {3000, 1, 20, 0}, {0, 1, 20, 0},  // not finished
        {2999, 3, 20, 0},                                    // driven on from a rewound point
        {2999, 4, 20, 0}, {2999, 5, 20, 0},                  // the replay viewed again
        {1499, 1, 10, 1}, {1500, 1, 10, 0},                  // 1500 ticks at 10 a second are 3000
        // Past 32767 ticks at 10 a second (about 55 minutes) the doubled time
        // does not fit the table's 16 bits: never a tiny record.
        {32768, 1, 10, 0}, {33000, 1, 10, 0}, {65535, 1, 10, 0},
        // Doubled past 0x7FFF (27:18) the time keeps its value.
        {19999, 1, 10, 1, 40000}, {20000, 1, 10, 0, 40000},
        // Only past 55 minutes is it held at the empty time, which never ranks.
        {32767, 1, 10, 1, 0xFFFF}, {32768, 1, 10, 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> table(HIGHSCORE_TABLE_BYTES);
        highscore_make_fresh_table(table.data());
        le_write_u16(table.data() + 6 * HIGHSCORE_ENTRY_BYTES + HIGHSCORE_TIME_OFS, c.seventh);
        write_file("DEFAULT.hig", table);
        ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
        replay_recording_flags = c.flags;
        framespersec = c.rate;
        EXPECT_EQ(results_time_qualifies(c.ticks), c.qualifies)
            << c.ticks << " flags " << c.flags << " at " << c.rate << " against " << c.seventh;
    }
}

TEST_F(ResultsTest, TheStatisticsLinesJoinTheTextsWithTimesAndNumbers)
{
    const std::vector<uint8_t> image = build_resource_file({
        {"eelt", text_entry("E")}, {"econ", text_entry("+C")}, {"ednf", text_entry("D")}, {"eppt", text_entry("P")},
        {"eolt", text_entry("L")}, {"eowt", text_entry("W")}, {"eavs", text_entry("A")}, {"emph", text_entry("m")},
        {"eimp", text_entry("I")}, {"etop", text_entry("T")}, {"ejum", text_entry("J")},
    });
    uint8_t* misc = mmgr_alloc_resbytes("misc", static_cast<int32_t>(image.size()));
    std::copy(image.begin(), image.end(), misc);
    const struct {
        race_end race;
        uint16_t penalty, flags, elapsed1, impact, top, jumps;
        int32_t distance;
        std::vector<std::string> lines;
    } cases[] = {
        // Alone, finished: the time without the penalty, the penalty, the
        // average (distance / ticks >> 8, 3 wide), no impact, top, no jumps.
        {{0, 1234, 0, 1000}, 100, 1, 0, 0, 0x5A00, 0, 25600 * 1000,
         {"E 0:56.70", "P 0:05.00", "A100m", "T 90m"}},
        // Driven on from a rewound point; the dropped ticks count for the
        // average; an impact, jumps, a number wider than 3.
        {{0, 1234, 0, 1000}, 0, 3, 1000, 0x1200, 0xFF00, 12, 256 * 2000 * 1234,
         {"E 1:01.70+C", "A234m", "I 18m", "T255m", "J 12"}},
        // Did not finish; the opponent won.
        {{3, 0, 2000, 500}, 0, 1, 0, 0, 0x2000, 0, 0, {"ED", "W 1:40.00", "A  0m", "T 32m"}},
        // The player won; the opponent's time.
        {{3, 1000, 1100, 1000}, 0, 1, 0, 0, 0x2000, 0, 0, {"E 0:50.00", "L 0:55.00", "A  0m", "T 32m"}},
        // Neither finished; no ticks at all gives an average of 0.
        {{3, 0, 0, 0}, 0, 1, 0, 0, 0, 0, 99999, {"ED", "LD", "A  0m", "T  0m"}},
    };
    for (const auto& c : cases) {
        set_race(c.race);
        gState_penalty = c.penalty;
        replay_recording_flags = c.flags;
        elapsed_time1 = c.elapsed1;
        gState_impactSpeed = c.impact;
        gState_topSpeed = c.top;
        gState_jumpCount = c.jumps;
        gState_travDist = c.distance;
        char lines[RESULT_STATISTICS_LINES][RESULT_LINE_CHARS];
        const int n = results_statistics_lines(misc, lines);
        std::vector<std::string> got(lines, lines + n);
        EXPECT_EQ(got, c.lines) << c.race.player_time;
    }
}

TEST_F(ResultsTest, TheCommentIdsComeFromTheOutcomeAndTheVariants)
{
    end_opening_variant = 2;
    end_outcome_variant = 3;
    end_closing_variant = 1;
    const struct {
        uint8_t outcome;
        std::vector<std::string> ids;
    } cases[] = {
        {RESULT_OUTCOME_PLAYER_WON, {"d1c", "d2d", "d3b"}},
        {RESULT_OUTCOME_OPPONENT_WON, {"v1c", "v2d", "v3b"}},
        {RESULT_OUTCOME_NONE, {"d4a"}},
    };
    for (const auto& c : cases) {
        char ids[3][4];
        const int n = results_comment_ids(c.outcome, ids);
        EXPECT_EQ(std::vector<std::string>(ids, ids + n), c.ids) << int{c.outcome};
    }
}

// A fresh screen's opening and closing never repeat the previous race's
// (the alternate table maps 0, 1, 2 to 2, 0, 1), and stay 0..2.
TEST_F(ResultsTest, AFreshScreenNeverRepeatsThePreviousOpeningOrClosing)
{
    for (int i = 0; i < 200; ++i) {
        const uint8_t opening = end_opening_variant, closing = end_closing_variant, outcome = end_outcome_variant;
        clock_virtual_advance_ms(static_cast<uint64_t>(i % 7 + 1));
        results_choose_variants();
        EXPECT_EQ(previous_end_opening_variant, opening);
        EXPECT_EQ(previous_end_closing_variant, closing);
        EXPECT_EQ(previous_end_outcome_variant, outcome);
        EXPECT_LE(end_opening_variant, 2);
        EXPECT_LE(end_closing_variant, 2);
        EXPECT_NE(end_opening_variant, opening) << i;
        EXPECT_NE(end_closing_variant, closing) << i;
    }
}

TEST_F(ResultsTest, AFrameListIsItsDigitsUpToTheFirstOtherByte)
{
    const struct {
        const char* what;
        std::vector<uint8_t> entry;
        bool present;
        std::string frames;
    } cases[] = {
        {"the generator's form", {'1', '2', '1', '3', 0}, true, "1213"},
        {"no zero at the entry's end", {'4', '3', '2'}, true, "432"},
        {"a byte that is no digit", {'1', '2', 'x', '3', 0}, true, "12"},
        {"digit 0 names no picture", {'0', '1', 0}, true, "1"},
        {"empty", {}, true, "1"},
        {"only a zero", {0}, true, "1"},
        {"missing", {}, false, "1"},
        {"values, not digits", {1, 2, 3, 0}, true, "1"},
        {"longer than the list holds", std::vector<uint8_t>(100, '7'), true, std::string(OPPONENT_FRAME_LIST_MAX, '7')},
    };
    for (const auto& c : cases) {
        char frames[OPPONENT_FRAME_LIST_MAX + 8];
        std::memset(frames, '#', sizeof frames);
        // The entry in a buffer of its own size, so a read past it is seen.
        std::vector<uint8_t> entry = c.entry;
        const uint8_t* p = c.present ? (entry.empty() ? reinterpret_cast<const uint8_t*>("") : entry.data()) : nullptr;
        const int16_t n = opponent_frame_list_read(p, static_cast<uint32_t>(entry.size()), frames, OPPONENT_FRAME_LIST_MAX);
        EXPECT_EQ(std::string(frames, static_cast<size_t>(n)), c.frames) << c.what;
        EXPECT_EQ(frames[OPPONENT_FRAME_LIST_MAX], '#') << c.what;
    }
}

// With the kit's 8-pixel block font: lines end before the limit x, a word
// that would reach it starts a new line, and no line holds more than 79
// characters.
TEST_F(ResultsTest, TheCommentWrapsAtTheBoxAndAt79Characters)
{
    const std::string long_words = std::string(40, 'a') + " " + std::string(40, 'b') + " c";
    const struct {
        std::string paragraph;
        int16_t limit;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 200, {"one two three"}},
        // 8 + 8 * 7 ("one two") = 64 reaches 64: "two" goes down.
        {"one two three", 64, {"one", "two", "three"}},
        {"one two three", 65, {"one two", "three"}},
        {"  spaces   between  ", 400, {"spaces between"}},
        {long_words, 1000, {std::string(40, 'a'), std::string(40, 'b') + " c"}},
        {"", 200, {}},
    };
    for (const auto& c : cases) {
        char lines[12][80];
        const int n = results_wrap_comment(c.paragraph.c_str(), c.limit, lines, 12);
        EXPECT_EQ(std::vector<std::string>(lines, lines + n), c.lines) << c.paragraph << " at " << c.limit;
    }
}

// --- the screen on the sample data ------------------------------------------------

class ResultsScreenTest : public ResultsTest {
protected:
    void SetUp() override
    {
        ResultsTest::SetUp();
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), kit_sample_file_not_replay));
        audio_install_hooks();
        ASSERT_EQ(audio_load_dos_driver(), 0);
        mainresptr = file_load_resfile("main");
        fontdefptr = font_load_resource("fontdef.fnt");
        fontnptr = font_load_resource("fontn.fnt");
        font_set_fontdef();
        ASSERT_EQ(track_file_read("DEFAULT.trk", track_element_map), 0);
        set_default_car();
        std::strcpy(gnam_string, "Vrombo Country");
        std::strcpy(opponent_highscore_name, "Bea");
        std::strcpy(gsna_string, "ZORA");
        gState_penalty = 0;
        gState_topSpeed = 0x4000;
    }
    void TearDown() override
    {
        dos_audio_shutdown();
        ResultsTest::TearDown();
    }
    static uint64_t tap_keys(const std::vector<SDL_Scancode>& keys, uint64_t at = SHOWN_MS)
    {
        for (SDL_Scancode s : keys) {
            scripted_key_tap(at, s);
            at += RESULTS_KEY_GAP_MS;
        }
        return at;
    }
    // How many pixels of the screen rectangle have the colour.
    static int count_colour(int x0, int y0, int x1, int y1, uint8_t colour)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += screen_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == colour;
        return n;
    }
    // The pixels of a picture of a bank (width, height, then the rows).
    static std::vector<uint8_t> picture_of(const char* bank_name, const std::string& id)
    {
        uint8_t* bank = file_load_shape2d_nofatal(bank_name);
        uint8_t* shape = bank != nullptr ? locate_shape_nofatal(bank, id.c_str()) : nullptr;
        std::vector<uint8_t> p;
        if (shape != nullptr) {
            const uint16_t w = shape2d_get_width(shape), h = shape2d_get_height(shape);
            p = {static_cast<uint8_t>(w), static_cast<uint8_t>(h)};
            p.insert(p.end(), shape + SHAPE2D_HEADER_BYTES, shape + SHAPE2D_HEADER_BYTES + w * h);
        }
        if (bank != nullptr) mmgr_free(bank);
        return p;
    }
    // The screen at (x, y) shows the picture.
    static bool shows(const std::vector<uint8_t>& p, int16_t x, int16_t y)
    {
        if (p.size() < 2) return false;
        const int w = p[0], h = p[1];
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (screen_pixel(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r)) != p[2 + r * w + c]) return false;
        return true;
    }
};

// Without an opponent three buttons (replay, drive, main menu) and with one
// four (best times first); the replay's is selected, Left and Right wrap,
// Esc does nothing.
TEST_F(ResultsScreenTest, TheButtonsWrapAroundAndEscDoesNothing)
{
    const struct {
        race_end race;
        std::vector<SDL_Scancode> keys;
        int16_t result;
    } cases[] = {
        {{0, 0, 0}, {SDL_SCANCODE_RETURN}, 0},
        {{0, 0, 0}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}, 1},
        {{0, 0, 0}, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 2},                     // from replay to the menu
        {{0, 0, 0}, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 0}, // from the menu to replay
        {{0, 0, 0}, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_A, SDL_SCANCODE_RETURN}, 0},
        {{1, 0, 900}, {SDL_SCANCODE_RETURN}, 0},
        {{1, 0, 900}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 1},
        {{1, 0, 900}, {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 2}, // the first wraps to the menu
        {{1, 0, 900}, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 2},
        // Right from the menu wraps to the best times, which shows the table
        // and starts again at the replay's button.
        {{1, 0, 900}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, -1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        set_race(c.race);
        const uint64_t after = tap_keys(c.keys);
        if (c.result < 0) {
            tap_keys({SDL_SCANCODE_RETURN}, after + 300);
            EXPECT_EQ(end_hiscore(), 0) << "the table, then the replay's button again";
            continue;
        }
        EXPECT_EQ(end_hiscore(), c.result) << c.keys.size() << " keys";
        EXPECT_EQ(results_selection, -1);
    }
}

// The mouse over a button selects it and a click takes it: with three
// buttons the main menu's (moved 36 pixels left), with four the best times'
// (the table comes, the buttons stay where they were) and then the menu's.
TEST_F(ResultsScreenTest, TheMouseSelectsAndAClickTakesAButton)
{
    const auto click = [](uint64_t at, int16_t x, int16_t y) {
        scripted_mouse_motion(at, shell_kit_window_x(x), shell_kit_window_y(y));
        scripted_mouse_button(at + 100, SDL_BUTTON_LEFT, true, shell_kit_window_x(x), shell_kit_window_y(y));
        scripted_mouse_button(at + 101, SDL_BUTTON_LEFT, false, shell_kit_window_x(x), shell_kit_window_y(y));
    };
    set_race({0, 0, 0});
    click(SHOWN_MS, 244, 185);
    EXPECT_EQ(end_hiscore(), 2);

    TearDown();
    SetUp();
    set_race({1, 0, 900});
    click(SHOWN_MS, 40, 185);
    click(SHOWN_MS + 600, 280, 185);
    EXPECT_EQ(end_hiscore(), 2);
    EXPECT_GT(count_colour(8, 4, 200, 14, static_cast<uint8_t>(dialog_fnt_colour)), 50) << "the table was shown";
}

// The opponent won: its comment left of its box, the box showing the first
// picture of its winning bank, then the next of its "winn" list every 30
// ticks; the best-times button swaps in the table with the track's name.
TEST_F(ResultsScreenTest, TheOpponentsCommentAndPicturesFollowItsFrameList)
{
    set_race({1, 0, 900});
    uint8_t* opponent_file = file_load_resfile("opp1");
    char frames[OPPONENT_FRAME_LIST_MAX];
    const uint8_t* list = locate_resource(opponent_file, "winn", RESOURCE_MODE_NOFATAL);
    const int16_t count = opponent_frame_list_read(list, resource_entry_length(opponent_file, list), frames,
                                                   OPPONENT_FRAME_LIST_MAX);
    ASSERT_GE(count, 3);
    ASSERT_NE(frames[0], frames[1]);
    unload_resource(opponent_file);
    // The box: 312 - width, (99 - height) / 2.
    uint8_t* bank = file_load_shape2d_nofatal("opp1win");
    ASSERT_NE(bank, nullptr);
    const uint8_t* first = locate_shape_nofatal(bank, "op01");
    const int16_t x = static_cast<int16_t>(312 - shape2d_get_width(first));
    const int16_t y = static_cast<int16_t>((99 - shape2d_get_height(first)) / 2);
    mmgr_free(bank);

    // Looks at the screen on the pumps while the buttons wait: at once, 400
    // ms later (the second picture is due after 30 ticks), and after the
    // table was asked for.
    static look early, later, table;
    static std::vector<uint8_t> pictures[2];
    pictures[0] = picture_of("opp1win", std::string("op0") + frames[0]);
    pictures[1] = picture_of("opp1win", std::string("op0") + frames[1]);
    ASSERT_FALSE(pictures[0].empty());
    ASSERT_NE(pictures[0], pictures[1]);
    static int16_t bx, by;
    bx = x;
    by = y;
    static uint64_t started;
    static int taken;
    started = 0;
    taken = 0;
    probe = [] {
        if (results_selection < 0) return;
        const uint64_t now = clock_milliseconds();
        if (started == 0) started = now;
        look* l = taken == 0 ? &early : taken == 1 && now >= started + 400 ? &later
                                       : taken == 2 && now >= started + 900 ? &table : nullptr;
        if (l == nullptr) return;
        l->first_frame = shows(pictures[0], bx, by);
        l->second_frame = shows(pictures[1], bx, by);
        // The comment in colour 0 from (8, 8); the title in the text colour at y 5.
        l->comment_ink = count_colour(8, 8, bx - 16, 24, 0);
        l->title_ink = count_colour(8, 4, bx - 16, 14, static_cast<uint8_t>(dialog_fnt_colour));
        ++taken;
    };
    tap_keys({SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, SHOWN_MS + 500);
    tap_keys({SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, SHOWN_MS + 1200);
    EXPECT_EQ(end_hiscore(), 2);
    probe = nullptr;
    ASSERT_EQ(taken, 3);
    EXPECT_TRUE(early.first_frame);
    EXPECT_GT(early.comment_ink, 100) << "the comment is written";
    EXPECT_EQ(early.title_ink, 0);
    EXPECT_TRUE(later.second_frame) << "30 ticks on: the list's second picture";
    EXPECT_FALSE(later.first_frame);
    EXPECT_GT(table.title_ink, 100) << "the table's title";
    EXPECT_FALSE(table.first_frame || table.second_frame) << "the table, not the box";
    EXPECT_TRUE(exists("DEFAULT.hig")) << "a track without a table gets a fresh one";
}

// A best time with the opponent's panel: its comment waits on "continue" for
// Enter, Space or Esc, then the name is asked for. Esc held on "continue"
// acts once: the name waits for keys of its own (Esc's repeats would end it
// unnamed), and then the table's buttons.
TEST_F(ResultsScreenTest, EscHeldOnContinueLeavesTheNameToBeTyped)
{
    std::vector<uint8_t> table(HIGHSCORE_TABLE_BYTES);
    highscore_make_fresh_table(table.data());
    write_file("DEFAULT.hig", table);
    set_race({1, 800, 900});
    const uint64_t up = scripted_key_held(SHOWN_MS, SDL_SCANCODE_ESCAPE);
    const uint64_t named = tap_keys({SDL_SCANCODE_C, SDL_SCANCODE_Y, SDL_SCANCODE_RETURN}, up + 300);
    tap_keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, named + 300);
    EXPECT_EQ(end_hiscore(), 2) << "the main menu's button";
    const std::vector<uint8_t> saved = read_file("DEFAULT.hig");
    ASSERT_EQ(saved.size(), table.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(saved.data() + HIGHSCORE_NAME_OFS), "cy");
}

// Best times belong to the race only when the track's file, read afresh,
// is the raced track; a missing table is made; a track file that cannot be
// read is asked for once.
TEST_F(ResultsScreenTest, BestTimesNeedTheRacedTrackAndATableThatCanBeRead)
{
    const std::vector<uint8_t> track = read_file("DEFAULT.trk");
    std::vector<uint8_t> other = track;
    other[5 * 30 + 5] = static_cast<uint8_t>(other[5 * 30 + 5] == 0 ? 1 : 0);
    const struct {
        const char* what;
        std::vector<uint8_t> trk;   // empty: no file
        std::vector<uint8_t> hig;   // empty: no file
        std::vector<uint8_t> cached; // a chunk "DEFAULT.trk" in the cache first
        std::vector<SDL_Scancode> answers; // to the request for the file
        int result;
    } cases[] = {
        {"the raced track, no table", track, {}, {}, {}, 1},
        {"another track of the name", other, {}, {}, {}, 0},
        {"a track one byte short, Esc", std::vector<uint8_t>(track.begin(), track.end() - 1), {}, {}, {SDL_SCANCODE_ESCAPE}, 0},
        {"no track, asked twice", {}, {}, {}, {SDL_SCANCODE_RETURN}, 0},
        // The file is read afresh: a stale copy in the cache counts for nothing.
        {"the raced track, an old copy cached", track, {}, other, {}, 1},
        {"another track, the raced one cached", other, {}, track, {}, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        fs::remove("DEFAULT.trk");
        if (!c.trk.empty()) write_file("DEFAULT.trk", c.trk);
        if (!c.hig.empty()) write_file("DEFAULT.hig", c.hig);
        if (!c.cached.empty()) {
            uint8_t* chunk = mmgr_alloc_resbytes("DEFAULT.trk", static_cast<int32_t>(c.cached.size()));
            std::copy(c.cached.begin(), c.cached.end(), chunk);
            mmgr_free(chunk);
        }
        tap_keys(c.answers, SHELL_KIT_START_MS + 100);
        EXPECT_EQ(results_load_best_times(), c.result) << c.what;
        EXPECT_EQ(scripted_input_pending(), 0) << c.what << ": the request was answered";
        if (!c.hig.empty()) {
            EXPECT_EQ(read_file("DEFAULT.hig"), c.hig) << c.what << ": the table is left alone";
        } else {
            EXPECT_EQ(exists("DEFAULT.hig"), c.result == 1) << c.what;
        }
    }
    // A track name from a replay that is no file name: nothing is read or made.
    TearDown();
    SetUp();
    std::memcpy(gameconfig.track_name, "..\\x\0\0\0\0", 9);
    EXPECT_EQ(results_load_best_times(), 0);
    EXPECT_FALSE(exists("x.hig"));
}

// A table file that is there but is no table (not 364 bytes) is kept beside
// the track under the first free name of its own, never over another file,
// and the track gets a fresh table; a message box says so once (the next
// screen finds the fresh table). The 99th name is the last one tried: with no
// free name left the file stays where it is, there are no best times, and
// that too is said once. When the fresh table cannot be written (a full
// disk) the message says so instead, and the next screen says nothing more.
TEST_F(ResultsScreenTest, ADamagedTableIsKeptAsideAndAFreshOneStartedSaidOnce)
{
    std::vector<uint8_t> fresh(HIGHSCORE_TABLE_BYTES);
    highscore_make_fresh_table(fresh.data());
    const std::vector<uint8_t> older{'o', 'l', 'd'};
    const struct {
        const char* what;
        size_t size;                     // of the damaged DEFAULT.hig
        std::vector<std::string> taken; // names already there
        int taken_up_to;                 // and DEFAULT.hig.damaged1 .. this one
        const char* kept;                // null: no free name
        bool disk_full = false;          // no file can be written
    } cases[] = {
        {"one byte short", 363, {}, 0, "DEFAULT.hig.damaged1"},
        {"empty", 0, {}, 0, "DEFAULT.hig.damaged1"},
        {"far over", 20000, {}, 0, "DEFAULT.hig.damaged1"},
        {"the first name taken", 365, {"DEFAULT.hig.damaged1", "default.HIG.DAMAGED2"}, 0, "DEFAULT.hig.damaged3"},
        {"only the last name free", 363, {}, 98, "DEFAULT.hig.damaged99"},
        {"no name free", 363, {}, 99, nullptr},
        {"the fresh table cannot be written", 363, {}, 0, "DEFAULT.hig.damaged1", true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::vector<uint8_t> damaged(c.size, 'x');
        write_file("DEFAULT.hig", damaged);
        std::vector<std::string> taken = c.taken;
        for (int n = 1; n <= c.taken_up_to; ++n) taken.push_back("DEFAULT.hig.damaged" + std::to_string(n));
        for (const std::string& name : taken) write_file(name, older);
        if (c.disk_full) file_save_write_piece = kit_failing_write;
        static std::string message, unsaved;
        message = c.kept == nullptr ? std::string(dialog_text("hgk"))
                                    : std::string(dialog_text("hg1")) + c.kept + "]" +
                                          dialog_text(c.disk_full ? "hg3" : "hg2");
        unsaved = dialog_text("hgw");
        static int shown, unsaved_shown;
        static bool on_screen, unsaved_on_screen;
        shown = unsaved_shown = 0;
        on_screen = unsaved_on_screen = false;
        probe = [] {
            const bool now = dialog_box_on_screen(message.c_str(), DIALOG_CENTRED, dialog_border_color);
            if (now && !on_screen) ++shown;
            on_screen = now;
            const bool other = dialog_box_on_screen(unsaved.c_str(), DIALOG_CENTRED, dialog_border_color);
            if (other && !unsaved_on_screen) ++unsaved_shown;
            unsaved_on_screen = other;
        };
        const int best_times = c.kept != nullptr && !c.disk_full ? 1 : 0;
        tap_keys({SDL_SCANCODE_SPACE}, SHELL_KIT_START_MS + 300);
        EXPECT_EQ(results_load_best_times(), best_times) << c.what;
        EXPECT_EQ(scripted_input_pending(), 0) << c.what << ": the message waited for its key";
        // Told once: the next screen says nothing (it would wait for a key
        // that never comes).
        EXPECT_EQ(results_load_best_times(), best_times) << c.what;
        probe = nullptr;
        EXPECT_EQ(shown, 1) << c.what << ": the message";
        EXPECT_EQ(unsaved_shown, 0) << c.what << ": nothing more";
        for (const std::string& name : taken) EXPECT_EQ(read_file(name), older) << c.what << ": " << name;
        if (c.kept != nullptr) {
            EXPECT_EQ(read_file(c.kept), damaged) << c.what << ": the damaged file kept";
            if (c.disk_full)
                EXPECT_FALSE(exists("DEFAULT.hig")) << c.what << ": no table";
            else
                EXPECT_EQ(read_file("DEFAULT.hig"), fresh) << c.what << ": a fresh table";
        } else {
            EXPECT_EQ(read_file("DEFAULT.hig"), damaged) << c.what << ": left where it is";
            EXPECT_FALSE(exists("DEFAULT.hig.damaged100")) << c.what << ": no name past the 99th";
        }
    }
}

// A track without a table whose fresh table cannot be written (a full disk):
// a message says so, once while it lasts; once the table can be written it
// is made without a word, and a later failure is said again.
TEST_F(ResultsScreenTest, AFreshTableThatCannotBeWrittenIsSaidOnceWhileItLasts)
{
    static std::string message;
    message = dialog_text("hgw");
    static bool said;
    probe = [] { said = said || dialog_box_on_screen(message.c_str(), DIALOG_CENTRED, dialog_border_color); };
    const struct {
        const char* what;
        bool disk_full;
        bool remove_table; // before this screen
        int best_times;
        bool said;
    } screens[] = {
        {"the first screen", true, false, 0, true},
        {"the next screen", true, false, 0, false},
        {"room again", false, false, 1, false},
        {"full again", true, true, 0, true},
    };
    uint64_t at = SHELL_KIT_START_MS + 300;
    for (const auto& s : screens) {
        file_save_write_piece = s.disk_full ? kit_failing_write : dos_file_write;
        if (s.remove_table) fs::remove(fs::path(dir()) / "DEFAULT.hig");
        said = false;
        if (s.said) at = tap_keys({SDL_SCANCODE_SPACE}, at) + 300;
        EXPECT_EQ(results_load_best_times(), s.best_times) << s.what;
        EXPECT_EQ(scripted_input_pending(), 0) << s.what << ": the message waited for its key";
        EXPECT_EQ(said, s.said) << s.what;
        EXPECT_EQ(exists("DEFAULT.hig"), s.best_times == 1) << s.what;
    }
    probe = nullptr;
}

// Without best times the screen says so where the table would be; a race
// driven on from a rewound point shows the table but enters nothing.
TEST_F(ResultsScreenTest, NoBestTimesAreSaidSoAndADrivenOnRaceEntersNothing)
{
    struct look {
        int upper_text = 0, title_ink = 0, highlight_ink = 0;
    };
    static look seen;
    seen = {};
    static const std::function<void()> look_once = [] {
        if (results_selection < 0 || seen.upper_text != 0) return;
        seen.upper_text = count_colour(8, 40, 300, 64, static_cast<uint8_t>(dialog_fnt_colour));
        seen.title_ink = count_colour(8, 4, 300, 14, static_cast<uint8_t>(dialog_fnt_colour));
        seen.highlight_ink = count_colour(0, 20, 320, 100, static_cast<uint8_t>(dialog_border_color));
    };
    probe = look_once;
    // Another track of the name: "hna".
    std::vector<uint8_t> other = read_file("DEFAULT.trk");
    other[100] = static_cast<uint8_t>(other[100] == 0 ? 1 : 0);
    write_file("DEFAULT.trk", other);
    set_race({0, 900, 0});
    tap_keys({SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN});
    EXPECT_EQ(end_hiscore(), 2);
    EXPECT_GT(seen.upper_text, 50) << "the message";
    EXPECT_EQ(seen.title_ink, 0) << "no table";
    EXPECT_FALSE(exists("DEFAULT.hig"));

    // The raced track, driven on from a rewound point: fast enough, but only
    // the table is shown (no highlight) and the file stays as it was.
    TearDown();
    SetUp();
    std::vector<uint8_t> table(HIGHSCORE_TABLE_BYTES);
    highscore_make_fresh_table(table.data());
    write_file("DEFAULT.hig", table);
    seen = {};
    probe = look_once;
    set_race({0, 900, 0});
    replay_recording_flags = 3;
    tap_keys({SDL_SCANCODE_RETURN});
    EXPECT_EQ(end_hiscore(), 0);
    EXPECT_GT(seen.title_ink, 50) << "the table";
    EXPECT_EQ(seen.highlight_ink, 0) << "no new entry";
    EXPECT_EQ(read_file("DEFAULT.hig"), table);
}

// A race at 10 ticks a second enters the table with its time doubled to
// twentieths, also past 0x7FFF (27:18.35); only past 55 minutes, where the
// doubled time no longer fits, is it held at the empty time and enters nothing.
TEST_F(ResultsScreenTest, ALongRaceEntersWithItsTrueTime)
{
    const struct {
        uint16_t ticks; // at 10 a second
        uint16_t entered; // the best time saved; 0xFFFF: none
    } cases[] = {
        {16383, 32766}, {16384, 32768}, {20000, 40000}, {32767, 65534}, {32768, 0xFFFF},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::vector<uint8_t> table(HIGHSCORE_TABLE_BYTES);
        highscore_make_fresh_table(table.data());
        write_file("DEFAULT.hig", table);
        framespersec = 10;
        set_race({0, c.ticks, 0});
        const uint64_t after = tap_keys({SDL_SCANCODE_A, SDL_SCANCODE_RETURN});
        if (c.entered != 0xFFFF) tap_keys({SDL_SCANCODE_RETURN}, after + 300);
        EXPECT_EQ(end_hiscore(), 0) << c.ticks;
        EXPECT_EQ(scripted_input_pending(), 0) << c.ticks;
        const std::vector<uint8_t> saved = read_file("DEFAULT.hig");
        ASSERT_EQ(saved.size(), table.size()) << c.ticks;
        EXPECT_EQ(le_read_u16(saved.data() + HIGHSCORE_TIME_OFS), c.entered) << c.ticks;
    }
}

// Every text the screen looks up is in the sample data, and every picture
// an opponent's frame lists name is in its bank.
TEST_F(ResultsScreenTest, TheSampleDataHoldsEveryTextAndPictureTheScreenNeeds)
{
    char text[RESULT_LINE_CHARS];
    uint8_t* misc = file_load_resfile("misc");
    for (const char* id : {"elt", "con", "dnf", "ppt", "olt", "owt", "avs", "mph", "imp", "top", "jum", "hna", "inh",
                           "bct", "bev", "bhi", "brp", "bra", "bdr", "bmm"}) {
        EXPECT_EQ(resource_text_copy(misc, id, text, sizeof text), 1) << id;
        EXPECT_NE(text[0], '\0') << id;
    }
    unload_resource(misc);
    for (const char* id : {"hs1", "hs2", "hs3", "hs4", "hs5", "ihd"})
        EXPECT_EQ(resource_text_copy(mainresptr, id, text, sizeof text), 1) << id;
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "opp" + std::to_string(n);
        uint8_t* file = file_load_resfile(name.c_str());
        for (const char letter : {'d', 'v'})
            for (int part = 1; part <= 3; ++part)
                for (int variant = 0; variant < (part == 2 ? 4 : 3); ++variant) {
                    const char id[4] = {letter, static_cast<char>('0' + part), static_cast<char>('a' + variant), 0};
                    EXPECT_EQ(resource_text_copy(file, id, text, sizeof text), 1) << name << " " << id;
                    EXPECT_NE(text[0], '\0') << name << " " << id;
                }
        EXPECT_EQ(resource_text_copy(file, "d4a", text, sizeof text), 1) << name;
        for (const bool win : {false, true}) {
            const uint8_t* list = locate_resource(file, win ? "winn" : "lose", RESOURCE_MODE_NOFATAL);
            ASSERT_NE(list, nullptr) << name;
            char frames[OPPONENT_FRAME_LIST_MAX];
            const int16_t count =
                opponent_frame_list_read(list, resource_entry_length(file, list), frames, OPPONENT_FRAME_LIST_MAX);
            EXPECT_GT(count, 1) << name << ": an animation";
            EXPECT_EQ(list[count], 0) << name << ": the list ends with its zero";
            const std::string bank = name + (win ? "win" : "lose");
            EXPECT_FALSE(picture_of(bank.c_str(), "op01").empty()) << bank;
            for (int i = 0; i < count; ++i)
                EXPECT_FALSE(picture_of(bank.c_str(), std::string("op0") + frames[i]).empty()) << bank << " " << frames[i];
        }
        unload_resource(file);
    }
}

} // namespace
