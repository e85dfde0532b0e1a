// SPDX-License-Identifier: GPL-2.0-or-later
// The 3D shape viewer: its stepping, and a run on the sample data that shows
// shapes and ends through the exit question.
#include "shell/shape_preview.h"

#include <gtest/gtest.h>

#include "kit/game_session.h"
#include "render/drawing_target.h"
#include "render/shape3d.h"
#include "shell/menu_input.h"
#include "shell/shell_install.h"

namespace {

// Right and left move one shape along the bank and wrap between 115 and 0 at its ends; Enter,
// Escape and 'x' give -1.
TEST(ShapePreviewStep, RightAndLeftWalkTheBankAroundOtherKeysAsk)
{
    const struct {
        int16_t index;
        uint16_t key;
        int16_t next;
    } cases[] = {
        {24, KEY_RIGHT, 25}, {24, KEY_LEFT, 23}, {115, KEY_RIGHT, 0}, {0, KEY_LEFT, 115}, {24, KEY_ENTER, -1},
        {24, KEY_ESC, -1},   {24, 'x', -1},
    };
    for (const auto& c : cases) EXPECT_EQ(shape_preview_step(c.index, c.key), c.next) << c.index << " " << c.key;
}

// Hooks are installed and the data loaded before the viewer runs, so its shapes can be drawn; a
// failed SDL_Init returns 5 without running it.
int preview_entry(int argc, char** argv)
{
    if (!SDL_Init(0)) return 5;
    shell_install_hooks();
    full_data_initialize();
    return run_shape_preview(argc, argv);
}

void preview_then_leave()
{
    // Once shape 24 has vertices, right, left and left step through the bank, then Escape brings
    // up the exit question and Y answers it.
    game_session::steps() = {
        {"shown: step and leave", [] { return game3dshapes[24].vertex_count != 0; },
         [](uint64_t t) {
             game_session::tap(t + 100, SDL_SCANCODE_RIGHT);
             game_session::tap(t + 200, SDL_SCANCODE_LEFT);
             game_session::tap(t + 300, SDL_SCANCODE_LEFT);
             game_session::tap(t + 400, SDL_SCANCODE_ESCAPE);
             game_session::tap(t + 700, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({}, 60000, preview_entry);
    // Only reached if run_game returns, which gives an exit code the test does not accept.
    std::_Exit(3);
}

class ShapePreview : public GameSessionTest {};

TEST_F(ShapePreview, ShowsShapesAndEndsThroughTheExitQuestion)
{
    copy_sample_data(false);
    // Leaving through the exit question must end the process with status 1 and "err" on its
    // stderr.
    EXPECT_EXIT(preview_then_leave(), ::testing::ExitedWithCode(1), "err");
}

} // namespace
