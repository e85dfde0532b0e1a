#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes chosen race pictures as PNG files for a person to look at: quorvane
# draws each in picture mode on the sample data (bitmap ".QVD.bmp"), and
# qvd_bmp_to_png turns it into a PNG, scaled up by SCALE (default 2).
#
#   scripts/frames_to_png.sh OUTDIR REPLAY:CAMERA:TARGET:FRAME...
#
# e.g. scripts/frames_to_png.sh /tmp/frames opp20:2:0:300 crash:1:0:1100
# The replay names are those of the sample data (build/run/sample-data). The
# tools come from the run build of scripts/run.sh, which this script shares.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 1
fi
out=$(realpath -m "$1")
shift
scale=${SCALE:-2}
dir=build/run
bash scripts/run_build.sh quorvane qvd_bmp_to_png sample_data
data=$(realpath "$dir/sample-data")
quorvane=$(realpath "$dir/tools/framedump/quorvane")
to_png=$(realpath "$dir/tools/framedump/qvd_bmp_to_png")
export SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$data"/*; do [ -f "$f" ] && ln -s "$f" "$work/"; done
# A REPLAY that names a .rpl file of the caller (path without .rpl) is copied in.
mkdir -p "$out"
for spec in "$@"; do
  IFS=: read -r replay camera target frame <<<"$spec"
  if [ -z "${frame:-}" ]; then echo "bad picture '$spec' (REPLAY:CAMERA:TARGET:FRAME)" >&2; exit 1; fi
  if [ -f "$replay.rpl" ] && [ ! -e "$work/$(basename "$replay").rpl" ]; then cp "$replay.rpl" "$work/"; fi
  name=$(basename "$replay")
  (cd "$work" && "$quorvane" "$name" "$camera" "$target" "$frame")
  png="$out/$name.$camera.$target.$frame.png"
  "$to_png" "$work/$name.$camera.$target.$frame.QVD.bmp" "$png" "$scale"
  echo "$png"
done
