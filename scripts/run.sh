#!/usr/bin/env bash
# Sets up the machine, builds the programs and runs the replay-dump tool:
#   scripts/run.sh [--data-dir DIR] [REPLAY] [--pg:on|off] [--lc:on|off] [--lcb:on|off] [--owoot]
# Without --data-dir the tool runs in the sample data directory, which the
# build writes (target sample_data) when it is missing or older than its
# generator; REPLAY defaults to the sample replay "default" there. With
# --data-dir DIR it runs on the replays and data files in DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLTAVEX_TESTS=OFF -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zembrit sampledata >/dev/null

if [ "$#" -ge 1 ] && [ "$1" = "--data-dir" ]; then
  if [ "$#" -lt 2 ]; then
    echo "usage: scripts/run.sh [--data-dir DIR] [REPLAY] [switches]" >&2
    exit 2
  fi
  data_dir=$2
  shift 2
else
  data_dir="$build/sample-data"
  if [ ! -f "$data_dir/default.rpl" ] || [ "$build/tools/sampledata/sampledata" -nt "$data_dir/default.rpl" ]; then
    echo "run: writing the sample data to $data_dir"
    cmake --build "$build" --target sample_data >/dev/null
  fi
fi

replay=default
if [ "$#" -ge 1 ] && [ "${1#--}" = "$1" ]; then
  replay=$1
  shift
fi

status=0
"$build/tools/replaydump/zembrit" --data-dir "$data_dir" "$replay" "$@" || status=$?
# The tool drops a final ".rpl" from the name and writes NAME.BNI in the
# data directory.
name=$replay
case "$name" in
  ?*.[rR][pP][lL]) name=${name%????} ;;
esac
if [ "$status" -eq 0 ]; then
  echo "run: state images in $(cd "$data_dir" && pwd)/$name.BNI"
fi
exit "$status"
