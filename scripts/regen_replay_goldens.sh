#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the replay goldens (tests/golden/replays): zembrit's state images
# of every sample replay, from a plain build. Run it only when a change is
# meant to move them (the simulation, the sample data, the scripted driver, or
# files that feed the legacy route word), and review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/golden_files.sh
regen_golden_files test_tools_replaydump tests/golden/replays MOLTAVEX_WRITE_REPLAY_GOLDENS \
  'SampleReplays/ReplayGolden.*' 'SampleReplays/ReplayGolden.*'
