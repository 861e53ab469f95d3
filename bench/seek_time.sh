#!/usr/bin/env bash
# seek_time.sh - benchmark: how long going back (or reloading) takes against the session's
# length. A seek starts the applet again and replays its input without pictures, which is what
# `velkar run --restore SNAPSHOT --headless` does; each snapshot here is of a session that
# chose its scene (tap select) and ran on for S seconds. Wall time of the whole command (its
# start-up included), the median of farm-bench's runs.
#
#   bench/seek_time.sh [BUILD] [SECONDS...]      default build/, sessions of 2, 5 and 10 s
set -euo pipefail
build=${1:-build}
shift || true
lengths=("${@:-2 5 10}")
read -r -a lengths <<<"${lengths[*]}"
velkar=$(cd "$build" && pwd)/host/velkar
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELKAR_NO_CONFIG=1
printf '| applet | screen | session | frames | seek (median s) |\n|---|---|---|---|---|\n'
for app in velkar_01 velkar_02 velkar_03; do
  for screen in 176x220 480x800; do
    for s in "${lengths[@]}"; do
      # Frames in a second: the cube ticks every 10 ms, the others every millisecond.
      fps=1000
      [[ $app == velkar_02 ]] && fps=100
      frames=$((s * fps))
      snap=$work/$app-$screen-$s.txt
      "$velkar" run "$app" --headless --screen "$screen" --out "$work/take" \
        --keys "tap select; wait $((s * 1000 + 50))" --snapshot-at "$frames" "$snap" >/dev/null 2>&1
      median=$(farm-bench -n 3 --warmup 0 --timeout 600 -- "$velkar" run --restore "$snap" \
        --headless --out "$work/seek" 2>&1 | awk '/^A wall s/ {print $5; exit}')
      printf '| %s | %s | %s s | %s | %s |\n' "$app" "$screen" "$s" "$frames" "$median"
    done
  done
done
