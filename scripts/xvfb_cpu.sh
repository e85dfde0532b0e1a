#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the game costs while it waits in its menus, measured under a virtual X
# display (Xvfb: no graphics card, the display draws in software) with SDL's
# X11 driver, the dummy audio driver and a copy of the whole sample data as
# scripts/run.sh gives it to a player (with the true-colour art that the
# high-resolution menus show), in the default window (960 x 720): for the
# classic picture and for the high-resolution one (--zv:auto), the share of
# one core the game's process and the display server use over SECONDS
# (default 10) in the main menu and in the car menu (the car turning), from
# their CPU times in /proc; and the game's peak resident memory (VmHWM).
# Prints one line per screen. Run by hand, not by CI; the figures depend on
# the machine. Needs the tools the set-up installs with
# MOLTAVEX_WITH_XVFB_TOOLS=1.
#   scripts/xvfb_cpu.sh [SECONDS]
set -euo pipefail

# --- inside the virtual display ----------------------------------------------

# shellcheck source=scripts/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# "game G % (main thread M %), X server X %" over SECONDS: CPU time over the
# wall time, in per cent of one core. The game's process holds the display
# library's software drawing too (its other threads).
measure() {
  local seconds=$1 game0 main0 x0 t0 game1 main1 x1 t1
  game0=$(cpu_ticks "$pid"); main0=$(cpu_ticks "$pid/task/$pid"); x0=$(cpu_ticks "$xpid"); t0=$(date +%s.%N)
  sleep "$seconds"
  game1=$(cpu_ticks "$pid"); main1=$(cpu_ticks "$pid/task/$pid"); x1=$(cpu_ticks "$xpid"); t1=$(date +%s.%N)
  awk -v g=$((game1 - game0)) -v m=$((main1 - main0)) -v x=$((x1 - x0)) \
    -v t="$(awk -v a="$t1" -v b="$t0" 'BEGIN { print a - b }')" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "game %5.1f %% (main thread %5.1f %%), X server %4.1f %%", 100 * g / hz / t, 100 * m / hz / t, 100 * x / hz / t }'
}

session() {
  local seconds=$1 label=$2
  shift 2
  start_game "$game" --nointro "$@"
  await_still 1 30 "the main menu" 20 2
  sleep 2
  echo "$label, main menu: $(measure "$seconds")"
  ACT_TOLERANCE=25 act 30 "the car menu" keys Left Return   # the car turns
  sleep 2
  echo "$label, car menu:  $(measure "$seconds")"
  echo "$label, peak resident: $(awk '/^VmHWM/ { printf "%d MB", $2 / 1000 }' "/proc/$pid/status")"
  act 30 "the main menu from the car menu" keys Return
  keys ctrl+q y
  await_exit
}

if [ "${1:-}" = "--inside" ]; then
  shift
  work=$1 data=$2 game=$3 seconds=$4 shots=$work
  # The display server xvfb-run started for this script: its other child,
  # serving this script's display.
  xpid=$(pgrep -P "$PPID" -x Xvfb || true)
  case "$xpid" in
    "" | *[!0-9]*) echo "xvfb_cpu: no single display server started by xvfb-run ($PPID)" >&2; exit 1 ;;
  esac
  tr '\0' ' ' <"/proc/$xpid/cmdline" | grep -q "^Xvfb $DISPLAY " ||
    { echo "xvfb_cpu: the display server $xpid does not serve $DISPLAY" >&2; exit 1; }
  mode=classic
  session "$seconds" "classic picture"
  mode=zv
  session "$seconds" "high-resolution picture (--zv:auto)" --zv:auto
  exit 0
fi

# --- outside: build, data, and the virtual display -------------------------------

seconds=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"
xvfb_check_tools
bash "$root/scripts/run_build.sh" moltavex sample_data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy: the game writes into its data folder (screenshots, best times).
cp -r "$build/sample-data" "$work/data"
if ! xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$work" "$work/data" "$build/moltavex" "$seconds"; then
  echo "xvfb_cpu: the session failed; the game's output:" >&2
  cat "$work"/game-*.log >&2 || true
  exit 1
fi
