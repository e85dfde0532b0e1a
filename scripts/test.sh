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
# After each test the fresh program must put back every global of the layers:
# a global a reset leaves behind fails the test (tests/kit/fresh_program.cpp).
export MOLTAVEX_CHECK_FRESH=${MOLTAVEX_CHECK_FRESH:-1}

# A compiler warning in the project's own code fails the build. The plain
# build compiles the game's code as scripts/run.sh does (Release, -O3), so a
# warning in the game's own build fails CI too.
# The code under test keeps line tables only (-g1): full debug information
# made the compiles about a third slower. (The layers add their variables and
# types, without variable tracking, for the fresh-program check: see
# CMakeLists.txt.) The sanitizer builds' code is optimised a little (-O1),
# which cut their test runs by about 40%.
# The tests' own code compiles alike in all three builds (unoptimised, in
# batches per folder, without instrumentation; see tests/CMakeLists.txt), so
# the second and third builds find it in the compiler cache.
# The plain build runs every test program whole, in one process; the
# sanitizer build runs each in shards (processes) that share its cases, and
# leaves out the high-resolution race pictures repeated for each worker count
# (one code path under AddressSanitizer; the plain and thread builds compare
# them); the thread build runs the worker tests and the pictures drawn with
# four and more workers, the sound device's thread and the screenshot's.
# Every pattern of those filters must match a test of the programs the build
# runs (scripts/test_filter_check.sh), or the run fails before its tests.
sanitize_skip='-*HiresRace.*_workers_1:*HiresRace.*_workers_2:*HiresRace.*_workers_4:*HiresRace.*_workers_7:*HiresRace.*_workers_auto'
thread_only='*RenderWorkers*:*WorkerCount*:*LargeFramesGoToTheWorkers*:*HiresRace.*_workers_4:*HiresRace.*_workers_7:*HiresRace.*_workers_auto:*HiresRaceShadows*:*DeviceThread*:*Screenshot*:*SavedAtItsOwnSize*'
common=(-DMOLTAVEX_TEST_GRANULARITY=program -DMOLTAVEX_TEST_CODE_OPTIONS=-O0 -DMOLTAVEX_WERROR=ON)
plain_data=
for kind in $builds; do
  targets=()
  only=()
  case "$kind" in
    normal) dir=build/test
      flags=(-DCMAKE_BUILD_TYPE=Release -DMOLTAVEX_BENCH="$bench" -DMOLTAVEX_TEST_SHARDS=1 -DMOLTAVEX_TEST_FILTER=
             "-DCMAKE_C_FLAGS_RELEASE=-O3 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -g1 -DNDEBUG") ;;
    sanitize) dir=build/test-sanitize
      flags=(-DCMAKE_BUILD_TYPE=Debug -DMOLTAVEX_SANITIZE=ON -DMOLTAVEX_BENCH=OFF -DMOLTAVEX_TEST_SHARDS=3
             "-DMOLTAVEX_TEST_FILTER=$sanitize_skip"
             "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
    thread) dir=build/test-thread
      # The plain build's sample data when that build has just written it
      # (the generator has no threads to check); else its own.
      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_THREAD_SANITIZE=ON -DMOLTAVEX_BENCH=OFF -DMOLTAVEX_TEST_SHARDS=1
             "-DMOLTAVEX_TEST_FILTER=$thread_only" "-DMOLTAVEX_TEST_SAMPLE_DATA=$plain_data"
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
      targets=(--target test_hires test_tools_framedump test_audio test_platform)
      only=(-R '^(test_hires|test_tools_framedump|test_audio|test_platform)$') ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
  esac
  echo "== $kind build"
  cmake -S . -B "$dir" -G Ninja "${common[@]}" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
  echo "== $kind tests"
  bash scripts/test_filter_check.sh "$dir" "${only[@]}"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300 "${only[@]}"
  if [ "$kind" = normal ]; then plain_data=$PWD/$dir/sample-data; fi
done
