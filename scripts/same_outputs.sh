#!/usr/bin/env bash
# same_outputs.sh - prove that a change of the host's inside changed nothing it puts out.
#
#   scripts/same_outputs.sh record DIR [--velkar PROGRAM]   run the scripted runs, keep what they wrote in DIR
#   scripts/same_outputs.sh compare DIR [--velkar PROGRAM]  run them again and compare, byte for byte
#
# Each run is one applet, headless, on the virtual clock, at 16 and 32 bits, with scripted keys
# (press, hold, release, suspend, resume, shots). Kept per run: the event trace, the GL trace,
# the applet's log, standard output, the exit status and every PNG. Use it around a
# restructuring: record on the commit before, compare on the commit after. PROGRAM defaults to
# build/host/velkar (the program finds the apps beside its build). Ends with a line
# "N passed, N failed"; exit 1 when anything differs.
set -euo pipefail
# The user's settings file (a screen, a scale) never changes these runs.
export VELKAR_NO_CONFIG=1
root="$(cd "$(dirname "$0")/.." && pwd)"
mode=${1:-}
dir=${2:-}
[[ ($mode == record || $mode == compare) && -n $dir ]] || {
  sed -n '4,5p' "$0" | sed 's/^# *//' >&2
  exit 2
}
shift 2
velkar="$root/build/host/velkar"
if [[ ${1:-} == --velkar ]]; then
  velkar="$2"
  shift 2
fi
[[ -x $velkar ]] || { echo "same_outputs.sh: no program $velkar (build first)" >&2; exit 1; }

declare -A scripts=(
  [velkar_01]="frames 2; shot menu.png; tap down; tap select; frames 5; shot tri.png; press up; frames 3; release up; suspend; wait 50; resume; tap select; frames 4; tap clr; frames 2; tap clr; tap clr"
  [velkar_02]="frames 4; shot a.png; press up; frames 6; release up; tap 1; frames 2; tap 2; frames 3; shot b.png; tap 3; tap select; frames 5; suspend; wait 30; resume; frames 4; tap left; press right; frames 3; release right; tap clr; wait 20"
  [velkar_03]="frames 4; shot a.png; press 1; frames 5; release 1; tap 2; tap left; frames 3; tap select; press down; frames 4; release down; shot b.png; suspend; resume; frames 3; tap clr; wait 10"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$work/runs"
mkdir -p "$out"
for app in velkar_01 velkar_02 velkar_03; do
  for depth in 16 32; do
    run="$out/$app-$depth"
    mkdir -p "$run/png"
    status=0
    "$velkar" run "$app" --headless --depth "$depth" --shot-every 7 --out "$run/png" \
      --event-trace "$run/events.txt" --gl-trace "$run/gl.txt" --log "$run/log.txt" \
      --keys "${scripts[$app]}" >"$run/stdout.txt" 2>"$run/stderr.txt" || status=$?
    echo "$status" >"$run/status.txt"
    # The paths printed name this run's temporary folder: keep only the file names.
    sed -i "s|$run/png/||g" "$run/stdout.txt" "$run/stderr.txt"
  done
done

if [[ $mode == record ]]; then
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  cp -r "$out" "$dir"
  echo "same_outputs.sh: recorded $(find "$dir" -type f | wc -l) files in $dir"
  exit 0
fi

passed=0 failed=0
while IFS= read -r file; do
  rel=${file#"$dir"/}
  if cmp -s "$file" "$out/$rel"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "differs: $rel" >&2
  fi
done < <(find "$dir" -type f | sort)
while IFS= read -r file; do
  rel=${file#"$out"/}
  [[ -e $dir/$rel ]] || { failed=$((failed + 1)); echo "new file: $rel" >&2; }
done < <(find "$out" -type f | sort)
echo "$passed passed, $failed failed"
((failed == 0))
