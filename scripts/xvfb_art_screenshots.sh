#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The high-resolution mode's true-colour art in the game under a virtual X
# display, at the Full preset ("--zv:full"), with the sample data's sky
# pictures, menu backgrounds, portraits and clips: the main menu with its
# background; the replay "owroll" in the in-car view where the car leans on
# the barrel roll, for a banked horizon drawn from the sky pictures; and the
# results screen of the race driven on from the replay "default" after its
# opponent finished, while the opponent's clip plays. A second run of the game
# shows the cars' shadows: the car menu with the turning car and its shadow on
# the showroom's floor, and the replay "default" in the chase view where the
# player's car crosses the bridge over the lake (its shadow on the deck) with
# the opponent's car ahead. Screenshots come from the game's own key
# (Ctrl+F12) and go to docs/ampliview_menu.png, ampliview_sky.png,
# ampliview_results_clip.png, ampliview_car_menu.png and ampliview_shadows.png.
# Waits follow what is on the screen (the helpers of scripts/xvfb_lib.sh); the
# only timed spans choose the moment of a replay that plays, a seek held to
# the replay's end, or a car that is driven. Needs xvfb, xauth, xdotool,
# x11-apps and imagemagick (MOLTAVEX_WITH_XVFB_TOOLS=1 scripts/setup.sh).
#   scripts/xvfb_art_screenshots.sh [OUTPUT_DIR]
set -euo pipefail

# From the main menu: drive, skip the start sequence, pause (the paused replay
# view), the race menu, and load the replay whose name starts with the letter.
load_replay() {
  ACT_TOLERANCE=100 act 30 "the race" keys Return   # drive: the start sequence
  act 5 "the race" keys space     # skip the start sequence
  act 0 "the paused replay view" keys Escape
  act 5 "the race menu" keys Escape
  act 5 "the replay's file list" keys Down Down Down Return   # load a replay
  act 5 "the replay $1" keys "$1" Return
}
# From the main menu: the exit question, yes, and the game gone.
leave_game() {
  act 5 "the exit question" keys ctrl+q
  keys y
  await_exit
}
# Whatever control of the replay bar is chosen, six steps right and one down
# reach "seek forward"; up and left from there "play", one more left "pause".
play() { ACT_TOLERANCE=100 act 0 "the replay playing" keys Right Right Right Right Right Right Down Up Left Return; }
pause_with_bar() {
  act 0 "the replay paused" keys Left Return
  keys r                          # R: the bar stays while a replay is viewed
  await_still 2.5 30 "the paused replay without a status line" 0 1
}
session() {
  mode=art
  start_game "$game" --nointro --zv:full
  await_still 1 30 "the main menu" 0 2
  shoot ampliview_menu            # the main menu with its background
  load_replay o                   # owroll
  play
  keys F1                         # the in-car view
  sleep 20.6                      # about tick 412: the car leans on the barrel roll
  pause_with_bar
  shoot ampliview_sky             # the banked horizon
  act 5 "the race menu" keys r Escape   # R again, the race menu
  act 5 "the replay's file list" keys Down Down Down Return   # load a replay
  act 5 "the replay default" keys d Return   # the opponent finishes first
  # Seek forward to the end (tick 1743), then 60 ticks back: the opponent is home.
  keys Right Right Right Right Right Right Down
  xdotool keydown --window "$window" Return
  sleep 5                         # held: the seek runs to the end
  xdotool keyup --window "$window" Return
  await_still 1 30 "the end of the replay" 0 1
  act 0 "the seek-back button" keys Down   # from "MENU", selected at the start
  seek_ticks 60 keys Return
  act 5 "the race menu" keys Escape
  act 5 "the drive-on question" keys Down Down Return   # drive on from here
  snap "$work/driving.xwd"
  keys Return                     # yes
  xdotool keydown Up
  sleep 4                         # over the finish line
  xdotool keyup Up
  await_change "$work/driving.xwd" 50 60 "the results screen"
  await_still 1 30 "the results screen" 0 10   # only the opponent's clip moves
  shoot ampliview_results_clip    # the results screen with the clip
  leave_game                      # Ctrl+Q asks from the results screen too
}
shadow_session() {
  mode=shadows
  start_game "$game" --nointro --zv:full
  await_still 1 30 "the main menu" 0 2
  ACT_TOLERANCE=100 act 30 "the car menu" keys Left Return
  await_change "$work/cur.xwd" 0 30 "the car turning"
  shoot ampliview_car_menu        # the turning car and its shadow
  act 30 "the main menu" keys Return   # done
  await_still 1 30 "the main menu" 0 2
  load_replay d                   # default
  play
  keys F2                         # the chase view
  sleep 69.1                      # about tick 1382: the player's car on the bridge
  pause_with_bar
  shoot ampliview_shadows         # both cars' shadows, one on the bridge deck
  act 5 "the race menu" keys r Escape   # R again, the race menu
  act 30 "the main menu" keys Up Return   # back to the main menu
  leave_game
}
if [ "${1:-}" = "--inside" ]; then
  # shellcheck source=scripts/xvfb_lib.sh
  source "$(dirname "$0")/xvfb_lib.sh"
  game=$2 shots=$5 work=$6
  pid=0 window=0 pixels=1
  mkdir -p "$shots"
  data=$3 session
  data=$4 shadow_session
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"
out=${1:-$root/docs}

source "$root/scripts/xvfb_lib.sh"
xvfb_check_tools
bash "$root/scripts/run_build.sh" moltavex sample_data

# The sample data with its art folders, a copy for each run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data-art" data2="$work/data-shadows"
for copy in "$data" "$data2"; do
  mkdir -p "$copy"
  find "$build/sample-data" -maxdepth 1 -type f ! -name '*.png' ! -name '*.txt' -exec cp {} "$copy" \;
  for folder in skyboxes menus opponents; do cp -r "$build/sample-data/$folder" "$copy/"; done
done
# The first run: of the replays starting with "o" only the one it loads. The
# shadows' run has them all.
rm -f "$data"/opp10.rpl "$data"/opp20.rpl "$data"/owcut.rpl "$data"/owpipes.rpl

names=(ampliview_menu ampliview_sky ampliview_results_clip ampliview_car_menu ampliview_shadows)
if ! xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$build/moltavex" "$data" "$data2" "$work/shots" "$work"; then
  echo "xvfb_art_screenshots: the session failed; the game's output:" >&2
  cat "$work"/game-*.log >&2 || true
  exit 1
fi
mkdir -p "$out"
for name in "${names[@]}"; do
  png_ok "$work/shots/$name.png" || { echo "xvfb_art_screenshots: $name is missing or not a PNG file" >&2; exit 1; }
  cp "$work/shots/$name.png" "$out/$name.png"
done
echo "xvfb_art_screenshots: $out/ampliview_menu.png, ampliview_sky.png, ampliview_results_clip.png, ampliview_car_menu.png and ampliview_shadows.png"
