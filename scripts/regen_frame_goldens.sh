#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the frame goldens (tests/golden/frames): quorvane's picture
# hashes of every sample replay for each camera and target, from a plain
# build. Run it only when a change is meant to move pictures (the renderer,
# the sample data, the replays, or what feeds the legacy render words), and
# review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/golden_files.sh
regen_golden_files test_tools_framedump tests/golden/frames MOLTAVEX_WRITE_FRAME_GOLDENS \
  'SampleReplays/FrameGolden.*' 'SampleReplays/FrameGolden.*'
