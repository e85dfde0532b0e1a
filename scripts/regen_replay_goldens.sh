#!/usr/bin/env bash
# Regenerates the replay goldens (tests/golden/replays): zembrit's state images
# of every sample replay, from a plain build. Run it only when a change is
# meant to move them (the simulation, the sample data, the scripted driver, or
# files that feed the legacy route word), and review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${MOLTAVEX_BUILD_DIR:-build/goldens}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$dir" -j4 --target test_tools_replaydump
test="$dir/tests/test_tools_replaydump"

# First the comparison, so the review sees which replays moved and where.
"$test" --gtest_filter='SampleReplays/ReplayGolden.*' --gtest_brief=1 || true

out=tests/golden/replays
mkdir -p "$out"
rm -f "$out"/*.golden
MOLTAVEX_WRITE_REPLAY_GOLDENS="$PWD/$out" "$test" --gtest_filter='SampleReplays/ReplayGolden.*' --gtest_brief=1
git --no-pager diff --stat -- "$out" || true
