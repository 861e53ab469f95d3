#!/usr/bin/env bash
# valgrind.sh - run a scripted session of each applet on the host under valgrind's memcheck.
#
#   scripts/valgrind.sh [--build DIR] [APP...]     APP: velkar_01, velkar_02, velkar_03 (default all)
#
# Each session starts the applet, lets frames run, presses, holds and releases keys, suspends,
# resumes and stops, on the virtual clock, headless. It passes when memcheck finds no error and
# no definite leak outside the third-party libraries of tests/sanitizers/valgrind.supp, and the
# host's --strict check finds nothing left behind. DIR defaults to build/ (made by
# scripts/setup.sh when missing). Ends with a line "N passed, N failed".
set -euo pipefail
# The user's settings file (a screen, a scale) never changes these runs.
export VELKAR_NO_CONFIG=1
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
if [[ ${1:-} == --build ]]; then
  build="$(cd "$2" && pwd)"
  shift 2
fi
apps=("$@")
((${#apps[@]})) || apps=(velkar_01 velkar_02 velkar_03)

command -v valgrind >/dev/null || { echo "valgrind.sh: valgrind is missing (apt-get install valgrind)" >&2; exit 1; }
[[ -x $build/host/velkar ]] || "$root/scripts/setup.sh" default

declare -A script=(
  [velkar_01]="command 11; frames 5; press up; frames 2; release up; tap clr; tap select; command 12; suspend; resume; command 11; frames 3; tap clr; tap clr; event 0x0405 0 0"
  [velkar_02]="frames 5; press up; frames 3; release up; tap 1; tap 2; tap 3; tap select; suspend; resume; frames 3; tap clr; event 0x0405 0 0"
  [velkar_03]="frames 5; press 1; frames 3; release 1; tap left; tap select; tap down; suspend; resume; frames 3; tap clr; event 0x0405 0 0"
)

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
passed=0 failed=0
for app in "${apps[@]}"; do
  [[ -n ${script[$app]:-} ]] || { echo "valgrind.sh: no session for $app" >&2; exit 2; }
  log="$out/$app.valgrind.log"
  start=$SECONDS
  # One llvmpipe thread: memcheck runs threads one at a time anyway. --keep-debuginfo names the
  # Mesa driver in reports made after it was unloaded, so its suppressions match. The applet runs
  # in a process of velkar's launcher: memcheck follows velkar into it (a child that finds an
  # error exits 9 too, and velkar reports the applet's run as failed).
  if LP_NUM_THREADS=0 valgrind --quiet --tool=memcheck --keep-debuginfo=yes --trace-children=yes \
      --suppressions="$root/tests/sanitizers/valgrind.supp" \
      --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
      --error-exitcode=9 \
      "$build/host/velkar" run "$build/apps/$app" --headless --virtual-time --strict \
      --frames 60 --out "$out/png" --log /dev/null --keys "${script[$app]}" >"$log" 2>&1; then
    echo "$app: memcheck found no error ($((SECONDS - start)) s)"
    passed=$((passed + 1))
  else
    echo "$app: FAILED (exit $?); memcheck's report:"
    sed 's/^/  /' "$log"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
