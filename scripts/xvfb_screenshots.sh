#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A scripted session of the game under a virtual X display with SDL's real X11
# driver and the sample data: every menu is reached once by keys and once by
# the mouse (real pointer clicks), each screen shot with the game's own key
# (Ctrl+F12, "SHOT####.PNG" in the data directory). The keys session's
# pictures go to OUTPUT_DIR (default docs/) as game_<screen>.png; the mouse
# session's must show the same screens. Run by hand, not by CI.
#   scripts/xvfb_screenshots.sh [OUTPUT_DIR]
#
# The results screen comes only after a race ends: the sample replay "finish"
# is loaded from the options menu (its viewer opens at the replay's end), the
# seek-back button is pressed 60 times (one tick each: 3 s back, 1 s before
# the finish line on the last straight), and the race menu's "Drive on from
# here" lets the car roll over the line; the race ends and the results show.
#
# Waits follow what is on the screen (the helpers of scripts/xvfb_lib.sh):
# a screen that has not changed for a while, a change of most of the
# picture, a colour that fills most of it. Needs xvfb, xauth, xdotool,
# x11-apps and imagemagick (MOLTAVEX_WITH_XVFB_TOOLS=1 scripts/setup.sh).
#
# With --ampliview only a race is driven; it stops in the paused replay view
# and the same moment is taken at the Full preset (1280 x 800) and the Medium
# preset (640 x 400), switched with Shift+F12, and in the classic picture
# after F12: docs/ampliview_1280.png, docs/ampliview_640.png,
# docs/ampliview_320.png.
#   scripts/xvfb_screenshots.sh --ampliview [OUTPUT_DIR]
#
# With --zv both sessions run with the high-resolution picture on from the
# start (--zv:full), so that every menu is seen in that mode too; the
# pictures go to OUTPUT_DIR (no default) as zv_<screen>.png and the mouse
# session's as zv_mouse_<screen>.png, to be compared by eye.
#   scripts/xvfb_screenshots.sh --zv OUTPUT_DIR
set -euo pipefail

# Every screen of the docs, in the order of the README.
SCREENS=(title credits menu cars opponents tracks editor options results race)

# --- inside the virtual display ----------------------------------------------

# shellcheck source=scripts/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"

# The producer picture and the title (bright) stand still for seconds; the
# intro scene never does, the credits' last picture does again.
title_and_credits() {
  await_still 1 60 "the title" 30 2   # its cars may move a little
  shoot title
  snap "$work/title.xwd"
  await_change "$work/title.xwd" 30 30 "the intro scene"
  await_still 1 120 "the credits"
  shoot credits
  snap "$work/credits.xwd"
  await_change "$work/credits.xwd" 30 30 "the main menu after the credits"
  await_still 0.5 30 "the main menu after the credits" 0 5
}

# The results screen by keys: the "finish" replay from the options menu.
results_by_keys() {
  act 5 "the replay's file list" keys Down Down Down Return
  act 5 "the replay" keys f Return
  await_still 1 30 "the replay viewer"
  act 0 "the seek-back button" keys Down   # from "MENU", selected at the start
  seek_ticks 60 xdotool key Return
  act 5 "the race menu" keys Escape
  act 5 "the drive-on question" keys Down Down Return   # "Drive on from here"
  keys Return                        # "Drive on"
  await_colour '#AAAAAA' 50 60 "the results screen"
  await_still 1 30 "the results screen" 0 10
}

results_by_mouse() {
  act 5 "the replay's file list" click 130 110    # "Load a replay"
  act 5 "the replay" click 80 107                 # "finish"
  await_still 1 30 "the replay viewer"
  act 0 "the seek-back button" point 130 184
  seek_ticks 60 xdotool click 1
  act 5 "the race menu" click 130 164             # "MENU"
  act 5 "the drive-on question" click 130 104     # "Drive on from here"
  click 70 106                       # "Drive on"
  await_colour '#AAAAAA' 50 60 "the results screen"
  await_still 1 30 "the results screen" 0 10
}

# The title and the credits by the Esc key from the main menu; every menu by
# keys; a race; Ctrl+Q and its question to leave.
keys_session() {
  start_game "$game" --nointro ${GAME_MODE_ARGS:-}
  await_still 1 30 "the main menu" 20 2
  shoot menu
  ACT_TOLERANCE=25 act 30 "the car menu" keys Left Return   # the car turns
  shoot cars
  act 30 "the main menu from the car menu" keys Return
  act 30 "the opponent menu" keys Left Left Return
  shoot opponents
  act 30 "the main menu from the opponent menu" keys Left Return   # "Done"
  act 30 "the track menu" keys Right Return
  shoot tracks
  act 30 "the track editor" keys Right Return                      # "Edit track"
  shoot editor
  keys space                         # to the palette's side
  keys Down Down Down Down Down Down Down Down Down Down Down Down
  act 20 "the track menu from the editor" keys Right Return        # "Exit"
  act 30 "the main menu from the track menu" keys Right Return     # "Main menu"
  act 30 "the options menu" keys Right Right Return
  shoot options
  results_by_keys
  shoot results
  act 30 "the main menu from the results" keys Right Right Return  # "Main menu"
  ACT_TOLERANCE=100 act 30 "the race" keys Return   # "Drive": the start sequence
  keys space                         # skip the start sequence
  xdotool keydown Up
  sleep 4                            # four seconds' drive
  shoot race
  xdotool keyup Up
  act 5 "the replay viewer" keys Escape
  act 5 "the race menu" keys Escape
  act 30 "the main menu from the race" keys Up Return              # "Back to the main menu"
  act 30 "the title" keys Escape
  title_and_credits
  act 5 "the exit question" keys ctrl+q
  keys y
}

# The title and the credits with no input from the start; every menu with
# the mouse; the options menu's "Leave the game" to leave.
mouse_session() {
  start_game "$game" ${GAME_MODE_ARGS:-}
  title_and_credits
  shoot menu
  ACT_TOLERANCE=25 act 30 "the car menu" click 86 98   # the car turns
  shoot cars
  act 30 "the main menu from the car menu" click 272 115           # "Done"
  act 30 "the opponent menu" click 36 142
  shoot opponents
  act 30 "the main menu from the opponent menu" click 272 187      # "Done"
  act 30 "the track menu" click 221 99
  shoot tracks
  act 30 "the track editor" click 160 184                          # "Edit track"
  shoot editor
  act 20 "the track menu from the editor" click 292 176            # "Exit"
  act 30 "the main menu from the track menu" click 256 184         # "Main menu"
  act 30 "the options menu" click 283 141
  shoot options
  results_by_mouse
  shoot results
  act 30 "the main menu from the results" click 280 186            # "Main menu"
  act 30 "the options menu" click 283 141
  act 5 "the exit question" click 130 130                          # "Leave the game"
  click 120 114                                                    # "Yes"
}

# A race paused in the replay view, the same moment at three presets.
ampliview_session() {
  start_game "$game" --nointro ${GAME_MODE_ARGS:-}
  await_still 1 30 "the main menu" 20 2
  ACT_TOLERANCE=100 act 30 "the race" keys Return   # "Drive": the start sequence
  keys space                         # skip the start sequence
  xdotool keydown Up
  sleep 4                            # four seconds' drive
  xdotool keyup Up
  act 5 "the replay viewer" keys Escape   # this moment stays
  # Each preset's picture once its status line (two seconds) has gone.
  act 0 "the Full preset" keys shift+F12          # 1280 x 800
  await_still 2.5 30 "the Full preset without its status line" 0 1
  shoot ampliview_1280
  act 0 "the Medium preset" keys shift+F12 shift+F12   # High, then Medium: 640 x 400
  await_still 2.5 30 "the Medium preset without its status line" 0 1
  shoot ampliview_640
  act 0 "the classic picture" keys F12            # redrawn whole
  await_still 2.5 30 "the classic picture without its status line" 0 1
  shoot ampliview_320
  act 5 "the race menu" keys Escape
  act 30 "the main menu from the race" keys Up Return              # "Back to the main menu"
  act 5 "the exit question" keys ctrl+q
  keys y
}

if [ "${1:-}" = "--inside" ]; then
  mode=$2 game=$3 data=$4 shots=$5 work=$6
  pid=0 window=0 pixels=1
  mkdir -p "$shots"
  "${mode}_session"
  await_exit
  exit 0
fi

# --- outside: build, run both sessions, check and copy -------------------------

sessions=(keys mouse)
prefix=game_
if [ "${1:-}" = "--zv" ]; then
  export GAME_MODE_ARGS=--zv:full
  prefix=zv_
  shift
  [ -n "${1:-}" ] || { echo "xvfb_screenshots: --zv needs an output folder" >&2; exit 2; }
elif [ "${1:-}" = "--ampliview" ]; then
  sessions=(ampliview)
  SCREENS=(ampliview_1280 ampliview_640 ampliview_320)
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"
out=${1:-$root/docs}

source "$root/scripts/xvfb_lib.sh"
xvfb_check_tools
bash "$root/scripts/run_build.sh" moltavex sample_data

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in "${sessions[@]}"; do
  mkdir -p "$work/data-$mode"
  find "$build/sample-data" -maxdepth 1 -type f ! -name '*.png' ! -name '*.txt' -exec cp {} "$work/data-$mode" \;
  if ! xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$mode" "$build/moltavex" "$work/data-$mode" \
    "$work/shots-$mode" "$work"; then
    echo "xvfb_screenshots: the $mode session failed; the game's output:" >&2
    cat "$work/game-$mode.log" >&2 || true
    exit 1
  fi
done

if [ "${sessions[0]}" = ampliview ]; then
  mkdir -p "$out"
  for screen in "${SCREENS[@]}"; do
    png_ok "$work/shots-ampliview/$screen.png" || { echo "xvfb_screenshots: $screen is missing or not a PNG file" >&2; exit 1; }
    cp "$work/shots-ampliview/$screen.png" "$out/$screen.png"
  done
  echo "xvfb_screenshots: ${SCREENS[*]} in $out"
  exit 0
fi
for screen in "${SCREENS[@]}"; do
  png_ok "$work/shots-keys/$screen.png" || { echo "xvfb_screenshots: $screen (keys) is missing or not a PNG file" >&2; exit 1; }
done
# The mouse session reached the same screens: at most a tenth of the picture
# differs (the highlight, the turning car, the pointer, an animation).
for screen in "${SCREENS[@]}"; do
  [ "$screen" = race ] && continue
  png_ok "$work/shots-mouse/$screen.png" || { echo "xvfb_screenshots: $screen (mouse) is missing or not a PNG file" >&2; exit 1; }
  n=$(compare -metric AE -fuzz 5% "$work/shots-keys/$screen.png" "$work/shots-mouse/$screen.png" null: 2>&1 >/dev/null |
    awk '{ printf "%d\n", $1 }' || true)
  size=$(identify -format '%w*%h' "$work/shots-keys/$screen.png")
  echo "xvfb_screenshots: $screen by mouse differs from $screen by keys in $n of $((size)) pixels"
  if [ "$n" -gt $((size / 10)) ] && [ "$prefix" = game_ ]; then
    echo "xvfb_screenshots: the mouse session's $screen differs from the keys session's in $n pixels" >&2
    exit 1
  fi
done
mkdir -p "$out"
for screen in "${SCREENS[@]}"; do
  cp "$work/shots-keys/$screen.png" "$out/$prefix$screen.png"
  [ "$prefix" = game_ ] || cp "$work/shots-mouse/$screen.png" "$out/${prefix}mouse_$screen.png" 2>/dev/null || true
done
echo "xvfb_screenshots: ${SCREENS[*]} in $out ($prefix<screen>.png)"
