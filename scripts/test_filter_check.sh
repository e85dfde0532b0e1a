#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The gtest filter a build gives its test programs (MOLTAVEX_TEST_FILTER) picks
# tests by name patterns; a renamed test would silently leave (or stay in) the
# build's run. So every pattern must name a test: each pattern of the tests
# run, and each pattern after "-" of the tests left out, must match at least
# one test of the programs ctest runs with that filter. Lists the programs'
# tests with --gtest_list_tests; exits 1 naming every pattern that matches none.
#   scripts/test_filter_check.sh BUILD_DIR [ctest's test selection, e.g. -R REGEX]
set -euo pipefail
dir=$1
shift

# ctest's own account of the tests it would run: each test's command and its
# environment ("N: Test command: PROGRAM", "N:  GTEST_FILTER=...").
listing=$(ctest --test-dir "$dir" -N -V "$@")
declare -A program_of filter_of
while IFS= read -r line; do
  case "$line" in
    [0-9]*": Test command: "*)
      command=${line#*: Test command: }
      if [ "${command:0:1}" = '"' ]; then command=${command:1}; command=${command%%\"*}; else command=${command%% *}; fi
      program_of[${line%%:*}]=$command ;;
    [0-9]*":  GTEST_FILTER="*) filter_of[${line%%:*}]=${line#*:  GTEST_FILTER=} ;;
  esac
done <<< "$listing"

# The programs of each filter (a line each), each once.
declare -A programs_of seen
for test in $(printf '%s\n' "${!filter_of[@]}" | sort -n); do
  filter=${filter_of[$test]}
  program=${program_of[$test]:-}
  [ -n "$program" ] && [ -z "${seen[$filter$'\n'$program]:-}" ] || continue
  seen[$filter$'\n'$program]=1
  programs_of[$filter]+=$program$'\n'
done

# The full names ("Suite.Name") of a program's tests.
test_names() {
  local program=$1 suite="" line out
  if ! out=$(env -u GTEST_FILTER "$program" --gtest_list_tests); then
    echo "test filter: $program could not list its tests" >&2
    return 1
  fi
  while IFS= read -r line; do
    case "$line" in
      "") ;;
      "  "*) line=${line#  }; echo "$suite${line%%  #*}" ;;
      *) suite=${line%%  #*} ;;
    esac
  done <<< "$out"
}

# Whether a gtest pattern ("*" any text, "?" one character) matches a name.
matches_any() {
  local pattern=$1 name
  shift
  pattern=${pattern//\\/\\\\}
  pattern=${pattern//[/\\[}
  pattern=${pattern//]/\\]}
  for name in "$@"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $name == $pattern ]] && return 0
  done
  return 1
}

dead=0
for filter in "${!programs_of[@]}"; do
  mapfile -t programs <<< "${programs_of[$filter]%$'\n'}"
  names=()
  for program in "${programs[@]}"; do
    list=$(test_names "$program") || exit 1
    [ -z "$list" ] || mapfile -t -O "${#names[@]}" names <<< "$list"
  done
  run=${filter%%-*}
  left_out=""
  case "$filter" in *-*) left_out=${filter#*-} ;; esac
  for kind in run left_out; do
    IFS=: read -r -a patterns <<< "${!kind}"
    for pattern in "${patterns[@]}"; do
      [ -n "$pattern" ] || continue
      if ! matches_any "$pattern" "${names[@]}"; then
        what="of the tests run"
        [ "$kind" = left_out ] && what="of the tests left out"
        echo "test filter: the pattern '$pattern' ($what) matches no test of$(printf ' %s' "${programs[@]##*/}")" >&2
        dead=$((dead + 1))
      fi
    done
  done
done
if [ "$dead" -gt 0 ]; then
  echo "test filter: $dead pattern(s) of $dir's test filter match no test (a test renamed or removed?)" >&2
  exit 1
fi
