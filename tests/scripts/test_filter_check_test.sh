#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The test filter check: every pattern of a build's gtest filter must match a
# test of the programs ctest runs with it. A stand-in ctest describes the
# build's tests as "ctest -N -V" does, and stand-in test programs list their
# tests as --gtest_list_tests does (with GoogleTest's comments on
# parameterised tests).
#   test_filter_check_test.sh FILTER_CHECK_SCRIPT
set -u
script=$1
. "$(dirname "$0")/script_test_kit.sh"

fake=$work/fake
mkdir -p "$fake" "$work/build/tests"
# The stand-in ctest prints $FAKE_TESTS, a test per line "PROGRAM FILTER"
# (FILTER "none": no filter in the test's environment), in ctest's words, and
# logs its arguments.
cat > "$fake/ctest" <<'SH'
#!/usr/bin/env bash
echo "ctest $*" >> "$FAKE_LOG"
echo "Test project $FAKE_BUILD"
n=0
while read -r program filter; do
  [ -n "$program" ] || continue
  n=$((n + 1))
  echo "$n: Test command: $FAKE_BUILD/tests/$program"
  echo "$n: Working Directory: $FAKE_BUILD/tests"
  if [ "$filter" != none ]; then
    echo "$n: Environment variables: "
    echo "$n:  GTEST_FILTER=$filter"
    echo "$n:  GTEST_TOTAL_SHARDS=3"
  fi
  echo "  Test  #$n: $program"
  echo
done <<< "$FAKE_TESTS"
echo "Total Tests: $n"
SH
# Two test programs; each logs that it was asked, and lists its tests only
# with the filter unset (as a gtest program would list only the filtered ones).
cat > "$work/build/tests/test_render" <<'SH'
#!/usr/bin/env bash
echo "test_render $*" >> "$FAKE_LOG"
[ -z "${GTEST_FILTER+set}" ] || exit 0
cat <<'LIST'
RenderTest.
  DrawsTheSky
  DrawsTheRoad
Catalogues/RaceBehaviour.
  CarDrivenIntoWater/kit  # GetParam() = kit
  CarDrivenIntoWater/sample  # GetParam() = sample
LIST
SH
cat > "$work/build/tests/test_hires" <<'SH'
#!/usr/bin/env bash
echo "test_hires $*" >> "$FAKE_LOG"
[ -z "${GTEST_FILTER+set}" ] || exit 0
cat <<'LIST'
HiresRace.
  default_workers_1
  default_workers_4
Typed/SurfaceTest/0.  # TypeParam = unsigned char
  ClearsToBlack
LIST
SH
cat > "$work/build/tests/test_broken" <<'SH'
#!/usr/bin/env bash
echo "test_broken: error while loading shared libraries" >&2
exit 127
SH
chmod +x "$fake"/* "$work/build/tests"/*

run_case() {
  case_name=$1
  shift
  : > "$work/log"
  out=$(FAKE_TESTS=$1 FAKE_BUILD=$work/build FAKE_LOG=$work/log PATH="$fake:$PATH" \
        bash "$script" "$work/build" "${@:2}" 2>&1)
  status=$?
}
expect_pass() {
  [ "$status" = 0 ] || fail "status $status: $out"
  [ -z "$out" ] || fail "said something with every pattern alive: $out"
}
expect_dead() {
  [ "$status" = 1 ] || fail "status $status with the dead pattern $1: $out"
  case "$out" in *"pattern '$1'"*) ;; *) fail "does not name the dead pattern $1: $out" ;; esac
}

# Patterns of the tests run, and of the tests left out, each matching a test
# of one of the programs (shards of a program list it once).
both=$'test_render *Sky*:*CarDrivenIntoWater/sample-*_workers_1:*SurfaceTest/0.Clears*\ntest_render *Sky*:*CarDrivenIntoWater/sample-*_workers_1:*SurfaceTest/0.Clears*\ntest_hires *Sky*:*CarDrivenIntoWater/sample-*_workers_1:*SurfaceTest/0.Clears*'
run_case all-alive "$both"
expect_pass
[ "$(grep -c '^test_render --gtest_list_tests' "$work/log")" = 1 ] || fail "listed a program once per shard: $(cat "$work/log")"

# Only what the filter can match: a suite with its test, "?" one character.
run_case exact-names $'test_hires HiresRace.default_workers_?\ntest_render RenderTest.DrawsTheRoad'
expect_pass

# A test renamed: its pattern among the tests run matches nothing.
run_case dead-run-pattern $'test_render *Sky*:*Shadows*\ntest_hires *Sky*:*Shadows*'
expect_dead '*Shadows*'
case "$out" in *"*Sky*"*) fail "names a live pattern: $out" ;; esac
case "$out" in *test_render*test_hires*|*test_hires*test_render*) ;; *) fail "does not say where it looked: $out" ;; esac

# ... and among the tests left out (a filter that starts with "-" runs every
# other test).
run_case dead-left-out-pattern $'test_hires -*_workers_1:*_workers_3'
expect_dead '*_workers_3'
case "$out" in *"left out"*) ;; *) fail "does not say the pattern leaves tests out: $out" ;; esac

# The comments of parameterised tests are not part of their names.
run_case comment-is-no-name $'test_render *GetParam*-*TypeParam*'
expect_dead '*GetParam*'
expect_dead '*TypeParam*'

# Every dead pattern is named, not only the first.
run_case all-dead-named $'test_render *Qa*:*Sky*:*Qb*-*Qc*'
expect_dead '*Qa*'
expect_dead '*Qb*'
expect_dead '*Qc*'

# Tests without a filter (the plain build, script tests) ask nothing.
run_case no-filter $'test_render none\ntest_broken none'
expect_pass
if grep -qv '^ctest' "$work/log"; then fail "listed the tests of a program without a filter: $(cat "$work/log")"; fi

# The build's test selection (the thread build's -R) goes to ctest.
run_case selection $'test_hires *_workers_4' -R '^test_hires$'
expect_pass
grep -qF -- '-N -V -R ^test_hires$' "$work/log" || fail "did not pass the selection on: $(cat "$work/log")"

# A program that cannot list its tests fails the check.
run_case program-fails $'test_broken *Sky*'
[ "$status" = 1 ] || fail "status $status: $out"
case "$out" in *"test_broken could not list its tests"*) ;; *) fail "does not say which program failed: $out" ;; esac

finish "test filter check: 9 cases passed"
