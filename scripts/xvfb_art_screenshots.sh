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
# Needs xvfb and xdotool (installed when missing).
#   scripts/xvfb_art_screenshots.sh [OUTPUT_DIR]
set -euo pipefail

# The game at the Full preset in the display: sets pid and window.
start_game() {
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$1" --data-dir "$2" --nointro --zv:full &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
}
press() { xdotool key --window "$window" --delay 150 "$@"; }
# From the main menu: drive, skip the start sequence, pause (the paused replay
# view), the race menu, and load the replay whose name starts with the letter.
load_replay() {
  press Return                    # drive
  sleep 3
  press space                     # skip the start sequence
  sleep 1
  press Escape                    # the paused replay view
  sleep 1
  press Escape                    # the race menu
  sleep 1
  press Down Down Down Return     # load a replay
  sleep 1
  press "$1" Return
  sleep 4
}
# From the main menu: the exit question (the game may have left) and yes.
leave_game() {
  press ctrl+q || true
  sleep 1
  press y || true
  wait "$pid" || true
}
session() {
  start_game "$1" "$2"
  sleep 3
  press ctrl+F12                  # the main menu with its background
  sleep 1
  load_replay o                   # owroll
  # Whatever control is chosen, six steps right and one down reach "seek
  # forward"; up and left from there "play", one more left "pause".
  press Right Right Right Right Right Right Down Up Left Return
  press F1                        # the in-car view
  sleep 20.6                      # about tick 412: the car leans on the barrel roll
  press Left Return               # pause
  sleep 1
  press r                         # R: the bar stays while a replay is viewed
  sleep 2
  press ctrl+F12                  # the banked horizon
  sleep 1
  press r Escape                  # R again, the race menu
  sleep 1
  press Down Down Down Return     # load a replay
  sleep 1
  press d Return                  # default: the opponent finishes first
  sleep 4
  press Right Right Right Right Right Right Down
  xdotool keydown --window "$window" Return
  sleep 5                         # seek forward to the end (tick 1743)
  xdotool keyup --window "$window" Return
  sleep 3
  press Left                      # seek backward
  xdotool keydown --window "$window" Return
  sleep 1.05                      # about 60 ticks: the opponent is home
  xdotool keyup --window "$window" Return
  sleep 3
  press Escape                    # the race menu
  sleep 1
  press Down Down Return          # drive on from here
  sleep 1
  press Return                    # yes
  xdotool keydown --window "$window" Up
  sleep 4                         # over the finish line
  xdotool keyup --window "$window" Up
  sleep 5                         # the results, the opponent's clip
  press ctrl+F12                  # the results screen with the clip
  sleep 1
  press Escape                    # on to the main menu
  sleep 2
  leave_game
}
shadow_session() {
  start_game "$1" "$2"
  sleep 3
  press Left Return               # the car menu
  sleep 4
  press ctrl+F12                  # the turning car and its shadow
  sleep 1
  press Return                    # done: the main menu again
  sleep 2
  load_replay d                   # default
  press Right Right Right Right Right Right Down Up Left Return   # play
  press F2                        # the chase view
  sleep 69.1                      # about tick 1382: the player's car on the bridge
  press Left Return               # pause
  sleep 1
  press r                         # R: the bar stays while a replay is viewed
  sleep 2
  press ctrl+F12                  # both cars' shadows, one on the bridge deck
  sleep 1
  press r Escape                  # R again, the race menu
  sleep 1
  press Up Return                 # back to the main menu
  sleep 2
  leave_game
}
if [ "${1:-}" = "--inside" ]; then
  session "$2" "$3"
  shadow_session "$2" "$4"
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"
out=${1:-$root/docs}

bash "$root/scripts/run_build.sh" moltavex sample_data
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null
fi

# The sample data with its art folders, a copy for each run.
data=$(mktemp -d)
data2=$(mktemp -d)
trap 'rm -rf "$data" "$data2"' EXIT
for copy in "$data" "$data2"; do
  find "$build/sample-data" -maxdepth 1 -type f ! -name '*.png' ! -name '*.txt' -exec cp {} "$copy" \;
  for folder in skyboxes menus opponents; do cp -r "$build/sample-data/$folder" "$copy/"; done
done
# The first run: of the replays starting with "o" only the one it loads. The
# shadows' run has them all.
rm -f "$data"/opp10.rpl "$data"/opp20.rpl "$data"/owcut.rpl "$data"/owpipes.rpl

xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$build/moltavex" "$data" "$data2"

png_ok() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
mkdir -p "$out"
shots=("$data/SHOT0001.PNG" "$data/SHOT0002.PNG" "$data/SHOT0003.PNG" "$data2/SHOT0001.PNG" "$data2/SHOT0002.PNG")
names=(ampliview_menu ampliview_sky ampliview_results_clip ampliview_car_menu ampliview_shadows)
for i in 0 1 2 3 4; do
  shot=${shots[$i]}
  if [ ! -f "$shot" ] || ! png_ok "$shot"; then
    echo "xvfb_art_screenshots: $(basename "$shot") of the ${names[$i]} picture is missing or not a PNG file" >&2
    exit 1
  fi
  cp "$shot" "$out/${names[$i]}.png"
done
echo "xvfb_art_screenshots: $out/ampliview_menu.png, ampliview_sky.png, ampliview_results_clip.png, ampliview_car_menu.png and ampliview_shadows.png"
