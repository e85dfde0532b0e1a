#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The run build's script says what it does and shows the build's progress when
# there is work (a first build, a build of one step, a changed source, a new
# source in a globbed folder, a changed CMake file), and prints nothing when
# there is none. It runs
# the real CMake and Ninja on a tiny project that lists its sources as the
# game's does, with file(GLOB ... CONFIGURE_DEPENDS).
#   run_build_test.sh RUN_BUILD_SCRIPT
set -u
script=$1
. "$(dirname "$0")/script_test_kit.sh"

# A copy of the script in a root of its own, with a set-up that does nothing.
root=$work/root
mkdir -p "$root/scripts" "$root/src"
cp "$script" "$root/scripts/run_build.sh"
printf '#!/usr/bin/env bash\n' > "$root/scripts/setup.sh"
cat > "$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(tiny C)
option(MOLTAVEX_TESTS "" ON)
option(MOLTAVEX_BENCH "" ON)
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.c)
add_executable(moltavex ${sources})
target_compile_definitions(moltavex PRIVATE WORD="one")
CMAKE
printf '#include <stdio.h>\nint main(void) { puts(WORD); return 0; }\n' > "$root/src/main.c"
program=$root/build/run/moltavex

# Each case: its name, the change before the start (a shell command in the
# root), what the built program then prints, and the patterns (grep -E, ';'
# between them) the start's output must all match; none: it prints nothing.
cases=(
  "first-build||one|^build: configuring ;^build: [0-9]+ steps to bring ;Building C object.*main\.c;^build: done$"
  "nothing-to-build||one|"
  "one-step-build|rm build/run/moltavex|one|^build: 1 steps to bring ;Linking C executable;^build: done$"
  "changed-source|printf '/* changed */\\n' >> src/main.c|one|^build: [0-9]+ steps to bring ;Building C object.*main\.c;^build: done$"
  "new-globbed-source|printf 'const char extra[] = \"extra\";\\n' > src/extra.c|one|^build: running CMake again ;Build files have been written;Building C object.*extra\.c;^build: done$"
  "nothing-to-build-after-a-new-source||one|"
  "changed-cmake-file|sed -i 's/WORD=\"one\"/WORD=\"two\"/' CMakeLists.txt|two|^build: running CMake again ;Build files have been written;Building C object.*main\.c;^build: done$"
  "nothing-to-build-after-a-cmake-run||two|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name change word patterns <<< "$row"
  (cd "$root" && eval "$change") || fail "the change failed"
  out=$(cd "$work" && bash "$root/scripts/run_build.sh" moltavex 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "status $status: $out"
  if [ -z "$patterns" ]; then
    [ -z "$out" ] || fail "said something with nothing to build: $out"
  else
    IFS=';' read -r -a wanted <<< "$patterns"
    for p in "${wanted[@]}"; do
      printf '%s\n' "$out" | grep -Eq -- "$p" || fail "no line matches '$p': $out"
    done
  fi
  [ "$("$program" 2>&1)" = "$word" ] || fail "the built program does not print $word"
done

finish "run build script: ${#cases[@]} cases passed"
