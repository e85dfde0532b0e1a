#!/usr/bin/env bash
# Sets up the machine, builds the programs and runs the replay-dump tool with the
# given arguments: [--data-dir DIR] REPLAY [--pg:on|off] [--lc:on|off] [--lcb:on|off] [--owoot]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/run" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLTAVEX_TESTS=OFF -DMOLTAVEX_BENCH=OFF >/dev/null
cmake --build "$root/build/run" -j"$(nproc)" >/dev/null

if [ "$#" -eq 0 ]; then
  echo "usage: scripts/run.sh [--data-dir DIR] REPLAY [switches]" >&2
  exit 2
fi
exec "$root/build/run/tools/replaydump/zembrit" "$@"
