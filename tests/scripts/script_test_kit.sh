# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the script tests: a work folder removed at exit; `fail` reports a
# failed expectation of the current case (case_name) and counts it; `finish`
# ends the test, with status 1 after any failure, else saying what passed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -gt 0 ]; then exit 1; fi
  echo "$1"
}
