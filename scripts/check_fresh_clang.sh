#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fresh-program check with clang (Release) and runs it: the check's
# own tests (FreshCheck), and the sound layer's whole test program with the
# check after every test. Clang's debug information and optimiser differ from
# GCC's (indexed addresses, globals split into their members); the check must
# read every global's layout from them too. Installs clang when it is missing
# (CI does not run this script and needs no clang).
set -euo pipefail
cd "$(dirname "$0")/.."

MOLTAVEX_WITH_CLANG=1 bash scripts/setup.sh

dir=${MOLTAVEX_BUILD_DIR:-build/clang-release}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLTAVEX_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j4 --target test_render test_audio
export MOLTAVEX_CHECK_FRESH=1
"$dir/tests/test_render" --gtest_filter='FreshCheck.*'
"$dir/tests/test_audio"
