#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include graph of one source folder (default hires/): a module is a file
# pair foo.h/foo.cpp, and module A depends on module B when either file of A
# includes "DIR/B.h". Prints every dependency as "A -> B", then the modules
# that lie on an include cycle; exits 1 when there is a cycle, else 0 (2 when
# there is no such folder).
# Usage: scripts/include_cycles.sh [DIR]   (run from the source root)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-hires}
dir=${dir%/}
if [ ! -d "$dir" ]; then
  echo "include_cycles: no folder $dir/" >&2
  exit 2
fi

pairs=$(
  for file in "$dir"/*.h "$dir"/*.cpp; do
    [ -e "$file" ] || continue
    from=$(basename "${file%.*}")
    sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$dir/\([A-Za-z0-9_]*\)\.h\".*|\1|p" "$file" |
      while read -r to; do
        # (a module's own header is no dependency)
        if [ "$to" != "$from" ]; then echo "$from $to"; fi
      done
  done | sort -u
)

echo "$pairs" | awk 'NF == 2 { print $1 " -> " $2 }'
# tsort names the modules of every loop it finds on its standard error.
loops=$(echo "$pairs" | tsort 2>&1 >/dev/null | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' || true)
if [ -n "$loops" ]; then
  echo "include cycle through:"
  echo "$loops" | sort -u | sed 's/^/  /'
  exit 1
fi
echo "no include cycle in $dir/"
