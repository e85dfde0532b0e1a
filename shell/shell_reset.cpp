// Program-start values of every shell global. A global added to a shell
// module gets its line here (or in its module's reset, called from here).
#include "shell/shell_reset.h"

#include "shell/race_resources.h"
#include "shell/startup.h"

void shell_reset()
{
    startup_reset();
    race_resources_reset();
}
