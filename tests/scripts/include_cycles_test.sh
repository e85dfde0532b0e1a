#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include graph script answers on every folder: no cycle (also where a
# module's own header is the last include of the folder's last file), the
# modules of a cycle, and no such folder. The folders are made up in a root of
# their own beside a copy of the script.
#   include_cycles_test.sh INCLUDE_CYCLES_SCRIPT
set -u
script=$1
. "$(dirname "$0")/script_test_kit.sh"

mkdir -p "$work/root/scripts"
cp "$script" "$work/root/scripts/include_cycles.sh"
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

run_case() {
  case_name=$1
  out=$(bash "$work/root/scripts/include_cycles.sh" "$2" 2>&1)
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

# A cycle of two through a third module's header.
module loop first second
module loop second first
module loop third first
run_case cycle loop
[ "$status" = 1 ] || fail "status $status: $out"
case "$out" in *"include cycle through:"*"  first"*"  second"*) ;; *) fail "does not name the cycle's modules: $out" ;; esac
case "$out" in *"  third"*) fail "names a module off the cycle: $out" ;; esac

# A folder that is not there.
run_case no-folder nowhere
[ "$status" = 2 ] || fail "status $status: $out"
case "$out" in *"no folder nowhere/"*) ;; *) fail "does not say the folder is missing: $out" ;; esac

finish "include cycles script: 4 cases passed"
