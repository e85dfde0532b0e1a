#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include graph of the source folders: a module is a file pair
# foo.h/foo.cpp, and module A depends on module B when either file of A
# includes "DIR/B.h". An include cycle is a group of modules that all reach
# each other through includes; it is always printed whole, its modules sorted.
# Usage (from anywhere; folders are the source root's):
#   scripts/include_cycles.sh [DIR]
#       every dependency "A -> B" of DIR (default hires/), then each include
#       cycle; exits 1 when there is one, else 0.
#   scripts/include_cycles.sh --check [DIR...]
#       each folder's cycles (default: the layers' folders) against the record
#       scripts/include_cycles.known; exits 1 when a cycle is not within a
#       recorded one of its folder (a new cycle, or a recorded one that took in
#       a module). A recorded cycle that shrank or went away passes with a note.
#   scripts/include_cycles.sh --record [DIR...]
#       rewrites the record's lines of those folders (default: the layers')
#       with their cycles today.
# Exits 2 when a folder (or, for --check, the record) is missing.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
record=scripts/include_cycles.known
layers=(platform runtime simulation render hires audio shell)

# pairs DIR: "A B" for every dependency of module A on module B.
pairs() {
  local file files=()
  for file in "$1"/*.h "$1"/*.cpp; do
    if [ -e "$file" ]; then files+=("$file"); fi
  done
  if [ ${#files[@]} -eq 0 ]; then return 0; fi
  awk -v prefix="$1/" '
    FNR == 1 { from = FILENAME; sub(/.*\//, "", from); sub(/\.[^.]*$/, "", from) }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
      to = $0
      sub(/^[^"]*"/, "", to)
      if (substr(to, 1, length(prefix)) != prefix) next
      to = substr(to, length(prefix) + 1)
      if (!match(to, /^[A-Za-z0-9_]+\.h"/)) next
      to = substr(to, 1, RLENGTH - 3)
      # (the own header is no dependency)
      if (to != from) print from, to
    }' "${files[@]}" | sort -u
}

# cycles: from "A B" pairs, one line for each include cycle: all its modules,
# sorted; the lines sorted. Two modules share a cycle when each reaches the
# other (the strongly connected components of the graph).
cycles() {
  awk '
    NF == 2 { out[$1] = out[$1] " " $2; node[$1] = 1; node[$2] = 1 }
    END {
      for (v in node) {
        split("", seen); seen[v] = 1; top = 1; stack[1] = v
        while (top > 0) {
          x = stack[top--]
          k = split(out[x], to, " ")
          for (i = 1; i <= k; i++)
            if (!(to[i] in seen)) { seen[to[i]] = 1; stack[++top] = to[i] }
        }
        for (u in seen) reaches[v, u] = 1
      }
      for (v in node) {
        n = 0
        for (u in node) if (((v, u) in reaches) && ((u, v) in reaches)) member[++n] = u
        if (n < 2) continue
        for (i = 2; i <= n; i++) {
          m = member[i]
          for (j = i - 1; j >= 1 && member[j] > m; j--) member[j + 1] = member[j]
          member[j + 1] = m
        }
        line = member[1]
        for (i = 2; i <= n; i++) line = line " " member[i]
        print line
      }
    }' | sort -u
}

# folder DIR: DIR without its trailing slash, or exit 2 when it is missing.
folder() {
  local dir=${1%/}
  if [ ! -d "$dir" ]; then
    echo "include_cycles: no folder $dir/" >&2
    exit 2
  fi
  echo "$dir"
}

mode=show
case "${1:-}" in
  --check) mode=check; shift ;;
  --record) mode=record; shift ;;
esac

if [ "$mode" = show ]; then
  [ $# -le 1 ] || { echo "usage: $0 [DIR] | --check [DIR...] | --record [DIR...]" >&2; exit 2; }
  dir=$(folder "${1:-hires}")
  edges=$(pairs "$dir")
  echo "$edges" | awk 'NF == 2 { print $1 " -> " $2 }'
  found=$(echo "$edges" | cycles)
  if [ -n "$found" ]; then
    echo "$found" | sed 's/^/include cycle: /'
    exit 1
  fi
  echo "no include cycle in $dir/"
  exit 0
fi

if [ $# -eq 0 ]; then set -- "${layers[@]}"; fi
dirs=()
for dir in "$@"; do dirs+=("$(folder "$dir")"); done

if [ "$mode" = record ]; then
  kept=
  if [ -f "$record" ]; then
    kept=$(sed '/^#/d' "$record" | awk -v dirs="${dirs[*]}" '
      BEGIN { n = split(dirs, d, " "); for (i = 1; i <= n; i++) skip[d[i] ":"] = 1 }
      NF > 0 && !($1 in skip)')
  fi
  {
    echo "# The include cycles each source folder has today, one a line:"
    echo "# \"FOLDER: MODULE...\" (see scripts/include_cycles.sh). CI fails on a cycle"
    echo "# that is not within one of these; rewrite the lines with"
    echo "# scripts/include_cycles.sh --record after breaking or merging cycles."
    {
      if [ -n "$kept" ]; then echo "$kept"; fi
      for dir in "${dirs[@]}"; do pairs "$dir" | cycles | sed "s|^|$dir: |"; done
    } | sort
  } > "$record.new"
  mv "$record.new" "$record"
  echo "recorded the include cycles of ${dirs[*]} in $record:"
  sed -n '/^#/!s/^/  /p' "$record"
  exit 0
fi

if [ ! -f "$record" ]; then
  echo "include_cycles: no record $record (write one with $0 --record)" >&2
  exit 2
fi
status=0
for dir in "${dirs[@]}"; do
  # "recorded MODULE..." and "today MODULE..." lines go to one comparison;
  # it exits with 1 for a new cycle, 2 for a stale record line, 3 for both.
  {
    sed -n "s|^$dir: |recorded |p" "$record"
    pairs "$dir" | cycles | sed 's/^/today /'
  } | awk -v dir="$dir/" '
    # shared(a, b): how many modules of a are in b.
    function shared(a, b,   k, w, i, in_b, n) {
      n = 0
      split(b, w, " "); for (i in w) in_b[w[i]] = 1
      k = split(a, w, " ")
      for (i = 1; i <= k; i++) if (w[i] in in_b) n++
      return n
    }
    function within(a, b,   w) { return shared(a, b) == split(a, w, " ") }
    { line = $2; for (i = 3; i <= NF; i++) line = line " " $i }
    $1 == "recorded" { rec[++nr] = line }
    $1 == "today" { cur[++nc] = line }
    END {
      new = 0; stale = 0
      for (c = 1; c <= nc; c++) {
        known = 0
        for (r = 1; r <= nr; r++) {
          if (cur[c] == rec[r]) known = 2
          else if (!known && within(cur[c], rec[r])) known = 1
        }
        if (known == 2) print dir " known include cycle: " cur[c]
        else if (!known) { print dir " NEW include cycle: " cur[c]; new = 1 }
      }
      for (r = 1; r <= nr; r++) {
        now = ""; same = 0
        for (c = 1; c <= nc; c++) {
          if (cur[c] == rec[r]) same = 1
          else if (shared(cur[c], rec[r]) > 0) now = now (now == "" ? "" : "; ") cur[c]
        }
        if (same) continue
        stale = 1
        if (now == "") print dir " recorded include cycle " rec[r] " is gone"
        else print dir " recorded include cycle " rec[r] " is now: " now
      }
      exit new + 2 * stale
    }' || status=$((status | $?))
done
if [ "$status" = 2 ]; then
  echo "the record is out of date: rewrite it with scripts/include_cycles.sh --record"
fi
if [ $((status & 1)) -ne 0 ]; then
  echo "a new include cycle: break it (or, if it is meant, record it with scripts/include_cycles.sh --record)"
  exit 1
fi
echo "no include cycle beyond the record in ${dirs[*]}"
