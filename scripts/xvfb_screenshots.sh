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
# Waits follow what is on the screen (captured with xwd and compared with
# ImageMagick): a screen that has not changed for a while, a change of most
# of the picture, a colour that fills most of it. Needs xvfb, xauth, xdotool,
# x11-apps and imagemagick (installed when missing).
#
# With --ampliview only a race is driven; it stops in the paused replay view
# and the same moment is taken at the Full preset (1280 x 800) and the Medium
# preset (640 x 400), switched with Shift+F12, and in the classic picture
# after F12: docs/ampliview_1280.png, docs/ampliview_640.png,
# docs/ampliview_320.png.
#   scripts/xvfb_screenshots.sh --ampliview [OUTPUT_DIR]
set -euo pipefail

# Every screen of the docs, in the order of the README.
SCREENS=(title credits menu cars opponents tracks editor options results race)

# --- inside the virtual display ----------------------------------------------

# The game window's picture, as an xwd dump.
snap() { xwd -silent -id "$window" >"$1"; }

# Pixels that differ between two dumps (colours within 5 % are equal).
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 >/dev/null | awk '{ printf "%d\n", $1 }' || true; }

# Per cent of the picture in one colour (within 3 %; the colour is first
# painted in a marker colour that no picture of the game holds).
colour_share() {
  convert "$1" -fuzz 3% -fill '#FF00FE' -opaque "$2" -fuzz 0 -fill black +opaque '#FF00FE' \
    -fill white -opaque '#FF00FE' -colorspace gray -format '%[fx:int(100*mean)]' info:
}

# Mean brightness of the picture, in per cent.
brightness() { convert "$1" -colorspace gray -format '%[fx:int(100*mean)]' info:; }

fail() {
  echo "xvfb_screenshots ($mode session): $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

# Waits until the picture has changed in at most TOLERANCE per cent of its
# pixels (default none) for SECONDS and its brightness is at least
# MIN_BRIGHTNESS per cent (default any); fails after TIMEOUT seconds.
await_still() {
  local seconds=$1 timeout=$2 what=$3 min_brightness=${4:-0} tolerance=${5:-0}
  local start still_since now
  start=$(date +%s.%N)
  snap "$work/prev.xwd"
  still_since=$start
  while :; do
    sleep 0.2
    snap "$work/cur.xwd"
    now=$(date +%s.%N)
    if [ "$(differing "$work/cur.xwd" "$work/prev.xwd")" -gt $((pixels * tolerance / 100)) ]; then
      still_since=$now
      mv "$work/cur.xwd" "$work/prev.xwd"
    elif awk -v a="$now" -v b="$still_since" -v s="$seconds" 'BEGIN { exit !(a - b >= s) }' &&
      [ "$(brightness "$work/cur.xwd")" -ge "$min_brightness" ]; then
      return 0
    fi
    awk -v a="$now" -v b="$start" -v t="$timeout" 'BEGIN { exit !(a - b > t) }' && fail "$what: no still picture"
  done
}

# Waits until at least PERCENT of the picture (with 0: any pixel) differs
# from the dump REFERENCE.
await_change() {
  local reference=$1 percent=$2 timeout=$3 what=$4
  local start n
  start=$(date +%s)
  while :; do
    snap "$work/cur.xwd"
    n=$(differing "$work/cur.xwd" "$reference")
    [ "$n" -gt 0 ] && [ "$n" -ge $((pixels * percent / 100)) ] && return 0
    [ $(($(date +%s) - start)) -gt "$timeout" ] && fail "$what: the screen did not change"
    sleep 0.2
  done
}

# Waits until COLOUR fills at least PERCENT of the picture.
await_colour() {
  local colour=$1 percent=$2 timeout=$3 what=$4
  local start
  start=$(date +%s)
  while :; do
    snap "$work/cur.xwd"
    [ "$(colour_share "$work/cur.xwd" "$colour")" -ge "$percent" ] && return 0
    [ $(($(date +%s) - start)) -gt "$timeout" ] && fail "$what: not on the screen"
    sleep 0.3
  done
}

keys() { xdotool key --delay 150 "$@"; }

# The pointer to a point of the game's 320 x 200 picture (the window shows it
# letterboxed at 4:3, so a game row is 1.2 logical rows).
point() {
  local gx=$1 gy=$2 X Y WIDTH HEIGHT SCREEN WINDOW sx sy
  eval "$(xdotool getwindowgeometry --shell "$window")"
  read -r sx sy < <(awk -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" -v gx="$gx" -v gy="$gy" 'BEGIN {
    s = w / 320; if (h / 240 < s) s = h / 240
    printf "%d %d\n", x + (w - 320 * s) / 2 + (gx + 0.5) * s, y + (h - 240 * s) / 2 + (gy + 0.5) * 1.2 * s }')
  xdotool mousemove --sync "$sx" "$sy"
}

# A left click there.
click() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
}

# One action (keys or a click) that must change at least PERCENT of the
# picture, then a pause for the screen to settle.
act() {
  local percent=$1 what=$2
  shift 2
  snap "$work/before.xwd"
  "$@"
  await_change "$work/before.xwd" "$percent" 30 "$what"
  sleep 1.5
}

# Ctrl+F12, and the new screenshot kept as NAME.png once written whole.
shoot() {
  local name=$1 shot="$data/SHOT0001.PNG" start
  xdotool key ctrl+F12
  start=$(date +%s)
  until [ -f "$shot" ] && [ "$(tail -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ]; do
    [ $(($(date +%s) - start)) -gt 20 ] && fail "$name: no screenshot"
    sleep 0.2
  done
  mv "$shot" "$shots/$name.png"
}

start_game() {
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$game" --data-dir "$data" "$@" >>"$work/game-$mode.log" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$window"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  pixels=$((WIDTH * HEIGHT))
}

# The producer picture and the title (bright) stand still for seconds; the
# intro scene never does, the credits' last picture does again.
title_and_credits() {
  await_still 1 60 "the title" 30
  shoot title
  snap "$work/title.xwd"
  await_change "$work/title.xwd" 30 30 "the intro scene"
  await_still 1 120 "the credits"
  shoot credits
  snap "$work/credits.xwd"
  await_change "$work/credits.xwd" 30 30 "the main menu after the credits"
  sleep 1.5
}

# Sixty presses of the replay viewer's seek-back button (each goes back one
# tick), each once the previous one has changed the picture.
seek_back() {
  local i
  for i in $(seq 60); do
    snap "$work/before.xwd"
    "$@"
    await_change "$work/before.xwd" 0 20 "a tick back in the replay"
  done
  sleep 1
}

# The results screen by keys: the "finish" replay from the options menu.
results_by_keys() {
  act 5 "the replay's file list" keys Down Down Down Return
  act 5 "the replay" keys f Return
  await_still 1 30 "the replay viewer"
  act 0 "the seek-back button" keys Left
  seek_back xdotool key Return
  act 5 "the race menu" keys Escape
  act 5 "the drive-on question" keys Down Down Return   # "Drive on from here"
  xdotool key Return                 # "Drive on"
  await_colour '#AAAAAA' 50 60 "the results screen"
  sleep 2
}

results_by_mouse() {
  act 5 "the replay's file list" click 130 110    # "Load a replay"
  act 5 "the replay" click 80 107                 # "finish"
  await_still 1 30 "the replay viewer"
  act 0 "the seek-back button" point 130 184
  seek_back xdotool click 1
  act 5 "the race menu" click 130 164             # "MENU"
  act 5 "the drive-on question" click 130 104     # "Drive on from here"
  click 70 106                       # "Drive on"
  await_colour '#AAAAAA' 50 60 "the results screen"
  sleep 2
}

# The title and the credits by the Esc key from the main menu; every menu by
# keys; a race; Ctrl+Q and its question to leave.
keys_session() {
  start_game --nointro
  await_still 1 30 "the main menu" 20 2
  shoot menu
  act 30 "the car menu" keys Left Return
  sleep 1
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
  local i
  for i in $(seq 12); do xdotool key Down; sleep 0.1; done
  act 20 "the track menu from the editor" keys Right Return        # "Exit"
  act 30 "the main menu from the track menu" keys Right Return     # "Main menu"
  act 30 "the options menu" keys Right Right Return
  shoot options
  results_by_keys
  shoot results
  act 30 "the main menu from the results" keys Right Right Return  # "Main menu"
  act 30 "the race" keys Return      # "Drive"
  sleep 2
  xdotool key space                  # skip the start sequence
  xdotool keydown Up
  sleep 4
  shoot race
  xdotool keyup Up
  act 5 "the replay viewer" keys Escape
  act 5 "the race menu" keys Escape
  act 30 "the main menu from the race" keys Up Return              # "Back to the main menu"
  act 30 "the title" keys Escape
  title_and_credits
  keys ctrl+q
  sleep 1
  keys y
}

# The title and the credits with no input from the start; every menu with
# the mouse; the options menu's "Leave the game" to leave.
mouse_session() {
  start_game
  title_and_credits
  shoot menu
  act 30 "the car menu" click 86 98
  sleep 1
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
  start_game --nointro
  await_still 1 30 "the main menu" 20 2
  act 30 "the race" keys Return      # "Drive"
  sleep 2
  xdotool key space                  # skip the start sequence
  xdotool keydown Up
  sleep 4
  xdotool keyup Up
  act 5 "the replay viewer" keys Escape   # this moment stays
  keys shift+F12                     # Full: 1280 x 800
  sleep 3                            # the status line ends after two seconds
  shoot ampliview_1280
  keys shift+F12 shift+F12           # High, then Medium: 640 x 400
  sleep 3
  shoot ampliview_640
  keys F12                           # the classic picture again (redrawn whole)
  sleep 3
  shoot ampliview_320
  act 5 "the race menu" keys Escape
  act 30 "the main menu from the race" keys Up Return              # "Back to the main menu"
  keys ctrl+q
  sleep 1
  keys y
}

if [ "${1:-}" = "--inside" ]; then
  mode=$2 game=$3 data=$4 shots=$5 work=$6
  pid=0 window=0 pixels=1
  mkdir -p "$shots"
  "${mode}_session"
  status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { echo "xvfb_screenshots: the game of the $mode session left with status $status" >&2; exit 1; }
  exit 0
fi

# --- outside: build, run both sessions, check and copy -------------------------

sessions=(keys mouse)
if [ "${1:-}" = "--ampliview" ]; then
  sessions=(ampliview)
  SCREENS=(ampliview_1280 ampliview_640 ampliview_320)
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"
out=${1:-$root/docs}

bash "$root/scripts/run_build.sh" moltavex sample_data
need=()
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwd >/dev/null || need+=(x11-apps)
[ -x /usr/bin/compare ] || need+=(imagemagick)
if [ "${#need[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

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

png_ok() { [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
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
  echo "xvfb_screenshots: $screen by mouse differs from $screen by keys in $n of 64000 pixels"
  if [ "$n" -gt $((320 * 200 / 10)) ]; then
    echo "xvfb_screenshots: the mouse session's $screen differs from the keys session's in $n pixels" >&2
    exit 1
  fi
done
mkdir -p "$out"
for screen in "${SCREENS[@]}"; do
  cp "$work/shots-keys/$screen.png" "$out/game_$screen.png"
done
echo "xvfb_screenshots: ${SCREENS[*]} in $out (game_<screen>.png)"
