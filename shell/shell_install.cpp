// Installing the lower layers' hooks a shell front end needs.
#include "shell/shell_install.h"

#include "audio/audio_install.h"
#include "render/shape2d_bank.h"

void shell_install_hooks()
{
    shape2d_install_resource_loaders();
    audio_install_hooks();
}
