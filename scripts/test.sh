#!/usr/bin/env bash
# Sets up the machine, builds the project twice (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs the whole test suite under both.
# MOLTAVEX_TEST_BUILDS="normal" (or "sanitize") runs one of them only.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
builds=${MOLTAVEX_TEST_BUILDS:-normal sanitize}
export SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

for kind in $builds; do
  case "$kind" in
    normal) dir=build/test; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir=build/test-sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DMOLTAVEX_SANITIZE=ON -DMOLTAVEX_BENCH=OFF) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
  esac
  echo "== $kind build"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $kind tests"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300
done
