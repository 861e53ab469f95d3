#!/usr/bin/env bash
# mesa_memory.sh - the private memory (RssAnon) and shared file pages (RssFile) an applet's run
# peaks at, per screen size, depth and llvmpipe thread count: what the applet's memory limit
# must leave Mesa on top of the applet's heap budget.
#
#   bench/mesa_memory.sh [--velkar PROGRAM] [APP...]     (default velkar_01 velkar_03)
#
# Each run is headless, 300 frames; the peak is sampled every 10 ms from /proc. The process
# sampled is the one that runs the applet: velkar's applet process (or velkar itself with
# --in-process). Prints one line per run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
velkar="$root/build/host/velkar"
if [[ ${1:-} == --velkar ]]; then
  velkar="$2"
  shift 2
fi
apps=("$@")
((${#apps[@]})) || apps=(velkar_01 velkar_03)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The process that holds the applet: velkar's grandchild through the launcher when there is one.
applet_pid() {
  local pid=$1 child grandchild
  child=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . | head -n 1 || true)
  [[ -n $child ]] || { echo "$pid"; return; }
  grandchild=$(cat /proc/"$child"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . | head -n 1 || true)
  echo "${grandchild:-$pid}"
}

printf '%-10s %-10s %-5s %-7s %14s %14s\n' app screen depth threads "RssAnon kB" "RssFile kB"
for app in "${apps[@]}"; do
  for screen in 176x220 480x800 1080x1920 2048x2048 4096x4096; do
    for depth in 16 32; do
      for threads in 0 8; do
        "$velkar" run "$app" --headless --screen "$screen" --depth "$depth" \
          --render-threads "$threads" --frames 300 --out "$out" >/dev/null 2>&1 &
        pid=$!
        anon=0 file=0
        while kill -0 "$pid" 2>/dev/null; do
          target=$(applet_pid "$pid")
          read -r a f < <(awk '/RssAnon/{a=$2} /RssFile/{f=$2} END{print a+0, f+0}' \
            /proc/"$target"/status 2>/dev/null || echo "0 0")
          ((a > anon)) && anon=$a
          ((f > file)) && file=$f
          sleep 0.01
        done
        wait "$pid" || true
        printf '%-10s %-10s %-5s %-7s %14s %14s\n' "$app" "$screen" "$depth" "$threads" "$anon" "$file"
      done
    done
  done
done
