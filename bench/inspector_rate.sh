#!/usr/bin/env bash
# inspector_rate.sh - benchmark side: an applet's frames a second in the window with the
# inspector (F1) closed and open, in turn, as the window's title shows them.
#
#   bench/inspector_rate.sh [--build DIR] [--rounds R] [--in-process] APP
#
# Runs velkar on its real clock in a window under Xvfb (1920x1080), driven from outside by the
# window tests' X client (tests/host/presenters/window_probe: XTEST keys, the title read): per
# round, the inspector closed then open, each settled for 1.3 s and then read three times a
# second apart (the title's rate is the last second's). Prints every reading and the medians
# closed and open, and open / closed. Benchmarks measure: nothing here judges.
set -euo pipefail
build=build rounds=4 mode=()
while [[ $# -gt 1 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --in-process) mode=(--in-process); shift ;;
    *) echo "usage: $0 [--build DIR] [--rounds R] [--in-process] APP" >&2; exit 2 ;;
  esac
done
app=${1:?usage: $0 [--build DIR] [--rounds R] [--in-process] APP}
probe=$build/tests/host/presenters/window_probe
steps=(title=velkar)
for _ in $(seq "$rounds"); do
  steps+=(sleep=1300 title=velkar sleep=1000 title=velkar sleep=1000 title=velkar key=F1)
  steps+=(sleep=1300 title=velkar sleep=1000 title=velkar sleep=1000 title=velkar key=F1)
done
steps+=(close exit)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load: $(cut -d' ' -f1 /proc/loadavg), procs_running $(awk '/procs_running/{print $2}' /proc/stat)"
xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' "$probe" --timeout 120 "${steps[@]}" -- \
  "$build/host/velkar" run "$app" --window --no-config "${mode[@]}" --log /dev/null --out "$out" |
  grep -o '[0-9]* fps' | awk -v app="$app" '
    { r = int((NR - 1) / 3); if (r % 2 == 0) closed[nc++] = $1; else open[no++] = $1 }
    function median(a, n,   i, j, t) {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[int(n / 2)] : (a[n / 2 - 1] + a[n / 2]) / 2
    }
    END {
      line = ""; for (i = 0; i < nc; i++) line = line " " closed[i]; print "closed:" line
      line = ""; for (i = 0; i < no; i++) line = line " " open[i]; print "open:  " line
      c = median(closed, nc); o = median(open, no)
      printf "%s: closed %.0f fps, open %.0f fps, open / closed %.3f\n", app, c, o, o / c
    }'
echo "load: $(cut -d' ' -f1 /proc/loadavg), procs_running $(awk '/procs_running/{print $2}' /proc/stat)"
