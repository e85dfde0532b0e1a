// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start state of the high-resolution layer: the workers stopped,
// every buffer freed, the mode off at scale 4.
#pragma once

void hires_reset();
