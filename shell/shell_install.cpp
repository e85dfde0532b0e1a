// Installing the lower layers' hooks a shell front end needs.
#include "shell/shell_install.h"

#include "audio/audio_install.h"
#include "render/shape2d_bank.h"
#include "shell/dialog.h"
#include "shell/menu_input.h"

void shell_install_hooks()
{
    shape2d_install_resource_loaders();
    audio_install_hooks();
    menu_input_install_hooks();
    dialog_install_hooks();
}
