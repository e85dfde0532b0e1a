#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up the machine and brings the run build (build/run: Release, without
# tests and benchmarks) up to date for the given targets; scripts/run.sh and
# the picture scripts share it. Quick when nothing changed: the set-up is one
# package query, CMake configures only a new build folder, one configured
# otherwise or one configured at another source revision (which "--version"
# names), and Ninja alone finds what to rebuild (it runs CMake again by itself
# when a CMake file or a globbed source folder changed). When there is work it
# says so and shows Ninja's progress; with none it prints nothing.
#   scripts/run_build.sh TARGET...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"

bash "$root/scripts/setup.sh"
settings=(-DCMAKE_BUILD_TYPE=Release -DMOLTAVEX_TESTS=OFF -DMOLTAVEX_BENCH=OFF)
configured=1
[ -f "$build/build.ninja" ] || configured=0
for s in "${settings[@]}"; do
  # -DNAME=VALUE is cached as NAME:TYPE=VALUE.
  name=${s#-D}; name=${name%%=*}
  grep -q "^$name:[A-Z]*=${s#*=}\$" "$build/CMakeCache.txt" 2>/dev/null || configured=0
done
revision=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)
[ "$(cat "$build/.configured-revision" 2>/dev/null)" = "$revision" ] || configured=0
if [ "$configured" = 0 ]; then
  echo "build: configuring $build"
  cmake -S "$root" -B "$build" -G Ninja "${settings[@]}" >/dev/null
  echo "$revision" > "$build/.configured-revision"
fi
# Ninja first brings its own build files up to date: CMake's glob check
# (file(GLOB ... CONFIGURE_DEPENDS)) lists the source folders again on every
# run, and CMake runs again when a CMake file or a listed folder changed. The
# check alone stays quiet; a CMake run says so and shows its output.
cmake --build "$build" --target build.ninja 2>&1 | {
  said=0
  while IFS= read -r line; do
    case "$line" in
      "["*"] Re-checking globbed directories..." | "ninja: no work to do.") continue ;;
    esac
    if [ "$said" = 0 ]; then echo "build: running CMake again for $build (a CMake file or a source folder changed)"; said=1; fi
    printf '%s\n' "$line"
  done
}
# Ninja's dry run counts the steps left; with none the build stays quiet.
# Named by its full path the build file is one that no rule of the build
# writes, so the dry run plans the targets alone: under its own name Ninja
# would plan the glob check first, cannot tell in a dry run that the check
# changes nothing, and stops at the CMake run it would then need.
plan=$(cmake --build "$build" --target "$@" -- -f "$build/build.ninja" -n 2>/dev/null || true)
steps=$(printf '%s\n' "$plan" | grep -c '^\[' || true)
if [ "$steps" -gt 0 ]; then
  echo "build: $steps steps to bring $build up to date with $(nproc) jobs (a first build takes a while on few cores)"
  # In a terminal Ninja keeps its progress on one line; a log gets a line per step.
  cmake --build "$build" -j"$(nproc)" --target "$@"
  echo "build: done"
fi
