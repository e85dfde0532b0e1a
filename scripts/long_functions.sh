#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Lists the functions of the project's own code (not tests, not generated
# tables) that are at least LIMIT lines long (default 150), longest first:
# lines, file:first line, name. Ctags finds where each function starts and
# ends. Usage: scripts/long_functions.sh [LIMIT] [FILE_OR_FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."

limit=${1:-150}
shift || true
if [ "$#" -eq 0 ]; then
  set -- platform runtime simulation render hires audio shell synth tools bench
fi

git ls-files -- "$@" |
  grep -E '\.(c|cc|cpp|h|hpp)$' |
  grep -v -E '(^|/)(tests|generated)/' |
  ctags -L - -f - --sort=no --languages=C,C++ --kinds-C=f --kinds-C++=f --fields=+ne |
  awk -F '\t' -v limit="$limit" '
    {
      line = 0; end = 0
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) line = substr($i, 6) + 0
        if ($i ~ /^end:/) end = substr($i, 5) + 0
      }
      if (line > 0 && end >= line && end - line + 1 >= limit)
        printf "%5d  %s:%d  %s\n", end - line + 1, $2, line, $1
    }' |
  sort -k1,1nr -k2,2
