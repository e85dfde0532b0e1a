// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's command line, run as a process: the information options,
// the data directory and their exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "shell/licence_notice.h"

namespace {

class GameEntryTest : public TempDirTest {};

// Each case expects status 0 and output that starts with the name-and-version banner; only the
// usage flag differs, so "-v" before "--help" must print the version without the usage text.
TEST_F(GameEntryTest, InformationOptionsPrintAndExit)
{
    const struct {
        std::vector<std::string> args;
        bool usage;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, false},
        {{"-v", "--help"}, false},            // the first request wins
        {{"/ns", "", "--help"}, true},        // after other and empty arguments
        {{"--data-dir", "nowhere", "--version"}, false}, // the directory pair is skipped, not entered
    };
    for (const auto& c : cases) {
        // tool_run::run starts the game as a separate process in the fixture's directory and
        // returns its exit status and captured output.
        const tool_run::result r = tool_run::run(kit_game_path(), dir(), c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.output;
        // rfind with start position 0 can only match at the very beginning, so this checks that
        // the output starts with the banner.
        EXPECT_EQ(r.output.rfind("Tarvendal Vrombo (Moltavex)\nVersion ", 0), 0u) << r.output;
        EXPECT_EQ(r.output.find("Usage: moltavex [--data-dir DIR] [options]") != std::string::npos, c.usage)
            << r.output;
    }
}

TEST_F(GameEntryTest, HelpListsEverySwitch)
{
    const tool_run::result r = tool_run::run(kit_game_path(), dir(), {"--help"});
    // Each line is found as a substring anywhere in the output, so the order of the help lines and
    // any lines not listed here are not checked.
    for (const char* line : {"  --licenses       Show dependency notices and exit; use alone.\n",
                             "  --data-dir DIR   Read game data and saves in DIR; must be first.\n",
                             "  --nointro        Skip the startup intro.\n",
                             "  --owoot          Enable One Wheel On/Over Track driving rules.\n",
                             "  --zv:low         Lock Ampliview: large visibility mask at 320x200.\n",
                             "                   Supply exactly one preset.\n",
                             "  /nd              Recognized legacy switch with no effect.\n",
                             "\nDefaults: intro and sound on; --pg:on, --lc:on, --lcb:on; --owoot off.\n",
                             "The first --help/-h or --version/-v request wins.\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line;
}

TEST_F(GameEntryTest, ADataDirectoryThatCannotBeEnteredEndsWithStatusOne)
{
    // Covers both a directory that does not exist and "--data-dir" given without a directory;
    // either must end with status 1 and the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--data-dir", "missing-directory"}, std::vector<std::string>{"--data-dir"}}) {
        const tool_run::result r = tool_run::run(kit_game_path(), dir(), args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Cannot open --data-dir directory\n"), std::string::npos) << r.output;
    }
}

TEST_F(GameEntryTest, LicencesAloneIsANotice)
{
    const tool_run::result r = tool_run::run(kit_game_path(), dir(), {"--licenses"});
    EXPECT_EQ(r.status, 0);
    // Compared whole: the output must be exactly the notice text, with no banner or other line
    // added.
    EXPECT_EQ(r.output, synth_licence_notice());
}

} // namespace
