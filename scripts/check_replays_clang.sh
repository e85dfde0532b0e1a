#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the replay checks with clang and runs them against the same goldens
# as the gcc builds: the sample replays, zembrit's state images and its
# handling of damaged files, the classic renderer's seeded scenes, and
# quorvane's frame hashes and high-resolution pictures of the sample replays
# must not depend on the compiler. Installs clang when it is missing (CI does
# not run this script and needs no clang).
set -euo pipefail
cd "$(dirname "$0")/.."

MOLTAVEX_WITH_CLANG=1 bash scripts/setup.sh

dir=${MOLTAVEX_BUILD_DIR:-build/clang}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMOLTAVEX_TEST_GRANULARITY=case >/dev/null
cmake --build "$dir" -j4 --target zembrit sampledata test_tools_replaydump test_tools_sampledata test_render \
  test_tools_framedump
ctest --test-dir "$dir" -j4 --output-on-failure \
  -R '^(SampleReplays|ReplayPhysics|StateImageFields|ZembritBadInput|RenderSceneGolden|Render3dSceneTest)'
