#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The run build's script says what it does and shows the build's progress when
# there is work, and stays quiet when there is none: a stand-in cmake answers
# the dry run with the given steps and logs the builds it is asked for.
#   run_build_test.sh RUN_BUILD_SCRIPT
set -u
script=$1
. "$(dirname "$0")/script_test_kit.sh"

# A copy of the script in a root of its own, with a set-up that does nothing.
mkdir -p "$work/root/scripts" "$work/fake"
cp "$script" "$work/root/scripts/run_build.sh"
printf '#!/usr/bin/env bash\n' > "$work/root/scripts/setup.sh"
cat > "$work/fake/cmake" <<'SH'
#!/usr/bin/env bash
case " $* " in
  *" -S "*) mkdir -p "$FAKE_BUILD"; : > "$FAKE_BUILD/build.ninja"
            for a in "$@"; do
              case "$a" in -D*=*) n=${a#-D}; echo "${n%%=*}:STRING=${a#*=}" ;; esac
            done > "$FAKE_BUILD/CMakeCache.txt"; exit 0 ;;
  *" -n "*) if [ "$FAKE_STEPS" -gt 0 ]; then
              for i in $(seq 1 "$FAKE_STEPS"); do echo "[$i/$FAKE_STEPS] Building CXX object x$i.o"; done
            else echo "ninja: no work to do."; fi ;;
  *) echo "[1/1] the real build" ; echo "build $*" >> "$FAKE_LOG" ;;
esac
SH
chmod +x "$work/fake/cmake"

run_case() {
  case_name=$1
  : > "$work/log"
  out=$(FAKE_BUILD=$work/root/build/run FAKE_STEPS=$2 FAKE_LOG=$work/log PATH="$work/fake:$PATH" \
        bash "$work/root/scripts/run_build.sh" moltavex 2>&1)
  status=$?
}

run_case first-build 25
[ "$status" = 0 ] || fail "status $status: $out"
case "$out" in *"25 steps"*) ;; *) fail "does not say how much there is to build: $out" ;; esac
case "$out" in *"the real build"*) ;; *) fail "hides the build's progress: $out" ;; esac
grep -q '^build --build' "$work/log" || fail "did not build"

# The second run finds the build configured and nothing to do.
run_case nothing-to-do 0
[ "$status" = 0 ] || fail "status $status: $out"
[ -z "$out" ] || fail "said something with nothing to build: $out"
[ ! -s "$work/log" ] || fail "built with nothing to build"

finish "run build script: 2 cases passed"
