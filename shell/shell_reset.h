// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every shell global; the shell tests' fresh program
// calls it after the lower layers' resets.
#pragma once

void shell_reset();
