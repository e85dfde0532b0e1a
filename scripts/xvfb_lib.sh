# SPDX-License-Identifier: GPL-2.0-or-later
# The helpers of the scripts that drive the game under a virtual X display
# (scripts/xvfb_screenshots.sh, xvfb_art_screenshots.sh and xvfb_cpu.sh):
# the check of the commands they need, made before the display starts, and
# inside it the game started in a window, keys and pointer clicks, waits that
# follow what the window shows (captured with xwd and compared with
# ImageMagick): a picture that has stood still for a while, a change of part
# of the picture, a colour that fills most of it; the game's own screenshots
# (Ctrl+F12).
#
# The caller sets: work (a scratch folder), data (the game's data folder,
# where its screenshots land), shots (where they are kept) and mode (the
# session's name, for messages and the game's log in $work/game-$mode.log).
# start_game sets pid, window and pixels.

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
  echo "$(basename "$0") ($mode session): $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

# True when more than SECONDS have passed since the time stamp SINCE.
seconds_past() { awk -v a="$(date +%s.%N)" -v b="$2" -v s="$1" 'BEGIN { exit !(a - b > s) }'; }

# Waits until the picture has changed in at most TOLERANCE per cent of its
# pixels (default none) for SECONDS and its brightness is at least
# MIN_BRIGHTNESS per cent (default any); fails after TIMEOUT seconds.
await_still() {
  local seconds=$1 timeout=$2 what=$3 min_brightness=${4:-0} tolerance=${5:-0}
  local start still_since
  start=$(date +%s.%N)
  snap "$work/prev.xwd"
  still_since=$start
  while :; do
    sleep 0.2
    snap "$work/cur.xwd"
    if [ "$(differing "$work/cur.xwd" "$work/prev.xwd")" -gt $((pixels * tolerance / 100)) ]; then
      still_since=$(date +%s.%N)
      mv "$work/cur.xwd" "$work/prev.xwd"
    elif seconds_past "$seconds" "$still_since" && [ "$(brightness "$work/cur.xwd")" -ge "$min_brightness" ]; then
      return 0
    fi
    seconds_past "$timeout" "$start" && fail "$what: no still picture"
  done
}

# Waits until at least PERCENT of the picture (with 0: any pixel) differs
# from the dump REFERENCE.
await_change() {
  local reference=$1 percent=$2 timeout=$3 what=$4
  local start n
  start=$(date +%s.%N)
  while :; do
    snap "$work/cur.xwd"
    n=$(differing "$work/cur.xwd" "$reference")
    [ "$n" -gt 0 ] && [ "$n" -ge $((pixels * percent / 100)) ] && return 0
    seconds_past "$timeout" "$start" && fail "$what: the screen did not change"
    sleep 0.2
  done
}

# Waits until COLOUR fills at least PERCENT of the picture.
await_colour() {
  local colour=$1 percent=$2 timeout=$3 what=$4
  local start
  start=$(date +%s.%N)
  while :; do
    snap "$work/cur.xwd"
    [ "$(colour_share "$work/cur.xwd" "$colour")" -ge "$percent" ] && return 0
    seconds_past "$timeout" "$start" && fail "$what: not on the screen"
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
# picture, then the picture settled: still for half a second, with at most
# ACT_TOLERANCE per cent of it moving (default 5: a highlight, a turning car).
act() {
  local percent=$1 what=$2 tolerance=${ACT_TOLERANCE:-5}
  shift 2
  snap "$work/before.xwd"
  "$@"
  await_change "$work/before.xwd" "$percent" 30 "$what"
  await_still 0.5 30 "$what" 0 "$tolerance"
}

# COUNT presses of the replay viewer's selected seek button (one tick each),
# each once the previous one has changed the picture, by the command that
# presses it (keys Return, or xdotool click 1 with the pointer on it).
seek_ticks() {
  local count=$1 i
  shift
  for i in $(seq "$count"); do
    snap "$work/before.xwd"
    "$@"
    await_change "$work/before.xwd" 0 20 "a tick of the replay"
  done
  await_still 0.5 30 "the replay viewer after seeking"
}

# Ctrl+F12, and the new screenshot kept as NAME.png once written whole.
shoot() {
  local name=$1 shot="$data/SHOT0001.PNG" start
  xdotool key ctrl+F12
  start=$(date +%s.%N)
  until [ -f "$shot" ] && [ "$(tail -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ]; do
    seconds_past 20 "$start" && fail "$name: no screenshot"
    sleep 0.2
  done
  mv "$shot" "$shots/$name.png"
}

# The game GAME on the data folder, with its further arguments, in a window:
# sets pid, window and pixels.
start_game() {
  local game=$1
  shift
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$game" --data-dir "$data" "$@" >>"$work/game-$mode.log" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  pixels=$((WIDTH * HEIGHT))
}

# The game's exit status once it has left; fails unless it left with 0.
await_exit() {
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "the game left with status $status"
}

# True when the file is a PNG file.
png_ok() { [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

# The commands the scripts run, each with the Debian package that brings it.
XVFB_TOOLS=(xvfb-run:xvfb xauth:xauth xdotool:xdotool xwd:x11-apps compare:imagemagick convert:imagemagick
  identify:imagemagick pgrep:procps)

# Quiet when every command is there; else says which are missing and how to
# install them, and stops the script. The scripts install nothing themselves.
xvfb_check_tools() {
  local t missing=()
  for t in "${XVFB_TOOLS[@]}"; do
    command -v "${t%%:*}" >/dev/null 2>&1 || missing+=("${t%%:*} (package ${t#*:})")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "${0##*/}: missing: ${missing[*]}; install with: MOLTAVEX_WITH_XVFB_TOOLS=1 scripts/setup.sh" >&2
  exit 1
}
