#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the golden hashes of the classic renderer's seeded scenes (the
# 2D primitives in tests/render/render_scene_golden.h, the 3D scenes in
# tests/render/render3d_scene_golden.h) from a plain build. Run it only when a
# change is meant to move pixels, and review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/golden_files.sh

cmake --build "$dir" -j4 --target test_render

# regen TEST FILTER HEADER ARRAY: runs the tests of TEST.cpp that FILTER picks
# with the print switch and writes the hashes they print into the header's
# array.
regen() {
  local test=$1 filter=$2 header=$3 array=$4
  local out hashes
  out=$(MOLTAVEX_PRINT_RENDER_GOLDENS=1 "$dir/tests/test_render" --gtest_filter="$filter" || true)
  hashes=$(printf '%s\n' "$out" | awk '/^golden [0-9]+ 0x/ { print "    " $3 "," }')
  [ -n "$hashes" ] || { echo "$test: no hashes printed" >&2; exit 1; }
  {
    echo "// SPDX-License-Identifier: GPL-2.0-or-later"
    echo "// Hashes of the seeded scenes of $test.cpp. Written by"
    echo "// scripts/regen_render_goldens.sh; they guard stability, not fidelity."
    echo "#pragma once"
    echo
    echo "#include <cstdint>"
    echo
    echo "inline constexpr uint32_t $array[] = {"
    printf '%s\n' "$hashes"
    echo "};"
  } > "$header"
  git --no-pager diff --stat -- "$header" || true
}

regen render_scene_golden_test 'RenderSceneGolden.ScenesHashAsRecorded' tests/render/render_scene_golden.h RENDER_SCENE_GOLDEN
regen render3d_scene_test 'Render3dSceneTest.ScenesHashAsRecorded' tests/render/render3d_scene_golden.h RENDER3D_SCENE_GOLDEN
