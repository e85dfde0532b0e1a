#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up the machine, builds the project twice (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs the whole test suite under both;
# then a ThreadSanitizer build of the high-resolution layer's tests and the
# frame-dump tool's runs the tests of the render workers and the pictures
# drawn with them, and of the sound layer's and the platform's the tests of
# the audio device thread and the screenshot thread. MOLTAVEX_TEST_BUILDS=
# "normal" (or "sanitize", "thread", or a list) runs those only;
# MOLTAVEX_BENCH=ON builds the benchmark programs too (in the plain build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
builds=${MOLTAVEX_TEST_BUILDS:-normal sanitize thread}
bench=${MOLTAVEX_BENCH:-OFF}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}

# Both builds keep line tables only (-g1): full debug information made the
# compiles about a third slower and the links slower still. The tests' own
# code is optimised less than the code under test (-O1 in the plain build,
# -O0 in the sanitizer build), and the sanitizer build's libraries and tools
# are optimised a little (-O1), which cut its test run by about 40% for about
# 10% more compile time.
for kind in $builds; do
  targets=()
  only=()
  case "$kind" in
    normal) dir=build/test
      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH="$bench" -DMOLTAVEX_TEST_CODE_OPTIONS=-O1
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
    sanitize) dir=build/test-sanitize
      flags=(-DCMAKE_BUILD_TYPE=Debug -DMOLTAVEX_SANITIZE=ON -DMOLTAVEX_BENCH=OFF -DMOLTAVEX_TEST_CODE_OPTIONS=-O0
             "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
    thread) dir=build/test-thread
      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_THREAD_SANITIZE=ON -DMOLTAVEX_BENCH=OFF -DMOLTAVEX_TEST_CODE_OPTIONS=-O1
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
      targets=(--target test_hires test_tools_framedump test_audio test_platform)
      only=(-R 'RenderWorkers|WorkerCount|LargeFramesGoToTheWorkers|HiresRace.*workers_(4|7|auto)|HiresRaceShadows|DeviceThread|Screenshot|SavedAtItsOwnSize') ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
  esac
  echo "== $kind build"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
  echo "== $kind tests"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300 "${only[@]}"
done
