#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up the machine, builds the game and its tools and runs the game in a
# window:
#   scripts/run.sh [--data-dir DIR] [game options, see moltavex --help]
# Without --data-dir the game runs in the sample data directory, which the
# build writes (target sample_data) when it is missing or its generator
# changed. The tools are built next to it (build/run/tools/...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"

targets=(moltavex zembrit quorvane qvd_bmp_to_png sampledata)
if [ "$#" -ge 1 ] && [ "$1" = "--data-dir" ]; then
  if [ "$#" -lt 2 ]; then
    echo "usage: scripts/run.sh [--data-dir DIR] [game options]" >&2
    exit 2
  fi
  data_dir=$2
  shift 2
else
  data_dir="$build/sample-data"
  targets+=(sample_data)
fi
bash "$root/scripts/run_build.sh" "${targets[@]}"

exec "$build/moltavex" --data-dir "$data_dir" "$@"
