#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The sample data's build rule: with the build up to date its target has
# nothing left to do; in a fresh build folder of a tiny project (the same rule,
# a stand-in generator) a build writes the data and the stamp, writes them
# again when the generator changed, the default replay is missing or the last
# run failed, and else does nothing.
#   sample_data_rule_test.sh RULE_FILE CMAKE NINJA BUILD_DIR
set -u
rule=$1 cmake=$2 ninja=$3 build=$4
. "$(dirname "$0")/script_test_kit.sh"

# The build's own sample data. Ninja's dry run names the build file by its
# full path, so that it plans the target alone (see scripts/run_build.sh).
case_name=this-build
out=$("$ninja" -C "$build" -f "$build/build.ninja" -n sample_data 2>&1)
case "$out" in *"ninja: no work to do"*) ;; *) fail "work left for the sample data: $out" ;; esac

# The tiny project: a generator that writes its word into the default replay
# and then leaves with its status.
root=$work/root
mkdir -p "$root"
cat > "$root/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(tiny C)
add_executable(generator generator.c)
include($rule)
moltavex_sample_data_rule(sample_data generator \${CMAKE_BINARY_DIR}/sample-data)
CMAKE
cat > "$root/generator.c" <<'C'
#include <stdio.h>
#include <sys/stat.h>
#define WORD "one"
#define STATUS 0
int main(int argc, char** argv) {
  char path[4096];
  if (argc != 3) return 2;
  mkdir(argv[2], 0777);
  snprintf(path, sizeof path, "%s/default.rpl", argv[2]);
  FILE* f = fopen(path, "w");
  if (!f || fputs(WORD "\n", f) < 0 || fclose(f) != 0) return 1;
  return STATUS;
}
C
tiny=$root/build
case_name=configure
out=$("$cmake" -S "$root" -B "$tiny" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" 2>&1) || { fail "configuring failed: $out"; exit 1; }

# Each case: its name, the change before the build (a shell command in the
# root), what the build then does (writes, fails: the generator ran; none:
# nothing to do) and the word the default replay then holds.
cases=(
  "first-build||writes|one"
  "nothing-changed||none|one"
  "changed-generator|sed -i 's/\"one\"/\"two\"/' generator.c|writes|two"
  "removed-default-replay|rm build/sample-data/default.rpl|writes|two"
  "failing-generator|sed -i 's/\"two\"/\"three\"/; s/STATUS 0/STATUS 1/' generator.c|fails|three"
  "failed-run-tried-again||fails|three"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name change outcome word <<< "$row"
  (cd "$root" && eval "$change") || fail "the change failed"
  out=$(cd "$tiny" && "$ninja" sample_data 2>&1)
  status=$?
  case "$outcome" in
    none) [ "$status" = 0 ] && [ "$out" = "ninja: no work to do." ] || fail "status $status, work done: $out" ;;
    writes) [ "$status" = 0 ] || fail "status $status: $out" ;;
    fails) [ "$status" != 0 ] || fail "status 0 with a failing generator: $out" ;;
  esac
  if [ "$outcome" != none ]; then
    case "$out" in *"Writing the sample data"*) ;; *) fail "the generator did not run: $out" ;; esac
  fi
  [ "$status" != 0 ] || [ -f "$tiny/sample-data.stamp" ] || fail "no stamp after the build: $out"
  held=$(cat "$tiny/sample-data/default.rpl" 2>/dev/null || echo "(no default.rpl)")
  [ "$held" = "$word" ] || fail "the default replay holds $held, not $word: $out"
done

finish "sample data rule: ${#cases[@]} cases passed"
