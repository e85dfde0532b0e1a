// The text of "--licenses".
#include "shell/licence_notice.h"

const char* synth_licence_notice()
{
    return "velto-opl2, the OPL2 FM synthesizer library of Moltavex, is part of this package.\n"
           "Its source lies in the synth/ directory of the source tree.\n";
}
