#!/usr/bin/env bash
# Regenerates the high-resolution goldens (tests/golden/hires): the hashes of
# the presented high-resolution race pictures of the sample replays at their
# presets, from a plain build without render workers. Run it only when a
# change is meant to move these pictures (the high-resolution renderer, the
# race frame, the sample data or the replays), and review the diff with the
# reason.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${MOLTAVEX_BUILD_DIR:-build/goldens}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$dir" -j4 --target test_tools_framedump
test="$dir/tests/test_tools_framedump"
only=--gtest_filter='*HiresRace*'

# First the comparison, so the review sees which cases moved and where.
"$test" "$only" --gtest_brief=1 || true

out=tests/golden/hires
mkdir -p "$out"
rm -f "$out"/*.golden
MOLTAVEX_WRITE_HIRES_GOLDENS="$PWD/$out" "$test" --gtest_brief=1 --gtest_filter='*HiresRace*workers_unset'
git --no-pager diff --stat -- "$out" || true
