# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the scripts that regenerate golden files: a plain build of one
# test program, the comparison first (so the review sees which cases moved
# and where), then the folder rewritten by the cases that write its files.
# Sourced from the project root.

dir=${MOLTAVEX_BUILD_DIR:-build/goldens}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLTAVEX_BENCH=OFF >/dev/null

# regen_golden_files PROGRAM FOLDER WRITE_VARIABLE COMPARE_FILTER WRITE_FILTER
regen_golden_files() {
  local program=$1 out=$2 variable=$3 compare=$4 write=$5
  cmake --build "$dir" -j4 --target "$program"
  local test="$dir/tests/$program"
  "$test" --gtest_filter="$compare" --gtest_brief=1 || true
  mkdir -p "$out"
  rm -f "$out"/*.golden
  env "$variable=$PWD/$out" "$test" --gtest_filter="$write" --gtest_brief=1
  git --no-pager diff --stat -- "$out" || true
}
