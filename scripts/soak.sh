#!/usr/bin/env bash
# soak.sh - the long soak: a million random events per applet (by default), checked after every
# event, on the host with Mesa or on the fake platform.
#
#   scripts/soak.sh [--events N] [--seed S] [--seeds K] [--backend host|fake] [--build DIR]
#
# Builds velkar_soak in DIR (default build/, made by scripts/setup.sh when missing; pass
# build-asan to soak under the sanitizers), then runs the three applets side by side. A failing
# run prints its seed, the events before the failure and the command that replays it. Ends with
# a line "N passed, N failed".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
events=1000000 seed=1 seeds=1 backend=host
while (($#)); do
  case $1 in
    --events) events=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --backend) backend=$2; shift 2 ;;
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -f $build/CMakeCache.txt ]] || "$root/scripts/setup.sh" default
cmake --build "$build" --target velkar_soak >/dev/null
soak="$build/tests/robustness/velkar_soak"
if [[ $build == *asan* ]]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0}
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
start=$SECONDS
pids=()
for app in velkar_01 velkar_02 velkar_03; do
  "$soak" --backend "$backend" --app "$app" --events "$events" --seed "$seed" --seeds "$seeds" \
    >"$out/$app.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
passed=0 failed=0
for app in velkar_01 velkar_02 velkar_03; do
  grep -v ' passed, .* failed$' "$out/$app.log" || true
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$out/$app.log" || echo "0 passed, 1 failed")
  passed=$((passed + ${line%% passed*}))
  f=${line#*, }; failed=$((failed + ${f%% failed*}))
done
echo "soak: $events events per applet and seed, $backend, $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
exit $status
