#!/usr/bin/env bash
# fuzz.sh - build the libFuzzer targets with clang and run each one for a while.
#
#   scripts/fuzz.sh [SECONDS]      default 30 seconds per target
#
# Every executable fuzz_<reader> of the fuzz preset runs on a scratch copy of its seed folder
# fuzz/<reader>/seeds (when there is one), so the repository's seeds are never changed, with the
# extra libFuzzer flags of fuzz/<reader>/options (such as -max_len) when there are any. A crash,
# leak or sanitizer report stops the script with the fuzzer's exit status and leaves the input
# in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/setup.sh fuzz
shopt -s nullglob
targets=(build-fuzz/fuzz/*/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets built" >&2
  exit 1
fi
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  [[ -x $target ]] || continue
  reader=${target##*/fuzz_}
  corpus=$(mktemp -d)
  [[ -d fuzz/$reader/seeds ]] && cp -r "fuzz/$reader/seeds/." "$corpus/"
  options=()
  [[ -f fuzz/$reader/options ]] && read -r -a options <"fuzz/$reader/options"
  echo "fuzz: $reader for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${options[@]}" \
    -artifact_prefix="build-fuzz/findings/$reader-" "$corpus" 2>"build-fuzz/findings/$reader.log" || {
    status=$?
    tail -n 40 "build-fuzz/findings/$reader.log" >&2
    exit $status
  }
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "build-fuzz/findings/$reader.log" | tail -n 1
  rm -rf "$corpus"
done
