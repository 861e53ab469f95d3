#!/usr/bin/env bash
# run_all.sh - every benchmark with the settings of BENCHMARKS.md, one after the other.
#
#   bench/run_all.sh [BUILD_DIR]      (build/ by default; build it first, e.g. cmake --build build)
# Frame throughput against direct Mesa (Markdown table), the tick and dispatch cases, the
# instruction counts of one tick (callgrind, if valgrind is installed) and the asset readers
# against stb_image, and start-up as whole processes. Takes a few minutes; run it on a quiet machine: the figures are times.
set -euo pipefail
# The user's settings file (a screen, a scale) never changes these runs.
export VELKAR_NO_CONFIG=1
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
gb=(--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true --benchmark_color=false)
for p in velkar_bench velkar_tick_bench velkar_tick_count velkar_asset_bench; do
  [[ -x $build/bench/$p ]] || { echo "run_all.sh: no $build/bench/$p; build the benchmarks" >&2; exit 1; }
done
echo "## Frames (velkar_bench --markdown)"
"$build/bench/velkar_bench" --markdown
echo
echo "## Frames on a 32-bit screen (velkar_bench --markdown --depth 32)"
"$build/bench/velkar_bench" --markdown --depth 32
echo
echo "## Ticks with no GL, dispatch (velkar_tick_bench)"
"$build/bench/velkar_tick_bench" "${gb[@]}"
echo
if command -v valgrind >/dev/null; then
  echo "## Instructions of one tick (tick_count.sh)"
  "$here/tick_count.sh" "$build" 1000
  echo
fi
echo "## Asset loading (velkar_asset_bench)"
"$build/bench/velkar_asset_bench" "${gb[@]}"
echo
echo "## Start-up, whole processes (process_times.py)"
"$here/process_times.py" --rounds 21 --warmup 3 \
  "velkar=$build/host/velkar run velkar_03 --headless --frames 1 --out ${TMPDIR:-/tmp}/velkar_run_all --log /dev/null" \
  "bare direct program=env -u LP_NUM_THREADS $build/bench/velkar_bench --naive-direct --frames 1 --warmup 0 velkar_03" \
  "velkar list=$build/host/velkar list"
if command -v xvfb-run >/dev/null; then
  echo
  echo "## The window against headless, key latency (velkar_window_bench, under Xvfb)"
  xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' "$build/bench/velkar_window_bench"
fi
