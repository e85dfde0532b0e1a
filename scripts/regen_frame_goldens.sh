#!/usr/bin/env bash
# Regenerates the frame goldens (tests/golden/frames): quorvane's picture
# hashes of every sample replay for each camera and target, from a plain
# build. Run it only when a change is meant to move pictures (the renderer,
# the sample data, the replays, or what feeds the legacy render words), and
# review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${MOLTAVEX_BUILD_DIR:-build/goldens}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$dir" -j4 --target test_tools_framedump
test="$dir/tests/test_tools_framedump"
only=--gtest_filter='SampleReplays/FrameGolden.*'

# First the comparison, so the review sees which cases moved and where.
"$test" "$only" --gtest_brief=1 || true

out=tests/golden/frames
mkdir -p "$out"
rm -f "$out"/*.golden
MOLTAVEX_WRITE_FRAME_GOLDENS="$PWD/$out" "$test" "$only" --gtest_brief=1
git --no-pager diff --stat -- "$out" || true
