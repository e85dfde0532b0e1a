#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include graph script answers on every folder: no cycle (also where a
# module's own header is the last include of the folder's last file), each
# cycle whole, and no such folder; its check against the record fails on a new
# or grown cycle and passes a shrunk or vanished one with a note; --record
# rewrites only the folders it is given. The folders are made up in a root of
# their own beside a copy of the script.
#   include_cycles_test.sh INCLUDE_CYCLES_SCRIPT
set -u
script=$1
. "$(dirname "$0")/script_test_kit.sh"

mkdir -p "$work/root/scripts"
cp "$script" "$work/root/scripts/include_cycles.sh"
record=$work/root/scripts/include_cycles.known
# module FOLDER NAME INCLUDED...: NAME.h and NAME.cpp, the source including its
# header after the others.
module() {
  local dir=$work/root/$1 name=$2 to
  shift 2
  mkdir -p "$dir"
  : > "$dir/$name.h"
  for to in "$@"; do echo "#include \"${dir##*/}/$to.h\""; done > "$dir/$name.cpp"
  echo "#include \"${dir##*/}/$name.h\"" >> "$dir/$name.cpp"
}

# run_case NAME ARGUMENT...: the script's output and status.
run_case() {
  case_name=$1
  shift
  out=$(bash "$work/root/scripts/include_cycles.sh" "$@" 2>&1)
  status=$?
}

# A line of modules: each source includes its own header last.
module line alpha beta
module line beta gamma
module line gamma
run_case no-cycle line
[ "$status" = 0 ] || fail "status $status: $out"
case "$out" in *"alpha -> beta"*"beta -> gamma"*) ;; *) fail "does not list the dependencies: $out" ;; esac
case "$out" in *"no include cycle in line/"*) ;; *) fail "gives no answer: $out" ;; esac

# The same with the folder named with a trailing slash.
run_case no-cycle-slash line/
[ "$status" = 0 ] || fail "status $status: $out"
case "$out" in *"no include cycle in line/"*) ;; *) fail "gives no answer: $out" ;; esac

# A ring of three with a shortcut (alpha -> gamma; tsort, breaking the loop
# at the shortcut, names alpha and gamma only), a cycle of two apart from it,
# and a module that includes the ring without being on it.
module ring alpha beta gamma
module ring beta gamma
module ring gamma alpha
module ring tail alpha
module ring one two
module ring two one
run_case whole-cycles ring
[ "$status" = 1 ] || fail "status $status: $out"
cycles=$(echo "$out" | grep '^include cycle')
[ "$cycles" = "include cycle: alpha beta gamma
include cycle: one two" ] || fail "does not name each cycle whole: $out"

# A folder that is not there.
run_case no-folder nowhere
[ "$status" = 2 ] || fail "status $status: $out"
case "$out" in *"no folder nowhere/"*) ;; *) fail "does not say the folder is missing: $out" ;; esac

# The check against record lines: which cycles are new (status 1) and which
# recorded ones are out of date; with no new cycle, a note that the record is
# out of date (a new cycle is to be broken before the record is rewritten).
note="the record is out of date"
while IFS='|' read -r name lines want_status want_new want_stale; do
  printf '# a comment line\n' > "$record"
  [ -z "$lines" ] || printf '%b\n' "$lines" >> "$record"
  run_case "check-$name" --check ring
  [ "$status" = "$want_status" ] || fail "status $status, not $want_status: $out"
  got_new=$(echo "$out" | sed -n 's|^ring/ NEW include cycle: ||p' | paste -sd ';' -)
  [ "$got_new" = "$want_new" ] || fail "new cycles '$got_new', not '$want_new': $out"
  got_stale=$(echo "$out" | sed -n 's|^ring/ recorded include cycle ||p' | paste -sd ';' -)
  [ "$got_stale" = "$want_stale" ] || fail "stale record lines '$got_stale', not '$want_stale': $out"
  want_note=
  if [ -n "$want_stale" ] && [ -z "$want_new" ]; then want_note=yes; fi
  case "$out" in
    *"$note"*) [ -n "$want_note" ] || fail "says the record is out of date: $out" ;;
    *) [ -z "$want_note" ] || fail "does not say the record is out of date: $out" ;;
  esac
done <<'EOF'
as-recorded|ring: alpha beta gamma\nring: one two|0||
new|ring: alpha beta gamma\nline: one two|1|one two|
grown|ring: alpha gamma\nring: one two|1|alpha beta gamma|alpha gamma is now: alpha beta gamma
merged|ring: alpha beta\nring: gamma one two|1|alpha beta gamma|alpha beta is now: alpha beta gamma;gamma one two is now: alpha beta gamma; one two
shrunk|ring: alpha beta gamma tail\nring: one two|0||alpha beta gamma tail is now: alpha beta gamma
gone|ring: alpha beta gamma\nring: one two\nring: tail zeta|0||tail zeta is gone
EOF

# Without a record the check has nothing to go by.
rm -f "$record"
run_case check-no-record --check ring
[ "$status" = 2 ] || fail "status $status: $out"
case "$out" in *"no record"*) ;; *) fail "does not say the record is missing: $out" ;; esac

# --record rewrites the lines of the folders it is given and keeps the others'.
printf '# old\nline: kept one\nring: alpha beta\n' > "$record"
run_case record --record ring
[ "$status" = 0 ] || fail "status $status: $out"
lines=$(grep -v '^#' "$record")
[ "$lines" = "line: kept one
ring: alpha beta gamma
ring: one two" ] || fail "records '$lines'"
run_case check-after-record --check ring
[ "$status" = 0 ] || fail "status $status: $out"
case "$out" in *"$note"*) fail "says the new record is out of date: $out" ;; esac

# A record of comments only, rewritten for a folder without a cycle.
printf '# old\n' > "$record"
run_case record-no-cycle --record line
[ "$status" = 0 ] || fail "status $status: $out"
lines=$(grep -v '^#' "$record")
[ -z "$lines" ] || fail "records '$lines'"

finish "include cycles script: 14 cases passed"
