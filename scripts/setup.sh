#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs everything the build needs on a Debian machine: compilers, CMake/Ninja,
# the compiler cache (the build uses it when present), the test and benchmark
# libraries, the media libraries, and SDL3 built from Debian's own source
# package into a local prefix. Safe to run again: it does nothing, quickly,
# when everything is present.
set -euo pipefail

SDL3_SUITE="${MOLTAVEX_SDL3_SUITE:-trixie}"
PREFIX="${MOLTAVEX_DEPS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/moltavex-deps}"

packages=(
  build-essential g++ cmake ninja-build pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev libelf-dev libdw-dev
  libvpx-dev libwebm-dev libstb-dev
  vorbis-tools vpx-tools
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
  libxfixes-dev libxkbcommon-dev libxtst-dev libxinerama-dev libxxf86vm-dev
  libgl-dev libegl-dev libgles-dev
  libasound2-dev libpulse-dev libudev-dev libdbus-1-dev
  xvfb xauth
  ccache
)
# clang only for scripts/check_replays_clang.sh and scripts/check_fresh_clang.sh
# (MOLTAVEX_WITH_CLANG=1); the builds of the README commands and CI use g++.
if [ "${MOLTAVEX_WITH_CLANG:-0}" = 1 ]; then packages+=(clang); fi
# The tools of the scripts that drive the game under the virtual X display
# (scripts/xvfb_*.sh: keys and clicks, window dumps, picture comparison, the
# display server's process) only with MOLTAVEX_WITH_XVFB_TOOLS=1: ImageMagick
# is too big for every CI run. The scripts check for them and install nothing.
if [ "${MOLTAVEX_WITH_XVFB_TOOLS:-0}" = 1 ]; then packages+=(xdotool x11-apps imagemagick procps); fi

# Root installs directly; anyone else through sudo, which must then exist.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(setup_needs_root)
  else
    sudo_cmd=(sudo)
  fi
fi
setup_needs_root() {
  echo "setup: installing needs root, and sudo is not installed: run as root: $*" >&2
  exit 1
}

# One query for all packages (a query per package made every run slow). The
# query fails when any package is unknown to dpkg, as on a fresh machine: its
# status says nothing here, its list of installed packages says it all.
query=$(dpkg-query -W -f='${Package}=${Status}\n' "${packages[@]}" 2>/dev/null || true)
installed=" $(printf '%s\n' "$query" | awk -F= '$2 == "install ok installed" { printf "%s ", $1 }')"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${#missing[@]} Debian packages (${missing[*]}); this takes a few minutes on a new machine"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: packages installed"
fi

have_system_sdl3() {
  pkg-config --exists sdl3 2>/dev/null && return 0
  for d in /usr/lib/*/cmake/SDL3 /usr/lib/cmake/SDL3 /usr/local/lib/cmake/SDL3 /usr/local/lib/*/cmake/SDL3; do
    [ -f "$d/SDL3Config.cmake" ] && return 0
  done
  return 1
}

if have_system_sdl3 || [ -f "$PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  exit 0
fi

# SDL3 from Debian's source package of the release that ships it. The archive
# entry is the one this machine's apt already uses for its Debian packages.
echo "setup: building SDL3 from Debian's source package into $PREFIX (a few minutes, once)"
srcfile=/etc/apt/sources.list.d/moltavex-sdl3-src.sources
showsrc=$(apt-cache showsrc libsdl3 2>/dev/null || true)
if ! printf '%s\n' "$showsrc" | grep -q '^Version: 3\.2\.'; then
  uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$srcfile" ] && continue
    u=$(awk '/^URIs:/ { print $2; exit }' "$f")
    case "$u" in */debian|*/debian/) uri="$u"; break ;; esac
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    echo "setup: cannot find a Debian archive in the apt configuration to fetch SDL3's source from" >&2
    exit 1
  fi
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $SDL3_SUITE"
    echo "Components: main"
    if [ -f "$keyring" ]; then echo "Signed-By: $keyring"; fi
  } | "${sudo_cmd[@]}" tee "$srcfile" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! ( cd "$work" && apt-get source -qq --download-only libsdl3 >/dev/null ); then
  echo "setup: could not fetch SDL3's source package (libsdl3 from $SDL3_SUITE); see apt's message above" >&2
  exit 1
fi
( cd "$work" && dpkg-source -x --no-check ./libsdl3_*.dsc src >/dev/null )
cmake -S "$work/src" -B "$work/build" -G Ninja --no-warn-unused-cli \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
  -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VULKAN=OFF -DSDL_PIPEWIRE=OFF \
  -DSDL_IBUS=OFF -DSDL_FCITX=OFF -DSDL_SNDIO=OFF -DSDL_JACK=OFF >/dev/null
# Ninja's status line in a terminal; a log gets only the outcome.
if [ -t 1 ]; then cmake --build "$work/build"; else cmake --build "$work/build" >/dev/null; fi
cmake --install "$work/build" >/dev/null
echo "setup: SDL3 installed in $PREFIX"
