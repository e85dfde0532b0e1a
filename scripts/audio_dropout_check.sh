#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures dropouts of the game's sound on its real output path: the game runs
# under a virtual X display with SDL's disk audio driver (16-bit at 44100 Hz
# into a file) while busy loops load the cores, and the stretches of exact
# silence in the file are reported. Two sessions of SECONDS each:
#   title  the title, intro and credits with their music, no input;
#   race   a high-resolution race (--zv:full, 1280 x 800) driven with Up held,
#          the screen grabbed by the window system (xwd) every 2 s and the
#          game's own screenshot (Ctrl+F12, PNG) taken every 10 s.
# Run by hand, not by CI.
#   scripts/audio_dropout_check.sh [--game DIR] [--seconds N] [--load N]
#                                  [--cores LIST] [--keep DIR] [SESSION...]
# --game: a build folder holding moltavex and sample-data (default build/run,
# brought up to date first); --load: busy loops beside the game (default one
# per core of --cores); --cores: the cores the game, the display and the
# loops run on (taskset list, default all); --keep: keeps the raw files and
# the game's screenshots there.
# A stretch counts from 5 ms; the sound before the first non-zero sample (the
# device opening before the first note) is reported apart, and so are the
# stretches that cut the sound off (a dropout) from those that follow a fade
# to zero (the game's own pauses).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# --- inside the virtual display ----------------------------------------------

if [ "${1:-}" = "--inside" ]; then
  session=$2 game=$3 data=$4 raw=$5 seconds=$6
  log="$raw.log"
  SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE="$raw" \
    SDL_AUDIO_FORMAT=S16LE SDL_AUDIO_CHANNELS=1 SDL_AUDIO_FREQUENCY=44100 \
    "$game" --data-dir "$data" $([ "$session" = race ] && echo --nointro --zv:full) >"$log" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$window" || true
  start=$(date +%s)
  if [ "$session" = race ]; then
    sleep 10                           # the main menu (slow on a busy machine)
    xdotool key Return                 # "Drive"
    sleep 8
    xdotool key space                  # skip the start sequence
    xdotool keydown Up
    start=$(date +%s)
    n=0
    while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
      sleep 2
      xwd -root -silent >/dev/null     # the window system grabs the screen
      n=$((n + 1))
      [ $((n % 5)) = 0 ] && xdotool key ctrl+F12   # the game's own screenshot
    done
    xdotool keyup Up
  else
    sleep "$seconds"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

# --- outside: build, load the cores, run the sessions, analyse --------------

game_dir="$root/build/run"
seconds=60
cores=""
load=""
keep=""
sessions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game_dir=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    title|race) sessions+=("$1"); shift ;;
    *) echo "audio_dropout_check: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ "${#sessions[@]}" -gt 0 ] || sessions=(title race)
[ -n "$cores" ] || cores="0-$(($(nproc) - 1))"
if [ -z "$load" ]; then
  load=$(python3 -c "import sys
n = 0
for part in sys.argv[1].split(','):
    a, _, b = part.partition('-')
    n += int(b or a) - int(a) + 1
print(n)" "$cores")
fi
if [ "$game_dir" = "$root/build/run" ]; then bash "$root/scripts/run_build.sh" moltavex sample_data; fi
[ -x "$game_dir/moltavex" ] || { echo "audio_dropout_check: no game in $game_dir" >&2; exit 1; }
[ -d "$game_dir/sample-data" ] || { echo "audio_dropout_check: no sample data in $game_dir" >&2; exit 1; }
for tool in xvfb-run xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "audio_dropout_check: needs $tool (xvfb, xdotool, x11-apps, python3)" >&2; exit 1; }
done

work=$(mktemp -d)
loops=()
cleanup() {
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq "$load"); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  loops+=($!)
done

for session in "${sessions[@]}"; do
  mkdir -p "$work/data-$session"
  find "$game_dir/sample-data" -maxdepth 1 -type f ! -name '*.png' ! -name '*.txt' -exec cp {} "$work/data-$session" \;
  raw="$work/$session.raw"
  taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$session" "$game_dir/moltavex" \
    "$work/data-$session" "$raw" "$seconds"
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp "$raw" "$keep/$session.raw"
    for shot in "$work/data-$session"/SHOT*.PNG; do
      if [ -f "$shot" ]; then cp "$shot" "$keep/$session-$(basename "$shot")"; fi
    done
  fi
  python3 - "$raw" "$session" "$load" "$cores" <<'EOF'
import array, sys
path, session, load, cores = sys.argv[1:5]
rate, min_ms = 44100, 5.0
samples = array.array('h')
with open(path, 'rb') as f:
    samples.frombytes(f.read())
if sys.byteorder != 'little':
    samples.byteswap()
# The disk device may open in stereo whatever the hints ask: the game's mono
# sound is then in both channels alike.
if len(samples) % 2 == 0 and samples[0::2] == samples[1::2]:
    samples = samples[0::2]
n = len(samples)
first = next((i for i, v in enumerate(samples) if v != 0), n)
stretches = []
i = first
while i < n:
    if samples[i] != 0:
        i += 1
        continue
    j = i
    while j < n and samples[j] == 0:
        j += 1
    if (j - i) * 1000.0 / rate >= min_ms and j < n:
        stretches.append((i, j))
    i = j
total = sum(j - i for i, j in stretches) * 1000.0 / rate
longest = max((j - i for i, j in stretches), default=0) * 1000.0 / rate
# A dropout cuts the waveform off where it stands; the game's own pauses
# (a song ending, the engine not yet started) fade to zero first.
cut = [(i, j) for i, j in stretches if i > 0 and abs(samples[i - 1]) > 64]
print(f"{session}: {n / rate:.1f} s of sound under {load} busy loops on cores {cores}, "
      f"{first * 1000.0 / rate:.0f} ms before the first sound")
print(f"{session}: {len(stretches)} silent stretches of {min_ms:g} ms or more, "
      f"{total:.0f} ms in all, the longest {longest:.1f} ms; {len(cut)} of them cut the sound off "
      f"(from a sample farther than 64 from zero), {sum(j - i for i, j in cut) * 1000.0 / rate:.0f} ms")
for i, j in stretches:
    before = samples[i - 1] if i > 0 else 0
    print(f"  at {i / rate:8.3f} s: {(j - i) * 1000.0 / rate:7.1f} ms (from {before} to {samples[j]})")
EOF
done
