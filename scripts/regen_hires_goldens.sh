#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the high-resolution goldens (tests/golden/hires): the hashes of
# the presented high-resolution race pictures of the sample replays at their
# presets, from a plain build without render workers. Run it only when a
# change is meant to move these pictures (the high-resolution renderer, the
# race frame, the sample data or the replays), and review the diff with the
# reason.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/golden_files.sh
regen_golden_files test_tools_framedump tests/golden/hires MOLTAVEX_WRITE_HIRES_GOLDENS \
  '*HiresRace*' '*HiresRace*workers_unset'
