#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The set-up script on machines with packages missing, installed, with and
# without root and sudo, and with the virtual-display scripts' tools asked
# for: stand-ins for dpkg-query, apt-get, sudo, id and pkg-config come first
# on PATH and log what the script asks of them.
#   setup_test.sh SETUP_SCRIPT XVFB_LIB
set -u
setup=$1
xvfb_lib=$2
. "$(dirname "$0")/script_test_kit.sh"

# The stand-ins. FAKE_INSTALLED lists the packages dpkg knows as installed;
# like the real query, one unknown package makes it exit with status 1.
fake=$work/fake
mkdir -p "$fake"
cat > "$fake/dpkg-query" <<'SH'
#!/usr/bin/env bash
status=0
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  case " $FAKE_INSTALLED " in
    *" $a "*) printf '%s=install ok installed\n' "$a" ;;
    *) echo "dpkg-query: no packages found matching $a" >&2; status=1 ;;
  esac
done
exit $status
SH
cat > "$fake/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_LOG"
SH
cat > "$fake/sudo" <<'SH'
#!/usr/bin/env bash
echo "sudo $1" >> "$FAKE_LOG"
exec "$@"
SH
cat > "$fake/id" <<'SH'
#!/usr/bin/env bash
echo "$FAKE_UID"
SH
# SDL3 counts as present, so the script stops after the packages.
cat > "$fake/pkg-config" <<'SH'
#!/usr/bin/env bash
exit 0
SH
chmod +x "$fake"/*

# A PATH of the stand-ins and the few real tools the script uses, without sudo.
bare=$work/bare
mkdir -p "$bare"
for tool in bash env awk grep cat tee mktemp rm printf; do
  real=$(command -v "$tool" 2>/dev/null) || continue
  case "$real" in /*) ln -s "$real" "$bare/$tool" ;; esac
done
nosudo=$work/nosudo
cp -r "$fake" "$nosudo"
rm "$nosudo/sudo"

all_packages=$(sed -n '/^packages=(/,/^)/p' "$setup" | sed '1d;$d' | tr -s ' \n' ' ')

# run_case NAME PATH UID INSTALLED [XVFB_TOOLS]: runs the script (asking for
# the virtual-display scripts' tools with XVFB_TOOLS 1), keeps its status,
# output and log.
run_case() {
  case_name=$1
  : > "$work/log"
  FAKE_LOG=$work/log FAKE_UID=$3 FAKE_INSTALLED=$4 PATH=$2 HOME=$work/home \
    MOLTAVEX_DEPS_PREFIX=$work/prefix MOLTAVEX_WITH_XVFB_TOOLS=${5:-0} bash "$setup" > "$work/out" 2>&1
  status=$?
  out=$(cat "$work/out")
  log=$(cat "$work/log")
}

# A fresh machine, as root: every package is asked for, in one install.
run_case fresh-root "$fake:$bare" 0 "cmake g++"
[ "$status" = 0 ] || fail "status $status, output: $out"
grep -q '^apt-get update' "$work/log" || fail "no apt-get update: $log"
grep -q '^apt-get install.* ccache' "$work/log" || fail "ccache not installed: $log"
grep -q '^apt-get install.* libgtest-dev' "$work/log" || fail "libgtest-dev not installed: $log"
if grep -q '^apt-get install.* cmake ' "$work/log"; then fail "an installed package asked for again: $log"; fi
case "$out" in *"setup: installing"*ccache*) ;; *) fail "does not say what it installs: $out" ;; esac
if grep -q '^sudo' "$work/log"; then fail "root used sudo: $log"; fi

# Everything present: nothing installed, nothing said.
run_case everything-installed "$fake:$bare" 0 "$all_packages"
[ "$status" = 0 ] || fail "status $status, output: $out"
[ -z "$log" ] || fail "apt-get called: $log"
[ -z "$out" ] || fail "said something: $out"

# A user with sudo: the install goes through it.
run_case user-with-sudo "$fake:$bare" 1000 ""
[ "$status" = 0 ] || fail "status $status, output: $out"
grep -q '^sudo apt-get' "$work/log" || fail "apt-get not through sudo: $log"

# A user without sudo: a clear refusal, nothing installed.
run_case user-without-sudo "$nosudo:$bare" 1000 ""
[ "$status" != 0 ] || fail "status 0 without a way to install"
case "$out" in *"run as root"*) ;; *) fail "no reason given: $out" ;; esac
if grep -q '^apt-get install' "$work/log"; then fail "installed without root: $log"; fi

# The virtual-display scripts' tools asked for: every package their check
# names, so that the command it gives installs what is missing. (Without the
# request none of the packages beyond the list is installed: see
# everything-installed.)
run_case xvfb-tools "$fake:$bare" 0 "" 1
[ "$status" = 0 ] || fail "status $status, output: $out"
for p in $(. "$xvfb_lib"; for t in "${XVFB_TOOLS[@]}"; do echo "${t#*:}"; done | sort -u); do
  grep -q "^apt-get install.* $p\( \|\$\)" "$work/log" || fail "$p not installed: $log"
done

finish "setup script: 5 cases passed"
