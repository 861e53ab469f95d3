#!/usr/bin/env bash
# tick_count.sh - instructions of one tick of each applet with no GL, counted by callgrind.
#
#   bench/tick_count.sh [BUILD_DIR] [TICKS]      (build/ and 1000 by default)
# For each app: callgrind's instruction total over TICKS ticks (velkar_tick_count switches
# collection on for those alone), divided by TICKS; and the share inside the module's FrameTick
# (the applet, the frame and the binding), the rest being the host's timer queue and entry.
set -euo pipefail
build=${1:-build}
ticks=${2:-1000}
program=$build/bench/velkar_tick_count
[[ -x $program ]] || { echo "tick_count.sh: no $program; build the benchmarks first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "tick_count.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-10s %14s %16s %14s\n' app "instr/tick" "in FrameTick" "host"
for app in velkar_01 velkar_02 velkar_03; do
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$app.out" \
    "$program" "$app" "$ticks" >/dev/null 2>"$out/$app.log"
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$app.log")
  tick=$(callgrind_annotate --inclusive=yes "$out/$app.out" 2>/dev/null |
         awk '/FrameTick\(void\*\)/ && !seen { gsub(",", "", $1); print $1; seen = 1 }')
  tick=${tick:-0}
  awk -v app="$app" -v total="$total" -v tick="$tick" -v n="$ticks" \
    'BEGIN { printf "%-10s %14.1f %16.1f %14.1f\n", app, total / n, tick / n, (total - tick) / n }'
done
