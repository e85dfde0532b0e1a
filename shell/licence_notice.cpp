// SPDX-License-Identifier: GPL-2.0-or-later
// The texts of the synthesizer library's licence notice: "--licenses" and
// the title picture's five lines.
#include "shell/licence_notice.h"

const char* synth_licence_notice()
{
    // A string literal with static storage, so the caller never frees it and may keep the pointer.
    return "velto-opl2, the OPL2 FM synthesizer library of Moltavex.\n"
           "Copyright (C) the Moltavex authors.\n"
           "Licence: GNU Lesser General Public License, version 2.1 or later (LGPL-2.1-or-later).\n"
           "Licence text: share/doc/moltavex/COPYING.LESSER in the installed package, COPYING.LESSER in the source tree.\n"
           "Source: the synth/ directory of the source tree; its header is installed as include/velto_opl2.h.\n"
           "You may change the library and link the programs with your changed version,\n"
           "and reverse-engineer the programs to debug such changes (LGPL-2.1, section 6).\n"
           "The programs themselves are under the GNU General Public License, version 2 or later (COPYING).\n"
           "The other libraries used and their licences: share/doc/moltavex/NOTICES, NOTICES in the source tree.\n";
}

const char* synth_title_notice_line(int16_t index)
{
    // The table's size is fixed by the header's line count, so adding a line needs both changed.
    static const char* const lines[synth_title_notice_line_count] = {
        "velto-opl2 OPL2 synthesizer",
        "(C) the Moltavex authors",
        "LGPL-2.1-or-later",
        "Licence text: share/doc/",
        "moltavex/COPYING.LESSER",
    };
    // An index out of range gives an empty string rather than null, so a caller can draw the
    // result without a check.
    if (index < 0 || index >= synth_title_notice_line_count) {
        return "";
    }
    return lines[index];
}
