#!/usr/bin/env bash
# A scripted session of the game under a virtual X display with SDL's real X11
# driver: the main menu, then a race. Screenshots come from the game's own
# key (Ctrl+F12, "SHOT####.PNG" in the data directory); the script checks that
# they are PNG files and copies them to docs/game_menu.png and
# docs/game_race.png. Needs xvfb and xdotool (installed when missing).
#   scripts/xvfb_screenshots.sh [OUTPUT_DIR]
# With --ampliview the race stops in the paused replay view and the same
# moment is taken at the Full preset (1280 x 800) and the Medium preset (640 x
# 400), switched with Shift+F12, and in the classic picture after F12:
# docs/ampliview_1280.png, docs/ampliview_640.png, docs/ampliview_320.png.
#   scripts/xvfb_screenshots.sh --ampliview [OUTPUT_DIR]
set -euo pipefail

session() {
  local game=$1 data=$2
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$game" --data-dir "$data" --nointro &
  local pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  press() { xdotool key --window "$window" --delay 120 "$@"; }
  sleep 2
  press ctrl+F12                  # the main menu
  sleep 1
  press Return                    # drive
  sleep 3
  press space                     # skip the start sequence
  xdotool keydown --window "$window" Up
  sleep 4
  press ctrl+F12                  # the race at speed
  xdotool keyup --window "$window" Up
  sleep 1
  press Escape                    # the paused replay view
  sleep 1
  press Escape                    # the race menu
  sleep 1
  press Up Return                 # back to the main menu
  sleep 2
  press ctrl+q                    # the exit question
  sleep 1
  press y
  wait "$pid"
}
ampliview_session() {
  local game=$1 data=$2
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$game" --data-dir "$data" --nointro &
  local pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  press() { xdotool key --window "$window" --delay 120 "$@"; }
  sleep 2
  press Return                    # drive
  sleep 3
  press space                     # skip the start sequence
  xdotool keydown --window "$window" Up
  sleep 4
  xdotool keyup --window "$window" Up
  press Escape                    # the paused replay view: this moment stays
  sleep 1
  press shift+F12                 # Full: 1280 x 800
  sleep 3                         # the status line ends after two seconds
  press ctrl+F12
  sleep 1
  press shift+F12 shift+F12       # High, then Medium: 640 x 400
  sleep 3
  press ctrl+F12
  sleep 1
  press F12                       # the classic picture again (redrawn whole)
  sleep 3
  press ctrl+F12
  sleep 1
  press Escape                    # the race menu
  sleep 1
  press Up Return                 # back to the main menu
  sleep 2
  press ctrl+q                    # the exit question
  sleep 1
  press y
  wait "$pid"
}
if [ "${1:-}" = "--inside" ]; then
  session "$2" "$3"
  exit 0
fi
if [ "${1:-}" = "--inside-ampliview" ]; then
  ampliview_session "$2" "$3"
  exit 0
fi
mode=plain
if [ "${1:-}" = "--ampliview" ]; then
  mode=ampliview
  shift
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

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
find "$build/sample-data" -maxdepth 1 -type f ! -name '*.png' ! -name '*.txt' -exec cp {} "$data" \;

png_ok() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
if [ "$mode" = ampliview ]; then
  xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside-ampliview "$build/moltavex" "$data"
  mkdir -p "$out"
  names=(ampliview_1280 ampliview_640 ampliview_320)
  for i in 0 1 2; do
    shot=$data/SHOT000$((i + 1)).PNG
    if [ ! -f "$shot" ] || ! png_ok "$shot"; then
      echo "xvfb_screenshots: $(basename "$shot") is missing or not a PNG file" >&2
      exit 1
    fi
    cp "$shot" "$out/${names[$i]}.png"
  done
  echo "xvfb_screenshots: $out/ampliview_320.png, ampliview_1280.png and ampliview_640.png"
  exit 0
fi

xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$build/moltavex" "$data"

for shot in SHOT0001.PNG SHOT0002.PNG; do
  if [ ! -f "$data/$shot" ] || ! png_ok "$data/$shot"; then
    echo "xvfb_screenshots: $shot is missing or not a PNG file" >&2
    exit 1
  fi
done
mkdir -p "$out"
cp "$data/SHOT0001.PNG" "$out/game_menu.png"
cp "$data/SHOT0002.PNG" "$out/game_race.png"
echo "xvfb_screenshots: $out/game_menu.png and $out/game_race.png"
