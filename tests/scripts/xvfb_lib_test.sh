#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The virtual-display scripts' check of the commands they need: quiet when all
# are there; else it names each missing command with its package and the
# set-up command that installs it, stops the script and installs nothing; and
# it checks every command the scripts run that a Debian system may lack.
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
  "procps-missing|pgrep|missing: pgrep (package procps);MOLTAVEX_WITH_XVFB_TOOLS=1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name removed patterns <<< "$row"
  rm -rf "$work/path" && cp -r "$bin" "$work/path" && : > "$work/log"
  for t in $removed; do rm -f "$work/path/$t"; done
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

# Every command the scripts run is checked, or comes with every Debian system
# (packages of priority required). The commands are taken roughly from bash's
# own listing of each script (wrapped in a function and printed by declare -f:
# comments dropped, one command a line): the first word of each line and the
# first after each pipe, "&&", "||" and command substitution, less array
# assignments, the scripts' functions and bash's builtins and keywords.
case_name=every-command-checked
base="awk basename bash cat cp date dirname find getconf grep head mkdir mktemp mv od rm seq sleep tail tr"
# Words the rough listing takes for commands: lines of point's awk program.
not_commands="s"
for s in "$(dirname "$lib")"/xvfb_*.sh; do
  "$BASH" -c 'eval "listed() {
$(cat "$1")
}" && declare -f listed' xvfb_lib_test "$s" >> "$work/listing" || fail "bash cannot list $s"
done
functions=$(sed -nE 's/^ *(function )?([^ ]+) \(\) *$/\2/p' "$work/listing")
called=$(sed -E 's/[A-Za-z_][A-Za-z0-9_]*\+?=\([^)]*\)//g; s/\$\(|<\(|\|\||&&|[|`]/\n/g' "$work/listing" |
  sed -E 's/^[[:space:]]*((if|then|elif|else|while|until|do|!|\{|\()[[:space:]]+)*([A-Za-z_][A-Za-z0-9_]*=("[^"]*"|[^[:space:]]*)([[:space:]]+|$))*//' |
  grep -oE '^[A-Za-z][A-Za-z0-9_.+-]*' | sort -u)
known=" $(echo listed $tools $base $not_commands $functions) "
for c in $called; do
  case "$known" in *" $c "*) continue ;; esac
  case "$(type -t "$c")" in builtin | keyword) continue ;; esac
  fail "the scripts run $c, which is neither checked (XVFB_TOOLS in $lib) nor of the base system"
done
printf '%s\n' $called | grep -qx xdotool || fail "the listing of the scripts finds no xdotool: $called"

finish "virtual-display scripts' tool check: ${#cases[@]} cases passed, every command the scripts run checked"
