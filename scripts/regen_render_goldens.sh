#!/usr/bin/env bash
# Regenerates the golden hashes of the classic renderer's seeded scenes
# (tests/render/render_scene_golden.h) from a plain build. Run it only when a
# change is meant to move pixels, and review the diff with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${MOLTAVEX_BUILD_DIR:-build/goldens}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$dir" -j4 --target test_render_render_scene_golden_test
out=$(MOLTAVEX_PRINT_RENDER_GOLDENS=1 "$dir/tests/test_render_render_scene_golden_test" || true)
hashes=$(printf '%s\n' "$out" | awk '/^golden [0-9]+ 0x/ { print "    " $3 "," }')
[ -n "$hashes" ] || { echo "no hashes printed" >&2; exit 1; }

header=tests/render/render_scene_golden.h
{
  echo "// Hashes of the seeded scenes of render_scene_golden_test.cpp. Written by"
  echo "// scripts/regen_render_goldens.sh; they guard stability, not fidelity."
  echo "#pragma once"
  echo
  echo "#include <cstdint>"
  echo
  echo "inline constexpr uint32_t RENDER_SCENE_GOLDEN[] = {"
  printf '%s\n' "$hashes"
  echo "};"
} > "$header"
git --no-pager diff --stat -- "$header" || true
