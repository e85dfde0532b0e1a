#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The virtual-display scripts' check of the commands they need: quiet when all
# are there; else it names each missing command with its package and the
# set-up command that installs it, stops the script and installs nothing.
# Stand-ins of the commands (and of apt-get and sudo, which log a call) make
# up the whole PATH.
#   xvfb_lib_test.sh XVFB_LIB
set -u
lib=$1
. "$(dirname "$0")/script_test_kit.sh"

tools=$(. "$lib"; for t in "${XVFB_TOOLS[@]}"; do echo "${t%%:*}"; done)
bin=$work/bin
mkdir -p "$bin"
for t in $tools apt-get sudo; do
  printf '#!%s\necho "%s $*" >> "%s"\n' "$BASH" "$t" "$work/log" > "$bin/$t"
  chmod +x "$bin/$t"
done

# Each case: its name, the commands taken away, and the parts of the message
# (';' between them) the output must hold; none: the check passes quietly.
cases=(
  "all-present||"
  "xwd-missing|xwd|missing: xwd (package x11-apps);install with: MOLTAVEX_WITH_XVFB_TOOLS=1 scripts/setup.sh"
  "imagemagick-missing|compare convert|compare (package imagemagick) convert (package imagemagick);MOLTAVEX_WITH_XVFB_TOOLS=1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name removed patterns <<< "$row"
  rm -rf "$work/path" && cp -r "$bin" "$work/path" && : > "$work/log"
  for t in $removed; do rm "$work/path/$t"; done
  out=$(PATH=$work/path "$BASH" -c '. "$1"; xvfb_check_tools; echo checked' xvfb_cpu.sh "$lib" 2>&1)
  status=$?
  [ -z "$(cat "$work/log")" ] || fail "called: $(cat "$work/log")"
  if [ -z "$patterns" ]; then
    [ "$status" = 0 ] && [ "$out" = checked ] || fail "status $status, output: $out"
    continue
  fi
  [ "$status" != 0 ] || fail "status 0 with $removed missing"
  case "$out" in *checked*) fail "the script went on: $out" ;; esac
  IFS=';' read -r -a wanted <<< "$patterns"
  for p in "${wanted[@]}"; do
    case "$out" in "xvfb_cpu.sh: "*"$p"*) ;; *) fail "the message lacks '$p': $out" ;; esac
  done
done

finish "virtual-display scripts' tool check: ${#cases[@]} cases passed"
